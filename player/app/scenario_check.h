#pragma once
// Checks of the simulated SDK's and plugin's scenario files, made at start so
// that a value of the wrong type ends the run before anything on disk changes
// instead of failing half-way through it.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace player {

struct CheckedScenario {
    nlohmann::ordered_json json;
    std::vector<std::string> warnings;  // unknown keys, each naming the option and the file
};

// Reads and checks the file given to that option ("--sdk-scenario" or
// "--plugin-scenario"). Throws StartError with one line naming the option.
CheckedScenario ReadSdkScenario(const std::filesystem::path& file);
CheckedScenario ReadPluginScenario(const std::filesystem::path& file);

}  // namespace player
