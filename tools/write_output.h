// The one thing the asset generators' mains do: write the made bytes to the path given.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace korvel::tools {

// `tool <output>`: 0 when written, 1 when the file cannot be written, 2 for a wrong call.
template <typename Make>
int write_output(int argc, char** argv, const char* tool, const char* output, Make make) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <%s>\n", tool, output);
    return 2;
  }
  const std::vector<std::uint8_t> bytes = make();
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: cannot write %s\n", tool, argv[1]);
    return 1;
  }
  return 0;
}

}  // namespace korvel::tools
