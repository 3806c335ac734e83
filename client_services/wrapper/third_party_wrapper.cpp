/*
 * Starts the game team's plugin over the Java bridge, takes in its packed answers and passes quit,
 * update and download requests on to NimbraSDK. CreateNew makes the wrapper current and runs
 * InitSDK, which asks the plugin to start; the plugin answers with an engine message, and
 * InitSDKResult then starts analytics. Java calls go through InvokePlugin, which throws, while
 * CallJava turns a failure into a log line. The shared pointer to the current wrapper is weak and
 * does not keep it alive, so each use has to check it first.
 */
#include "third_party_wrapper.h"

#include "NimbraSDK/nimbra_sdk.h"
#include "engine/engine.h"
#include "wrapper/analytics_wrapper.h"

namespace ThirdParty::Wrapper {

using ExtensionsDefs::ConstDefs;
using ExtensionsDefs::LogUtils;
using ExtensionsDefs::Utils;

ThirdPartyWrapper& ThirdPartyWrapper::Instance() {
    auto current = _instance.lock();
    // Two checks, because the component can still be reachable after its scene object was marked
    // destroyed; a successful lock alone does not prove the wrapper usable.
    if (!current || current->gameObject().IsDestroyed()) return CreateNew();
    return *current;
}

ThirdPartyWrapper& ThirdPartyWrapper::CreateNew() {
    engine::GameObject& go = engine::GameObject::Create(kObjectName);
    engine::GameObject::DontDestroyOnLoad(go);
    ThirdPartyWrapper& wrapper = go.AddComponent<ThirdPartyWrapper>();
    // Set before InitSDK, so that a call of Instance made during the start finds this wrapper
    // instead of creating a second one.
    _instance = go.GetComponentWeak<ThirdPartyWrapper>();
    wrapper.InitSDK();
    return wrapper;
}

void ThirdPartyWrapper::CleanUp() {
    auto current = _instance.lock();
    if (!current || current->gameObject().IsDestroyed()) return;
    engine::GameObject::Destroy(current->gameObject());
    _instance.reset();
}

void ThirdPartyWrapper::Awake() {
    // The handlers capture this, so they must not be called once the component is gone.
    RegisterMessage("InitSDKResult", [this](const std::string& s) { InitSDKResult(s); });
    RegisterMessage("InitNotchFitModeResult", [this](const std::string& s) { InitNotchFitModeResult(s); });
}

void ThirdPartyWrapper::InitSDK() {
    try {
        // A failed start is logged inside CallJava and does not leave it, so the certificate check
        // below is still installed.
        CallJava("InitUtils");
        // A plain function: the stack may call it on any thread after this object is gone.
        net::SetServerCertificateValidationCallback(&MyRemoteCertificateValidationCallback);
    } catch (const std::exception& e) {
        LogUtils::LogException(std::string_view(e.what()));
    }
}

java::Value ThirdPartyWrapper::InvokePlugin(const std::string& methodName, const java::Args& parms) {
    // Both handles are released when they go out of scope, on every path.
    java::AndroidJavaClass cls(kPluginClass);
    java::AndroidJavaObject plugin = cls.CallStatic<java::AndroidJavaObject>("getInstance");
    // Raised here so that a missing plugin object takes the same logged path as any other Java
    // failure, before Raw() is dereferenced.
    if (plugin.IsNull()) throw java::JavaException("NullPointerException: getInstance returned null");
    return plugin.Raw()->Invoke(methodName, parms);
}

void ThirdPartyWrapper::CallJava(const std::string& methodName, const java::Args& parms) {
    try {
        InvokePlugin(methodName, parms);
    } catch (const std::exception& e) {
        LogUtils::LogException("CallJava " + std::string(e.what()));
    }
}

// Example: "0100011" is one field ("01") of length 1 ("0001") with the text "1", which equals
// OPT_RESULT_SUCCESS. An empty or damaged answer reads as 0 and starts nothing.
void ThirdPartyWrapper::InitSDKResult(const std::string& strParam) {
    auto fields = Utils::UnPackageParam(strParam);
    if (Utils::GetInt(fields, 0) == ConstDefs::OPT_RESULT_SUCCESS) InitSDKSuccess();
}

// Fields are, in order, the flag, the width and the height; a missing one gives false or 0,
// overwriting what an earlier answer had set.
void ThirdPartyWrapper::InitNotchFitModeResult(const std::string& strParam) {
    auto fields = Utils::UnPackageParam(strParam);
    bNotchFit = Utils::GetBool(fields, 0);
    nNotchFitWidth = Utils::GetInt(fields, 1);
    nNotchFitHeight = Utils::GetInt(fields, 2);
    try {
        java::AndroidJavaClass version(kVersionClass);
        // If the read throws, the assignment does not happen and nSdkInt keeps its earlier value.
        nSdkInt = version.GetStatic<int32_t>("SDK_INT");
    } catch (const std::exception& e) {
        LogUtils::LogException(e);
    }
}

void ThirdPartyWrapper::InitSDKSuccess() {
    AnalyticsWrapper::Instance().Init();
}

bool ThirdPartyWrapper::MyRemoteCertificateValidationCallback(const std::string&, const net::CertificateInfo&,
                                                              const std::vector<net::CertificateInfo>&,
                                                              net::SslPolicyErrors sslPolicyErrors) {
    // Compared with None rather than tested for particular errors, so every kind of policy error
    // refuses the connection.
    return sslPolicyErrors == net::SslPolicyErrors::None;
}

std::optional<std::string> ThirdPartyWrapper::GetChannelName() {
    return Nimbra::NimbraSDK::GetDistro();
}

std::optional<std::string> ThirdPartyWrapper::GetChannelID() {
    return Nimbra::NimbraSDK::GetDistro();
}

std::optional<std::string> ThirdPartyWrapper::GetVariant() {
    return Nimbra::NimbraSDK::GetVariant();
}

bool ThirdPartyWrapper::IsUpdateGameAvailable() {
    return Nimbra::NimbraSDK::IsFeatureAvailable(Nimbra::Feature::UPDATE_GAME);
}

bool ThirdPartyWrapper::IsChannelHasExitDialog() {
    return Nimbra::NimbraSDK::IsFeatureAvailable(Nimbra::Feature::QUIT);
}

void ThirdPartyWrapper::QuitGame() {
    // Captures nothing, so the answer can arrive after this wrapper was destroyed. A null result
    // leaves the game running, as a failure does.
    Nimbra::NimbraSDK::Quit([](Nimbra::ResultPtr<Nimbra::QuitResult> result) {
        if (result && result->IsSuccess()) engine::Engine::Current().Quit();
    });
}

// Quits at once, without asking the bridge as QuitGame does.
void ThirdPartyWrapper::ApplicationQuit() {
    engine::Engine::Current().Quit();
}

void ThirdPartyWrapper::UpdateGame(std::function<void()> success, std::function<void()> fail) {
    try {
        // Both callbacks are captured by value: the answer may come after this call has returned,
        // and the handler below still needs its own fail.
        Nimbra::NimbraSDK::UpdateGame([success, fail](Nimbra::ResultPtr<Nimbra::UpdateGameResult> result) {
            if (result && result->IsSuccess()) {
                if (success) success();
            } else if (fail) {
                fail();
            }
        });
    } catch (const std::exception& e) {
        LogUtils::LogException(e);
        if (fail) fail();
    }
}

void ThirdPartyWrapper::GetDownloadUrl(std::function<void(std::optional<std::string>)> action) {
    try {
        Nimbra::NimbraSDK::GetDownloadUrl([action](Nimbra::ResultPtr<Nimbra::DownloadUrlResult> result) {
            if (!result) {
                if (action) action(std::string());
                return;
            }
            if (result->IsSuccess()) {
                auto data = result->Data();
                // Null here means success without a URL, which the caller can tell from the "" of
                // a failure.
                if (action) action(data ? data->downloadUrl : std::nullopt);
                return;
            }
            if (action) action(std::string());
            auto error = result->Error();
            LogUtils::LogError("GetDownloadUrl failed: " +
                               (error ? error->Message().value_or("") : std::string()));
        });
    } catch (const std::exception& e) {
        LogUtils::LogException(e);
        if (action) action(std::string());
    }
}

void ThirdPartyWrapper::CalibrateTime(const engine::DateTime& dateTime) {
    try {
        // The epoch constant is in UTC, so a local date has to be converted before the subtraction
        // or the result would be off by the zone's offset.
        const engine::DateTime utc = dateTime.ToUniversalTime();
        // Integer division truncates toward zero, before 1970 too.
        const int64_t ms =
            (utc.ticks() - engine::DateTime::kUnixEpochTicks) / engine::DateTime::kTicksPerMillisecond;
        AnalyticsWrapper::Instance().CalibrateTime(ms);
    } catch (const std::exception& e) {
        LogUtils::LogException(e);
    }
}

}  // namespace ThirdParty::Wrapper
