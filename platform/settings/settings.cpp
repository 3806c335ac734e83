#include "settings.h"

#include <fstream>
#include <sstream>

#include "engine/log.h"

namespace settings {

Settings& Settings::Instance() {
    static Settings s;
    return s;
}

bool Settings::Load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    auto parsed = nlohmann::json::parse(ss.str(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        engine::Debug::LogWarning("Settings file " + file.string() +
                                  " does not read as a JSON object; defaults kept");
        return false;
    }
    std::lock_guard lock(mutex_);
    values_ = std::move(parsed);
    return true;
}

void Settings::LoadFromText(const std::string& json_text) {
    auto parsed = nlohmann::json::parse(json_text, nullptr, false);
    std::lock_guard lock(mutex_);
    values_ = parsed.is_object() ? std::move(parsed) : nlohmann::json::object();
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
