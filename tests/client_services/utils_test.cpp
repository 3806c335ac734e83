/*
 * Checks the text helpers behind the plugin's answers: unpacking length-prefixed fields, turning a
 * field into a bool, integer or float, and writing log lines. Unpacking gives a list of optional
 * texts, which the typed getters then read by index. Faulty input is expected to give neutral
 * values such as 0, false or a shorter list, with no exception, so the tests are largely tables of
 * odd inputs with the value that must come out.
 */
#include "client_services/wrapper/utils.h"

#include <gtest/gtest.h>

#include <cmath>

#include "client_services/wrapper/text_encoding.h"
#include "engine/log.h"

using namespace ThirdParty::Wrapper::ExtensionsDefs;

namespace {

// Builds one packed field, for example "0005启动APP" for 5 units. The caller passes the length,
// because text.size() counts bytes and would give 11 here.
std::string Field(const std::string& text, int units) {
    char len[8];
    std::snprintf(len, sizeof len, "%04d", units);
    return len + text;
}

}  // namespace

TEST(UnPackageParam, DecodesFieldsAndStopsAtTheFirstFault) {
    // The fields decoded before a fault are kept: "02" "0001" "7" announces two fields and gives
    // just "7". A length that is not a number is no fault but counts as 0, so "00x1" yields an
    // empty field and decoding goes on with "0001" "z". A count that is not a number gives no
    // fields.
    struct Case {
        const char* name;
        Text input;
        TextList expected;
    } cases[] = {
        // clang-format off
        {"three fields", "03" "0001" "1" "0004" "1080" "0003" "120", {"1", "1080", "120"}},
        {"empty", "", {}},
        {"null", std::nullopt, {}},
        {"one unit", "1", {}},
        {"zero count", "00", {}},
        {"count not digits", "ab" "0001" "1", {}},
        {"one field missing", "02" "0001" "7", {"7"}},
        {"length past the end", "01" "0009" "abc", {}},
        {"length cut short", "01" "00", {}},
        {"empty field", "02" "0000" "0002" "ok", {"", "ok"}},
        {"trailing units ignored", "01" "0002" "abcdef", {"ab"}},
        {"length of letters is 0", "02" "00x1" "0001" "z", {"", "z"}},
        {"count with a blank", " 1" "0001" "q", {"q"}},
        // clang-format on
    };
    for (auto& c : cases) EXPECT_EQ(Utils::UnPackageParam(c.input), c.expected) << c.name;
}

TEST(UnPackageParam, CountsUtf16CodeUnitsNotBytes) {
    // "启动APP" is 5 UTF-16 units (11 bytes); "😀" is 2 units (4 bytes).
    std::string packed = "03" + Field("启动APP", 5) + Field("😀x", 3) + Field("1", 1);
    EXPECT_EQ(Utils::UnPackageParam(packed), (TextList{"启动APP", "😀x", "1"}));
    // A length that cuts a surrogate pair leaves replacement characters, not broken UTF-8:
    // the low half then starts the next length field, which does not parse (length 0).
    EXPECT_EQ(Utils::UnPackageParam("02" + Field("😀", 1) + "001x"), (TextList{"\uFFFD", ""}));
}

TEST(UnPackageParam, InvalidUtf8GivesOneReplacementPerMaximalSubpart) {
    // A sequence that is merely cut short gives one replacement, while a second byte that is not
    // allowed after its lead gives one per byte: E1 80 makes one, E0 80 80 makes three. The
    // literal before "a" is split because a hex escape would take the a as another digit.
    struct Case {
        const char* name;
        std::string bytes;
        std::string decoded;
    } cases[] = {
        {"truncated three-byte sequence", "\xE1\x80", "\uFFFD"},
        {"truncated four-byte sequence", "\xF0\x9F\x98", "\uFFFD"},
        {"truncated, then a valid one", "\xE1\x80\xE2\x82\xAC", "\uFFFD\u20AC"},
        {"overlong lead E0", "\xE0\x80\x80", "\uFFFD\uFFFD\uFFFD"},
        {"overlong two-byte form", "\xC0\xAF", "\uFFFD\uFFFD"},
        {"surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"bytes that start nothing",
         "\xFF\x80"
         "a",
         "\uFFFD\uFFFDa"},
        {"lead cut by the next lead", "\xF1\x80\x80\xE1\x80\xC2", "\uFFFD\uFFFD\uFFFD"},
        {"valid edges", "\xED\x9F\xBF\xF4\x8F\xBF\xBF", "\uD7FF\U0010FFFF"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ValidUtf8(c.bytes), c.decoded);
        // The packed length counts the decoded UTF-16 units.
        const int units = static_cast<int>(ToUtf16(c.decoded).size());
        // The field "z" behind the damaged one acts as a probe. If decoding gave more or fewer
        // units than ValidUtf8 did, the next length would be read from the wrong place and "z"
        // would be lost.
        EXPECT_EQ(Utils::UnPackageParam("02" + Field(c.bytes, units) + Field("z", 1)),
                  (TextList{c.decoded, "z"}));
    }
}

// The text is compared and not parsed as a number: "00", " 0" and even "false" are true, because
// they are neither empty nor exactly "0".
TEST(TypedGetters, BoolIsFalseOnlyForNullEmptyAndZero) {
    struct Case {
        Text in;
        bool out;
    } cases[] = {{std::nullopt, false}, {"", false}, {"0", false}, {"false", true},
                 {" 0", true},          {"1", true}, {"00", true}};
    for (auto& c : cases) EXPECT_EQ(Utils::GetBool(c.in), c.out) << c.in.value_or("<null>");
}

