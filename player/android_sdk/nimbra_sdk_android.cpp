/*
 * Simulates the Java SDK class for the player: it checks calls, records them and takes their
 * results from a JSON scenario. Invoke sorts a call into operations answered later by message,
 * getters that read a scenario value, the feature query, and calls that just return null. Answers
 * pass through Answer and Deliver to the receiver object, under names such as _LoginSucceed or
 * _LoginFailed. Before a successful login or logout message goes out, Observe writes the account
 * back into the scenario, which is where the getters find it.
 */
#include "nimbra_sdk_android.h"

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "engine/engine.h"

namespace player {
namespace {

using Json = NimbraSdkAndroid::Json;
using java::Args;
using java::JavaException;
using java::Value;

enum class Kind { String, Int };

// The Java methods and their parameter kinds; the JNI lookup fails on any other signature.
const std::map<std::string, std::vector<Kind>>& Signatures() {
    // Doubles as the list of known methods: one that Invoke handles but this table lacks is
    // refused by CheckArgs before Invoke gets to it.
    static const std::map<std::string, std::vector<Kind>> s = {
        {"Setup", {Kind::String}},
        {"Login", {}},
        {"GetLoginInfo", {}},
        {"Logout", {}},
        {"Purchase", {Kind::String}},
        {"PreloadAd", {Kind::String}},
        {"ShowAd", {Kind::String}},
        {"Share", {Kind::String, Kind::String}},
        {"GetAvailableShareTargets", {}},
        {"ReportCreateRole", {Kind::String}},
        {"ReportEnterGame", {Kind::String}},
        {"GetDeviceId", {}},
        {"GetDistro", {}},
        {"GetVersion", {}},
        {"OpenAppSettings", {}},
        {"ContactSupport", {}},
        {"OpenGameUrl", {Kind::Int}},
        {"RegisterKickOut", {}},
        {"IsFeatureAvailable", {Kind::Int}},
        {"UpdateGame", {Kind::String}},
        {"GetVariant", {}},
        {"GetSubvariant", {}},
        {"GetDownloadUrl", {}},
        {"Quit", {}},
        {"GetUserId", {}},
        {"ManageAccount", {}},
        {"ChangePassword", {}},
        {"DeleteAccount", {}},
        {"GetParameters", {}},
    };
    return s;
}

// Java method -> the operation its answers are named after.
const std::map<std::string, std::string>& AsyncOperations() {
    // The operation names both the scenario's answer entry and the message. Only RegisterKickOut
    // differs from its operation, so its message is _KickOutSucceed or _KickOutFailed.
    static const std::map<std::string, std::string> m = {
        {"Setup", "Setup"},
        {"Login", "Login"},
        {"Logout", "Logout"},
        {"Purchase", "Purchase"},
        {"PreloadAd", "PreloadAd"},
        {"ShowAd", "ShowAd"},
        {"Share", "Share"},
        {"RegisterKickOut", "KickOut"},
        {"UpdateGame", "UpdateGame"},
        {"GetDownloadUrl", "GetDownloadUrl"},
        {"Quit", "Quit"},
    };
    return m;
}

const std::map<std::string, std::string>& TextMethods() {
    static const std::map<std::string, std::string> m = {
        {"GetLoginInfo", "loginInfo"},   {"GetAvailableShareTargets", "shareTargets"},
        {"GetDeviceId", "deviceId"},     {"GetDistro", "distro"},
        {"GetVersion", "version"},       {"GetVariant", "variant"},
        {"GetSubvariant", "subvariant"}, {"GetUserId", "userId"},
        {"GetParameters", "parameters"},
    };
    return m;
}

// The index is the number passed to IsFeatureAvailable, so the order matters, and the bound of 5
// in Invoke has to match the length.
const char* kFeatureNames[] = {"UPDATE_GAME", "QUIT", "PRODUCT_QUANTITY", "QUENNET_ACCOUNT",
                               "CONTACT_SUPPORT"};

void CheckArgs(const std::string& method, const Args& args) {
    auto it = Signatures().find(method);
    if (it == Signatures().end())
        throw JavaException("NoSuchMethodError: " + std::string(NimbraSdkAndroid::kClassName) + "." + method);
    const auto& kinds = it->second;
    // The count is compared first and the loop ends once ok is false, so args[i] stays in range.
    // Null passes for a String but not for an Int.
    bool ok = kinds.size() == args.size();
    for (size_t i = 0; ok && i < kinds.size(); ++i) {
        if (kinds[i] == Kind::String)
            ok = std::holds_alternative<std::string>(args[i]) ||
                 std::holds_alternative<std::monostate>(args[i]);
        else
            ok = std::holds_alternative<int32_t>(args[i]);
    }
    if (!ok) throw JavaException("NoSuchMethodError: no " + method + " with these argument types");
}

std::optional<std::string> ArgText(const Args& args, size_t i) {
    if (i < args.size())
        if (auto* s = std::get_if<std::string>(&args[i])) return *s;
    return std::nullopt;
}

// Lets the scenario give a single answer without a list; null means no answer.
Json AnswerList(const Json& a) {
    if (a.is_array()) return a;
    Json list = Json::array();
    if (!a.is_null()) list.push_back(a);
    return list;
}

}  // namespace

Json NimbraSdkAndroid::DefaultScenario() {
    // loginInfo and userId start as null: no account is logged in until a Login answer arrives.
    // KickOut is set to none, so registering for it brings no message until its answer is changed
    // or SendAnswer sends one.
    return Json::parse(R"({
  "parameters": {
    "sentry_android_dsn": "https://sim-public-key@crash.sim.invalid/1",
    "sentry_unity_enabled": "true",
    "sentry_unity_debug_enabled": "false",
    "sentry_unity_send_default_pii_enabled": "true",
    "thinking_data_app_id": "sim-analytics-app",
    "thinking_data_receiver_url": "https://analytics.sim.invalid"
  },
  "deviceId": "sim-device-0001",
  "distro": "quennet_official",
  "variant": "cn",
  "subvariant": "desktop",
  "userId": null,
  "version": "2.4.0-sim",
  "loginInfo": null,
  "shareTargets": [0, 1],
  "features": {"UPDATE_GAME": true, "QUIT": true, "PRODUCT_QUANTITY": true, "QUENNET_ACCOUNT": true,
               "CONTACT_SUPPORT": true},
  "answers": {
    "Setup": {"result": {"thinking_data_super_properties": {"nimbra_region": "cn", "nimbra_sdk_native": "2.4.0-sim"}}},
    "Login": {"result": {"loginInfo": {"nimbraId": "sim-account-0001", "identityToken": "sim-identity-token"}}},
    "Logout": {"result": {"nimbraId": "sim-account-0001"}},
    "Purchase": {"result": {"orderId": "sim-order-0001"}},
    "PreloadAd": {"result": {}},
    "ShowAd": [{"result": {"status": 0, "token": "sim-ad-token"}},
               {"result": {"status": 3, "token": "sim-ad-token"}},
               {"result": {"status": 2, "token": "sim-ad-token"}}],
    "KickOut": {"none": true},
    "Share": {"result": {}},
    "UpdateGame": {"result": {}},
    "GetDownloadUrl": {"result": {"downloadUrl": "https://download.sim.invalid/dunmoss.apk"}},
    "Quit": {"result": {}}
  },
  "throws": {}
})");
}

