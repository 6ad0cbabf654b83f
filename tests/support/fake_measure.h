// A text measurer for the layouts of the settings window and the wizard without a font: every
// character 7 px wide at 96 DPI (scaled with the DPI as real fonts are), one line of the given
// height for each started run of the width, and the settings controls' texts by id.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "ui/settings_layout.h"
#include "ui/wizard.h"

namespace korvel::test {

class FakeMeasure final : public TextMeasure, public WizardMeasure {
 public:
  explicit FakeMeasure(std::int32_t line_height, std::uint32_t dpi = 96) : line_(line_height), dpi_(dpi) {}

  // Texts by control id; a control without one reads "Caption".
  std::map<std::uint16_t, std::string> texts;

  std::string_view text(std::uint16_t id) override {
    const auto it = texts.find(id);
    return it == texts.end() ? std::string_view("Caption") : std::string_view(it->second);
  }
  std::int32_t text_width(std::string_view t) override { return static_cast<std::int32_t>(t.size() * 7 * dpi_ / 96); }
  std::int32_t wrapped_height(std::string_view t, std::int32_t width) override {
    return std::max<std::int32_t>(1, (text_width(t) + width - 1) / width) * line_;
  }
  std::int32_t text_width(WizardFont, std::string_view t) override { return text_width(t); }
  std::int32_t text_height(WizardFont, std::string_view t, std::int32_t width) override { return wrapped_height(t, width); }

 private:
  std::int32_t line_;
  std::uint32_t dpi_;
};

}  // namespace korvel::test
