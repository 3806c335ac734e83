/*
 * Checks the launcher's static helper class: its log functions, its lenient parsers for numbers,
 * dates, XML and digests, its calls into the Java plugin, and a native unpacker loaded from a
 * shared library. Log output is read back through LogCapture, and the plugin is replaced by a
 * scripted object registered under the expected class name. Two fixtures hold process-wide state,
 * the time zone and the Java registry, and put it back or reset it afterwards. The two native
 * tests depend on their order, because a loaded library stays in use for the rest of the process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <stdexcept>

#include "engine/engine.h"
#include "java/java.h"
#include "launcher/ci.h"
#include "settings/settings.h"

using engine::LogCapture;
using engine::LogLevel;
using launcher::DateTime;
using launcher::DateTimeKind;

// Reaches the private level-taking members.
class CITestAccess {
  public:
    static void DoLog(int32_t level, std::string_view text) { CI::DoLog(level, text); }
    static void DoLogFormat(int32_t level, std::string_view format, const launcher::FormatArgs& args) {
        CI::DoLogFormat(level, format, args);
    }
};

namespace {

// Runs the test in a fixed time zone eight hours east of UTC.
class FixedZone : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // The optional tells a variable that was unset from one set to an empty text, so TearDown
        // can restore either state.
        saved_ = tz ? std::optional<std::string>(tz) : std::nullopt;
        // The sign in a POSIX zone string points west, so CST-8 means UTC+8. The tzset call makes
        // the C library read the new value.
        setenv("TZ", "CST-8", 1);
        tzset();
    }
    void TearDown() override {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    std::optional<std::string> saved_;
};

// Serves a scripted plugin through the same route as the real one: the registered class answers
// getInstance with plugin_. Tests script methods on plugin_ and read the recorded calls from it.
class PluginFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        java::JavaVm::Reset();
        plugin_ = std::make_shared<java::ScriptedObject>();
        auto statics = std::make_shared<java::ScriptedObject>();
        // The lambda holds a pointer to the fixture, so the registration must not outlive it.
        // TearDown resets the registry for that reason.
        statics->On("getInstance",
                    [this](const java::Args&) { return java::Value(java::ObjectPtr(plugin_)); });
        java::JavaVm::RegisterClass(CI::PLUGIN_CLASS, statics);
    }
    void TearDown() override { java::JavaVm::Reset(); }
    std::shared_ptr<java::ScriptedObject> plugin_;
};

// Allows five seconds either way, because the clock moves on between the call under test and this
// comparison.
bool NearNow(const DateTime& d) {
    auto diff = d - DateTime::Now();
    return std::llabs(diff.count()) < 5 * DateTime::kTicksPerSecond;
}

}  // namespace

// ---- log facade ----

TEST(CILog, LevelsMapToTheEngineLogAndOthersWriteNothing) {
    LogCapture log;
    // Levels outside the known ones are dropped without a fallback, in the plain and in the
    // formatted form.
    CITestAccess::DoLog(0, "zero");
    CITestAccess::DoLog(5, "five");
    CITestAccess::DoLog(-1, "minus");
    CITestAccess::DoLogFormat(0, "{0}", {"fmt zero"});
    EXPECT_TRUE(log.Entries().empty());

    CI::Log("i");
    CI::LogWarning("w");
    CI::LogError("e");
    CI::LogException(std::string_view("x"));
    auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].level, LogLevel::Info);
    EXPECT_EQ(entries[1].level, LogLevel::Warning);
    EXPECT_EQ(entries[2].level, LogLevel::Error);
    EXPECT_EQ(entries[3].level, LogLevel::Error);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"i", "w", "e", "x"}));  // no prefix
}

TEST(CILog, FormattedLinesAndMalformedFormats) {
    LogCapture log;
    CI::LogFormat("Load {0} of {1}", "conf", 2);
    // The pattern keeps at most one decimal and rounds, so 45.67 becomes 45.7.
    CI::LogWarningFormat("{0:#.#}%", 45.67f);
    CI::LogErrorFormat("RetryHttpGet Fail {0}", "https://x/y");
    // Index 1 asks for a second argument that is not there. A log call must not fail because of
    // its format, so the raw format is written instead.
    CI::LogErrorFormat("bad {1}", "only one");  // written as it stands
    auto e = log.Entries();
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].text, "Load conf of 2");
    EXPECT_EQ(e[0].level, LogLevel::Info);
    EXPECT_EQ(e[1].text, "45.7%");
    EXPECT_EQ(e[1].level, LogLevel::Warning);
    EXPECT_EQ(e[2].text, "RetryHttpGet Fail https://x/y");
    EXPECT_EQ(e[3].text, "bad {1}");
}

TEST(CILog, ExceptionObjectsGiveKindAndMessage) {
    LogCapture log;
    CI::LogException(std::runtime_error("disk gone"));
    // An exception_ptr hides the static type, yet the line still carries the kind of the exception
    // held inside, in the same form as for the object above.
    CI::LogException(std::make_exception_ptr(std::out_of_range("index")));
    auto e = log.Entries();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].level, LogLevel::Error);
    EXPECT_EQ(e[0].text, "std::runtime_error: disk gone");
    EXPECT_EQ(e[1].text, "std::out_of_range: index");
}

// ---- parsers ----

TEST(CIParsers, GetBoolAndGetInt) {
    struct BoolCase {
        std::optional<std::string> v;
        bool expected;
    };
    const BoolCase bools[] = {{std::nullopt, false}, {"", false},  {"0", false}, {"false", true},
                              {"00", true},          {" 0", true}, {"1", true}};
    for (auto& c : bools) EXPECT_EQ(CI::GetBool(c.v), c.expected) << c.v.value_or("<null>");

    struct IntCase {
        std::optional<std::string> v;
        int32_t expected;
    };
    // The whole text apart from surrounding blanks must be one integer within range; otherwise the
    // result is 0, as for "4.2" or "1 2". The smallest value is written as -2147483647 - 1 because
    // 2147483648 does not fit an int literal.
    const IntCase ints[] = {{" 42 ", 42},
                            {"-7", -7},
                            {"+7", 7},
                            {"4.2", 0},
                            {"2147483647", 2147483647},
                            {"2147483648", 0},
                            {"-2147483648", -2147483647 - 1},
                            {"-2147483649", 0},
                            {"", 0},
                            {std::nullopt, 0},
                            {"1 2", 0},
                            {"\t12\n", 12},
                            {"abc", 0},
                            {"+-1", 0}};
    for (auto& c : ints) EXPECT_EQ(CI::GetInt(c.v), c.expected) << c.v.value_or("<null>");
}

TEST(CIParsers, ArrayElements) {
    std::vector<std::optional<std::string>> arr{"a", std::nullopt, "0", "x"};
    EXPECT_EQ(CI::GetString(&arr, -1), "");
    EXPECT_EQ(CI::GetString(&arr, 4), "");
    EXPECT_EQ(CI::GetString(&arr, 0), "a");
    EXPECT_EQ(CI::GetString(&arr, 1), std::nullopt);  // a null element comes back as null
    // The cast names the array form, since a bare nullptr could also stand for an XML element. A
    // null array counts as out of range and gives an empty text, unlike a null element, which
    // stays null.
    EXPECT_EQ(CI::GetString(static_cast<std::vector<std::optional<std::string>>*>(nullptr), 0), "");
    EXPECT_FALSE(CI::GetBool(&arr, 1));
    EXPECT_FALSE(CI::GetBool(&arr, 2));
    EXPECT_TRUE(CI::GetBool(&arr, 3));
    EXPECT_FALSE(CI::GetBool(&arr, 9));
}

TEST_F(FixedZone, GetDateTimeTable) {
    struct Case {
        const char* text;
        int y, mo, d, h, mi, s;
    };
    // A valid date survives a poor time part. Two time pieces are too few, so "10:00" is dropped
    // and midnight remains; with three pieces a bad one becomes 0, so "10:x:00" keeps the hour.
    // Two blanks before the time also leave midnight. Surplus date and time pieces and trailing
    // text are ignored.
    const Case exact[] = {
        {"2024/5/1 10:00:00", 2024, 5, 1, 10, 0, 0},      {"2024/5/1", 2024, 5, 1, 0, 0, 0},
        {"2024/5/1 10:00", 2024, 5, 1, 0, 0, 0},          {"2024/5/1 10:x:00", 2024, 5, 1, 10, 0, 0},
        {"2024/5/1  10:00:00", 2024, 5, 1, 0, 0, 0},      {"2024/5/1/9 1:2:3:4 extra", 2024, 5, 1, 1, 2, 3},
        {"2024/02/29 23:59:59", 2024, 2, 29, 23, 59, 59},
    };
    for (auto& c : exact) {
        LogCapture log;
        DateTime d = CI::GetDateTime(std::string(c.text));
        EXPECT_EQ(d, DateTime::FromParts(c.y, c.mo, c.d, c.h, c.mi, c.s)) << c.text;
        EXPECT_EQ(d.kind(), DateTimeKind::Unspecified) << c.text;
        EXPECT_TRUE(log.Entries().empty()) << c.text;
    }
    // These have the wrong separator or a value that no calendar date or clock time has: month 13,
    // hour 24, 29 February in 2023, year 0, 31 April. The result falls back to the current time,
    // with one error line.
    for (const char* bad : {"2024-05-01 10:00:00", "2024/13/1 10:00:00", "2024/5/1 24:00:00", "2023/2/29",
                            "0/1/1", "2024/4/31 1:1:1"}) {
        LogCapture log;
        DateTime d = CI::GetDateTime(std::string(bad));
        EXPECT_TRUE(NearNow(d)) << bad;
        ASSERT_EQ(log.Entries().size(), 1u) << bad;
        EXPECT_EQ(log.Entries()[0].level, LogLevel::Error);
    }
    // A null or empty text also gives the current time, but it counts as "no date given" and is
    // not logged.
    for (auto empty : {std::optional<std::string>(), std::optional<std::string>("")}) {
        LogCapture log;
        EXPECT_TRUE(NearNow(CI::GetDateTime(empty)));
        EXPECT_TRUE(log.Entries().empty());
    }
}

TEST_F(FixedZone, GetTimeStamp) {
    EXPECT_EQ(CI::GetTimeStamp(DateTime::FromParts(1970, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc)), 0);
    EXPECT_EQ(CI::GetTimeStamp(DateTime::FromParts(2038, 1, 19, 3, 14, 7, 0, DateTimeKind::Utc)), 2147483647);
    // One second past the largest 32-bit value wraps to the smallest one. It does not stay at
    // 2147483647, so callers comparing stamps see it turn negative.
    EXPECT_EQ(CI::GetTimeStamp(DateTime::FromParts(2038, 1, 19, 3, 14, 8, 0, DateTimeKind::Utc)),
              -2147483647 - 1);
    EXPECT_EQ(CI::GetTimeStamp(DateTime::FromParts(1969, 12, 31, 23, 59, 59, 0, DateTimeKind::Utc)), -1);
    // Local and unmarked values are the device's local time (here UTC+8).
    EXPECT_EQ(CI::GetTimeStamp(DateTime::FromParts(1970, 1, 1, 8, 0, 0, 0, DateTimeKind::Unspecified)), 0);
    EXPECT_EQ(CI::GetTimeStamp(DateTime::FromParts(1970, 1, 1, 8, 0, 1, 0, DateTimeKind::Local)), 1);
    int32_t now = CI::GetTimeStamp(DateTime::Now());
    EXPECT_LE(std::llabs(static_cast<long long>(now) - static_cast<long long>(std::time(nullptr))), 2);
}

TEST(CIParsers, Utf8WithoutBom) {
    using B = std::vector<uint8_t>;
    EXPECT_EQ(CI::GetUTF8StringWithoutBom(std::optional<B>()), std::nullopt);
    EXPECT_EQ(CI::GetUTF8StringWithoutBom(std::optional<B>(B{0xEF, 0xBB, 0xBF})), "");
    EXPECT_EQ(CI::GetUTF8StringWithoutBom(std::optional<B>(B{0xEF, 0xBB, 0xBF, 0x41})), "A");
    // EF BB without the third byte is no byte order mark but a truncated character, so it becomes
    // one replacement character and the A is kept. The literals are split because an A or B right
    // after a hex escape would be read as another digit.
    EXPECT_EQ(CI::GetUTF8StringWithoutBom(std::optional<B>(B{0xEF, 0xBB, 0x41})),
              "\xEF\xBF\xBD"
              "A");
    EXPECT_EQ(CI::GetUTF8StringWithoutBom(std::optional<B>(B{0x41, 0xFF, 0x42})),
              "A\xEF\xBF\xBD"
              "B");
    EXPECT_EQ(CI::GetUTF8StringWithoutBom(std::optional<B>(B{0xE4, 0xB8, 0xAD})), "中");
    EXPECT_EQ(CI::GetUTF8StringWithoutBom(std::optional<B>(B{})), "");
}

TEST(CIParsers, XmlParseAndAttributes) {
    // The doubled backslash puts two characters, a backslash and an n, into the name attribute.
    // GetString turns them into a real line break, so the four characters become three. The text
    // starts with a byte order mark, which the parser has to skip.
    std::string text =
        "\xEF\xBB\xBF<Root><AppName><p id=\"1010\" name=\"a\\nb\" size=\" 12 \"/>"
        "<q id=\"\" size=\"x\"/></AppName></Root>";
    std::optional<xml::XmlElement> root;
    ASSERT_TRUE(CI::TryParse(std::vector<uint8_t>(text.begin(), text.end()), root));
    ASSERT_TRUE(root);
    EXPECT_EQ(root->Name(), "Root");
    const xml::XmlElement* app = root->FirstChild("AppName");
    ASSERT_NE(app, nullptr);
    ASSERT_EQ(app->Children().size(), 2u);
    const auto& p = app->Children()[0];
    EXPECT_EQ(CI::GetString(&p, "id"), "1010");
    EXPECT_EQ(CI::GetString(&p, "name"), "a\nb");
    EXPECT_EQ(CI::GetString(&p, "missing"), "");
    EXPECT_EQ(CI::GetInt(&p, "size"), 12);
    const auto& q = app->Children()[1];
    EXPECT_EQ(CI::GetString(&q, "id"), "");
    EXPECT_EQ(CI::GetInt(&q, "size"), 0);
    EXPECT_EQ(CI::GetInt(&q, "id"), 0);
    EXPECT_EQ(CI::GetString(nullptr, "id"), "");
    EXPECT_EQ(CI::GetInt(nullptr, "id"), 0);

    // Null input returns false and empties root, which still holds the document from above. Input
    // that is present but malformed throws instead, and that includes an empty byte list.
    EXPECT_FALSE(CI::TryParse(std::nullopt, root));
    EXPECT_FALSE(root);
    // Besides broken nesting, this covers a second root, text or CDATA outside the root, and
    // repeated attributes on the root as well as on a child.
    for (const char* bad : {"", "<a><b></a>", "just text", "<a>", "<a/><b/>", "<a/>text", "text<a/>",
                            "<a/><![CDATA[x]]>", "<a x=\"1\" x=\"2\"/>", "<a><b y='1' y='1'/></a>"}) {
        std::string s = bad;
        EXPECT_THROW(CI::TryParse(std::vector<uint8_t>(s.begin(), s.end()), root), xml::XmlError) << bad;
    }
    // What may stand beside the root element.
    for (const char* good :
         {"<?xml version=\"1.0\"?>\n<a/>\n", "<!-- list -->\r\n<a/><?pi x?>", "  <a/>  "}) {
        std::string s = good;
        ASSERT_TRUE(CI::TryParse(std::vector<uint8_t>(s.begin(), s.end()), root)) << good;
        EXPECT_EQ(root->Name(), "a") << good;
    }
}

TEST(CIParsers, XmlNestedDeeperThanTheBoundIsRefused) {
    // Builds that many elements, one inside the other: depth 2 gives <e><e></e></e>.
    auto nested = [](int depth) {
        std::string s;
        for (int i = 0; i < depth; ++i) s += "<e>";
        for (int i = 0; i < depth; ++i) s += "</e>";
        return std::vector<uint8_t>(s.begin(), s.end());
    };
    std::optional<xml::XmlElement> root;
    // The bound itself is still accepted and one level more is refused. The far larger depth must
    // end in the same XmlError and not in a crash.
    ASSERT_TRUE(CI::TryParse(nested(xml::XmlElement::kMaxDepth), root));
    EXPECT_THROW(CI::TryParse(nested(xml::XmlElement::kMaxDepth + 1), root), xml::XmlError);
    EXPECT_THROW(CI::TryParse(nested(30000), root), xml::XmlError);
}

TEST(CIParsers, XmlEntitiesAreNotExpanded) {
    // Declares an entity whose expansion would be easy to notice. The reference &big; must come
    // back as written, while &lt; and the numeric &#65; are decoded to "<A".
    std::string text = "<!DOCTYPE r [<!ENTITY big \"expanded\">]><r v=\"&lt;&#65;\"><e a=\"&big;\"/></r>";
    std::optional<xml::XmlElement> root;
    ASSERT_TRUE(CI::TryParse(std::vector<uint8_t>(text.begin(), text.end()), root));
    EXPECT_EQ(CI::GetString(&*root, "v"), "<A");  // standard references only
    ASSERT_EQ(root->Children().size(), 1u);
    EXPECT_EQ(CI::GetString(&root->Children()[0], "a"), "&big;");
}

TEST(CIParsers, ShortDigest) {
    std::vector<uint8_t> abc{'a', 'b', 'c'};
    // The result is the middle of the MD5 digest: 8 of its 16 bytes, leaving out the first four
    // and the last four, in hex with dashes.
    EXPECT_EQ(CI::GetMd5Str(abc), "3c-d2-4f-b0-d6-96-3f-7d");
    EXPECT_EQ(CI::GetMd5Str(std::vector<uint8_t>{}),
              "8f-00-b2-04-e9-80-09-98");  // d41d8cd9 8f00b204 e9800998 ecf8427e
}

// ---- plugin calls ----

TEST_F(PluginFixture, CallJavaPassesArgumentsInOrder) {
    plugin_->On("InitSDK", [](const java::Args&) { return java::Value(); });
    CI::CallJava("InitSDK", std::string(""), false);
    ASSERT_EQ(plugin_->Calls().size(), 1u);
    EXPECT_EQ(plugin_->Calls()[0].method, "InitSDK");
    ASSERT_EQ(plugin_->Calls()[0].args.size(), 2u);
    // std::get throws if the value holds another type, so these lines check that the arguments
    // arrive as a string and a bool as well as their values.
    EXPECT_EQ(std::get<std::string>(plugin_->Calls()[0].args[0]), "");
    EXPECT_EQ(std::get<bool>(plugin_->Calls()[0].args[1]), false);

    plugin_->On("JumpToAppStore", [](const java::Args&) { return java::Value(); });
    CI::JumpToAppStore("market://details?id=x", "com.store");
    EXPECT_EQ(plugin_->Calls().back().method, "JumpToAppStore");
    EXPECT_EQ(std::get<std::string>(plugin_->Calls().back().args[1]), "com.store");
}

TEST_F(PluginFixture, CallJavaWithReturnConvertsOrGivesTheDefault) {
    plugin_->On("GetPlatform", [](const java::Args&) { return java::Value(int32_t{700}); });
    // The stub gives bytes for "here" and an empty value for any other name, so both the
    // conversion and the null answer can be tested. A null answer is a normal result and differs
    // from a failed call, which is logged.
    plugin_->On("LoadFile", [](const java::Args& a) {
        return std::get<std::string>(a[0]) == "here" ? java::Value(java::Bytes{1, 2}) : java::Value();
    });
    EXPECT_EQ(CI::CallJavaWithReturn<int32_t>("GetPlatform"), 700);
    EXPECT_EQ(CI::CallJavaWithReturn<std::optional<java::Bytes>>("LoadFile", std::string("here")),
              (java::Bytes{1, 2}));
    EXPECT_EQ(CI::CallJavaWithReturn<std::optional<java::Bytes>>("LoadFile", std::string("gone")),
              std::nullopt);

    LogCapture log;
    // A method that was not scripted makes the call fail. The caller sees just the type's default,
    // 0 or an empty optional, and the error line is what tells the failure from a real 0.
    EXPECT_EQ(CI::CallJavaWithReturn<int32_t>("NoSuchMethod"), 0);
    EXPECT_EQ(CI::CallJavaWithReturn<std::optional<java::Bytes>>("NoSuchMethod"), std::nullopt);
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].level, LogLevel::Error);
    EXPECT_EQ(log.Entries()[0].text.rfind("CallJava ", 0), 0u);
}

TEST(CIPlugin, MissingClassOrNullInstanceIsLoggedNotRaised) {
    // Works without the plugin fixture, because the first two calls need a registry without the
    // class. Then a class is registered whose getInstance returns null. That makes three failing
    // calls and three error lines.
    java::JavaVm::Reset();
    LogCapture log;
    CI::CallJava("InitSDK", std::string(""), false);
    EXPECT_EQ(CI::CallJavaWithReturn<int32_t>("GetPlatform"), 0);
    auto statics = std::make_shared<java::ScriptedObject>();
    statics->On("getInstance", [](const java::Args&) { return java::Value(); });
    java::JavaVm::RegisterClass(CI::PLUGIN_CLASS, statics);
    CI::CallJava("InitSDK", std::string(""), false);
    ASSERT_EQ(log.Entries().size(), 3u);
    for (auto& e : log.Entries()) EXPECT_EQ(e.text.rfind("CallJava ", 0), 0u) << e.text;
    java::JavaVm::Reset();
}

TEST(CIPlatform, IsWifiFollowsReachability) {
    // IsWIFI takes no argument and picks up the device state from this live engine, so changing
    // the field is enough to change its answer.
    engine::Engine e;
    e.Device().reachability = engine::NetworkReachability::ReachableViaLocalAreaNetwork;
    EXPECT_TRUE(CI::IsWIFI());
    e.Device().reachability = engine::NetworkReachability::ReachableViaCarrierDataNetwork;
    EXPECT_FALSE(CI::IsWIFI());
    e.Device().reachability = engine::NetworkReachability::NotReachable;
    EXPECT_FALSE(CI::IsWIFI());
}

// ---- native unpacker (resolved once per process: the missing library comes first) ----

TEST(CINative, MissingLibraryRaisesToTheCaller) {
    // This has to run before the next test: once a library is loaded, the setting is no longer
    // looked at and no error would be raised. The failed attempt is not remembered, since the next
    // test loads its library normally.
    settings::Settings::Instance().Set("launcher.fc_library", "/nonexistent/libfc.so");
    EXPECT_THROW(CI::TOOLUnCompress(std::string("a"), std::string("b")), std::runtime_error);
    settings::Settings::Instance().Reset();
}

TEST(CINative, CallsTheEntryWithBothPathsAndReturnsItsResult) {
    settings::Settings::Instance().Set("launcher.fc_library", FC_TEST_LIB);
    // The expected number proves that both paths arrive whole: it matches 100 times the length of
    // the first plus the length of the second. "pkg.zip" has 7 characters and "/dest" has 5,
    // giving 705; below, "ab" and "c" give 201.
    EXPECT_EQ(CI::TOOLUnCompress(std::string("pkg.zip"), std::string("/dest")), 705);
    EXPECT_EQ(CI::TOOLUnCompress(std::string("fail"), std::string("/d")), -3);
    // A null path is handed on as null and not as an empty text. The test library answers -1 for
    // the first and -2 for the second, and these codes come back unchanged.
    EXPECT_EQ(CI::TOOLUnCompress(std::nullopt, std::string("/d")), -1);
    EXPECT_EQ(CI::TOOLUnCompress(std::string("x"), std::nullopt), -2);
    // Resolved once: a later change of the setting does not matter.
    settings::Settings::Instance().Set("launcher.fc_library", "/nonexistent/libfc.so");
    EXPECT_EQ(CI::TOOLUnCompress(std::string("ab"), std::string("c")), 201);
    settings::Settings::Instance().Reset();
}
