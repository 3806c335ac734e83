/*
 * Drives the singleton wrapper between the game and two simulated Android sides: the plugin, whose
 * answers come back as packed text, and the SDK bridge, whose answers come back through callbacks.
 * A typical test scripts an answer or a thrown error on the simulation, calls the wrapper, steps
 * some frames so that the answer can arrive, then checks state, callbacks and log lines. Creating
 * a wrapper starts the plugin and installs the process-wide certificate callback, so the fixture's
 * reset between tests matters here.
 */
#include "client_services/wrapper/third_party_wrapper.h"

#include <time.h>

#include "wrapper_fixture.h"

using player::GamePluginAndroid;
using ThirdParty::Wrapper::ThirdPartyWrapper;

namespace {

// Looks through both lists, because an event may still be queued or may already have been sent
// when a test asks. Counting one list alone would make the result depend on the timing of the
// upload.
size_t ClientStartEvents(const analytics::InstanceState& s) {
    size_t n = 0;
    for (auto* list : {&s.queued, &s.sent})
        for (auto& e : *list)
            if (e.name == "client_start") ++n;
    return n;
}

}  // namespace

TEST_F(WrapperTest, CreateNewStartsThePluginAndInstallsTheCheck) {
    ThirdPartyWrapper& w = ThirdPartyWrapper::CreateNew();
    EXPECT_EQ(&ThirdPartyWrapper::Instance(), &w);
    auto* obj = engine_->Find("ThirdPartyWrapper");
    ASSERT_NE(obj, nullptr);
    EXPECT_TRUE(obj->persistent());
    EXPECT_EQ(plugin_->CallsOf("InitUtils").size(), 1u);
    EXPECT_EQ(net::GetServerCertificateValidationCallback(),
              &ThirdPartyWrapper::MyRemoteCertificateValidationCallback);
    // Before a notch answer arrives the API level reads -1, which tells "not read yet" apart from
    // a real level such as 31.
    EXPECT_EQ(w.SDK_INT(), -1);
    EXPECT_FALSE(w.NotchFit());
    // A second CreateNew leaves two objects; Instance is the newer one.
    ThirdPartyWrapper& w2 = ThirdPartyWrapper::CreateNew();
    EXPECT_EQ(&ThirdPartyWrapper::Instance(), &w2);
    int named = 0;
    for (auto* o : engine_->Objects()) named += o->name() == "ThirdPartyWrapper";
    EXPECT_EQ(named, 2);
}

TEST_F(WrapperTest, WithoutThePluginTheStartLogsAndStillInstallsTheCheck) {
    // Removing the plugin that the fixture installed makes the class lookup fail during the start.
    // The failure must end in one logged error, and the certificate callback has to be installed
    // regardless.
    GamePluginAndroid::Uninstall();
    engine::LogCapture log;
    ThirdPartyWrapper::CreateNew();
    auto errors = log.Lines(engine::LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("CallJava ClassNotFoundException", 0), 0u) << errors[0];
    EXPECT_NE(net::GetServerCertificateValidationCallback(), nullptr);
}

TEST_F(WrapperTest, StartAnswerWithResultOneStartsTrackingOtherAnswersDoNothing) {
    ThirdPartyWrapper& w = ThirdPartyWrapper::CreateNew();
    engine::LogCapture log;
    // Four answers that must have no effect: a well-formed result other than 1, an empty text, a
    // field that is no number and a text that does not unpack. They must also stay out of the log,
    // hence the check for zero lines.
    for (const std::string& quiet : std::vector<std::string>{GamePluginAndroid::Pack({"2"}), "",
                                                             GamePluginAndroid::Pack({"x"}), "garbage"})
        w.InitSDKResult(quiet);
    EXPECT_EQ(ClientStartEvents(Analytics()), 0u);
    EXPECT_TRUE(log.Lines().empty());
    w.InitSDKResult(GamePluginAndroid::Pack({"1"}));
    EXPECT_EQ(ClientStartEvents(Analytics()), 1u);
}

