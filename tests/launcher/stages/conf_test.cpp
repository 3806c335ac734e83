// The client configuration: addresses per platform and channel, the channel
// table, the reading of the answer, failures and their retry tip.
#include "analytics/analytics.h"
#include "engine/log.h"
#include "launcher/json_first_key.h"
#include "nimbra_sdk_android.h"
#include "stages_fixture.h"

namespace {

using content_server::Fault;
using nlohmann::json;

// Fixture for tests that let the launcher load its configuration from the test server and then
// look at events, requests and fields.
class LauncherConf : public LauncherStagesTest {
  protected:
    void SetUp() override {
        LauncherStagesTest::SetUp();
        // The device is up to date: the flow ends at the hand-off (no code files).
        WriteContent(ResPath() + "/MaxResVersion.txt", "1.4.2,1000");
    }
    // Runs until the configuration answer was handled (event 3 or 4).
    bool WaitConfDone(size_t answers = 1) {
        // Events are counted over the whole test, and a failed load (4) counts like a good one
        // (3). After a second LoadConf a test must therefore ask for 2 answers, or the wait ends
        // at once on the first.
        return RunUntil([&] {
            size_t n = 0;
            for (int id : EventIds())
                if (id == 3 || id == 4) n++;
            return n >= answers;
        });
    }
    size_t Count(int id) const {
        size_t n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (int e : EventIds()) n += e == id;
        return n;
    }
};

// On platform 700 the document name is the platform code followed by the SDK's channel, here
// "700vivo". The full code 705 comes from the channel table, not from the answer, whose "cfg" is
// empty.
TEST_F(LauncherConf, Platform700NamesTheChannelAndMapsItToTheFullPlatformCode) {
    ServeConfig("700vivo", {{"code", 0}, {"ip", "10.0.0.1"}, {"cfg", json::object()}});
    ready& r = StartLauncher();
    EXPECT_EQ(r.GetFullPlatform(), 0);  // no answer yet
    ASSERT_TRUE(WaitConfDone());
    EXPECT_EQ(server().RequestCount("/clientCfg/700vivo"), 1u);
    EXPECT_EQ(r.strConfURL(), BaseUrl() + "/clientCfg/700vivo");
    EXPECT_EQ(r.strUpdateURL(), BaseUrl() + "/Res/android/1.4.2");
    EXPECT_EQ(r.GetPlatform(), 700);
    EXPECT_EQ(r.GetFullPlatform(), 705);
    EXPECT_FALSE(r.IsNormalPlatform());
    EXPECT_FALSE(r.IsPassVersionCheck());
    EXPECT_EQ(access().m_ip(), "10.0.0.1");
    auto ids = EventIds();
    ASSERT_GE(ids.size(), 2u);
    EXPECT_EQ(Count(2), 1u);
    EXPECT_EQ(Count(3), 1u);
    // The flow went on to the resource step.
    EXPECT_TRUE(RunUntil([&] { return server().RequestCount(ResPath() + "/MaxResVersion.txt") > 0; }));
}

// The table wins over "channelID", so huawei stays 702 although the answer says "12". For a
// channel outside the table a text that reads as a non-zero number is used, blanks around it
// included. A missing key, "0", "x15" or a JSON number instead of a text gives the platform code
// 700. Names are compared with their case, so "Vivo" is not in the table.
TEST_F(LauncherConf, ChannelsOutsideTheTableTakeTheChannelIdOrThePlatformCode) {
    struct Case {
        const char* channel;
        // nullopt leaves the key out of "cfg" altogether.
        std::optional<json> channelID;
        int32_t expected;
    };
    const Case cases[] = {
        {"abc", json("12"), 12},     {"abc", std::nullopt, 700},         {"abc", json("0"), 700},
        {"abc", json(" 15 "), 15},   {"abc", json("x15"), 700},          {"abc", json(12), 700},
        {"huawei", json("12"), 702}, {"promo_kuaishou", json("1"), 713}, {"Vivo", std::nullopt, 700},
    };
    ServeConfig("700abc", {{"code", 0}, {"cfg", json::object()}});
    ready& r = StartLauncher();
    ASSERT_TRUE(WaitConfDone());
    // The load made by the start is answer 1, so the first case waits for answer 2.
    size_t answers = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.channel) + " " + (c.channelID ? c.channelID->dump() : "none"));
        // The channel is read again at each LoadConf, so one launcher can go through all the
        // cases. A code kept from the case before would show, as when 700 must follow 12.
        sdk().SetValue("distro", c.channel);
        json cfg = json::object();
        if (c.channelID) cfg["channelID"] = *c.channelID;
        ServeConfig(std::string("700") + c.channel, {{"code", 0}, {"cfg", cfg}});
        access().LoadConf();
        ASSERT_TRUE(WaitConfDone(++answers));
        EXPECT_EQ(r.GetFullPlatform(), c.expected);
    }
}

