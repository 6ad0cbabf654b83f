// The per-user Run key itself, for start-up, the settings window and the tests.
#pragma once

#include <optional>
#include <string>

#include "ui/autostart.h"

namespace korvel {

// HKEY_CURRENT_USER's Run key through RegSetKeyValueW, RegDeleteKeyValueW and RegGetValueW.
class SystemRunKey final : public RunKey {
 public:
  std::uint32_t write_string(std::u16string_view name, std::u16string_view data) override;
  std::uint32_t remove(std::u16string_view name) override;
  bool has_string(std::u16string_view name) override;
  bool exists(std::u16string_view name) override;
};

// This program's file as GetModuleFileNameW gives it; none when it cannot be read whole.
std::optional<std::u16string> own_program_path();

}  // namespace korvel
