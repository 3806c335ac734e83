#pragma once
// A launcher scene on a real engine loop, with the HTTPS content server on
// loopback, the game team's plugin and the platform SDK scripted on the Java
// side, and the analytics stand-in recording the launcher's events.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "content_server/content_server.h"
#include "engine/engine.h"
#include "java/java.h"
#include "launcher/ready.h"
#include "net/http.h"

namespace player {
class NimbraSdkAndroid;
}

// Reaches the private state of the launcher component.
class readyTestAccess {
  public:
    explicit readyTestAccess(ready& r) : r_(r) {}
    ready& r_;

    int32_t& ResVersion() { return r_.ResVersion; }
    int32_t& nPlatformCode() { return r_.nPlatformCode; }
    int32_t& nFullPlatformCode() { return r_.nFullPlatformCode; }
    bool& IsLoadingLoadConf() { return r_.IsLoadingLoadConf; }
    bool& IsConfirmMaintain() { return r_.IsConfirmMaintain; }
    bool& IsConfirmLoginBox() { return r_.IsConfirmLoginBox; }
    std::string& m_strLimitAppVersion() { return r_.m_strLimitAppVersion; }
    std::string& m_strOptimizeAppVersion() { return r_.m_strOptimizeAppVersion; }
    std::string& m_strReviewAppVersion() { return r_.m_strReviewAppVersion; }
    std::string& m_strAppStoreURL() { return r_.m_strAppStoreURL; }
    std::string& m_strNewsURL() { return r_.m_strNewsURL; }
    std::string& m_strChannelSwitchURL() { return r_.m_strChannelSwitchURL; }
    std::string& m_strServerInfo() { return r_.m_strServerInfo; }
    std::string& m_ip() { return r_.m_ip; }
    std::string& strUpdateURL() { return r_.strUpdateURL_; }
    std::map<std::string, int32_t>& m_mapLimitResVersion() { return r_.m_mapLimitResVersion; }
    std::vector<std::string>& m_lstWhiteListIP() { return r_.m_lstWhiteListIP; }
    std::vector<std::string>& m_lstWhiteListAccount() { return r_.m_lstWhiteListAccount; }
    launcher::DateTime& dateTimeServerRecv() { return r_.dateTimeServerRecv; }
    launcher::DateTime& dateTimeServerLocal() { return r_.dateTimeServerLocal; }
    launcher::DateTime& MaintainStart() { return r_.MaintainStart; }
    launcher::DateTime& MaintainEnd() { return r_.MaintainEnd; }
    launcher::DateTime& LoginBoxStart() { return r_.LoginBoxStart; }
    launcher::DateTime& LoginBoxEnd() { return r_.LoginBoxEnd; }
    bool& IsMaintain() { return r_.IsMaintain; }
    bool& IsLoginBox() { return r_.IsLoginBox; }
    std::string& MaintainContent() { return r_.MaintainContent; }
    std::string& LoginBoxContent() { return r_.LoginBoxContent; }
    bool HasMaintainTimer() const { return r_.timerMaintain != nullptr; }
    std::string& m_strResPackageName() { return r_.m_strResPackageName; }
    std::string& m_strResPackageDataURL() { return r_.m_strResPackageDataURL; }
    std::string& m_strResPackagePath() { return r_.m_strResPackagePath; }
    std::string& m_strResPackageSha256() { return r_.m_strResPackageSha256; }
    int32_t& m_nResPackageSize() { return r_.m_nResPackageSize; }
    bool& bShowQuitGameUI() { return r_.bShowQuitGameUI; }

    static bool& IsInitedAppFileReader() { return ready::IsInitedAppFileReader; }
    static std::string STR_WEBGLCDN_URL() { return ready::STR_WEBGLCDN_URL(); }

    engine::Routine RetryHttpGet(std::shared_ptr<ready::RetryHttpGetUnit> unit) {
        return r_.RetryHttpGet(unit);
    }
    void LoadConf() { r_.LoadConf(); }
    void SetFullPlatformCode(const std::string& channel, const nlohmann::json& cfg) {
        r_.SetFullPlatformCode(channel, cfg);
    }
    void StartStepByCheckWindowsTip() { r_.StartStepByCheckWindowsTip(); }
    bool UpdateMaintainWindowsTime() { return r_.UpdateMaintainWindowsTime(); }
    void StartStepByUpdateRes() { r_.StartStepByUpdateRes(); }
    void OnAppStoreInfoSuccess(const std::optional<ready::Bytes>& body) {
        r_.OnAppStoreInfoSuccess(body, launcher::DateTime::Now());
    }
    void OnLoadSuitableResVersion() { r_.OnLoadSuitableResVersion(r_.SelfHost()); }
    void OnNewVersionCheckUpdate(int32_t size) { r_.OnNewVersionCheckUpdate(0, size); }
    void OnNewVersionPointDownSync(int64_t down, int64_t all) { r_.OnNewVersionPointDownSync(down, all); }
    void OnUpdateResSuccess() { r_.OnUpdateResSuccess(); }
    static void EncryptGameDllBytes(std::optional<ready::Bytes>& bytes) { ready::EncryptGameDllBytes(bytes); }
};

