/*
 * Runs the preview on the calling thread: it starts the intro if asked, opens the wizard and pumps
 * messages until the wizard's window is gone.
 */
#include "shell/show_win.h"

#include <windows.h>

#include <fmt/format.h>

#include "core/log.h"
#include "ui/intro_win.h"
#include "ui/ui_services.h"
#include "ui/wizard_win.h"

namespace korvel {

void show_preview(const ShowMode& mode, WeatherHub& weather, UpdateHub& update) {
  const std::optional<ShowRequest>& request = mode.request;
  if (!request) {
    log_line(fmt::format("show: unknown {}", mode.value));
    return;
  }
  // Closing the wizard ends the intro too, as on a first run.
  UiServices services{weather, update};
  services.end_intro = &end_intro;

  bool fade = false;
  if (request->intro) fade = !play_intro(!mode.mute, {});
  const WizardOpen wizard = open_wizard(services, request->step, true, fade);
  if (wizard.created && fade) intro_take_wizard(wizard.window);
  while (wizard_window()) {
    MSG msg;
    // Zero means WM_QUIT and -1 an error; both leave the loop.
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) break;
    // Comes before the wizard's filter, which may consume the message and skip the rest.
    intro_note_input(msg);
    if (wizard_filter_message(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // Reached on either way out of the loop.
  end_intro("preview closed");
}

}  // namespace korvel
