/*
 * Routes preference reads and writes to one bound store, held in a static slot.
 * EnginePreferenceStore passes each call on to PlayerPrefs, while MemoryPreferenceStore looks
 * values up in a map and is strict about their type. The sound volume is not cached, so it follows
 * whichever store is bound at the time.
 */
#include "ui/preferences.h"

#include "engine/preferences.h"

namespace ui {

using engine::PlayerPrefs;

bool EnginePreferenceStore::HasKey(const std::string& key) {
    return PlayerPrefs::HasKey(key);
}
void EnginePreferenceStore::DeleteKey(const std::string& key) {
    PlayerPrefs::DeleteKey(key);
}
int EnginePreferenceStore::GetInt(const std::string& key, int defaultValue) {
    return PlayerPrefs::GetInt(key, defaultValue);
}
void EnginePreferenceStore::SetInt(const std::string& key, int value) {
    PlayerPrefs::SetInt(key, value);
}
float EnginePreferenceStore::GetFloat(const std::string& key, float defaultValue) {
    return PlayerPrefs::GetFloat(key, defaultValue);
}
void EnginePreferenceStore::SetFloat(const std::string& key, float value) {
    PlayerPrefs::SetFloat(key, value);
}
std::string EnginePreferenceStore::GetString(const std::string& key, const std::string& defaultValue) {
    return PlayerPrefs::GetString(key, defaultValue);
}
void EnginePreferenceStore::SetString(const std::string& key, const std::string& value) {
    PlayerPrefs::SetString(key, value);
}

// A value of another type counts as missing: after SetInt of 3, GetFloat returns its default, not
// 3.0.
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
    // Made on first use, so the slot already works when static initializers elsewhere reach for
    // it.
    static std::shared_ptr<PreferenceStore> store = std::make_shared<EnginePreferenceStore>();
    return store;
}

PreferenceStore& Preferences::Store() {
    return *Slot();
}

// The slot lets go of the old store, so a reference from Store() must not be kept across a Bind
// unless something else owns that store.
void Preferences::Bind(std::shared_ptr<PreferenceStore> store) {
    Slot() = store ? std::move(store) : std::make_shared<EnginePreferenceStore>();
}

float Preferences::soundVolume() {
    return Store().GetFloat(kSoundKey, 1.0f);
}

void Preferences::set_soundVolume(float v) {
    // The default takes part in the comparison: setting 1 while nothing is stored writes nothing.
    if (soundVolume() == v) return;
    Store().SetFloat(kSoundKey, v);
}

}  // namespace ui
