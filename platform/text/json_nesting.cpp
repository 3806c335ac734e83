/*
 * Scans the text once, counting open brackets outside strings, and stops at the first one past the
 * limit.
 */
#include "text/json_nesting.h"

namespace text {

bool JsonNestsDeeperThan(std::string_view json, size_t max_depth) {
    bool in_string = false;
    size_t depth = 0;
    for (size_t i = 0; i < json.size(); ++i) {
        char c = json[i];
        if (in_string) {
            // Skips the escaped character, so the quote in \" does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '{' || c == '[') {
            if (++depth > max_depth) return true;
        } else if ((c == '}' || c == ']') && depth > 0) {
            --depth;
        }
    }
    return false;
}

}  // namespace text
