/*
 * Opens the wizard at one step, lets it run briefly, captures its window and writes the picture as
 * a PNG. A window that was not created, a failed capture and a failed write are each logged and
 * give false.
 */
#include "shell/wizard_shot_win.h"

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include <fmt/format.h>

#include "core/i18n.h"
#include "core/log.h"
#include "core/os.h"
#include "core/png.h"
#include "core/text.h"
#include "ui/ui_services.h"
#include "ui/window_snapshot_win.h"
#include "ui/wizard.h"
#include "ui/wizard_win.h"
#include "shell/one_shot_win.h"

namespace korvel {
namespace {

constexpr auto SHOT_HOLD = std::chrono::milliseconds(800);

}  // namespace

bool wizard_shot(const WizardShotMode& mode, WeatherHub& weather, UpdateHub& update) {
  const std::uint32_t step = mode.step;
  const std::string& path = mode.path;
  UiServices services{weather, update};
  services.screenshot = true;
  const WizardOpen opened = open_wizard(services, step, true, false);
  if (!opened.created) {
    log_line("wizard-shot: no window");
    return false;
  }
  const HWND window = opened.window;
  // The override comes after the window exists, so layout and page are built again to show it
  // before the capture.
  if (mode.location_off) {
    set_wizard_location_off(*mode.location_off);
    wizard_layout(std::nullopt);
    wizard_page();
  }
  hold_window(SHOT_HOLD, false);
  bool written = false;
  if (const std::optional<Snapshot> shot = snapshot_window(window); !shot) {
    log_line("wizard-shot: PrintWindow failed");
  } else {
    const std::vector<std::uint8_t> png = encode_png(shot->pixels, shot->width, shot->height);
    // Zero means the picture was written; other values are system error codes.
    if (const std::uint32_t error = write_picture(text_path(path), png)) {
      log_line(fmt::format("wizard-shot: can't write {}: {}", path, os::error_text(error)));
    } else {
      written = true;
      log_line(fmt::format("wizard-shot: step {} wrote {} {}x{} dpi={} lang={}", step, path, shot->width,
                           shot->height, GetDpiForWindow(window), lang_code(ui_language())));
    }
  }
  // The window may already have gone during the hold, so it is destroyed only if it still exists.
  if (IsWindow(window)) DestroyWindow(window);
  return written;
}

}  // namespace korvel
