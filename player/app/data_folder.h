#pragma once
// The player's persistent data folder. The player writes a marker into every
// data folder it creates, so that --fresh empties only a folder it made itself
// (or one holding nothing but what it writes there), never a user's files.
#include <filesystem>
#include <string>

namespace player {

constexpr const char* kDataMarker = ".dunmoss_player_data";

// Throws StartError when `dir` is not a folder, or when `fresh` and the folder
// is not the player's to empty. Changes nothing.
void CheckDataFolder(const std::filesystem::path& dir, bool fresh);
// Creates the folder with its marker, or empties it (marker kept) for fresh.
// Returns "" or why the folder cannot be written; the run goes on either way.
std::string PrepareDataFolder(const std::filesystem::path& dir, bool fresh);

}  // namespace player
