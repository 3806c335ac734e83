#include "settings.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>

#include "text/json_nesting.h"

namespace settings {
namespace {

using nlohmann::json;
using Check = std::function<std::string(const json&)>;

std::string Shown(const json& v) {
    std::string s = v.dump();
    return s.size() > 60 ? s.substr(0, 57) + "..." : s;
}

Check Text() {
    return [](const json& v) { return v.is_string() ? "" : "must be a text, not " + Shown(v); };
}

Check Url(bool https_only, bool empty_ok) {
    return [=](const json& v) -> std::string {
        const char* what = https_only ? "must be an https URL" : "must be an http or https URL";
        if (!v.is_string()) return std::string(what) + ", not " + Shown(v);
        const auto& s = v.get_ref<const std::string&>();
        if ((empty_ok && s.empty()) || Settings::IsHttpUrl(s, https_only)) return "";
        return std::string(what) + (empty_ok ? " or empty" : "") + ", not " + Shown(v);
    };
}

// The preference cipher: AES-128 takes the 16 bytes of 16 ASCII characters.
Check Ascii16() {
    return [](const json& v) -> std::string {
        const char* what = "must be a text of 16 ASCII characters";
        if (!v.is_string()) return std::string(what) + ", not " + Shown(v);
        const auto& s = v.get_ref<const std::string&>();
        if (s.size() != 16) return std::string(what) + ", not " + std::to_string(s.size()) + " bytes";
        for (unsigned char c : s)
            if (c >= 0x80) return std::string(what) + ", not " + Shown(v);
        return "";
    };
}

bool WholeInRange(const json& v, long long lo, long long hi) {
    if (v.is_number_unsigned()) return v.get<unsigned long long>() <= static_cast<unsigned long long>(hi);
    return v.is_number_integer() && v.get<long long>() >= lo && v.get<long long>() <= hi;
}

Check Whole(long long lo, long long hi, const std::string& what) {
    return
        [=](const json& v) { return WholeInRange(v, lo, hi) ? "" : "must be " + what + ", not " + Shown(v); };
}

Check Seconds() {
    return [](const json& v) -> std::string {
        if (v.is_number() && v.get<double>() >= 0 && v.get<double>() <= 86400) return "";
        return "must be a number of seconds from 0 to 86400, not " + Shown(v);
    };
}

// Shape only; whether the ranges are ordered is the descrambler's to say.
Check RangeTable() {
    return [](const json& v) -> std::string {
        const std::string what = "must be an array of {\"first\", \"last\"[, \"divisor\", \"remainder\"]}";
        if (!v.is_array()) return what + ", not " + Shown(v);
        for (const auto& r : v) {
            if (!r.is_object() || !r.contains("first") || !r.contains("last")) return what;
            for (const auto& [field, value] : r.items()) {
                if (field != "first" && field != "last" && field != "divisor" && field != "remainder")
                    return what + "; \"" + field + "\" is not one of them";
                if (!WholeInRange(value, 0, std::numeric_limits<long long>::max()))
                    return what + "; \"" + field + "\" must be a whole number of at least 0";
            }
        }
        return "";
    };
}

// Every key of docs/settings.md with the form its reader needs.
const std::map<std::string, Check>& Schema() {
    static const std::map<std::string, Check> schema = {
        {"launcher.fc_library", Text()},
        {"client_services.pref_cipher_key", Ascii16()},
        {"client_services.pref_cipher_iv", Ascii16()},
        {"net.ca_bundle", Text()},
        {"net.max_body_bytes", Whole(0, std::numeric_limits<long long>::max(), "a whole number of bytes")},
        {"net.max_redirects",
         Whole(0, std::numeric_limits<long long>::max(), "a whole number of at least 0")},
        {"net.connect_timeout_seconds", Seconds()},
        {"net.stall_timeout_seconds", Seconds()},
        {"nimbra.endpoint_china", Url(true, false)},
        {"nimbra.endpoint_global", Url(true, false)},
        {"game_code.key_head", Whole(0, 255, "a whole number from 0 to 255")},
        {"game_code.key", Whole(0, 255, "a whole number from 0 to 255")},
        {"game_code.boundary", Whole(0, std::numeric_limits<long long>::max(), "a position (at least 0)")},
        {"game_code.ranges", RangeTable()},
        {"packaged.app_package", Text()},
        {"STR_CONF_URL", Url(false, false)},
        {"STR_CONFCHANNEL_URL", Url(false, false)},
        {"STR_UPDATE_URL", Url(false, false)},
        {"STR_WEBGLCDN_URL", Url(false, false)},
        {"launcher.web_data_url", Url(false, true)},
    };
    return schema;
}

}  // namespace

Settings& Settings::Instance() {
    static Settings s;
    return s;
}

bool Settings::IsHttpUrl(const std::string& text, bool https_only) {
    size_t rest;
    if (text.rfind("https://", 0) == 0)
        rest = 8;
    else if (!https_only && text.rfind("http://", 0) == 0)
        rest = 7;
    else
        return false;
    for (unsigned char c : text)
        if (c <= 0x20 || c == 0x7f) return false;
    std::string authority = text.substr(rest, text.find_first_of("/?#", rest) - rest);
    size_t host_end;
    if (!authority.empty() && authority[0] == '[') {
        // An address in brackets: closed, not empty, nothing but a port after it.
        const size_t close = authority.find(']');
        if (close == std::string::npos || close == 1) return false;
        host_end = close + 1;
    } else {
        if (authority.find_first_of("[]") != std::string::npos) return false;
        host_end = authority.rfind(':');
        if (host_end == std::string::npos) host_end = authority.size();
    }
    if (host_end == 0) return false;
    std::string port = authority.substr(host_end);
    if (port.empty()) return true;
    if (port.size() < 2 || port.size() > 6 || port[0] != ':') return false;
    for (size_t i = 1; i < port.size(); ++i)
        if (port[i] < '0' || port[i] > '9') return false;
    return std::stoi(port.substr(1)) <= 65535;
}

bool Settings::IsKnownKey(const std::string& key) {
    return Schema().count(key) > 0;
}

std::string Settings::Problem(const std::string& key, const nlohmann::json& value) {
    auto it = Schema().find(key);
    return it == Schema().end() ? "" : it->second(value);
}

std::vector<std::string> Settings::Load(const std::filesystem::path& file) {
    const std::string source = "settings file " + file.string();
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) throw SettingsError(source + ": no such file");
    if (std::filesystem::is_directory(file, ec)) throw SettingsError(source + ": is a folder");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw SettingsError(source + ": cannot be read (" + std::strerror(errno) + ")");
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) throw SettingsError(source + ": cannot be read");
    return LoadFromText(ss.str(), source);
}

