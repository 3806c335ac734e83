/*
 * Reads a scenario file into JSON and compares its keys and value types with fixed tables before
 * the simulators get it. Both readers go the same way: ReadObject loads the file, a loop over the
 * top-level keys picks the check for each, and a Checker carries the option name, the file and the
 * warnings gathered so far. A value of a wrong type throws StartError at once, while an unknown
 * key only adds a warning. The JSON is handed back with those warnings and is not altered by the
 * checks.
 */
#include "scenario_check.h"

#include <fstream>
#include <iterator>
#include <limits>
#include <set>

#include "player_options.h"

namespace player {
namespace {

using Json = nlohmann::ordered_json;

// One bit per JSON type, so that a table row can allow several: kText | kNull is 8 + 1 = 9. kAny
// is the sum of the six bits, 1 + 2 + 4 + 8 + 16 + 32 = 63, and must grow if a kind is added. A
// number with a fraction has no bit, so even kAny refuses it.
enum Kind : unsigned {
    kNull = 1,
    kBool = 2,
    kInteger = 4,
    kText = 8,
    kObject = 16,
    kArray = 32,
    kAny = 63,
};

const char* KindName(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "true or false";
        // The parser stores a non-negative integer as unsigned and a negative one as signed; a
        // message need not tell them apart.
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "an integer";
        case Json::value_t::number_float:
            return "a number with a fraction";
        case Json::value_t::string:
            return "a text";
        case Json::value_t::object:
            return "an object";
        case Json::value_t::array:
            return "an array";
        default:
            return "something else";
    }
}

// Names the allowed kinds in the fixed order of the add calls, not in bit order, so null comes
// last: kText | kNull gives "a text or null".
std::string Wanted(unsigned kinds) {
    std::string out;
    auto add = [&](unsigned k, const char* name) {
        if (!(kinds & k)) return;
        if (!out.empty()) out += " or ";
        out += name;
    };
    add(kBool, "true or false");
    add(kInteger, "an integer");
    add(kText, "a text");
    add(kObject, "an object");
    add(kArray, "an array");
    add(kNull, "null");
    return out;
}

// True when the bit for the value's type is set in kinds. An integer must also fit an int:
// 3000000000 is above 2147483647 and is refused even where kInteger is allowed.
bool IsKind(const Json& j, unsigned kinds) {
    if (j.is_null()) return kinds & kNull;
    if (j.is_boolean()) return kinds & kBool;
    // The simulators read their integers as 32-bit ones.
    if (j.is_number_integer())
        return (kinds & kInteger) && j.get<long long>() >= std::numeric_limits<int>::min() &&
               j.get<long long>() <= std::numeric_limits<int>::max();
    if (j.is_string()) return kinds & kText;
    if (j.is_object()) return kinds & kObject;
    if (j.is_array()) return kinds & kArray;
    return false;
}

// Holds what each message begins with, the option and the file, so the checks need only pass the
// path of the value. The methods that may meet an unknown key are not const, because they add to
// warnings_.
class Checker {
  public:
    Checker(std::string option, std::filesystem::path file)
        : option_(std::move(option)), file_(std::move(file)) {}

    void Expect(const Json& j, unsigned kinds, const std::string& where) const {
        if (IsKind(j, kinds)) return;
        std::string is = KindName(j);
        // Without this the message for 3000000000 would read "is an integer, not an integer",
        // since KindName looks at the type alone.
        if (j.is_number_integer() && (kinds & kInteger)) is = "an integer out of range";
        Fail(where + " is " + is + ", not " + Wanted(kinds));
    }
    // Being [[noreturn]], it lets callers such as ReadObject go on after a failed test without a
    // return of their own.
    [[noreturn]] void Fail(const std::string& what) const {
        throw StartError(option_ + " " + file_.string() + ": " + what);
    }
    void Unknown(const std::string& where) {
        warnings_.push_back(option_ + " " + file_.string() + ": unknown key " + where + " (ignored)");
    }
    // Each key of an object against its kinds; keys not in the table are warned of.
    void Fields(const Json& object, const std::string& where,
                const std::vector<std::pair<const char*, unsigned>>& table) {
        // The caller must have checked that this is an object, because key() is valid only on an
        // object's iterators. A key that is absent is no error, and the value of an unknown key is
        // not examined.
        for (auto it = object.begin(); it != object.end(); ++it) {
            const std::string path = where + "\"" + it.key() + "\"";
            bool known = false;
            for (const auto& [key, kinds] : table)
                if (it.key() == key) {
                    known = true;
                    Expect(it.value(), kinds, path);
                }
            if (!known) Unknown(path);
        }
    }
    // One answer or a list of them, each an object with these fields.
    void Answers(const Json& value, const std::string& where,
                 const std::vector<std::pair<const char*, unsigned>>& table) {
        Expect(value, kObject | kArray | kNull, where);
        if (value.is_object()) Fields(value, where + ".", table);
        // A null gets this far and is accepted without further checks. Inside a list it is not:
        // every entry there must be an object.
        if (!value.is_array()) return;
        for (size_t i = 0; i < value.size(); ++i) {
            const std::string entry = where + "[" + std::to_string(i) + "]";
            Expect(value[i], kObject, entry);
            Fields(value[i], entry + ".", table);
        }
    }
    // "answers": per known name, answers with these fields.
    void AnswersByName(const Json& value, const std::string& where, const std::set<std::string>& names,
                       const std::vector<std::pair<const char*, unsigned>>& table) {
        Expect(value, kObject, where);
        for (auto a = value.begin(); a != value.end(); ++a) {
            const std::string path = where + ".\"" + a.key() + "\"";
            // An unknown name is only warned of, but its answers are still checked, so a wrong
            // type below it ends the start all the same.
            if (!names.count(a.key())) Unknown(path);
            Answers(a.value(), path, table);
        }
    }
    // "throws": a message text per method.
    void Throws(const Json& value, const std::string& where) const {
        Expect(value, kObject, where);
        // Method names are not compared with any list, so an unfamiliar one gives no warning here.
        for (auto t = value.begin(); t != value.end(); ++t)
            Expect(t.value(), kText, where + ".\"" + t.key() + "\"");
    }
    // Moves the list out, so it is to be called once, after the last check.
    std::vector<std::string> TakeWarnings() { return std::move(warnings_); }

