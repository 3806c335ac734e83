// The splash of the first scene.
#include "engine/sprite_renderer.h"
#include "launcher_fixture.h"

using engine::LogCapture;
using engine::LogLevel;

namespace {

size_t PluginCalls(java::ScriptedObject& plugin, const std::string& method) {
    size_t n = 0;
    // The comparison counts as 0 or 1, so the sum is the number of calls with that name.
    for (auto& c : plugin.Calls()) n += c.method == method;
    return n;
}

size_t WrapperObjects(engine::Engine& e) {
    size_t n = 0;
    // Objects are counted by name, so a second wrapper shows up even though a lookup by name would
    // return just one.
    for (auto* o : e.Objects()) n += o->name() == "ThirdPartyWrapper";
    return n;
}

}  // namespace

TEST_F(LauncherFixture, SplashStartsThePluginAndPlaysTwoLogos) {
    engine_->Boot(launcher::kSplashScene);
    CI* ci = engine_->Find(launcher::kSplashObject)->GetComponent<CI>();
    ASSERT_NE(ci, nullptr);
    EXPECT_EQ(WrapperObjects(*engine_), 1u);
    // Loading the scene is enough to start the plugin; the test makes no call of its own for it.
    ASSERT_EQ(PluginCalls(*plugin_, "InitSDK"), 1u);
    for (auto& c : plugin_->Calls())
        if (c.method == "InitSDK") {
            EXPECT_EQ(std::get<std::string>(c.args.at(0)), "");
            EXPECT_EQ(std::get<bool>(c.args.at(1)), false);
        }
    EXPECT_TRUE(ci->spr->gameObject().activeSelf());
    EXPECT_FALSE(ci->spr2->gameObject().activeSelf());

    // Frames of 1/8 s: the second logo shows after one second, its alpha starts at
    // 1.5 less the first frame time and the scene changes on the frame after it reaches 0.
    const double dt = 0.125;
    // Seven frames make 0.875 s, and the eighth reaches 1.0. An eighth of a second is exact in
    // binary, so the sums carry no rounding error and the frame counts are reliable.
    engine_->StepFrames(7, dt);
    EXPECT_TRUE(ci->spr->gameObject().activeSelf());
    engine_->Step(dt);
    EXPECT_FALSE(ci->spr->gameObject().activeSelf());
    EXPECT_TRUE(ci->spr2->gameObject().activeSelf());
    // The fade begins in the same frame that shows the logo: 1.5 - 0.125 = 1.375. The alpha is not
    // limited to 1, and the colour itself stays as it is.
    EXPECT_FLOAT_EQ(ci->spr2->color.a, 1.375f);
    EXPECT_FLOAT_EQ(ci->spr2->color.r, 1.0f);
    // Eleven more frames take away 11 * 0.125 = 1.375 and leave exactly 0. The scene is still the
    // old one and changes with the twentieth frame, at 2.5 s.
    engine_->StepFrames(11, dt);
    EXPECT_FLOAT_EQ(ci->spr2->color.a, 0.0f);
    EXPECT_EQ(engine_->ActiveSceneName(), launcher::kSplashScene);
    engine_->Step(dt);
    EXPECT_EQ(engine_->ActiveSceneName(), launcher::kLauncherScene);
    EXPECT_EQ(engine_->Find(launcher::kSplashObject), nullptr);
    EXPECT_EQ(WrapperObjects(*engine_), 1u);  // persistent
    EXPECT_NE(engine_->Find("ready"), nullptr);
}

TEST_F(LauncherFixture, SplashLongFirstFadeFrame) {
    engine_->Boot(launcher::kSplashScene);
    CI* ci = engine_->Find(launcher::kSplashObject)->GetComponent<CI>();
    engine_->Step(1.0);  // the second logo shows; alpha 1.5 - 1.0
    EXPECT_FLOAT_EQ(ci->spr2->color.a, 0.5f);
    engine_->Step(2.0);  // a frame longer than what is left: alpha below 0
    // The alpha goes to about 0.5 - 2.0 = -1.5 and is not held at 0, so the end of the fade must
    // be tested as zero or less.
    EXPECT_LT(ci->spr2->color.a, 0.0f);
    engine_->Step(0.01);
    EXPECT_EQ(engine_->ActiveSceneName(), launcher::kLauncherScene);
}

TEST_F(LauncherFixture, SplashInitSdkOncePerComponentAndTheAnswers) {
    engine_->Boot(launcher::kSplashScene);
    CI* ci = engine_->Find(launcher::kSplashObject)->GetComponent<CI>();
    // The count is taken before the second call, so the test does not depend on how many of these
    // calls the start makes.
    size_t init_utils = PluginCalls(*plugin_, "InitUtils");
    ci->InitSDK();  // a second time: no new wrapper, no plugin call
    EXPECT_EQ(WrapperObjects(*engine_), 1u);
    EXPECT_EQ(PluginCalls(*plugin_, "InitSDK"), 1u);
    EXPECT_EQ(PluginCalls(*plugin_, "InitUtils"), init_utils);
    EXPECT_FALSE(ci->IsLogSDK());

    LogCapture log;
    engine_->SendMessage(launcher::kSplashObject, "InitSDKFail", "");
    // Neither answer may end the splash early, and the text sent with the success answer makes no
    // difference.
    engine_->SendMessage(launcher::kSplashObject, "InitSDKSuccess", "");
    engine_->SendMessage(launcher::kSplashObject, "InitSDKSuccess", "anything");
    engine_->Step(0.01);
    EXPECT_EQ(log.Count("InitSDKFail"), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "InitSDKFail"));
    EXPECT_EQ(engine_->ActiveSceneName(), launcher::kSplashScene);  // the splash plays on

    // An answer after the scene change finds no splash.
    engine_->AdvanceSeconds(3.0);
    ASSERT_EQ(engine_->ActiveSceneName(), launcher::kLauncherScene);
    log.Clear();
    engine_->SendMessage(launcher::kSplashObject, "InitSDKSuccess", "");
    engine_->Step(0.01);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no object named"));
}

TEST_F(LauncherFixture, SplashWithoutThePluginStillChangesTheScene) {
    // The class has to be gone before the scene is loaded, because the splash calls the plugin as
    // soon as it is created.
    java::JavaVm::UnregisterClass(CI::PLUGIN_CLASS);
    LogCapture log;
    engine_->Boot(launcher::kSplashScene);
    EXPECT_GE(log.Count("CallJava "), 1u);
    // The change of scene depends on time alone, and 3 s exceed the 2.5 s of the two logos. A
    // failed plugin call is logged and does not hold it up.
    engine_->AdvanceSeconds(3.0);
    EXPECT_EQ(engine_->ActiveSceneName(), launcher::kLauncherScene);
}
