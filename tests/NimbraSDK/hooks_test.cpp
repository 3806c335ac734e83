/*
 * Boots a test engine to check when the NimbraSDKAndroidBridge object gets its NativeAndroid
 * component. RegisterHooks() has to run before Boot(), because the hook acts once the first scene
 * has been loaded.
 */
#include <gtest/gtest.h>

#include "NimbraSDK/nimbra_sdk.h"
#include "sdk_fixture.h"

using namespace Nimbra;

using HooksTest = SdkTest;

TEST_F(HooksTest, ReceiverIsMadeAfterTheFirstSceneAndSurvivesSceneChanges) {
    engine_->RegisterScene("first", [](engine::Engine& e) { e.CreateObject("Splash"); });
    engine_->RegisterScene("second", [](engine::Engine& e) { e.CreateObject("Launcher"); });
    Initializer::RegisterHooks(*engine_);
    engine_->Boot("first");
    auto* obj = engine_->Find("NimbraSDKAndroidBridge");
    ASSERT_TRUE(obj);
    EXPECT_TRUE(obj->persistent());
    EXPECT_TRUE(obj->GetComponent<Platform::NativeAndroid>());
    engine_->LoadScene("second");
    // Finding the same pointer means the scene change neither destroyed the object nor made a
    // second one.
    EXPECT_EQ(engine_->Find("NimbraSDKAndroidBridge"), obj);
}

TEST_F(HooksTest, ExistingObjectOfThatNameKeepsTheReceiverAway) {
    // The scene takes the name before the hook runs, so the hook leaves the existing object alone.
    engine_->RegisterScene("first", [](engine::Engine& e) { e.CreateObject("NimbraSDKAndroidBridge"); });
    Initializer::RegisterHooks(*engine_);
    engine::LogCapture log;
    engine_->Boot("first");
    auto* obj = engine_->Find("NimbraSDKAndroidBridge");
    ASSERT_TRUE(obj);
    EXPECT_FALSE(obj->GetComponent<Platform::NativeAndroid>());
    engine_->Step(1.0 / 60);  // the "Setup" answer finds no receiver
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "_SetupSucceed"));
    EXPECT_FALSE(log.Contains("[NimbraSDK] finished to setup"));
}
