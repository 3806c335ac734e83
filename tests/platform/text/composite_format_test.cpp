/*
 * Checks the composite formatter through two entry points: TryFormat, which fills
 * {index,alignment:format} placeholders from an argument list, and TryFormatValue, which applies
 * one format to one value. An empty optional means the format was refused. The first test runs its
 * table under two rule sets, the default options and the tighter ones from Strict(), while the
 * later tests use the defaults alone.
 */
#include "text/composite_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

using text::FormatArg;
using text::FormatArgs;
using text::FormatOptions;

namespace {

// Both limits are inclusive: F99 and an alignment of 100000 still pass, F100 and 100001 are
// refused.
FormatOptions Strict() {
    FormatOptions o;
    o.max_precision = 99;
    o.max_alignment = 100000;
    // Refuses the percent sign, quoted literals and sections; plain digit, decimal and grouping
    // patterns such as #,##0 still pass.
    o.full_custom_patterns = false;
    // Lets R take the integer 7, which the defaults refuse; R on 2.5 passes under both.
    o.integer_round_trip = true;
    return o;
}

}  // namespace

TEST(SharedCompositeFormat, EachCallersRulesDecideWhatIsRefused) {
    struct Case {
        const char* format;
        FormatArg arg;
        std::optional<std::string> full;    // with the defaults
        std::optional<std::string> strict;  // simple patterns, short limits
    };
    const Case cases[] = {
        {"{0:0.00}", 3.14159, "3.14", "3.14"},
        {"{0:#,##0}", 1234, "1,234", "1,234"},
        {"{0:0%}", 0.5, "50%", std::nullopt},
        {"{0:'v'0.0}", 3.5, "v3.5", std::nullopt},
        {"{0:0.0;(0.0)}", -1.5, "(1.5)", std::nullopt},
        {"{0:R}", 7, std::nullopt, "7"},
        {"{0:R}", 2.5, "2.5", "2.5"},
        {"{0:F99}", 1, std::string("1.") + std::string(99, '0'), std::string("1.") + std::string(99, '0')},
        {"{0:F100}", 1, std::string("1.") + std::string(100, '0'), std::nullopt},
        {"{0,100000}", 1, std::string(99999, ' ') + "1", std::string(99999, ' ') + "1"},
        {"{0,100001}", 1, std::string(100000, ' ') + "1", std::nullopt},
        {"{0:Q}", 1.5, std::nullopt, std::nullopt},
        {"{0:d}", 1.5, std::nullopt, std::nullopt},
        {"{0:anything}", "text", "text", "text"},
    };
    for (const auto& c : cases) {
        const FormatArgs args{c.arg};
        EXPECT_EQ(text::TryFormat(c.format, args, FormatOptions{}), c.full) << c.format;
        std::string error;
        auto strict = text::TryFormat(c.format, args, Strict(), &error);
        EXPECT_EQ(strict, c.strict) << c.format;
        // The error string is new for each case, so a message left by an earlier refusal cannot
        // satisfy this check.
        EXPECT_EQ(error.empty(), strict.has_value()) << c.format << ": a refusal says why";
    }
}

TEST(SharedCompositeFormat, IntegersOfEveryWidthAndSign) {
    struct Case {
        FormatArg arg;
        const char* format;
        const char* text;
    };
    // Hex width comes from the argument's type: -1 as int gives eight digits, as int64_t sixteen.
    // A minus sign is not counted by zero padding, so -42 under six zeros has six digits after the
    // sign.
    const Case cases[] = {
        {uint64_t{18446744073709551615ull}, "", "18446744073709551615"},
        {uint64_t{18446744073709551615ull}, "N0", "18,446,744,073,709,551,615"},
        {uint64_t{18446744073709551615ull}, "X", "FFFFFFFFFFFFFFFF"},
        {uint32_t{4294967295u}, "D12", "004294967295"},
        {int64_t{-9223372036854775807LL - 1}, "D", "-9223372036854775808"},
        {-1, "X", "FFFFFFFF"},
        {int64_t{-1}, "x", "ffffffffffffffff"},
        {-42, "000000", "-000042"},
    };
    for (const auto& c : cases) {
        auto got = text::TryFormatValue(c.arg, c.format, FormatOptions{});
        ASSERT_TRUE(got) << c.format;
        EXPECT_EQ(*got, c.text) << c.format;
    }
}

TEST(SharedCompositeFormat, LongPatternsPadAndGroupEveryDigit) {
    // Each digit placeholder gives one digit: padding and grouping keep every one.
    constexpr size_t kCount = 100000;
    auto zeros = text::TryFormatValue(12345, std::string(kCount, '0'), FormatOptions{});
    ASSERT_TRUE(zeros);
    EXPECT_EQ(*zeros, std::string(kCount - 5, '0') + "12345");
    // The zero on the left forces a digit at each place to its right, so the hashes pad as well: 1
    // + 100000 characters.
    auto hashes = text::TryFormatValue(12345, "0" + std::string(kCount, '#'), FormatOptions{});
    ASSERT_TRUE(hashes);
    EXPECT_EQ(hashes->size(), kCount + 1);
    auto grouped = text::TryFormatValue(1, "#," + std::string(9, '0'), FormatOptions{});
    ASSERT_TRUE(grouped);
    EXPECT_EQ(*grouped, "000,000,001");
}

TEST(SharedCompositeFormat, AlignmentCountsCharacters) {
    const FormatArgs args{"中文"};
    // Each of the two characters takes three bytes in UTF-8. Counted in bytes the text would be 6
    // wide and get no padding at all.
    EXPECT_EQ(text::TryFormat("[{0,4}]", args, FormatOptions{}), "[  中文]");
    EXPECT_EQ(text::TryFormat("[{0,-4}]", args, FormatOptions{}), "[中文  ]");
}