TEST_F(WrapperTest, NotchAnswerStoresTheFieldsThenReadsTheApiLevel) {
    plugin_->SetValue("sdkInt", 31);
    ThirdPartyWrapper& w = ThirdPartyWrapper::CreateNew();
    // An empty answer on a fresh wrapper: no notch, and the level is read all the same.
    w.InitNotchFitModeResult("");
    EXPECT_FALSE(w.NotchFit());
    EXPECT_EQ(w.SDK_INT(), 31);
    // The level is changed before each answer, 31 to 32 and back to 31, so a matching SDK_INT
    // proves a new read and not a value kept from the previous answer.
    plugin_->SetValue("sdkInt", 32);
    // Spelled out by hand to show the packed form: "03" announces three fields, then come a
    // four-digit length and the text for each. "0001" takes "1" for the notch flag, "0003" takes
    // "120" for the width and "0002" takes "80" for the height.
    w.InitNotchFitModeResult(std::string("03") + "0001" + "1" + "0003" + "120" + "0002" + "80");
    EXPECT_TRUE(w.NotchFit());
    EXPECT_EQ(w.NotchFitWidth(), 120);
    EXPECT_EQ(w.NotchFitHeight(), 80);
    EXPECT_EQ(w.SDK_INT(), 32);
    plugin_->SetValue("sdkInt", 31);
    w.InitNotchFitModeResult("");
    EXPECT_FALSE(w.NotchFit());
    EXPECT_EQ(w.NotchFitWidth(), 0);
    EXPECT_EQ(w.NotchFitHeight(), 0);
    EXPECT_EQ(w.SDK_INT(), 31);

    // A failing read keeps the notch fields and the earlier level, with the error's full text.
    plugin_->SetValue("sdkInt", nullptr);
    engine::LogCapture log;
    // The notch fields are stored before the level is read, so the failing read comes too late to
    // affect them: the height becomes 9 while SDK_INT stays at the 31 of the answer before.
    w.InitNotchFitModeResult(GamePluginAndroid::Pack({"1", "7", "9"}));
    EXPECT_TRUE(w.NotchFit());
    EXPECT_EQ(w.NotchFitHeight(), 9);
    EXPECT_EQ(w.SDK_INT(), 31);
    auto errors = log.Lines(engine::LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("java::JavaException"), std::string::npos);
    EXPECT_NE(errors[0].find("SDK_INT"), std::string::npos);
}

TEST_F(WrapperTest, PluginAnswersArriveAsMessagesToTheWrapperObject) {
    plugin_->Merge({{"notch", {{"fit", true}, {"width", 88}, {"height", 44}}}, {"sdkInt", 30}});
    ThirdPartyWrapper& w = ThirdPartyWrapper::CreateNew();
    // The second argument belongs to the signature the plugin expects; with the string alone the
    // call fails. The answers are looked for after three frames, not straight after the call.
    ThirdPartyWrapper::CallJava("InitSDK", {std::string(), false});
    Frames(3);
    EXPECT_TRUE(w.NotchFit());
    EXPECT_EQ(w.NotchFitWidth(), 88);
    EXPECT_EQ(w.SDK_INT(), 30);
    EXPECT_EQ(ClientStartEvents(Analytics()), 1u);
}

TEST_F(WrapperTest, CleanUpThenInstanceMakesANewWrapperThatStartsThePluginAgain) {
    ThirdPartyWrapper::CleanUp();  // none yet: nothing
    EXPECT_EQ(engine_->Find("ThirdPartyWrapper"), nullptr);
    ThirdPartyWrapper& first = ThirdPartyWrapper::CreateNew();
    // This gives the first wrapper state that differs from a new one, a notch and a level of 33.
    // Without it the later checks for -1 and no notch could not tell a fresh wrapper from a reused
    // one.
    first.InitNotchFitModeResult(GamePluginAndroid::Pack({"1", "1", "1"}));
    EXPECT_EQ(first.SDK_INT(), 33);
    ThirdPartyWrapper::CleanUp();
    EXPECT_EQ(engine_->Find("ThirdPartyWrapper"), nullptr);
    // Instance creates a wrapper when none exists, and that path starts the plugin just as
    // CreateNew does, which the second InitUtils call shows.
    ThirdPartyWrapper& second = ThirdPartyWrapper::Instance();
    EXPECT_NE(engine_->Find("ThirdPartyWrapper"), nullptr);
    EXPECT_EQ(plugin_->CallsOf("InitUtils").size(), 2u);
    EXPECT_EQ(second.SDK_INT(), -1);
    EXPECT_FALSE(second.NotchFit());

    // The game code destroying the object inside a frame: the next use makes a new one at once.
    struct Destroyer : engine::Component {
        void Update() override {
            engine::GameObject::Destroy(*engine::GameObject::Find("ThirdPartyWrapper"));
            ThirdPartyWrapper::Instance();
        }
    };
    // One step runs Update once, so the count goes from two to three. A stale pointer to the
    // destroyed wrapper would leave it at two.
    engine_->CreateObject("game").AddComponent<Destroyer>();
    engine_->Step(1.0 / 60);
    EXPECT_EQ(plugin_->CallsOf("InitUtils").size(), 3u);
}

