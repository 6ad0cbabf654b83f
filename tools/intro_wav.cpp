// Writes the welcome intro's sound: intro_wav <path>, normally assets/intro.wav.
#include "intro_sound.h"
#include "write_output.h"

int main(int argc, char** argv) {
  return korvel::tools::write_output(argc, argv, "intro_wav", "output.wav", korvel::tools::intro_wav);
}
