#include "data_folder.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <initializer_list>
#include <system_error>
#include <vector>

#include "player_options.h"

namespace fs = std::filesystem;

namespace player {
namespace {

// The trees that earlier unpackers built beside "Version": exactly
// ".Version.unpacking" and ".Version.unpacking-N".
bool IsUnpackTree(const std::string& n) {
    const std::string prefix = ".Version.unpacking";
    if (n.rfind(prefix, 0) != 0) return false;
    const std::string rest = n.substr(prefix.size());
    return rest.empty() || (rest.size() >= 2 && rest.size() <= 5 && rest[0] == '-' && rest[1] != '0' &&
                            rest.find_first_not_of("0123456789", 1) == std::string::npos);
}

// What a folder of the player's holds.
enum class Holds {
    kVersion,      // "Update.ver", the unpacker's staging folder, "android"
    kStaging,      // the unpacker's staged tree and its commit record
    kFoldersOnly,  // resources: their names are the server's, so only empty folders are known
    kFiles,        // "Update": the package being downloaded
    kGameLog,      // "EngineGame": the sample game's log
};

// Empty when everything below dir is what the player writes there, else the
// first entry (shown below `shown`) that is not. Every folder is looked into.
std::string FirstForeign(const fs::path& dir, const std::string& shown, Holds holds) {
    std::error_code ec;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::string here = shown + "/" + name;
        std::error_code sec;
        const auto st = fs::symlink_status(it->path(), sec);
        const bool file = fs::is_regular_file(st), folder = fs::is_directory(st);
        std::string other = here;
        switch (holds) {
            case Holds::kVersion:
                if (name == "Update.ver" && file) other.clear();
                if (name == ".fc-staging" && folder) other = FirstForeign(it->path(), here, Holds::kStaging);
                if (name == "android" && folder) other = FirstForeign(it->path(), here, Holds::kFoldersOnly);
                break;
            case Holds::kStaging:
                if (file && (name == "commit" || name == "commit.part")) other.clear();
                if (folder && name == "tree") other = FirstForeign(it->path(), here, Holds::kFoldersOnly);
                break;
            case Holds::kFoldersOnly:
                if (folder) other = FirstForeign(it->path(), here, Holds::kFoldersOnly);
                break;
            case Holds::kFiles:
                if (file) other.clear();
                break;
            case Holds::kGameLog:
                if (file && name == "CreateNew.jsonl") other.clear();
                break;
        }
        if (!other.empty()) return other;
    }
    return ec ? shown : "";
}

// Whether an entry of a folder without the marker is one the player, the
// launcher, the sample game or the SDK stand-ins write there. Empty when it
// is, else the entry that is not.
std::string NotThePlayers(const fs::path& entry) {
    const std::string n = entry.filename().string();
    std::error_code ec;
    const auto st = fs::symlink_status(entry, ec);
    if (fs::is_directory(st)) {
        if (n == "Version" || IsUnpackTree(n)) return FirstForeign(entry, n, Holds::kVersion);
        if (n == "Update") return FirstForeign(entry, n, Holds::kFiles);
        if (n == "EngineGame") return FirstForeign(entry, n, Holds::kGameLog);
        return n;
    }
    if (!fs::is_regular_file(st)) return n;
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
    // Written only to learn whether the launcher will be able to store its
    // files: a name of its own that no other file has, then removed.
    std::string probe = (dir / ".dunmoss_player_write_check.XXXXXX").string();
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) return "cannot write into " + dir.string();
    const bool ok = ::write(fd, "x", 1) == 1;
    ::close(fd);
    ::unlink(probe.c_str());
    return ok ? "" : "cannot write into " + dir.string();
}

}  // namespace player
