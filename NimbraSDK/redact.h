#pragma once
// Masking of one key's values in a text that did not read as JSON, and of the
// same values in the reader's message about it. The text may be JSON encoded
// into a JSON string once or more (an answer passed on as a string), so a key
// is looked for at every quote, at every level of encoding its quote allows.
#include <string>
#include <string_view>
#include <vector>

namespace Nimbra::detail {

// Raw byte offsets in the text; level 1 is plain JSON, 2 JSON inside a JSON
// string, and so on.
struct MaskedValue {
    size_t begin = 0, end = 0;                  // the whole value, quotes included
    size_t content_begin = 0, content_end = 0;  // inside its quotes
    int level = 1;
    bool is_string = false;
    bool is_structured = false;  // an object or an array
};

struct Masked {
    std::string text;                 // the text with every masked value replaced
    std::vector<MaskedValue> values;  // every value found, in the order of their keys
};

// Masks the value of every occurrence of `key` (matched without regard to ASCII
// case, as the record reader does), whatever its kind, up to its end at its
// level of encoding; a value cut by the end of the text runs to that end.
Masked MaskKeyValues(std::string_view text, std::string_view key);

// The reader's message about `source` with every value of `masked` masked
// wherever it appears: as written, decoded, written again by a JSON writer,
// and the part of it in the piece of the source the message quotes as read last.
std::string MaskInMessage(std::string_view message, std::string_view source, const Masked& masked);

}  // namespace Nimbra::detail
