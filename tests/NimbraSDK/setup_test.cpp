/*
 * Checks SDK startup from the crash-report options through the analytics start to the Setup call
 * and its answer. Most tests script the Android side, register the hooks, boot the scene "first"
 * and then inspect tags, super properties, recorded calls or the log; others call one manager
 * directly to see it alone. Boot is where the hooks run and Setup is sent, while the answer takes
 * effect in a later Step. Scripted values therefore have to be in place before Boot or the direct
 * call.
 */
#include <gtest/gtest.h>

#include "NimbraSDK/core/analytics_manager.h"
#include "NimbraSDK/core/crash_report_manager.h"
#include "NimbraSDK/nimbra_sdk.h"
#include "NimbraSDK/platform/native.h"
#include "sdk_fixture.h"

using namespace Nimbra;
using Json = nlohmann::ordered_json;

class SetupTest : public SdkTest {
  protected:
    static Json NimbraSdkDefaults() { return player::NimbraSdkAndroid::DefaultScenario()["parameters"]; }
    void SetUp() override {
        SdkTest::SetUp();
        // The scene is empty because only the hooks around it matter. It is registered on this
        // engine, so a test that replaces engine_ registers it again.
        engine_->RegisterScene("first", [](engine::Engine&) {});
    }
    // The parameters of the default scenario with some keys changed (null removes one).
    void Parameters(const Json& changes) {
        // This starts from the scenario of sdk_, not from the defaults, so changes from an earlier
        // call remain. A loop that needs a clean base first puts NimbraSdkDefaults() back.
        Json p = sdk_->Scenario()["parameters"];
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            // Because null means removal, this helper cannot send a key whose value is null:
            // {"sentry_android_dsn", null} tests an absent key.
            if (it->is_null())
                p.erase(it.key());
            else
                p[it.key()] = it.value();
        }
        sdk_->SetValue("parameters", p);
    }
    crashreport::Options Configure(crashreport::Options start = {}) {
        // Configure changes the options in place; start is a copy, so a caller's own object keeps
        // its values and the result has to be taken from the return value.
        Core::CrashReportManager().Configure(start);
        return start;
    }
    Json SentSetupOptions() {
        auto calls = sdk_->CallsOf("Setup");
        // ASSERT macros cannot be used in a function that returns a value, hence ADD_FAILURE. The
        // null Json returned then makes the caller's comparison fail as well, without a crash,
        // since indexing a null value gives null.
        if (calls.size() != 1) {
            ADD_FAILURE() << calls.size() << " Setup calls";
            return {};
        }
        return Json::parse(Arg(calls[0], 0));
    }
};

TEST_F(SetupTest, ConfigureWithADsn) {
    // The capture has to exist before Configure runs, or the line it logs would be missed.
    engine::LogCapture log;
    auto o = Configure();
    EXPECT_EQ(o.Dsn, "https://sim-public-key@crash.sim.invalid/1");
    EXPECT_TRUE(o.Enabled);
    EXPECT_FALSE(o.Debug);
    EXPECT_FALSE(o.AttachScreenshot);
    EXPECT_TRUE(o.AttachStacktrace);
    EXPECT_TRUE(o.SendDefaultPii);
    EXPECT_TRUE(o.AndroidNativeSupportEnabled && o.NdkIntegrationEnabled && o.NdkScopeSyncEnabled);
    // With a DSN these two are switched off; the empty-DSN test below sees both still true on
    // options that did not set them.
    EXPECT_FALSE(o.CaptureEngineLog);
    EXPECT_FALSE(o.AnrDetectionEnabled);
    auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(lines[0].rfind("[NimbraSDK] CrashReportManager: ", 0), 0u) << lines[0];
    EXPECT_FALSE(log.Contains("sim-public-key")) << "the DSN stays out of the log";
}

