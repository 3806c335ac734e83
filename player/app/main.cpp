// The desktop player: the engine, the simulated Android side (platform SDK and
// the game team's plugin), the start-up hooks and the app's scenes, run against
// the embedded content server with the sample game unless told otherwise.
#include <algorithm>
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
#include "data_folder.h"
#include "embedded_content.h"
#include "engine/engine.h"
#include "engine/gui.h"
#include "gif_capture/gif_capture.h"
#include "java/java.h"
#include "launcher/ready.h"
#include "logviewer/log_viewer.h"
#include "net/http.h"
#include "packaged/app_file_reader.h"
#include "player_options.h"
#include "scenario_check.h"
#include "scene_builder.h"
#include "settings/settings.h"
#include "terminal_input.h"
#include "terminal_view.h"
#include "ui/label.h"
#include "ui_widgets/toolkit_extensions.h"
#include "ui_widgets/ui_touch_screen_keyboard.h"

namespace fs = std::filesystem;

namespace {

// The sample game writes this line when its entry point is called.
constexpr const char* kGameEntryLine = "GameManager.CreateNew(";

void PrintState() {
    std::cout << "\n== Crash-report SDK\n" << crashreport::CrashReport::Dump() << "\n";
    std::cout << "== Analytics SDK\n" << analytics::Analytics::Dump() << "\n";
}

// How long the flow may sit still before --check calls it stuck.
constexpr double kStuckSeconds = 3;

// The text of the launcher's window that is up (tip, maintenance, login notice), or "".
std::string WindowText(engine::Engine& engine) {
    auto* holder = engine.Find("ready");
    auto* r = holder ? holder->GetComponent<ready>() : nullptr;
    if (!r) return "";
    const std::pair<engine::GameObject*, ui::Label*> windows[] = {{r->goTip, r->lblTip},
                                                                  {r->goMaintain, r->lblMaintainContent},
                                                                  {r->goLoginBox, r->lblLoginBoxContent}};
    for (auto [root, label] : windows)
        if (root && label && root->activeInHierarchy()) return label->text();
    return "";
}

// With --check, notices a launcher that waits for something nobody will do:
// no request or message is in flight, the input script is done, there is no
// terminal to type on, and for kStuckSeconds nothing on the screen changed but
// numbers while none of the launcher's routines ran, except the one that moves
// the loading percentage (it creeps on towards its rest after a windowless stop).
class StuckWatch {
  public:
    StuckWatch(engine::Engine& engine, net::HttpService& http, const player::TerminalInput& input)
        : engine_(engine), http_(http), input_(input) {}

    // True once the flow has sat still for kStuckSeconds.
    bool Stuck() {
        const double now = engine_.UnscaledTime();
        if (!StillNow(now)) {
            since_ = now;
            screen_.clear();
            return false;
        }
        auto screen = player::TerminalView::Lines(engine_);
        for (auto& l : screen) l = player::TerminalView::WithoutNumbers(l);
        if (screen != screen_) {
            screen_ = std::move(screen);
            since_ = now;
        }
        return now - since_ >= kStuckSeconds;
    }

  private:
    bool StillNow(double now) {
        if (!input_.ScriptDone() || input_.ReadsStdin() || http_.ActiveCount() > 0 ||
            engine_.PendingMessageCount() > 0)
            return false;
        auto* holder = engine_.Find("ready");
        auto* r = holder ? holder->GetComponent<ready>() : nullptr;
        if (!r) return false;
        auto* percent = r->goLoadingprogress ? r->goLoadingprogress->GetComponent<ui::Label>() : nullptr;
        std::string text = percent && r->goLoadingprogress->activeInHierarchy() ? percent->text() : "";
        if (text != percent_) {
            percent_ = std::move(text);
            percent_moved_ = now;
        }
        const size_t creeping = now - percent_moved_ < 0.5 ? 1 : 0;
        return r->RunningRoutineCount() <= creeping;
    }

    engine::Engine& engine_;
    net::HttpService& http_;
    const player::TerminalInput& input_;
    std::vector<std::string> screen_;
    double since_ = 0;
    std::string percent_;
    double percent_moved_ = 0;
};

// A text on one line, in quotes: line feeds as \\n.
std::string OneLine(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c != '\r')
            out += c;
    }
    return out + "\"";
}

std::string Seconds(double t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", t);
    return buf;
}

void Warn(const std::string& text) {
    std::cerr << "dunmoss_player: warning: " << text << "\n";
}

// A file a setting names must be there before the run: the net layer and the
// packaged-file reader would only fail half-way through.
void CheckFileSetting(const settings::Settings& s, const char* key) {
    std::string file = s.GetString(key, "");
    std::error_code ec;
    if (!file.empty() && !fs::is_regular_file(file, ec))
        throw player::StartError(std::string("settings: \"") + key + "\" names " + file +
                                 ", which is not a file");
}

