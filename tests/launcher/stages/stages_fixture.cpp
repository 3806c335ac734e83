/*
 * Builds a complete launcher environment for each test, drives the launcher component and reads
 * back what it shows and reports. SetUp clears process-wide state, starts the content server,
 * derives the settings from its address, registers the scripted Java classes and creates the
 * engine. StartLauncher then boots the scene and stores a raw pointer to the component found
 * there; the button and text helpers depend on that pointer, so it has to run before them.
 * TearDown takes things apart in roughly the reverse order. The free functions at the end build
 * and check the test content.
 */
#include "stages_fixture.h"

#include <zip.h>

#include <chrono>
#include <fstream>
#include <random>

#include "NimbraSDK/initializer.h"
#include "analytics/analytics.h"
#include "crypto/crypto.h"
#include "crypto/sha256.h"
#include "engine/date_time.h"
#include "files/files.h"
#include "nimbra_sdk_android.h"
#include "packaged/app_file_reader.h"
#include "scene_builder.h"
#include "settings/settings.h"
#include "ui/label.h"

namespace {

// Looks up the first segment as a root object and hands the rest to FindChild: "UI
// Root/Tip/lblTip" splits into "UI Root" and "Tip/lblTip". A path without a slash gives the root
// itself, and an unknown root gives null.
engine::GameObject* FindPath(const std::string& path) {
    auto slash = path.find('/');
    engine::GameObject* root = engine::GameObject::Find(path.substr(0, slash));
    if (!root || slash == std::string::npos) return root;
    return root->FindChild(path.substr(slash + 1));
}

}  // namespace

