/*
 * Plays the Java side of the plugin inside the desktop player, driven by a JSON scenario. Install
 * registers two static-side objects that lead back to one GamePluginAndroid; a call on that object
 * then runs through Invoke, which checks the signature, records the call, raises a scripted
 * exception if there is one, and only then acts. The initialisation calls return null, and their
 * results pass through Answer, SendAnswer and Deliver to reach the game as engine messages. The
 * scenario is read when a call is made, so a change does not touch answers already posted.
 */
#include "game_plugin_android.h"

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "engine/engine.h"
#include "engine/log.h"

namespace player {
namespace {

using Json = GamePluginAndroid::Json;
using java::Args;
using java::JavaException;
using java::Value;

enum class Kind { String, Bool };

// The plugin's methods and their parameter kinds; the JNI lookup fails on any other signature.
const std::map<std::string, std::vector<Kind>>& Signatures() {
    static const std::map<std::string, std::vector<Kind>> s = {
        {"InitUtils", {}},
        {"InitSDK", {Kind::String, Kind::Bool}},
        {"GetPlatform", {}},
        {"LoadFile", {Kind::String}},
        {"JumpToAppStore", {Kind::String, Kind::String}},
    };
    return s;
}

// Null passes for a String but not for a Bool, since a Java boolean is a primitive.
bool Fits(const Value& v, Kind k) {
    if (std::holds_alternative<std::monostate>(v)) return k == Kind::String;  // a null String
    return k == Kind::String ? std::holds_alternative<std::string>(v) : std::holds_alternative<bool>(v);
}

std::optional<std::string> ArgText(const Args& args, size_t i) {
    if (i < args.size())
        if (auto* s = std::get_if<std::string>(&args[i])) return *s;
    return std::nullopt;
}

// Counts by the lead byte of each UTF-8 sequence: a four-byte sequence takes a surrogate pair in
// UTF-16, a shorter one takes one unit. Three characters of one, two and four bytes give 1 + 1 + 2
// = 4.
size_t Utf16Length(const std::string& s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        n += len == 4 ? 2 : 1;
        i += len;
    }
    return n;
}

// The static side of the plugin class, handing out the one instance.
class PluginStatics : public java::JavaObject {
  public:
    // Held weakly, so that the registration does not own the plugin; Installed() does.
    explicit PluginStatics(std::weak_ptr<GamePluginAndroid> p) : plugin_(std::move(p)) {}
    Value Invoke(const std::string& method, const Args& args) override {
        auto p = plugin_.lock();
        if (!p) throw JavaException("NoSuchMethodError: " + method);
        return p->InvokeStatic(method, args);
    }

  private:
    std::weak_ptr<GamePluginAndroid> plugin_;
};

class VersionStatics : public java::JavaObject {
  public:
    explicit VersionStatics(std::weak_ptr<GamePluginAndroid> p) : plugin_(std::move(p)) {}
    Value Invoke(const std::string& method, const Args&) override {
        throw JavaException("NoSuchMethodError: " + method);
    }
    Value GetField(const std::string& field) override {
        auto p = plugin_.lock();
        if (!p) throw JavaException("NoSuchFieldError: " + field);
        return p->VersionField(field);
    }

  private:
    std::weak_ptr<GamePluginAndroid> plugin_;
};

// Keeps a registered plugin alive as long as its classes are registered.
std::shared_ptr<GamePluginAndroid>& Installed() {
    static std::shared_ptr<GamePluginAndroid> p;
    return p;
}

}  // namespace

Json GamePluginAndroid::DefaultScenario() {
    // The keys are seeded because const methods index scenario_ with operator[], which requires
    // the key to exist. Merge and SetValue overwrite top-level keys but do not remove them.
    return Json{
        {"platform", 700},           {"sdkInt", 33},
        {"filesDir", nullptr},       {"splashObject", "CI"},
        {"initSdkSucceeds", true},   {"notch", {{"fit", false}, {"width", 0}, {"height", 0}}},
        {"answers", Json::object()}, {"throws", Json::object()},
    };
}

Json GamePluginAndroid::ReadScenarioFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("plugin scenario file " + file.string() + " is missing");
    std::ostringstream s;
    s << in.rdbuf();
    Json j = Json::parse(s.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object())
        throw std::runtime_error("plugin scenario file " + file.string() + " is not a JSON object");
    return j;
}

// The fields "1" and "0" give 02, then 0001 and 1, then 0001 and 0: "020001100010". No fields give
// "00", and an empty field adds "0000".
std::string GamePluginAndroid::Pack(const std::vector<std::string>& fields) {
    char head[8];
    std::snprintf(head, sizeof head, "%02zu", fields.size() % 100);
    std::string out = head;
    for (auto& f : fields) {
        std::snprintf(head, sizeof head, "%04zu", Utf16Length(f) % 10000);
        out += head;
        out += f;
    }
    return out;
}

GamePluginAndroid::GamePluginAndroid(const Json& scenario) : scenario_(DefaultScenario()) {
    Merge(scenario);
}

