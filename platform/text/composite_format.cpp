#include "text/composite_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace text {
namespace {

constexpr size_t kMaxIndex = 1000000;

// Decimal digits of a finite number: value = 0.d1d2d3... x 10^exp.
struct Digits {
    std::string d;  // no leading zeros; empty for zero
    int exp = 0;
    bool negative = false;
};

Digits ToDigits(double v, bool single) {
    Digits out;
    out.negative = std::signbit(v);
    v = std::fabs(v);
    if (v == 0) return out;
    char buf[64];
    std::to_chars_result r;
    if (single)
        r = std::to_chars(buf, buf + sizeof buf, static_cast<float>(v), std::chars_format::scientific);
    else
        r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    std::string s(buf, r.ptr);
    auto e = s.find('e');
    std::string mant = s.substr(0, e);
    int exp10 = std::atoi(s.c_str() + e + 1);
    for (char c : mant)
        if (c >= '0' && c <= '9') out.d += c;
    while (!out.d.empty() && out.d.back() == '0') out.d.pop_back();
    size_t lead = 0;
    while (lead < out.d.size() && out.d[lead] == '0') ++lead;
    out.d.erase(0, lead);
    out.exp = exp10 + 1;
    return out;
}

Digits IntDigits(const FormatArg& v) {
    Digits out;
    out.negative = v.Negative();
    uint64_t u = v.Magnitude();
    if (u == 0) return out;
    out.d = std::to_string(u);
    out.exp = static_cast<int>(out.d.size());
    while (!out.d.empty() && out.d.back() == '0') out.d.pop_back();
    return out;
}

// Rounds half away from zero, keeping `decimals` digits after the point.
void RoundDigits(Digits& x, int decimals) {
    long keep = static_cast<long>(x.exp) + decimals;
    if (keep < 0) {
        x.d.clear();
        x.exp = 0;
        return;
    }
    if (static_cast<size_t>(keep) >= x.d.size()) return;
    bool up = x.d[keep] >= '5';
    x.d.resize(keep);
    if (up) {
        long i = keep - 1;
        while (i >= 0 && x.d[i] == '9') {
            x.d[i] = '0';
            --i;
        }
        if (i < 0) {
            x.d.insert(x.d.begin(), '1');
            ++x.exp;
        } else {
            ++x.d[i];
        }
    }
    while (!x.d.empty() && x.d.back() == '0') x.d.pop_back();
    if (x.d.empty()) x.exp = 0;
}

bool IsZero(const Digits& x) {
    return x.d.empty();
}

// Integer part digits ("" for zero) and exactly `decimals` fraction digits.
void Split(const Digits& x, int decimals, std::string& ip, std::string& fp) {
    const int size = static_cast<int>(x.d.size());
    ip.clear();
    fp.clear();
    if (x.exp > 0) {
        ip.assign(x.d, 0, static_cast<size_t>(std::min(x.exp, size)));
        if (x.exp > size) ip.append(static_cast<size_t>(x.exp - size), '0');
    }
    if (decimals <= 0) return;
    const int lead = std::min(decimals, std::max(0, -x.exp));  // zeros between the point and the digits
    const int from = std::max(0, x.exp);
    const int take = std::clamp(size - from, 0, decimals - lead);
    fp.assign(static_cast<size_t>(lead), '0');
    fp.append(x.d, static_cast<size_t>(std::min(from, size)), static_cast<size_t>(take));
    fp.append(static_cast<size_t>(decimals - lead - take), '0');
}

std::string Group(const std::string& ip) {
    std::string out;
    int n = static_cast<int>(ip.size());
    for (int i = 0; i < n; ++i) {
        out += ip[i];
        int left = n - i - 1;
        if (left > 0 && left % 3 == 0) out += ',';
    }
    return out;
}

std::string Fixed(Digits x, int decimals, bool grouped) {
    RoundDigits(x, decimals);
    std::string ip, fp;
    Split(x, decimals, ip, fp);
    if (ip.empty()) ip = "0";
    std::string out = (x.negative && !IsZero(x)) ? "-" : "";
    out += grouped ? Group(ip) : ip;
    if (decimals > 0) out += "." + fp;
    return out;
}

std::string Exponential(Digits x, int decimals, bool upper) {
    std::string out = (x.negative && !IsZero(x)) ? "-" : "";
    int exp = 0;
    if (!IsZero(x)) {
        exp = x.exp - 1;
        x.exp = 1;
        RoundDigits(x, decimals);
        if (x.exp == 2) {
            ++exp;
            x.exp = 1;
        }
    }
    std::string ip, fp;
    Split(x, decimals, ip, fp);
    out += ip.empty() ? "0" : ip;
    if (decimals > 0) out += "." + fp;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%c%c%03d", upper ? 'E' : 'e', exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
    return out + buf;
}

// General: `sig` significant digits (0 = as many as the value carries).
std::string General(Digits x, int sig, bool upper) {
    if (sig > 0 && static_cast<int>(x.d.size()) > sig) {
        int decimals = sig - x.exp;
        RoundDigits(x, decimals);
    }
    if (IsZero(x)) return "0";
    int limit = sig > 0 ? sig : 15;
    int exp = x.exp - 1;
    std::string out = x.negative ? "-" : "";
    if (exp > -5 && exp < limit) {
        int decimals = std::max(0, static_cast<int>(x.d.size()) - x.exp);
        std::string ip, fp;
        Split(x, decimals, ip, fp);
        out += ip.empty() ? "0" : ip;
        if (!fp.empty()) out += "." + fp;
        return out;
    }
    out += x.d.substr(0, 1);
    if (x.d.size() > 1) out += "." + x.d.substr(1);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%c%c%02d", upper ? 'E' : 'e', exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
    return out + buf;
}

std::string ShortestFloat(double v, bool single) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    return General(ToDigits(v, single), 0, true);
}