TEST_F(SetupTest, ConfigureReadsTheFlagsAndTheirDefaults) {
    // The first row removes all three flags and so shows the defaults: enabled and PII on, debug
    // off. The second turns each one round. In the last, "True" with a capital must not be taken
    // as false.
    struct Case {
        Json changes;
        bool enabled, debug, pii;
    } cases[] = {
        {Json{{"sentry_unity_enabled", nullptr},
              {"sentry_unity_debug_enabled", nullptr},
              {"sentry_unity_send_default_pii_enabled", nullptr}},
         true, false, true},
        {Json{{"sentry_unity_enabled", "false"},
              {"sentry_unity_debug_enabled", "true"},
              {"sentry_unity_send_default_pii_enabled", "false"}},
         false, true, false},
        {Json{{"sentry_unity_enabled", "True"}}, true, false, true},
    };
    for (auto& c : cases) {
        // Without this reset the second row's debug "true" and PII "false" would still be set in
        // the third row, which changes only the enabled flag and expects the defaults for the
        // others.
        sdk_->SetValue("parameters", NimbraSdkDefaults());
        Parameters(c.changes);
        auto o = Configure();
        EXPECT_EQ(o.Enabled, c.enabled) << c.changes.dump();
        EXPECT_EQ(o.Debug, c.debug) << c.changes.dump();
        EXPECT_EQ(o.SendDefaultPii, c.pii) << c.changes.dump();
    }
}

TEST_F(SetupTest, EmptyDsnLogsOneErrorAndSetsOnlyTheNativeSwitches) {
    // Json() is null, so the second round removes the key: an empty DSN and an absent one have to
    // behave alike.
    for (Json dsn : {Json(""), Json()}) {
        Parameters(Json{{"sentry_android_dsn", dsn}});
        engine::LogCapture log;
        crashreport::Options start;
        // Both values are the opposite of what Configure sets when there is a DSN, so finding them
        // still true proves that they were not touched.
        start.Debug = true;  // the SDK's own settings stay
        start.AttachScreenshot = true;
        auto o = Configure(start);
        EXPECT_TRUE(o.AndroidNativeSupportEnabled && o.NdkIntegrationEnabled && o.NdkScopeSyncEnabled);
        // The DSN is left unset, even when the parameter was an empty string.
        EXPECT_FALSE(o.Dsn);
        EXPECT_TRUE(o.Debug);
        EXPECT_TRUE(o.AttachScreenshot);
        EXPECT_TRUE(o.CaptureEngineLog);
        EXPECT_TRUE(o.AnrDetectionEnabled);
        // Together these two checks say that the only line logged is the error.
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines(engine::LogLevel::Error).size(), 1u);
    }
}

TEST_F(SetupTest, TagsInOrderWhenCrashReportingRuns) {
    Initializer::RegisterHooks(*engine_);
    engine_->Boot("first");
    ASSERT_TRUE(crashreport::CrashReport::IsRunning());
    auto tags = crashreport::CrashReport::CurrentScope().Tags();
    // Comparing vectors of pairs checks the order of the tags as well as their values.
    std::vector<std::pair<std::string, std::string>> want = {{"nimbra.variant", "cn"},
                                                             {"nimbra.subvariant", "desktop"},
                                                             {"nimbra.device_id", "sim-device-0001"},
                                                             {"nimbra.distro", "quennet_official"},
                                                             {"nimbra.sdk.version", "0.9.1"}};
    EXPECT_EQ(tags, want);

    // The Android side is asked in a fixed order: the crash-report options, the
    // scope callback's four queries, then the analytics start and "Setup".
    std::vector<std::string> calls;
    for (auto& c : sdk_->Calls()) calls.push_back(c.method);
    // Five tags need only four queries, since no call is made for nimbra.sdk.version. The
    // analytics start asks again for device id, distro and variant, so the answers given to the
    // scope callback are not reused.
    EXPECT_EQ(calls, (std::vector<std::string>{"GetParameters", "GetVariant", "GetSubvariant", "GetDeviceId",
                                               "GetDistro", "GetParameters", "GetDeviceId", "GetDistro",
                                               "GetVariant", "Setup"}));
}

