/*
 * Defines the data that crosses between C++ and Java, each record tied to its JSON form by a
 * NIMBRA_RECORD line that lists its fields. NativeAndroid turns most option records into JSON with
 * ToJson, while the result factory builds the result records from the answers. The enumerations
 * come with name tables, and those passed as call arguments cross as plain numbers. A field added
 * to a record has to be added to its NIMBRA_RECORD line as well.
 */
#pragma once
// Option records sent to the Android side, result records read from its
// answers, and the enumerations of the bridge's API. Every field starts null,
// 0 or false (SetupOptions.extra: an empty map); nothing validates a field.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "serializable.h"

namespace Nimbra {

using Text = std::optional<std::string>;  // null is distinct from ""

// IsFeatureAvailable sends the number, so CONTACT_SUPPORT goes to Java as 4. Renumbering an entry
// would ask about a different feature.
enum class Feature : int32_t {
    UPDATE_GAME = 0,
    QUIT = 1,
    PRODUCT_QUANTITY = 2,
    QUENNET_ACCOUNT = 3,
    CONTACT_SUPPORT = 4
};
// OpenGameUrl sends these as numbers too, so existing values must stay fixed and new pages need
// new numbers.
enum class GameUrl : int32_t {
    USER_AGREEMENT = 0,
    PRIVACY_POLICY = 1,
    PRIVACY_CHILDREN = 2,
    THIRD_PARTY = 3,
    FANGCHENMI = 4
};
enum class ShareTarget : int32_t { SYSTEM = 0, TAPTAP = 1 };
// START is 0 and is also the default in ShowAdResult.
enum class ShowAdStatus : int32_t { START = 0, CLICKED = 1, CLOSED = 2, REWARDED = 3 };

// Pairs each enumerator with its text name. The table is separate from the enum, so a new
// enumerator needs an entry here too; the compiler does not ask for it.
template <>
struct EnumNames<Feature> {
    static constexpr const char* type_name = "Feature";
    static constexpr std::pair<const char*, Feature> values[] = {
        {"UPDATE_GAME", Feature::UPDATE_GAME},
        {"QUIT", Feature::QUIT},
        {"PRODUCT_QUANTITY", Feature::PRODUCT_QUANTITY},
        {"QUENNET_ACCOUNT", Feature::QUENNET_ACCOUNT},
        {"CONTACT_SUPPORT", Feature::CONTACT_SUPPORT}};
};
template <>
struct EnumNames<GameUrl> {
    static constexpr const char* type_name = "GameUrl";
    static constexpr std::pair<const char*, GameUrl> values[] = {
        {"USER_AGREEMENT", GameUrl::USER_AGREEMENT},
        {"PRIVACY_POLICY", GameUrl::PRIVACY_POLICY},
        {"PRIVACY_CHILDREN", GameUrl::PRIVACY_CHILDREN},
        {"THIRD_PARTY", GameUrl::THIRD_PARTY},
        {"FANGCHENMI", GameUrl::FANGCHENMI}};
};
// Used for the entries of the list that GetAvailableShareTargets reads.
template <>
struct EnumNames<ShareTarget> {
    static constexpr const char* type_name = "ShareTarget";
    static constexpr std::pair<const char*, ShareTarget> values[] = {{"SYSTEM", ShareTarget::SYSTEM},
                                                                     {"TAPTAP", ShareTarget::TAPTAP}};
};
template <>
struct EnumNames<ShowAdStatus> {
    static constexpr const char* type_name = "ShowAdStatus";
    static constexpr std::pair<const char*, ShowAdStatus> values[] = {{"START", ShowAdStatus::START},
                                                                      {"CLICKED", ShowAdStatus::CLICKED},
                                                                      {"CLOSED", ShowAdStatus::CLOSED},
                                                                      {"REWARDED", ShowAdStatus::REWARDED}};
};

// ---- sent to the Android side ----

struct SetupOptions : Serializable {
    Text gameId;
    Text publishableKey;
    Text endpoint;
    // Starts as an empty object instead of null, so callers can add keys at once and untouched
    // options still carry a map.
    AnyMap extra = AnyMap::object();
    NIMBRA_RECORD(SetupOptions, gameId, publishableKey, endpoint, extra)
};

struct PurchaseOptions : Serializable {
    Text orderToken;
    NIMBRA_RECORD(PurchaseOptions, orderToken)
};

struct PreloadAdOptions : Serializable {
    Text placementId;
    NIMBRA_RECORD(PreloadAdOptions, placementId)
};

struct ShowAdOptions : Serializable {
    // ShowAd passes this field to Java directly, without the record's JSON around it.
    Text placementId;
    NIMBRA_RECORD(ShowAdOptions, placementId)
};

// Base of the share records; "Share" sends the concrete record's type name and JSON.
class ShareOptions : public Serializable {
  protected:
    // Protected, so a bare ShareOptions cannot be created by callers; Share is given one of the
    // derived records.
    ShareOptions() = default;
};

struct SystemShareOptions : ShareOptions {
    Text text;
    Text imageUrl;
    Text linkUrl;
    NIMBRA_RECORD(SystemShareOptions, text, imageUrl, linkUrl)
};

struct TapTapShareOptions : ShareOptions {
    Text title;
    Text contents;
    // A null list is distinct from an empty one, but an entry inside the list cannot be null.
    std::optional<std::vector<std::string>> imageUriList;
    NIMBRA_RECORD(TapTapShareOptions, title, contents, imageUriList)
};

// Sent by both ReportCreateRole and ReportEnterGame. The two numbers cannot be null, so a level of
// 0 may be real or simply not filled in.
struct RoleInfo : Serializable {
    Text roleId;
    int32_t roleLevel = 0;
    int64_t roleCreateTime = 0;
    Text roleName;
    Text serverId;
    Text serverName;
    NIMBRA_RECORD(RoleInfo, roleId, roleLevel, roleCreateTime, roleName, serverId, serverName)
};

// UpdateGame serializes a fresh instance and not the caller's, so a field added here would go out
// with its default value.
struct UpdateGameOptions : Serializable {
    NIMBRA_RECORD(UpdateGameOptions)
};

// ---- read from the Android side's answers ----

struct SetupResult : Serializable {
    // Starts null, unlike SetupOptions.extra, so test for that before reading keys from it.
    AnyMap analyticsSuperProperties;  // under "thinking_data_super_properties"
    NIMBRA_RECORD_TABLE(SetupResult, NIMBRA_FIELD_KEY(SetupResult, "thinking_data_super_properties",
                                                      analyticsSuperProperties))
};

// Read in two ways: nested in a LoginResult, and on its own as the whole text that GetLoginInfo
// receives.
struct LoginInfo : Serializable {
    Text nimbraId;  // the account id
    Text identityToken;
    NIMBRA_RECORD(LoginInfo, nimbraId, identityToken)
};

struct LoginResult : Serializable {
    // May be null even in a success answer; _LoginSucceed tests it, and then nimbraId, before
    // using the account id.
    std::shared_ptr<LoginInfo> loginInfo;
    NIMBRA_RECORD(LoginResult, loginInfo)
};

struct LogoutResult : Serializable {
    Text nimbraId;
    NIMBRA_RECORD(LogoutResult, nimbraId)
};

struct PurchaseResult : Serializable {
    Text orderId;
    NIMBRA_RECORD(PurchaseResult, orderId)
};

struct PreloadAdResult : Serializable {
    Text placementId;
    NIMBRA_RECORD(PreloadAdResult, placementId)
};

struct ShowAdResult : Serializable {
    // An answer without a status looks the same as one that says START: {"token":"t"} gives START
    // with token "t".
    ShowAdStatus status = ShowAdStatus::START;
    Text token;
    NIMBRA_RECORD(ShowAdResult, status, token)
};

struct KickOutResult : Serializable {
    // Stays false when the answer leaves the key out, so exiting has to be requested explicitly.
    bool shouldExit = false;
    NIMBRA_RECORD(KickOutResult, shouldExit)
};

struct DownloadUrlResult : Serializable {
    Text downloadUrl;
    NIMBRA_RECORD(DownloadUrlResult, downloadUrl)
};

// Has no data of its own; the type still picks the matching slot and callback, as UpdateGameResult
// and QuitResult do.
struct ShareResult : Serializable {
    NIMBRA_RECORD(ShareResult)
};

struct UpdateGameResult : Serializable {
    NIMBRA_RECORD(UpdateGameResult)
};

struct QuitResult : Serializable {
    NIMBRA_RECORD(QuitResult)
};

// Wire form of a failure answer.
struct _Error : Serializable {
    // Each of the three texts may be null, so a failure can arrive without a code or a message.
    Text error;
    Text message;
    Text detailMessage;
    NIMBRA_RECORD(_Error, error, message, detailMessage)
};

}  // namespace Nimbra