// The last three names are near misses (other case, trailing blank, extra digit). They must fall
// through to the "channelID" of 12, which shows that whole names are compared.
TEST_F(LauncherConf, ChannelTable) {
    const std::pair<const char*, int32_t> table[] = {
        {"android", 701},        {"huawei", 702}, {"oppo", 703},          {"xiaomi", 704},
        {"vivo", 705},           {"taptap", 706}, {"bilibili", 707},      {"honor", 708},
        {"yingyongbao", 709},    {"m4399", 710},  {"promo_tencent", 711}, {"promo_douyin", 712},
        {"promo_kuaishou", 713}, {"Android", 12}, {"vivo ", 12},          {"xiaomi2", 12},
    };
    ServeConfig("700vivo", {{"code", 0}, {"cfg", json::object()}});
    StartLauncher();
    ASSERT_TRUE(WaitConfDone());
    for (auto [channel, code] : table) {
        SCOPED_TRACE(channel);
        // Reset first, so that a call that sets nothing cannot pass on the code of the row before.
        access().nFullPlatformCode() = 0;
        access().SetFullPlatformCode(channel, {{"channelID", "12"}});
        EXPECT_EQ(access().nFullPlatformCode(), code);
    }
}

// Without a channel the name is the bare "700". The "channelID" in the answer is then not used
// either: the full code stays 0, not 12 or 700.
TEST_F(LauncherConf, AnEmptyChannelAsksForThePlatformDocumentAndLeavesTheFullCode) {
    sdk().SetValue("distro", "");
    ServeConfig("700", {{"code", 0}, {"cfg", {{"channelID", "12"}}}});
    ready& r = StartLauncher();
    ASSERT_TRUE(WaitConfDone());
    EXPECT_EQ(server().RequestCount("/clientCfg/700"), 1u);
    EXPECT_EQ(r.GetFullPlatform(), 0);
}

// The slash, the blank and the question mark are escaped and the dots stay, so the channel cannot
// add a path level or start a query. No document is served for this name; WaitConfDone takes
// either outcome, and only the URL matters here.
TEST_F(LauncherConf, TheChannelIsOneEscapedPathSegment) {
    sdk().SetValue("distro", "../x y?z");
    ready& r = StartLauncher();
    ASSERT_TRUE(WaitConfDone());
    EXPECT_EQ(r.strConfURL(), BaseUrl() + "/clientCfg/700..%2Fx%20y%3Fz");
}

// The URLs are still built and events 2 and 3 still reported, though nothing is fetched. Events 5
// to 10 of the resource update are missing from the list.
TEST_F(LauncherConf, GeneralPlatformMakesNoRequestAndGoesStraightToTheHandOff) {
    SetPlatform(ready::PLATFORM_CODE_GENERAL);
    ready& r = StartLauncher();
    ASSERT_TRUE(RunUntil([&] { return Count(12) > 0; }));
    EXPECT_EQ(r.strConfURL(), BaseUrl() + "/clientCfg/100");
    EXPECT_EQ(r.strUpdateURL(), BaseUrl() + "/Res/android/1.4.2");
    EXPECT_TRUE(r.IsNormalPlatform());
    EXPECT_TRUE(r.IsPassVersionCheck());
    EXPECT_EQ(EventIds(), (std::vector<int>{2, 3, 11, 12}));
    EXPECT_TRUE(server().Requests().empty());
    EXPECT_FALSE(Tip().shown);
}

// The platform is read anew at each load, so the second one asks for 500. Unlike 700, these
// documents have no channel in their name, and the full code is the platform code itself.
TEST_F(LauncherConf, PlatformWithoutCodeIsAskedAgainAtTheNextRequest) {
    SetPlatform(0);
    ServeConfig("0", {{"code", 0}, {"cfg", json::object()}});
    ready& r = StartLauncher();
    ASSERT_TRUE(WaitConfDone());
    EXPECT_EQ(server().RequestCount("/clientCfg/0"), 1u);
    SetPlatform(500);
    ServeConfig("500", {{"code", 0}, {"cfg", json::object()}});
    access().LoadConf();
    ASSERT_TRUE(WaitConfDone(2));
    EXPECT_EQ(server().RequestCount("/clientCfg/500"), 1u);
    EXPECT_EQ(r.GetFullPlatform(), 500);
}

