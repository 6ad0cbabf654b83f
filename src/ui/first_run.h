// What start-up shows on a first run: the intro and then the wizard, the wizard alone, or
// nothing. The settings `welcomed` (the wizard was closed) and `intro` (the intro was started)
// decide; the Windows step lives in first_run_win.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace korvel {

enum class FirstRun : std::uint8_t {
  Nothing,         // welcomed, or a timed test run
  WizardOnly,      // the intro was shown before (or is not wanted), the wizard was not closed
  IntroAndWizard,  // the very first start
  NotNow,          // settings.txt cannot be read: whether the wizard was closed is unknown
};

// welcomed and intro are the settings' values; exit_after: --exit-after was given, which counts
// as a finished first run; no_intro: --no-intro was given.
FirstRun first_run_plan(const std::optional<std::string>& welcomed, const std::optional<std::string>& intro,
                        bool exit_after, bool no_intro);

// The same from settings.txt as start-up read it: NotNow while it cannot be read, so the wizard
// does not open at every start that cannot store its closing.
struct SettingsText;
FirstRun first_run_plan(const SettingsText& settings, bool exit_after, bool no_intro);

}  // namespace korvel
