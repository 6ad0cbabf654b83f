// A program the process runner's tests start. Its words are carried out in order:
//   args          writes every argument after it, one a line, to standard output, and stops
//   flood N       writes N bytes to standard output and N to standard error, alternating in
//                 small pieces, so a runner that reads only one pipe at a time stalls
//   sleep MS      sleeps
//   touch PATH    creates an empty file, so a test can tell how far the program got
//   fill PATH N   writes N bytes to the file, flushed piece by piece
//   exit CODE     ends with that exit code
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "args") {
      for (int j = i + 1; j < argc; ++j) std::printf("%s\n", argv[j]);
      return 0;
    }
    if (i + 1 >= argc) return 2;
    if (word == "touch") {
      std::FILE* f = std::fopen(argv[++i], "wb");
      if (f == nullptr) return 2;
      std::fclose(f);
      continue;
    }
    if (word == "fill") {
      if (i + 2 >= argc) return 2;
      std::FILE* f = std::fopen(argv[++i], "wb");
      if (f == nullptr) return 2;
      const long bytes = std::strtol(argv[++i], nullptr, 10);
      const std::string piece(4096, 'x');
      for (long left = bytes; left > 0; left -= static_cast<long>(piece.size())) {
        const std::size_t n = left < static_cast<long>(piece.size()) ? static_cast<std::size_t>(left) : piece.size();
        if (std::fwrite(piece.data(), 1, n, f) != n) return 3;
        std::fflush(f);
      }
      std::fclose(f);
      continue;
    }
    const long value = std::strtol(argv[++i], nullptr, 10);
    if (word == "flood") {
      const std::string piece(4096, 'x');
      for (long left = value; left > 0; left -= static_cast<long>(piece.size())) {
        const std::size_t n = left < static_cast<long>(piece.size()) ? static_cast<std::size_t>(left) : piece.size();
        std::fwrite(piece.data(), 1, n, stdout);
        std::fflush(stdout);
        std::fwrite(piece.data(), 1, n, stderr);
        std::fflush(stderr);
      }
    } else if (word == "sleep") {
      std::this_thread::sleep_for(std::chrono::milliseconds(value));
    } else if (word == "exit") {
      std::fflush(stdout);
      return static_cast<int>(value);
    } else {
      return 2;
    }
  }
  return 0;
}
