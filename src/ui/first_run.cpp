#include "ui/first_run.h"

#include "core/settings.h"

namespace korvel {

FirstRun first_run_plan(const std::optional<std::string>& welcomed, const std::optional<std::string>& intro,
                        bool exit_after, bool no_intro) {
  if (welcomed == "1" || exit_after) return FirstRun::Nothing;
  // Only "1" is ever written; a value the user or a tool put there is named where it counts.
  if (welcomed) log_bad_setting("wizard", "welcomed", *welcomed, "none (the wizard opens)");
  if (no_intro) return FirstRun::WizardOnly;
  if (intro == "1") return FirstRun::WizardOnly;
  if (intro) log_bad_setting("intro", "intro", *intro, "none (the intro plays)");
  return FirstRun::IntroAndWizard;
}

FirstRun first_run_plan(const SettingsText& settings, bool exit_after, bool no_intro) {
  if (exit_after) return FirstRun::Nothing;
  if (settings.state == SettingsState::Unreadable) return FirstRun::NotNow;
  return first_run_plan(settings_text_get(settings.text, "welcomed"), settings_text_get(settings.text, "intro"),
                        exit_after, no_intro);
}

}  // namespace korvel
