// The entry of korvel.exe.
#include "win/app_win.h"

int main() { return korvel::run_app(korvel::process_arguments()); }
