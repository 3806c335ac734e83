#pragma once
// Command line of the desktop player.
#include <filesystem>
#include <optional>
#include <string>

namespace player {

struct PlayerOptions {
    std::filesystem::path assets_dir;
    std::optional<std::filesystem::path> settings_file;
    std::optional<std::filesystem::path> sdk_scenario;
    std::optional<std::filesystem::path> plugin_scenario;
    std::filesystem::path data_dir;
    std::optional<std::string> server;  // base URL of an external content server
    double max_seconds = 60;
    bool fresh = false;                   // empty the data folder first
    std::string network = "lan";          // lan, carrier or none
    bool yes = false;                     // answer the launcher's questions with Yes
    std::string input;                    // timed commands "2.5:esc,3:yes"
    bool web = false;                     // run as the web player
    std::optional<std::string> language;  // system language, e.g. "ChineseSimplified"
    bool view = true;
    double record_gif_seconds =
        0;  // > 0: capture a GIF of that length after the run    // terminal view of what the screen shows
    bool check = false;  // exit status tells whether the run reached its goal
    bool quiet = false;  // engine log lines are not echoed
    bool show_help = false;
};

// Throws std::invalid_argument for an unknown option or a missing value.
PlayerOptions ParseOptions(int argc, char** argv, std::filesystem::path default_assets,
                           std::filesystem::path default_data);
std::string Usage();

}  // namespace player