// What the tip window shows.
struct TipView {
    bool shown = false;
    bool single = false;  // the one-button form
    std::string text;
    std::string ok;      // caption of the one button, or of "Yes"
    std::string cancel;  // caption of the second button
};

// One "client_start" event.
struct LauncherEvent {
    int id = 0;
    std::optional<std::string> failCode;
    std::optional<std::string> failMsg;
};

// Members are public so that tables of cases can arrange the fixture.
class LauncherStagesTest : public ::testing::Test {
  public:
    void SetUp() override;
    void TearDown() override;

    // ---- the scene ----
    // Loads the launcher scene; its flow starts at once.
    ready& StartLauncher();
    ready& launcher() { return *launcher_; }
    // Loads the launcher scene again (the game's re-login) and takes its new component.
    ready& ReloadLauncher();
    readyTestAccess access() { return readyTestAccess(*launcher_); }
    // Frames on the real-time loop until pred holds (or seconds pass).
    bool RunUntil(const std::function<bool()>& pred, double seconds = 15);
    // A few frames of the real-time loop.
    void RunFrames(int frames);
    TipView Tip() const;
    bool LoadingShown() const;
    bool ObjectActive(const std::string& path) const;
    std::string LabelText(const std::string& path) const;
    std::string Text(const std::string& key) { return launcher_->GetStringByKey(key); }
    // Presses the tip window's buttons (the one-button form's, or "Yes" / "No").
    void PressOk();
    void PressCancel();

    // ---- the Java side ----
    void SetPlatform(int32_t code) { platform_ = code; }
    player::NimbraSdkAndroid& sdk() { return *sdk_; }
    java::ScriptedObject& plugin() { return *plugin_; }
    std::vector<std::string> PluginCalls(const std::string& method) const;

    // ---- analytics ----
    std::vector<LauncherEvent> Events() const;
    std::vector<int> EventIds() const;

    // ---- content ----
    content_server::ContentServer& server() { return *server_; }
    const content_server::ContentServer& server() const { return *server_; }
    std::string BaseUrl() const { return server_->BaseUrl(); }
    // Paths under the content server's root.
    void WriteContent(const std::string& path, const std::string& body);
    void WriteContentBytes(const std::string& path, const std::vector<uint8_t>& bytes);
    // "/clientCfg/<platform><channel>"
    void ServeConfig(const std::string& pathSuffix, const nlohmann::json& doc);
    // The resource base of the installed app version: "/Res/android/<app version>".
    std::string ResPath() const { return "/Res/android/" + appVersion_; }
    std::string PersistentPath(const std::string& suffix = "") const { return (data_ / suffix).string(); }
    const std::string& AppVersion() const { return appVersion_; }

    std::filesystem::path tmp_, data_, content_;
    std::string appVersion_ = "1.4.2";
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<net::HttpService> http_;
    std::unique_ptr<content_server::ContentServer> server_;
    std::shared_ptr<java::ScriptedObject> plugin_;
    std::shared_ptr<java::ScriptedObject> pluginClass_;
    std::shared_ptr<player::NimbraSdkAndroid> sdk_;
    int32_t platform_ = 700;
    std::optional<java::Bytes> pluginFile_;  // what the plugin's "LoadFile" returns
    ready* launcher_ = nullptr;
};

// A fault of the content server at one path.
inline content_server::FaultRule Rule(const std::string& path, content_server::Fault fault, int times = -1,
                                      double delaySeconds = 0) {
    content_server::FaultRule r;
    r.path = path;
    r.fault = fault;
    r.times = times;
    r.delay_seconds = delaySeconds;
    return r;
}

// A zip file with these entries (name, content); a name ending in '/' is a folder.
std::vector<uint8_t> MakeZip(const std::vector<std::pair<std::string, std::string>>& entries);
std::string Sha256Hex(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& file);
