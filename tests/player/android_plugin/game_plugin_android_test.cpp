/*
 * Drives a simulated Android plugin through the Java bridge and checks what it returns and which
 * messages it sends to engine objects. A test installs a JSON scenario, obtains the plugin through
 * the static getInstance call, calls its methods by name and steps the engine so that queued
 * answers arrive. The receivers write those answers to a log shared by the fixture, with the frame
 * number in front, so order and delay can be compared together.
 */
#include "android_plugin/game_plugin_android.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "engine/engine.h"
#include "java/java.h"

using player::GamePluginAndroid;
using Json = GamePluginAndroid::Json;
namespace fs = std::filesystem;

namespace {

// Records the messages that reach two named objects, with the frame they came in.
struct Receiver : engine::Component {
    // Points to the fixture's list and is not owned; both receivers append to the same one, which
    // keeps their messages in order of arrival.
    std::vector<std::string>* log;
    explicit Receiver(std::vector<std::string>* l) : log(l) {}
    void Awake() override {
        // The lambda copies the pointer m, not a reference to the loop variable. It points to a
        // string literal, so it stays valid for later messages.
        for (const char* m : {"InitSDKResult", "InitNotchFitModeResult", "InitSDKSuccess", "InitSDKFail"})
            RegisterMessage(m, [this, m](const std::string& arg) {
                log->push_back(std::to_string(gameObject().engine().FrameCount()) + " " +
                               gameObject().name() + "." + m + "(" + arg + ")");
            });
    }
};

class PluginSimTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine_.CreateObject("ThirdPartyWrapper").AddComponent<Receiver>(&log_);
        engine_.CreateObject("Splash").AddComponent<Receiver>(&log_);
    }
    // Runs while the engine member still exists, and keeps one test's scenario from reaching the
    // next.
    void TearDown() override { GamePluginAndroid::Uninstall(); }
    java::AndroidJavaObject Plugin() {
        return java::AndroidJavaClass(GamePluginAndroid::kClassName)
            .CallStatic<java::AndroidJavaObject>("getInstance");
    }
    engine::Engine engine_;
    std::vector<std::string> log_;
};

}  // namespace

// A packed answer is a two-digit field count, then a four-digit length and the text for each
// field. An empty field still writes its length, 0000.
TEST(PluginPack, CountsUtf16Units) {
    EXPECT_EQ(GamePluginAndroid::Pack({}), "00");
    EXPECT_EQ(GamePluginAndroid::Pack({"1", "1080", ""}),
              "03"
              "0001"
              "1"
              "0004"
              "1080"
              "0000");
    // The two Chinese characters are one UTF-16 unit each and the emoji is a surrogate pair, so
    // the length is 4 although there are only three code points.
    EXPECT_EQ(GamePluginAndroid::Pack({"启动😀"}), "010004启动😀");
}

// Answers are queued and not sent from inside the call, so the log is still empty right after it.
// The notch answer splits into 03, 0001 "1", 0003 "120" and 0001 "0", where the first two fields
// are the scenario's fit and width.
TEST_F(PluginSimTest, DefaultInitSdkAnswersArriveOnLaterFrames) {
    auto sim =
        GamePluginAndroid::Install({{"splashObject", "Splash"}, {"notch", {{"fit", true}, {"width", 120}}}});
    Plugin().Call("InitSDK", std::string(), false);
    EXPECT_TRUE(log_.empty());
    engine_.StepFrames(3);
    EXPECT_EQ(log_, (std::vector<std::string>{
                        "1 ThirdPartyWrapper.InitNotchFitModeResult(0300011000312000010)",
                        "2 ThirdPartyWrapper.InitSDKResult(0100011)",
                    }));
    EXPECT_EQ(sim->CallsOf("InitSDK").size(), 1u);
    EXPECT_EQ(sim->GetInstanceCount(), 1);
}

TEST_F(PluginSimTest, AFailingStartAnswersTwoAndTellsTheSplash) {
    GamePluginAndroid::Install({{"splashObject", "Splash"}, {"initSdkSucceeds", false}});
    Plugin().Call("InitSDK", std::string(), false);
    engine_.StepFrames(4);
    ASSERT_EQ(log_.size(), 3u);
    // One field of length 1 with the value "2", where a successful start sends "1". The splash
    // object hears of the failure a frame later.
    EXPECT_EQ(log_[1], "2 ThirdPartyWrapper.InitSDKResult(0100012)");
    EXPECT_EQ(log_[2], "3 Splash.InitSDKFail()");
}

// Delays add up within one method's list: without delayFrames an answer comes one frame after the
// previous one, so InitSDK's arrive at 1, 1 + 2 = 3 and 3 + 1 = 4, and the entry marked none sends
// nothing. InitUtils has its own list and also starts at frame 1. `fields` are packed, while
// `text` goes out as it is.
TEST_F(PluginSimTest, ScriptedAnswersFollowTheScenarioInOrderNumberAndDelay) {
    Json scenario = {
        {"splashObject", "Splash"},
        {"answers",
         {{"InitSDK",
           {{{"message", "InitSDKSuccess"}, {"text", "ok"}},
            {{"message", "InitSDKResult"}, {"fields", {"1"}}, {"delayFrames", 2}},
            {{"message", "InitSDKResult"}, {"text", "garbage"}},
            {{"message", "InitNotchFitModeResult"}, {"none", true}}}},
          {"InitUtils", {{{"message", "InitSDKResult"}, {"fields", {"2"}}, {"to", "Splash"}}}}}}};
    GamePluginAndroid::Install(scenario);
    Plugin().Call("InitUtils");
    Plugin().Call("InitSDK", std::string(), false);
    engine_.StepFrames(5);
    EXPECT_EQ(log_, (std::vector<std::string>{
                        "1 Splash.InitSDKResult(0100012)",
                        "1 Splash.InitSDKSuccess(ok)",
                        "3 ThirdPartyWrapper.InitSDKResult(0100011)",
                        "4 ThirdPartyWrapper.InitSDKResult(garbage)",
                    }));
}

