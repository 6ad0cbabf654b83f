// Writes the program icon: program_icon <path>, normally assets/korvel.ico.
#include "program_icon.h"
#include "write_output.h"

int main(int argc, char** argv) {
  return korvel::tools::write_output(argc, argv, "program_icon", "output.ico", korvel::tools::program_icon_ico);
}
