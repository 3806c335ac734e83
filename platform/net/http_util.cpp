#include <curl/curl.h>

#include <cctype>
#include <ctime>

#include "net/http.h"

namespace net {
namespace {
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
}  // namespace

void HttpHeaders::Add(std::string name, std::string value) {
    headers_.push_back({std::move(name), std::move(value)});
}

std::optional<std::string> HttpHeaders::Get(std::string_view name) const {
    for (const auto& h : headers_)
        if (EqualsIgnoreCase(h.name, name)) return h.value;
    return std::nullopt;
}

std::vector<std::string> HttpHeaders::GetAll(std::string_view name) const {
    std::vector<std::string> out;
    for (const auto& h : headers_)
        if (EqualsIgnoreCase(h.name, name)) out.push_back(h.value);
    return out;
}

namespace {
template <typename Keep>
std::string PercentEncode(std::string_view text, Keep keep) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (keep(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    return out;
}
}  // namespace

std::string EscapePathSegment(std::string_view segment) {
    return PercentEncode(segment, [](unsigned char c) {
        bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        return alnum || c == '-' || c == '.' || c == '_' || c == '~';
    });
}

std::string EscapeUrlUnsafeBytes(std::string_view text) {
    return PercentEncode(text, [](unsigned char c) {
        return c > 0x20 && c < 0x7F &&
               std::string_view("\"<>\\^`{|}#").find(static_cast<char>(c)) == std::string_view::npos;
    });
}

std::optional<std::chrono::system_clock::time_point> ParseHttpDate(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::string copy(text);
    time_t t = curl_getdate(copy.c_str(), nullptr);
    if (t == -1) return std::nullopt;
    // The clock counts in units far finer than seconds: a date past its range
    // (after 2262 here) would overflow in the conversion, so it does not read.
    using namespace std::chrono;
    constexpr auto kMin = duration_cast<seconds>(system_clock::time_point::min().time_since_epoch()).count();
    constexpr auto kMax = duration_cast<seconds>(system_clock::time_point::max().time_since_epoch()).count();
    if (t <= kMin || t >= kMax) return std::nullopt;
    return system_clock::from_time_t(t);
}

}  // namespace net
