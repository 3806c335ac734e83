#pragma once
// Settings of the implementation: one JSON file read at start. Every key has a
// documented default (docs/settings.md); a key the file does not hold gives it.
// A file is checked whole before any of its values is taken: a value of the
// wrong type or form for a known key is an error naming the key, so a bad value
// never reaches the code that reads it (a cipher key that fails every save, a
// plain-http API address). Values set in code (Set) are not checked.
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace settings {

// A settings file or text that cannot be used; what() names the source and,
// for a bad value, the key.
class SettingsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class Settings {
  public:
    // Deeper documents do not read (the settings nest three levels at most).
    static constexpr int kMaxDepth = 32;

    static Settings& Instance();

    // Replaces the values with the file's. Throws SettingsError when the file
    // is missing or unreadable, is not a JSON object, nests deeper than
    // kMaxDepth, or holds a bad value for a known key; the values are then
    // unchanged. Returns one warning per unknown key.
    std::vector<std::string> Load(const std::filesystem::path& file);
    // The same for a text; `source` names it in the messages.
    std::vector<std::string> LoadFromText(const std::string& json_text,
                                          const std::string& source = "settings");
    void Reset();
    // Sets one value (tests, the player's command line).
    void Set(const std::string& key, nlohmann::json value);

    std::string GetString(const std::string& key, const std::string& def) const;
    long long GetInt(const std::string& key, long long def) const;
    double GetDouble(const std::string& key, double def) const;
    bool GetBool(const std::string& key, bool def) const;
    nlohmann::json GetJson(const std::string& key, const nlohmann::json& def) const;
    bool Has(const std::string& key) const;

    // What is wrong with `value` as the value of `key` ("" when it is usable or
    // the key is not one of the documented ones).
    static std::string Problem(const std::string& key, const nlohmann::json& value);
    static bool IsKnownKey(const std::string& key);
    // "http://" or "https://" (only https when https_only) followed by a host.
    static bool IsHttpUrl(const std::string& text, bool https_only = false);

  private:
    mutable std::mutex mutex_;
    nlohmann::json values_ = nlohmann::json::object();
};

}  // namespace settings
