#pragma once
// Settings of the implementation: one JSON file read at start. Every key has a
// documented default (docs/settings.md); a missing file or key gives the default.
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

namespace settings {

class Settings {
  public:
    static Settings& Instance();

    // Replaces the values with the file's; a missing file leaves the defaults,
    // a file that does not read is reported and leaves the defaults too.
    bool Load(const std::filesystem::path& file);
    void LoadFromText(const std::string& json_text);
    void Reset();
    // Sets one value (tests, the player's command line).
    void Set(const std::string& key, nlohmann::json value);

    std::string GetString(const std::string& key, const std::string& def) const;
    long long GetInt(const std::string& key, long long def) const;
    double GetDouble(const std::string& key, double def) const;
    bool GetBool(const std::string& key, bool def) const;
    nlohmann::json GetJson(const std::string& key, const nlohmann::json& def) const;
    bool Has(const std::string& key) const;

  private:
    mutable std::mutex mutex_;
    nlohmann::json values_ = nlohmann::json::object();
};

}  // namespace settings
