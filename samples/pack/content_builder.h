#pragma once
// What a game team ships, made from a source folder and the game's module:
//
//   <out>/server/                       the content server's root
//     clientCfg/<platform>[<channel>]   client configurations (from <source>/clientCfg/*.json)
//     appstore.json                     the app-store document (from <source>/appstore.json)
//     Res/<platform folder>/<app version>/
//       MaxResVersion.txt               "<app version>,<newest resource version>"
//       <N>/ResVersion<N>.xml           packages that reach N, one per older version
//       <N>/res_<from>_<N>.zip          the packages, each with its "Update.ver"
//     StreamingAssets/                  the app's packed assets, for the web-player road
//   <out>/app/base.apk                  the app package (a zip, assets under "assets/")
//   <out>/app/ResVersion.txt            the built-in version text
//   <out>/content.json                  an index of all of it (tests and the player read it)
//
// The game code goes in as "<platform folder>/clr/eg1.bin" (the module,
// scrambled) and "<platform folder>/clr/tp1.bin" (the metadata pack).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace samples {

using Bytes = std::vector<std::uint8_t>;

struct BuildOptions {
    std::filesystem::path source;         // folder with pack.json
    std::filesystem::path module;         // the game's module (.so) shipped with the app
    std::filesystem::path module_update;  // optional: the module a later resource version brings
    std::filesystem::path out;
    std::string base_url;                    // replaces "{{CONTENT_BASE}}" in configurations; empty: kept
    std::optional<std::string> app_version;  // overrides pack.json
    bool store = false;                      // packages stored instead of deflated
};

struct PackageInfo {
    int from = 0;
    int to = 0;
    std::string name;
    std::filesystem::path path;  // relative to <out>/server
    std::uint64_t size = 0;
    std::string sha256;
};

struct BuildResult {
    std::string app_version;
    std::string platform_folder;
    int builtin_res_version = 0;
    int max_res_version = 0;
    std::vector<int> res_versions;
    std::vector<PackageInfo> packages;
};

// Throws std::runtime_error with a readable message when the source does not hold together.
BuildResult BuildContent(const BuildOptions& options);

// Zip file with the entries in the given order (names use '/').
struct ZipEntry {
    std::string name;
    Bytes data;
};
void WriteZip(const std::filesystem::path& file, const std::vector<ZipEntry>& entries, bool store);

std::string Sha256Hex(const Bytes& data);
Bytes ReadBytes(const std::filesystem::path& file);
void WriteBytes(const std::filesystem::path& file, const Bytes& data);

}  // namespace samples
