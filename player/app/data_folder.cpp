#include "data_folder.h"

#include <fstream>
#include <system_error>
#include <vector>

#include "player_options.h"

namespace fs = std::filesystem;

namespace player {
namespace {

// Top-level names the player, the launcher, the sample game and the SDK
// stand-ins write into the data folder.
bool WrittenByThePlayer(const fs::path& name) {
    const std::string n = name.string();
    for (const char* known :
         {kDataMarker, "Version", ".Version.unpacking", "Update", "EngineGame", "playerprefs.json",
          "playerprefs.json.tmp", "analytics_outbox.jsonl", "crashreport_outbox.jsonl"})
        if (n == known) return true;
    return n.rfind("GifCapture-", 0) == 0 && name.extension() == ".gif";
}

std::string WriteMarker(const fs::path& dir) {
    std::ofstream out(dir / kDataMarker, std::ios::binary | std::ios::trunc);
    out << "A data folder of dunmoss_player: --fresh may empty it.\n";
    out.close();
    return out ? "" : "cannot write " + (dir / kDataMarker).string();
}

}  // namespace

void CheckDataFolder(const fs::path& dir, bool fresh) {
    std::error_code ec;
    auto st = fs::symlink_status(dir, ec);
    if (!fs::exists(st)) return;
    if (fresh && fs::is_symlink(st))
        throw StartError("--data " + dir.string() + ": --fresh does not empty a folder named by a link");
    if (!fs::is_directory(fs::status(dir, ec)))
        throw StartError("--data " + dir.string() + ": is not a folder");
    if (!fresh || fs::exists(dir / kDataMarker, ec)) return;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (!WrittenByThePlayer(it->path().filename()))
            throw StartError("--fresh: " + dir.string() + " was not made by the player and holds " +
                             it->path().filename().string() + "; nothing removed");
    if (ec) throw StartError("--fresh: cannot list " + dir.string() + ": " + ec.message());
}

std::string PrepareDataFolder(const fs::path& dir, bool fresh) {
    std::error_code ec;
    if (!fs::exists(dir, ec)) {
        fs::create_directories(dir, ec);
        if (ec) return "cannot create " + dir.string() + ": " + ec.message();
        return WriteMarker(dir);
    }
    if (fresh) {
        std::vector<fs::path> entries;
        for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator();
             it.increment(ec))
            if (it->path().filename() != kDataMarker) entries.push_back(it->path());
        for (size_t i = 0; !ec && i < entries.size(); ++i) fs::remove_all(entries[i], ec);
        if (ec) return "cannot empty " + dir.string() + ": " + ec.message();
        return WriteMarker(dir);
    }
    // Written only to learn whether the launcher will be able to store its files.
    const fs::path probe = dir / ".dunmoss_player_write_test";
    std::ofstream(probe, std::ios::binary) << "x";
    bool ok = fs::exists(probe, ec);
    fs::remove(probe, ec);
    return ok ? "" : "cannot write into " + dir.string();
}

}  // namespace player
