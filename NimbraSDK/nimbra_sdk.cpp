#include "nimbra_sdk.h"

#include "NimbraSDK/platform/native.h"

namespace Nimbra {

using Platform::Native;

void NimbraSDK::Login(ResultCallback<LoginResult> callback) {
    Native::Login(std::move(callback));
}
std::shared_ptr<LoginInfo> NimbraSDK::GetLoginInfo() {
    return Native::GetLoginInfo();
}
void NimbraSDK::Logout(ResultCallback<LogoutResult> callback) {
    Native::Logout(std::move(callback));
}
void NimbraSDK::Purchase(const PurchaseOptions& options, ResultCallback<PurchaseResult> callback) {
    Native::Purchase(options, std::move(callback));
}
void NimbraSDK::PreloadAd(const PreloadAdOptions& options, ResultCallback<PreloadAdResult> callback) {
    Native::PreloadAd(options, std::move(callback));
}
void NimbraSDK::ShowAd(const ShowAdOptions& options, ResultCallback<ShowAdResult> callback) {
    Native::ShowAd(options, std::move(callback));
}
void NimbraSDK::Share(const ShareOptions& options, ResultCallback<ShareResult> callback) {
    Native::Share(options, std::move(callback));
}
std::optional<std::vector<ShareTarget>> NimbraSDK::GetAvailableShareTargets() {
    return Native::GetAvailableShareTargets();
}
void NimbraSDK::ReportCreateRole(const RoleInfo& roleInfo) {
    Native::ReportCreateRole(roleInfo);
}
void NimbraSDK::ReportEnterGame(const RoleInfo& roleInfo) {
    Native::ReportEnterGame(roleInfo);
}
std::optional<std::string> NimbraSDK::GetGameId() {
    return Native::GetGameId();
}
std::optional<std::string> NimbraSDK::GetDeviceId() {
    return Native::GetDeviceId();
}
std::optional<std::string> NimbraSDK::GetDistro() {
    return Native::GetDistro();
}
std::string NimbraSDK::GetVersion() {
    return Version::SDKVersion;
}
std::optional<std::string> NimbraSDK::GetVersionNative() {
    return Native::GetVersion();
}
void NimbraSDK::OpenAppSettings() {
    Native::OpenAppSettings();
}
void NimbraSDK::ContactSupport() {
    Native::ContactSupport();
}
void NimbraSDK::OpenGameUrl(GameUrl url) {
    Native::OpenGameUrl(url);
}
void NimbraSDK::OnKickOut(ResultCallback<KickOutResult> callback) {
    Native::OnKickOut(std::move(callback));
}
bool NimbraSDK::IsFeatureAvailable(Feature feature) {
    return Native::IsFeatureAvailable(feature);
}
void NimbraSDK::UpdateGame(ResultCallback<UpdateGameResult> callback) {
    Native::UpdateGame(UpdateGameOptions(), std::move(callback));
}
std::optional<std::string> NimbraSDK::GetVariant() {
    return Native::GetVariant();
}
std::optional<std::string> NimbraSDK::GetSubvariant() {
    return Native::GetSubvariant();
}
void NimbraSDK::GetDownloadUrl(ResultCallback<DownloadUrlResult> callback) {
    Native::GetDownloadUrl(std::move(callback));
}
void NimbraSDK::Quit(ResultCallback<QuitResult> callback) {
    Native::Quit(std::move(callback));
}

std::optional<std::string> NimbraSDK::QuennetAccount::UserId() {
    return Native::UserId();
}
void NimbraSDK::QuennetAccount::ManageAccount() {
    Native::ManageAccount();
}
void NimbraSDK::QuennetAccount::ChangePassword() {
    Native::ChangePassword();
}
void NimbraSDK::QuennetAccount::DeleteAccount() {
    Native::DeleteAccount();
}

}  // namespace Nimbra
