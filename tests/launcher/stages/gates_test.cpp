// The maintenance and login-notice gates: the server clock, the white lists,
// the review version, the countdown texts and the two windows in the flow.
#include "client_services/base_util.h"
#include "stages_fixture.h"

namespace {

using content_server::Fault;
using launcher::DateTime;
using nlohmann::json;
using Ticks = DateTime::Ticks;

constexpr int64_t kSecond = DateTime::kTicksPerSecond;

// A configuration date: year/month/day hour:minute:second in local time.
std::string DateText(const DateTime& t) {
    return std::to_string(t.Year()) + "/" + std::to_string(t.Month()) + "/" + std::to_string(t.Day()) + " " +
           std::to_string(t.Hour()) + ":" + std::to_string(t.Minute()) + ":" + std::to_string(t.Second());
}

class LauncherGates : public LauncherStagesTest {
  protected:
    void SetUp() override {
        LauncherStagesTest::SetUp();
        WriteContent(ResPath() + "/MaxResVersion.txt", "1.4.2,1000");
    }
    // A quiet launcher (platform 100: no request) whose gate functions a test calls itself.
    ready& QuietLauncher() {
        SetPlatform(ready::PLATFORM_CODE_GENERAL);
        ready& r = StartLauncher();
        RunFrames(3);
        return r;
    }
    void PinClock(const DateTime& local) {
        int64_t utc = local.ToUniversalTime().ticks();
        engine::DateTime::SetClock([utc] { return utc; });
    }
    size_t ConfRequests() const { return server().RequestCount("/clientCfg/700vivo"); }
    bool ResourceStepReached() const { return server().RequestCount(ResPath() + "/MaxResVersion.txt") > 0; }
};

TEST_F(LauncherGates, ServerClockRunsFromTheLastAnswer) {
    ready& r = QuietLauncher();
    const DateTime now = DateTime::FromParts(2024, 5, 1, 10, 0, 0, 0, launcher::DateTimeKind::Local);
    PinClock(now);
    auto a = access();
    a.dateTimeServerRecv() = DateTime::FromParts(2030, 1, 1, 0, 0, 0);
    a.dateTimeServerLocal() = now + Ticks(-90 * kSecond);
    EXPECT_EQ(r.GetSDKServerTime(), DateTime::FromParts(2030, 1, 1, 0, 1, 30));
}

TEST_F(LauncherGates, CountdownTexts) {
    ready& r = QuietLauncher();
    const DateTime now = DateTime::FromParts(2024, 5, 1, 10, 0, 0, 0, launcher::DateTimeKind::Local);
    PinClock(now);
    auto a = access();
    a.dateTimeServerRecv() = now;
    a.dateTimeServerLocal() = now;
    struct Case {
        int64_t left;  // ticks
        bool running;
        std::string expected;
    };
    auto fmt = [&](const char* key, launcher::FormatArgs args) { return r.FormatStringByKey(key, args); };
    const int64_t d = 86400 * kSecond, h = 3600 * kSecond, m = 60 * kSecond;
    const Case cases[] = {
        {8 * d, true, ""},
        {168 * h, true, ""},
        {168 * h - 1, true, fmt("MaintainTimeDay", {6, 23, 59, 59})},
        {6 * d + 23 * h + 10 * m + 5 * kSecond, true, fmt("MaintainTimeDay", {6, 23, 10, 5})},
        {1 * h, true, fmt("MaintainTimeHour", {1, 0, 0})},
        {61 * kSecond, true, fmt("MaintainTimeMinute", {1, 1})},
        {59 * kSecond + kSecond / 2, true, fmt("MaintainTimeSecond", {59})},
        {0, true, fmt("MaintainTimeSecond", {0})},
        {-1, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left);
        a.MaintainEnd() = now + Ticks(c.left);
        EXPECT_EQ(a.UpdateMaintainWindowsTime(), c.running);
        EXPECT_EQ(LabelText("UI Root/Maintain/lblMaintainTime"), c.expected);
    }
}

TEST_F(LauncherGates, WhiteLists) {
    ready& r = QuietLauncher();
    auto a = access();
    a.m_lstWhiteListIP() = {"", "FE80::1", "10.0.0.2 "};
    a.m_lstWhiteListAccount() = {"", "Acc-7"};
    struct Case {
        const char* ip;
        const char* account;  // nullptr: none stored
        bool listed;
    };
    const Case cases[] = {
        {"fe80::1", nullptr, true}, {"FE80::1", nullptr, true}, {"10.0.0.2", nullptr, false},
        {"", nullptr, false},       {"", "Acc-7", true},        {"", "acc-7", false},
        {"1.1.1.1", "Acc-7", true}, {"1.1.1.1", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ip) + " / " + (c.account ? c.account : "none"));
        a.m_ip() = c.ip;
        if (c.account)
            ThirdParty::BaseUtil::SaveEncryptString(ready::DUNMOSSACCOUNTID, std::string(c.account));
        else
            ThirdParty::BaseUtil::SetString(ready::DUNMOSSACCOUNTID, "");
        EXPECT_EQ(r.IsWhiteList(), c.listed);
    }
}