void LauncherStagesTest::SetUp() {
    std::random_device rd;
    // The process id and a random number keep test processes that run side by side out of each
    // other's folders.
    tmp_ = std::filesystem::temp_directory_path() /
           ("launcher-stages-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    data_ = tmp_ / "data";
    content_ = tmp_ / "content";
    std::filesystem::create_directories(data_);
    std::filesystem::create_directories(content_);

    // These values belong to the process, not to the fixture, so whatever an earlier test left in
    // them would otherwise be seen by this one.
    settings::Settings::Instance().Reset();
    analytics::Analytics::Reset();
    java::JavaVm::Reset();
    packaged::AppFileReader::ResetForTesting();
    readyTestAccess::IsInitedAppFileReader() = false;
    ready::assemblySize = 0;
    ready::assemblyMD5.clear();

    content_server::Options options;
    options.root = content_;
    server_ = std::make_unique<content_server::ContentServer>(options);
    server_->Start();

    // The server has to be running by now, because the URLs and the CA path are taken from it. The
    // {0} and {1} marks are stored as they stand; ServeConfig publishes its documents under the
    // same /clientCfg/ folder.
    auto& s = settings::Settings::Instance();
    s.Set("net.ca_bundle", server_->CaPemPath().string());
    s.Set("STR_CONF_URL", BaseUrl() + "/clientCfg/{0}");
    s.Set("STR_CONFCHANNEL_URL", BaseUrl() + "/clientCfg/{0}{1}");
    s.Set("STR_UPDATE_URL", BaseUrl() + "/Res");
    s.Set("STR_WEBGLCDN_URL", BaseUrl() + "/Res/WebGLDY");
    s.Set("launcher.fc_library", FC_LIBRARY);

    // The game team's plugin.
    plugin_ = std::make_shared<java::ScriptedObject>();
    plugin_->On("InitUtils", [](const java::Args&) { return java::Value(); });
    plugin_->On("InitSDK", [](const java::Args&) { return java::Value(); });
    // Reads platform_ at the time of the call, so SetPlatform also works after SetUp. LoadFile
    // below treats pluginFile_ the same way and returns an empty value while it is unset.
    plugin_->On("GetPlatform", [this](const java::Args&) { return java::Value(platform_); });
    plugin_->On("JumpToAppStore", [](const java::Args&) { return java::Value(); });
    plugin_->On("LoadFile", [this](const java::Args&) {
        return pluginFile_ ? java::Value(*pluginFile_) : java::Value();
    });
    // The class and its instance are separate scripted objects: getInstance hands out plugin_, and
    // PluginCalls reads the calls of that instance only.
    pluginClass_ = std::make_shared<java::ScriptedObject>();
    pluginClass_->On("getInstance",
                     [this](const java::Args&) { return java::Value(java::ObjectPtr(plugin_)); });
    java::JavaVm::RegisterClass("com.velbrook.dunmoss.utils.SDKInterface", pluginClass_);
    // The platform SDK: a channel outside the table unless a test names one.
    // The SDK bridge keeps the Java class it first found for the whole process,
    // so every test shares one simulated SDK and starts it from the same scenario.
    static std::shared_ptr<player::NimbraSdkAndroid> shared;
    if (!shared) shared = std::make_shared<player::NimbraSdkAndroid>();
    shared->Merge(player::NimbraSdkAndroid::DefaultScenario());
    shared->Merge(nlohmann::ordered_json{{"distro", "vivo"}, {"variant", "cn"}});
    // The shared object outlives the test, so calls recorded during an earlier one are dropped
    // here.
    shared->ClearCalls();
    java::JavaVm::RegisterClass(player::NimbraSdkAndroid::kClassName, shared);
    sdk_ = shared;

    engine::EngineConfig config;
    config.assets_dir = DUNMOSS_ASSETS_DIR;
    config.persistent_data_path = data_;
    engine_ = std::make_unique<engine::Engine>(config);
    engine_->Device().app_version = appVersion_;
    http_ = std::make_unique<net::HttpService>(*engine_);
}

void LauncherStagesTest::TearDown() {
    // The component lives in the engine's scene, so the pointer is cleared before the engine goes.
    launcher_ = nullptr;
    // The HTTP service was built on a reference to the engine and must be destroyed first.
    http_.reset();
    engine_.reset();
    server_.reset();
    java::JavaVm::Reset();
    analytics::Analytics::Reset();
    packaged::AppFileReader::ResetForTesting();
    settings::Settings::Instance().Reset();
    // Passes an empty clock so that one set by a test does not carry over into the next.
    engine::DateTime::SetClock({});
    std::error_code ec;
    // Restores the owner's rights on the folder in case a test took them away, since removal needs
    // them. The error_code overloads keep a failed cleanup from throwing.
    std::filesystem::permissions(tmp_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ec);
    std::filesystem::remove_all(tmp_, ec);
}

ready& LauncherStagesTest::StartLauncher() {
    // Copied again after SetUp, so a test can change appVersion_ before it starts the launcher.
    engine_->Device().app_version = appVersion_;
    Nimbra::Initializer::RegisterHooks(*engine_);
    launcher::RegisterScenes(*engine_);
    engine_->Boot(launcher::kLauncherScene);
    engine::GameObject* go = nullptr;
    for (auto* o : engine_->Objects())
        if (o->GetComponent<ready>()) go = o;
    if (!go) throw std::runtime_error("no launcher component in the scene");
    launcher_ = go->GetComponent<ready>();
    return *launcher_;
}

ready& LauncherStagesTest::ReloadLauncher() {
    engine_->LoadScene(launcher::kLauncherScene);
    // Drops the old pointer first, so a scene without the component ends in the exception and not
    // with a stale launcher_. References and readyTestAccess objects taken earlier should be
    // fetched again after a reload.
    launcher_ = nullptr;
    for (auto* o : engine_->Objects())
        if (auto* r = o->GetComponent<ready>()) launcher_ = r;
    if (!launcher_) throw std::runtime_error("no launcher component in the scene");
    return *launcher_;
}

bool LauncherStagesTest::RunUntil(const std::function<bool()>& pred, double seconds) {
    return engine_->RunUntil(pred, seconds);
}

void LauncherStagesTest::RunFrames(int frames) {
    // The target is absolute: at frame 120, a request for 3 frames runs until the count reaches
    // 123. The wait is limited to 30 seconds.
    long target = engine_->FrameCount() + frames;
    engine_->RunUntil([&] { return engine_->FrameCount() >= target; }, 30);
}

TipView LauncherStagesTest::Tip() const {
    TipView v;
    v.shown = ObjectActive("UI Root/Tip");
    v.single = ObjectActive("UI Root/Tip/btnTipConfirm");
    v.text = LabelText("UI Root/Tip/lblTip");
    // The two forms have different buttons, so the captions come from the active form only; cancel
    // stays empty in the one-button form.
    if (v.single) {
        v.ok = LabelText("UI Root/Tip/btnTipConfirm/txt");
    } else {
        v.ok = LabelText("UI Root/Tip/btnTipYES/txt");
        v.cancel = LabelText("UI Root/Tip/btnTipNO/txt");
    }
    return v;
}

bool LauncherStagesTest::LoadingShown() const {
    return ObjectActive("UI Root/Loading");
}

bool LauncherStagesTest::ObjectActive(const std::string& path) const {
    engine::GameObject* go = FindPath(path);
    // A missing object counts as inactive.
    return go && go->activeSelf();
}

std::string LauncherStagesTest::LabelText(const std::string& path) const {
    engine::GameObject* go = FindPath(path);
    // Returns a marker instead of failing, so a failed comparison in a test prints the path that
    // was not found.
    if (!go) return "<no object " + path + ">";
    auto* label = go->GetComponent<ui::Label>();
    return label ? label->text() : "<no label>";
}

void LauncherStagesTest::PressOk() {
    // Calls the component's handler directly, choosing the one for the form of the tip window
    // shown at this moment.
    if (Tip().single)
        launcher_->OnBtnClickConfirm();
    else
        launcher_->OnBtnClickYES();
}

void LauncherStagesTest::PressCancel() {
    launcher_->OnBtnClickNO();
}

std::vector<std::string> LauncherStagesTest::PluginCalls(const std::string& method) const {
    std::vector<std::string> out;
    for (const auto& c : plugin_->Calls()) {
        if (c.method != method) continue;
        std::string line;
        for (const auto& a : c.args) {
            // The separator is added once the line has text, and arguments that are not strings
            // add no text: ("a", 5, "b") gives "a||b", while (5, "b") gives "b".
            if (!line.empty()) line += "|";
            if (auto* s = std::get_if<std::string>(&a)) line += *s;
        }
        out.push_back(line);
    }
    return out;
}

std::vector<LauncherEvent> LauncherStagesTest::Events() const {
    std::vector<LauncherEvent> out;
    auto state = analytics::Analytics::State();
    if (!state) return out;
    // Joins sent and queued events, sent ones first, so the result does not depend on whether the
    // queue has been flushed yet.
    std::vector<analytics::Event> all = state->sent;
    all.insert(all.end(), state->queued.begin(), state->queued.end());
    for (const auto& e : all) {
        if (e.name != "client_start") continue;
        LauncherEvent ev;
        // The id is expected as a string property, so "12" becomes 12; an event without one gets
        // 0.
        ev.id = std::stoi(e.properties.value("client_event_id", std::string("0")));
        if (e.properties.contains("client_event_fail_code"))
            ev.failCode = e.properties["client_event_fail_code"].get<std::string>();
        if (e.properties.contains("client_event_fail_msg"))
            ev.failMsg = e.properties["client_event_fail_msg"].get<std::string>();
        out.push_back(ev);
    }
    return out;
}

std::vector<int> LauncherStagesTest::EventIds() const {
    std::vector<int> ids;
    for (const auto& e : Events()) ids.push_back(e.id);
    return ids;
}

void LauncherStagesTest::WriteContent(const std::string& path, const std::string& body) {
    WriteContentBytes(path, std::vector<uint8_t>(body.begin(), body.end()));
}

void LauncherStagesTest::WriteContentBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The leading slash has to go, because appending an absolute path would replace content_
    // altogether: "/Res/a.txt" becomes Res/a.txt under content_. The path must not be empty.
    std::filesystem::path file = content_ / path.substr(path.front() == '/' ? 1 : 0);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void LauncherStagesTest::ServeConfig(const std::string& pathSuffix, const nlohmann::json& doc) {
    server_->SetContent("/clientCfg/" + pathSuffix, doc.dump(), "application/json");
}

std::vector<uint8_t> MakeZip(const std::vector<std::pair<std::string, std::string>>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer) throw std::runtime_error("zip buffer");
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) throw std::runtime_error("zip open");
    // zip_close releases the archive's reference to the buffer; this extra one keeps the finished
    // bytes readable afterwards.
    zip_source_keep(buffer);
    for (const auto& [name, content] : entries) {
        if (!name.empty() && name.back() == '/') {
            zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8);
            continue;
        }
        // libzip does not copy the content here but reads it in zip_close, so entries must stay
        // alive until then. The final 0 leaves ownership of the data with the caller.
        zip_source_t* src = zip_source_buffer(archive, content.data(), content.size(), 0);
        // With the overwrite flag, a later entry of the same name replaces the earlier one.
        if (!src || zip_file_add(archive, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0)
            throw std::runtime_error("zip add " + name);
    }
    // The archive is written into the buffer only at this point, so its size cannot be taken any
    // earlier.
    if (zip_close(archive) < 0) throw std::runtime_error("zip close");
    zip_source_open(buffer);
    // Seeks to the end to learn the size, then back to the start so that the read covers the whole
    // archive.
    zip_source_seek(buffer, 0, SEEK_END);
    zip_int64_t size = zip_source_tell(buffer);
    zip_source_seek(buffer, 0, SEEK_SET);
    std::vector<uint8_t> out(static_cast<size_t>(size));
    zip_source_read(buffer, out.data(), static_cast<zip_uint64_t>(size));
    zip_source_close(buffer);
    // Gives up the reference taken by zip_source_keep.
    zip_source_free(buffer);
    return out;
}

std::string Sha256Hex(const std::vector<uint8_t>& bytes) {
    return crypto::ToHex(crypto::Sha256(bytes));
}

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& file) {
    return files::ReadAllBytes(file);
}
