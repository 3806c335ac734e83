#include <gtest/gtest.h>

#include "NimbraSDK/nimbra_sdk.h"
#include "NimbraSDK/platform/native.h"
#include "sdk_fixture.h"

using namespace Nimbra;
using Json = nlohmann::ordered_json;

namespace {

template <typename T>
struct Recorder {
    std::vector<ResultPtr<T>> results;
    ResultCallback<T> Callback() {
        return [this](ResultPtr<T> r) { results.push_back(std::move(r)); };
    }
};

struct DsnConfiguration : crashreport::OptionsConfiguration {
    void Configure(crashreport::Options& o) override { o.Dsn = "https://k@crash.example.test/1"; }
};

void StartBothSdks() {
    analytics::Analytics::Init("app", "https://rx.example.test");
    crashreport::CrashReport::RegisterOptionsConfiguration(
        "dsn", [] { return std::make_unique<DsnConfiguration>(); });
    crashreport::SdkSettings s;
    s.options_configuration = "dsn";
    crashreport::CrashReport::Init(s);
    ASSERT_TRUE(crashreport::CrashReport::IsRunning());
}

}  // namespace

class BridgeTest : public SdkTest {
  protected:
    void SetUp() override {
        SdkTest::SetUp();
        MakeReceiver();
    }
};

TEST_F(BridgeTest, AnswersArriveOnALaterFrameThroughTheReceiver) {
    Recorder<PurchaseResult> rec;
    PurchaseOptions options;
    options.orderToken = "token-1";
    NimbraSDK::Purchase(options, rec.Callback());
    ASSERT_EQ(sdk_->CallsOf("Purchase").size(), 1u);
    EXPECT_EQ(Arg(sdk_->CallsOf("Purchase")[0], 0), R"({"orderToken":"token-1"})");
    EXPECT_TRUE(rec.results.empty()) << "the bridge does not wait";
    engine_->Step(1.0 / 60);
    ASSERT_EQ(rec.results.size(), 1u);
    EXPECT_TRUE(rec.results[0]->IsSuccess());
    EXPECT_EQ(rec.results[0]->Data()->orderId, "sim-order-0001");
}

TEST_F(BridgeTest, FailureAnswerReachesTheCallback) {
    sdk_->SetAnswer(
        "Login",
        Json{{"succeed", false},
             {"error", {{"error", "USER_CANCELLED"}, {"message", "closed"}, {"detailMessage", "d"}}}});
    Recorder<LoginResult> rec;
    NimbraSDK::Login(rec.Callback());
    engine_->Step(1.0 / 60);
    ASSERT_EQ(rec.results.size(), 1u);
    EXPECT_FALSE(rec.results[0]->IsSuccess());
    EXPECT_EQ(rec.results[0]->Error()->Code(), ErrorCode::UserCancelled);
    EXPECT_EQ(rec.results[0]->Error()->Message(), "closed");
}

TEST_F(BridgeTest, SecondCallReplacesTheSlotAndRepeatsCallItAgain) {
    sdk_->SetAnswer("Login", Json{{"none", true}});
    Recorder<LoginResult> first, second;
    NimbraSDK::Login(first.Callback());
    NimbraSDK::Login(second.Callback());
    const std::string ok = R"({"loginInfo":{"nimbraId":"a1","identityToken":"t"}})";
    Answer("_LoginSucceed", ok);
    EXPECT_TRUE(first.results.empty());
    ASSERT_EQ(second.results.size(), 1u);
    Answer("_LoginSucceed", ok);
    EXPECT_EQ(second.results.size(), 2u);
    EXPECT_NE(second.results[0], second.results[1]) << "a new result per answer";
}

TEST_F(BridgeTest, LoginSideEffectsHappenEvenWithAnEmptyCallback) {
    StartBothSdks();
    sdk_->SetAnswer("Login", Json{{"none", true}});
    NimbraSDK::Login(nullptr);
    Answer("_LoginSucceed", R"({"loginInfo":{"nimbraId":"acc-7","identityToken":"t"}})");
    EXPECT_EQ(analytics::Analytics::State()->account_id, "acc-7");
    EXPECT_EQ(crashreport::CrashReport::CurrentScope().UserId(), "acc-7");
}

