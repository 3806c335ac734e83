#pragma once
// Files packed inside the application package. The package is a zip file, like
// an Android package, whose assets sit under one prefix ("assets/"). The reader
// opens it once per process; reads look names up relative to the prefix
// ("android/clr/eg1.bin" is the entry "assets/android/clr/eg1.bin").
// Main thread only (a lock keeps stray calls from other threads safe).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace packaged {

class PackageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class AppFileReader {
  public:
    // Where the app package is installed (the player's command line, tests).
    // Without it, Init takes the setting "packaged.app_package".
    static void SetPackage(std::filesystem::path zip_file, std::string asset_prefix = "assets/");

    // Opens the package. Once per process: after a successful Init, later calls
    // do nothing. PackageError when no package is set or it does not open as a zip.
    static void Init();
    static bool IsInitialized();

    // The file's bytes, or nullopt when the package has no such file (folders
    // count as missing). PackageError when the reader is not initialised or the
    // entry is damaged (bad checksum, unreadable data).
    static std::optional<std::vector<std::uint8_t>> ReadAllBytes(std::string_view relative_path);
    static bool Exists(std::string_view relative_path);

    // The package path as set (empty before SetPackage or Init).
    static std::filesystem::path PackagePath();

    // Closes the package and forgets the path, so a test can start again.
    static void ResetForTesting();
};

}  // namespace packaged