// The values are treated differently: an empty variant or subvariant is left out, while an empty
// distro is kept as an empty string, both in the tags and in the super properties.
TEST_F(SetupTest, EmptyVariantAndDistro) {
    sdk_->SetValue("variant", "");
    sdk_->SetValue("subvariant", "");
    sdk_->SetValue("distro", "");
    Initializer::RegisterHooks(*engine_);
    engine_->Boot("first");
    auto scope = crashreport::CrashReport::CurrentScope();
    EXPECT_FALSE(scope.Tag("nimbra.variant"));
    EXPECT_FALSE(scope.Tag("nimbra.subvariant"));
    // A missing tag would not compare equal to "", so this tells an empty tag from an absent one.
    EXPECT_EQ(scope.Tag("nimbra.distro"), "");
    auto props = analytics::Analytics::GetSuperProperties();
    EXPECT_FALSE(props.contains("variant"));
    EXPECT_EQ(props["distro"], "");
}

TEST_F(SetupTest, CrashReportingOffSetsNoTagAndAsksNothing) {
    Parameters(Json{{"sentry_unity_enabled", "false"}});
    Initializer::RegisterHooks(*engine_);
    engine_->Boot("first");
    EXPECT_FALSE(crashreport::CrashReport::IsRunning());
    EXPECT_TRUE(crashreport::CrashReport::CurrentScope().Tags().empty());
    // The analytics start also asks for variant, device id and distro, so calls for those would
    // prove nothing about the scope callback.
    EXPECT_TRUE(sdk_->CallsOf("GetSubvariant").empty()) << "only the scope callback asks for it";
}

TEST_F(SetupTest, AnalyticsStartsWithDistinctIdAndSuperProperties) {
    engine::LogCapture log;
    // No hooks and no Boot here: the analytics start works without crash reporting having run.
    Core::AnalyticsManager::Setup();
    ASSERT_TRUE(analytics::Analytics::IsInitialized());
    EXPECT_EQ(analytics::Analytics::InstanceNames(), std::vector<std::string>{"sim-analytics-app"});
    EXPECT_EQ(analytics::Analytics::State()->server_url, "https://analytics.sim.invalid");
    EXPECT_EQ(analytics::Analytics::GetDistinctId(), "sim-device-0001");
    // The dump keeps the order in which the properties were set, so distro has to come before
    // variant.
    EXPECT_EQ(analytics::Analytics::GetSuperProperties().dump(),
              R"({"distro":"quennet_official","variant":"cn"})");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "[NimbraSDK] AnalyticsManager: "));

    AnyMap extra = AnyMap::object();
    // An id already in the map is replaced, not kept.
    extra["thinking_data_distinct_id"] = "old";
    Core::AnalyticsManager::PutExtraWithDistinctId(extra);
    EXPECT_EQ(extra.dump(), R"({"thinking_data_distinct_id":"sim-device-0001"})");
}

// A null device id does not stop the analytics start. The key is still written to the extra map,
// with null as its value.
TEST_F(SetupTest, ANullDeviceIdIsANullDistinctId) {
    sdk_->SetValue("deviceId", nullptr);
    Core::AnalyticsManager::Setup();
    ASSERT_TRUE(analytics::Analytics::IsInitialized());
    EXPECT_EQ(analytics::Analytics::GetDistinctId(), std::nullopt);
    AnyMap extra = AnyMap::object();
    Core::AnalyticsManager::PutExtraWithDistinctId(extra);
    EXPECT_EQ(extra.dump(), R"({"thinking_data_distinct_id":null})");
}