TEST_F(BridgeTest, LoginWithoutAccountIdOrUnreadableSkipsSideEffects) {
    StartBothSdks();
    Recorder<LoginResult> rec;
    sdk_->SetAnswer("Login", Json{{"none", true}});
    NimbraSDK::Login(rec.Callback());
    engine::LogCapture log;
    for (const char* text : {"{", "null", "{}", R"({"loginInfo":null})", R"({"loginInfo":{}})"})
        Answer("_LoginSucceed", text);
    ASSERT_EQ(rec.results.size(), 5u);
    EXPECT_EQ(rec.results[0], nullptr) << "unreadable: no result, still called";
    EXPECT_TRUE(rec.results[1]->IsSuccess());
    EXPECT_EQ(rec.results[1]->Data(), nullptr);
    EXPECT_EQ(log.Count("NimbraSDKResult.CreateSuccessFromJson failed"), 1u);
    EXPECT_FALSE(analytics::Analytics::State()->account_id);
    EXPECT_FALSE(crashreport::CrashReport::CurrentScope().UserId());
}

TEST_F(BridgeTest, LogoutLogsOutOfAnalyticsFirstEvenWhenTheTextDoesNotRead) {
    StartBothSdks();
    analytics::Analytics::Login("acc-1");
    crashreport::CrashReport::ConfigureScope([](crashreport::Scope& s) { s.SetUserId("acc-1"); });
    sdk_->SetAnswer("Logout", Json{{"none", true}});
    Recorder<LogoutResult> rec;
    NimbraSDK::Logout(rec.Callback());
    engine::LogCapture log;
    Answer("_LogoutSucceed", "not json");
    EXPECT_FALSE(analytics::Analytics::State()->account_id);
    EXPECT_EQ(crashreport::CrashReport::CurrentScope().UserId(), "acc-1") << "left as login set it";
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "<TARGET> $LogoutResult"));
    ASSERT_EQ(rec.results.size(), 1u);
    EXPECT_EQ(rec.results[0], nullptr);
}

TEST_F(BridgeTest, AnswersWithoutACallbackAreReadAndDropped) {
    engine::LogCapture log;
    Answer("_QuitSucceed", "{}");
    Answer("_QuitFailed", R"({"error":"E"})");
    EXPECT_TRUE(log.Lines(engine::LogLevel::Error).empty());
    EXPECT_TRUE(log.Lines(engine::LogLevel::Warning).empty());
}

TEST_F(BridgeTest, UnreadableFailureAnswerReachesTheEngineLogNotTheCallback) {
    sdk_->SetAnswer("Purchase", Json{{"none", true}});
    Recorder<PurchaseResult> rec;
    NimbraSDK::Purchase(PurchaseOptions(), rec.Callback());
    engine::LogCapture log;
    Answer("_PurchaseFailed", "{{");
    EXPECT_TRUE(rec.results.empty());
    ASSERT_EQ(log.Lines(engine::LogLevel::Error).size(), 1u);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "_PurchaseFailed"));
    // The slot is unchanged: a later good answer still reaches the callback.
    Answer("_PurchaseSucceed", R"({"orderId":"o"})");
    EXPECT_EQ(rec.results.size(), 1u);
}

