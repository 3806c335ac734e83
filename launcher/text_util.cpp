/*
 * Parses and cleans text byte by byte, without the C locale, so results are the same on every
 * device setting. The two space finders report how many bytes a white-space character takes at
 * either end of a view, and the trimming functions cut that many until none is left. The other
 * functions are independent of each other; all of them return new values and keep no state.
 */
#include "text_util.h"

#include <charconv>

namespace launcher {
namespace {

// The range 0x09 to 0x0d covers tab, line feed, vertical tab, form feed and carriage return.
bool IsAsciiSpace(unsigned char c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0d);
}

// Length of a Unicode white-space character in UTF-8 at the start of s, or 0.
size_t SpaceAtStart(std::string_view s) {
    if (s.empty()) return 0;
    auto u = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    if (IsAsciiSpace(u(0))) return 1;
    // These two byte pairs are U+0085 (next line) and U+00A0 (no-break space).
    if (s.size() >= 2 && u(0) == 0xC2 && (u(1) == 0x85 || u(1) == 0xA0)) return 2;
    if (s.size() >= 3) {
        // The code point is computed first but used only after the next line confirms a three-byte
        // pattern. For example, E3 80 80 gives 0x3000, the ideographic space.
        unsigned cp = ((u(0) & 0x0F) << 12) | ((u(1) & 0x3F) << 6) | (u(2) & 0x3F);
        if ((u(0) & 0xF0) == 0xE0 && (u(1) & 0xC0) == 0x80 && (u(2) & 0xC0) == 0x80) {
            if (cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 ||
                cp == 0x202F || cp == 0x205F || cp == 0x3000)
                return 3;
        }
    }
    return 0;
}

// Tries the last one, two and three bytes, and accepts a tail only if one space fills it exactly.
// For text ending in C2 A0, the lone A0 is no space, and the two-byte try then returns 2.
size_t SpaceAtEnd(std::string_view s) {
    for (size_t n : {size_t{1}, size_t{2}, size_t{3}}) {
        if (s.size() < n) break;
        if (SpaceAtStart(s.substr(s.size() - n)) == n) return n;
    }
    return 0;
}

}  // namespace

std::optional<int32_t> ParseInt32(std::string_view s) {
    while (!s.empty() && IsAsciiSpace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && IsAsciiSpace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    if (s.empty()) return std::nullopt;
    bool neg = false;
    if (s.front() == '+' || s.front() == '-') {
        neg = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
        // Stopping here keeps a long run of digits from overflowing the 64-bit value. 2147483648
        // itself must pass, since it is valid after a minus sign; the range check after the loop
        // refuses it without one.
        if (v > 2147483648LL) return std::nullopt;
    }
    if (neg) v = -v;
    if (v > 2147483647LL || v < -2147483648LL) return std::nullopt;
    return static_cast<int32_t>(v);
}

// There is one more piece than there are separators: "a,,b" gives "a", "" and "b", and an empty
// text gives one empty piece, so the result is never empty.
std::vector<std::string> Split(std::string_view text, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t p = text.find(sep, start);
        if (p == std::string_view::npos) {
            out.emplace_back(text.substr(start));
            return out;
        }
        out.emplace_back(text.substr(start, p - start));
        start = p + 1;
    }
}

std::string Trim(std::string_view s) {
    while (size_t n = SpaceAtStart(s)) s.remove_prefix(n);
    while (size_t n = SpaceAtEnd(s)) s.remove_suffix(n);
    return std::string(s);
}

std::string TrimEnd(std::string_view s) {
    while (size_t n = SpaceAtEnd(s)) s.remove_suffix(n);
    return std::string(s);
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    // An empty pattern is found at every position without moving start forward, so the loop below
    // would not end.
    if (from.empty()) return text;
    std::string out;
    size_t start = 0;
    for (;;) {
        size_t p = text.find(from, start);
        if (p == std::string::npos) break;
        out.append(text, start, p - start);
        out += to;
        // The search goes on behind the match in the original text, so inserted text is not
        // searched again: replacing "aa" by "a" in "aaa" gives "aa".
        start = p + from.size();
    }
    out.append(text, start, std::string::npos);
    return out;
}

std::string RemoveChar(std::string_view text, char c) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text)
        if (ch != c) out += ch;
    return out;
}

std::string SanitizeUtf8(std::string_view b) {
    static const char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(b.size());
    size_t i = 0, n = b.size();
    auto at = [&](size_t k) { return static_cast<unsigned char>(b[k]); };
    while (i < n) {
        unsigned char c = at(i);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        size_t len = 0;
        // Limits for the second byte. They are narrowed below for some lead bytes, which shuts out
        // overlong forms (E0, F0), surrogates (ED) and values above U+10FFFF (F4).
        unsigned lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;  // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        }
        // Not a possible lead byte: a stray continuation byte, C0, C1, or F5 and above.
        if (len == 0) {
            out += kReplacement;
            ++i;
            continue;
        }
        // The longest valid prefix of a broken sequence becomes one replacement character.
        size_t k = 1;
        bool ok = true;
        for (; k < len; ++k) {
            if (i + k >= n) {
                ok = false;
                break;
            }
            unsigned char cc = at(i + k);
            unsigned l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
            if (cc < l || cc > h) {
                ok = false;
                break;
            }
        }
        if (ok) {
            out.append(b.substr(i, len));
            i += len;
        } else {
            out += kReplacement;
            // k counts the bytes accepted so far and is at least 1, so the loop moves on. In E2 82
            // 41, the first two bytes become one replacement character and 41 is read again as
            // "A".
            i += k;
        }
    }
    return out;
}

}  // namespace launcher