std::shared_ptr<GamePluginAndroid> GamePluginAndroid::Install(const Json& scenario) {
    // The local pointer keeps the plugin alive while the two classes are registered with weak
    // references; Installed() then takes over and lets go of a plugin installed earlier.
    auto p = std::make_shared<GamePluginAndroid>(scenario);
    java::JavaVm::RegisterClass(kClassName, std::make_shared<PluginStatics>(p));
    java::JavaVm::RegisterClass(kVersionClassName, std::make_shared<VersionStatics>(p));
    Installed() = p;
    return p;
}

std::shared_ptr<GamePluginAndroid> GamePluginAndroid::InstallFromFile(const std::filesystem::path& file) {
    // The file is read first, so a bad one throws before any class is registered.
    return Install(ReadScenarioFile(file));
}

void GamePluginAndroid::Uninstall() {
    java::JavaVm::UnregisterClass(kClassName);
    java::JavaVm::UnregisterClass(kVersionClassName);
    Installed().reset();
}

void GamePluginAndroid::Merge(const Json& scenario) {
    if (!scenario.is_object()) return;
    for (auto& [key, value] : scenario.items()) {
        // These three merge entry by entry: {"notch": {"fit": true}} keeps the width and height
        // already set. Each entry is replaced whole, so a new answer list does not extend the old
        // one. A value that is not an object replaces the whole key.
        if ((key == "answers" || key == "throws" || key == "notch") && value.is_object() &&
            scenario_[key].is_object()) {
            for (auto& [k, v] : value.items()) scenario_[key][k] = v;
        } else {
            scenario_[key] = value;
        }
    }
}

void GamePluginAndroid::SetValue(const std::string& key, const Json& value) {
    scenario_[key] = value;
}

void GamePluginAndroid::SetThrow(const std::string& method, std::optional<std::string> message) {
    if (message)
        scenario_["throws"][method] = *message;
    else
        scenario_["throws"].erase(method);
}

std::vector<GamePluginAndroid::Call> GamePluginAndroid::CallsOf(const std::string& method) const {
    std::vector<Call> out;
    for (auto& c : calls_)
        if (c.method == method) out.push_back(c);
    return out;
}

void GamePluginAndroid::ThrowIfScripted(const std::string& method) const {
    const auto& t = scenario_["throws"];
    // find gives end() for a value that is not an object, so it may run before the type test. A
    // scripted entry that is not a string still throws, with the method's name as its message.
    if (auto it = t.find(method); t.is_object() && it != t.end())
        throw JavaException("java.lang.RuntimeException: " +
                            (it->is_string() ? it->get<std::string>() : method));
}

Value GamePluginAndroid::InvokeStatic(const std::string& method, const Args& args) {
    if (method != "getInstance" || !args.empty()) throw JavaException("NoSuchMethodError: " + method);
    // Counted before the scripted exception, so attempts that throw by script count too. This call
    // is not added to calls_.
    ++get_instance_count_;
    ThrowIfScripted(method);
    return java::ObjectPtr(shared_from_this());
}

Value GamePluginAndroid::VersionField(const std::string& field) {
    const auto& v = scenario_["sdkInt"];
    if (field != "SDK_INT" || !v.is_number_integer()) throw JavaException("NoSuchFieldError: " + field);
    return v.get<int32_t>();
}

Value GamePluginAndroid::Invoke(const std::string& method, const Args& args) {
    auto sig = Signatures().find(method);
    if (sig == Signatures().end() || sig->second.size() != args.size())
        throw JavaException("NoSuchMethodError: " + method);
    for (size_t i = 0; i < args.size(); ++i)
        if (!Fits(args[i], sig->second[i]))
            throw JavaException("NoSuchMethodError: " + method + " (signature)");
    // Recorded between the two checks: a call that throws by script shows up in Calls(), one with
    // a wrong signature does not.
    calls_.push_back({method, args});
    ThrowIfScripted(method);

    if (method == "InitUtils" || method == "InitSDK") {
        Answer(method);
        return Value();
    }
    if (method == "GetPlatform") {
        const auto& p = scenario_["platform"];
        return p.is_number_integer() ? Value(p.get<int32_t>()) : Value();
    }
    if (method == "LoadFile") return LoadFile(ArgText(args, 0).value_or(""));
    // JumpToAppStore
    AppStoreJump j{ArgText(args, 0).value_or(""), ArgText(args, 1).value_or("")};
    // The jump is only logged and kept for AppStoreJumps(); no store is opened.
    engine::Debug::Log("SDKInterface.JumpToAppStore url=\"" + j.url + "\" package=\"" + j.market_package +
                       "\"");
    jumps_.push_back(std::move(j));
    return Value();
}