TEST_F(BridgeTest, ArgumentsOfTheCalls) {
    TapTapShareOptions tap;
    tap.title = "t";
    tap.imageUriList = std::vector<std::string>{"content://1"};
    NimbraSDK::Share(tap, nullptr);
    auto share = sdk_->CallsOf("Share").at(0);
    EXPECT_EQ(Arg(share, 0), "TapTapShareOptions");
    EXPECT_EQ(Arg(share, 1), R"({"title":"t","contents":null,"imageUriList":["content://1"]})");

    ShowAdOptions ad;
    ad.placementId = "placement-9";
    NimbraSDK::ShowAd(ad, nullptr);
    EXPECT_EQ(Arg(sdk_->CallsOf("ShowAd").at(0), 0), "placement-9");
    PreloadAdOptions pre;  // no placement id: Java gets null
    NimbraSDK::PreloadAd(pre, nullptr);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(sdk_->CallsOf("PreloadAd").at(0).args.at(0)));

    NimbraSDK::IsFeatureAvailable(Feature::QUIT);
    EXPECT_EQ(std::get<int32_t>(sdk_->CallsOf("IsFeatureAvailable").at(0).args.at(0)), 1);
    NimbraSDK::OpenGameUrl(GameUrl::FANGCHENMI);
    EXPECT_EQ(std::get<int32_t>(sdk_->CallsOf("OpenGameUrl").at(0).args.at(0)), 4);
    NimbraSDK::UpdateGame(nullptr);
    EXPECT_EQ(Arg(sdk_->CallsOf("UpdateGame").at(0), 0), "{}");
    Platform::Native::UpdateGame(UpdateGameOptions(), nullptr);
    EXPECT_EQ(Arg(sdk_->CallsOf("UpdateGame").at(1), 0), "{}");

    RoleInfo role;
    role.roleId = "r";
    NimbraSDK::ReportCreateRole(role);
    NimbraSDK::ReportEnterGame(role);
    EXPECT_EQ(Arg(sdk_->CallsOf("ReportCreateRole").at(0), 0), role.ToJson());
    EXPECT_EQ(Arg(sdk_->CallsOf("ReportEnterGame").at(0), 0), role.ToJson());

    NimbraSDK::OnKickOut(nullptr);
    NimbraSDK::OpenAppSettings();
    NimbraSDK::ContactSupport();
    NimbraSDK::QuennetAccount::ManageAccount();
    NimbraSDK::QuennetAccount::ChangePassword();
    NimbraSDK::QuennetAccount::DeleteAccount();
    for (const char* m : {"RegisterKickOut", "OpenAppSettings", "ContactSupport", "ManageAccount",
                          "ChangePassword", "DeleteAccount"}) {
        ASSERT_EQ(sdk_->CallsOf(m).size(), 1u) << m;
        EXPECT_TRUE(sdk_->CallsOf(m)[0].args.empty()) << m;
    }
}

TEST_F(BridgeTest, ShowAdStatesCallTheStoredCallbackInOrder) {
    Recorder<ShowAdResult> rec;
    ShowAdOptions ad;
    ad.placementId = "p";
    NimbraSDK::ShowAd(ad, rec.Callback());
    engine_->StepFrames(4);
    ASSERT_EQ(rec.results.size(), 3u);
    EXPECT_EQ(rec.results[0]->Data()->status, ShowAdStatus::START);
    EXPECT_EQ(rec.results[1]->Data()->status, ShowAdStatus::REWARDED);
    EXPECT_EQ(rec.results[2]->Data()->status, ShowAdStatus::CLOSED);
}

TEST_F(BridgeTest, KickOutIsARegistrationHeardOncePerNotice) {
    Recorder<KickOutResult> rec;
    NimbraSDK::OnKickOut(rec.Callback());
    engine_->StepFrames(3);
    EXPECT_TRUE(rec.results.empty());
    sdk_->SendAnswer("KickOut", true, R"({"shouldExit":false})");
    sdk_->SendAnswer("KickOut", true, R"({"shouldExit":true})", 2);
    engine_->StepFrames(3);
    ASSERT_EQ(rec.results.size(), 2u);
    EXPECT_FALSE(rec.results[0]->Data()->shouldExit);
    EXPECT_TRUE(rec.results[1]->Data()->shouldExit);
}

