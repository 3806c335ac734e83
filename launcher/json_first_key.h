#pragma once
// JSON documents read so that, of a key that occurs twice in one object, the
// first occurrence counts (the plain parser keeps the last).
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace launcher {

// Deepest nesting of objects and arrays that a document may have.
inline constexpr int kMaxJsonDepth = 256;

// The document, or none when the text is not JSON or nests deeper than
// kMaxJsonDepth (what reads a document recurses over it).
std::optional<nlohmann::json> ParseJsonFirstKeyWins(std::string_view text);

}  // namespace launcher
