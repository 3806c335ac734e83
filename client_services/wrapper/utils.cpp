/*
 * Converts text between UTF-8 and UTF-16, decodes the plugin's packed answers, parses numbers
 * without raising on bad input, and writes to the engine log. UnPackageParam widens an answer to
 * UTF-16, slices it by code units and turns each slice back into UTF-8. The typed getters then
 * pick a field by index through Element and parse it with ParseInteger or ParseFloat, which report
 * failure as nullopt; the getters turn that into 0. Nothing here keeps state between calls except
 * a C locale made once for ParseFloat.
 */
#include "utils.h"

#include <cxxabi.h>
#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "engine/log.h"
#include "text_encoding.h"

namespace ThirdParty::Wrapper::ExtensionsDefs {
// UTF-8 to UTF-16. Each maximal subpart of an ill-formed sequence (the longest
// start of a well-formed sequence, else one byte) becomes one U+FFFD, as the
// Unicode standard recommends and the platform's decoder does.
std::u16string ToUtf16(std::string_view s) {
    std::u16string out;
    // Enough for any input: no sequence yields more units than it has bytes (four bytes give two
    // units, an invalid byte gives one).
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // Continuation bytes still to come, and the range of the first of them
        // (narrowed where it rules out overlong forms, surrogates and values past U+10FFFF).
        size_t need = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        uint32_t cp = c;
        if (c >= 0xC2 && c <= 0xDF) {
            need = 1;
            cp = c & 0x1Fu;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need = 2;
            cp = c & 0x0Fu;
            if (c == 0xE0) lo = 0xA0;
            // Example: ED A0 80 would encode a surrogate. A0 is above 9F, so ED alone is replaced,
            // then A0 and 80 are each replaced in their own turn, three U+FFFD in all.
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            need = 3;
            cp = c & 0x07u;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else if (c >= 0x80) {
            // 80 to C1 and F5 to FF cannot start a sequence; each is consumed alone.
            need = 0;
            cp = 0xFFFD;
        }
        // n counts the bytes consumed, lead byte included. A byte that does not fit is left for
        // the next round: E2 82 41 gives U+FFFD and then "A".
        size_t n = 1;
        for (; n <= need && i + n < s.size(); ++n) {
            unsigned char b = static_cast<unsigned char>(s[i + n]);
            if (b < lo || b > hi) break;
            cp = (cp << 6) | (b & 0x3Fu);
            // The narrowed range holds for the first continuation byte only.
            lo = 0x80;
            hi = 0xBF;
        }
        if (n <= need) cp = 0xFFFD;  // cut short: the bytes read so far are one subpart
        // Above the 16-bit range a pair is needed: U+1F600 less 0x10000 is 0xF600, whose upper ten
        // bits give D83D and lower ten DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += n;
    }
    return out;
}

namespace {
// cp must be at most U+10FFFF and no surrogate, which ToUtf8 sees to. Example: U+20AC takes the
// three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

// UTF-16 to UTF-8; half of a surrogate pair (a field cut inside one) becomes U+FFFD.
std::string ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t u = s[i];
        // The bounds test comes before the look at the next unit, so a high surrogate at the very
        // end falls through to the U+FFFD branch.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (s[i + 1] - 0xDC00));
            // The low half is already used; without this step it would be written again as a lone
            // surrogate.
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

// The round trip does the work: ToUtf16 puts in the replacements, and well-formed text comes back
// byte for byte.
std::string ValidUtf8(std::string_view s) {
    return ToUtf8(ToUtf16(s));
}

namespace {

// Space and the ASCII controls tab to carriage return, whatever the locale.
bool IsBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The result is a view into the caller's text and lives no longer than that text.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Empty is refused, so a lone sign is not taken for a number.
bool AllDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Whole text, blanks around, optional sign, decimal digits; nullopt otherwise.
template <typename T>
std::optional<T> ParseInteger(std::string_view text) {
    std::string_view s = Trim(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (!AllDigits(s)) return std::nullopt;
    // Magnitude first (as unsigned 64-bit), then the range of T.
    uint64_t mag = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), mag);
    // Catches magnitudes beyond 64 bits, which AllDigits lets through.
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    if (negative) {
        // "-0" is a valid zero for unsigned types too; any other negative number is refused for
        // them.
        if (mag == 0) return T(0);
        if constexpr (std::is_unsigned_v<T>) {
            return std::nullopt;
        } else {
            using U = std::make_unsigned_t<T>;
            if (mag > static_cast<uint64_t>(std::numeric_limits<T>::max()) + 1) return std::nullopt;
            // Negating mag - 1 and then subtracting 1 reaches the minimum without overflow: for
            // int32_t, 2147483648 becomes 2147483647, then -2147483647, then -2147483648.
            return static_cast<T>(-static_cast<int64_t>(static_cast<U>(mag - 1)) - 1);
        }
    }
    if (mag > static_cast<uint64_t>(std::numeric_limits<T>::max())) return std::nullopt;
    return static_cast<T>(mag);
}

// The text is checked by hand first because strtof also takes forms that are not wanted here, such
// as "inf", "nan" and hexadecimal.
std::optional<float> ParseFloat(std::string_view text) {
    std::string_view s = Trim(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // digits [. digits] | . digits, then an optional exponent.
    size_t i = 0, int_digits = 0, frac_digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++int_digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++frac_digits;
    }
    // "5." and ".5" pass, a lone "." does not.
    if (int_digits + frac_digits == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t exp_digits = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++exp_digits;
        if (exp_digits == 0) return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;
    // The grammar is checked above; strtof in the C locale does the rounding
    // (underflow gives a subnormal or zero, overflow infinity).
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    // strtof_l needs a terminating zero, which a view does not promise.
    const std::string digits(s);
    char* end = nullptr;
    float f = strtof_l(digits.c_str(), &end, c_locale);
    // A value too large for float, such as "1e39", is refused rather than returned as infinity.
    if (end != digits.c_str() + digits.size() || std::isinf(f)) return std::nullopt;
    return negative ? -f : f;
}

template <typename T, typename C>
const Text* Element(const C& c, int32_t index) {
    // The sign is tested before the cast, which would turn a negative index into a huge one.
    if (index < 0 || static_cast<size_t>(index) >= c.size()) return nullptr;
    return &c[static_cast<size_t>(index)];
}

void Write(engine::LogLevel level, std::string_view message) {
    engine::Debug::Write(level, message);
}

}  // namespace

// Example: "020002ab0000" has count 2; length 2 gives "ab", p moves from 2 to 8, and length 0
// gives an empty field.
TextList Utils::UnPackageParam(const Text& strParam) {
    TextList fields;
    if (!strParam || strParam->empty()) return fields;
    const std::u16string s = ToUtf16(*strParam);
    auto number = [&](size_t pos, size_t len) -> uint32_t {
        return GetUInt(ToUtf8(std::u16string_view(s).substr(pos, len)));
    };
    if (s.size() < 2) return fields;
    const uint32_t count = number(0, 2);
    size_t p = 2;
    for (uint32_t n = 0; n < count; ++n) {
        // Both bounds are checked before slicing, since substr throws when it starts past the end.
        // Four digits keep len at 9999 or less, so the sums cannot overflow.
        if (p + 4 > s.size()) break;
        const size_t len = number(p, 4);
        if (p + 4 + len > s.size()) break;
        fields.emplace_back(ToUtf8(std::u16string_view(s).substr(p + 4, len)));
        p += 4 + len;
    }
    return fields;
}

// Only the exact text "0" counts as zero: "00", " 0" and "false" are all true.
bool Utils::GetBool(const Text& vaule) {
    return vaule && !vaule->empty() && *vaule != "0";
}

uint32_t Utils::GetUInt(const Text& vaule) {
    return vaule ? ParseInteger<uint32_t>(*vaule).value_or(0) : 0;
}

// Out-of-range values do not wrap: "2147483648" gives 0, so a caller cannot tell a real 0 from a
// bad field.
int32_t Utils::GetInt(const Text& vaule) {
    return vaule ? ParseInteger<int32_t>(*vaule).value_or(0) : 0;
}

int64_t Utils::GetLong(const Text& vaule) {
    return vaule ? ParseInteger<int64_t>(*vaule).value_or(0) : 0;
}

float Utils::GetFloat(const Text& vaule) {
    return vaule ? ParseFloat(*vaule).value_or(0.0f) : 0.0f;
}

Text Utils::GetString(TextArray arrVaule, int32_t index) {
    const Text* e = Element<Text>(arrVaule, index);
    return e ? *e : Text("");
}

int32_t Utils::GetInt(TextArray arrVaule, int32_t index) {
    const Text* e = Element<Text>(arrVaule, index);
    return e ? GetInt(*e) : 0;
}

float Utils::GetFloat(TextArray arrVaule, int32_t index) {
    const Text* e = Element<Text>(arrVaule, index);
    return e ? GetFloat(*e) : 0.0f;
}

bool Utils::GetBool(const TextList& vaule, int32_t index) {
    const Text* e = Element<Text>(vaule, index);
    return e ? GetBool(*e) : false;
}

// A null element inside the list is returned as null; "" stands only for a bad index.
Text Utils::GetString(const TextList& vaule, int32_t index) {
    const Text* e = Element<Text>(vaule, index);
    return e ? *e : Text("");
}

int32_t Utils::GetInt(const TextList& vaule, int32_t index) {
    const Text* e = Element<Text>(vaule, index);
    return e ? GetInt(*e) : 0;
}

int64_t Utils::GetLong(const TextList& vaule, int32_t index) {
    const Text* e = Element<Text>(vaule, index);
    return e ? GetLong(*e) : 0;
}

float Utils::GetFloat(const TextList& vaule, int32_t index) {
    const Text* e = Element<Text>(vaule, index);
    return e ? GetFloat(*e) : 0.0f;
}

void LogUtils::Log(std::string_view message) {
    Write(engine::LogLevel::Info, message);
}

void LogUtils::LogWarning(std::string_view message) {
    Write(engine::LogLevel::Warning, message);
}

void LogUtils::LogError(std::string_view message) {
    Write(engine::LogLevel::Warning, message);
}

void LogUtils::LogException(std::string_view message) {
    Write(engine::LogLevel::Error, message);
}

std::string LogUtils::FullText(const std::exception& e) {
    // Through the reference, typeid gives the thrown type, not the base: a runtime_error with the
    // message "x" reads "std::runtime_error: x".
    const char* mangled = typeid(e).name();
    int status = 0;
    // The demangler allocates with malloc, hence the free deleter.
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    std::string type = status == 0 && demangled ? demangled.get() : mangled;
    return type + ": " + e.what();
}

void LogUtils::LogException(const std::exception& e) {
    LogException(FullText(e));
}

// e must hold an exception, as rethrowing a null pointer is undefined. Rethrowing is the way to
// get at the object and its type.
void LogUtils::LogException(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        LogException(ex);
    } catch (...) {
        LogException(std::string_view("unknown exception"));
    }
}

}  // namespace ThirdParty::Wrapper::ExtensionsDefs
