#include "ui_widgets/localization_format.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kMaxPrecision = 99;
constexpr int kMaxWidth = 100000;

[[noreturn]] void Bad(const std::string& what) {
    throw FormatError(what);
}

std::string Printf(const char* fmt, int precision, double v) {
    char buf[512];
    int n = std::snprintf(buf, sizeof buf, fmt, precision, v);
    if (n < 0) Bad("number does not print");
    if (static_cast<size_t>(n) < sizeof buf) return std::string(buf, static_cast<size_t>(n));
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), fmt, precision, v);
    big.resize(static_cast<size_t>(n));
    return big;
}

// Inserts ',' every three digits of the integer part of a plain decimal text.
std::string Group(const std::string& s) {
    size_t start = (!s.empty() && s[0] == '-') ? 1 : 0;
    size_t end = s.find('.');
    if (end == std::string::npos) end = s.size();
    std::string out = s.substr(0, start);
    for (size_t i = start; i < end; ++i) {
        out += s[i];
        size_t left = end - i - 1;
        if (left > 0 && left % 3 == 0) out += ',';
    }
    out += s.substr(end);
    return out;
}

// printf writes at least two exponent digits; the invariant culture's E format writes three.
std::string WidenExponent(std::string s, size_t digits) {
    size_t e = s.find_first_of("eE");
    if (e == std::string::npos || e + 1 >= s.size()) return s;
    size_t d = e + 2;  // after the sign
    size_t have = s.size() - d;
    if (have < digits) s.insert(d, digits - have, '0');
    return s;
}

// Shortest digits that read back as the same value; exponent form for very
// large and very small magnitudes.
std::string Shortest(double v, bool single) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
    if (v == 0) return std::signbit(v) ? "-0" : "0";
    char buf[64];
    auto r = single
                 ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v), std::chars_format::scientific)
                 : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string sci(buf, r.ptr);
    size_t e = sci.find('e');
    int exp = std::atoi(sci.c_str() + e + 1);
    std::string mant = sci.substr(0, e);
    bool neg = mant[0] == '-';
    if (neg) mant.erase(0, 1);
    std::string digits;
    for (char c : mant)
        if (c != '.') digits += c;
    std::string out = neg ? "-" : "";
    if (exp >= 15 || exp < -4) {
        out += digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        char ex[16];
        std::snprintf(ex, sizeof ex, "E%c%02d", exp < 0 ? '-' : '+', std::abs(exp));
        return out + ex;
    }
    if (exp < 0) return out + "0." + std::string(static_cast<size_t>(-exp - 1), '0') + digits;
    size_t intlen = static_cast<size_t>(exp) + 1;
    if (digits.size() <= intlen) return out + digits + std::string(intlen - digits.size(), '0');
    return out + digits.substr(0, intlen) + "." + digits.substr(intlen);
}

// Custom patterns of '0', '#', ',' and one '.': '0' a digit always written,
// '#' one written when needed, ',' anywhere in the integer part groups by three.
std::string Custom(std::string_view pattern, double v) {
    size_t dot = pattern.find('.');
    std::string_view ip = pattern.substr(0, dot),
                     fp = dot == std::string_view::npos ? "" : pattern.substr(dot + 1);
    int min_int = 0, min_frac = 0, max_frac = 0;
    bool group = false;
    for (char c : ip) {
        if (c == '0')
            ++min_int;
        else if (c == ',')
            group = true;
        else if (c != '#')
            Bad("unsupported format");
    }
    for (char c : fp) {
        if (c == '0')
            ++min_frac, ++max_frac;
        else if (c == '#')
            ++max_frac;
        else
            Bad("unsupported format");
    }
    if (max_frac > kMaxPrecision) Bad("precision too large");
    std::string s = Printf("%.*f", max_frac, v);
    bool neg = s[0] == '-';
    if (neg) s.erase(0, 1);
    size_t p = s.find('.');
    std::string ipart = p == std::string::npos ? s : s.substr(0, p);
    std::string fpart = p == std::string::npos ? "" : s.substr(p + 1);
    while (static_cast<int>(fpart.size()) > min_frac && !fpart.empty() && fpart.back() == '0')
        fpart.pop_back();
    if (ipart == "0" && min_int == 0) ipart.clear();
    if (static_cast<int>(ipart.size()) < min_int)
        ipart.insert(0, static_cast<size_t>(min_int) - ipart.size(), '0');
    if (group) ipart = Group(ipart);
    std::string out = ipart;
    if (!fpart.empty()) out += "." + fpart;
    if (out.empty()) out = "0";
    bool zero = out.find_first_not_of("0.,") == std::string::npos;
    return (neg && !zero ? "-" : "") + out;
}

