#pragma once
// The engine's key-value preference store: 32-bit integers, 32-bit floats and
// texts under text keys, kept per app in one file of the persistent data folder
// ("playerprefs.json").
//
// The store binds to the running engine on first use and reads the file then.
// Changes stay in memory until Save, or until the engine quits, which saves
// too. Saving writes a temporary file, flushes it to disk and renames it over
// the old one, so a crash leaves either the old or the new file. A file that
// is not a preference file at all (not JSON, another format or version) is
// moved aside ("playerprefs.json.damaged", numbered when that exists) with a
// warning, and the store starts empty; an entry that does not read is skipped
// with a warning and the others kept. A file that could not be read (an I/O
// error, no free descriptors) is kept and never saved over: the store starts
// empty, and this run's changes stay in memory, each refused save warned of.
//
// Without an engine, or with an engine that has no persistent data folder, the
// store lives in memory only. Main thread only (locked anyway).
#include <cstdint>
#include <string>

namespace engine {

class PlayerPrefs {
  public:
    static void SetInt(const std::string& key, int32_t value);
    // defaultValue when the key is missing or holds another kind of value.
    static int32_t GetInt(const std::string& key, int32_t defaultValue = 0);
    static void SetFloat(const std::string& key, float value);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static void SetString(const std::string& key, const std::string& value);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    // Writes pending changes now; nothing to write, nothing written. A write
    // that fails is reported at warning level and stays pending.
    static void Save();

    static constexpr const char* kFileName = "playerprefs.json";

    // Forgets the in-memory store without saving, as the end of the process
    // does; the next use reads the file again. Tests use it to restart.
    static void Unload();
};

}  // namespace engine
