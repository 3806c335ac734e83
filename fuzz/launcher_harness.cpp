/*
 * Builds one engine per process with the launcher scene and scripted Java objects, and hands the
 * launcher component to the fuzz targets. The constructor sets the server addresses and registers
 * the Java classes before the first scene load, because the launcher may use both as it starts.
 * After that, Fresh reloads the scene for each input while the engine, the scripted objects and
 * the data folder stay the same.
 */
#include "launcher_harness.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "engine/log.h"
#include "engine/preferences.h"
#include "launcher/ci.h"
#include "scene_builder.h"
#include "settings/settings.h"

namespace fuzzing {

LauncherHarness& LauncherHarness::Instance() {
    // Made on the first call, so a target pays for the engine start once.
    static LauncherHarness h;
    return h;
}

LauncherHarness::LauncherHarness() {
    engine::Debug::SetStderrEnabled(false);
    data_ = std::filesystem::temp_directory_path() / ("dunmoss_fuzz_launcher_" + std::to_string(getpid()));
    // Clears what an earlier process with the same id may have left, before the engine is given
    // the folder.
    std::filesystem::remove_all(data_);
    auto& s = settings::Settings::Instance();
    for (const char* key : {"STR_CONF_URL", "STR_CONFCHANNEL_URL", "STR_UPDATE_URL", "STR_WEBGLCDN_URL"})
        s.Set(key, "https://127.0.0.1:1/fuzz");

    engine::EngineConfig cfg;
    cfg.assets_dir = DUNMOSS_ASSETS_DIR;
    cfg.persistent_data_path = data_;
    engine_ = std::make_unique<engine::Engine>(cfg);

    plugin_ = std::make_shared<java::ScriptedObject>();
    for (const char* m : {"InitUtils", "InitSDK", "JumpToAppStore"})
        plugin_->On(m, [](const java::Args&) { return java::Value(); });
    plugin_->On("GetPlatform", [](const java::Args&) { return java::Value(int32_t{700}); });
    auto statics = std::make_shared<java::ScriptedObject>();
    // Answers with the same plugin object on each call, so the calls of one input gather in one
    // place and Fresh can clear them.
    statics->On("getInstance", [this](const java::Args&) { return java::Value(java::ObjectPtr(plugin_)); });
    java::JavaVm::RegisterClass(CI::PLUGIN_CLASS, statics);

    sdk_ = std::make_shared<java::ScriptedObject>();
    sdk_->On("IsFeatureAvailable", [](const java::Args&) { return java::Value(false); });
    for (const char* m : {"Quit", "UpdateGame", "GetDownloadUrl"})
        sdk_->On(m, [](const java::Args&) { return java::Value(); });
    sdk_->On("GetDistro", [](const java::Args&) { return java::Value(std::string("android")); });
    sdk_->On("GetVariant", [](const java::Args&) { return java::Value(std::string("cps1")); });
    sdk_->On("GetChannelName", [](const java::Args&) { return java::Value(std::string("taptap")); });
    java::JavaVm::RegisterClass("com.quennet.sdk.NimbraSDKAndroidWrapper", sdk_);

    launcher::RegisterScenes(*engine_);
    // The UI layer's own statics are made by the first scene; the engine must
    // go before them at exit, so its end is registered after them.
    engine_->LoadScene(launcher::kLauncherScene);
    std::atexit([] {
        Instance().engine_.reset();
        std::error_code ec;
        std::filesystem::remove_all(Instance().data_, ec);
    });
}

// The returned reference belongs to the scene just loaded; the next Fresh replaces that scene, so
// don't keep it across inputs.
ready& LauncherHarness::Fresh() {
    plugin_->ClearCalls();
    sdk_->ClearCalls();
    engine_->LoadScene(launcher::kLauncherScene);
    engine::GameObject* go = engine_->Find("ready");
    // Without the component no input could be tested, so the run stops here instead of passing
    // silently.
    if (!go || !go->GetComponent<ready>()) __builtin_trap();
    return *go->GetComponent<ready>();
}

}  // namespace fuzzing