TEST_F(WrapperTest, CallJavaWithReturnConvertsOrGivesTheDefault) {
    EXPECT_EQ(ThirdPartyWrapper::CallJavaWithReturn<int32_t>("GetPlatform"), 700);
    EXPECT_FALSE(
        ThirdPartyWrapper::CallJavaWithReturn<std::optional<java::Bytes>>("LoadFile", {std::string("x")}));
    engine::LogCapture log;
    // From here on three calls fail in different ways: the method throws, the method does not
    // exist, and the arguments do not match its signature. Each costs one error line and gives the
    // default of the return type, 0 or an empty optional, instead of raising.
    plugin_->SetThrow("GetPlatform", "no platform");
    EXPECT_EQ(ThirdPartyWrapper::CallJavaWithReturn<int32_t>("GetPlatform"), 0);
    EXPECT_EQ(ThirdPartyWrapper::CallJavaWithReturn<std::optional<std::string>>("Missing"), std::nullopt);
    ThirdPartyWrapper::CallJava("InitSDK", {std::string()});  // wrong signature
    auto errors = log.Lines(engine::LogLevel::Error);
    ASSERT_EQ(errors.size(), 3u);
    for (auto& e : errors) EXPECT_EQ(e.rfind("CallJava ", 0), 0u) << e;
    EXPECT_NE(errors[0].find("no platform"), std::string::npos);
}

TEST_F(WrapperTest, CertificateCheckAcceptsOnlyWhenThereIsNoPolicyError) {
    using net::SslPolicyErrors;
    // The errors are bit flags, so the last case joins two of them. It guards against a check that
    // compares with single values and lets a combination through.
    struct Case {
        SslPolicyErrors errors;
        bool accepted;
    } cases[] = {
        {SslPolicyErrors::None, true},
        {SslPolicyErrors::RemoteCertificateNameMismatch, false},
        {SslPolicyErrors::RemoteCertificateChainErrors, false},
        {SslPolicyErrors::RemoteCertificateNotAvailable, false},
        {SslPolicyErrors::RemoteCertificateNameMismatch | SslPolicyErrors::RemoteCertificateChainErrors,
         false},
    };
    // Host, certificate and chain are the same for every case, so the result can differ only
    // through the errors argument.
    net::CertificateInfo cert{"CN=cdn.example", "CN=Test CA"};
    for (auto& c : cases)
        EXPECT_EQ(
            ThirdPartyWrapper::MyRemoteCertificateValidationCallback("cdn.example", cert, {cert}, c.errors),
            c.accepted)
            << static_cast<int>(c.errors);
}

TEST_F(WrapperTest, ChannelVariantAndFeaturesComeFromTheSdkBridge) {
    ThirdPartyWrapper& w = ThirdPartyWrapper::Instance();
    EXPECT_EQ(w.GetChannelName(), "quennet_official");
    EXPECT_EQ(w.GetChannelID(), w.GetChannelName());
    EXPECT_EQ(w.GetVariant(), "cn");
    EXPECT_TRUE(w.IsUpdateGameAvailable());
    // Switching the features off after the first query shows that the wrapper asks the bridge
    // again and does not keep the earlier answer.
    sdk_->SetFeature("UPDATE_GAME", false);
    sdk_->SetFeature("QUIT", false);
    EXPECT_FALSE(w.IsUpdateGameAvailable());
    EXPECT_FALSE(w.IsChannelHasExitDialog());
    // Unguarded: the bridge's Java error reaches the caller.
    sdk_->SetThrow("GetDistro", "gone");
    EXPECT_THROW(w.GetChannelName(), java::JavaException);
}

TEST_F(WrapperTest, DownloadUrlSuccessFailureAndErrors) {
    ThirdPartyWrapper& w = ThirdPartyWrapper::Instance();
    engine::LogCapture log;
    // The optional keeps two outcomes apart: a null url means the request succeeded without data,
    // an empty string means it failed.
    std::vector<std::optional<std::string>> got;
    // Records how many warnings existed at the moment of each callback, which is how the order of
    // callback and warning becomes visible.
    std::vector<size_t> warnings_at_call;
    auto action = [&](std::optional<std::string> url) {
        got.push_back(url);
        warnings_at_call.push_back(log.Lines(engine::LogLevel::Warning).size());
    };

    w.GetDownloadUrl(action);
    Frames(2);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], "https://download.sim.invalid/dunmoss.apk");

    sdk_->SetAnswer("GetDownloadUrl", {{"text", "null"}});  // a success without data
    w.GetDownloadUrl(action);
    Frames(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1], std::nullopt);

    sdk_->SetAnswer("GetDownloadUrl",
                    {{"succeed", false}, {"error", {{"error", "X"}, {"message", "no url"}}}});
    w.GetDownloadUrl(action);
    Frames(2);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2], "");
    EXPECT_EQ(warnings_at_call[2], 0u);  // the action ran before the warning
    EXPECT_EQ(log.Lines(engine::LogLevel::Warning),
              (std::vector<std::string>{"GetDownloadUrl failed: no url"}));

    sdk_->SetAnswer("GetDownloadUrl", {{"text", "{"}});  // a success that does not read
    w.GetDownloadUrl(action);
    Frames(2);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[3], "");
    // Still the one warning from the earlier failure: an answer that cannot be read reaches the
    // action as an empty string without adding a warning.
    EXPECT_EQ(log.Lines(engine::LogLevel::Warning).size(), 1u);

    sdk_->SetThrow("GetDownloadUrl", "bridge down");
    log.Clear();
    // No frames are stepped here. When the bridge throws, the action is called before
    // GetDownloadUrl returns, and the error line is written by then too.
    w.GetDownloadUrl(action);
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[4], "");
    EXPECT_EQ(log.Lines(engine::LogLevel::Error).size(), 1u);
    w.GetDownloadUrl(nullptr);  // no action: quiet apart from the error line
}