TEST_F(BridgeTest, TextQueriesReturnWhatJavaReturns) {
    sdk_->SetValue("variant", "");
    sdk_->SetValue("subvariant", nullptr);
    EXPECT_EQ(NimbraSDK::GetDeviceId(), "sim-device-0001");
    EXPECT_EQ(NimbraSDK::GetDistro(), "quennet_official");
    EXPECT_EQ(NimbraSDK::GetVariant(), "");
    EXPECT_EQ(NimbraSDK::GetSubvariant(), std::nullopt);
    EXPECT_EQ(NimbraSDK::GetVersion(), "0.9.1");
    EXPECT_TRUE(sdk_->CallsOf("GetVersion").empty());
    EXPECT_EQ(NimbraSDK::GetVersionNative(), "2.4.0-sim");
    EXPECT_EQ(sdk_->CallsOf("GetVersion").size(), 1u);
    EXPECT_EQ(NimbraSDK::QuennetAccount::UserId(), std::nullopt);
    sdk_->SetFeature("CONTACT_SUPPORT", false);
    EXPECT_TRUE(NimbraSDK::IsFeatureAvailable(Feature::UPDATE_GAME));
    EXPECT_FALSE(NimbraSDK::IsFeatureAvailable(Feature::CONTACT_SUPPORT));
}

TEST_F(BridgeTest, LoginInfo) {
    EXPECT_EQ(NimbraSDK::GetLoginInfo(), nullptr) << "Java null";
    sdk_->SetValue("loginInfo", "null");
    EXPECT_EQ(NimbraSDK::GetLoginInfo(), nullptr) << "JSON null";
    sdk_->SetValue("loginInfo", Json{{"nimbraId", "n"}, {"identityToken", "t"}});
    ASSERT_TRUE(NimbraSDK::GetLoginInfo());
    EXPECT_EQ(NimbraSDK::GetLoginInfo()->identityToken, "t");
    engine::LogCapture log;
    sdk_->SetValue("loginInfo", "{oops");
    EXPECT_EQ(NimbraSDK::GetLoginInfo(), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "<TARGET> $LoginInfo"));

    // The simulated side remembers the account of a successful login.
    NimbraSDK::Login(nullptr);
    engine_->Step(1.0 / 60);
    EXPECT_EQ(NimbraSDK::GetLoginInfo()->nimbraId, "sim-account-0001");
    EXPECT_EQ(NimbraSDK::QuennetAccount::UserId(), "sim-account-0001");
}

TEST_F(BridgeTest, ShareTargets) {
    using Targets = std::optional<std::vector<ShareTarget>>;
    const Targets both = std::vector<ShareTarget>{ShareTarget::SYSTEM, ShareTarget::TAPTAP};
    EXPECT_EQ(NimbraSDK::GetAvailableShareTargets(), both);
    sdk_->SetValue("shareTargets", R"(["SYSTEM","TAPTAP"])");
    EXPECT_EQ(NimbraSDK::GetAvailableShareTargets(), both);
    sdk_->SetValue("shareTargets", "null");
    EXPECT_EQ(NimbraSDK::GetAvailableShareTargets(), std::nullopt);
    for (Json bad : {Json(), Json("{"), Json(R"(["NOPE"])"), Json(R"({"a":1})")}) {
        sdk_->SetValue("shareTargets", bad);
        EXPECT_THROW(NimbraSDK::GetAvailableShareTargets(), SerializationException) << bad.dump();
    }
}

namespace {
struct Flags : Serializable {
    std::optional<std::string> name;
    bool on = true;
    bool off = false;
    NIMBRA_RECORD_TABLE(Flags, NIMBRA_FIELD_KEY(Flags, "k_name", name), NIMBRA_FIELD_KEY(Flags, "k_on", on),
                        NIMBRA_FIELD_KEY(Flags, "k_off", off))
};
}  // namespace