TEST_F(SetupTest, AnalyticsAbortsWithoutAppIdOrReceiverUrl) {
    // The first round empties the receiver URL and the second removes the app id; either one alone
    // has to abort the start.
    for (Json changes : {Json{{"thinking_data_receiver_url", ""}}, Json{{"thinking_data_app_id", nullptr}}}) {
        analytics::Analytics::Reset();
        // Going back to the defaults restores the receiver URL, so the second round fails on the
        // app id alone.
        sdk_->SetValue("parameters", NimbraSdkDefaults());
        Parameters(changes);
        engine::LogCapture log;
        Core::AnalyticsManager::Setup();
        EXPECT_FALSE(analytics::Analytics::IsInitialized());
        ASSERT_EQ(log.Lines(engine::LogLevel::Warning).size(), 1u);
        EXPECT_EQ(log.Lines(engine::LogLevel::Warning)[0].rfind("[NimbraSDK] AnalyticsManager: ", 0), 0u);
    }
    // Analytics is not running at this point, and the key is still added with null, so the map has
    // the same shape either way.
    AnyMap extra = AnyMap::object();
    Core::AnalyticsManager::PutExtraWithDistinctId(extra);
    EXPECT_EQ(extra.dump(), R"({"thinking_data_distinct_id":null})");
    Core::AnalyticsManager::SetSuperProperties(AnyMap{{"a", 1}});  // ignored by the SDK, no failure
}

TEST_F(SetupTest, SetupIsSentWithTheSettingsAndOnlyTheDistinctId) {
    Initializer::RegisterHooks(*engine_);
    engine_->Boot("first");
    // GameId, PublishableKey and Endpoint from the asset go out as gameId, publishableKey and
    // endpoint. Comparing the whole text also catches any additional key inside extra, such as a
    // super property.
    EXPECT_EQ(SentSetupOptions().dump(),
              R"({"gameId":"dunmoss","publishableKey":"pk_test_1","endpoint":"https://api.example.test",)"
              R"("extra":{"thinking_data_distinct_id":"sim-device-0001"}})");
}

TEST_F(SetupTest, EmptyReceiverUrlSendsANullDistinctId) {
    // An empty receiver URL aborts only analytics; Setup is still sent, unlike when the parameters
    // cannot be read at all.
    Parameters(Json{{"thinking_data_receiver_url", ""}});
    Initializer::RegisterHooks(*engine_);
    engine_->Boot("first");
    EXPECT_EQ(SentSetupOptions()["extra"].dump(), R"({"thinking_data_distinct_id":null})");
}

TEST_F(SetupTest, SuccessfulSetupLogsAndAppliesItsSuperProperties) {
    Initializer::RegisterHooks(*engine_);
    engine_->Boot("first");
    // The capture starts after Boot, so the lines logged during startup stay out and the exact
    // comparison below can hold.
    engine::LogCapture log;
    engine_->Step(1.0 / 60);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"[NimbraSDK] finished to setup"});
    // The answer's properties are added after the two from the analytics start, which stay as they
    // were.
    EXPECT_EQ(
        analytics::Analytics::GetSuperProperties().dump(),
        R"({"distro":"quennet_official","variant":"cn","nimbra_region":"cn","nimbra_sdk_native":"2.4.0-sim"})");
}

TEST_F(SetupTest, SetupAnswerWithoutSuperPropertiesChangesNothing) {
    // The texts are an object without the key, a JSON null, the key with a null value, and text
    // that does not parse. None of them may alter or clear what the analytics start has set.
    for (const char* text : {"{}", "null", R"({"thinking_data_super_properties":null})", "{bad"}) {
        ResetStatics();
        // The answer goes in with the scenario at installation, so it is ready before Boot sends
        // Setup.
        sdk_ = player::NimbraSdkAndroid::Install(Json{{"answers", {{"Setup", {{"text", text}}}}}});
        engine::EngineConfig cfg;
        cfg.assets_dir = dir_ / "assets";
        engine_ = std::make_unique<engine::Engine>(cfg);
        engine_->RegisterScene("first", [](engine::Engine&) {});
        Initializer::RegisterHooks(*engine_);
        engine_->Boot("first");
        engine_->Step(1.0 / 60);
        EXPECT_EQ(analytics::Analytics::GetSuperProperties().dump(),
                  R"({"distro":"quennet_official","variant":"cn"})")
            << text;
    }
}

