/*
 * Sets up and takes down process-wide state around a test, so that what one test leaves in statics
 * does not reach the next. SetUp resets first, then creates the folder, the engine that uses it,
 * the two simulations, the receiver and finally analytics. Tests work through the protected
 * members, scripting the simulations and stepping frames.
 */
#pragma once
// A fresh process-like state for each wrapper test: a temp data folder, an
// engine, both simulated Android sides (the platform SDK and the game team's
// plugin), the SDK bridge's receiver object and a started analytics SDK.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "NimbraSDK/platform/native_android.h"
#include "analytics/analytics.h"
#include "android_plugin/game_plugin_android.h"
#include "android_sdk/nimbra_sdk_android.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/preferences.h"
#include "java/java.h"
#include "net/certificate_check.h"
#include "settings/settings.h"

class WrapperTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetStatics();
        std::string tmpl = (std::filesystem::temp_directory_path() / "dunmoss-cs-wrapper-XXXXXX").string();
        // mkdtemp replaces the trailing X characters in place, so it needs the string's own
        // writable buffer; dir_ is copied afterwards to get the final name.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        engine::Debug::SetStderrEnabled(false);
        engine_ = std::make_unique<engine::Engine>(engine::EngineConfig{{}, dir_});
        sdk_ = player::NimbraSdkAndroid::Install();
        plugin_ = player::GamePluginAndroid::Install();
        auto& receiver = engine_->CreateObject("NimbraSDKAndroidBridge");
        receiver.AddComponent<Nimbra::Platform::NativeAndroid>();
        engine_->DontDestroyOnLoad(receiver);
        analytics::Analytics::Init("dunmoss-analytics", "https://analytics.test.invalid");
    }
    void TearDown() override {
        // The engine goes first, while the statics and the folder it was built with still exist.
        engine_.reset();
        ResetStatics();
        engine::Debug::SetStderrEnabled(true);
        std::filesystem::remove_all(dir_);
    }
    // Called at both ends, so a test does not depend on an earlier one having used this fixture.
    static void ResetStatics() {
        player::GamePluginAndroid::Uninstall();
        java::JavaVm::Reset();
        Nimbra::Platform::NativeAndroid::ResetStaticState();
        analytics::Analytics::Reset();
        settings::Settings::Instance().Reset();
        engine::PlayerPrefs::Unload();
        net::SetServerCertificateValidationCallback(nullptr);
    }
    // Throws when analytics has not been started, since value() is called on an empty optional.
    analytics::InstanceState Analytics() const { return analytics::Analytics::State().value(); }
    void Frames(int n = 1) { engine_->StepFrames(n); }

    std::filesystem::path dir_;
    std::unique_ptr<engine::Engine> engine_;
    std::shared_ptr<player::NimbraSdkAndroid> sdk_;
    std::shared_ptr<player::GamePluginAndroid> plugin_;
};