std::vector<std::string> Settings::LoadFromText(const std::string& json_text, const std::string& source) {
    if (text::JsonNestsDeeperThan(json_text, kMaxDepth))
        throw SettingsError(source + ": nested deeper than " + std::to_string(kMaxDepth) + " levels");
    auto parsed = json::parse(json_text, nullptr, false);
    if (parsed.is_discarded()) throw SettingsError(source + ": not JSON");
    if (!parsed.is_object()) throw SettingsError(source + ": not a JSON object");
    std::vector<std::string> warnings;
    for (const auto& [key, value] : parsed.items()) {
        if (!IsKnownKey(key)) {
            warnings.push_back(source + ": unknown key \"" + key + "\" (ignored)");
            continue;
        }
        std::string problem = Problem(key, value);
        if (!problem.empty()) throw SettingsError(source + ": \"" + key + "\" " + problem);
    }
    std::lock_guard lock(mutex_);
    values_ = std::move(parsed);
    return warnings;
}

void Settings::Reset() {
    std::lock_guard lock(mutex_);
    values_ = nlohmann::json::object();
}

void Settings::Set(const std::string& key, nlohmann::json value) {
    std::lock_guard lock(mutex_);
    values_[key] = std::move(value);
}

bool Settings::Has(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return values_.contains(key);
}

std::string Settings::GetString(const std::string& key, const std::string& def) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    return it != values_.end() && it->is_string() ? it->get<std::string>() : def;
}

long long Settings::GetInt(const std::string& key, long long def) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    return it != values_.end() && it->is_number_integer() ? it->get<long long>() : def;
}

double Settings::GetDouble(const std::string& key, double def) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    return it != values_.end() && it->is_number() ? it->get<double>() : def;
}

bool Settings::GetBool(const std::string& key, bool def) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    return it != values_.end() && it->is_boolean() ? it->get<bool>() : def;
}

nlohmann::json Settings::GetJson(const std::string& key, const nlohmann::json& def) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    return it != values_.end() ? *it : def;
}

}  // namespace settings
