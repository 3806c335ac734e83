/*
 * Each test gets its own folder, engine and cleared statics, so nothing one test leaves behind
 * reaches the next. SetUp clears the statics before it builds anything, writes the settings asset,
 * creates the engine over that folder and installs the Android side, whose handle tests use to
 * script answers and read recorded calls. A derived fixture has to run this SetUp before it
 * touches engine_ or sdk_.
 */
#pragma once
// A fresh process-like state for each test: a temp app folder with the
// settings asset, an engine, the simulated Android side, and every static of
// the bridge and the two SDK stand-ins reset.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "NimbraSDK/configuration.h"
#include "NimbraSDK/platform/native_android.h"
#include "analytics/analytics.h"
#include "android_sdk/nimbra_sdk_android.h"
#include "crashreport/crashreport.h"
#include "engine/engine.h"
#include "java/java.h"
#include "settings/settings.h"

class SdkTest : public ::testing::Test {
  protected:
    static constexpr const char* kSettings =
        R"({"GameId":"dunmoss","PublishableKey":"pk_test_1","Endpoint":"https://api.example.test"})";

    void SetUp() override {
        ResetStatics();
        // The process id keeps parallel test processes apart. name() leaves out the suite, so
        // equally named tests of two suites share a path, and remove_all clears it first.
        dir_ = std::filesystem::temp_directory_path() /
               ("nimbra_sdk_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "assets");
        WriteAsset("NimbraSDKSettings.json", kSettings);
        engine::EngineConfig cfg;
        cfg.assets_dir = dir_ / "assets";
        cfg.persistent_data_path = dir_ / "data";
        engine_ = std::make_unique<engine::Engine>(cfg);
        sdk_ = player::NimbraSdkAndroid::Install();
    }
    void TearDown() override {
        engine_.reset();
        ResetStatics();
        std::filesystem::remove_all(dir_);
    }
    static void ResetStatics() {
        java::JavaVm::Reset();
        Nimbra::Platform::NativeAndroid::ResetStaticState();
        Nimbra::Configuration::ResetCache();
        crashreport::CrashReport::Reset(true);
        analytics::Analytics::Reset();
        settings::Settings::Instance().Reset();
    }
    void WriteAsset(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the next line runs; trunc lets a second call replace the asset.
        std::ofstream(dir_ / "assets" / name, std::ios::binary | std::ios::trunc) << text;
    }
    // The receiver object, as the hook after the first scene makes it.
    engine::GameObject& MakeReceiver() {
        // Answer sends to this same name, so the two have to change together.
        auto& obj = engine_->CreateObject("NimbraSDKAndroidBridge");
        obj.AddComponent<Nimbra::Platform::NativeAndroid>();
        engine_->DontDestroyOnLoad(obj);
        return obj;
    }
    void Answer(const std::string& method, const std::string& text) {
        engine_->SendMessage("NimbraSDKAndroidBridge", method, text);
        engine_->Step(1.0 / 60);
    }
    static std::string Arg(const player::NimbraSdkAndroid::Call& c, size_t i) {
        // A missing argument or one that is not a string throws here, which fails the test.
        return std::get<std::string>(c.args.at(i));
    }

    std::filesystem::path dir_;
    std::unique_ptr<engine::Engine> engine_;
    std::shared_ptr<player::NimbraSdkAndroid> sdk_;
};
