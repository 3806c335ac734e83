#include <cctype>
#include <chrono>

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

namespace {

bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Index of a name in a table of names written in full or in their first three
// letters, without regard to case; -1 when it is none of them.
int NameIndex(std::string_view word, const std::string_view* names, int count) {
    for (int i = 0; i < count; ++i)
        if (EqualsIgnoreCase(word, names[i]) ||
            (word.size() == 3 && EqualsIgnoreCase(word, names[i].substr(0, 3))))
            return i;
    return -1;
}

// Minutes east of UTC of the zone names mail and HTTP dates use; false for none.
bool ZoneOffset(std::string_view word, int& minutes) {
    static constexpr struct {
        std::string_view name;
        int minutes;
    } kZones[] = {
        {"GMT", 0},     {"UT", 0},     {"UTC", 0},    {"Z", 0},      {"WET", 0},     {"BST", 60},
        {"WAT", -60},   {"AST", -240}, {"ADT", -180}, {"EST", -300}, {"EDT", -240},  {"CST", -360},
        {"CDT", -300},  {"MST", -420}, {"MDT", -360}, {"PST", -480}, {"PDT", -420},  {"YST", -540},
        {"YDT", -480},  {"HST", -600}, {"HDT", -540}, {"CAT", -600}, {"AHST", -600}, {"NT", -660},
        {"IDLW", -720}, {"CET", 60},   {"MET", 60},   {"MEWT", 60},  {"MEST", 120},  {"CEST", 120},
        {"MESZ", 120},  {"FWT", 60},   {"FST", 120},  {"EET", 120},  {"WAST", 420},  {"WADT", 480},
        {"CCT", 480},   {"JST", 540},  {"EAST", 600}, {"EADT", 660}, {"GST", 600},   {"NZT", 720},
        {"NZST", 720},  {"NZDT", 780}, {"IDLE", 720},
    };
    for (const auto& z : kZones)
        if (EqualsIgnoreCase(word, z.name)) {
            minutes = z.minutes;
            return true;
        }
    return false;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
long long DaysFromCivil(long long y, int m, int d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

int DaysInMonth(long long y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kDays[m - 1];
}

struct DateParts {
    long long year = -1;
    int month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool has_time = false, has_zone = false, has_weekday = false;
    int zone_minutes = 0;
};

// Digits only, at most `max` of them.
bool Number(std::string_view s, size_t max, long long& out) {
    if (s.empty() || s.size() > max) return false;
    out = 0;
    for (char c : s) {
        if (!IsDigit(c)) return false;
        out = out * 10 + (c - '0');
    }
    return true;
}

bool TimeOfDay(std::string_view s, DateParts& p) {
    long long part[3] = {0, 0, 0};
    int n = 0;
    size_t start = 0;
    while (true) {
        size_t colon = s.find(':', start);
        if (n == 3 || !Number(s.substr(start, colon - start), 2, part[n])) return false;
        ++n;
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    if (n < 2 || p.has_time) return false;
    if (part[0] > 23 || part[1] > 59 || part[2] > 60) return false;  // 60: a leap second
    p.hour = static_cast<int>(part[0]);
    p.minute = static_cast<int>(part[1]);
    p.second = static_cast<int>(part[2]);
    p.has_time = true;
    return true;
}

// One word of a date: a name, a number, a zone; false when it is none of them
// or repeats a part already read.
bool DateWord(std::string_view w, DateParts& p) {
    static constexpr std::string_view kMonths[] = {"January",   "February", "March",    "April",
                                                   "May",       "June",     "July",     "August",
                                                   "September", "October",  "November", "December"};
    static constexpr std::string_view kWeekdays[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                     "Friday", "Saturday", "Sunday"};
    if (w.find(':') != std::string_view::npos) return TimeOfDay(w, p);
    if ((w[0] == '+' || w[0] == '-') && w.size() == 5) {
        long long hhmm = 0;
        if (p.has_zone && p.zone_minutes != 0) return false;
        if (!Number(w.substr(1), 4, hhmm) || hhmm % 100 > 59) return false;
        int minutes = static_cast<int>(hhmm / 100 * 60 + hhmm % 100);
        p.zone_minutes = w[0] == '-' ? -minutes : minutes;
        p.has_zone = true;
        return true;
    }
    if (IsAlpha(w[0])) {
        if (int m = NameIndex(w, kMonths, 12); m >= 0) {
            if (p.month) return false;
            p.month = m + 1;
            return true;
        }
        if (NameIndex(w, kWeekdays, 7) >= 0) {
            if (p.has_weekday) return false;
            p.has_weekday = true;
            return true;
        }
        int minutes = 0;
        if (!p.has_zone && ZoneOffset(w, minutes)) {
            p.zone_minutes = minutes;
            p.has_zone = true;
            return true;
        }
        return false;
    }
    long long n = 0;
    if (!Number(w, 9, n)) return false;
    if (!p.day && w.size() <= 2) {
        p.day = static_cast<int>(n);
        return true;
    }
    if (p.year >= 0) return false;
    // Two digits are a year of 1970 to 2069 (RFC 850); more are the year as written.
    p.year = w.size() <= 2 ? (n < 70 ? 2000 + n : 1900 + n) : n;
    return true;
}

}  // namespace

std::optional<std::chrono::system_clock::time_point> ParseHttpDate(std::string_view text) {
    // Words are split at spaces and commas; "06-Nov-94" at its dashes.
    DateParts p;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == ' ' || c == '\t' || c == ',') {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != ',') ++end;
        std::string_view word = text.substr(i, end - i);
        i = end;
        if ((word[0] != '+' && word[0] != '-') && word.find('-') != std::string_view::npos) {
            size_t start = 0;
            while (true) {
                size_t dash = word.find('-', start);
                std::string_view piece = word.substr(start, dash - start);
                if (piece.empty() || !DateWord(piece, p)) return std::nullopt;
                if (dash == std::string_view::npos) break;
                start = dash + 1;
            }
            continue;
        }
        if (!DateWord(word, p)) return std::nullopt;
    }
    // Year 0 does not exist; a day must exist in its month.
    if (p.year < 1 || !p.month || p.day < 1 || p.day > DaysInMonth(p.year, p.month)) return std::nullopt;
    const long long secs = DaysFromCivil(p.year, p.month, p.day) * 86400 + p.hour * 3600LL + p.minute * 60LL +
                           p.second - p.zone_minutes * 60LL;
    // Only a moment the clock can hold reads (system_clock counts in nanoseconds here,
    // so about 1677 to 2262); any other is refused like a text that does not read.
    using namespace std::chrono;
    using Clock = system_clock;
    constexpr long long kMin = -(
        duration_cast<seconds>(-(Clock::time_point::min().time_since_epoch() + Clock::duration(1))).count());
    constexpr long long kMax = duration_cast<seconds>(Clock::time_point::max().time_since_epoch()).count();
    if (secs < kMin || secs > kMax) return std::nullopt;
    return Clock::time_point(duration_cast<Clock::duration>(seconds(secs)));
}

}  // namespace net