Value GamePluginAndroid::LoadFile(const std::string& relative) const {
    const auto& dir = scenario_["filesDir"];
    if (!dir.is_string() || dir.get<std::string>().empty() || relative.empty()) return Value();
    // Only files inside the folder: no absolute paths, no way up.
    std::filesystem::path rel(relative);
    if (rel.is_absolute()) return Value();
    for (auto& part : rel)
        if (part == "..") return Value();
    std::filesystem::path file = std::filesystem::path(dir.get<std::string>()) / rel;
    std::error_code ec;
    // The error_code overload makes a failed lookup false instead of throwing. A folder is refused
    // here too.
    if (!std::filesystem::is_regular_file(file, ec)) return Value();
    std::ifstream in(file, std::ios::binary);
    java::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The buffer iterators do not set the stream's flags, so this catches a file that could not be
    // opened. An empty file passes and gives an empty array, not null.
    if (!in.good() && !in.eof()) return Value();
    return bytes;
}

Json GamePluginAndroid::DefaultInitSdkAnswers() const {
    const auto& n = scenario_["notch"];
    // A missing or non-integer size becomes "0", so the notch answer keeps its three fields.
    auto num = [&](const char* k) {
        return n.is_object() && n.contains(k) && n[k].is_number_integer() ? std::to_string(n[k].get<int>())
                                                                          : "0";
    };
    bool fit = n.is_object() && n.value("fit", false);
    Json list = Json::array();
    list.push_back(
        {{"message", "InitNotchFitModeResult"}, {"fields", {fit ? "1" : "0", num("width"), num("height")}}});
    if (scenario_.value("initSdkSucceeds", true)) {
        list.push_back({{"message", "InitSDKResult"}, {"fields", {"1"}}});
    } else {
        // Failure takes two messages: the result goes to the wrapper object, while SendAnswer
        // directs InitSDKFail to the splash object, with an empty raw text instead of packed
        // fields.
        list.push_back({{"message", "InitSDKResult"}, {"fields", {"2"}}});
        list.push_back({{"message", "InitSDKFail"}, {"text", ""}});
    }
    return list;
}

void GamePluginAndroid::Answer(const std::string& trigger) {
    const auto& answers = scenario_["answers"];
    Json list;
    // A scripted list replaces the default answers, so an empty one silences InitSDK. A single
    // object counts as a list of one, and InitUtils has no default.
    if (answers.is_object() && answers.contains(trigger))
        list = answers[trigger].is_array() ? answers[trigger] : Json::array({answers[trigger]});
    else if (trigger == "InitSDK")
        list = DefaultInitSdkAnswers();
    else
        return;
    int delay = 0;
    for (auto& a : list) {
        if (!a.is_object() || a.value("none", false) || !a.contains("message") || !a["message"].is_string())
            continue;
        // Delays add up: entries of 2 and 3 frames arrive after 2 and 5 frames, and a delay below
        // 1 counts as 1. An entry skipped above adds nothing to those behind it.
        delay += std::max(1, a.value("delayFrames", 1));
        Json one = a;
        one["delayFrames"] = delay;
        SendAnswer(one);
    }
}

void GamePluginAndroid::SendAnswer(const Json& a) {
    if (!a.is_object() || !a.contains("message") || !a["message"].is_string()) return;
    std::string message = a["message"].get<std::string>();
    std::string text;
    // A raw text wins over fields, and with neither the message carries an empty text. Fields that
    // are not strings are packed as their JSON text, so the number 1 becomes "1".
    if (auto t = a.find("text"); t != a.end() && t->is_string()) {
        text = t->get<std::string>();
    } else if (auto f = a.find("fields"); f != a.end() && f->is_array()) {
        std::vector<std::string> fields;
        for (auto& v : *f) fields.push_back(v.is_string() ? v.get<std::string>() : v.dump());
        text = Pack(fields);
    }
    std::string object;
    // An explicit receiver comes first, then the splash object for its two messages, then the
    // wrapper object.
    if (auto to = a.find("to"); to != a.end() && to->is_string())
        object = to->get<std::string>();
    else if (message == "InitSDKSuccess" || message == "InitSDKFail")
        object = scenario_.value("splashObject", std::string("CI"));
    else
        object = kWrapperObject;
    Deliver(std::move(object), std::move(message), std::move(text), std::max(1, a.value("delayFrames", 1)));
}

void GamePluginAndroid::Deliver(std::string object, std::string message, std::string text, int delay_frames) {
    // Taken once, so each step goes to the engine that was current at sending; the reference must
    // stay valid until the last step has run.
    auto& engine = engine::Engine::Current();
    // One posted step per frame; the last one sends the message, delivered in that same frame.
    auto step = std::make_shared<std::function<void(int)>>();
    *step = [&engine, object = std::move(object), message = std::move(message), text = std::move(text),
             weak_step = std::weak_ptr<std::function<void(int)>>(step)](int left) {
        if (left > 1) {
            // The function holds itself only weakly, because an owning pointer in its own capture
            // would form a cycle and never be freed; the posted steps carry the owning pointer. A
            // delay of 3 runs with left at 3, 2 and 1, and the third step sends.
            if (auto s = weak_step.lock()) engine.Post([s, left] { (*s)(left - 1); });
            return;
        }
        engine.SendMessage(object, message, text);
    };
    engine.Post([step, delay_frames] { (*step)(delay_frames); });
}

}  // namespace player
