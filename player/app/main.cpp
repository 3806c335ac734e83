// The desktop player: the engine, the simulated Android side (platform SDK and
// the game team's plugin), the start-up hooks and the app's scenes, run against
// the embedded content server with the sample game unless told otherwise.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>

#include "NimbraSDK/initializer.h"
#include "analytics/analytics.h"
#include "android_plugin/game_plugin_android.h"
#include "android_sdk/nimbra_sdk_android.h"
#include "client_services/log_viewer_support.h"
#include "crashreport/crashreport.h"
#include "embedded_content.h"
#include "engine/engine.h"
#include "engine/gui.h"
#include "gif_capture/gif_capture.h"
#include "java/java.h"
#include "logviewer/log_viewer.h"
#include "net/http.h"
#include "packaged/app_file_reader.h"
#include "player_options.h"
#include "scene_builder.h"
#include "settings/settings.h"
#include "terminal_input.h"
#include "ui/dump.h"
#include "ui_widgets/toolkit_extensions.h"
#include "ui_widgets/ui_touch_screen_keyboard.h"

namespace fs = std::filesystem;

namespace {

// The sample game writes this line when its entry point is called.
constexpr const char* kGameEntryLine = "GameManager.CreateNew(";

// Prints what the screen shows whenever it changes, and runs the GUI passes.
class TerminalView : public engine::FrameService {
  public:
    TerminalView(engine::Engine& engine, bool print) : engine_(engine), print_(print) {}
    void OnFrame() override {
        engine::GuiSystem::RunFrame();
        if (!print_) return;
        std::string now = ui::Dump::Visible(engine_);
        if (now == last_ && engine_.ActiveSceneName() == last_scene_) return;
        // A new scene or a window coming or going prints at once; a text that
        // only ticks (the progress) at most four times a second.
        bool shape_changed = engine_.ActiveSceneName() != last_scene_ || Shape(now) != Shape(last_);
        if (!shape_changed && engine_.UnscaledTime() < next_print_) return;
        last_ = now;
        last_scene_ = engine_.ActiveSceneName();
        next_print_ = engine_.UnscaledTime() + 0.25;
        std::cout << "---- screen (t=" << static_cast<int>(engine_.UnscaledTime() * 1000) << " ms, scene "
                  << last_scene_ << ")\n"
                  << now << std::flush;
    }

  private:
    // The visible objects without their texts.
    static std::string Shape(const std::string& dump) {
        std::string out;
        for (size_t pos = 0; pos < dump.size();) {
            size_t end = dump.find('\n', pos);
            if (end == std::string::npos) end = dump.size();
            std::string_view line(dump.data() + pos, end - pos);
            out.append(line.substr(0, line.find('"'))).push_back('\n');
            pos = end + 1;
        }
        return out;
    }