struct StandardFormat {
    char letter = 0;
    int precision = -1;  // none given
};

bool ParseStandard(std::string_view f, StandardFormat& field_format) {
    if (f.empty() || !std::isalpha(static_cast<unsigned char>(f[0]))) return false;
    field_format.letter = f[0];
    if (f.size() == 1) return true;
    if (f.size() > 3) return false;
    int p = 0;
    for (char c : f.substr(1)) {
        if (c < '0' || c > '9') return false;
        p = p * 10 + (c - '0');
    }
    field_format.precision = p;
    return true;
}

// "" when the format is one for real numbers.
std::string FormatInteger(bool neg, uint64_t mag, int64_t raw, int bits, std::string_view f) {
    std::string dec = (neg ? "-" : "") + std::to_string(mag);
    if (f.empty()) return dec;
    StandardFormat s;
    if (!ParseStandard(f, s)) return Custom(f, neg ? -static_cast<double>(mag) : static_cast<double>(mag));
    const double d = neg ? -static_cast<double>(mag) : static_cast<double>(mag);
    switch (s.letter) {
        case 'D':
        case 'd': {
            std::string digits = std::to_string(mag);
            if (s.precision > static_cast<int>(digits.size()))
                digits.insert(0, static_cast<size_t>(s.precision) - digits.size(), '0');
            return (neg ? "-" : "") + digits;
        }
        case 'X':
        case 'x': {
            uint64_t u = static_cast<uint64_t>(raw);
            if (bits == 32) u &= 0xFFFFFFFFu;
            char buf[32];
            std::snprintf(buf, sizeof buf, s.letter == 'X' ? "%llX" : "%llx",
                          static_cast<unsigned long long>(u));
            std::string h = buf;
            if (s.precision > static_cast<int>(h.size()))
                h.insert(0, static_cast<size_t>(s.precision) - h.size(), '0');
            return h;
        }
        case 'G':
        case 'g':
            if (s.precision <= 0) return dec;
            {
                std::string out = Printf(s.letter == 'G' ? "%.*G" : "%.*g", s.precision, d);
                return WidenExponent(out, 2);
            }
        case 'R':
        case 'r':
            return dec;
        default:
            break;
    }
    return "";  // handled as a real number by the caller
}

std::string FormatReal(double v, bool single, std::string_view f) {
    if (f.empty()) return Shortest(v, single);
    StandardFormat s;
    if (!ParseStandard(f, s)) return Custom(f, v);
    if (s.precision > kMaxPrecision) Bad("precision too large");
    switch (s.letter) {
        case 'F':
        case 'f':
            return Printf("%.*f", s.precision < 0 ? 2 : s.precision, v);
        case 'N':
        case 'n':
            return Group(Printf("%.*f", s.precision < 0 ? 2 : s.precision, v));
        case 'E':
        case 'e':
            return WidenExponent(
                Printf(s.letter == 'E' ? "%.*E" : "%.*e", s.precision < 0 ? 6 : s.precision, v), 3);
        case 'G':
        case 'g':
            if (s.precision <= 0) return Shortest(v, single);
            return WidenExponent(Printf(s.letter == 'G' ? "%.*G" : "%.*g", s.precision, v), 2);
        case 'P':
        case 'p':
            return Group(Printf("%.*f", s.precision < 0 ? 2 : s.precision, v * 100)) + " %";
        case 'R':
        case 'r':
            return Shortest(v, single);
        default:
            Bad(std::string("unsupported format '") + std::string(f) + "'");
    }
}

}  // namespace

