#pragma once
// The program's road to the engine's preference store: every member forwards
// unchanged to the store operation of the same name. The launcher, the UI
// toolkit extensions and the in-game log viewer keep their plain preferences
// through it. Main thread only.
#include <cstdint>
#include <string>

namespace ThirdParty {

class PreferenceFacade {
  public:
    static void SetInt(const std::string& key, int32_t value);
    static int32_t GetInt(const std::string& key, int32_t defaultValue);
    static void SetString(const std::string& key, const std::string& value);
    static std::string GetString(const std::string& key, const std::string& defaultValue);
    static void SetFloat(const std::string& key, float value);
    static float GetFloat(const std::string& key, float defaultValue);
    static void DeleteAll();
    static void DeleteKey(const std::string& key);
    static bool HasKey(const std::string& key);
    static void Save();
};

}  // namespace ThirdParty
