// Reading numbers from text, one set of rules for the settings file, the tree configuration and
// the command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvel {

// A decimal float, the whole text: an optional sign, digits with at most one point, an optional
// exponent; also inf, infinity and nan in any case. No hexadecimal form, no decimal comma, no
// white space, whatever the C locale says. Rounded to the nearest float: a value too large
// gives an infinity, one too small a zero, by the size of the number the text means (however
// long its mantissa).
std::optional<float> parse_decimal(std::string_view text);

// An unsigned decimal with an optional leading "+", as the settings and the registry's build
// number store them; nothing for an empty text, other characters or more than 64 bits hold.
std::optional<std::uint64_t> parse_unsigned(std::string_view text);

}  // namespace korvel