// A failed answer reaches crash reporting as an exception instead of the log. The captured message
// is the "message" field of the error, not its code INVALID_CONFIGURATION.
TEST_F(SetupTest, FailedSetupIsCapturedAndNotLogged) {
    sdk_->SetAnswer("Setup", Json{{"succeed", false},
                                  {"error", {{"error", "INVALID_CONFIGURATION"}, {"message", "bad key"}}}});
    Initializer::RegisterHooks(*engine_);
    engine_->Boot("first");
    engine::LogCapture log;
    engine_->Step(1.0 / 60);
    EXPECT_TRUE(log.Lines().empty());
    auto captured = crashreport::CrashReport::Captured();
    ASSERT_EQ(captured.size(), 1u);
    EXPECT_EQ(captured[0].type, "Nimbra::Error");
    EXPECT_EQ(captured[0].message, "bad key");
    // The event carries the five scope tags, which were set during Boot, before the answer
    // arrived.
    EXPECT_EQ(captured[0].tags.size(), 5u);
}

TEST_F(SetupTest, MissingSettingsAssetStopsBeforeSetup) {
    // The engine already exists here, yet removing the file still has an effect, because the asset
    // is read only during Boot.
    std::filesystem::remove(dir_ / "assets" / "NimbraSDKSettings.json");
    Initializer::RegisterHooks(*engine_);
    engine::LogCapture log;
    engine_->Boot("first");
    EXPECT_TRUE(analytics::Analytics::IsInitialized()) << "the analytics start ran first";
    EXPECT_TRUE(sdk_->CallsOf("Setup").empty());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "The NimbraSDKSettings asset was not found"));
}

TEST_F(SetupTest, EmptySettingStopsBeforeSetup) {
    // GameId is filled in, so the check gets past it and stops at the empty PublishableKey.
    WriteAsset("NimbraSDKSettings.json", R"({"GameId":"g","PublishableKey":"","Endpoint":""})");
    Initializer::RegisterHooks(*engine_);
    engine::LogCapture log;
    engine_->Boot("first");
    EXPECT_TRUE(sdk_->CallsOf("Setup").empty());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                             "The PublishableKey of NimbraSDKSettings cannot be null or empty"));
    EXPECT_EQ(NimbraSDK::GetGameId(), "g") << "the asset stays cached unchecked";
}

TEST_F(SetupTest, UnreadableParametersFailBothStarts) {
    // The value is given as a string, so the raw text reaches the parser instead of a Json object.
    sdk_->SetValue("parameters", "{not json");
    Initializer::RegisterHooks(*engine_);
    engine::LogCapture log;
    engine_->Boot("first");
    EXPECT_FALSE(crashreport::CrashReport::IsRunning());
    EXPECT_FALSE(analytics::Analytics::IsInitialized());
    EXPECT_TRUE(sdk_->CallsOf("Setup").empty());
    EXPECT_TRUE(log.Contains("[NimbraSDK] SetupByBeforeSceneLoad"));
    // Crash reporting and analytics each read the parameters and fail separately, so at least one
    // error is due from each.
    EXPECT_GE(log.Lines(engine::LogLevel::Error).size(), 2u);
    EXPECT_TRUE(engine_->Find("NimbraSDKAndroidBridge")) << "the receiver is still made";
}

