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

// The end of the string that opens at `at` (one past its closing quote, or the
// end of the text when it is cut), and whether its decoded text equals `word`
// ignoring ASCII case, as the record reader matches keys. Escapes count as the
// characters they stand for; an escape that stands for anything outside ASCII
// never matches.
size_t ScanString(std::string_view text, size_t at, std::string_view word, bool& matches) {
    size_t i = at + 1;
    size_t n = 0;
    matches = true;
    auto take = [&](unsigned c) {
        if (n >= word.size() || c > 0x7f ||
            std::tolower(static_cast<int>(c)) != std::tolower(static_cast<unsigned char>(word[n])))
            matches = false;
        ++n;
    };
    while (i < text.size()) {
        char c = text[i];
        if (c == '"') {
            if (n != word.size()) matches = false;
            return i + 1;
        }
        if (c != '\\') {
            take(static_cast<unsigned char>(c));
            ++i;
            continue;
        }
        if (i + 1 >= text.size()) break;
        char e = text[i + 1];
        i += 2;
        if (e != 'u') {
            static constexpr std::string_view kFrom = "\"\\/bfnrt", kTo = "\"\\/\b\f\n\r\t";
            auto k = kFrom.find(e);
            take(k == std::string_view::npos ? 0x100u : static_cast<unsigned char>(kTo[k]));
            continue;
        }
        unsigned code = 0;
        size_t digits = 0;
        while (digits < 4 && i < text.size() && HexDigit(text[i]) >= 0) {
            code = code * 16 + static_cast<unsigned>(HexDigit(text[i]));
            ++i;
            ++digits;
        }
        take(digits == 4 ? code : 0x100u);
    }
    matches = false;
    return text.size();
}

// One past the end of the value that starts at `at`: a string, an object or an
// array with everything nested in it, or a bare word (number, literal or junk).
// A value cut by the end of the text runs to that end.
size_t ValueEnd(std::string_view text, size_t at) {
    if (at >= text.size()) return at;
    bool unused = false;
    char c = text[at];
    if (c == '"') return ScanString(text, at, {}, unused);
    if (c == '{' || c == '[') {
        size_t depth = 0;
        size_t i = at;
        while (i < text.size()) {
            char d = text[i];
            if (d == '"') {
                i = ScanString(text, i, {}, unused);
                continue;
            }
            if (d == '{' || d == '[') ++depth;
            if ((d == '}' || d == ']') && --depth == 0) return i + 1;
            ++i;
        }
        return text.size();
    }
    size_t i = at;
    while (i < text.size() && !IsJsonSpace(text[i]) && text[i] != ',' && text[i] != '}' && text[i] != ']')
        ++i;
    return i;
}

}  // namespace

// A login answer carries the account's identity token: the failure entry shows
// the answer text with the value of every key the reader would take as
// identityToken masked, whatever its kind, and the reader's message without the
// piece of text it last read (which may be part of the token). One pass over
// the text, so an answer of any length or depth is cheap to mask.
std::string RedactIdentityToken(const std::string& text) {
    static constexpr std::string_view kKey = "identityToken";
    std::string out;
    out.reserve(text.size());
    size_t copied = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '"') {
            ++i;
            continue;
        }
        bool is_token = false;
        i = ScanString(text, i, kKey, is_token);
        if (!is_token) continue;
        size_t colon = i;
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

void LogSuccessReadFailure(const std::string& json, const char* target, const SerializationException& e) {
    std::string cause = e.Message();
    if (auto at = cause.find("; last read: "); at != std::string::npos) cause.erase(at);
    engine::Debug::LogError("NimbraSDKResult.CreateSuccessFromJson failed: \n\t<SRC> " +
                            RedactIdentityToken(json) + "\n\t<TARGET> $" + target + "\n\t<CAUSE> $" + cause +
                            " " + e.StackTrace());
}

}  // namespace detail
}  // namespace Nimbra
