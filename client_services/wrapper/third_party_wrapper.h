#pragma once
// The client services' single road to the game team's Android plugin, and the
// launcher's road to a few questions of the SDK bridge.
//
// ThirdPartyWrapper is a component on a persistent scene object named
// "ThirdPartyWrapper", the address of the plugin's answers ("InitSDKResult",
// "InitNotchFitModeResult"). Made by CreateNew (the splash) or by the first use
// of Instance; the game code may destroy it, and the next Instance makes a new
// one, which starts the plugin again ("InitUtils") and installs the
// server-certificate check again.
//
// Everything runs on the engine's main thread, except the certificate check,
// which the networking stack may call on any thread: it is a plain function
// that reads only its arguments.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client_services/wrapper/utils.h"
#include "engine/date_time.h"
#include "engine/game_object.h"
#include "java/java.h"
#include "net/certificate_check.h"

namespace ThirdParty::Wrapper {

class ThirdPartyWrapper : public engine::Component {
  public:
    static constexpr const char* kObjectName = "ThirdPartyWrapper";
    static constexpr const char* kPluginClass = "com.velbrook.dunmoss.utils.SDKInterface";
    static constexpr const char* kVersionClass = "android.os.Build$VERSION";

    // The current wrapper; made first (CreateNew) when there is none or its object was destroyed.
    static ThirdPartyWrapper& Instance();
    // A new wrapper on a new persistent object, made current and started; an
    // earlier wrapper object is neither reused nor destroyed.
    static ThirdPartyWrapper& CreateNew();
    // Destroys the current wrapper's object and forgets it; nothing without one.
    static void CleanUp();

    // Calls a plugin method (getInstance, then the method on its object);
    // failures are logged as "CallJava " + message at error level.
    static void CallJava(const std::string& methodName, const java::Args& parms = {});
    // As CallJava, with the result converted to T (int32_t, bool, a text, bytes
    // or a Java object); T's default value (0, false, null) on failure.
    template <typename T>
    static T CallJavaWithReturn(const std::string& methodName, const java::Args& parms = {}) {
        try {
            return java::ValueAs<T>(InvokePlugin(methodName, parms), methodName);
        } catch (const std::exception& e) {
            ExtensionsDefs::LogUtils::LogException("CallJava " + std::string(e.what()));
            return T{};
        }
    }

    // Targets of the plugin's engine messages (packed answers).
    void InitSDKResult(const std::string& strParam);
    void InitNotchFitModeResult(const std::string& strParam);
    // Starts analytics tracking.
    void InitSDKSuccess();
    void InitSDKFail() {}

    // The server-certificate check: true exactly when there is no policy error.
    // Stateless; callable on any thread.
    static bool MyRemoteCertificateValidationCallback(const std::string& sender,
                                                      const net::CertificateInfo& certificate,
                                                      const std::vector<net::CertificateInfo>& chain,
                                                      net::SslPolicyErrors sslPolicyErrors);

    bool NotchFit() const { return bNotchFit; }
    int32_t NotchFitWidth() const { return nNotchFitWidth; }
    int32_t NotchFitHeight() const { return nNotchFitHeight; }
    // Android API level; -1 until the notch answer was handled.
    int32_t SDK_INT() const { return nSdkInt; }

    void DoPluginShowToast() {}

    // Forwards to the SDK bridge. Unguarded: the bridge's errors reach the caller.
    std::optional<std::string> GetChannelName();
    std::optional<std::string> GetChannelID();
    std::optional<std::string> GetVariant();
    bool IsUpdateGameAvailable();
    bool IsChannelHasExitDialog();
    // The application quits on a success result; a failure does nothing.
    void QuitGame();
    void ApplicationQuit();
    // Guarded: an error is logged, then fail (if given). success or fail follow
    // the result; an answer that did not read counts as a failure.
    void UpdateGame(std::function<void()> success, std::function<void()> fail);
    // Guarded: success gives the URL (null for a result without data); a
    // failure gives "" and then the warning line "GetDownloadUrl failed: " +
    // message; an error is logged, then "". An answer that did not read gives ""
    // without a line.
    void GetDownloadUrl(std::function<void(std::optional<std::string>)> action);
    // The server's date as Unix milliseconds (truncated toward zero) for the analytics clock.
    void CalibrateTime(const engine::DateTime& dateTime);

  protected:
    void Awake() override;

  private:
    static java::Value InvokePlugin(const std::string& methodName, const java::Args& parms);
    void InitSDK();

    bool bNotchFit = false;
    int32_t nNotchFitWidth = 0;
    int32_t nNotchFitHeight = 0;
    int32_t nSdkInt = -1;
    static inline std::weak_ptr<ThirdPartyWrapper> _instance;
};

}  // namespace ThirdParty::Wrapper
