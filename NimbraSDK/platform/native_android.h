#pragma once
// The Android implementation of the bridge: static calls into the Java class
// "com.quennet.sdk.NimbraSDKAndroidWrapper", one pending callback per kind of
// asynchronous operation, and - as a component on the persistent receiver
// object "NimbraSDKAndroidBridge" - the handlers of the Android side's answers,
// which arrive as engine messages. Main thread only; the slots are plain
// statics, replaced by each new call and never cleared.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "NimbraSDK/result.h"
#include "engine/engine.h"

namespace Nimbra {
class Initializer;
}

namespace Nimbra::Platform {

// Keys in the answer's own order, so that keys differing only in letter case
// are read back in that order.
using StringMap = nlohmann::ordered_map<std::string, std::optional<std::string>>;

class NativeAndroid : public engine::Component {
  public:
    static constexpr const char* JAVA_CLASS = "com.quennet.sdk.NimbraSDKAndroidWrapper";

    NativeAndroid();

    // ---- asynchronous calls (the answer comes later, as a message) ----
    static void Setup(const SetupOptions& options, ResultCallback<SetupResult> callback);
    static void Login(ResultCallback<LoginResult> callback);
    static void Logout(ResultCallback<LogoutResult> callback);
    static void Purchase(const PurchaseOptions& options, ResultCallback<PurchaseResult> callback);
    static void PreloadAd(const PreloadAdOptions& options, ResultCallback<PreloadAdResult> callback);
    static void ShowAd(const ShowAdOptions& options, ResultCallback<ShowAdResult> callback);
    static void Share(const ShareOptions& options, ResultCallback<ShareResult> callback);
    static void OnKickOut(ResultCallback<KickOutResult> callback);
    // Always sends a new, empty UpdateGameOptions ("{}"), whatever reaches it.
    static void UpdateGame(const UpdateGameOptions& options, ResultCallback<UpdateGameResult> callback);
    static void GetDownloadUrl(ResultCallback<DownloadUrlResult> callback);
    static void Quit(ResultCallback<QuitResult> callback);

    // ---- synchronous calls ----
    static std::shared_ptr<LoginInfo> GetLoginInfo();
    static std::optional<std::vector<ShareTarget>> GetAvailableShareTargets();
    static void ReportCreateRole(const RoleInfo& roleInfo);
    static void ReportEnterGame(const RoleInfo& roleInfo);
    static std::optional<std::string> GetDeviceId();
    static std::optional<std::string> GetDistro();
    static std::optional<std::string> GetVersion();
    static void OpenAppSettings();
    static void ContactSupport();
    static void OpenGameUrl(GameUrl url);
    static bool IsFeatureAvailable(Feature feature);
    static std::optional<std::string> GetVariant();
    static std::optional<std::string> GetSubvariant();
    static std::optional<std::string> GetUserId();
    static void ManageAccount();
    static void ChangePassword();
    static void DeleteAccount();
    // The Android side's parameters; null for the JSON null or an empty text.
    // A missing text or one that does not read raises SerializationException,
    // whose message does not echo the text (it carries the crash-report DSN).
    static std::optional<StringMap> GetParameters();

    // ---- answers (engine messages to "NimbraSDKAndroidBridge") ----
    void _SetupSucceed(const std::string& msg);
    void _SetupFailed(const std::string& msg);
    void _LoginSucceed(const std::string& msg);
    void _LoginFailed(const std::string& msg);
    void _LogoutSucceed(const std::string& msg);
    void _LogoutFailed(const std::string& msg);
    void _PurchaseSucceed(const std::string& msg);
    void _PurchaseFailed(const std::string& msg);
    void _PreloadAdSucceed(const std::string& msg);
    void _PreloadAdFailed(const std::string& msg);
    void _ShowAdSucceed(const std::string& msg);
    void _ShowAdFailed(const std::string& msg);
    void _KickOutSucceed(const std::string& msg);
    void _KickOutFailed(const std::string& msg);
    void _ShareSucceed(const std::string& msg);
    void _ShareFailed(const std::string& msg);
    void _UpdateGameSucceed(const std::string& msg);
    void _UpdateGameFailed(const std::string& msg);
    void _GetDownloadUrlSucceed(const std::string& msg);
    void _GetDownloadUrlFailed(const std::string& msg);
    void _QuitSucceed(const std::string& msg);
    void _QuitFailed(const std::string& msg);

    // Forgets the slots and the Java class reference (a new process, for tests).
    static void ResetStaticState();

  private:
    friend class Nimbra::Initializer;
    static constexpr const char* ANDROID_BRIDGE_OBJ = "NimbraSDKAndroidBridge";
    // After the first scene has loaded: makes the persistent receiver object once.
    static void GameOnLoad();
};

}  // namespace Nimbra::Platform
