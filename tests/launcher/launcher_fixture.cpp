#include "launcher_fixture.h"

#include <unistd.h>

#include "packaged/app_file_reader.h"
#include "settings/settings.h"

std::shared_ptr<java::ScriptedObject> LauncherFixture::SdkStatics() {
    // One object for the whole process: the SDK bridge keeps its class handle.
    static auto sdk = [] {
        auto s = std::make_shared<java::ScriptedObject>();
        s->On("IsFeatureAvailable", [](const java::Args& a) {
            return java::Value(std::get<int32_t>(a.at(0)) == 1 && sdk_quit_feature);
        });
        s->On("Quit", [](const java::Args&) { return java::Value(); });
        s->On("GetDistro", [](const java::Args&) { return java::Value(std::string("android")); });
        s->On("GetVariant", [](const java::Args&) { return java::Value(std::string("")); });
        return s;
    }();
    return sdk;
}

void LauncherFixture::SetUp() {
    static int counter = 0;
    data_ = std::filesystem::temp_directory_path() /
            ("dunmoss_launcher_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(data_);
    engine::PlayerPrefs::Unload();
    engine::EngineConfig cfg;
    cfg.assets_dir = DUNMOSS_ASSETS_DIR;
    cfg.persistent_data_path = data_;
    engine_ = std::make_unique<engine::Engine>(cfg);
    engine::Debug::SetStderrEnabled(false);

    java::JavaVm::Reset();
    plugin_ = std::make_shared<java::ScriptedObject>();
    for (const char* m : {"InitUtils", "InitSDK", "JumpToAppStore"})
        plugin_->On(m, [](const java::Args&) { return java::Value(); });
    plugin_->On("GetPlatform", [](const java::Args&) { return java::Value(int32_t{100}); });
    auto statics = std::make_shared<java::ScriptedObject>();
    statics->On("getInstance", [this](const java::Args&) { return java::Value(java::ObjectPtr(plugin_)); });
    java::JavaVm::RegisterClass(CI::PLUGIN_CLASS, statics);
    sdk_quit_feature = false;
    SdkStatics()->ClearCalls();
    java::JavaVm::RegisterClass("com.quennet.sdk.NimbraSDKAndroidWrapper", SdkStatics());

    launcher::RegisterScenes(*engine_);
}

void LauncherFixture::TearDown() {
    engine_.reset();
    engine::PlayerPrefs::Unload();
    java::JavaVm::Reset();
    settings::Settings::Instance().Reset();
    std::error_code ec;
    std::filesystem::remove_all(data_, ec);
}

ready& LauncherFixture::LoadReady() {
    engine_->LoadScene(launcher::kLauncherScene);
    engine::GameObject* go = engine_->Find("ready");
    EXPECT_NE(go, nullptr);
    return *go->GetComponent<ready>();
}

ready& LauncherFixture::StartReady() {
    ready& r = LoadReady();
    engine_->Step(1.0 / 60);
    engine_->Step(1.0 / 60);
    return r;
}

engine::GameObject& LauncherFixture::Obj(const std::string& path) {
    for (engine::GameObject* go : engine_->Objects())
        if (go->Path() == path) return *go;
    ADD_FAILURE() << "no object " << path;
    throw std::runtime_error("no object " + path);
}

ui::Label& LauncherFixture::LabelAt(const std::string& path) {
    auto* l = Obj(path).GetComponent<ui::Label>();
    if (!l) throw std::runtime_error("no label at " + path);
    return *l;
}
