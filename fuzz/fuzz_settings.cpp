// The settings file: any text either loads or is refused with a SettingsError
// that leaves the defaults; the readers of typed values then answer for every key.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "codeload/code_format.h"
#include "engine/log.h"
#include "settings/settings.h"

// The settings object is shared by the whole process, so each run starts and ends with Reset;
// otherwise keys of one input would still answer in the next and a finding could not be replayed
// alone.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (engine::Debug::SetStderrEnabled(false), true);
    (void)quiet;
    static const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                              ("dunmoss_fuzz_settings_" + std::to_string(getpid()) + ".json");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto& s = settings::Settings::Instance();
    s.Reset();
    // Only the documented refusal is caught. The getters below stand outside the try, so one that
    // throws on a value of another type is a finding.
    try {
        (void)s.Load(file);
    } catch (const settings::SettingsError&) {
    }
    // Each key is read as every type, whatever type the input gave it.
    for (const char* key : {"STR_CONF_URL", "STR_UPDATE_URL", "client_services.pref_cipher_key",
                            "game_code.key", "game_code.ranges", "packaged.app_package"}) {
        (void)s.Has(key);
        (void)s.GetString(key, "");
        (void)s.GetInt(key, 0);
        (void)s.GetDouble(key, 0);
        (void)s.GetBool(key, false);
        (void)s.GetJson(key, nullptr);
    }
    (void)codeformat::ScrambleParams::FromSettings();
    s.Reset();
    std::filesystem::remove(file);
    return 0;
}