TEST_F(WrapperTest, UpdateGameRunsTheMatchingCallbackAndIsGuarded) {
    ThirdPartyWrapper& w = ThirdPartyWrapper::Instance();
    std::vector<std::string> calls;
    auto ok = [&] { calls.push_back("success"); };
    auto ko = [&] { calls.push_back("fail"); };
    w.UpdateGame(ok, ko);
    Frames(2);
    sdk_->SetAnswer("UpdateGame", {{"succeed", false}});
    w.UpdateGame(ok, ko);
    Frames(2);
    sdk_->SetAnswer("UpdateGame", {{"text", "{"}});  // no result: counted as a failure
    w.UpdateGame(ok, ko);
    Frames(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"success", "fail", "fail"}));

    // Runs both outcomes with null callbacks. Nothing is compared afterwards; the step passes if
    // neither answer tries to call an empty function.
    for (bool succeed : {true, false}) {
        sdk_->SetAnswer("UpdateGame", {{"succeed", succeed}});
        w.UpdateGame(nullptr, nullptr);
        Frames(2);
    }
    engine::LogCapture log;
    sdk_->SetThrow("UpdateGame", "bridge down");
    // The throw is turned into the failure callback within the call itself, so the result is
    // checked without stepping a frame.
    w.UpdateGame(ok, ko);
    EXPECT_EQ(calls.back(), "fail");
    EXPECT_EQ(log.Lines(engine::LogLevel::Error).size(), 1u);
    w.UpdateGame(nullptr, nullptr);
}

TEST_F(WrapperTest, QuitGameQuitsOnlyOnSuccess) {
    ThirdPartyWrapper& w = ThirdPartyWrapper::Instance();
    // The refused quit comes first, because a quit request once made would hide whether the
    // refusal had been respected.
    sdk_->SetAnswer("Quit", {{"succeed", false}});
    w.QuitGame();
    Frames(2);
    EXPECT_FALSE(engine_->QuitRequested());
    sdk_->SetAnswer("Quit", {{"succeed", true}});
    w.QuitGame();
    Frames(2);
    EXPECT_TRUE(engine_->QuitRequested());
}

TEST_F(WrapperTest, CalibrateTimeGivesUnixMillisecondsTruncatedTowardZero) {
    // POSIX zone strings count westward, so XST-8 lies eight hours east of UTC. The C library
    // takes up the change with tzset.
    setenv("TZ", "XST-8", 1);
    tzset();
    using engine::DateTime;
    using engine::DateTimeKind;
    const int64_t epoch = DateTime::kUnixEpochTicks;
    // A tick is 100 ns, so a millisecond has 10000. An offset of 19999000 ticks is 1999.9 ms and
    // gives 1999; -5000 is -0.5 ms and gives 0; -15000 is -1.5 ms and gives -1, where rounding
    // down would give -2. Unspecified times count as local, so 08:00:01 at UTC+8 is 1000.
    struct Case {
        DateTime when;
        int64_t ms;
    } cases[] = {
        {DateTime(epoch, DateTimeKind::Utc), 0},
        {DateTime(epoch + 19999000, DateTimeKind::Utc), 1999},  // 00:00:01.9999
        {DateTime(epoch - 5000, DateTimeKind::Utc), 0},         // 1969-12-31 23:59:59.9995
        {DateTime(epoch - 15000, DateTimeKind::Utc), -1},
        {DateTime::FromParts(1970, 1, 1, 8, 0, 0, 0, DateTimeKind::Local), 0},  // local UTC+8
        {DateTime::FromParts(1970, 1, 1, 8, 0, 1, 0, DateTimeKind::Unspecified), 1000},
        {DateTime::FromParts(2024, 5, 1, 10, 0, 0, 0, DateTimeKind::Utc), 1714557600000},
    };
    ThirdPartyWrapper& w = ThirdPartyWrapper::Instance();
    for (auto& c : cases) {
        w.CalibrateTime(c.when);
        EXPECT_EQ(analytics::Analytics::CalibratedTime(), c.ms) << c.when.ToString();
    }
    unsetenv("TZ");
    tzset();
}
