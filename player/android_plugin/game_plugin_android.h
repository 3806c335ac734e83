#pragma once
// The desktop player's Android side of the game team's plugin: the Java class
// "com.velbrook.dunmoss.utils.SDKInterface" (static "getInstance", then on the
// object "InitUtils", "InitSDK", "GetPlatform", "LoadFile", "JumpToAppStore"),
// and the static field "SDK_INT" of "android.os.Build$VERSION".
//
// The plugin answers "InitUtils" and "InitSDK" with engine messages on later
// frames: "InitSDKResult" and "InitNotchFitModeResult" to "ThirdPartyWrapper",
// "InitSDKSuccess" and "InitSDKFail" to the splash object, in the order and
// number its scenario says. Answers carry packed fields: "NN" + per field
// "LLLL" + the text, lengths in UTF-16 code units.
//
// Scenario (JSON), merged over DefaultScenario():
//   "platform"        GetPlatform's result (an integer; null: Java null)
//   "sdkInt"          SDK_INT (an integer; null: the field is missing)
//   "filesDir"        folder whose files LoadFile returns (relative paths inside
//                     it only); null or "": LoadFile returns null
//   "splashObject"    the splash object's name (default "CI")
//   "initSdkSucceeds" outcome of the default "InitSDK" answers
//   "notch"           {"fit": false, "width": 0, "height": 0} for the default notch answer
//   "answers"         per triggering call ("InitUtils", "InitSDK"): a list of
//                     {"message": "InitSDKResult", "fields": ["1"] | "text": "raw",
//                      "to": object, "delayFrames": 1, "none": true};
//                     entries follow each other by their delays. Without an
//                     "InitSDK" list the plugin sends the notch answer, then
//                     "InitSDKResult" with 1, or with 2 followed by "InitSDKFail".
//   "throws"          {"<method>": "message"}: that call raises a Java exception
//                     ("getInstance" included)
// Main thread only (answers are posted to the current engine).
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "java/java.h"

namespace player {

class GamePluginAndroid : public java::JavaObject, public std::enable_shared_from_this<GamePluginAndroid> {
  public:
    using Json = nlohmann::ordered_json;
    static constexpr const char* kClassName = "com.velbrook.dunmoss.utils.SDKInterface";
    static constexpr const char* kVersionClassName = "android.os.Build$VERSION";
    static constexpr const char* kWrapperObject = "ThirdPartyWrapper";

    static Json DefaultScenario();
    // Throws std::runtime_error when the file is missing or not a JSON object.
    static Json ReadScenarioFile(const std::filesystem::path& file);
    // "NN" + per field "LLLL" + text, lengths in UTF-16 code units.
    static std::string Pack(const std::vector<std::string>& fields);

    explicit GamePluginAndroid(const Json& scenario = Json::object());

    // Makes one and registers both Java classes with the Java VM.
    static std::shared_ptr<GamePluginAndroid> Install(const Json& scenario = Json::object());
    static std::shared_ptr<GamePluginAndroid> InstallFromFile(const std::filesystem::path& file);
    // Removes both classes from the Java VM.
    static void Uninstall();

    java::Value Invoke(const std::string& method, const java::Args& args) override;

    // ---- scripting (tests, the player) ----
    void Merge(const Json& scenario);
    void SetValue(const std::string& key, const Json& value);
    void SetThrow(const std::string& method, std::optional<std::string> message);
    // Sends one answer entry (as in "answers") now, delivered after its delay.
    void SendAnswer(const Json& answer);

    struct Call {
        std::string method;
        java::Args args;
    };
    const std::vector<Call>& Calls() const { return calls_; }
    std::vector<Call> CallsOf(const std::string& method) const;
    void ClearCalls() { calls_.clear(); }
    int GetInstanceCount() const { return get_instance_count_; }
    struct AppStoreJump {
        std::string url, market_package;
    };
    const std::vector<AppStoreJump>& AppStoreJumps() const { return jumps_; }
    const Json& Scenario() const { return scenario_; }

    // Static side of the class ("getInstance") and of Build$VERSION ("SDK_INT").
    java::Value InvokeStatic(const std::string& method, const java::Args& args);
    java::Value VersionField(const std::string& field);

  private:
    void ThrowIfScripted(const std::string& method) const;
    void Answer(const std::string& trigger);
    Json DefaultInitSdkAnswers() const;
    void Deliver(std::string object, std::string message, std::string text, int delay_frames);
    java::Value LoadFile(const std::string& relative) const;

    Json scenario_;
    std::vector<Call> calls_;
    std::vector<AppStoreJump> jumps_;
    int get_instance_count_ = 0;
};

}  // namespace player
