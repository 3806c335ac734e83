#include "crashreport.h"

#include <cxxabi.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <typeinfo>

#include "engine/engine.h"

namespace crashreport {
namespace {

using Json = nlohmann::ordered_json;

struct SdkState {
    std::mutex mutex;
    std::map<std::string, CrashReport::ConfigurationFactory> configurations;
    bool started = false;
    bool running = false;
    std::string configuration_name;
    Options options;
    Scope scope;
    std::vector<CapturedEvent> captured;
};

SdkState& Sdk() {
    static SdkState s;
    return s;
}

Json OptionalText(const std::optional<std::string>& s) {
    return s ? Json(*s) : Json();
}

Json OptionsJson(const Options& o) {
    // The DSN carries the project key: only whether one is set goes out.
    return Json{{"dsnSet", o.Dsn && !o.Dsn->empty()},
                {"enabled", o.Enabled},
                {"debug", o.Debug},
                {"attachScreenshot", o.AttachScreenshot},
                {"attachStacktrace", o.AttachStacktrace},
                {"sendDefaultPii", o.SendDefaultPii},
                {"androidNativeSupport", o.AndroidNativeSupportEnabled},
                {"ndkIntegration", o.NdkIntegrationEnabled},
                {"ndkScopeSync", o.NdkScopeSyncEnabled},
                {"captureEngineLog", o.CaptureEngineLog},
                {"anrDetection", o.AnrDetectionEnabled}};
}

Json TagsJson(const std::vector<std::pair<std::string, std::string>>& tags) {
    Json j = Json::object();
    for (auto& [k, v] : tags) j[k] = v;
    return j;
}

Json EventJson(const CapturedEvent& e) {
    return Json{{"type", e.type},
                {"message", e.message},
                {"tags", TagsJson(e.tags)},
                {"user", OptionalText(e.user_id)}};
}

std::string Demangle(const char* name) {
    int status = 0;
    char* out = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string result = status == 0 && out ? out : name;
    std::free(out);
    return result;
}

void DebugLog(const Options& o, const std::string& text) {
    if (o.Debug) engine::Debug::Log("[CrashReport] " + text);
}

}  // namespace

SdkSettings SdkSettings::FromJson(const std::string& text) {
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object())
        throw std::invalid_argument("crash-report settings are not a JSON object");
    SdkSettings s;
    auto text_of = [&](const char* key, auto& out) {
        if (auto it = j.find(key); it != j.end() && it->is_string()) out = it->template get<std::string>();
    };
    auto flag_of = [&](const char* key, bool& out) {
        if (auto it = j.find(key); it != j.end() && it->is_boolean()) out = it->template get<bool>();
    };
    text_of("optionsConfiguration", s.options_configuration);
    if (auto it = j.find("dsn"); it != j.end() && it->is_string()) s.options.Dsn = it->get<std::string>();
    flag_of("enabled", s.options.Enabled);
    flag_of("debug", s.options.Debug);
    flag_of("attachScreenshot", s.options.AttachScreenshot);
    flag_of("attachStacktrace", s.options.AttachStacktrace);
    flag_of("sendDefaultPii", s.options.SendDefaultPii);
    return s;
}

void Scope::SetTag(const std::string& key, const std::string& value) {
    for (auto& [k, v] : tags_)
        if (k == key) {
            v = value;
            return;
        }
    tags_.emplace_back(key, value);
}

std::optional<std::string> Scope::Tag(const std::string& key) const {
    for (auto& [k, v] : tags_)
        if (k == key) return v;
    return std::nullopt;
}

void CrashReport::RegisterOptionsConfiguration(const std::string& name, ConfigurationFactory factory) {
    auto& s = Sdk();
    std::lock_guard lock(s.mutex);
    s.configurations[name] = std::move(factory);
}

