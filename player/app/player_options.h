#pragma once
// Command line of the desktop player. Every value is checked here, before the
// player touches anything on disk.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace player {

struct TimedCommand {
    double at_seconds;
    std::string command;
};

struct PlayerOptions {
    std::filesystem::path assets_dir;
    std::optional<std::filesystem::path> settings_file;
    std::optional<std::filesystem::path> sdk_scenario;
    std::optional<std::filesystem::path> plugin_scenario;
    std::filesystem::path data_dir;
    std::optional<std::string> server;  // base URL of an external content server
    double max_seconds = 60;
    double linger_seconds = 0;            // frames run on after the game's entry point
    bool fresh = false;                   // empty the data folder first
    std::string network = "lan";          // lan, carrier or none
    bool yes = false;                     // answer the launcher's questions with Yes
    std::vector<TimedCommand> input;      // timed commands, in time order
    bool web = false;                     // run as the web player
    std::optional<std::string> language;  // system language, e.g. "ChineseSimplified"
    bool view = true;                     // terminal view of what the screen shows
    double record_gif_seconds = 0;        // > 0: capture a GIF of that length after the run
    bool check = false;                   // exit status tells whether the run reached its goal
    bool quiet = false;                   // engine log lines are not echoed
    bool show_help = false;
};

// The longest GIF capture: the recorder keeps every frame of it in memory.
constexpr double kMaxGifSeconds = 60;

// Throws std::invalid_argument with a one-line message naming the option.
PlayerOptions ParseOptions(int argc, char** argv, std::filesystem::path default_assets,
                           std::filesystem::path default_data);
// "2.5:esc,3:yes" -> commands at those unscaled times. Throws std::invalid_argument.
std::vector<TimedCommand> ParseScript(const std::string& script);
// A finite number from min to max written whole ("5x", "nan" and "1e400" are
// not). Throws std::invalid_argument naming the option.
double ParseSeconds(const std::string& option, const std::string& text, double min, double max);
std::string Usage();

}  // namespace player

namespace player {

// A bad value found at start, before the run (exit status 2).
class StartError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace player
