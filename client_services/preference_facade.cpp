#include "preference_facade.h"

#include "engine/preferences.h"

namespace ThirdParty {

using engine::PlayerPrefs;

void PreferenceFacade::SetInt(const std::string& key, int32_t value) {
    PlayerPrefs::SetInt(key, value);
}
int32_t PreferenceFacade::GetInt(const std::string& key, int32_t defaultValue) {
    return PlayerPrefs::GetInt(key, defaultValue);
}
void PreferenceFacade::SetString(const std::string& key, const std::string& value) {
    PlayerPrefs::SetString(key, value);
}
std::string PreferenceFacade::GetString(const std::string& key, const std::string& defaultValue) {
    return PlayerPrefs::GetString(key, defaultValue);
}
void PreferenceFacade::SetFloat(const std::string& key, float value) {
    PlayerPrefs::SetFloat(key, value);
}
float PreferenceFacade::GetFloat(const std::string& key, float defaultValue) {
    return PlayerPrefs::GetFloat(key, defaultValue);
}
void PreferenceFacade::DeleteAll() {
    PlayerPrefs::DeleteAll();
}
void PreferenceFacade::DeleteKey(const std::string& key) {
    PlayerPrefs::DeleteKey(key);
}
bool PreferenceFacade::HasKey(const std::string& key) {
    return PlayerPrefs::HasKey(key);
}
void PreferenceFacade::Save() {
    PlayerPrefs::Save();
}

}  // namespace ThirdParty
