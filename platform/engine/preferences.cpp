/*
 * Keeps typed preferences in one process-wide store, guarded by its mutex. All public calls but
 * Unload first go through Bound, which compares the store with the current engine and its folder
 * and, on a change, reloads the file and registers a listener that saves at quit. Loading runs
 * ReadWhole and Parse into a map; saving runs Serialize and WriteAtomically, and only when
 * something changed. The functions ending in Locked expect the caller to hold the mutex.
 */
#include "preferences.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <variant>

#include "engine.h"
#include "log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using Value = std::variant<int32_t, float, std::string>;
using json = nlohmann::json;

constexpr const char* kFormat = "dunmoss-prefs";
constexpr int kVersion = 1;

struct Store {
    std::mutex mutex;
    bool bound = false;
    // Compared by address only, never dereferenced, so it may outlast the engine it points to.
    const Engine* engine = nullptr;
    // Alive as long as the bound engine holds our quit listener: a new engine
    // made at the address of a destroyed one is told apart by it.
    std::weak_ptr<const void> engine_alive;
    fs::path folder;
    // Grows on each rebind and each Unload; a quit listener saves only if the number it captured
    // is still this one.
    long generation = 0;
    std::map<std::string, Value> entries;
    bool dirty = false;
    // Why the file there could not be read, or empty: a file that was not read
    // is never saved over, so what it holds survives this run.
    std::string unread;
};

Store& S() {
    static Store s;
    return s;
}

// Its messages are fixed texts without file content, which lets them go into warnings. Parse
// catches it per entry, LoadLocked for the whole file.
class DamagedFile : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Texts that are not UTF-8 cannot be JSON strings; they go as hexadecimal.
json EncodeText(const std::string& s) {
    // Building a json from a string does not check it; dump does, and throws on invalid UTF-8. The
    // trial dump here keeps the one in Serialize from throwing.
    try {
        (void)json(s).dump();
        return s;
    } catch (const json::exception&) {
        static const char kHex[] = "0123456789abcdef";
        std::string hex;
        // unsigned char keeps the shift from giving a negative index for bytes above 127: 0xC3
        // gives 12 and 3, written "c3".
        for (unsigned char c : s) {
            hex.push_back(kHex[c >> 4]);
            hex.push_back(kHex[c & 15]);
        }
        return json{{"hex", hex}};
    }
}

std::string DecodeText(const json& j) {
    if (j.is_string()) return j.get<std::string>();
    if (!j.is_object() || !j.contains("hex") || !j["hex"].is_string())
        throw DamagedFile("a text is malformed");
    const std::string hex = j["hex"].get<std::string>();
    if (hex.size() % 2) throw DamagedFile("a text is malformed");
    std::string out;
    for (size_t i = 0; i < hex.size(); i += 2) {
        auto nibble = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            throw DamagedFile("a text is malformed");
        };
        // "c3" gives 12 * 16 + 3 = 195, the byte 0xC3 again; upper-case digits are refused.
        out.push_back(static_cast<char>(nibble(hex[i]) * 16 + nibble(hex[i + 1])));
    }
    return out;
}

json EncodeFloat(float f) {
    // JSON has no literals for these, and the library would write null, which DecodeFloat refuses;
    // hence the three texts.
    if (std::isnan(f)) return "NaN";
    if (std::isinf(f)) return f > 0 ? "Infinity" : "-Infinity";
    return static_cast<double>(f);
}

float DecodeFloat(const json& j) {
    if (j.is_number()) return static_cast<float>(j.get<double>());
    if (j == "NaN") return NAN;
    if (j == "Infinity") return INFINITY;
    if (j == "-Infinity") return -INFINITY;
    throw DamagedFile("a float value is malformed");
}

// One entry of the list; throws DamagedFile (or a JSON error) when it does not read.
std::pair<std::string, Value> ParseEntry(const json& e) {
    if (!e.is_object() || !e.contains("key") || !e.contains("type") || !e.contains("value") ||
        !e["type"].is_string())
        throw DamagedFile("an entry is malformed");
    std::string key = DecodeText(e["key"]);
    const std::string type = e["type"].get<std::string>();
    const json& v = e["value"];
    if (type == "int") {
        if (!v.is_number_integer()) throw DamagedFile("an integer value is malformed");
        // An unsigned value above the signed 64-bit range would wrap in get<int64_t>.
        if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(INT32_MAX))
            throw DamagedFile("an integer value is out of range");
        auto n = v.get<int64_t>();
        // Here 2147483647 passes, and -2147483649 is refused instead of wrapping to a positive
        // number.
        if (n < INT32_MIN || n > INT32_MAX) throw DamagedFile("an integer value is out of range");
        return {std::move(key), static_cast<int32_t>(n)};
    }
    if (type == "float") return {std::move(key), DecodeFloat(v)};
    if (type == "string") return {std::move(key), DecodeText(v)};
    throw DamagedFile("an entry has an unknown type");
}

struct Document {
    std::map<std::string, Value> entries;
    size_t skipped = 0;
    std::string first_skip_reason;
};

