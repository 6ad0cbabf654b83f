/*
 * Names the Windows version, captures stacks and writes to standard error for crash reports. Both
 * stack routes, the live thread's own and the one unwound from a saved CONTEXT, pass each address
 * through the same lookup, which adds the module's path and load base. Both return the oldest
 * frame first, though they meet the newest first, so one fills its list backwards and the other
 * reverses it at the end.
 */
#include "reports/system.h"

#include <windows.h>

#include <algorithm>

#include <fmt/format.h>

#include "core/handles_win.h"
#include "core/text.h"
#include "reports/system_win.h"

namespace korvel {
namespace {

constexpr DWORD MAX_FRAMES_CAPTURED = 62;  // the most RtlCaptureStackBackTrace takes on every version
constexpr int MAX_UNWIND = 128;

StackFrame frame_at(std::uint64_t address) {
  StackFrame frame{address, {}, 0};
  HMODULE module = nullptr;
  // The flags look the module up by an address inside it and take no reference, so there is
  // nothing to free afterwards. An address outside every module, such as generated code, keeps
  // only its number.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(address)), &module)) {
    return frame;
  }
  std::wstring path(32768, L'\0');
  const DWORD n = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
  // A return equal to the buffer size means the path was cut off; the frame then stays without
  // module and base rather than with half a path.
  if (n == 0 || n >= path.size()) return frame;
  frame.module = narrow(std::u16string_view(reinterpret_cast<const char16_t*>(path.data()), n));
  // A module handle is its load address.
  frame.module_base = reinterpret_cast<std::uintptr_t>(module);
  return frame;
}

}  // namespace

nlohmann::json os_context() {
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  OSVERSIONINFOW v{};
  v.dwOSVersionInfoSize = sizeof(v);
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  // RtlGetVersion reports the real version, while GetVersionExW answers according to the program's
  // manifest.
  const auto get_version = ntdll ? reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion"))) : nullptr;
  if (get_version == nullptr || get_version(&v) != 0) return {{"type", "os"}, {"name", "Windows"}};
  return {{"type", "os"},
          {"name", "Windows"},
          {"version", fmt::format("{}.{}.{}", v.dwMajorVersion, v.dwMinorVersion, v.dwBuildNumber)},
          {"build", fmt::format("{}", v.dwBuildNumber)}};
}

std::vector<StackFrame> capture_stack(int skip) {
  void* addresses[MAX_FRAMES_CAPTURED];
  // The extra one leaves out this function itself.
  const USHORT n = RtlCaptureStackBackTrace(static_cast<DWORD>(skip + 1), MAX_FRAMES_CAPTURED, addresses, nullptr);
  std::vector<StackFrame> frames;
  for (int i = n - 1; i >= 0; --i) frames.push_back(frame_at(reinterpret_cast<std::uintptr_t>(addresses[i])));
  return frames;
}

std::vector<StackFrame> stack_from_context(const CONTEXT& context) {
  CONTEXT c = context;
  std::vector<StackFrame> frames;
  for (int depth = 0; depth < MAX_UNWIND && c.Rip != 0; ++depth) {
    frames.push_back(frame_at(c.Rip));
    DWORD64 image_base = 0;
    PRUNTIME_FUNCTION entry = RtlLookupFunctionEntry(c.Rip, &image_base, nullptr);
    if (entry == nullptr) {
      // A leaf function: the return address is on top of the stack.
      if (c.Rsp == 0) break;
      c.Rip = *reinterpret_cast<const DWORD64*>(c.Rsp);
      c.Rsp += 8;
    } else {
      void* handler_data = nullptr;
      DWORD64 establisher = 0;
      // Rewrites c in place to the caller's registers, so the next round looks up the caller; a
      // Rip of zero ends the walk.
      RtlVirtualUnwind(UNW_FLAG_NHANDLER, image_base, c.Rip, entry, &c, &handler_data, &establisher, nullptr);
    }
  }
  std::reverse(frames.begin(), frames.end());
  return frames;
}

void write_stderr(std::string_view text) {
  HANDLE out = GetStdHandle(STD_ERROR_HANDLE);
  UniqueHandle console;  // opened here, closed once written
  if (out == nullptr || out == INVALID_HANDLE_VALUE) {
    // A program without a console writes to the console of the one that started it.
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    console.reset(CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr));
    out = console.get();
    if (out == INVALID_HANDLE_VALUE) return;
  }
  while (!text.empty()) {
    DWORD written = 0;
    if (!WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) || written == 0) return;
    text.remove_prefix(written);
  }
}

}  // namespace korvel