// The app is 1.4.2, below the first limit (9.0) and above the second (1.0). Reaching the resource
// step without a tip shows that the second one was applied.
TEST_F(LauncherConf, Platform800ReadsTheSecondForcedLimit) {
    SetPlatform(ready::PLATFORM_CODE_NIMBRA_IOS);
    ServeConfig("800", {{"code", 0}, {"cfg", {{"LimitAppVersion", "9.0"}, {"LimitAppVersionV2", "1.0"}}}});
    StartLauncher();
    ASSERT_TRUE(WaitConfDone());
    EXPECT_EQ(access().m_strLimitAppVersion(), "1.0");
    EXPECT_TRUE(RunUntil([&] { return server().RequestCount(ResPath() + "/MaxResVersion.txt") > 0; }));
    EXPECT_FALSE(Tip().shown);
}

TEST_F(LauncherConf, ReadsTheConfigurationValues) {
    // nlohmann turns a braced list of pairs that start with a text into an object. Both app
    // version limits lie below 1.4.2, so neither concerns this app.
    json cfg = {
        {"LimitAppVersion", "1.0"},
        {"OptimizeAppVersion", "1.1"},
        {"LimitResVersion", "1.2.0,1005;1.2.0,1009;x;1.3.0,abc;1.4.0,1001,9"},
        {"ReviewAppVersion", "0.9"},
        {"AppStoreURL", "https://store.example/app"},
        {"NewsUrl", "https://news.example"},
        {"channelSwitch", "https://switch.example"},
        {"ServerID", "1"},
        {"ServerURL", "u"},
        {"ServerName", "n"},
        {"ServerPayURL", "p"},
        {"ReviewServerID", "r1"},
        {"ReviewServerURL", "ru"},
        {"ReviewServerName", "rn"},
        {"ReviewServerPayURL", "rp"},
        {"IsMaintain", "false"},
        {"MaintainContent", "a\\nb<br>c"},
        {"MaintainStart", "2000/1/1 00:00:00"},
        {"MaintainEnd", "2000/1/2 10:30"},
        {"IsLoginBox", "0"},
        {"LoginBoxContent", "x<br>y"},
        {"LoginBoxStart", "2000/1/1"},
        {"LoginBoxEnd", ""},
        {"WhiteListIP", "1.2.3.4;;5.6.7.8;"},
        {"WhiteListAccount", ""},
    };
    ServeConfig("700vivo", {{"code", 0}, {"ip", "9.9.9.9"}, {"cfg", cfg}});
    StartLauncher();
    ASSERT_TRUE(WaitConfDone());
    auto a = access();
    EXPECT_EQ(a.m_strLimitAppVersion(), "1.0");
    EXPECT_EQ(a.m_strOptimizeAppVersion(), "1.1");
    // Entries are split at ";" and then at ",". The later 1.2.0 replaces the earlier (1009, not
    // 1005), "x" has no number and is dropped, "abc" counts as 0, and the third part of
    // "1.4.0,1001,9" is ignored.
    EXPECT_EQ(a.m_mapLimitResVersion(),
              (std::map<std::string, int32_t>{{"1.2.0", 1009}, {"1.3.0", 0}, {"1.4.0", 1001}}));
    EXPECT_EQ(a.m_strReviewAppVersion(), "0.9");
    EXPECT_EQ(a.m_strAppStoreURL(), "https://store.example/app");
    EXPECT_EQ(a.m_strNewsURL(), "https://news.example");
    EXPECT_EQ(a.m_strChannelSwitchURL(), "https://switch.example");
    // The order is id, name, URL, pay URL, first for the normal server and then for the review
    // server. It differs from the order of the keys above.
    EXPECT_EQ(a.m_strServerInfo(), "1;n;u;p;r1;rn;ru;rp");
    EXPECT_TRUE(a.IsMaintain());  // any text but "" and "0"
    // The text holds a backslash and an "n" as two characters; that pair and "<br>" both become a
    // line break.
    EXPECT_EQ(a.MaintainContent(), "a\nb\nc");
    EXPECT_EQ(a.MaintainStart(), launcher::DateTime::FromParts(2000, 1, 1));
    EXPECT_EQ(a.MaintainEnd(), launcher::DateTime::FromParts(2000, 1, 2));  // a short time part is 00:00:00
    EXPECT_FALSE(a.IsLoginBox());
    EXPECT_EQ(a.LoginBoxContent(), "x\ny");
    EXPECT_EQ(a.LoginBoxStart(), launcher::DateTime::FromParts(2000, 1, 1));
    // Empty parts between and after the separators are kept, so the list has four entries. An
    // empty text, in contrast, gives an empty list and not one empty entry.
    EXPECT_EQ(a.m_lstWhiteListIP(), (std::vector<std::string>{"1.2.3.4", "", "5.6.7.8", ""}));
    EXPECT_TRUE(a.m_lstWhiteListAccount().empty());
}

