#pragma once
// The bridge's dispatcher (bridge-internal): forwards every operation to the
// Android implementation, and adds the settings asset's game id and the typed
// read of the Android side's parameters.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "NimbraSDK/configuration.h"
#include "NimbraSDK/platform/native_android.h"
#include "NimbraSDK/result.h"

namespace Nimbra::Platform {

class Native {
  public:
    static void Setup(const SetupOptions& options, ResultCallback<SetupResult> callback) {
        NativeAndroid::Setup(options, std::move(callback));
    }
    static void Login(ResultCallback<LoginResult> callback) { NativeAndroid::Login(std::move(callback)); }
    static std::shared_ptr<LoginInfo> GetLoginInfo() { return NativeAndroid::GetLoginInfo(); }
    static void Logout(ResultCallback<LogoutResult> callback) { NativeAndroid::Logout(std::move(callback)); }
    static void Purchase(const PurchaseOptions& options, ResultCallback<PurchaseResult> callback) {
        NativeAndroid::Purchase(options, std::move(callback));
    }
    static void PreloadAd(const PreloadAdOptions& options, ResultCallback<PreloadAdResult> callback) {
        NativeAndroid::PreloadAd(options, std::move(callback));
    }
    static void ShowAd(const ShowAdOptions& options, ResultCallback<ShowAdResult> callback) {
        NativeAndroid::ShowAd(options, std::move(callback));
    }
    static void Share(const ShareOptions& options, ResultCallback<ShareResult> callback) {
        NativeAndroid::Share(options, std::move(callback));
    }
    static std::optional<std::vector<ShareTarget>> GetAvailableShareTargets() {
        return NativeAndroid::GetAvailableShareTargets();
    }
    static void ReportCreateRole(const RoleInfo& roleInfo) { NativeAndroid::ReportCreateRole(roleInfo); }
    static void ReportEnterGame(const RoleInfo& roleInfo) { NativeAndroid::ReportEnterGame(roleInfo); }
    // The settings asset's game id; the asset's load and check errors reach the caller.
    static std::optional<std::string> GetGameId() { return Configuration::Instance().GameId; }
    static std::optional<std::string> GetDeviceId() { return NativeAndroid::GetDeviceId(); }
    static std::optional<std::string> GetDistro() { return NativeAndroid::GetDistro(); }
    static std::optional<std::string> GetVersion() { return NativeAndroid::GetVersion(); }
    static void OpenAppSettings() { NativeAndroid::OpenAppSettings(); }
    static void ContactSupport() { NativeAndroid::ContactSupport(); }
    static void OpenGameUrl(GameUrl url) { NativeAndroid::OpenGameUrl(url); }
    static void OnKickOut(ResultCallback<KickOutResult> callback) {
        NativeAndroid::OnKickOut(std::move(callback));
    }
    static bool IsFeatureAvailable(Feature feature) { return NativeAndroid::IsFeatureAvailable(feature); }
    static void UpdateGame(const UpdateGameOptions& options, ResultCallback<UpdateGameResult> callback) {
        NativeAndroid::UpdateGame(options, std::move(callback));
    }
    static std::optional<std::string> GetVariant() { return NativeAndroid::GetVariant(); }
    static std::optional<std::string> GetSubvariant() { return NativeAndroid::GetSubvariant(); }
    static void GetDownloadUrl(ResultCallback<DownloadUrlResult> callback) {
        NativeAndroid::GetDownloadUrl(std::move(callback));
    }
    static void Quit(ResultCallback<QuitResult> callback) { NativeAndroid::Quit(std::move(callback)); }
    static std::optional<std::string> UserId() { return NativeAndroid::GetUserId(); }
    static void ManageAccount() { NativeAndroid::ManageAccount(); }
    static void ChangePassword() { NativeAndroid::ChangePassword(); }
    static void DeleteAccount() { NativeAndroid::DeleteAccount(); }

    // The parameters re-read as a record T (its own key table): "true" and
    // "false" fill flags, unknown keys are skipped, missing keys keep T's
    // defaults, the JSON null gives a T of defaults. Errors reach the caller.
    template <typename T>
    static std::shared_ptr<T> GetParameters() {
        auto map = NativeAndroid::GetParameters();
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        if (map)
            for (auto& [k, v] : *map) object[k] = v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json();
        return Serializable::FromJson<T>(std::string_view(object.dump()));
    }
};

}  // namespace Nimbra::Platform