// What the start-up checks read, for the run.
struct StartFiles {
    std::optional<player::CheckedScenario> sdk, plugin;
};

std::string JoinNames(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

// Everything that can be wrong with the options and settings, checked before
// anything on disk changes. Throws StartError or SettingsError (exit 2).
StartFiles CheckStart(player::PlayerOptions& opt) {
    StartFiles files;
    std::error_code ec;
    if (!fs::is_directory(opt.assets_dir, ec))
        throw player::StartError("--assets " + opt.assets_dir.string() + ": no such folder");
    if (opt.language) {
        const auto& names = engine::SystemLanguageNames();
        if (std::find(names.begin(), names.end(), *opt.language) == names.end())
            throw player::StartError("--language: \"" + *opt.language +
                                     "\" is not a system language name of the engine; one of " +
                                     JoinNames(names));
    }
    auto& s = settings::Settings::Instance();
    fs::path settings_file = opt.settings_file.value_or(opt.assets_dir / "settings.json");
    if (opt.settings_file || fs::exists(settings_file)) {
        for (const auto& w : s.Load(settings_file)) Warn(w);
        engine::Debug::Log("Settings read from " + settings_file.string());
    }
    if (!s.Has("launcher.fc_library")) s.Set("launcher.fc_library", DUNMOSS_FC_LIBRARY);
    if (opt.sdk_scenario) files.sdk = player::ReadSdkScenario(*opt.sdk_scenario);
    if (opt.plugin_scenario) files.plugin = player::ReadPluginScenario(*opt.plugin_scenario);
    for (const auto* read : {&files.sdk, &files.plugin})
        if (*read)
            for (const auto& w : (*read)->warnings) Warn(w);
    if (opt.server) {
        std::string base = *opt.server;
        while (!base.empty() && base.back() == '/') base.pop_back();
        if (!settings::Settings::IsHttpUrl(base) || base.find_first_of("?#") != std::string::npos)
            throw player::StartError("--server: \"" + *opt.server + "\" is not an http or https URL");
        // The layout the packaging tool writes; the settings file's values win.
        for (auto [key, path] :
             {std::pair{"STR_CONF_URL", "/clientCfg/{0}"},
              std::pair{"STR_CONFCHANNEL_URL", "/clientCfg/{0}{1}"}, std::pair{"STR_UPDATE_URL", "/Res"},
              std::pair{"STR_WEBGLCDN_URL", "/StreamingAssets"}})
            if (!s.Has(key)) s.Set(key, base + path);
        CheckFileSetting(s, "net.ca_bundle");
        CheckFileSetting(s, "packaged.app_package");
        // The web player fetches the code files from this address; without it the
        // hand-off would retry a file path for ever.
        if (opt.web && s.GetString("launcher.web_data_url", "").empty())
            throw player::StartError(
                "--web with --server needs \"launcher.web_data_url\" in the settings (the address of the "
                "app's packed assets, e.g. URL/StreamingAssets)");
    }
    player::CheckDataFolder(opt.data_dir, opt.fresh);
    return files;
}

int Run(const player::PlayerOptions& opt, const StartFiles& files) {
    auto& settings = settings::Settings::Instance();
    // The data folder is kept: a second run finds its resources up to date.
    const fs::path data_dir = opt.data_dir;
    const std::string data_problem = player::PrepareDataFolder(data_dir, opt.fresh);

    std::optional<player::EmbeddedContent> content;
    if (!opt.server) {
        content.emplace(DUNMOSS_SAMPLE_CONTENT_DIR);
        content->Start();
        packaged::AppFileReader::SetPackage(content->AppPackage());
    } else if (!settings.Has("packaged.app_package")) {
        // The app is the sample app, whatever server it talks to.
        const fs::path app = fs::path(DUNMOSS_SAMPLE_CONTENT_DIR) / "app" / "base.apk";
        if (fs::is_regular_file(app)) {
            packaged::AppFileReader::SetPackage(app);
            engine::Debug::Log("App package " + app.string() +
                               " (the sample app; packaged.app_package names another)");
        } else {
            Warn("no app package: set \"packaged.app_package\" in the settings to the app's zip");
        }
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
    player::TerminalView view(engine, opt.view);
    engine.AddService(&view);
    player::TerminalInput input(engine, opt.input, /*read_stdin=*/true, opt.yes);
    engine.AddService(&input);

    // The demo's channel is one the sample content has a configuration for.
    // Without the SDK's own exit dialog, the back key shows the launcher's quit question.
    auto sdk_scenario = player::NimbraSdkAndroid::Json{{"distro", "vivo"}, {"features", {{"QUIT", false}}}};
    auto sdk = player::NimbraSdkAndroid::Install(sdk_scenario);
    if (files.sdk) sdk->Merge(files.sdk->json);
    auto plugin = files.plugin ? player::GamePluginAndroid::Install(files.plugin->json)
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
    bool gif_nothing = false;
    double entry_time = 0;
    std::string last_error;
    int log_sink = engine::Debug::AddSink([&](const engine::LogEntry& e) {
        if (e.text == "[NimbraSDK] finished to setup") setup_answered = true;
        if (e.level == engine::LogLevel::Error) last_error = e.text;
        if (e.text.find(kGameEntryLine) != std::string::npos && !game_started) {
            game_started = true;
            entry_time = engine::Engine::Current().UnscaledTime();
            view.HandOff(e.text);
        }
        if (e.text.find("GIF recorder: nothing recorded") != std::string::npos) gif_nothing = true;
    });

    engine.Boot(launcher::kSplashScene);
    // Until the game's entry point has returned and the input script is done, or the app quits;
    // with --check also when the launcher waits for what nobody will do.
    StuckWatch watch(engine, http, input);
    bool stuck = false;
    engine.RunUntil(
        [&] {
            if (game_started) return input.ScriptDone();
            stuck = opt.check && watch.Stuck();
            return stuck;
        },
        opt.max_seconds);
    const std::string window_text = stuck ? WindowText(engine) : "";
    if (game_started && opt.linger_seconds > 0) engine.RunUntil([] { return false; }, opt.linger_seconds);
    view.Flush();
    const double end_time = engine.UnscaledTime();
    engine.RemoveService(&input);
    engine.RemoveService(&view);

    if (opt.record_gif_seconds > 0) {
        std::string gif = player::RecordSyntheticGif(engine, static_cast<float>(opt.record_gif_seconds),
                                                     120 + 4 * opt.record_gif_seconds, &gif_nothing);
        std::cout << "GIF capture: "
                  << (!gif.empty()  ? gif
                      : gif_nothing ? "nothing recorded"
                                    : "none written")
                  << "\n";
    }
    engine::Debug::RemoveSink(log_sink);
    for (const auto& url : engine.OpenedUrls()) std::cout << "opened URL: " << url << "\n";
    PrintState();
    std::cout << "== Result\n"
              << "SDK set-up answered: " << (setup_answered ? "yes" : "no") << "\n"
              << "game entry point called: " << (game_started ? "yes" : "no") << "\n"
              << "quit requested: " << (engine.QuitRequested() ? "yes" : "no") << "\n";
    if (game_started)
        std::cout << "engine time: entry point at " << Seconds(entry_time) << " s, end at "
                  << Seconds(end_time) << " s\n";
    if (!data_problem.empty()) std::cout << "data folder: " << data_problem << "\n";
    java::JavaVm::Reset();
    if (!opt.check || (setup_answered && game_started)) return 0;
    std::string why;
    if (stuck && !window_text.empty())
        why = "the launcher waits on a question that no --input command answers: " + OneLine(window_text);
    else if (stuck)
        why = "the launcher stopped without a window; " + (last_error.empty()
                                                               ? std::string("it logged no error")
                                                               : "the last error: " + OneLine(last_error));
    else if (!game_started && engine.QuitRequested())
        why = "the app quit before the game's entry point";
    else if (!game_started)
        why = "the run did not reach the game's entry point within " + Seconds(opt.max_seconds) + " s";
    else
        why =
            "the SDK set-up never answered with success (no \"[NimbraSDK] finished to setup\"), though the "
            "game's entry point was called";
    std::cerr << "check failed: " << why << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    player::PlayerOptions opt;
    try {
        opt = player::ParseOptions(argc, argv, DUNMOSS_PLAYER_ASSETS_DIR, DUNMOSS_PLAYER_DATA_DIR);
    } catch (const std::exception& e) {
        std::cerr << "dunmoss_player: " << e.what() << "\n";
        return 2;
    }
    if (opt.show_help) {
        std::cout << player::Usage();
        return 0;
    }
    if (opt.quiet) engine::Debug::SetStderrEnabled(false);
    StartFiles files;
    try {
        files = CheckStart(opt);
    } catch (const std::runtime_error& e) {  // StartError, SettingsError
        std::cerr << "dunmoss_player: " << e.what() << "\n";
        return 2;
    }
    try {
        return Run(opt, files);
    } catch (const std::exception& e) {
        std::cerr << "dunmoss_player: " << e.what() << "\n";
        return 1;
    }
}
