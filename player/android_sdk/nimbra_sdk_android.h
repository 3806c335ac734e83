#pragma once
// The desktop player's Android side of the publisher's platform SDK: the Java
// class "com.quennet.sdk.NimbraSDKAndroidWrapper" with its 29 static methods.
// Asynchronous calls are answered on a later frame with an engine message to
// "NimbraSDKAndroidBridge": "_" + operation + "Succeed" with a result record's
// JSON, or "_" + operation + "Failed" with an error's JSON.
//
// What it answers comes from a scenario (JSON), merged over DefaultScenario():
//   "parameters"   GetParameters: an object of texts, a raw text, or null
//   "deviceId", "distro", "variant", "subvariant", "userId", "version"
//                  texts (null: Java null)
//   "loginInfo"    GetLoginInfo: an object, a raw text, or null; a successful
//                  login answer sets it (and "userId"), a logout clears both
//   "shareTargets" GetAvailableShareTargets: an array, a raw text, or null
//   "features"     IsFeatureAvailable: {"UPDATE_GAME": true, ...} (names or numbers)
//   "answers"      per operation (Setup, Login, Logout, Purchase, PreloadAd,
//                  ShowAd, KickOut, Share, UpdateGame, GetDownloadUrl, Quit):
//                  one answer or a list, each {"succeed": true, "result": {...},
//                  "error": {...}, "text": "raw answer", "delayFrames": 1,
//                  "none": true}; list entries follow each other by their delays
//   "throws"       {"<Java method>": "message"}: that call raises a Java exception
// Main thread only (answers are posted to the current engine).
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "java/java.h"

namespace player {

class NimbraSdkAndroid : public java::JavaObject, public std::enable_shared_from_this<NimbraSdkAndroid> {
  public:
    using Json = nlohmann::ordered_json;
    static constexpr const char* kClassName = "com.quennet.sdk.NimbraSDKAndroidWrapper";
    static constexpr const char* kReceiver = "NimbraSDKAndroidBridge";

    // Everything succeeds; the parameters carry a DSN, an analytics app id and a receiver URL.
    static Json DefaultScenario();
    // Reads a scenario file; throws std::runtime_error when it is missing or not a JSON object.
    static Json ReadScenarioFile(const std::filesystem::path& file);

    // The scenario is merged over the default ("answers" and "features" key by key).
    explicit NimbraSdkAndroid(const Json& scenario = Json::object());

    // Makes one and registers it with the Java VM under kClassName.
    static std::shared_ptr<NimbraSdkAndroid> Install(const Json& scenario = Json::object());
    static std::shared_ptr<NimbraSdkAndroid> InstallFromFile(const std::filesystem::path& file);

    java::Value Invoke(const std::string& method, const java::Args& args) override;

    // ---- scripting (tests, the player) ----
    // Merges a partial scenario into the current one.
    void Merge(const Json& scenario);
    void SetAnswer(const std::string& operation, const Json& answer);
    void SetValue(const std::string& key, const Json& value);  // "deviceId", "parameters", ...
    void SetFeature(const std::string& feature, bool available);
    void SetThrow(const std::string& method, std::optional<std::string> message);
    // Sends one answer now, delivered after delay_frames frames (a kick-out notice, a repeat).
    void SendAnswer(const std::string& operation, bool succeed, const std::string& text,
                    int delay_frames = 1);

    struct Call {
        std::string method;
        java::Args args;
    };
    const std::vector<Call>& Calls() const { return calls_; }
    std::vector<Call> CallsOf(const std::string& method) const;
    void ClearCalls() { calls_.clear(); }
    const Json& Scenario() const { return scenario_; }

  private:
    java::Value Text(const std::string& key) const;
    void Answer(const std::string& operation, const java::Args& args);
    void Deliver(const std::string& operation, bool succeed, std::string text, int delay_frames);
    void Observe(const std::string& operation, bool succeed, const std::string& text);

    Json scenario_;
    std::vector<Call> calls_;
};

}  // namespace player