// Custom pattern such as "#.#", "0.00", "#,##0", "0%".
// Only '0', '#', ',' and one '.': what a caller without full custom patterns accepts.
bool IsSimplePattern(std::string_view format) {
    bool point = false;
    for (char c : format) {
        if (c == '.') {
            if (point) return false;
            point = true;
        } else if (c != '0' && c != '#' && (c != ',' || point)) {
            return false;
        }
    }
    return true;
}

// What each character of a custom pattern is. One look-up a character keeps
// long patterns cheap also where every comparison is counted (fuzzing).
enum PatternClass : uint8_t { kLiteral, kQuote, kEscape, kDigit, kGroup, kPoint, kPercent, kSection };
constexpr std::array<uint8_t, 256> kPatternClass = [] {
    std::array<uint8_t, 256> t{};
    t['\''] = t['"'] = kQuote;
    t['\\'] = kEscape;
    t['0'] = t['#'] = kDigit;
    t[','] = kGroup;
    t['.'] = kPoint;
    t['%'] = kPercent;
    t[';'] = kSection;
    return t;
}();

uint8_t ClassOf(char c) {
    return kPatternClass[static_cast<unsigned char>(c)];
}

// The closing quote of the quoted text that opens at i (the end when there is none).
size_t QuoteEnd(std::string_view s, size_t i) {
    auto close = s.find(s[i], i + 1);
    return close == std::string_view::npos ? s.size() : close;
}

// One past the run of digit placeholders that starts at i.
size_t DigitRunEnd(std::string_view sec, size_t i) {
    while (i < sec.size() && ClassOf(sec[i]) == kDigit) ++i;
    return i;
}

// What a section asks for.
struct Shape {
    int int_min = 0, decimals = 0, dec_min = 0, scale = 0, percent = 0, int_slots = 0;
    bool grouped = false, has_point = false, any_digit = false;
};