TEST_F(LauncherGates, MaintenanceAndNoticeRules) {
    ready& r = QuietLauncher();
    const DateTime now = DateTime::FromParts(2024, 5, 1, 10, 0, 0, 0, launcher::DateTimeKind::Local);
    PinClock(now);
    auto a = access();
    a.dateTimeServerRecv() = now;
    a.dateTimeServerLocal() = now;
    const DateTime before = now + Ticks(-3600 * kSecond), after = now + Ticks(3600 * kSecond);

    struct Case {
        const char* name;
        bool maintain;
        DateTime start, end;
        bool whiteListed, confirmed, review;
        bool expected;
    };
    const Case cases[] = {
        {"inside the window", true, before, after, false, false, false, true},
        {"at its start", true, now, after, false, false, false, true},
        {"at its end", true, before, now, false, false, false, true},
        {"after it", true, before, now + Ticks(-1), false, false, false, false},
        {"switched off", false, before, after, false, false, false, false},
        {"review version", true, before, after, false, false, true, false},
        {"white-listed outside the window", true, after, after, true, false, false, true},
        {"white-listed and confirmed", true, before, after, true, true, false, false},
        {"confirmed but not listed", true, before, after, false, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        a.IsMaintain() = c.maintain;
        a.MaintainStart() = c.start;
        a.MaintainEnd() = c.end;
        a.m_ip() = "1.2.3.4";
        a.m_lstWhiteListIP() =
            c.whiteListed ? std::vector<std::string>{"1.2.3.4"} : std::vector<std::string>{};
        a.IsConfirmMaintain() = c.confirmed;
        a.m_strReviewAppVersion() = c.review ? AppVersion() : "9.9.9";
        EXPECT_EQ(r.IsNeedSDKMaintain(), c.expected);
        EXPECT_EQ(a.HasMaintainTimer(), c.expected);
        EXPECT_EQ(r.IsReviewStoreVersion(), c.review);
    }

    a.m_strReviewAppVersion() = "";
    a.IsLoginBox() = true;
    a.LoginBoxStart() = before;
    a.LoginBoxEnd() = after;
    EXPECT_TRUE(r.IsNeedSDKLoginBox());
    a.LoginBoxEnd() = now;
    EXPECT_TRUE(r.IsNeedSDKLoginBox());
    a.LoginBoxStart() = after;  // later than its end: never
    a.LoginBoxEnd() = before;
    EXPECT_FALSE(r.IsNeedSDKLoginBox());
    a.LoginBoxStart() = before;
    a.LoginBoxEnd() = after;
    a.m_strReviewAppVersion() = AppVersion();
    EXPECT_FALSE(r.IsNeedSDKLoginBox());
}

TEST_F(LauncherGates, MaintenanceWindowHoldsThePlayerAndEachPressAsksAgain) {
    const DateTime now = DateTime::Now();
    ServeConfig("700vivo", {{"code", 0},
                            {"ip", "9.9.9.9"},
                            {"cfg",
                             {{"IsMaintain", "1"},
                              {"MaintainContent", "Back soon\\nsorry"},
                              {"MaintainStart", DateText(now + Ticks(-3600 * kSecond))},
                              {"MaintainEnd", DateText(now + Ticks(2 * 3600 * kSecond))}}}});
    ready& r = StartLauncher();
    ASSERT_TRUE(RunUntil([&] { return ObjectActive("UI Root/Maintain"); }));
    EXPECT_FALSE(LoadingShown());
    EXPECT_EQ(LabelText("UI Root/Maintain/Scroll/lblMaintainContent"), "Back soon\nsorry");
    EXPECT_EQ(LabelText("UI Root/Maintain/btnMaintainsYES/txt"), Text("Refresh"));
    EXPECT_NE(LabelText("UI Root/Maintain/lblMaintainTime").find("1"), std::string::npos);
    EXPECT_TRUE(access().HasMaintainTimer());

    // Two presses during one request: one request.
    r.OnBtnClickMaintainYES();
    r.OnBtnClickMaintainYES();
    EXPECT_TRUE(access().IsConfirmMaintain());
    ASSERT_TRUE(RunUntil([&] { return ConfRequests() == 2 && !access().IsLoadingLoadConf(); }));
    RunFrames(5);
    EXPECT_EQ(ConfRequests(), 2u);
    // Not on a white list: the confirmation changes nothing.
    EXPECT_TRUE(ObjectActive("UI Root/Maintain"));
    EXPECT_FALSE(ResourceStepReached());
}

TEST_F(LauncherGates, AWhiteListedPlayerIsLetThroughOnceConfirmed) {
    const DateTime now = DateTime::Now();
    ServeConfig("700vivo", {{"code", 0},
                            {"ip", "9.9.9.9"},
                            {"cfg",
                             {{"IsMaintain", "1"},
                              {"WhiteListIP", "9.9.9.9"},
                              {"MaintainStart", DateText(now + Ticks(3600 * kSecond))},
                              {"MaintainEnd", DateText(now + Ticks(2 * 3600 * kSecond))}}}});
    ready& r = StartLauncher();
    ASSERT_TRUE(RunUntil([&] { return ObjectActive("UI Root/Maintain"); }));
    EXPECT_EQ(LabelText("UI Root/Maintain/btnMaintainsYES/txt"), Text("Yes"));
    r.OnBtnClickMaintainYES();
    ASSERT_TRUE(RunUntil([&] { return ResourceStepReached(); }));
    EXPECT_FALSE(ObjectActive("UI Root/Maintain"));
    EXPECT_FALSE(access().HasMaintainTimer());
}

TEST_F(LauncherGates, TheEndOfTheCountdownFetchesTheConfigurationAgain) {
    const DateTime now = DateTime::Now();
    ServeConfig("700vivo", {{"code", 0},
                            {"cfg",
                             {{"IsMaintain", "1"},
                              {"MaintainStart", DateText(now + Ticks(-3600 * kSecond))},
                              {"MaintainEnd", DateText(now + Ticks(2 * kSecond))}}}});
    StartLauncher();
    ASSERT_TRUE(RunUntil([&] { return ObjectActive("UI Root/Maintain"); }));
    ServeConfig("700vivo", {{"code", 0}, {"cfg", json::object()}});
    ASSERT_TRUE(RunUntil([&] { return ConfRequests() == 2; }, 10));
    ASSERT_TRUE(RunUntil([&] { return ResourceStepReached(); }));
    EXPECT_FALSE(ObjectActive("UI Root/Maintain"));
    EXPECT_FALSE(access().HasMaintainTimer());
}

TEST_F(LauncherGates, LoginNoticeShowsUntilConfirmedAndNotAgainInTheSameRun) {
    const DateTime now = DateTime::Now();
    json cfg = {{"IsLoginBox", "1"},
                {"LoginBoxContent", "Hello<br>there"},
                {"LoginBoxStart", DateText(now + Ticks(-3600 * kSecond))},
                {"LoginBoxEnd", DateText(now + Ticks(3600 * kSecond))}};
    ServeConfig("700vivo", {{"code", 0}, {"cfg", cfg}});
    ready& r = StartLauncher();
    ASSERT_TRUE(RunUntil([&] { return ObjectActive("UI Root/LoginBox"); }));
    EXPECT_FALSE(LoadingShown());
    EXPECT_EQ(LabelText("UI Root/LoginBox/Scroll/lblLoginBoxContent"), "Hello\nthere");
    EXPECT_EQ(LabelText("UI Root/LoginBox/btnLoginBoxYES/txt"), Text("Yes"));
    RunFrames(10);
    EXPECT_FALSE(ResourceStepReached());

    r.OnBtnClickLoginBoxYES();
    EXPECT_FALSE(ObjectActive("UI Root/LoginBox"));
    ASSERT_TRUE(RunUntil([&] { return ResourceStepReached(); }));
    EXPECT_EQ(ConfRequests(), 1u);  // no new request

    // A later answer in the same run does not show it again.
    server().ClearRequests();
    access().LoadConf();
    ASSERT_TRUE(RunUntil([&] { return ResourceStepReached(); }));
    EXPECT_FALSE(ObjectActive("UI Root/LoginBox"));
}

TEST_F(LauncherGates, AReviewBuildSeesNeitherWindow) {
    const DateTime now = DateTime::Now();
    ServeConfig("700vivo", {{"code", 0},
                            {"cfg",
                             {{"ReviewAppVersion", AppVersion()},
                              {"IsMaintain", "1"},
                              {"MaintainStart", DateText(now + Ticks(-3600 * kSecond))},
                              {"MaintainEnd", DateText(now + Ticks(3600 * kSecond))},
                              {"IsLoginBox", "1"},
                              {"LoginBoxStart", DateText(now + Ticks(-3600 * kSecond))},
                              {"LoginBoxEnd", DateText(now + Ticks(3600 * kSecond))}}}});
    StartLauncher();
    ASSERT_TRUE(RunUntil([&] { return ResourceStepReached(); }));
    EXPECT_FALSE(ObjectActive("UI Root/Maintain"));
    EXPECT_FALSE(ObjectActive("UI Root/LoginBox"));
    EXPECT_FALSE(access().HasMaintainTimer());
}

TEST_F(LauncherGates, AFailedRefreshShowsTheConfigurationTipOverTheWindow) {
    const DateTime now = DateTime::Now();
    ServeConfig("700vivo", {{"code", 0},
                            {"cfg",
                             {{"IsMaintain", "1"},
                              {"MaintainStart", DateText(now + Ticks(-3600 * kSecond))},
                              {"MaintainEnd", DateText(now + Ticks(3600 * kSecond))}}}});
    ready& r = StartLauncher();
    ASSERT_TRUE(RunUntil([&] { return ObjectActive("UI Root/Maintain"); }));
    server().AddFault(Rule("/clientCfg/700vivo", Fault::NotFound));
    r.OnBtnClickMaintainYES();
    ASSERT_TRUE(RunUntil([&] { return Tip().shown; }));
    EXPECT_EQ(Tip().text, Text("LoadConfFail"));
    EXPECT_TRUE(ObjectActive("UI Root/Maintain"));
}

}  // namespace