TEST_F(LauncherConf, OfAKeyThatOccursTwiceTheFirstCounts) {
    // Written as raw text because a json object cannot hold a key twice. The rule is checked at
    // the top level, inside "cfg" and for "cfg" itself: were the second, empty one taken, NewsUrl
    // would be lost.
    server().SetContent(
        "/clientCfg/700vivo",
        R"({"code":0,"ip":"first","ip":"second","cfg":{"NewsUrl":"a","NewsUrl":"b"},"cfg":{}})",
        "application/json");
    StartLauncher();
    ASSERT_TRUE(WaitConfDone());
    EXPECT_EQ(access().m_ip(), "first");
    EXPECT_EQ(access().m_strNewsURL(), "a");
}

// With code 1 "cfg" is skipped as a whole. Neither "channelID" nor the table entry for vivo is
// applied, so the full code stays 0, yet the flow goes on to the resource step.
TEST_F(LauncherConf, ANonZeroCodeTakesOnlyTheAddressAndStillCalibratesTheClock) {
    ServeConfig("700vivo",
                {{"code", 1}, {"ip", "10.1.1.1"}, {"cfg", {{"NewsUrl", "n"}, {"channelID", "5"}}}});
    ready& r = StartLauncher();
    ASSERT_TRUE(WaitConfDone());
    EXPECT_EQ(access().m_ip(), "10.1.1.1");
    EXPECT_EQ(access().m_strNewsURL(), "");
    EXPECT_EQ(r.GetFullPlatform(), 0);
    EXPECT_TRUE(analytics::Analytics::CalibratedTime().has_value());
    EXPECT_TRUE(RunUntil([&] { return server().RequestCount(ResPath() + "/MaxResVersion.txt") > 0; }));
}

// The bodies are no JSON, JSON that is no object, an object without "code", and a "code" of the
// wrong type.
TEST_F(LauncherConf, AnAnswerThatIsNotAConfigurationLetsTheFlowGoOn) {
    for (const char* body :
         {"<html>", "[1,2]", R"({"ip":"1.1.1.1"})", R"({"code":"0","cfg":{"NewsUrl":"n"}})"}) {
        SCOPED_TRACE(body);
        server().SetContent("/clientCfg/700vivo", body, "application/json");
        if (!launcher_) {
            StartLauncher();
        } else {
            // The flow asked for MaxResVersion.txt in the pass before. Without clearing, the wait
            // below would end on that old request.
            server().ClearRequests();
            access().LoadConf();
        }
        ASSERT_TRUE(RunUntil([&] { return server().RequestCount(ResPath() + "/MaxResVersion.txt") > 0; }));
        EXPECT_FALSE(Tip().shown);
    }
    // "code" given as a text counts as 0: the "cfg" was read.
    EXPECT_EQ(access().m_strNewsURL(), "n");
    // The third body carries an "ip" but no "code"; its address must not be left behind.
    EXPECT_EQ(access().m_ip(), "");
}