TEST_F(SetupTest, UnreadableParametersKeepTheDsnOutOfTheLog) {
    // Cut off inside the DSN: the reader's message would echo what it read last.
    sdk_->SetValue("parameters",
                   R"({"thinking_data_app_id":"a","sentry_android_dsn":"https://secret-key@crash.test/1)");
    Initializer::RegisterHooks(*engine_);
    engine::LogCapture log;
    engine_->Boot("first");
    EXPECT_GE(log.Lines(engine::LogLevel::Error).size(), 2u) << "both starts fail";
    EXPECT_FALSE(log.Contains("secret-key"));
    try {
        // Reading directly gives access to the exception itself, whose what() and Source() differ:
        // the first is masked, the second still holds the full text and so does not belong in a
        // log.
        Platform::Native::GetParameters<Core::CrashReportManager::Parameters>();
        ADD_FAILURE() << "read";
    } catch (const SerializationException& e) {
        EXPECT_EQ(std::string(e.what()).find("secret-key"), std::string::npos) << e.what();
        EXPECT_NE(e.Source().find("secret-key"), std::string::npos) << "the source is still the text";
    }
}

TEST_F(SetupTest, ParametersReadErrorsMaskTheDsnAndKeepTheRest) {
    // Each row makes the reader fail in another way, and kept shows that masking removes the DSN
    // without emptying the message. In the first row the quotes inside the JSON string are
    // escaped, so the part that stays contains backslashes too.
    struct Case {
        const char* parameters;
        const char* kept;  // a part of the reader's message that stays
    } cases[] = {
        // the parameters passed on as a JSON string: the reader's message repeats it whole
        {R"("{\"thinking_data_app_id\":\"a\",\"sentry_android_dsn\":\"https://secret-key@crash.test/1\"}")",
         R"(\"thinking_data_app_id\":\"a\")"},
        // cut inside the DSN: the message quotes what it read last
        {R"({"thinking_data_app_id":"a","sentry_android_dsn":"https://secret-key@crash.test/1)",
         "missing closing quote; last read: '"},
        // a bad escape in the DSN
        {R"({"sentry_android_dsn":"https://secret\q-key@crash.test/1"})",
         "forbidden character after backslash"},
    };
    for (const auto& c : cases) {
        sdk_->SetValue("parameters", c.parameters);
        try {
            Platform::Native::GetParameters<Core::CrashReportManager::Parameters>();
            ADD_FAILURE() << "read " << c.parameters;
        } catch (const SerializationException& e) {
            const std::string what = e.what();
            // The search is for "secret" alone, because the escape in the last row splits the key
            // into secret\q-key and a search for the whole key would find nothing there even if it
            // leaked.
            EXPECT_EQ(what.find("secret"), std::string::npos) << what;
            EXPECT_NE(what.find(c.kept), std::string::npos) << what;
            EXPECT_NE(what.find("<redacted>"), std::string::npos) << what;
        }
    }
}

TEST_F(SetupTest, AndroidQueryErrorsLeaveTheirHook) {
    struct Case {
        const char* method;
        bool setup_sent;
    } cases[] = {
        {"GetSubvariant", true},  // only the scope callback asks for it
        {"GetDeviceId", false},   // the scope callback and the analytics start
    };
    for (auto& c : cases) {
        // Every row needs a new Android side and engine, or the throw scripted for the first row
        // would also affect the second.
        ResetStatics();
        sdk_ = player::NimbraSdkAndroid::Install();
        sdk_->SetThrow(c.method, "no device");
        engine::EngineConfig cfg;
        cfg.assets_dir = dir_ / "assets";
        engine_ = std::make_unique<engine::Engine>(cfg);
        engine_->RegisterScene("first", [](engine::Engine&) {});
        Initializer::RegisterHooks(*engine_);
        engine::LogCapture log;
        engine_->Boot("first");
        // The scope callback fails after crash reporting has started, and that failure does not
        // stop it again.
        EXPECT_TRUE(crashreport::CrashReport::IsRunning()) << c.method;
        // GetVariant is asked first and does answer, yet its tag is absent too: a callback that
        // throws partway leaves no partial set of tags.
        EXPECT_TRUE(crashreport::CrashReport::CurrentScope().Tags().empty()) << c.method;
        // A throwing GetSubvariant ends only the scope callback, so Setup still goes out;
        // GetDeviceId also breaks the analytics start, and Setup is not reached.
        EXPECT_EQ(sdk_->CallsOf("Setup").size(), c.setup_sent ? 1u : 0u) << c.method;
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "no device")) << c.method;
    }
}
