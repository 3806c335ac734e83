#include "arabic_shaper.h"

#include <fribidi.h>

#include <vector>

namespace arabic {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
// fribidi leaves this filler where a lam-alef pair became one ligature.
constexpr char32_t kLigatureFiller = 0xFEFF;

// Strict UTF-8 decoding: overlongs, surrogates and truncated sequences give U+FFFD.
std::vector<FriBidiChar> Decode(std::string_view s) {
    std::vector<FriBidiChar> out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int extra = 0;
        char32_t cp = 0, min = 0;
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, cp = c & 0x07, min = 0x10000;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < extra; ++k, ++j) {
            if (j >= s.size() || (static_cast<unsigned char>(s[j]) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(s[j]) & 0x3F);
        }
        if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(kReplacement);
            i = j;  // resume at the first byte that did not fit
            continue;
        }
        out.push_back(cp);
        i = j;
    }
    return out;
}

void Encode(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void ShapeLine(std::string_view line, std::string& out) {
    std::vector<FriBidiChar> logical = Decode(line);
    if (logical.empty()) return;
    std::vector<FriBidiChar> visual(logical.size());
    // The paragraph takes the direction of its first strong letter, so a line of
    // Latin text with a trailing full stop stays as it was written.
    FriBidiParType base = FRIBIDI_PAR_ON;
    FriBidiLevel ok = fribidi_log2vis(logical.data(), static_cast<FriBidiStrIndex>(logical.size()), &base,
                                      visual.data(), nullptr, nullptr, nullptr);
    const std::vector<FriBidiChar>& chosen = ok ? visual : logical;
    for (FriBidiChar c : chosen)
        if (c != kLigatureFiller) Encode(c, out);
}

}  // namespace

std::string ArabicShaper::Fix(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t start = 0;
    while (true) {
        size_t nl = text.find('\n', start);
        std::string_view line = text.substr(start, nl == std::string_view::npos ? text.npos : nl - start);
        // A carriage return before the break belongs to the break, not to the line.
        bool cr = !line.empty() && line.back() == '\r';
        if (cr) line.remove_suffix(1);
        ShapeLine(line, out);
        if (cr) out += '\r';
        if (nl == std::string_view::npos) break;
        out += '\n';
        start = nl + 1;
    }
    return out;
}

}  // namespace arabic