Json NimbraSdkAndroid::ReadScenarioFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("SDK scenario " + file.string() + " cannot be read");
    std::ostringstream ss;
    ss << in.rdbuf();
    auto j = Json::parse(ss.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object())
        throw std::runtime_error("SDK scenario " + file.string() + " is not a JSON object");
    return j;
}

NimbraSdkAndroid::NimbraSdkAndroid(const Json& scenario) : scenario_(DefaultScenario()) {
    Merge(scenario);
}

std::shared_ptr<NimbraSdkAndroid> NimbraSdkAndroid::Install(const Json& scenario) {
    // The registered object is also the one returned, so scripting it changes what later Java
    // calls get.
    auto sdk = std::make_shared<NimbraSdkAndroid>(scenario);
    java::JavaVm::RegisterClass(kClassName, sdk);
    return sdk;
}

std::shared_ptr<NimbraSdkAndroid> NimbraSdkAndroid::InstallFromFile(const std::filesystem::path& file) {
    // The file is read first, so a bad one throws before the class is registered.
    return Install(ReadScenarioFile(file));
}

void NimbraSdkAndroid::Merge(const Json& scenario) {
    if (!scenario.is_object()) return;
    for (auto it = scenario.begin(); it != scenario.end(); ++it) {
        const std::string& key = it.key();
        // These three merge entry by entry, so naming one feature keeps the others. Other keys,
        // parameters among them, are replaced whole, and so is each entry: a new ShowAd list does
        // not extend the default three answers.
        if ((key == "answers" || key == "features" || key == "throws") && it->is_object()) {
            for (auto e = it->begin(); e != it->end(); ++e) scenario_[key][e.key()] = e.value();
        } else {
            scenario_[key] = it.value();
        }
    }
}