    engine::Engine& engine_;
    bool print_;
    std::string last_;
    std::string last_scene_;
    double next_print_ = 0;
};

void PrintState() {
    std::cout << "\n== Crash-report SDK\n" << crashreport::CrashReport::Dump() << "\n";
    std::cout << "== Analytics SDK\n" << analytics::Analytics::Dump() << "\n";
}

int Run(const player::PlayerOptions& opt) {
    auto& settings = settings::Settings::Instance();
    fs::path settings_file = opt.settings_file.value_or(opt.assets_dir / "settings.json");
    if (opt.settings_file || fs::exists(settings_file)) {
        for (const auto& w : settings.Load(settings_file)) std::cerr << "dunmoss_player: warning: " << w << "\n";
        engine::Debug::Log("Settings read from " + settings_file.string());
    }
    if (!settings.Has("launcher.fc_library")) settings.Set("launcher.fc_library", DUNMOSS_FC_LIBRARY);

    // The data folder is kept: a second run finds its resources up to date.
    const fs::path data_dir = opt.data_dir;
    if (opt.fresh) fs::remove_all(data_dir);
    fs::create_directories(data_dir);

    std::optional<player::EmbeddedContent> content;
    if (!opt.server) {
        content.emplace(DUNMOSS_SAMPLE_CONTENT_DIR);
        content->Start();
        packaged::AppFileReader::SetPackage(content->AppPackage());
    } else {
        for (const char* key : {"STR_CONF_URL", "STR_CONFCHANNEL_URL", "STR_UPDATE_URL"})
            if (!settings.Has(key))
                throw std::runtime_error(std::string("--server needs ") + key + " in the settings");
    }

    engine::EngineConfig config;
    config.assets_dir = opt.assets_dir;
    config.persistent_data_path = data_dir;
    engine::Engine engine(config);
    engine::Debug::Log("Persistent data folder " + data_dir.string());
    auto& device = engine.Device();
    device.reachability = opt.network == "carrier"
                              ? engine::NetworkReachability::ReachableViaCarrierDataNetwork
                          : opt.network == "none" ? engine::NetworkReachability::NotReachable
                                                  : engine::NetworkReachability::ReachableViaLocalAreaNetwork;
    if (opt.language) device.system_language = *opt.language;
    if (opt.web) {
        device.platform = "WebGLPlayer";
        if (content && !settings.Has("launcher.web_data_url"))
            settings.Set("launcher.web_data_url", content->BaseUrl() + "/StreamingAssets");
    }
    net::HttpService http(engine);
    TerminalView view(engine, opt.view);
    engine.AddService(&view);
    player::TerminalInput input(engine, opt.input, /*read_stdin=*/true, opt.yes);
    engine.AddService(&input);

    // The demo's channel is one the sample content has a configuration for.
    // Without the SDK's own exit dialog, the back key shows the launcher's quit question.
    auto sdk_scenario = player::NimbraSdkAndroid::Json{{"distro", "vivo"}, {"features", {{"QUIT", false}}}};
    auto sdk = player::NimbraSdkAndroid::Install(sdk_scenario);
    if (opt.sdk_scenario) sdk->Merge(player::NimbraSdkAndroid::ReadScenarioFile(*opt.sdk_scenario));
    auto plugin = opt.plugin_scenario ? player::GamePluginAndroid::InstallFromFile(*opt.plugin_scenario)
                                      : player::GamePluginAndroid::Install();

    // The toolkit's extensions (preferences through the facade, marquee text, soft keyboard).
    UIToolkitExtensions::Install();
    UITouchScreenKeyboard::InstallInTextInput();
    // The in-game log viewer with the program's changes, on a persistent object
    // of its own; it stays closed unless the game opens it.
    ThirdParty::LogViewerSupport::Install();
    auto& viewer = engine.CreateObject("LogViewer");
    viewer.AddComponent<logviewer::LogViewer>();
    engine.DontDestroyOnLoad(viewer);
    Nimbra::Initializer::RegisterHooks(engine);
    launcher::RegisterScenes(engine);

    bool setup_answered = false;
    bool game_started = false;
    int log_sink = engine::Debug::AddSink([&](const engine::LogEntry& e) {
        if (e.text == "[NimbraSDK] finished to setup") setup_answered = true;
        if (e.text.find(kGameEntryLine) != std::string::npos) game_started = true;
    });

    engine.Boot(launcher::kSplashScene);
    // Run until the game has its entry point called and settles, or the app quits.
    engine.RunUntil([&] { return game_started && input.ScriptDone(); }, opt.max_seconds);
    if (game_started) engine.RunUntil([] { return false; }, 1.0);
    engine::Debug::RemoveSink(log_sink);
    engine.RemoveService(&input);
    engine.RemoveService(&view);

    if (opt.record_gif_seconds > 0) {
        std::string gif = player::RecordSyntheticGif(engine, static_cast<float>(opt.record_gif_seconds));
        std::cout << "GIF capture: " << (gif.empty() ? "none written" : gif) << "\n";
    }
    for (const auto& url : engine.OpenedUrls()) std::cout << "opened URL: " << url << "\n";
    PrintState();
    std::cout << "== Result\n"
              << "SDK set-up answered: " << (setup_answered ? "yes" : "no") << "\n"
              << "game entry point called: " << (game_started ? "yes" : "no") << "\n"
              << "quit requested: " << (engine.QuitRequested() ? "yes" : "no") << "\n";
    java::JavaVm::Reset();
    if (opt.check && !(setup_answered && game_started)) {
        std::cerr << "check failed: the run did not reach the game's entry point\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    player::PlayerOptions opt;
    try {
        opt = player::ParseOptions(argc, argv, DUNMOSS_PLAYER_ASSETS_DIR, DUNMOSS_PLAYER_DATA_DIR);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n" << player::Usage();
        return 2;
    }
    if (opt.show_help) {
        std::cout << player::Usage();
        return 0;
    }
    if (opt.quiet) engine::Debug::SetStderrEnabled(false);
    try {
        return Run(opt);
    } catch (const settings::SettingsError& e) {
        std::cerr << "dunmoss_player: " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "dunmoss_player: " << e.what() << "\n";
        return 1;
    }
}
