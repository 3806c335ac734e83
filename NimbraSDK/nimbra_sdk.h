#pragma once
// The SDK bridge: the game's single road to the publisher's platform SDK on the
// Android side.
//
// NimbraSDK (static facade) -> Platform::Native (dispatcher) ->
// Platform::NativeAndroid, which calls static methods of the Java class
// "com.quennet.sdk.NimbraSDKAndroidWrapper". Requests go out as JSON records, a
// bare placement id or an integer; answers come back later as engine messages
// ("_LoginSucceed" / "_LoginFailed" ...) to the persistent object
// "NimbraSDKAndroidBridge", and reach the caller as a Result<T>. Each kind of
// asynchronous operation has one callback slot: a new call replaces it, and
// an answer goes to whatever the slot holds when it arrives.
//
// Everything runs on the engine's main thread. Java errors and record writing
// errors reach the caller; a success answer that does not read reaches the
// callback as no result (null).
//
// Start-up: Initializer::RegisterHooks(engine) before Engine::Boot.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "NimbraSDK/configuration.h"
#include "NimbraSDK/initializer.h"
#include "NimbraSDK/records.h"
#include "NimbraSDK/result.h"
#include "NimbraSDK/serializable.h"

namespace Nimbra {

class NimbraSDK {
  public:
    static void Login(ResultCallback<LoginResult> callback);
    // The current login info; null when there is none.
    static std::shared_ptr<LoginInfo> GetLoginInfo();
    static void Logout(ResultCallback<LogoutResult> callback);
    static void Purchase(const PurchaseOptions& options, ResultCallback<PurchaseResult> callback);
    // Only the placement id goes out, as a bare text.
    static void PreloadAd(const PreloadAdOptions& options, ResultCallback<PreloadAdResult> callback);
    // Only the placement id goes out; the stored callback hears every state of the ad.
    static void ShowAd(const ShowAdOptions& options, ResultCallback<ShowAdResult> callback);
    static void Share(const ShareOptions& options, ResultCallback<ShareResult> callback);
    // Null for the JSON null.
    static std::optional<std::vector<ShareTarget>> GetAvailableShareTargets();
    static void ReportCreateRole(const RoleInfo& roleInfo);
    static void ReportEnterGame(const RoleInfo& roleInfo);
    // The settings asset's game id.
    static std::optional<std::string> GetGameId();
    static std::optional<std::string> GetDeviceId();
    // The distribution channel.
    static std::optional<std::string> GetDistro();
    // This bridge's version, "0.9.1".
    static std::string GetVersion();
    // The Android side's SDK version.
    static std::optional<std::string> GetVersionNative();
    static void OpenAppSettings();
    static void ContactSupport();
    static void OpenGameUrl(GameUrl url);
    // A registration: the callback hears every kick-out notice.
    static void OnKickOut(ResultCallback<KickOutResult> callback);
    static bool IsFeatureAvailable(Feature feature);
    static void UpdateGame(ResultCallback<UpdateGameResult> callback);
    static std::optional<std::string> GetVariant();
    static std::optional<std::string> GetSubvariant();
    static void GetDownloadUrl(ResultCallback<DownloadUrlResult> callback);
    static void Quit(ResultCallback<QuitResult> callback);

    // The account functions.
    class QuennetAccount {
      public:
        static std::optional<std::string> UserId();
        static void ManageAccount();
        static void ChangePassword();
        static void DeleteAccount();
    };
};

}  // namespace Nimbra
