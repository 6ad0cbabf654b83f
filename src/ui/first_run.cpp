#include "ui/first_run.h"

#include "core/settings.h"

namespace korvel {

FirstRun first_run_plan(const std::optional<std::string>& welcomed, const std::optional<std::string>& intro,
                        bool exit_after, bool no_intro) {
  if (welcomed == "1" || exit_after) return FirstRun::Nothing;
  if (no_intro || intro == "1") return FirstRun::WizardOnly;
  return FirstRun::IntroAndWizard;
}

FirstRun first_run_plan(const SettingsText& settings, bool exit_after, bool no_intro) {
  if (exit_after) return FirstRun::Nothing;
  if (settings.state == SettingsState::Unreadable) return FirstRun::NotNow;
  return first_run_plan(settings_text_get(settings.text, "welcomed"), settings_text_get(settings.text, "intro"),
                        exit_after, no_intro);
}

}  // namespace korvel
