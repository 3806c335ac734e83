#pragma once
// The launcher's composite formatting ("{0}", "{1,5}", "{2:#.#}", ...): the
// shared formatter with every custom pattern; a malformed format gives no
// result. Also the number reader of the progress API.
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "text/composite_format.h"

namespace launcher {

// A text that does not read as a number where a number is required.
class FormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

using FormatArg = text::FormatArg;
using FormatArgs = text::FormatArgs;

// Fills format with args; none when the format is malformed or names an argument
// that is not there.
std::optional<std::string> TryFormat(std::string_view format, std::span<const FormatArg> args);

// One value with one format ("" = plain text form); none for a format that does not apply.
std::optional<std::string> TryFormatValue(const FormatArg& value, std::string_view format);

// Parses a number the way the progress API reads its arguments: optional white
// space, sign, digits with an optional fraction and exponent, "Infinity", "NaN".
std::optional<double> ParseFloatText(std::string_view text);

}  // namespace launcher
