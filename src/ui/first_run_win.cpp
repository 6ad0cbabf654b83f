#include "ui/first_run_win.h"

#include "core/log.h"
#include "core/settings.h"
#include "ui/first_run.h"
#include "ui/intro_win.h"

namespace korvel {

void start_first_run(bool exit_after, bool no_intro, std::span<const HWND> overlays) {
  switch (first_run_plan(settings_get("welcomed"), settings_get("intro"), exit_after, no_intro)) {
    case FirstRun::Nothing:
      return;
    case FirstRun::WizardOnly:
      log_line("wizard: not closed yet, opening it without the intro");
      return;
    case FirstRun::IntroAndWizard:
      // Written before anything shows, so a crash during the intro does not bring it back.
      settings_set("intro", "1");
      play_intro(true, overlays);
      return;
  }
}

}  // namespace korvel
