// Runs korvel.exe to its end with its standard error read through a pipe, for the modes that
// answer there (--test-report).
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace korvel::test {

struct KorvelRun {
  std::optional<DWORD> exit_code;  // nothing when it did not end within the bound (then killed)
  std::string stderr_text;
  DWORD took_ms = 0;               // from the start to its end
};

// Starts korvel.exe beside the test exe with the arguments (none needs quoting) and the
// test's environment.
KorvelRun run_korvel(const std::wstring& args, DWORD bound_ms);

}  // namespace korvel::test
