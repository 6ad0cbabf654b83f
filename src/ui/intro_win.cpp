#include "ui/intro_win.h"

#include <mmsystem.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/command_line.h"
#include "core/handles_win.h"
#include "core/log.h"
#include "core/window_queries_win.h"
#include "ui/intro.h"

namespace korvel {
namespace {

constexpr const wchar_t* DIM_CLASS = L"KorvelDim";

struct IntroState {
  std::vector<UniqueWindow> dims;  // the dimming windows, one per monitor that could be read
  std::vector<HWND> overlays;  // the snow's windows, raised above the wizard by the wizard
  IntroClock clock;            // start, key states and the alphas last applied
  UINT_PTR timer = 0;
  HWND wizard = nullptr;       // registered by the wizard for the fade
  bool sound = false;          // the sound plays, so the end stops it
  IntroSystem* system = nullptr;  // play_intro's, which outlives the intro
};

// One intro per UI thread, empty while none runs.
thread_local std::optional<IntroState> INTRO;

class RealIntroSystem final : public IntroSystem {
 public:
  UINT_PTR set_timer(UINT ms, TIMERPROC proc) override { return SetTimer(nullptr, 0, ms, proc); }
  bool play_sound(const void* wav) override {
    return PlaySoundW(static_cast<LPCWSTR>(wav), nullptr, SND_MEMORY | SND_ASYNC | SND_NODEFAULT) != FALSE;
  }
  bool key_down(int code) override { return korvel::key_down(code); }
  std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
};

bool reduce_motion_asked() {
  const std::vector<std::string> args = process_args();
  return std::find(args.begin(), args.end(), "--reduce-motion") != args.end();
}

// The sound resource in the program image; it stays mapped as long as the program runs,
// which an asynchronous sound from memory needs.
const void* intro_wav() {
  const HMODULE module = GetModuleHandleW(nullptr);
  const HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(INTRO_WAV_RESOURCE), MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (res == nullptr || SizeofResource(module, res) != INTRO_WAV_BYTES) return nullptr;
  const HGLOBAL data = LoadResource(module, res);
  return data == nullptr ? nullptr : LockResource(data);
}

KeyStates read_keys(IntroSystem& system) {
  KeyStates keys{};
  for (int code = 1; code < 256; ++code) keys[code] = system.key_down(code);
  return keys;
}

LRESULT CALLBACK dim_wnd_proc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
      end_intro("skipped (click)");
      return 0;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_DPICHANGED:
      return 0;  // each window keeps covering its monitor
    default:
      return DefWindowProcW(window, msg, wp, lp);
  }
}

BOOL CALLBACK collect_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM param) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (GetMonitorInfoW(monitor, &info)) reinterpret_cast<std::vector<RECT>*>(param)->push_back(info.rcMonitor);
  return TRUE;
}

std::vector<UniqueWindow> create_dims() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW wc{};
  wc.lpfnWndProc = dim_wnd_proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = DIM_CLASS;
  RegisterClassW(&wc);  // fails harmlessly when a second intro of the process registers it again

  std::vector<RECT> monitors;
  EnumDisplayMonitors(nullptr, nullptr, collect_monitor, reinterpret_cast<LPARAM>(&monitors));
  std::vector<UniqueWindow> dims;
  for (const RECT& r : monitors) {
    UniqueWindow w(CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, DIM_CLASS,
                                   nullptr, WS_POPUP, r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr,
                                   nullptr, instance, nullptr));
    if (w == nullptr) {
      log_line(fmt::format("intro: dim window failed: {}", GetLastError()));
      continue;
    }
    SetLayeredWindowAttributes(w.get(), 0, 0, LWA_ALPHA);
    ShowWindow(w.get(), SW_SHOWNOACTIVATE);
    dims.push_back(std::move(w));
  }
  return dims;
}

std::vector<HWND> dim_windows(const IntroState& s) {
  std::vector<HWND> out;
  out.reserve(s.dims.size());
  for (const UniqueWindow& w : s.dims) out.push_back(w.get());
  return out;
}

