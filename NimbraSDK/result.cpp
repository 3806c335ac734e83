#include "result.h"

#include <cctype>
#include <string_view>

#include "engine/log.h"

namespace Nimbra {

Error::Error(std::optional<std::string> error, std::optional<std::string> message,
             std::optional<std::string> detailMessage)
    : code_(std::move(error)), message_(std::move(message)), detail_message_(std::move(detailMessage)) {}

Error Error::CreateFromJson(const std::string& json) {
    auto wire = Serializable::FromJson<_Error>(std::string_view(json));
    if (!wire) return Error(std::nullopt, std::nullopt, std::nullopt);
    return Error(wire->error, wire->message, wire->detailMessage);
}

namespace detail {

namespace {

bool IsJsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One past the closing quote of the string that opens at `at`, or the end of
// the text when it is cut.
size_t StringEnd(std::string_view text, size_t at) {
    for (size_t i = at + 1; i < text.size(); ++i) {
        if (text[i] == '"') return i + 1;
        if (text[i] == '\\') ++i;
    }
    return text.size();
}

// One past the closing quote when the string that opens at `at` is exactly
// `word` ignoring ASCII case (escapes decoded), else npos. Looks at no more
// than the word's length in characters, so trying it at every quote is cheap.
size_t MatchKeyAt(std::string_view text, size_t at, std::string_view word) {
    size_t i = at + 1;
    for (size_t n = 0; n <= word.size(); ++n) {
        if (i >= text.size()) return std::string_view::npos;
        unsigned c = static_cast<unsigned char>(text[i]);
        if (c == '"') return n == word.size() ? i + 1 : std::string_view::npos;
        if (n == word.size()) return std::string_view::npos;
        if (c == '\\') {
            if (i + 1 >= text.size()) return std::string_view::npos;
            char e = text[i + 1];
            if (e == 'u') {
                unsigned code = 0;
                for (size_t k = 0; k < 4; ++k) {
                    int h = i + 2 + k < text.size() ? HexDigit(text[i + 2 + k]) : -1;
                    if (h < 0) return std::string_view::npos;
                    code = code * 16 + static_cast<unsigned>(h);
                }
                c = code;
                i += 6;
            } else {
                static constexpr std::string_view kFrom = "\"\\/bfnrt", kTo = "\"\\/\b\f\n\r\t";
                auto k = kFrom.find(e);
                if (k == std::string_view::npos) return std::string_view::npos;
                c = static_cast<unsigned char>(kTo[k]);
                i += 2;
            }
        } else {
            ++i;
        }
        if (c > 0x7f ||
            std::tolower(static_cast<int>(c)) != std::tolower(static_cast<unsigned char>(word[n])))
            return std::string_view::npos;
    }
    return std::string_view::npos;
}

// One past the end of the value that starts at `at`: a string, an object or an
// array with everything nested in it, or a bare word (number, literal or junk,
// up to the next separator, spaces included). A value cut by the end of the
// text runs to that end.
size_t ValueEnd(std::string_view text, size_t at) {
    if (at >= text.size()) return at;
    char c = text[at];
    if (c == '"') return StringEnd(text, at);
    if (c == '{' || c == '[') {
        size_t depth = 0;
        size_t i = at;
        while (i < text.size()) {
            char d = text[i];
            if (d == '"') {
                i = StringEnd(text, i);
                continue;
            }
            if (d == '{' || d == '[') ++depth;
            if ((d == '}' || d == ']') && --depth == 0) return i + 1;
            ++i;
        }
        return text.size();
    }
    size_t i = at;
    while (i < text.size() && text[i] != ',' && text[i] != '}' && text[i] != ']') ++i;
    return i;
}

}  // namespace

// A login answer carries the account's identity token: the failure entry shows
// the answer text with the value of every key the reader would take as
// identityToken masked, whatever its kind, and the reader's message without the
// pieces of text it quotes (which may be part of the token). The text does not
// read, so its quotes may not pair up: the key is looked for at every quote,
// not only where a well-formed string would start. One pass over the text, so
// an answer of any length or depth is cheap to mask.
std::string RedactIdentityToken(const std::string& text) {
    static constexpr std::string_view kKey = "identityToken";
    std::string out;
    out.reserve(text.size());
    size_t copied = 0;
    size_t i = 0;
    while ((i = text.find('"', i)) != std::string::npos) {
        size_t after = MatchKeyAt(text, i, kKey);
        ++i;
        if (after == std::string_view::npos) continue;
        size_t colon = after;
        while (colon < text.size() && IsJsonSpace(text[colon])) ++colon;
        if (colon >= text.size() || text[colon] != ':') continue;
        size_t value = colon + 1;
        while (value < text.size() && IsJsonSpace(text[value])) ++value;
        size_t end = ValueEnd(text, value);
        out.append(text, copied, value - copied);
        out += "\"<redacted>\"";
        copied = i = end;
    }
    out.append(text, copied, std::string::npos);
    return out;
}

namespace {

// The reader's message without the piece of text it last read, and with every
// 'quoted' piece of the input emptied (a number too large to read is quoted whole).
std::string WithoutQuotedInput(const std::string& message) {
    std::string_view m = message;
    if (auto at = m.find("; last read: "); at != std::string_view::npos) m = m.substr(0, at);
    std::string out;
    size_t i = 0;
    while (true) {
        size_t open = m.find('\'', i);
        if (open == std::string_view::npos) {
            out.append(m.substr(i));
            break;
        }
        out.append(m.substr(i, open + 1 - i));
        out += "...";
        size_t close = m.find('\'', open + 1);
        if (close == std::string_view::npos) break;
        out += '\'';
        i = close + 1;
    }
    return out;
}

}  // namespace

void LogSuccessReadFailure(const std::string& json, const char* target, const SerializationException& e) {
    engine::Debug::LogError("NimbraSDKResult.CreateSuccessFromJson failed: \n\t<SRC> " +
                            RedactIdentityToken(json) + "\n\t<TARGET> $" + target + "\n\t<CAUSE> $" +
                            WithoutQuotedInput(e.Message()) + " " + e.StackTrace());
}

}  // namespace detail
}  // namespace Nimbra
