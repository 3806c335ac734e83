#pragma once
// Small text helpers shared by the launcher's parsers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

// An integer text: optional white space, an optional sign, decimal digits,
// optional white space, within the signed 32-bit range. Anything else is none.
std::optional<int32_t> ParseInt32(std::string_view text);

// Splits at every occurrence of sep; empty pieces are kept.
std::vector<std::string> Split(std::string_view text, char sep);

// Removes white space at both ends (ASCII and the Unicode spaces of UTF-8 text).
std::string Trim(std::string_view text);
std::string TrimEnd(std::string_view text);

// Replaces every occurrence of from by to.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to);

// Removes every occurrence of the character c.
std::string RemoveChar(std::string_view text, char c);

// Decodes UTF-8, putting U+FFFD in place of every invalid sequence.
std::string SanitizeUtf8(std::string_view bytes);

}  // namespace launcher