Shape Analyse(std::string_view sec) {
    Shape sh;
    bool seen_zero_int = false;
    int pending_commas = 0;
    for (size_t i = 0; i < sec.size(); ++i) {
        switch (ClassOf(sec[i])) {
            case kQuote:
                i = QuoteEnd(sec, i);
                break;
            case kEscape:
                ++i;
                break;
            case kDigit: {
                const size_t j = DigitRunEnd(sec, i);
                const std::string_view run = sec.substr(i, j - i);
                const size_t first_zero = run.find('0'), last_zero = run.rfind('0');
                sh.any_digit = true;
                if (pending_commas && !sh.has_point) sh.grouped = true;
                pending_commas = 0;
                if (sh.has_point) {
                    if (last_zero != std::string_view::npos)
                        sh.dec_min = sh.decimals + static_cast<int>(last_zero) + 1;
                    sh.decimals += static_cast<int>(run.size());
                } else {
                    sh.int_slots += static_cast<int>(run.size());
                    if (seen_zero_int) {
                        sh.int_min += static_cast<int>(run.size());
                    } else if (first_zero != std::string_view::npos) {
                        seen_zero_int = true;
                        sh.int_min += static_cast<int>(run.size() - first_zero);
                    }
                }
                i = j - 1;
                break;
            }
            case kGroup:
                if (!sh.has_point && sh.any_digit) ++pending_commas;
                break;
            case kPoint:
                if (!sh.has_point) {
                    sh.has_point = true;
                    sh.scale += pending_commas;
                    pending_commas = 0;
                }
                break;
            case kPercent:
                ++sh.percent;
                break;
            default:
                break;
        }
    }
    if (!sh.has_point) sh.scale += pending_commas;
    return sh;
}

// Custom pattern such as "#.#", "0.00", "#,##0", "0%". Runs of placeholders and
// of literal text are taken at once, so a pattern of any length costs one pass.
std::optional<std::string> Custom(const FormatArg& value, std::string_view format) {
    // Sections: positive; negative; zero.
    std::vector<std::string_view> sections;
    {
        size_t start = 0;
        for (size_t i = 0; i < format.size(); ++i) {
            switch (ClassOf(format[i])) {
                case kQuote:
                    i = QuoteEnd(format, i);
                    break;
                case kEscape:
                    ++i;
                    break;
                case kSection:
                    sections.push_back(format.substr(start, i - start));
                    start = i + 1;
                    break;
                default:
                    break;
            }
        }
        sections.push_back(format.substr(std::min(start, format.size())));
    }
    bool is_int = value.kind() == FormatArg::Kind::Int;
    Digits x = is_int ? IntDigits(value) : ToDigits(value.AsDouble(), value.kind() == FormatArg::Kind::Float);

    std::string_view sec = sections[0];
    bool neg_section = false;
    Shape sh = Analyse(sec);
    // Scale and round with the first section to pick the section.
    auto scaled = [&](Digits d, int sc, int pc) {
        d.exp += 2 * pc - 3 * sc;
        if (d.d.empty()) d.exp = 0;
        return d;
    };
    Digits y = scaled(x, sh.scale, sh.percent);
    RoundDigits(y, sh.decimals);
    if (x.negative && !IsZero(x) && sections.size() >= 2 && !sections[1].empty()) {
        sec = sections[1];
        neg_section = true;
    }
    if (IsZero(y) && sections.size() >= 3 && !sections[2].empty()) sec = sections[2];
    if (sec.data() != sections[0].data()) {
        sh = Analyse(sec);
        y = scaled(x, sh.scale, sh.percent);
        RoundDigits(y, sh.decimals);
    }

    std::string ip, fp;
    Split(y, sh.decimals, ip, fp);
    if (static_cast<int>(ip.size()) < sh.int_min)
        ip.insert(0, static_cast<size_t>(sh.int_min) - ip.size(), '0');
    while (static_cast<int>(fp.size()) > sh.dec_min && fp.back() == '0') fp.pop_back();
    const int int_slots = sh.int_slots;  // digits beyond them go to the first one

    std::string out;
    out.reserve(ip.size() + ip.size() / 3 + fp.size() + sec.size() + 2);
    if (y.negative && !IsZero(y) && !neg_section) out += '-';
    const int len = static_cast<int>(ip.size());
    // Integer digits [lo, hi), each group of three closed by a separator.
    auto emit_digits = [&](int lo, int hi) {
        lo = std::max(lo, 0);
        if (hi <= lo) return;
        if (!sh.grouped) {
            out.append(ip, static_cast<size_t>(lo), static_cast<size_t>(hi - lo));
            return;
        }
        for (int k = lo; k < hi;) {
            int left = len - k;  // digits from k on
            int chunk = std::min(left % 3 == 0 ? 3 : left % 3, hi - k);
            out.append(ip, static_cast<size_t>(k), static_cast<size_t>(chunk));
            k += chunk;
            if (len - k > 0 && (len - k) % 3 == 0) out += ',';
        }
    };
    int slot = 0;
    bool point = false;
    int frac_index = 0;
    for (size_t i = 0; i < sec.size(); ++i) {
        switch (ClassOf(sec[i])) {
            case kQuote: {
                size_t end = QuoteEnd(sec, i);
                out.append(sec, i + 1, end - i - 1);
                i = end;
                break;
            }
            case kEscape:
                if (i + 1 < sec.size()) out += sec[++i];
                break;
            case kDigit:
            case kGroup: {
                // A run of placeholders; separators inside it write nothing themselves.
                size_t j = i;
                int run = 0;
                while (j < sec.size()) {
                    uint8_t k = ClassOf(sec[j]);
                    if (k == kGroup) {
                        ++j;
                    } else if (k == kDigit) {
                        size_t end = DigitRunEnd(sec, j);
                        run += static_cast<int>(end - j);
                        j = end;
                    } else {
                        break;
                    }
                }
                if (run == 0) {
                    // separators alone
                } else if (!point) {
                    // The first placeholder takes every digit beyond the placeholders.
                    int first = len - int_slots + slot;
                    emit_digits(slot == 0 ? 0 : first, first + run);
                    slot += run;
                } else {
                    int from = std::min(frac_index, static_cast<int>(fp.size()));
                    int to = std::min(frac_index + run, static_cast<int>(fp.size()));
                    out.append(fp, static_cast<size_t>(from), static_cast<size_t>(to - from));
                    frac_index += run;
                }
                i = j - 1;
                break;
            }
            case kPoint:
                if (!point) {
                    point = true;
                    if (int_slots == 0) emit_digits(0, len);
                    if (!fp.empty()) out += '.';
                } else {
                    out += '.';
                }
                break;
            default: {
                // Literal text up to the next character with a meaning.
                size_t j = i + 1;
                while (j < sec.size() && (ClassOf(sec[j]) == kLiteral || ClassOf(sec[j]) == kPercent)) ++j;
                out.append(sec, i, j - i);
                i = j - 1;
                break;
            }
        }
    }
    return out;
}