TEST_F(BridgeTest, TypedParameters) {
    sdk_->SetValue("parameters", Json{{"k_name", "x"}, {"k_on", "false"}, {"k_off", "True"}, {"other", "1"}});
    auto p = Platform::Native::GetParameters<Flags>();
    EXPECT_EQ(p->name, "x");
    EXPECT_FALSE(p->on);
    EXPECT_TRUE(p->off);
    for (const char* empty : {"null", ""}) {
        sdk_->SetValue("parameters", empty);
        auto d = Platform::Native::GetParameters<Flags>();
        ASSERT_TRUE(d);
        EXPECT_FALSE(d->name);
        EXPECT_TRUE(d->on);
        EXPECT_FALSE(d->off);
    }
    for (Json bad : {Json(), Json("[1]"), Json("{x"), Json(R"({"k_on":{"a":1}})")}) {
        sdk_->SetValue("parameters", bad);
        EXPECT_THROW(Platform::Native::GetParameters<Flags>(), SerializationException) << bad.dump();
    }
    sdk_->SetValue("parameters", Json{{"k_on", "maybe"}});
    EXPECT_THROW(Platform::Native::GetParameters<Flags>(), SerializationException);

    // Keys are read back in the answer's order: of two that differ only in
    // letter case, the later one wins whichever of them is the exact match.
    for (auto [text, name] : {std::pair{R"({"k_name":"exact","K_NAME":"later"})", "later"},
                              std::pair{R"({"K_NAME":"first","k_name":"exact"})", "exact"}}) {
        sdk_->SetValue("parameters", text);
        EXPECT_EQ(Platform::Native::GetParameters<Flags>()->name, name) << text;
    }
}

TEST_F(BridgeTest, JavaErrorsReachTheCallerAfterTheSlotWasReplaced) {
    Recorder<QuitResult> rec;
    sdk_->SetAnswer("Quit", Json{{"none", true}});
    sdk_->SetThrow("Quit", "no activity");
    EXPECT_THROW(NimbraSDK::Quit(rec.Callback()), java::JavaException);
    Answer("_QuitSucceed", "{}");
    EXPECT_EQ(rec.results.size(), 1u) << "the new callback was stored";

    Recorder<PurchaseResult> purchase;
    PurchaseOptions bad;
    bad.orderToken = std::string("\xc3", 1);
    EXPECT_THROW(NimbraSDK::Purchase(bad, purchase.Callback()), SerializationException);
    EXPECT_TRUE(sdk_->CallsOf("Purchase").empty());
    Answer("_PurchaseSucceed", R"({"orderId":"o"})");
    EXPECT_EQ(purchase.results.size(), 1u);
}

TEST_F(BridgeTest, MissingJavaClassFailsEveryUse) {
    java::JavaVm::Reset();
    Platform::NativeAndroid::ResetStaticState();
    EXPECT_THROW(NimbraSDK::GetDeviceId(), java::JavaException);
    player::NimbraSdkAndroid::Install();
    EXPECT_THROW(NimbraSDK::GetDeviceId(), java::JavaException) << "the class reference is made once";
    engine::LogCapture log;
    Answer("_QuitSucceed", "{}");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "ClassNotFoundException"));
}

TEST_F(BridgeTest, AnswerWithoutReceiverIsDroppedWithAWarning) {
    engine_->Destroy(*engine_->Find("NimbraSDKAndroidBridge"));
    Recorder<QuitResult> rec;
    NimbraSDK::Quit(rec.Callback());
    engine::LogCapture log;
    engine_->Step(1.0 / 60);
    EXPECT_TRUE(rec.results.empty());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "NimbraSDKAndroidBridge"));
}

