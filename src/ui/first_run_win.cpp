/*
 * Carries out what first_run_plan decides from the stored settings. When the intro is due,
 * play_intro has to run before open_wizard, because its result says whether the wizard opens for a
 * fade.
 */
#include "ui/first_run_win.h"

#include "core/log.h"
#include "core/settings.h"
#include "ui/first_run.h"
#include "ui/intro_win.h"
#include "ui/wizard_win.h"

namespace korvel {

void start_first_run(UiServices& services, const SettingsText& settings, bool exit_after, bool no_intro,
                     std::span<const HWND> overlays) {
  switch (first_run_plan(settings, exit_after, no_intro)) {
    case FirstRun::Nothing:
      return;
    case FirstRun::NotNow:
      log_line("wizard: settings.txt cannot be read, so the first-run wizard waits for a start that can read it");
      return;
    case FirstRun::WizardOnly:
      log_line("wizard: not closed yet, opening it without the intro");
      open_wizard(services, 1, false, false);
      return;
    case FirstRun::IntroAndWizard: {
      // Written before anything shows, so a crash during the intro does not bring it back.
      settings_set("intro", "1");
      const bool fade = !play_intro(true, overlays);
      const WizardOpen wizard = open_wizard(services, 1, false, fade);
      // The intro may have ended by now; intro_take_wizard then makes the window opaque at once
      // instead of registering it.
      if (wizard.created && fade) intro_take_wizard(wizard.window);
      return;
    }
  }
}

}  // namespace korvel
