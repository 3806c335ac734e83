#include "codeload/code_format.h"

#include <gtest/gtest.h>

#include <numeric>

#include "engine/log.h"
#include "settings/settings.h"

using codeformat::ScrambleParams;
using codeformat::ScrambleRange;

namespace {

ScrambleParams Small() {
    ScrambleParams p;
    p.key_head = 0x0F;
    p.key = 0xF0;
    p.boundary = 5;
    p.ranges = {{2, 3, 1, 0}, {4, 11, 3, 1}, {12, 15, 4, 2}};
    return p;
}

struct SettingsReset {
    SettingsReset() { settings::Settings::Instance().Reset(); }
    ~SettingsReset() { settings::Settings::Instance().Reset(); }
};

}  // namespace

TEST(CodeFormat, SelectsPositionsByRangeRuleAndBoundary) {
    std::vector<std::uint8_t> b(20, 0);
    codeformat::Scramble(b, Small());
    // 0-1 before the first range; 2-3 every position; 4-11 where p % 3 == 1 (4 at or
    // below the boundary, 7 and 10 past it); 12-15 where p % 4 == 2; 16 on after the table.
    std::vector<std::uint8_t> want(20, 0);
    want[2] = want[3] = want[4] = 0x0F;
    want[7] = want[10] = want[14] = 0xF0;
    EXPECT_EQ(b, want);
}

TEST(CodeFormat, ScramblingTwiceRestoresTheBytes) {
    for (std::size_t n : {0u, 1u, 31u, 33u, 4096u, 70000u, 2000000u}) {
        std::vector<std::uint8_t> orig(n);
        std::iota(orig.begin(), orig.end(), 7);
        auto b = orig;
        codeformat::Scramble(b, ScrambleParams::Defaults());
        if (n > 32) {
            EXPECT_NE(b, orig) << n;
        }
        codeformat::Scramble(b, ScrambleParams::Defaults());
        EXPECT_EQ(b, orig) << n;
    }
}

TEST(CodeFormat, ShortImageAndTheTailStayUnchanged) {
    auto p = ScrambleParams::Defaults();
    ASSERT_GT(p.ranges.front().first, 0u);
    std::vector<std::uint8_t> shorter(p.ranges.front().first, 0x11);
    auto copy = shorter;
    codeformat::Scramble(shorter, p);
    EXPECT_EQ(shorter, copy);

    std::vector<std::uint8_t> longer(p.ranges.back().last + 1000, 0);
    codeformat::Scramble(longer, p);
    for (std::size_t i = p.ranges.back().last + 1; i < longer.size(); ++i) ASSERT_EQ(longer[i], 0) << i;
    // The last range's own selected positions did change.
    std::size_t changed = 0;
    for (std::size_t i = p.ranges.back().first; i <= p.ranges.back().last; ++i) changed += longer[i] != 0;
    EXPECT_EQ(changed, (p.ranges.back().last - p.ranges.back().first + 1) / p.ranges.back().divisor);
}

TEST(CodeFormat, DefaultsAreValidAndSettingsOverrideThem) {
    SettingsReset reset;
    auto d = ScrambleParams::Defaults();
    EXPECT_TRUE(d.Valid());
    auto fromEmpty = ScrambleParams::FromSettings();
    EXPECT_EQ(fromEmpty.key_head, d.key_head);
    EXPECT_EQ(fromEmpty.ranges.size(), d.ranges.size());

    auto& s = settings::Settings::Instance();
    s.Set("game_code.key_head", 1);
    s.Set("game_code.key", 254);
    s.Set("game_code.boundary", 3);
    s.Set(
        "game_code.ranges",
        nlohmann::json::parse(R"([{"first":0,"last":9},{"first":10,"last":19,"divisor":2,"remainder":1}])"));
    auto p = ScrambleParams::FromSettings();
    EXPECT_EQ(p.key_head, 1);
    EXPECT_EQ(p.key, 254);
    EXPECT_EQ(p.boundary, 3u);
    ASSERT_EQ(p.ranges.size(), 2u);
    EXPECT_EQ(p.ranges[1].divisor, 2u);
    EXPECT_EQ(p.ranges[1].remainder, 1u);

    // The same table built in code (signed numbers) reads the same.
    s.Set("game_code.ranges",
          nlohmann::json::array({{{"first", 0}, {"last", 9}},
                                 {{"first", 10}, {"last", 19}, {"divisor", 2}, {"remainder", 1}}}));
    auto q = ScrambleParams::FromSettings();
    ASSERT_EQ(q.ranges.size(), 2u);
    EXPECT_EQ(q.ranges[1].first, 10u);
    EXPECT_EQ(q.ranges[1].divisor, 2u);
}

TEST(CodeFormat, InvalidSettingsFallBackToTheDefaultsWithAWarning) {
    SettingsReset reset;
    auto& s = settings::Settings::Instance();
    const char* bad_tables[] = {
        R"([{"first":10,"last":5}])",                           // backwards
        R"([{"first":0,"last":9},{"first":5,"last":20}])",      // overlapping
        R"([{"first":0,"last":9,"divisor":0}])",                // no divisor
        R"([{"first":0,"last":9,"divisor":3,"remainder":3}])",  // remainder too big
        R"([{"last":9}])",                                      // no first
        R"([{"first":-1,"last":9}])",                           // negative
        R"({"first":0})",                                       // not a list
    };
    for (const char* t : bad_tables) {
        engine::LogCapture log;
        s.Set("game_code.ranges", nlohmann::json::parse(t));
        s.Set("game_code.key", 300);
        auto p = ScrambleParams::FromSettings();
        EXPECT_EQ(p.ranges.size(), ScrambleParams::Defaults().ranges.size()) << t;
        EXPECT_EQ(p.key, ScrambleParams::Defaults().key);
        EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "game_code.ranges")) << t;
        EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "game_code.key")) << t;
    }
}

TEST(CodeFormat, MetadataPackIsLengthPrefixedLittleEndian) {
    std::vector<std::uint8_t> big(300, 9);
    auto pack = codeformat::PackMetadataImages({{1, 2, 3}, {}, big});
    ASSERT_EQ(pack.size(), 4 + 3 + 4 + 0 + 4 + 300u);
    EXPECT_EQ(std::vector<std::uint8_t>(pack.begin(), pack.begin() + 7),
              (std::vector<std::uint8_t>{3, 0, 0, 0, 1, 2, 3}));
    EXPECT_EQ(std::vector<std::uint8_t>(pack.begin() + 7, pack.begin() + 11),
              (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(std::vector<std::uint8_t>(pack.begin() + 11, pack.begin() + 15),
              (std::vector<std::uint8_t>{0x2C, 0x01, 0, 0}));
    EXPECT_TRUE(codeformat::PackMetadataImages({}).empty());
}
