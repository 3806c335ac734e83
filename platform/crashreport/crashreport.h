#pragma once
// Stand-in for the crash-reporting SDK. It keeps its state in memory and writes
// each captured event as one JSON line to
// "<persistent data folder>/crashreport_outbox.jsonl".
//
// Start: Init (or the start-up hook of AddStartupHook, at the engine's earliest
// phase) builds the options from the SDK's own settings, hands them to the
// options configuration that those settings name (registered beforehand under
// that name), and then runs only when the options are enabled and carry a DSN.
// A SDK that is not running ignores scope requests and captures.
// Main thread use; the state is process-wide and locked anyway.
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class Engine;
}

namespace crashreport {

struct Options {
    std::optional<std::string> Dsn;
    bool Enabled = true;
    bool Debug = false;
    bool AttachScreenshot = false;
    bool AttachStacktrace = false;
    bool SendDefaultPii = false;
    // Native crash support on Android, its NDK integration and scope sync with the native layer.
    bool AndroidNativeSupportEnabled = false;
    bool NdkIntegrationEnabled = false;
    bool NdkScopeSyncEnabled = false;
    // Integrations: engine log messages as crash-report data; app-not-responding detection.
    bool CaptureEngineLog = true;
    bool AnrDetectionEnabled = true;
};

// Base of a run-time options configuration; the SDK calls Configure once, at its start.
class OptionsConfiguration {
  public:
    virtual ~OptionsConfiguration() = default;
    virtual void Configure(Options& options) = 0;
};

// The SDK's own settings, shipped with the game's build.
struct SdkSettings {
    std::string options_configuration;  // registered name; empty: none
    Options options;                    // before the configuration runs
    // Reads the settings asset's JSON ("optionsConfiguration", "dsn", "enabled", "debug",
    // "attachScreenshot", "attachStacktrace", "sendDefaultPii"); missing keys keep the defaults.
    // Throws std::invalid_argument for a text that is not a JSON object.
    static SdkSettings FromJson(const std::string& text);
};

class Scope {
  public:
    // A key set again keeps its place and takes the new value.
    void SetTag(const std::string& key, const std::string& value);
    void SetUserId(std::optional<std::string> id) { user_id_ = std::move(id); }
    const std::vector<std::pair<std::string, std::string>>& Tags() const { return tags_; }
    std::optional<std::string> Tag(const std::string& key) const;
    const std::optional<std::string>& UserId() const { return user_id_; }

  private:
    std::vector<std::pair<std::string, std::string>> tags_;
    std::optional<std::string> user_id_;
};

struct CapturedEvent {
    std::string type;     // exception type name
    std::string message;  // exception message
    std::vector<std::pair<std::string, std::string>> tags;
    std::optional<std::string> user_id;
};

class CrashReport {
  public:
    using ConfigurationFactory = std::function<std::unique_ptr<OptionsConfiguration>()>;
    static void RegisterOptionsConfiguration(const std::string& name, ConfigurationFactory factory);

    // The SDK's start. An error of the options configuration leaves Init and the
    // SDK does not run. A named configuration that is not registered is skipped.
    static void Init(const SdkSettings& settings);
    // Adds Init to the engine's earliest start-up phase, with the settings of the
    // asset "CrashReportSettings" when the app has one, else `fallback`.
    static void AddStartupHook(engine::Engine& engine, SdkSettings fallback = {});
    static constexpr const char* kSettingsAsset = "CrashReportSettings";

    static bool IsRunning();
    static bool WasStarted();         // Init reached the end of the options configuration
    static Options CurrentOptions();  // as the last start left them

    // Runs the callback with the current scope inside the call; ignored when not running.
    static void ConfigureScope(const std::function<void(Scope&)>& callback);
    static Scope CurrentScope();

    // Records an event with the scope's tags and user; ignored when not running.
    static void CaptureException(const std::exception& e);
    static void CaptureException(std::string type, std::string message);
    static std::vector<CapturedEvent> Captured();

    // Human-readable state (the player prints it at exit).
    static std::string Dump();
    // Back to "never started"; registered configurations stay unless asked.
    static void Reset(bool forget_configurations = false);

    static std::string OutboxFileName() { return "crashreport_outbox.jsonl"; }
};

}  // namespace crashreport
