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

std::string UrlForLog(std::string_view url) {
    std::string out;
    auto cut = url.find_first_of("?#");
    std::string_view base = url.substr(0, cut);
    // user:password@ between the scheme and the host.
    auto scheme_end = base.find("://");
    size_t host_start = scheme_end == std::string_view::npos ? 0 : scheme_end + 3;
    auto path_start = base.find('/', host_start);
    auto at = base.substr(0, path_start).rfind('@');
    if (at != std::string_view::npos && at >= host_start) {
        out.append(base.substr(0, host_start));
        out.append(base.substr(at + 1));
    } else {
        out.append(base);
    }
    if (cut == std::string_view::npos) return out;
    if (url[cut] == '#') return out + "#...";
    std::string_view query = url.substr(cut + 1);
    auto hash = query.find('#');
    bool fragment = hash != std::string_view::npos;
    query = query.substr(0, hash);
    out.push_back('?');
    for (size_t i = 0; i <= query.size();) {
        size_t amp = std::min(query.find('&', i), query.size());
        std::string_view pair = query.substr(i, amp - i);
        size_t eq = pair.find('=');
        out.append(pair.substr(0, eq));
        if (eq != std::string_view::npos) out.append("=...");
        if (amp < query.size()) out.push_back('&');
        i = amp + 1;
    }
    if (fragment) out.append("#...");
    return out;
}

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
