// The launcher's reader of "/Version/Update.ver" in the data folder at start.
#include <filesystem>
#include <fstream>

#include "launcher_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto& h = fuzzing::LauncherHarness::Instance();
    ready& component = h.Fresh();
    const auto dir = h.DataDir() / "Version";
    std::filesystem::create_directories(dir);
    {
        std::ofstream out(dir / "Update.ver", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        component.InitAndCheckResVersion();
    } catch (const std::exception&) {
        // The engine's boundary logs what a stage raises; not a crash.
    }
    std::filesystem::remove_all(dir);
    return 0;
}
