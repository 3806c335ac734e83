#pragma once
// The program's bindings of the UI toolkit's extension points: the toolkit's
// own preferences (saved options, sound volume, text inputs, localization) go
// through the client services' PreferenceFacade, FlowText labels become
// marquees (LabelFlow), and the toolkit's localization answers its text
// queries and reads its dictionaries by the program's rules (Localization,
// DictionaryReader). Install once at start-up, before the first scene.
#include <memory>
#include <string>

#include "ui/preferences.h"

// A preference store that forwards to ThirdParty::PreferenceFacade.
class PreferenceFacadeStore : public ui::PreferenceStore {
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

class UIToolkitExtensions {
  public:
    // Binds the preference store and the marquee builder (again: no harm).
    static void Install();
    // Back to the toolkit's defaults (tests).
    static void Uninstall();
};