void CrashReport::Init(const SdkSettings& settings) {
    Options options = settings.options;
    ConfigurationFactory factory;
    {
        auto& s = Sdk();
        std::lock_guard lock(s.mutex);
        s.running = false;
        s.started = false;
        s.configuration_name = settings.options_configuration;
        auto it = s.configurations.find(settings.options_configuration);
        if (it != s.configurations.end()) factory = it->second;
    }
    // The configuration runs unlocked: it may query the SDK itself.
    if (factory)
        if (auto configuration = factory()) configuration->Configure(options);
    auto& s = Sdk();
    std::lock_guard lock(s.mutex);
    s.options = options;
    s.started = true;
    s.running = options.Enabled && options.Dsn && !options.Dsn->empty();
    DebugLog(options, s.running ? "started" : "not started (switched off or no DSN)");
}

void CrashReport::AddStartupHook(engine::Engine& engine, SdkSettings fallback) {
    engine.AddStartupHook(engine::StartupPhase::SubsystemRegistration, "crash-report SDK start",
                          [fallback = std::move(fallback)] {
                              SdkSettings settings = fallback;
                              if (engine::Engine::HasCurrent())
                                  if (auto text = engine::Engine::Current().LoadAsset(kSettingsAsset))
                                      settings = SdkSettings::FromJson(*text);
                              Init(settings);
                          });
}

bool CrashReport::IsRunning() {
    auto& s = Sdk();
    std::lock_guard lock(s.mutex);
    return s.running;
}

bool CrashReport::WasStarted() {
    auto& s = Sdk();
    std::lock_guard lock(s.mutex);
    return s.started;
}

Options CrashReport::CurrentOptions() {
    auto& s = Sdk();
    std::lock_guard lock(s.mutex);
    return s.options;
}

void CrashReport::ConfigureScope(const std::function<void(Scope&)>& callback) {
    auto& s = Sdk();
    Scope scope;
    {
        std::lock_guard lock(s.mutex);
        if (!s.running || !callback) return;
        scope = s.scope;
    }
    // Unlocked: the callback may call into the Android side or the SDK.
    callback(scope);
    std::lock_guard lock(s.mutex);
    s.scope = std::move(scope);
}

Scope CrashReport::CurrentScope() {
    auto& s = Sdk();
    std::lock_guard lock(s.mutex);
    return s.scope;
}

void CrashReport::CaptureException(const std::exception& e) {
    CaptureException(Demangle(typeid(e).name()), e.what());
}

void CrashReport::CaptureException(std::string type, std::string message) {
    auto& s = Sdk();
    std::lock_guard lock(s.mutex);
    if (!s.running) return;
    CapturedEvent ev{std::move(type), std::move(message), s.scope.Tags(), s.scope.UserId()};
    if (engine::Engine::HasCurrent()) {
        const auto& dir = engine::Engine::Current().PersistentDataPath();
        if (!dir.empty()) {
            std::ofstream out(dir / OutboxFileName(), std::ios::app | std::ios::binary);
            out << EventJson(ev).dump() << '\n';
        }
    }
    DebugLog(s.options, "captured " + ev.type);
    s.captured.push_back(std::move(ev));
}

std::vector<CapturedEvent> CrashReport::Captured() {
    auto& s = Sdk();
    std::lock_guard lock(s.mutex);
    return s.captured;
}

std::string CrashReport::Dump() {
    auto& s = Sdk();
    std::lock_guard lock(s.mutex);
    std::ostringstream out;
    if (!s.started) {
        out << "[CrashReport] not started\n";
        return out.str();
    }
    out << "[CrashReport] " << (s.running ? "running" : "not running") << ", options configuration \""
        << s.configuration_name << "\"\n";
    out << "  options: " << OptionsJson(s.options).dump() << "\n";
    out << "  tags: " << TagsJson(s.scope.Tags()).dump() << "\n";
    out << "  user id: " << OptionalText(s.scope.UserId()).dump() << "\n";
    out << "  captured: " << s.captured.size() << "\n";
    for (auto& e : s.captured) out << "  event: " << EventJson(e).dump() << "\n";
    return out.str();
}

void CrashReport::Reset(bool forget_configurations) {
    auto& s = Sdk();
    std::lock_guard lock(s.mutex);
    if (forget_configurations) s.configurations.clear();
    s.started = false;
    s.running = false;
    s.configuration_name.clear();
    s.options = Options{};
    s.scope = Scope{};
    s.captured.clear();
}

}  // namespace crashreport
