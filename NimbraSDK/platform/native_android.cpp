/*
 * Carries calls from the C++ side to the Java class and brings the answers back as typed results.
 * An asynchronous call puts its callback into the slot for its kind of operation and then calls
 * Java; later an engine message runs the matching handler, which parses the JSON and passes the
 * result to that slot's callback. Synchronous calls take their value straight from Java's return.
 * Both directions share one Statics object, which holds the slots and the Java class reference.
 * GameOnLoad has to create the receiver object, whose constructor registers the handlers, before
 * an answer can be delivered.
 */
#include "native_android.h"

#include <exception>
#include <optional>

#include "NimbraSDK/redact.h"
#include "analytics/analytics.h"
#include "crashreport/crashreport.h"
#include "java/java.h"

namespace Nimbra::Platform {
namespace {

// The state shared by the static calls and the message handlers. Once a lookup has been tried,
// exactly one of jBridge and jBridgeError is set.
struct Statics {
    // True once the lookup has been tried, whether or not it succeeded.
    bool made = false;
    std::optional<java::AndroidJavaClass> jBridge;
    // The exception of a failed lookup, kept so that later uses raise the same one.
    std::exception_ptr jBridgeError;

    // One slot per operation, not per call. If Login(a) is followed by Login(b) before an answer
    // arrives, b has replaced a and both answers go to b.
    ResultCallback<SetupResult> setupFinishedAction;
    ResultCallback<LoginResult> loginFinishedAction;
    ResultCallback<LogoutResult> logoutFinishedAction;
    ResultCallback<PurchaseResult> purchaseFinishedAction;
    ResultCallback<PreloadAdResult> preloadAdFinishedAction;
    ResultCallback<ShowAdResult> showAdFinishedAction;
    ResultCallback<KickOutResult> kickOutFinishedAction;
    ResultCallback<ShareResult> shareFinishedAction;
    ResultCallback<UpdateGameResult> updateGameFinishedAction;
    ResultCallback<DownloadUrlResult> downloadUrlFinishedAction;
    ResultCallback<QuitResult> quitFinishedAction;
};

// Gives the state without looking up the Java class, so it does not raise a stored lookup error.
// ResetStaticState relies on this; other code goes through S().
Statics& RawStatics() {
    static Statics s;
    return s;
}

// The class's static state: the Java class is looked up on first use; when it
// is missing, that use and every later one fail.
Statics& S() {
    auto& s = RawStatics();
    if (!s.made) {
        // Set before the attempt: a lookup that throws still counts as made and is not tried again
        // until ResetStaticState.
        s.made = true;
        try {
            s.jBridge.emplace(NativeAndroid::JAVA_CLASS);
        } catch (...) {
            s.jBridgeError = std::current_exception();
        }
    }
    // Raised on each call, so an operation fails here before it has touched its slot.
    if (s.jBridgeError) std::rethrow_exception(s.jBridgeError);
    return s;
}

// The optional can be dereferenced unchecked because S() throws when the lookup failed. The
// reference points into the statics, so it must not be kept across ResetStaticState.
const java::AndroidJavaClass& J() {
    return *S().jBridge;
}

using Json = nlohmann::ordered_json;

// The JSON reader's message without the piece of text it last read.
// The parameters carry the crash-report DSN: the reader's message keeps all but
// the DSN's value, wherever it repeats it.
std::string WithoutDsn(const std::string& message, const std::string& text) {
    // MaskKeyValues finds where the values of that key lie in the text, and MaskInMessage then
    // replaces what the message repeats of them. With the value "abc", a message that quotes abc
    // shows <redacted> in its place, while the rest of the message stays readable.
    return detail::MaskInMessage(message, text, detail::MaskKeyValues(text, "sentry_android_dsn"));
}

// Shared path of the success handlers. T is deduced from the slot, so the type parsed and the type
// the callback expects cannot differ. The answer is parsed even when no callback is set; the
// result is then dropped.
template <typename T>
void Succeed(ResultCallback<T> Statics::*slot, const std::string& msg) {
    auto r = ResultFactory::CreateSuccessFromJson<T>(msg);
    auto& callback = S().*slot;
    if (callback) {
        auto keep = callback;  // the callback may replace its own slot
        keep(r);
    }
}

// Failure counterpart of Succeed. It reads the same slot, so one callback receives both outcomes
// and has to tell them apart from the result.
template <typename T>
void Failed(ResultCallback<T> Statics::*slot, const std::string& msg) {
    auto r = ResultFactory::CreateFailFromJson<T>(msg);
    auto& callback = S().*slot;
    if (callback) {
        // Copied for the same reason as in Succeed: a callback that retries its operation assigns
        // to this slot while it is still running.
        auto keep = callback;
        keep(r);
    }
}

}  // namespace

// Binds each message name to the handler of the same name. The names are matched as text, so
// renaming a handler does not change what the Android side must send. The lambdas capture this, so
// they are valid only as long as the component exists.
NativeAndroid::NativeAndroid() {
    RegisterMessage("_SetupSucceed", [this](const std::string& m) { _SetupSucceed(m); });
    RegisterMessage("_SetupFailed", [this](const std::string& m) { _SetupFailed(m); });
    RegisterMessage("_LoginSucceed", [this](const std::string& m) { _LoginSucceed(m); });
    RegisterMessage("_LoginFailed", [this](const std::string& m) { _LoginFailed(m); });
    RegisterMessage("_LogoutSucceed", [this](const std::string& m) { _LogoutSucceed(m); });
    RegisterMessage("_LogoutFailed", [this](const std::string& m) { _LogoutFailed(m); });
    RegisterMessage("_PurchaseSucceed", [this](const std::string& m) { _PurchaseSucceed(m); });
    RegisterMessage("_PurchaseFailed", [this](const std::string& m) { _PurchaseFailed(m); });
    RegisterMessage("_PreloadAdSucceed", [this](const std::string& m) { _PreloadAdSucceed(m); });
    RegisterMessage("_PreloadAdFailed", [this](const std::string& m) { _PreloadAdFailed(m); });
    RegisterMessage("_ShowAdSucceed", [this](const std::string& m) { _ShowAdSucceed(m); });
    RegisterMessage("_ShowAdFailed", [this](const std::string& m) { _ShowAdFailed(m); });
    RegisterMessage("_KickOutSucceed", [this](const std::string& m) { _KickOutSucceed(m); });
    RegisterMessage("_KickOutFailed", [this](const std::string& m) { _KickOutFailed(m); });
    RegisterMessage("_ShareSucceed", [this](const std::string& m) { _ShareSucceed(m); });
    RegisterMessage("_ShareFailed", [this](const std::string& m) { _ShareFailed(m); });
    RegisterMessage("_UpdateGameSucceed", [this](const std::string& m) { _UpdateGameSucceed(m); });
    RegisterMessage("_UpdateGameFailed", [this](const std::string& m) { _UpdateGameFailed(m); });
    RegisterMessage("_GetDownloadUrlSucceed", [this](const std::string& m) { _GetDownloadUrlSucceed(m); });
    RegisterMessage("_GetDownloadUrlFailed", [this](const std::string& m) { _GetDownloadUrlFailed(m); });
    RegisterMessage("_QuitSucceed", [this](const std::string& m) { _QuitSucceed(m); });
    RegisterMessage("_QuitFailed", [this](const std::string& m) { _QuitFailed(m); });
}

// ---- asynchronous calls: store the callback, build the arguments, call Java ----

void NativeAndroid::Setup(const SetupOptions& options, ResultCallback<SetupResult> callback) {
    // The callback is stored before Java is called, so an answer that comes early already finds
    // it. If the Java call throws, the new callback stays in the slot. The other asynchronous
    // calls keep this order too.
    S().setupFinishedAction = std::move(callback);
    J().CallStatic("Setup", options.ToJson());
}

void NativeAndroid::Login(ResultCallback<LoginResult> callback) {
    S().loginFinishedAction = std::move(callback);
    J().CallStatic("Login");
}

void NativeAndroid::Logout(ResultCallback<LogoutResult> callback) {
    S().logoutFinishedAction = std::move(callback);
    J().CallStatic("Logout");
}

void NativeAndroid::Purchase(const PurchaseOptions& options, ResultCallback<PurchaseResult> callback) {
    S().purchaseFinishedAction = std::move(callback);
    J().CallStatic("Purchase", options.ToJson());
}

void NativeAndroid::PreloadAd(const PreloadAdOptions& options, ResultCallback<PreloadAdResult> callback) {
    // One slot serves all placements. If two are preloaded in a row, both answers reach the second
    // callback, which can compare the placementId in the result.
    S().preloadAdFinishedAction = std::move(callback);
    // Java receives the bare placement id, not the record's JSON, so a field added to
    // PreloadAdOptions would not be sent by this line. ShowAd does the same.
    J().CallStatic("PreloadAd", options.placementId);
}

void NativeAndroid::ShowAd(const ShowAdOptions& options, ResultCallback<ShowAdResult> callback) {
    S().showAdFinishedAction = std::move(callback);
    J().CallStatic("ShowAd", options.placementId);
}

void NativeAndroid::Share(const ShareOptions& options, ResultCallback<ShareResult> callback) {
    S().shareFinishedAction = std::move(callback);
    J().CallStatic("Share", options.TypeName(), options.ToJson());
}

void NativeAndroid::OnKickOut(ResultCallback<KickOutResult> callback) {
    // The slot is not cleared after an answer, so this callback runs for each later kick-out
    // message until another call replaces it.
    S().kickOutFinishedAction = std::move(callback);
    J().CallStatic("RegisterKickOut");
}

void NativeAndroid::UpdateGame(const UpdateGameOptions&, ResultCallback<UpdateGameResult> callback) {
    S().updateGameFinishedAction = std::move(callback);
    J().CallStatic("UpdateGame", UpdateGameOptions().ToJson());
}

void NativeAndroid::GetDownloadUrl(ResultCallback<DownloadUrlResult> callback) {
    S().downloadUrlFinishedAction = std::move(callback);
    J().CallStatic("GetDownloadUrl");
}

void NativeAndroid::Quit(ResultCallback<QuitResult> callback) {
    S().quitFinishedAction = std::move(callback);
    J().CallStatic("Quit");
}

// ---- synchronous calls ----

std::shared_ptr<LoginInfo> NativeAndroid::GetLoginInfo() {
    auto text = J().CallStatic<std::optional<std::string>>("GetLoginInfo");
    // A missing text is an ordinary answer here and gives null, unlike in GetAvailableShareTargets
    // and GetParameters, which throw.
    if (!text) return nullptr;
    auto r = ResultFactory::CreateSuccessFromJson<LoginInfo>(*text);
    return r ? r->Data() : nullptr;  // a text that does not read: its error entry, and no info
}

// Keeps three outcomes apart: a missing text throws, the JSON null or an empty text gives nullopt,
// and an array gives a list. "[]" therefore gives an empty list, not nullopt.
std::optional<std::vector<ShareTarget>> NativeAndroid::GetAvailableShareTargets() {
    auto text = J().CallStatic<std::optional<std::string>>("GetAvailableShareTargets");
    const char* target = "ShareTarget[]";
    // Thrown outside the try block, so it is not wrapped a second time; there is no source text to
    // attach.
    if (!text) throw SerializationException("Value cannot be null. (Parameter 'value')", "", target);
    try {
        auto parsed = detail::Parse(*text);
        if (!parsed || parsed->is_null()) return std::nullopt;
        // Inside the try block, so an error raised for a wrong JSON type is rewrapped below
        // together with the whole text.
        if (!parsed->is_array()) detail::Fail(*parsed, target);
        std::vector<ShareTarget> out;
        for (auto& e : *parsed) {
            ShareTarget t{};
            detail::ReadValue(e, t);
            out.push_back(t);
        }
        return out;
    } catch (const std::exception& e) {
        // Whatever the reader raised leaves as one exception type that carries the text and the
        // name of the expected type.
        throw SerializationException(e.what(), *text, target);
    }
}

void NativeAndroid::ReportCreateRole(const RoleInfo& roleInfo) {
    J().CallStatic("ReportCreateRole", roleInfo.ToJson());
}

void NativeAndroid::ReportEnterGame(const RoleInfo& roleInfo) {
    J().CallStatic("ReportEnterGame", roleInfo.ToJson());
}

std::optional<std::string> NativeAndroid::GetDeviceId() {
    return J().CallStatic<std::optional<std::string>>("GetDeviceId");
}

std::optional<std::string> NativeAndroid::GetDistro() {
    return J().CallStatic<std::optional<std::string>>("GetDistro");
}

std::optional<std::string> NativeAndroid::GetVersion() {
    return J().CallStatic<std::optional<std::string>>("GetVersion");
}

void NativeAndroid::OpenAppSettings() {
    J().CallStatic("OpenAppSettings");
}

void NativeAndroid::ContactSupport() {
    J().CallStatic("ContactSupport");
}

void NativeAndroid::OpenGameUrl(GameUrl url) {
    // The enumerator crosses as its number: PRIVACY_POLICY is sent as 1. The values in records.h
    // are thus part of the contract with Java.
    J().CallStatic("OpenGameUrl", static_cast<int32_t>(url));
}

bool NativeAndroid::IsFeatureAvailable(Feature feature) {
    // Sent as a number as well: QUIT asks about feature 1.
    return J().CallStatic<bool>("IsFeatureAvailable", static_cast<int32_t>(feature));
}

std::optional<std::string> NativeAndroid::GetVariant() {
    return J().CallStatic<std::optional<std::string>>("GetVariant");
}

std::optional<std::string> NativeAndroid::GetSubvariant() {
    return J().CallStatic<std::optional<std::string>>("GetSubvariant");
}

std::optional<std::string> NativeAndroid::GetUserId() {
    return J().CallStatic<std::optional<std::string>>("GetUserId");
}

void NativeAndroid::ManageAccount() {
    J().CallStatic("ManageAccount");
}

void NativeAndroid::ChangePassword() {
    J().CallStatic("ChangePassword");
}

void NativeAndroid::DeleteAccount() {
    J().CallStatic("DeleteAccount");
}

// Follows the same outcomes as GetAvailableShareTargets, with an object in place of the array.
// "{}" gives an empty map, while the JSON null gives nullopt.
std::optional<StringMap> NativeAndroid::GetParameters() {
    auto text = J().CallStatic<std::optional<std::string>>("GetParameters");
    const char* target = "Dictionary<String,String>";
    if (!text) throw SerializationException("Value cannot be null. (Parameter 'value')", "", target);
    try {
        auto parsed = detail::Parse(*text);
        if (!parsed || parsed->is_null()) return std::nullopt;
        if (!parsed->is_object()) detail::Fail(*parsed, target);
        StringMap out;
        for (auto it = parsed->begin(); it != parsed->end(); ++it) {
            // Declared inside the loop, so each key starts from null and cannot inherit the value
            // of the key before it.
            std::optional<std::string> value;
            detail::ReadValue(it.value(), value);
            out[it.key()] = std::move(value);
        }
        return out;
    } catch (const std::exception& e) {
        // The engine logs what escapes the start-up hooks: keep the DSN out of the message.
        throw SerializationException(WithoutDsn(e.what(), *text), *text, target);
    }
}

// ---- answers ----

void NativeAndroid::_SetupSucceed(const std::string& msg) {
    Succeed(&Statics::setupFinishedAction, msg);
}
void NativeAndroid::_SetupFailed(const std::string& msg) {
    Failed(&Statics::setupFinishedAction, msg);
}

// Does the work of Succeed by hand because the account id must be taken from the parsed result
// before the callback runs. Analytics and crash reports then already carry the account for
// whatever the callback starts.
void NativeAndroid::_LoginSucceed(const std::string& msg) {
    auto r = ResultFactory::CreateSuccessFromJson<LoginResult>(msg);
    if (r) {
        auto data = r->Data();
        // No login info, no account id: nothing to log in with.
        if (data && data->loginInfo && data->loginInfo->nimbraId) {
            // A local copy that the lambda below captures by reference, so the lambda must not be
            // run after this block ends. The check above tests for null only: an empty id still
            // gets here.
            const std::string id = *data->loginInfo->nimbraId;
            analytics::Analytics::Login(id, "");
            crashreport::CrashReport::ConfigureScope(
                [&id](crashreport::Scope& scope) { scope.SetUserId(id); });
        }
    }
    // Reached with or without an account id: the callback gets the result even when there was
    // nothing to log in with, and r itself is passed on unchecked.
    auto& callback = S().loginFinishedAction;
    if (callback) {
        auto keep = callback;
        keep(r);
    }
}
void NativeAndroid::_LoginFailed(const std::string& msg) {
    Failed(&Statics::loginFinishedAction, msg);
}

void NativeAndroid::_LogoutSucceed(const std::string& msg) {
    // Called only for its exception: when the Java class is missing, the handler stops before
    // analytics is logged out.
    S();
    // Comes before the answer is parsed, so analytics is logged out even if the text does not
    // read, and before the callback, so events sent from there no longer belong to the old
    // account.
    analytics::Analytics::Logout("");
    Succeed(&Statics::logoutFinishedAction, msg);
}
void NativeAndroid::_LogoutFailed(const std::string& msg) {
    Failed(&Statics::logoutFinishedAction, msg);
}

void NativeAndroid::_PurchaseSucceed(const std::string& msg) {
    Succeed(&Statics::purchaseFinishedAction, msg);
}
void NativeAndroid::_PurchaseFailed(const std::string& msg) {
    Failed(&Statics::purchaseFinishedAction, msg);
}

void NativeAndroid::_PreloadAdSucceed(const std::string& msg) {
    Succeed(&Statics::preloadAdFinishedAction, msg);
}
void NativeAndroid::_PreloadAdFailed(const std::string& msg) {
    Failed(&Statics::preloadAdFinishedAction, msg);
}

void NativeAndroid::_ShowAdSucceed(const std::string& msg) {
    Succeed(&Statics::showAdFinishedAction, msg);
}
void NativeAndroid::_ShowAdFailed(const std::string& msg) {
    Failed(&Statics::showAdFinishedAction, msg);
}

// Handles a kick-out notice. For example, {"shouldExit":true} reaches the OnKickOut callback as a
// KickOutResult with that flag set.
void NativeAndroid::_KickOutSucceed(const std::string& msg) {
    Succeed(&Statics::kickOutFinishedAction, msg);
}
void NativeAndroid::_KickOutFailed(const std::string& msg) {
    Failed(&Statics::kickOutFinishedAction, msg);
}

void NativeAndroid::_ShareSucceed(const std::string& msg) {
    Succeed(&Statics::shareFinishedAction, msg);
}
void NativeAndroid::_ShareFailed(const std::string& msg) {
    Failed(&Statics::shareFinishedAction, msg);
}

void NativeAndroid::_UpdateGameSucceed(const std::string& msg) {
    Succeed(&Statics::updateGameFinishedAction, msg);
}
void NativeAndroid::_UpdateGameFailed(const std::string& msg) {
    Failed(&Statics::updateGameFinishedAction, msg);
}

void NativeAndroid::_GetDownloadUrlSucceed(const std::string& msg) {
    Succeed(&Statics::downloadUrlFinishedAction, msg);
}
void NativeAndroid::_GetDownloadUrlFailed(const std::string& msg) {
    Failed(&Statics::downloadUrlFinishedAction, msg);
}

void NativeAndroid::_QuitSucceed(const std::string& msg) {
    Succeed(&Statics::quitFinishedAction, msg);
}
void NativeAndroid::_QuitFailed(const std::string& msg) {
    Failed(&Statics::quitFinishedAction, msg);
}

// ---- receiver object ----

void NativeAndroid::GameOnLoad() {
    // Makes a repeated call do nothing; a second receiver would register a second set of handlers.
    if (engine::GameObject::Find(ANDROID_BRIDGE_OBJ)) return;
    auto& obj = engine::GameObject::Create(ANDROID_BRIDGE_OBJ);
    // Constructing the component is what registers the message handlers.
    obj.AddComponent<NativeAndroid>();
    // Keeps the receiver across scene changes; without it, answers that arrive after a change
    // would find no object.
    engine::GameObject::DontDestroyOnLoad(obj);
}

void NativeAndroid::ResetStaticState() {
    // Goes around S(), so it also works after a failed lookup. Waiting callbacks are dropped, and
    // made is false again, so the next use repeats the lookup.
    RawStatics() = Statics{};
}

}  // namespace Nimbra::Platform
