// The preference file: whatever "playerprefs.json" holds, the store starts
// (from the file or empty), answers every getter, and saves a file it reads back.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/preferences.h"

namespace {

// One engine serves every input; only the folder's content and the loaded preferences change
// between runs. The folder carries the process id, so parallel workers keep apart.
struct Harness {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("dunmoss_fuzz_prefs_" + std::to_string(getpid()));
    std::unique_ptr<engine::Engine> engine;
    Harness() {
        engine::Debug::SetStderrEnabled(false);
        std::filesystem::remove_all(dir);
        engine::EngineConfig cfg;
        cfg.persistent_data_path = dir;
        engine = std::make_unique<engine::Engine>(cfg);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness h;
    using engine::PlayerPrefs;
    // Drops the values held from the previous input, so that the getters below have to start from
    // the new file.
    PlayerPrefs::Unload();
    std::filesystem::remove_all(h.dir);
    std::filesystem::create_directories(h.dir);
    {
        std::ofstream out(h.dir / PlayerPrefs::kFileName, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    for (const char* key : {"dunmossaccountid", "languageIndex", "", "a"}) {
        (void)PlayerPrefs::HasKey(key);
        (void)PlayerPrefs::GetInt(key, 7);
        (void)PlayerPrefs::GetFloat(key, 0.5f);
        (void)PlayerPrefs::GetString(key, "d");
    }
    PlayerPrefs::SetInt("fuzz", 1);
    // Save, Unload, then read: without the Unload the check could be answered from memory and
    // would prove nothing about the file.
    PlayerPrefs::Save();
    PlayerPrefs::Unload();
    // The fallback 0 differs from the stored 1, so a lost entry cannot pass as a saved one.
    if (PlayerPrefs::GetInt("fuzz", 0) != 1) __builtin_trap();  // a saved change must read back
    PlayerPrefs::Unload();
    std::filesystem::remove_all(h.dir);
    return 0;
}