void NimbraSdkAndroid::SetAnswer(const std::string& operation, const Json& answer) {
    scenario_["answers"][operation] = answer;
}

void NimbraSdkAndroid::SetValue(const std::string& key, const Json& value) {
    scenario_[key] = value;
}

void NimbraSdkAndroid::SetFeature(const std::string& feature, bool available) {
    scenario_["features"][feature] = available;
}

void NimbraSdkAndroid::SetThrow(const std::string& method, std::optional<std::string> message) {
    if (message)
        scenario_["throws"][method] = *message;
    else if (scenario_["throws"].is_object())
        scenario_["throws"].erase(method);
}

std::vector<NimbraSdkAndroid::Call> NimbraSdkAndroid::CallsOf(const std::string& method) const {
    std::vector<Call> out;
    for (auto& c : calls_)
        if (c.method == method) out.push_back(c);
    return out;
}

// A missing key or null becomes a Java null, a string is returned as it is, and any other value as
// compact JSON: shareTargets gives "[0,1]" by default.
Value NimbraSdkAndroid::Text(const std::string& key) const {
    auto it = scenario_.find(key);
    if (it == scenario_.end() || it->is_null()) return Value();
    if (it->is_string()) return it->get<std::string>();
    return it->dump();
}

Value NimbraSdkAndroid::Invoke(const std::string& method, const Args& args) {
    // The order matters: a refused signature is not recorded, a call that throws by script is, and
    // such a call posts no answers.
    CheckArgs(method, args);
    calls_.push_back({method, args});
    if (auto t = scenario_.find("throws"); t != scenario_.end() && t->is_object())
        if (auto m = t->find(method); m != t->end())
            throw JavaException("com.quennet.sdk.NimbraSDKException: " +
                                (m->is_string() ? m->get<std::string>() : m->dump()));

    if (auto op = AsyncOperations().find(method); op != AsyncOperations().end()) {
        Answer(op->second, args);
        return Value();
    }
    if (auto key = TextMethods().find(method); key != TextMethods().end()) return Text(key->second);
    if (method == "IsFeatureAvailable") {
        int32_t n = std::get<int32_t>(args[0]);
        const auto& features = scenario_["features"];
        if (!features.is_object()) return false;
        std::string name = n >= 0 && n < 5 ? kFeatureNames[n] : "";
        // The name is tried before the number as text: 1 looks up "QUIT", then "1", while 7 has no
        // name and looks up "7" alone. A value that is not a boolean is passed over, and a feature
        // found under neither key is unavailable.
        for (const std::string& key : {name, std::to_string(n)})
            if (auto f = features.find(key); !key.empty() && f != features.end() && f->is_boolean())
                return f->get<bool>();
        return false;
    }
    return Value();  // calls without result (reports, pages, account screens)
}

