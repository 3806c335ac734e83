#pragma once
// JSON documents read so that, of a key that occurs twice in one object, the
// first occurrence counts (the plain parser keeps the last).
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace launcher {

// The document, or none when the text is not JSON.
std::optional<nlohmann::json> ParseJsonFirstKeyWins(std::string_view text);

}  // namespace launcher
