// The bridge's start-up against the simulated Android side, as the player runs it.
#include <gtest/gtest.h>

#include "NimbraSDK/nimbra_sdk.h"
#include "sdk_fixture.h"

using StartupTest = SdkTest;

TEST_F(StartupTest, BootsWithTheDefaultScenario) {
    engine_->RegisterScene("first", [](engine::Engine&) {});
    Nimbra::Initializer::RegisterHooks(*engine_);
    // Capture starts before Boot so that it also catches what the hooks log during start-up;
    // started later, it could miss the first of the three expected lines.
    engine::LogCapture log;
    engine_->Boot("first");
    engine_->StepFrames(3);

    // The comparison below fixes both the number and the order of the lines, so lines with a ": "
    // detail are dropped first. rfind with position 0 can match only at index 0, which makes it a
    // prefix test.
    std::vector<std::string> sdk_lines;
    for (auto& line : log.Lines())
        if (line.rfind("[NimbraSDK] ", 0) == 0 && line.find(": ") == std::string::npos)
            sdk_lines.push_back(line);
    EXPECT_EQ(sdk_lines, (std::vector<std::string>{"[NimbraSDK] SetupByAfterAssembliesLoaded",
                                                   "[NimbraSDK] SetupByBeforeSceneLoad",
                                                   "[NimbraSDK] finished to setup"}));
    EXPECT_TRUE(log.Lines(engine::LogLevel::Error).empty());
    EXPECT_TRUE(log.Lines(engine::LogLevel::Warning).empty());

    // The same simulated device id has to turn up as a crash report tag and as the analytics
    // distinct id.
    auto scope = crashreport::CrashReport::CurrentScope();
    EXPECT_EQ(scope.Tag("nimbra.device_id"), "sim-device-0001");
    EXPECT_EQ(scope.Tag("nimbra.distro"), "quennet_official");
    EXPECT_EQ(scope.Tag("nimbra.variant"), "cn");
    EXPECT_EQ(scope.Tag("nimbra.subvariant"), "desktop");
    EXPECT_EQ(scope.Tag("nimbra.sdk.version"), "0.9.1");
    EXPECT_EQ(analytics::Analytics::GetDistinctId(), "sim-device-0001");
    auto props = analytics::Analytics::GetSuperProperties();
    EXPECT_EQ(props["distro"], "quennet_official");
    EXPECT_EQ(props["variant"], "cn");
    EXPECT_EQ(props["nimbra_region"], "cn");

    // What the player prints at exit.
    auto crash = crashreport::CrashReport::Dump();
    EXPECT_NE(crash.find(R"("nimbra.device_id":"sim-device-0001")"), std::string::npos) << crash;
    auto analytics_dump = analytics::Analytics::Dump();
    EXPECT_NE(analytics_dump.find(R"(distinct id: "sim-device-0001")"), std::string::npos) << analytics_dump;
    EXPECT_NE(analytics_dump.find(R"("distro":"quennet_official","variant":"cn","nimbra_region":"cn")"),
              std::string::npos)
        << analytics_dump;

    // Later account answers reach both SDKs.
    Nimbra::NimbraSDK::Login(nullptr);
    // Login gets no callback here, so after one more frame the test goes by the account id each
    // SDK holds.
    engine_->Step(1.0 / 60);
    EXPECT_EQ(analytics::Analytics::State()->account_id, "sim-account-0001");
    EXPECT_EQ(crashreport::CrashReport::CurrentScope().UserId(), "sim-account-0001");
}

TEST_F(StartupTest, ScenarioFileDrivesTheAnswers) {
    auto file = dir_ / "scenario.json";
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before InstallFromFile reads it.
    std::ofstream(file) << R"({"deviceId":"file-device","answers":{"Setup":{"delayFrames":3}},
                               "features":{"UPDATE_GAME":false}})";
    java::JavaVm::Reset();
    sdk_ = player::NimbraSdkAndroid::InstallFromFile(file);
    engine_->RegisterScene("first", [](engine::Engine&) {});
    Nimbra::Initializer::RegisterHooks(*engine_);
    engine::LogCapture log;
    engine_->Boot("first");
    // With delayFrames at 3, the finish line must be absent after two frames and present after the
    // third.
    engine_->StepFrames(2);
    EXPECT_FALSE(log.Contains("[NimbraSDK] finished to setup"));
    engine_->Step(1.0 / 60);
    EXPECT_TRUE(log.Contains("[NimbraSDK] finished to setup"));
    EXPECT_EQ(analytics::Analytics::GetDistinctId(), "file-device");
    // UPDATE_GAME is switched off by the file; QUIT is not named there and stays available.
    EXPECT_FALSE(Nimbra::NimbraSDK::IsFeatureAvailable(Nimbra::Feature::UPDATE_GAME));
    EXPECT_TRUE(Nimbra::NimbraSDK::IsFeatureAvailable(Nimbra::Feature::QUIT));

    // "[1]" is well-formed JSON but not an object, and it is refused with the same exception type
    // as a missing file.
    std::ofstream(dir_ / "bad.json") << "[1]";
    EXPECT_THROW(player::NimbraSdkAndroid::ReadScenarioFile(dir_ / "bad.json"), std::runtime_error);
    EXPECT_THROW(player::NimbraSdkAndroid::ReadScenarioFile(dir_ / "missing.json"), std::runtime_error);
}
