#pragma once
// The toolkit's own preferences (saved options, the sound volume, text inputs,
// the localization's language) go through one store that the program binds.
// Until it is bound they go to the engine's preference store.
#include <map>
#include <memory>
#include <string>
#include <variant>

namespace ui {

class PreferenceStore {
  public:
    virtual ~PreferenceStore() = default;
    virtual bool HasKey(const std::string& key) = 0;
    virtual void DeleteKey(const std::string& key) = 0;
    virtual int GetInt(const std::string& key, int defaultValue) = 0;
    virtual void SetInt(const std::string& key, int value) = 0;
    virtual float GetFloat(const std::string& key, float defaultValue) = 0;
    virtual void SetFloat(const std::string& key, float value) = 0;
    virtual std::string GetString(const std::string& key, const std::string& defaultValue) = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;
};

// The engine's preference store (the default).
class EnginePreferenceStore : public PreferenceStore {
  public:
    bool HasKey(const std::string& key) override;
    void DeleteKey(const std::string& key) override;
    int GetInt(const std::string& key, int defaultValue) override;
    void SetInt(const std::string& key, int value) override;
    float GetFloat(const std::string& key, float defaultValue) override;
    void SetFloat(const std::string& key, float value) override;
    std::string GetString(const std::string& key, const std::string& defaultValue) override;
    void SetString(const std::string& key, const std::string& value) override;
};

// A store in memory (tests).
class MemoryPreferenceStore : public PreferenceStore {
  public:
    bool HasKey(const std::string& key) override { return values_.count(key) > 0; }
    void DeleteKey(const std::string& key) override { values_.erase(key); }
    int GetInt(const std::string& key, int defaultValue) override;
    void SetInt(const std::string& key, int value) override { values_[key] = value; }
    float GetFloat(const std::string& key, float defaultValue) override;
    void SetFloat(const std::string& key, float value) override { values_[key] = value; }
    std::string GetString(const std::string& key, const std::string& defaultValue) override;
    void SetString(const std::string& key, const std::string& value) override { values_[key] = value; }

  private:
    std::map<std::string, std::variant<int, float, std::string>> values_;
};

class Preferences {
  public:
    // The store in use (never null).
    static PreferenceStore& Store();
    // Binds a store; nullptr goes back to the engine's store.
    static void Bind(std::shared_ptr<PreferenceStore> store);

    // The toolkit's sound volume, preference "Sound" (default 1), written when it changes.
    static float soundVolume();
    static void set_soundVolume(float v);
    static constexpr const char* kSoundKey = "Sound";

  private:
    static std::shared_ptr<PreferenceStore>& Slot();
};

}  // namespace ui