  private:
    std::string option_;
    std::filesystem::path file_;
    std::vector<std::string> warnings_;
};

Json ReadObject(const Checker& c, const std::filesystem::path& file) {
    std::error_code ec;
    // With the error_code form a failing file system query gives false instead of a
    // filesystem_error, so the user gets a StartError naming the option. A folder is refused here
    // too.
    if (!std::filesystem::is_regular_file(file, ec)) c.Fail("no such file");
    std::ifstream in(file, std::ios::binary);
    if (!in) c.Fail("cannot be read");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) c.Fail("cannot be read");
    // With exceptions off, bad input comes back as a discarded value, which the next line turns
    // into a StartError. An empty file ends there as well.
    Json j = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) c.Fail("not JSON");
    // A list or a bare number is valid JSON, but the readers walk over keys and need an object at
    // the top.
    if (!j.is_object()) c.Fail("not a JSON object");
    return j;
}

}  // namespace

CheckedScenario ReadSdkScenario(const std::filesystem::path& file) {
    Checker c("--sdk-scenario", file);
    Json j = ReadObject(c, file);
    static const std::set<std::string> operations = {"Setup",      "Login",          "Logout",  "Purchase",
                                                     "PreloadAd",  "ShowAd",         "KickOut", "Share",
                                                     "UpdateGame", "GetDownloadUrl", "Quit"};
    static const std::set<std::string> features = {
        "UPDATE_GAME", "QUIT", "PRODUCT_QUANTITY", "QUENNET_ACCOUNT", "CONTACT_SUPPORT", "0", "1", "2",
        "3",           "4"};
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const std::string path = "\"" + key + "\"";
        const Json& v = it.value();
        if (key == "parameters" || key == "loginInfo") {
            c.Expect(v, kObject | kText | kNull, path);
        } else if (key == "shareTargets") {
            c.Expect(v, kArray | kText | kNull, path);
        } else if (key == "deviceId" || key == "distro" || key == "variant" || key == "subvariant" ||
                   key == "userId" || key == "version") {
            // For example {"userId": 42} stops the start with: "userId" is an integer, not a text
            // or null.
            c.Expect(v, kText | kNull, path);
        } else if (key == "features") {
            c.Expect(v, kObject, path);
            for (auto f = v.begin(); f != v.end(); ++f) {
                const std::string fp = path + ".\"" + f.key() + "\"";
                // As with answer names, an unknown feature is warned of and its value must still
                // be true or false.
                if (!features.count(f.key())) c.Unknown(fp);
                c.Expect(f.value(), kBool, fp);
            }
        } else if (key == "answers") {
            c.AnswersByName(v, path, operations,
                            {{"succeed", kBool},
                             {"result", kAny},
                             {"error", kAny},
                             {"text", kText},
                             {"delayFrames", kInteger},
                             {"none", kBool}});
        } else if (key == "throws") {
            c.Throws(v, path);
        } else {
            c.Unknown(path);
        }
    }
    return {std::move(j), c.TakeWarnings()};
}

CheckedScenario ReadPluginScenario(const std::filesystem::path& file) {
    Checker c("--plugin-scenario", file);
    Json j = ReadObject(c, file);
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const std::string path = "\"" + key + "\"";
        const Json& v = it.value();
        if (key == "platform" || key == "sdkInt") {
            c.Expect(v, kInteger | kNull, path);
        } else if (key == "filesDir") {
            c.Expect(v, kText | kNull, path);
        } else if (key == "splashObject") {
            c.Expect(v, kText, path);
        } else if (key == "initSdkSucceeds") {
            c.Expect(v, kBool, path);
        } else if (key == "notch") {
            // Fields needs an object, so this check comes first. {"notch": {"width": 12.5}} then
            // fails with: "notch"."width" is a number with a fraction, not an integer.
            c.Expect(v, kObject, path);
            c.Fields(v, path + ".", {{"fit", kBool}, {"width", kInteger}, {"height", kInteger}});
        } else if (key == "answers") {
            c.AnswersByName(v, path, {"InitUtils", "InitSDK"},
                            {{"message", kText},
                             {"fields", kArray},
                             {"text", kText},
                             {"to", kText},
                             {"delayFrames", kInteger},
                             {"none", kBool}});
        } else if (key == "throws") {
            c.Throws(v, path);
        } else {
            c.Unknown(path);
        }
    }
    // The loop's references into j are no longer used here, so it can be moved out instead of
    // copied.
    return {std::move(j), c.TakeWarnings()};
}

}  // namespace player