TEST_F(PluginSimTest, PlatformSdkIntAndScriptedFailures) {
    auto sim = GamePluginAndroid::Install({{"platform", 100}, {"sdkInt", 29}});
    EXPECT_EQ(Plugin().Call<int32_t>("GetPlatform"), 100);
    EXPECT_EQ(java::AndroidJavaClass(GamePluginAndroid::kVersionClassName).GetStatic<int32_t>("SDK_INT"), 29);
    // A null value makes reading the field throw, in place of returning some number.
    sim->SetValue("sdkInt", nullptr);
    EXPECT_THROW(java::AndroidJavaClass(GamePluginAndroid::kVersionClassName).GetStatic<int32_t>("SDK_INT"),
                 java::JavaException);
    sim->SetThrow("GetPlatform", "no platform");
    EXPECT_THROW(Plugin().Call<int32_t>("GetPlatform"), java::JavaException);
    sim->SetThrow("getInstance", "not ready");
    EXPECT_THROW(Plugin(), java::JavaException);
    // Has to be cleared first: with getInstance still throwing, the two checks below would pass
    // without ever reaching the method lookup.
    sim->SetThrow("getInstance", std::nullopt);
    // A call with the wrong signature fails as the JNI lookup would.
    EXPECT_THROW(Plugin().Call("InitSDK", std::string()), java::JavaException);
    EXPECT_THROW(Plugin().Call("NoSuchMethod"), java::JavaException);
}

TEST_F(PluginSimTest, LoadFileReadsInsideItsFolderOnly) {
    std::string tmpl = (fs::temp_directory_path() / "dunmoss-plugin-XXXXXX").string();
    // mkdtemp writes the final name over the X's in the string itself, so tmpl holds the real
    // folder path from here on.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    fs::path dir = tmpl;
    fs::create_directories(dir / "files" / "clr");
    // The length is given because the data contains a zero byte, at which a plain literal would
    // end. The temporary stream closes at the end of the statement, so the file is complete before
    // it is read.
    std::ofstream(dir / "files" / "clr" / "eg1.bin", std::ios::binary) << std::string("\x01\x00\x02", 3);
    std::ofstream(dir / "secret.txt") << "outside";
    auto sim = GamePluginAndroid::Install({{"filesDir", (dir / "files").string()}});
    auto bytes = Plugin().Call<std::optional<java::Bytes>>("LoadFile", std::string("clr/eg1.bin"));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, (java::Bytes{1, 0, 2}));
    // A missing file, two ways up through "..", an absolute path, an empty path and a folder: each
    // gives an empty result, not an exception.
    const std::vector<std::string> refused = {
        "clr/missing.bin", "../secret.txt", "clr/../../secret.txt", (dir / "secret.txt").string(), "", "clr"};
    for (const auto& p : refused) EXPECT_FALSE(Plugin().Call<std::optional<java::Bytes>>("LoadFile", p)) << p;
    sim->SetValue("filesDir", nullptr);
    EXPECT_FALSE(Plugin().Call<std::optional<java::Bytes>>("LoadFile", std::string("clr/eg1.bin")));
    fs::remove_all(dir);
}

// The jump is only recorded and logged; the log capture has to exist before the call to see the
// line.
TEST_F(PluginSimTest, JumpToAppStoreIsRecordedAndPrinted) {
    auto sim = GamePluginAndroid::Install();
    engine::LogCapture log;
    Plugin().Call("JumpToAppStore", std::string("market://details?id=x"), std::string("com.android.vending"));
    ASSERT_EQ(sim->AppStoreJumps().size(), 1u);
    EXPECT_EQ(sim->AppStoreJumps()[0].url, "market://details?id=x");
    EXPECT_EQ(sim->AppStoreJumps()[0].market_package, "com.android.vending");
    EXPECT_TRUE(log.Contains("JumpToAppStore"));
}

// The file is merged key by key, also inside nested objects: giving only notch.width leaves
// notch.fit at its default, and sdkInt stays 33.
TEST_F(PluginSimTest, ScenarioFileMergesOverTheDefaults) {
    std::string tmpl = (fs::temp_directory_path() / "dunmoss-plugin-scn-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    fs::path file = fs::path(tmpl) / "plugin.json";
    std::ofstream(file) << R"({"platform": 800, "notch": {"width": 5}})";
    auto sim = GamePluginAndroid::InstallFromFile(file);
    EXPECT_EQ(sim->Scenario()["platform"], 800);
    EXPECT_EQ(sim->Scenario()["sdkInt"], 33);
    EXPECT_EQ(sim->Scenario()["notch"]["width"], 5);
    EXPECT_EQ(sim->Scenario()["notch"]["fit"], false);
    // Valid JSON, but an array and not an object, so it is refused with the same exception type as
    // a missing file.
    std::ofstream(file) << "[1]";
    EXPECT_THROW(GamePluginAndroid::ReadScenarioFile(file), std::runtime_error);
    EXPECT_THROW(GamePluginAndroid::ReadScenarioFile(fs::path(tmpl) / "none.json"), std::runtime_error);
    fs::remove_all(tmpl);
}
