// The texts of the lines in the test's korvel.log, without their time stamps.
#pragma once

#include <string>
#include <vector>

namespace korvel::test {

std::vector<std::string> log_texts();

}  // namespace korvel::test
