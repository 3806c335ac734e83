#include "ui/preferences.h"

namespace ui {

int MemoryPreferenceStore::GetInt(const std::string& key, int defaultValue) {
    auto it = values_.find(key);
    if (it == values_.end() || !std::holds_alternative<int>(it->second)) return defaultValue;
    return std::get<int>(it->second);
}

float MemoryPreferenceStore::GetFloat(const std::string& key, float defaultValue) {
    auto it = values_.find(key);
    if (it == values_.end() || !std::holds_alternative<float>(it->second)) return defaultValue;
    return std::get<float>(it->second);
}

std::string MemoryPreferenceStore::GetString(const std::string& key, const std::string& defaultValue) {
    auto it = values_.find(key);
    if (it == values_.end() || !std::holds_alternative<std::string>(it->second)) return defaultValue;
    return std::get<std::string>(it->second);
}

std::shared_ptr<PreferenceStore>& Preferences::Slot() {
    static std::shared_ptr<PreferenceStore> store = std::make_shared<MemoryPreferenceStore>();
    return store;
}

PreferenceStore& Preferences::Store() {
    return *Slot();
}

void Preferences::Bind(std::shared_ptr<PreferenceStore> store) {
    Slot() = store ? std::move(store) : std::make_shared<MemoryPreferenceStore>();
}

float Preferences::soundVolume() {
    return Store().GetFloat(kSoundKey, 1.0f);
}

void Preferences::set_soundVolume(float v) {
    if (soundVolume() == v) return;
    Store().SetFloat(kSoundKey, v);
}

}  // namespace ui