TEST_F(BridgeTest, EveryAnswerReachesItsHandler) {
    // Each of the 22 answers, sent by name as the Android side sends it, reaches
    // the handler of its own operation and kind: a success as a success, a
    // failure with the code it carried.
    std::vector<std::string> heard;
    auto hear = [&heard](std::string op) {
        return [&heard, op](auto r) {
            if (!r)
                heard.push_back(op + " no result");
            else if (r->IsSuccess())
                heard.push_back(op + (r->Data() ? " Succeed" : " Succeed without data"));
            else
                heard.push_back(op + " Failed " + r->Error()->Code().value_or("null"));
        };
    };
    sdk_->Merge(Json::parse(R"({"answers":{"Setup":{"none":true},"Login":{"none":true},"Logout":{"none":true},
        "Purchase":{"none":true},"PreloadAd":{"none":true},"ShowAd":{"none":true},"Share":{"none":true},
        "UpdateGame":{"none":true},"GetDownloadUrl":{"none":true},"Quit":{"none":true}}})"));
    Platform::Native::Setup(SetupOptions(), hear("Setup"));
    NimbraSDK::Login(hear("Login"));
    NimbraSDK::Logout(hear("Logout"));
    NimbraSDK::Purchase(PurchaseOptions(), hear("Purchase"));
    NimbraSDK::PreloadAd(PreloadAdOptions(), hear("PreloadAd"));
    NimbraSDK::ShowAd(ShowAdOptions(), hear("ShowAd"));
    NimbraSDK::OnKickOut(hear("KickOut"));
    NimbraSDK::Share(SystemShareOptions(), hear("Share"));
    NimbraSDK::UpdateGame(hear("UpdateGame"));
    NimbraSDK::GetDownloadUrl(hear("GetDownloadUrl"));
    NimbraSDK::Quit(hear("Quit"));
    engine_->Step(1.0 / 60);
    ASSERT_TRUE(heard.empty());

    engine::LogCapture log;
    std::vector<std::string> expected;
    for (const char* op : {"Setup", "Login", "Logout", "Purchase", "PreloadAd", "ShowAd", "KickOut", "Share",
                           "UpdateGame", "GetDownloadUrl", "Quit"}) {
        Answer(std::string("_") + op + "Succeed", "{}");
        expected.push_back(std::string(op) + " Succeed");
        Answer(std::string("_") + op + "Failed", std::string(R"({"error":"E_)") + op + R"("})");
        expected.push_back(std::string(op) + " Failed E_" + op);
    }
    EXPECT_EQ(heard, expected);
    EXPECT_TRUE(log.Lines(engine::LogLevel::Warning).empty()) << "every answer had a receiver and a handler";
    EXPECT_TRUE(log.Lines(engine::LogLevel::Error).empty());
}

TEST_F(BridgeTest, EveryOperationGoesToItsOwnSlot) {
    // Each answer pair reaches the callback of its own operation only.
    std::map<std::string, int> heard;
    auto count = [&heard](std::string op) { return [&heard, op](auto r) { heard[op] += r ? 1 : 100; }; };
    sdk_->Merge(Json::parse(R"({"answers":{"Setup":{"none":true},"Login":{"none":true},"Logout":{"none":true},
        "Purchase":{"none":true},"PreloadAd":{"none":true},"ShowAd":{"none":true},"Share":{"none":true},
        "UpdateGame":{"none":true},"GetDownloadUrl":{"none":true},"Quit":{"none":true}}})"));
    Platform::Native::Setup(SetupOptions(), count("Setup"));
    NimbraSDK::Login(count("Login"));
    NimbraSDK::Logout(count("Logout"));
    NimbraSDK::Purchase(PurchaseOptions(), count("Purchase"));
    NimbraSDK::PreloadAd(PreloadAdOptions(), count("PreloadAd"));
    NimbraSDK::ShowAd(ShowAdOptions(), count("ShowAd"));
    NimbraSDK::OnKickOut(count("KickOut"));
    SystemShareOptions share;
    NimbraSDK::Share(share, count("Share"));
    NimbraSDK::UpdateGame(count("UpdateGame"));
    NimbraSDK::GetDownloadUrl(count("GetDownloadUrl"));
    NimbraSDK::Quit(count("Quit"));
    for (const char* op : {"Setup", "Login", "Logout", "Purchase", "PreloadAd", "ShowAd", "KickOut", "Share",
                           "UpdateGame", "GetDownloadUrl", "Quit"}) {
        heard.clear();
        Answer(std::string("_") + op + "Succeed", "{}");
        Answer(std::string("_") + op + "Failed", "{}");
        EXPECT_EQ(heard, (std::map<std::string, int>{{op, 2}})) << op;
    }
}