std::string FormatArg::Format(std::string_view f) const {
    if (auto* s = std::get_if<std::string>(&value_)) return *s;
    if (auto* b = std::get_if<bool>(&value_)) return *b ? "True" : "False";
    if (auto* d = std::get_if<double>(&value_)) {
        StandardFormat field_format;
        if (ParseStandard(f, field_format) &&
            std::string_view("DdXx").find(field_format.letter) != std::string_view::npos)
            Bad("integer format for a real number");
        return FormatReal(*d, single_, f);
    }
    bool neg = false;
    uint64_t mag = 0;
    int64_t raw = 0;
    if (auto* i = std::get_if<int64_t>(&value_)) {
        raw = *i;
        neg = *i < 0 && !unsigned_;
        mag = neg ? static_cast<uint64_t>(0) - static_cast<uint64_t>(*i) : static_cast<uint64_t>(*i);
    } else {
        mag = std::get<uint64_t>(value_);
        raw = static_cast<int64_t>(mag);
    }
    std::string out = FormatInteger(neg, mag, raw, bits_, f);
    if (!out.empty()) return out;
    return FormatReal(neg ? -static_cast<double>(mag) : static_cast<double>(mag), false, f);
}

std::string CompositeFormat(std::string_view format, const std::vector<FormatArg>& args) {
    std::string out;
    size_t i = 0;
    const size_t n = format.size();
    while (i < n) {
        char c = format[i];
        if (c == '}') {
            if (i + 1 < n && format[i + 1] == '}') {
                out += '}';
                i += 2;
                continue;
            }
            Bad("unmatched '}'");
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
        // index
        if (i >= n || format[i] < '0' || format[i] > '9') Bad("placeholder without an index");
        size_t index = 0;
        while (i < n && format[i] >= '0' && format[i] <= '9') {
            index = index * 10 + static_cast<size_t>(format[i] - '0');
            if (index > 1000000) Bad("index too large");
            ++i;
        }
        while (i < n && format[i] == ' ') ++i;
        // alignment
        int width = 0;
        bool left = false;
        if (i < n && format[i] == ',') {
            ++i;
            while (i < n && format[i] == ' ') ++i;
            if (i < n && format[i] == '-') left = true, ++i;
            if (i >= n || format[i] < '0' || format[i] > '9') Bad("alignment without digits");
            while (i < n && format[i] >= '0' && format[i] <= '9') {
                width = width * 10 + (format[i] - '0');
                if (width > kMaxWidth) Bad("alignment too large");
                ++i;
            }
            while (i < n && format[i] == ' ') ++i;
        }
        // format
        std::string field_format;
        if (i < n && format[i] == ':') {
            ++i;
            while (i < n && format[i] != '}') {
                if (format[i] == '{') Bad("'{' inside a placeholder's format");
                field_format += format[i++];
            }
        }
        if (i >= n || format[i] != '}') Bad("unterminated placeholder");
        ++i;
        if (index >= args.size()) Bad("index " + std::to_string(index) + " without an argument");
        std::string text = args[index].Format(field_format);
        // Width counts code points.
        size_t len = 0;
        for (unsigned char ch : text)
            if ((ch & 0xC0) != 0x80) ++len;
        std::string pad =
            len < static_cast<size_t>(width) ? std::string(static_cast<size_t>(width) - len, ' ') : "";
        out += left ? text + pad : pad + text;
    }
    return out;
}
