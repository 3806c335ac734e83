#include "composite_format.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <system_error>

namespace launcher {
namespace {

bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

std::optional<std::string> TryFormat(std::string_view format, std::span<const FormatArg> args) {
    return text::TryFormat(format, args, text::FormatOptions{});
}

std::optional<std::string> TryFormatValue(const FormatArg& value, std::string_view format) {
    return text::TryFormatValue(value, format, text::FormatOptions{});
}

std::optional<double> ParseFloatText(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    if (s.empty()) return std::nullopt;
    bool neg = false;
    if (s.front() == '+' || s.front() == '-') {
        neg = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s == "Infinity" || s == "∞") return neg ? -INFINITY : INFINITY;
    if (s == "NaN") return NAN;
    if (s.empty()) return std::nullopt;
    // Digits with an optional point and exponent; no hex, no second sign.
    size_t i = 0;
    bool digits = false;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, digits = true;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, digits = true;
    }
    if (!digits) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return std::nullopt;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    }
    if (i != s.size()) return std::nullopt;
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec == std::errc::result_out_of_range) {
        // Too large gives infinity, too small zero.
        bool tiny = false;
        auto epos = s.find_first_of("eE");
        if (epos != std::string_view::npos && epos + 1 < s.size() && s[epos + 1] == '-') tiny = true;
        v = tiny ? 0.0 : INFINITY;
    } else if (ec != std::errc() || p != s.data() + s.size()) {
        return std::nullopt;
    }
    return neg ? -v : v;
}

}  // namespace launcher