TEST(TypedGetters, IntegersParseWholeTextsOnly) {
    // One row holds the result for all three widths. A value outside a type's range gives 0 and is
    // neither wrapped nor clamped: 2147483648 is 0 as int but intact as unsigned and long, and -17
    // is 0 as unsigned.
    struct Case {
        Text in;
        int64_t i32, u32, i64;
    } cases[] = {
        {"42", 42, 42, 42},
        {"  -17  ", -17, 0, -17},
        {"\t+8\n", 8, 8, 8},
        {"2147483647", 2147483647, 2147483647, 2147483647},
        {"2147483648", 0, 2147483648, 2147483648},
        {"-2147483648", INT32_MIN, 0, -2147483648},
        {"-2147483649", 0, 0, -2147483649},
        {"4294967296", 0, 0, 4294967296},
        {"9223372036854775807", 0, 0, INT64_MAX},
        {"9223372036854775808", 0, 0, 0},
        {"-9223372036854775808", 0, 0, INT64_MIN},
        {"-0", 0, 0, 0},
        {"12a", 0, 0, 0},
        {"1 2", 0, 0, 0},
        {"1.0", 0, 0, 0},
        {"0x10", 0, 0, 0},
        {"+", 0, 0, 0},
        {"", 0, 0, 0},
        {std::nullopt, 0, 0, 0},
        {"１２", 0, 0, 0},  // full-width digits are not digits here
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.in.value_or("<null>"));
        EXPECT_EQ(Utils::GetInt(c.in), c.i32);
        EXPECT_EQ(Utils::GetUInt(c.in), static_cast<uint32_t>(c.u32));
        EXPECT_EQ(Utils::GetLong(c.in), c.i64);
    }
}

// The comparison is exact, so the nearest float must be found. Tiny values such as 1e-45 survive,
// but 1e39 is beyond the float range and gives 0, not infinity. The comma is rejected both as
// decimal mark and as group separator.
TEST(TypedGetters, FloatsUseAFixedFormatAndRejectTheRest) {
    struct Case {
        Text in;
        float out;
    } cases[] = {
        {"1.5", 1.5f},        {" -2.25 ", -2.25f}, {".5", 0.5f},      {"5.", 5.0f},       {"1e3", 1000.0f},
        {"-1.5E-2", -0.015f}, {"+7", 7.0f},        {"1e-45", 1e-45f}, {"1e39", 0.0f},     {"-1e39", 0.0f},
        {"1,5", 0.0f},        {"1,000", 0.0f},     {"NaN", 0.0f},     {"Infinity", 0.0f}, {"inf", 0.0f},
        {"1e", 0.0f},         {"e5", 0.0f},        {".", 0.0f},       {"0x1p3", 0.0f},    {"", 0.0f},
        {std::nullopt, 0.0f},
    };
    for (auto& c : cases) EXPECT_EQ(Utils::GetFloat(c.in), c.out) << c.in.value_or("<null>");
}

TEST(TypedGetters, ContainerFormsGiveNeutralValuesOutsideTheRange) {
    TextList list{"5", std::nullopt, "x", "1.5", "9000000000"};
    EXPECT_EQ(Utils::GetInt(list, 0), 5);
    EXPECT_EQ(Utils::GetString(list, 1), std::nullopt);  // a null element stays null
    EXPECT_EQ(Utils::GetBool(list, 1), false);
    EXPECT_EQ(Utils::GetBool(list, 2), true);
    EXPECT_EQ(Utils::GetInt(list, 2), 0);
    EXPECT_EQ(Utils::GetFloat(list, 3), 1.5f);
    EXPECT_EQ(Utils::GetLong(list, 4), 9000000000);
    // Tried on both sides of the valid range 0 to 4: 5 is the first index past the end, and the
    // two extremes would show an overflow in the bounds check.
    for (int32_t i : {-1, 5, INT32_MAX, INT32_MIN}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Utils::GetString(list, i), Text(""));
        EXPECT_EQ(Utils::GetInt(list, i), 0);
        EXPECT_EQ(Utils::GetLong(list, i), 0);
        EXPECT_EQ(Utils::GetFloat(list, i), 0.0f);
        EXPECT_FALSE(Utils::GetBool(list, i));
    }
    EXPECT_EQ(Utils::GetString(TextList{}, 0), Text(""));

    // The same rules through a view over a plain array. A default-made view is empty, so index 0
    // is already outside.
    const Text arr[] = {"3", std::nullopt, "2.5"};
    EXPECT_EQ(Utils::GetInt(TextArray(arr), 0), 3);
    EXPECT_EQ(Utils::GetString(TextArray(arr), 1), std::nullopt);
    EXPECT_EQ(Utils::GetFloat(TextArray(arr), 2), 2.5f);
    EXPECT_EQ(Utils::GetString(TextArray(arr), 3), Text(""));
    EXPECT_EQ(Utils::GetInt(TextArray(), 0), 0);
}

TEST(LogUtils, LevelsAndTexts) {
    engine::LogCapture log;
    LogUtils::Log("a");
    LogUtils::LogWarning("b");
    LogUtils::LogError("c");
    // The explicit string_view selects the form that logs a plain text; the exception form below
    // puts the type name in front of the message.
    LogUtils::LogException(std::string_view("d"));
    LogUtils::LogException(std::runtime_error("boom"));
    auto e = log.Entries();
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[0].level, engine::LogLevel::Info);
    EXPECT_EQ(e[0].text, "a");
    EXPECT_EQ(e[1].level, engine::LogLevel::Warning);
    EXPECT_EQ(e[2].level, engine::LogLevel::Warning);  // LogError writes a warning
    EXPECT_EQ(e[2].text, "c");
    EXPECT_EQ(e[3].level, engine::LogLevel::Error);
    EXPECT_EQ(e[4].level, engine::LogLevel::Error);
    EXPECT_EQ(e[4].text, "std::runtime_error: boom");
}
