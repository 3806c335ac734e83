/*
 * Checks what the client's analytics wrapper leaves in the analytics SDK: event ids and labels,
 * super properties, account state and whether an event is still queued or already sent. The start
 * event is driven through the third-party wrapper, once by a simulated plugin answer and otherwise
 * by calling its success handler directly. Launcher events and plain forwards are called on the
 * wrapper's shared instance. Each check reads a copy of the SDK state, so a test has to take a new
 * one after further calls.
 */
#include "client_services/wrapper/analytics_wrapper.h"

#include "client_services/wrapper/third_party_wrapper.h"
#include "wrapper_fixture.h"

using ThirdParty::Wrapper::AnalyticsWrapper;
using ThirdParty::Wrapper::ThirdPartyWrapper;
using Json = analytics::Properties;

namespace {

// The event's own properties (super properties left out).
Json Own(const analytics::Event& e) {
    // Copies only keys that are present, so comparing the result with an expected object fails on
    // an unexpected fail code or message as well as on a missing one.
    Json out = Json::object();
    for (const char* k :
         {"client_event_id", "client_event_name", "client_event_fail_code", "client_event_fail_msg"})
        if (e.properties.contains(k)) out[k] = e.properties[k];
    return out;
}

}  // namespace

TEST_F(WrapperTest, PluginStartAnswerTracksEventOneOnceFlushedWithTheSuperProperties) {
    // Seeds properties that the start must wipe; if it merged instead of clearing, server_id and
    // the others would still be in the exact comparison below.
    analytics::Analytics::SetSuperProperties(
        {{"server_id", "7"}, {"server_name", "s7"}, {"nimbra_region", "cn"}});
    ThirdPartyWrapper::CreateNew();
    plugin_->Merge({{"answers", {{"InitSDK", {{{"message", "InitSDKResult"}, {"fields", {"1"}}}}}}}});
    ThirdPartyWrapper::CallJava("InitSDK", {std::string(), false});
    // The plugin's answer is not expected within CallJava itself; the frames let it arrive and set
    // off the event.
    Frames(2);

    auto s = Analytics();
    EXPECT_TRUE(s.queued.empty());  // flushed at once
    ASSERT_EQ(s.sent.size(), 1u);
    const auto& e = s.sent[0];
    EXPECT_EQ(e.name, "client_start");
    EXPECT_EQ(Own(e), (Json{{"client_event_id", "1"}, {"client_event_name", "启动APP"}}));
    // Cleared first, then exactly these three; the server properties are gone.
    EXPECT_EQ(s.super_properties,
              (Json{{"os", "android"}, {"distro", "quennet_official"}, {"variant", "cn"}}));
    EXPECT_EQ(s.auto_track, analytics::ALL);
    EXPECT_FALSE(analytics::Analytics::LogEnabled());
}

// An empty variant is still a value and has to be stored as "". If the key were left out, the
// lookup would give a JSON null, which does not equal "". Nothing holds back a repeated start
// either: two success calls send two events, both with id 1.
TEST_F(WrapperTest, EmptyVariantIsSetAndTwoStartsTrackEventOneTwice) {
    sdk_->SetValue("variant", "");
    ThirdPartyWrapper& w = ThirdPartyWrapper::CreateNew();
    w.InitSDKSuccess();
    w.InitSDKSuccess();
    auto s = Analytics();
    EXPECT_EQ(s.super_properties["variant"], "");
    EXPECT_EQ(s.sent.size(), 2u);
    for (auto& e : s.sent) EXPECT_EQ(e.properties["client_event_id"], "1");
}

// The exception from GetDistro costs the whole set of super properties: it ends up empty, not
// partly filled. The start event is still sent, and the log gets a single warning carrying the
// exception's text.
TEST_F(WrapperTest, ABridgeErrorWhileBuildingTheSuperPropertiesIsAWarningAndTrackingGoesOn) {
    ThirdPartyWrapper& w = ThirdPartyWrapper::CreateNew();
    sdk_->SetThrow("GetDistro", "bridge down");
    engine::LogCapture log;
    w.InitSDKSuccess();
    auto warnings = log.Lines(engine::LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("bridge down"), std::string::npos);
    auto s = Analytics();
    EXPECT_EQ(s.super_properties, Json::object());
    EXPECT_EQ(s.sent.size(), 1u);
}

