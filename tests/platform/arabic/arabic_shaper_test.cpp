#include "arabic/arabic_shaper.h"

#include <fribidi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using arabic::ArabicShaper;

namespace {

std::u32string Utf32(const std::string& s) {
    std::vector<FriBidiChar> buf(s.size() + 1);
    FriBidiStrIndex n = fribidi_charset_to_unicode(FRIBIDI_CHAR_SET_UTF8, s.data(),
                                                   static_cast<FriBidiStrIndex>(s.size()), buf.data());
    return std::u32string(buf.begin(), buf.begin() + n);
}

// fribidi's own answer for one line, filler removed.
std::u32string FribidiReference(const std::string& line) {
    std::u32string in = Utf32(line);
    std::vector<FriBidiChar> logical(in.begin(), in.end()), visual(in.size());
    FriBidiParType base = FRIBIDI_PAR_ON;
    fribidi_log2vis(logical.data(), static_cast<FriBidiStrIndex>(logical.size()), &base, visual.data(),
                    nullptr, nullptr, nullptr);
    std::u32string out;
    for (auto c : visual)
        if (c != 0xFEFF) out += static_cast<char32_t>(c);
    return out;
}

}  // namespace

TEST(ArabicShaper, MatchesFribidiForASentenceWithoutTheLigatureFiller) {
    const std::string sentence = "السلام عليكم يا صديقي";
    std::u32string shaped = Utf32(ArabicShaper::Fix(sentence));
    EXPECT_EQ(shaped, FribidiReference(sentence));
    EXPECT_EQ(shaped.find(U'\uFEFF'), std::u32string::npos);
    EXPECT_NE(shaped, Utf32(sentence));
}

TEST(ArabicShaper, JoinsLettersIntoPresentationFormsInVisualOrder) {
    // Two beh: final form drawn first (leftmost), initial form last.
    EXPECT_EQ(Utf32(ArabicShaper::Fix("بب")), U"\uFE90\uFE91");
    EXPECT_EQ(Utf32(ArabicShaper::Fix("ب")), U"\uFE8F");
    // Lam-alef becomes one ligature and nothing else.
    EXPECT_EQ(Utf32(ArabicShaper::Fix("لا")), U"\uFEFB");
}

TEST(ArabicShaper, ReordersEachLineOnItsOwn) {
    std::string two = ArabicShaper::Fix("بب\nلا");
    EXPECT_EQ(Utf32(two), U"\uFE90\uFE91\n\uFEFB");
    std::string crlf = ArabicShaper::Fix("بب\r\nب");
    EXPECT_EQ(Utf32(crlf), U"\uFE90\uFE91\r\n\uFE8F");
}

TEST(ArabicShaper, LeavesTextWithoutArabicAlone) {
    for (std::string s : {"", "Hello, world.", "Level 5!", "\n\n", "中文 123", "a\nb"})
        EXPECT_EQ(ArabicShaper::Fix(s), s) << s;
}

TEST(ArabicShaper, ReplacesInvalidUtf8) {
    EXPECT_EQ(ArabicShaper::Fix("a\xff"
                                "b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(ArabicShaper::Fix("\xC3"), "\xEF\xBF\xBD");          // truncated
    EXPECT_EQ(ArabicShaper::Fix("\xC0\xAF"), "\xEF\xBF\xBD");      // overlong
    EXPECT_EQ(ArabicShaper::Fix("\xED\xA0\x80"), "\xEF\xBF\xBD");  // surrogate
    EXPECT_EQ(ArabicShaper::Fix("\xC3X"), "\xEF\xBF\xBDX");        // bad continuation
}
