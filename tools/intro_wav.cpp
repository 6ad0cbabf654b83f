// Writes the welcome intro's sound: intro_wav <path>, normally assets/intro.wav.
#include <cstdio>
#include <fstream>

#include "intro_sound.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: intro_wav <output.wav>\n");
    return 2;
  }
  const std::vector<std::uint8_t> wav = korvel::tools::intro_wav();
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "intro_wav: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