// Standard format: a letter and an optional precision of up to three digits.
bool ParseStandard(std::string_view format, int max_precision, char& letter, int& precision,
                   bool& is_standard) {
    is_standard = false;
    if (format.empty() || !std::isalpha(static_cast<unsigned char>(format[0]))) return true;
    for (size_t i = 1; i < format.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(format[i]))) return true;
    is_standard = true;
    letter = format[0];
    precision = -1;
    if (format.size() > 1) {
        if (format.size() - 1 > 3) return false;
        precision = std::atoi(std::string(format.substr(1)).c_str());
        if (precision > max_precision) return false;
    }
    return true;
}

}  // namespace

std::string FormatArg::ToString() const {
    switch (kind_) {
        case Kind::Null:
            return "";
        case Kind::Bool:
            return i_ ? "True" : "False";
        case Kind::Int:
            return unsigned_ ? std::to_string(static_cast<uint64_t>(i_)) : std::to_string(i_);
        case Kind::Float:
            return ShortestFloat(d_, true);
        case Kind::Double:
            return ShortestFloat(d_, false);
        case Kind::Text:
            return s_;
    }
    return "";
}

std::optional<std::string> TryFormatValue(const FormatArg& value, std::string_view format,
                                          const FormatOptions& options) {
    using K = FormatArg::Kind;
    if (format.empty() || value.kind() == K::Null || value.kind() == K::Text || value.kind() == K::Bool)
        return value.ToString();
    bool is_int = value.kind() == K::Int;
    bool single = value.kind() == K::Float;
    if (!is_int && !std::isfinite(value.AsDouble())) return value.ToString();
    char letter = 0;
    int precision = -1;
    bool standard = false;
    if (!ParseStandard(format, options.max_precision, letter, precision, standard)) return std::nullopt;
    if (!standard) {
        if (!options.full_custom_patterns && !IsSimplePattern(format)) return std::nullopt;
        return Custom(value, format);
    }
    Digits x = is_int ? IntDigits(value) : ToDigits(value.AsDouble(), single);
    bool upper = std::isupper(static_cast<unsigned char>(letter));
    switch (std::toupper(static_cast<unsigned char>(letter))) {
        case 'D': {
            if (!is_int) return std::nullopt;
            std::string digits = std::to_string(value.Magnitude());
            if (static_cast<int>(digits.size()) < precision)
                digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
            return (value.Negative() ? "-" : "") + digits;
        }
        case 'X': {
            if (!is_int) return std::nullopt;
            uint64_t u = value.Wide() ? static_cast<uint64_t>(value.AsInt())
                                      : static_cast<uint32_t>(static_cast<int32_t>(value.AsInt()));
            char buf[32];
            std::snprintf(buf, sizeof buf, upper ? "%llX" : "%llx", static_cast<unsigned long long>(u));
            std::string digits = buf;
            if (static_cast<int>(digits.size()) < precision)
                digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
            return digits;
        }
        case 'F':
            return Fixed(x, precision < 0 ? 2 : precision, false);
        case 'N':
            return Fixed(x, precision < 0 ? 2 : precision, true);
        case 'P': {
            x.exp += 2;
            if (x.d.empty()) x.exp = 0;
            return Fixed(x, precision < 0 ? 2 : precision, true) + " %";
        }
        case 'E':
            return Exponential(x, precision < 0 ? 6 : precision, upper);
        case 'G':
            if (is_int && precision <= 0) return value.ToString();
            return General(x, precision < 0 ? 0 : precision, upper);
        case 'R':
            if (is_int && !options.integer_round_trip) return std::nullopt;
            return value.ToString();
        default:
            return std::nullopt;
    }
}