// The cases share one SDK state and run in order. Event 4 is the first to stay queued; by event 10
// eight events are waiting, as event 9 is reported twice. Event 11 then flushes them all, and
// event 12 is left in the queue.
TEST_F(WrapperTest, LauncherEventsCarryTheirIdsLabelsCodesAndFlushAfterOneTwoThreeAndEleven) {
    auto& a = AnalyticsWrapper::Instance();
    // Pairs a report call with the exact properties it must produce and whether it empties the
    // queue. For event 9, a code of -99 is written as the text "-99", while -1 leaves the fail
    // code out.
    struct Case {
        std::function<void()> report;
        Json own;
        bool flushed;
    } cases[] = {
        {[&] { a.LoadConfStart(); },
         {{"client_event_id", "2"}, {"client_event_name", "下载资源文件开始"}},
         true},
        {[&] { a.LoadConfDone(); },
         {{"client_event_id", "3"}, {"client_event_name", "下载资源文件完成"}},
         true},
        {[&] { a.LoadConfFail(); },
         {{"client_event_id", "4"},
          {"client_event_name", "下载资源文件失败"},
          {"client_event_fail_code", "0"},
          {"client_event_fail_msg", "LoadConfFail"}},
         false},
        {[&] { a.UpdateResStart(); },
         {{"client_event_id", "5"}, {"client_event_name", "资源热更，开始"}},
         false},
        {[&] { a.UpdateResFail(); },
         {{"client_event_id", "6"}, {"client_event_name", "资源热更，失败"}},
         false},
        {[&] { a.UpdateResDownload(); },
         {{"client_event_id", "7"}, {"client_event_name", "资源热更，下载开始"}},
         false},
        {[&] { a.UpdateResDownloadDone(); },
         {{"client_event_id", "8"}, {"client_event_name", "资源热更，下载完成"}},
         false},
        {[&] { a.UpdateResCompressFail(-99); },
         {{"client_event_id", "9"},
          {"client_event_name", "资源热更，解压失败"},
          {"client_event_fail_code", "-99"}},
         false},
        {[&] { a.UpdateResCompressFail(-1); },
         {{"client_event_id", "9"}, {"client_event_name", "资源热更，解压失败"}},
         false},
        {[&] { a.UpdateResSuccess(); },
         {{"client_event_id", "10"}, {"client_event_name", "资源热更，完成"}},
         false},
        {[&] { a.LoadingStart(); }, {{"client_event_id", "11"}, {"client_event_name", "资源加载开始"}}, true},
        {[&] { a.LoadingCodeStart(); },
         {{"client_event_id", "12"}, {"client_event_name", "加载程序资源开始"}},
         false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.own.dump());
        c.report();
        auto s = Analytics();
        EXPECT_EQ(s.queued.empty(), c.flushed);
        // The newest event is last in whichever list it landed in. A flush also sends older queued
        // events, so the front of sent would be the wrong one.
        const auto& last = c.flushed ? s.sent.back() : s.queued.back();
        EXPECT_EQ(last.name, "client_start");
        EXPECT_EQ(Own(last), c.own);
    }
    // The comma of events 5 to 10 is the full-width one.
    EXPECT_NE(std::string("资源热更，开始").find("\xEF\xBC\x8C"), std::string::npos);
}

TEST_F(WrapperTest, GuardedForwardsReachTheDefaultInstance) {
    auto& a = AnalyticsWrapper::Instance();
    // k is added and removed before j is added, so the set must end up as exactly {"j": 2}.
    a.SetSuperProperties({{"k", 1}});
    a.UnsetSuperProperty("k");
    a.SetSuperProperties({{"j", 2}});
    a.Login("acc-1");
    a.UserSet({{"level", 3}});
    a.Track("custom", {{"x", true}});
    a.Flush();
    a.CalibrateTime(1234);
    auto s = Analytics();
    EXPECT_EQ(s.super_properties, (Json{{"j", 2}}));
    EXPECT_EQ(s.account_id, "acc-1");
    EXPECT_EQ(s.sent.size(), 2u);
    EXPECT_EQ(analytics::Analytics::CalibratedTime(), 1234);
    a.Logout();
    a.ClearSuperProperties();
    // The earlier s is a copy and would still show the account and j, so the state is read again.
    // After Logout the account id holds no value at all, which differs from an empty text.
    s = Analytics();
    EXPECT_FALSE(s.account_id);
    EXPECT_EQ(s.super_properties, Json::object());
    // Set on the SDK directly and read back through the wrapper, which shows that the wrapper asks
    // the SDK's current instance.
    analytics::Analytics::SetDistinctId("device-9");
    EXPECT_EQ(a.GetDistinctId(), "device-9");
}
