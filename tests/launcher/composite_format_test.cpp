#include "launcher/composite_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using launcher::FormatArg;
using launcher::FormatArgs;
using launcher::TryFormat;
using launcher::TryFormatValue;

namespace {

struct ValueCase {
    FormatArg value;
    const char* format;
    const char* expected;
};

}  // namespace

TEST(CompositeFormat, NumberFormatsOfTheLauncher) {
    const ValueCase cases[] = {
        // The progress label: "#.#" of value x 100.
        {0.0f, "#.#", ""},
        {0.4f, "#.#", ".4"},
        {45.67f, "#.#", "45.7"},
        {100.0f, "#.#", "100"},
        {99.96f, "#.#", "100"},
        {0.04f, "#.#", ""},
        {0.05f, "#.#", ".1"},
        {12.0f, "#.#", "12"},
        {-3.25, "#.#", "-3.3"},
        {1234.5, "#,##0.00", "1,234.50"},
        {5, "00", "05"},
        {0.5, "0%", "50%"},
        {1.5, "0.0;(0.0);zero", "1.5"},
        {-1.5, "0.0;(0.0);zero", "(1.5)"},
        {0.0, "0.0;(0.0);zero", "zero"},
        {3.5, "'v'0.0", "v3.5"},
        // Integer arguments.
        {1020, "d", "1020"},
        {7, "D3", "007"},
        {-7, "D3", "-007"},
        {255, "X", "FF"},
        {-1, "x", "ffffffff"},
        {1234567, "N0", "1,234,567"},
        // Floats in their plain form: shortest round trip.
        {3.5f, "", "3.5"},
        {0.01f, "", "0.01"},
        {45.67f, "", "45.67"},
        {1e-7, "", "1E-07"},
        {3.14159, "F2", "3.14"},
        {2.5, "F0", "3"},
        {0.125, "P1", "12.5 %"},
        {12345.678, "E2", "1.23E+004"},
        {0.5f, "0.00", "0.50"},
        // Texts and flags ignore the format.
        {"abc", "#.#", "abc"},
        {true, "", "True"},
        {FormatArg(), "", ""},
    };
    for (const auto& c : cases) {
        auto got = TryFormatValue(c.value, c.format);
        ASSERT_TRUE(got) << "format " << c.format;
        EXPECT_EQ(*got, c.expected) << "format \"" << c.format << "\" of " << c.value.ToString();
    }
}

TEST(CompositeFormat, PlaceholdersAlignmentAndBraces) {
    struct Case {
        const char* format;
        FormatArgs args;
        const char* expected;
    };
    const Case cases[] = {
        {"{0}%", {45.7f}, "45.7%"},
        {"{0}_{1}", {"Yes", 3}, "Yes_3"},
        {"{0}/{1:d}/ResVersion{2:d}.xml",
         {"https://cdn/Res/android/1.0.0", 1020, 1020},
         "https://cdn/Res/android/1.0.0/1020/ResVersion1020.xml"},
        {"{1} {0}", {"a", "b"}, "b a"},
        {"{{{0}}}", {7}, "{7}"},
        {"[{0,5}]", {42}, "[   42]"},
        {"[{0,-5}]", {42}, "[42   ]"},
        {"{0:0.00} MB", {3.5f}, "3.50 MB"},
        {"{0}", {std::optional<std::string>()}, ""},
        {"no placeholders", {}, "no placeholders"},
    };
    for (const auto& c : cases) {
        auto got = TryFormat(c.format, c.args);
        ASSERT_TRUE(got) << c.format;
        EXPECT_EQ(*got, c.expected) << c.format;
    }
}

TEST(CompositeFormat, MalformedFormatsGiveNoResult) {
    const char* bad[] = {"{1}",      "{0",   "0}",    "{}",    "{x}",          "{0:D2",
                         "{-1}",     "{0,}", "{0:Q}", "{0:d}", "{0,10000000}", "{99999999999999999999}",
                         "{0:F9999}"};
    for (const char* f : bad) {
        FormatArgs args{1.5};  // one float argument: "{0:d}" does not apply to it
        EXPECT_FALSE(TryFormat(f, args)) << f;
    }
}

TEST(CompositeFormat, NonFiniteNumbersKeepTheirNames) {
    EXPECT_EQ(*TryFormatValue(std::numeric_limits<double>::infinity(), "#.#"), "Infinity");
    EXPECT_EQ(*TryFormatValue(std::nan(""), "F2"), "NaN");
}

TEST(CompositeFormat, ParsesNumberTexts) {
    using launcher::ParseFloatText;
    EXPECT_EQ(ParseFloatText(" 0.5 "), 0.5);
    EXPECT_EQ(ParseFloatText("-2"), -2);
    EXPECT_EQ(ParseFloatText("1e3"), 1000);
    EXPECT_EQ(ParseFloatText(".25"), 0.25);
    EXPECT_TRUE(std::isinf(*ParseFloatText("Infinity")));
    for (const char* bad : {"", "abc", "1.2.3", "0x10", "1e", "--1", "1,5"})
        EXPECT_FALSE(ParseFloatText(bad)) << bad;
}