// A text that is not a preference file at all throws DamagedFile; an entry that
// does not read is skipped and counted, the others kept.
Document Parse(const std::string& text) {
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) throw DamagedFile("it is not JSON");
    if (!doc.is_object() || !doc.contains("format") || doc["format"] != kFormat)
        throw DamagedFile("it is not a preference file");
    if (!doc.contains("version") || doc["version"] != kVersion) throw DamagedFile("its version is unknown");
    if (!doc.contains("entries") || !doc["entries"].is_array()) throw DamagedFile("it has no entry list");
    Document out;
    auto skip = [&out](const char* reason) {
        if (out.skipped++ == 0) out.first_skip_reason = reason;
    };
    for (const json& e : doc["entries"]) {
        try {
            auto [key, value] = ParseEntry(e);
            // Of two entries with the same key, the later one wins.
            out.entries[std::move(key)] = std::move(value);
        } catch (const DamagedFile& x) {
            skip(x.what());
        } catch (const json::exception&) {
            skip("an entry has the wrong kind of value");
        }
    }
    return out;
}

std::string Serialize(const std::map<std::string, Value>& entries) {
    json list = json::array();
    for (auto& [key, value] : entries) {
        json e;
        e["key"] = EncodeText(key);
        if (auto* i = std::get_if<int32_t>(&value)) {
            e["type"] = "int";
            e["value"] = *i;
        } else if (auto* f = std::get_if<float>(&value)) {
            e["type"] = "float";
            e["value"] = EncodeFloat(*f);
        } else {
            // The last branch takes whatever is left, which is std::string as Value stands; a
            // fourth kind needs its own branch here and in ParseEntry, or std::get throws.
            e["type"] = "string";
            e["value"] = EncodeText(std::get<std::string>(value));
        }
        list.push_back(std::move(e));
    }
    json doc;
    doc["format"] = kFormat;
    doc["version"] = kVersion;
    doc["entries"] = std::move(list);
    return doc.dump(1, '\t') + "\n";
}

fs::path AsideName(const fs::path& file) {
    fs::path aside = file.string() + ".damaged";
    std::error_code ec;
    // Tries .damaged, then .damaged.1, .damaged.2 and so on until a name is free. An error from
    // exists counts as free and ends the loop.
    for (int i = 1; fs::exists(aside, ec); ++i) aside = file.string() + ".damaged." + std::to_string(i);
    return aside;
}

// The whole file, or false with the system's reason (no free descriptors, a
// read error): an I/O error says nothing about the file's content.
bool ReadWhole(const fs::path& file, std::string& text, std::string& error) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    text.clear();
    char buf[64 * 1024];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Taken before close, which may overwrite errno.
            error = std::strerror(errno);
            ok = false;
        }
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return ok;
}

void LoadLocked(Store& s) {
    s.entries.clear();
    s.dirty = false;
    s.unread.clear();
    if (s.folder.empty()) return;
    fs::path file = s.folder / PlayerPrefs::kFileName;
    std::error_code ec;
    // An absent file leaves ec clear and is the normal first run; ec is set when the system could
    // not tell, and that counts as unread.
    bool there = fs::exists(file, ec);
    std::string text, error;
    if (ec)
        error = ec.message();
    else if (!there)
        return;
    if (!ec && ReadWhole(file, text, error)) {
        try {
            Document doc = Parse(text);
            s.entries = std::move(doc.entries);
            if (doc.skipped)
                Debug::LogWarning("PlayerPrefs: " + std::to_string(doc.skipped) +
                                  " entries of the preference file " + file.string() +
                                  " do not read and were skipped (" + doc.first_skip_reason +
                                  "); the others are kept");
            return;
        } catch (const DamagedFile& e) {
            // The reason only: the file's content may hold values that must not reach a log.
            fs::path aside = AsideName(file);
            fs::rename(file, aside, ec);
            Debug::LogWarning("PlayerPrefs: the preference file " + file.string() + " is damaged (" +
                              e.what() + "); moved to " +
                              (ec ? std::string("nowhere (") + ec.message() + ")" : aside.string()) +
                              ", starting with no preferences");
            // The damaged file is still under its own name; a non-empty unread makes SaveLocked
            // leave it alone.
            if (ec) s.unread = "it is damaged and could not be moved aside";
            return;
        }
    }
    s.unread = error;
    Debug::LogWarning("PlayerPrefs: the preference file " + file.string() + " could not be read (" + error +
                      "); it is kept, and this run's changes stay in memory");
}

bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        // write may take less than asked: of 10 bytes with 4 taken, the next call starts at offset
        // 4 and asks for 6. On failure errno is left for the caller to report.
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Temporary file, flush to disk, rename over the old one, flush the folder.
bool WriteAtomically(const fs::path& file, const std::string& data, std::string& error) {
    // Next to the target, so the rename stays within one file system, where it replaces the old
    // file in one step.
    fs::path tmp = file.string() + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // fsync comes before the rename: otherwise a crash could leave the final name on data that
    // never reached the disk.
    bool ok = WriteAll(fd, data) && ::fsync(fd) == 0;
    if (!ok) error = std::strerror(errno);
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = std::strerror(errno);
    }
    if (ok && ::rename(tmp.c_str(), file.c_str()) != 0) {
        ok = false;
        error = std::strerror(errno);
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    // Makes the rename itself durable. Failure here is ignored, since the new file is already in
    // place.
    int dir = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void SaveLocked(Store& s) {
    if (!s.dirty || s.folder.empty()) return;
    if (!s.unread.empty()) {
        Debug::LogWarning("PlayerPrefs: not saving to " + (s.folder / PlayerPrefs::kFileName).string() +
                          ": the file there was not read (" + s.unread + "); the changes stay in memory");
        return;
    }
    std::string error;
    std::error_code ec;
    fs::create_directories(s.folder, ec);
    if (!WriteAtomically(s.folder / PlayerPrefs::kFileName, Serialize(s.entries), error)) {
        Debug::LogWarning("PlayerPrefs: saving to " + (s.folder / PlayerPrefs::kFileName).string() +
                          " failed: " + error);
        return;
    }
    // Cleared only after a complete write, so a refused or failed save leaves the changes pending
    // for the next one.
    s.dirty = false;
}

// Binds the store to the running engine (and its folder), reading the file on a change.
Store& Bound(std::unique_lock<std::mutex>& lock) {
    Store& s = S();
    // The lock belongs to the caller, so the reference returned stays guarded after this function
    // ends.
    lock = std::unique_lock(s.mutex);
    Engine* e = Engine::HasCurrent() ? &Engine::Current() : nullptr;
    fs::path folder = e ? e->PersistentDataPath() : fs::path();
    // Without an engine there is no listener to expire, so the last test applies only when e is
    // set. Entries made without an engine thus last until one appears or Unload runs.
    if (s.bound && s.engine == e && s.folder == folder && (!e || !s.engine_alive.expired())) return s;
    s.bound = true;
    s.engine = e;
    s.folder = folder;
    long generation = ++s.generation;
    LoadLocked(s);
    if (e) {
        // Only the listener owns this once Bound returns, so engine_alive expires when the engine
        // drops its listeners.
        auto alive = std::make_shared<const int>(0);
        s.engine_alive = alive;
        e->AddQuitListener([generation, alive] {
            Store& st = S();
            std::lock_guard g(st.mutex);
            // Listeners of earlier bindings may still be registered, and their older number keeps
            // them from saving. After a first bind (1), Unload (2) and another use (3), the first
            // listener holds 1 and does nothing.
            if (st.bound && st.generation == generation) SaveLocked(st);
        });
    }
    return s;
}

// The variant must hold exactly T: there is no conversion, so an int 3 read as a float gives def.
// The result is a copy, made before the lock is released.
template <typename T>
T Get(const std::string& key, T def) {
    std::unique_lock<std::mutex> lock;
    Store& s = Bound(lock);
    auto it = s.entries.find(key);
    if (it == s.entries.end()) return def;
    if (auto* v = std::get_if<T>(&it->second)) return *v;
    return def;
}

void Set(const std::string& key, Value v) {
    std::unique_lock<std::mutex> lock;
    Store& s = Bound(lock);
    s.entries[key] = std::move(v);
    s.dirty = true;
}

}  // namespace

void PlayerPrefs::SetInt(const std::string& key, int32_t value) {
    Set(key, value);
}
int32_t PlayerPrefs::GetInt(const std::string& key, int32_t defaultValue) {
    return Get<int32_t>(key, defaultValue);
}
void PlayerPrefs::SetFloat(const std::string& key, float value) {
    Set(key, value);
}
float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) {
    return Get<float>(key, defaultValue);
}
void PlayerPrefs::SetString(const std::string& key, const std::string& value) {
    Set(key, value);
}
std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
    return Get<std::string>(key, defaultValue);
}

bool PlayerPrefs::HasKey(const std::string& key) {
    std::unique_lock<std::mutex> lock;
    return Bound(lock).entries.count(key) > 0;
}

void PlayerPrefs::DeleteKey(const std::string& key) {
    std::unique_lock<std::mutex> lock;
    Store& s = Bound(lock);
    // A key that was not there changes nothing and causes no write.
    if (s.entries.erase(key)) s.dirty = true;
}

void PlayerPrefs::DeleteAll() {
    std::unique_lock<std::mutex> lock;
    Store& s = Bound(lock);
    s.entries.clear();
    // Set even if the store was already empty, so the next successful save writes a file with an
    // empty list.
    s.dirty = true;
}

void PlayerPrefs::Save() {
    std::unique_lock<std::mutex> lock;
    SaveLocked(Bound(lock));
}

void PlayerPrefs::Unload() {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    s.bound = false;
    s.engine = nullptr;
    s.engine_alive.reset();
    s.folder.clear();
    s.entries.clear();
    s.dirty = false;
    s.unread.clear();
    // Disowns the quit listener still registered with the engine; the next Bound raises the number
    // again.
    ++s.generation;
}

}  // namespace engine