std::optional<std::string> TryFormat(std::string_view format, std::span<const FormatArg> args,
                                     const FormatOptions& options, std::string* error) {
    auto bad = [error](const std::string& what) -> std::optional<std::string> {
        if (error) *error = what;
        return std::nullopt;
    };
    std::string out;
    out.reserve(format.size() + 16);
    size_t i = 0, n = format.size();
    while (i < n) {
        char c = format[i];
        if (c == '}') {
            if (i + 1 < n && format[i + 1] == '}') {
                out += '}';
                i += 2;
                continue;
            }
            return bad("unmatched '}'");
        }
        if (c != '{') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < n && format[i + 1] == '{') {
            out += '{';
            i += 2;
            continue;
        }
        ++i;
        // Index.
        if (i >= n || !std::isdigit(static_cast<unsigned char>(format[i])))
            return bad("placeholder without an index");
        size_t index = 0;
        while (i < n && std::isdigit(static_cast<unsigned char>(format[i]))) {
            index = index * 10 + static_cast<size_t>(format[i] - '0');
            if (index >= kMaxIndex) return bad("index too large");
            ++i;
        }
        while (i < n && format[i] == ' ') ++i;
        // Alignment.
        long align = 0;
        if (i < n && format[i] == ',') {
            ++i;
            while (i < n && format[i] == ' ') ++i;
            bool left = false;
            if (i < n && format[i] == '-') {
                left = true;
                ++i;
            }
            if (i >= n || !std::isdigit(static_cast<unsigned char>(format[i])))
                return bad("alignment without digits");
            while (i < n && std::isdigit(static_cast<unsigned char>(format[i]))) {
                align = align * 10 + (format[i] - '0');
                if (align > options.max_alignment) return bad("alignment too large");
                ++i;
            }
            if (left) align = -align;
            while (i < n && format[i] == ' ') ++i;
        }
        // Format text.
        std::string_view field_format;
        if (i < n && format[i] == ':') {
            size_t start = ++i;
            while (i < n && format[i] != '}') {
                if (format[i] == '{') return bad("'{' inside a placeholder's format");
                ++i;
            }
            field_format = format.substr(start, i - start);
        }
        if (i >= n || format[i] != '}') return bad("unterminated placeholder");
        ++i;
        if (index >= args.size()) return bad("index " + std::to_string(index) + " without an argument");
        auto text = TryFormatValue(args[index], field_format, options);
        if (!text)
            return bad("format '" + std::string(field_format) + "' does not apply to argument " +
                       std::to_string(index));
        // The width counts characters, not bytes.
        size_t width = static_cast<size_t>(align < 0 ? -align : align);
        size_t length = 0;
        for (unsigned char ch : *text)
            if ((ch & 0xC0) != 0x80) ++length;
        if (length < width && align > 0) out.append(width - length, ' ');
        out += *text;
        if (length < width && align < 0) out.append(width - length, ' ');
    }
    return out;
}

}  // namespace text