void NimbraSdkAndroid::Answer(const std::string& operation, const Args& args) {
    const auto& answers = scenario_["answers"];
    // An operation without an entry gets an empty list, so the game receives neither success nor
    // failure.
    Json list =
        answers.is_object() && answers.contains(operation) ? AnswerList(answers[operation]) : Json::array();
    int delay = 0;
    for (auto& a : list) {
        if (!a.is_object() || a.value("none", false)) continue;
        // Delays add up along the list: the default ShowAd entries give none, so each counts 1 and
        // they arrive after 1, 2 and 3 frames. Skipped entries add nothing.
        delay += std::max(1, a.value("delayFrames", 1));
        bool succeed = a.value("succeed", true);
        std::string text;
        // A raw text goes out as it is under either outcome, so it need not be JSON; result and
        // error are then ignored.
        if (auto t = a.find("text"); t != a.end() && t->is_string()) {
            text = t->get<std::string>();
        } else if (succeed) {
            // Without a result the answer is an empty object. For PreloadAd, a placementId given
            // by the scenario is kept; otherwise the call's argument is filled in, as JSON null
            // when it was null.
            Json result = a.contains("result") ? a["result"] : Json::object();
            // The preload answer names the placement that was asked for.
            if (operation == "PreloadAd" && result.is_object() && !result.contains("placementId"))
                result["placementId"] = ArgText(args, 0) ? Json(*ArgText(args, 0)) : Json();
            text = result.dump();
        } else {
            // A failure that gives no error still carries the fields error, message and
            // detailMessage.
            Json error = a.contains("error") ? a["error"]
                                             : Json{{"error", "UNKNOWN_ERROR"},
                                                    {"message", "simulated failure"},
                                                    {"detailMessage", nullptr}};
            text = error.dump();
        }
        Deliver(operation, succeed, std::move(text), delay);
    }
}

void NimbraSdkAndroid::SendAnswer(const std::string& operation, bool succeed, const std::string& text,
                                  int delay_frames) {
    // Bypasses the scenario's answers, so it can send a message that no call asked for, such as a
    // kick-out. A delay below 1 counts as 1.
    Deliver(operation, succeed, text, std::max(1, delay_frames));
}

void NimbraSdkAndroid::Deliver(const std::string& operation, bool succeed, std::string text,
                               int delay_frames) {
    auto& engine = engine::Engine::Current();
    // Held weakly, so that a waiting answer does not keep the SDK alive. If the SDK is gone by
    // then, the message still goes out and only Observe is skipped.
    std::weak_ptr<NimbraSdkAndroid> self = weak_from_this();
    std::string method = "_" + operation + (succeed ? "Succeed" : "Failed");
    // One posted step per frame; the last one sends the message, delivered in that same frame.
    auto step = std::make_shared<std::function<void(int)>>();
    *step = [&engine, self, operation, succeed, method, text = std::move(text),
             weak_step = std::weak_ptr<std::function<void(int)>>(step)](int left) {
        if (left > 1) {
            // The posted steps own the function while its own capture holds it weakly, since an
            // owning capture would form a cycle and never be freed. With a delay of 2, the first
            // step posts again and the second one sends.
            if (auto s = weak_step.lock()) engine.Post([s, left] { (*s)(left - 1); });
            return;
        }
        // Runs before the message, so a receiver that calls GetLoginInfo or GetUserId in its
        // handler already gets the new account.
        if (auto sdk = self.lock()) sdk->Observe(operation, succeed, text);
        engine.SendMessage(kReceiver, method, text);
    };
    engine.Post([step, delay_frames] { (*step)(delay_frames); });
}

void NimbraSdkAndroid::Observe(const std::string& operation, bool succeed, const std::string& text) {
    if (!succeed) return;
    // A raw answer text may not be JSON; then the account stays as it was, for Logout as well.
    auto j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return;
    // Written to the keys that Text reads: with the default answer, GetUserId goes from null to
    // "sim-account-0001". A text without loginInfo changes nothing, and a loginInfo without
    // nimbraId sets userId to null.
    if (operation == "Login" && j.contains("loginInfo")) {
        scenario_["loginInfo"] = j["loginInfo"];
        const auto& info = j["loginInfo"];
        scenario_["userId"] = info.is_object() && info.contains("nimbraId") ? info["nimbraId"] : Json();
    } else if (operation == "Logout") {
        scenario_["loginInfo"] = nullptr;
        scenario_["userId"] = nullptr;
    }
}

}  // namespace player