// The faded wizard as an ordinary window again: opaque, not layered, out of the topmost band.
void make_wizard_opaque(HWND wizard) {
  SetLayeredWindowAttributes(wizard, 0, 255, LWA_ALPHA);
  SetWindowLongPtrW(wizard, GWL_EXSTYLE, GetWindowLongPtrW(wizard, GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
  SetWindowPos(wizard, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  RedrawWindow(wizard, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

}  // namespace

IntroSystem& real_intro_system() {
  static RealIntroSystem system;
  return system;
}

bool play_intro(bool play_sound, std::span<const HWND> overlays) {
  return play_intro(play_sound, overlays, real_intro_system());
}

bool play_intro(bool play_sound, std::span<const HWND> overlays, IntroSystem& system) {
  if (INTRO) return INTRO->clock.reduce_motion;  // one intro at a time: the running one goes on
  IntroState s;
  s.system = &system;
  s.overlays.assign(overlays.begin(), overlays.end());
  s.clock.reduce_motion = client_animations_off() || reduce_motion_asked();
  if (play_sound) {
    const void* wav = intro_wav();
    s.sound = wav != nullptr && system.play_sound(wav);
  }
  if (!s.clock.reduce_motion) s.dims = create_dims();
  s.timer = system.set_timer(static_cast<UINT>(INTRO_TICK.count()), intro_tick);
  const DWORD timer_error = s.timer == 0 ? GetLastError() : 0;
  log_line(intro_start_line(s.clock.reduce_motion, s.sound, s.dims.size()));
  s.clock.keys_down = read_keys(system);
  s.clock.started = system.now();
  const bool reduce_motion = s.clock.reduce_motion;
  INTRO = std::move(s);
  if (INTRO->timer == 0) {
    // Nothing would ever end the intro or fade the wizard in: end it now, and let the caller
    // open the wizard opaque.
    log_line(fmt::format("intro: SetTimer failed: {}", timer_error));
    end_intro("done");
    return true;
  }
  return reduce_motion;
}

void end_intro(std::string_view reason) {
  if (!INTRO) return;
  // Out of its slot first: a click or a tick that arrives while the windows go finds no intro.
  IntroState s = std::move(*INTRO);
  INTRO.reset();
  if (s.timer != 0) KillTimer(nullptr, s.timer);
  if (s.sound) PlaySoundW(nullptr, nullptr, 0);
  s.dims.clear();  // the dimming goes before the wizard turns opaque
  if (s.wizard != nullptr && !s.clock.reduce_motion && IsWindow(s.wizard)) make_wizard_opaque(s.wizard);
  log_line(fmt::format("intro: {}", reason));
}

void intro_note_input(const MSG& msg) {
  if (!INTRO) return;
  // Bit 30 of a key message: the key was down already (a repeat of a held key, no press).
  constexpr LPARAM KEY_WAS_DOWN = 1 << 30;
  int code = 0;
  switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if ((msg.lParam & KEY_WAS_DOWN) == 0) code = static_cast<int>(msg.wParam & 0xFF);
      break;
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN: code = VK_LBUTTON; break;
    case WM_RBUTTONDOWN:
    case WM_NCRBUTTONDOWN: code = VK_RBUTTON; break;
    case WM_MBUTTONDOWN:
    case WM_NCMBUTTONDOWN: code = VK_MBUTTON; break;
    case WM_XBUTTONDOWN:
    case WM_NCXBUTTONDOWN: code = GET_XBUTTON_WPARAM(msg.wParam) == XBUTTON2 ? VK_XBUTTON2 : VK_XBUTTON1; break;
    default: break;
  }
  if (code > 0) INTRO->clock.pressed[code] = true;
}

void CALLBACK intro_tick(HWND, UINT, UINT_PTR, DWORD) {
  if (!INTRO) return;
  const KeyStates keys = read_keys(*INTRO->system);
  const IntroTick tick = intro_step(INTRO->clock, keys, INTRO->system->now());
  if (tick.skip_key) {
    log_line(intro_key_line(*tick.skip_key));
    end_intro("skipped");
    return;
  }
  if (tick.done) {
    end_intro("done");
    return;
  }
  if (tick.dim) {
    for (const UniqueWindow& w : INTRO->dims) SetLayeredWindowAttributes(w.get(), 0, *tick.dim, LWA_ALPHA);
  }
  if (tick.wizard && INTRO->wizard != nullptr) SetLayeredWindowAttributes(INTRO->wizard, 0, *tick.wizard, LWA_ALPHA);
}

bool intro_running() { return INTRO.has_value(); }

bool intro_reduce_motion() { return INTRO && INTRO->clock.reduce_motion; }

std::vector<HWND> intro_overlays() { return INTRO ? INTRO->overlays : std::vector<HWND>{}; }

void intro_register_wizard(HWND wizard) {
  if (!INTRO) return;
  INTRO->wizard = wizard;
  INTRO->clock.has_wizard = wizard != nullptr;
}

void intro_take_wizard(HWND wizard) {
  if (wizard == nullptr) return;
  if (!INTRO) {
    make_wizard_opaque(wizard);
    return;
  }
  intro_register_wizard(wizard);
  if (INTRO->clock.reduce_motion) return;
  // The snow stays above the wizard and the dimming.
  for (HWND w : INTRO->overlays) {
    SetWindowPos(w, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

std::vector<HWND> intro_windows_under_snow() {
  if (!INTRO) return {};
  std::vector<HWND> out = dim_windows(*INTRO);
  if (INTRO->wizard != nullptr && !INTRO->clock.reduce_motion) out.push_back(INTRO->wizard);
  return out;
}

std::vector<HWND> intro_scan_exclusions() {
  if (!INTRO) return {};
  std::vector<HWND> out = dim_windows(*INTRO);
  if (INTRO->wizard != nullptr && !INTRO->clock.reduce_motion && INTRO->clock.wizard_alpha == 0) {
    out.push_back(INTRO->wizard);
  }
  return out;
}

}  // namespace korvel
