// A stand-in for the system's curl.exe in the Windows test prefixes: no test reaches a real
// server. It reads what to do from the folder that the environment variable
// KORVEL_FAKE_CURL_DIR names (inherited from the test, so two test exes never share answers):
//
//   calls.txt           one line is appended per run: the arguments, joined by tabs
//   <name>.body         the answer to an address whose last path part is <name>
//                       (https://host/weatherapi/.../complete?lat=.. answers from complete.body)
//   <name>.status       its HTTP status (default 200)
//   <name>.delay_ms     how long the server takes to answer
//   <name>.endless      the answer has no length and runs on for the number of bytes the file
//                       holds: as an older curl does then, --max-filesize is not looked at, and
//                       the body is written again and again (to the standard output or the -o
//                       file) until that many bytes went out or curl is ended
//   <name>.hang         no answer ever comes and curl never gives up, whatever "-m" says (a
//                       curl that hangs): it runs until it is ended
//
// and acts as curl does with the options the program passes: "-f" fails on a status of 400 or
// more (exit 22), "--max-filesize" refuses a larger answer (exit 63), "-m" ends a slower
// answer (exit 28), "-o" writes the body to that file instead of the standard output (only once
// the answer came whole, so a failed run leaves no file, exit 23 when it cannot be written),
// "-w" writes its format after the body with "\n" and "%{http_code}" filled in. An address
// without a body file cannot be reached (exit 6, status 000).
#include <windows.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/os.h"
#include "core/text.h"

namespace {

using korvel::narrow;

std::vector<std::string> arguments() {
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; argv != nullptr && i < count; ++i) {
    const std::wstring w(argv[i]);
    args.push_back(narrow({reinterpret_cast<const char16_t*>(w.data()), w.size()}));
  }
  LocalFree(argv);
  return args;
}

std::string option(const std::vector<std::string>& args, std::string_view name) {
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == name) return args[i + 1];
  }
  return {};
}

bool has(const std::vector<std::string>& args, std::string_view name) {
  for (const std::string& a : args) {
    if (a == name) return true;
  }
  return false;
}

std::filesystem::path utf8_path(const std::string& text) {
  return std::filesystem::path(reinterpret_cast<const wchar_t*>(korvel::wide(text).c_str()));
}

std::string file(const std::string& path) {
  const korvel::os::FileRead r = korvel::os::read_file(utf8_path(path));
  return r.status == korvel::os::ReadStatus::Ok ? r.bytes : std::string();
}

bool exists(const std::string& path) { return korvel::os::exists(utf8_path(path)); }

long number(const std::string& text, long fallback) {
  if (text.empty()) return fallback;
  return std::strtol(text.c_str(), nullptr, 10);
}

// The -w format as curl writes it: "\n" a line break, %{http_code} the three-digit status.
std::string write_out(std::string format, int status) {
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format.compare(i, 2, "\\n") == 0) {
      out.push_back('\n');
      ++i;
    } else if (format.compare(i, 13, "%{http_code}") == 0) {
      char code[8];
      std::snprintf(code, sizeof code, "%03d", status);
      out += code;
      i += 12;
    } else {
      out.push_back(format[i]);
    }
  }
  return out;
}

int fail(int code, const std::string& message, const std::string& w, int status) {
  if (!w.empty()) std::fputs(write_out(w, status).c_str(), stdout);
  std::fprintf(stderr, "curl: (%d) %s\n", code, message.c_str());
  return code;
}

}  // namespace

int main() {
  _setmode(_fileno(stdout), _O_BINARY);
  const std::vector<std::string> args = arguments();
  const std::optional<std::string> dir = korvel::os::env_var("KORVEL_FAKE_CURL_DIR");
  if (!dir) return fail(2, "KORVEL_FAKE_CURL_DIR is not set for the stand-in curl", "", 0);
  std::string line;
  for (const std::string& a : args) line += (line.empty() ? "" : "\t") + a;
  korvel::os::append_file(utf8_path(*dir + "\\calls.txt"), line + "\n");

  std::string address;
  for (const std::string& a : args) {
    if (a.starts_with("https://") || a.starts_with("http://")) address = a;
  }
  const std::string path = address.substr(0, address.find('?'));
  const std::string host = address.substr(address.find("//") + 2, address.find('/', address.find("//") + 2) - address.find("//") - 2);
  const std::string name = path.substr(path.rfind('/') + 1);
  const std::string base = *dir + "\\" + name;
  const std::string w = option(args, "-w");
  if (address.empty() || name.empty() || !exists(base + ".body")) return fail(6, "Could not resolve host: " + host, w, 0);

  if (exists(base + ".hang")) {
    Sleep(INFINITE);
    return 0;
  }
  const int status = static_cast<int>(number(file(base + ".status"), 200));
  const long delay = number(file(base + ".delay_ms"), 0);
  const long limit_ms = number(option(args, "-m"), 0) * 1000;
  if (limit_ms > 0 && delay > limit_ms) {
    Sleep(static_cast<DWORD>(limit_ms));
    return fail(28, "Operation timed out after " + std::to_string(limit_ms) + " milliseconds with 0 bytes received", w, 0);
  }
  Sleep(static_cast<DWORD>(delay));
  if (has(args, "-f") && status >= 400) return fail(22, "The requested URL returned error: " + std::to_string(status), w, status);
  const std::string body = file(base + ".body");
  if (exists(base + ".endless") && !body.empty()) {
    const std::string output = option(args, "-o");
    std::FILE* out = output.empty() ? stdout : _wfopen(utf8_path(output).c_str(), L"wb");
    if (out == nullptr) return fail(23, "Failure writing output to destination", w, status);
    std::string block;
    while (block.size() < 65536) block += body;
    for (long long left = std::strtoll(file(base + ".endless").c_str(), nullptr, 10); left > 0;) {
      const std::size_t n = left < static_cast<long long>(block.size()) ? static_cast<std::size_t>(left) : block.size();
      if (std::fwrite(block.data(), 1, n, out) != n) return fail(23, "Failure writing output", w, status);
      std::fflush(out);
      left -= static_cast<long long>(n);
    }
    if (out != stdout) std::fclose(out);
    if (!w.empty()) std::fputs(write_out(w, status).c_str(), stdout);
    return 0;
  }
  const long max_size = number(option(args, "--max-filesize"), 0);
  if (max_size > 0 && static_cast<long>(body.size()) > max_size) return fail(63, "Maximum file size exceeded", w, status);
  const std::string output = option(args, "-o");
  if (output.empty()) {
    std::fwrite(body.data(), 1, body.size(), stdout);
  } else if (!korvel::os::write_file(utf8_path(output), body)) {
    return fail(23, "Failure writing output to destination", w, status);
  }
  if (!w.empty()) std::fputs(write_out(w, status).c_str(), stdout);
  return 0;
}