// With kMaxJsonDepth - 2 arrays the nesting is exactly the limit and still reads; one more array
// is too deep. A document that is too deep is dropped whole, including the "ip" that stands before
// the nesting.
TEST_F(LauncherConf, AnAnswerNestedTooDeepDoesNotRead) {
    // The object and "cfg" are two levels; the arrays under "x" add the rest.
    struct Case {
        int arrays;
        bool reads;
    };
    for (const Case& c : {Case{launcher::kMaxJsonDepth - 2, true}, Case{launcher::kMaxJsonDepth - 1, false},
                          Case{30000, false}}) {
        SCOPED_TRACE(c.arrays);
        std::string body = R"({"code":0,"ip":"1.1.1.1","cfg":{"NewsUrl":"n","x":)";
        // As many closing as opening brackets, then "cfg" and the outer object are closed, so the
        // text is well formed and depth alone decides.
        body += std::string(c.arrays, '[') + std::string(c.arrays, ']') + "}}";
        server().SetContent("/clientCfg/700vivo", body, "application/json");
        if (!launcher_) {
            StartLauncher();
        } else {
            server().ClearRequests();
            // The first pass filled both fields; left in place, they would look like values read
            // from the document that is too deep.
            access().m_ip().clear();
            access().m_strNewsURL().clear();
            access().LoadConf();
        }
        ASSERT_TRUE(RunUntil([&] { return server().RequestCount(ResPath() + "/MaxResVersion.txt") > 0; }));
        EXPECT_FALSE(Tip().shown);
        EXPECT_EQ(access().m_ip(), c.reads ? "1.1.1.1" : "");
        EXPECT_EQ(access().m_strNewsURL(), c.reads ? "n" : "");
    }
}

TEST_F(LauncherConf, ATransportFailureShowsTheRetryTip) {
    engine::LogCapture log;
    server().AddFault(Rule("/clientCfg/700vivo", Fault::NotFound));
    ready& r = StartLauncher();
    ASSERT_TRUE(WaitConfDone());
    // One load makes two requests, since the second client tries after the first has failed, but
    // it reports a single event 4.
    EXPECT_EQ(server().RequestCount("/clientCfg/700vivo"), 2u);  // both clients
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "LoadConf Error URL " + r.strConfURL() + " "));
    auto events = Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().id, 4);
    EXPECT_EQ(events.back().failCode, "0");
    EXPECT_EQ(events.back().failMsg, "LoadConfFail");
    TipView tip = Tip();
    EXPECT_TRUE(tip.shown);
    EXPECT_TRUE(tip.single);
    EXPECT_EQ(tip.text, Text("LoadConfFail"));
    EXPECT_EQ(tip.ok, Text("Yes"));
    EXPECT_FALSE(LoadingShown());
    // While this flag is up LoadConf does nothing (see OneRequestAtATime), so it must be down for
    // the button to work.
    EXPECT_FALSE(access().IsLoadingLoadConf());

    // The button asks again; the new request hides the tip.
    server().ClearFaults();
    ServeConfig("700vivo", {{"code", 0}, {"cfg", json::object()}});
    PressOk();
    EXPECT_FALSE(Tip().shown);
    EXPECT_TRUE(LoadingShown());
    // The failure was answer 1, so the retry is answer 2, and event 3 comes only now.
    ASSERT_TRUE(WaitConfDone(2));
    EXPECT_EQ(Count(3), 1u);
    EXPECT_EQ(r.GetFullPlatform(), 705);
}

// The exchange itself succeeds but brings nothing to read. It ends like a failure for the player,
// while the log line stays reserved for transport errors.
TEST_F(LauncherConf, AnAnswerWithoutBodyShowsTheTipWithoutTheErrorLine) {
    engine::LogCapture log;
    server().AddFault(Rule("/clientCfg/700vivo", Fault::NotModified));
    StartLauncher();
    ASSERT_TRUE(WaitConfDone());
    EXPECT_EQ(EventIds().back(), 4);
    EXPECT_EQ(Tip().text, Text("LoadConfFail"));
    EXPECT_FALSE(log.Contains("LoadConf Error URL"));
}

TEST_F(LauncherConf, OneRequestAtATime) {
    ServeConfig("700vivo", {{"code", 0}, {"cfg", json::object()}});
    // The delay keeps the first request open while the two further calls come in.
    server().AddFault(Rule("/clientCfg/700vivo", Fault::Delay, -1, 0.5));
    StartLauncher();
    RunFrames(2);
    access().LoadConf();
    access().LoadConf();
    ASSERT_TRUE(WaitConfDone());
    // Extra frames after the answer, so that a call that was queued instead of dropped would have
    // time to send its request.
    RunFrames(30);
    EXPECT_EQ(server().RequestCount("/clientCfg/700vivo"), 1u);
    EXPECT_EQ(Count(2), 1u);
}

}  // namespace
