#include "ui/first_run.h"

namespace korvel {

FirstRun first_run_plan(const std::optional<std::string>& welcomed, const std::optional<std::string>& intro,
                        bool exit_after, bool no_intro) {
  if (welcomed == "1" || exit_after) return FirstRun::Nothing;
  if (no_intro || intro == "1") return FirstRun::WizardOnly;
  return FirstRun::IntroAndWizard;
}

}  // namespace korvel
