#include "data_folder.h"

#include <fstream>
#include <initializer_list>
#include <system_error>
#include <vector>

#include "player_options.h"

namespace fs = std::filesystem;

namespace player {
namespace {

bool IsUnpackTree(const std::string& n) {
    return n == ".Version.unpacking" || n.rfind(".Version.unpacking-", 0) == 0;
}

// Whether an entry of a folder without the marker is one the player, the
// launcher, the sample game or the SDK stand-ins write there. Their folders are
// looked into too, so a user's file inside a folder of the same name is not
// taken for the player's. Empty when it is, else the entry that is not.
std::string NotThePlayers(const fs::path& entry) {
    const std::string n = entry.filename().string();
    std::error_code ec;
    const bool dir = fs::is_directory(fs::symlink_status(entry, ec));
    auto only = [&](std::initializer_list<const char*> names, bool files_only) -> std::string {
        if (!dir) return n;
        for (auto it = fs::directory_iterator(entry, ec); !ec && it != fs::directory_iterator();
             it.increment(ec)) {
            const std::string child = it->path().filename().string();
            bool known = files_only ? fs::is_regular_file(fs::symlink_status(it->path(), ec)) : false;
            for (const char* k : names) known = known || child == k;
            if (!known) return n + "/" + child;
        }
        return ec ? n : "";
    };
    if (n == "Version" || IsUnpackTree(n)) return only({"Update.ver", "android"}, false);
    if (n == "Update") return only({}, true);  // the package being downloaded
    if (n == "EngineGame") return only({"CreateNew.jsonl"}, false);
    if (dir) return n;
    for (const char* known : {kDataMarker, "playerprefs.json", "playerprefs.json.tmp",
                              "analytics_outbox.jsonl", "crashreport_outbox.jsonl"})
        if (n == known) return "";
    return n.rfind("GifCapture-", 0) == 0 && entry.extension() == ".gif" ? "" : n;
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
        if (std::string other = NotThePlayers(it->path()); !other.empty())
            throw StartError("--fresh: " + dir.string() + " was not made by the player and holds " + other +
                             "; nothing removed");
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
