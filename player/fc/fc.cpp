#include "fc.h"

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kReadBlock = 1 << 20;

struct Failure {
    int code;
    std::string message;
};

void Report(const Failure& f) {
    std::fprintf(stderr, "fc: %s (%d)\n", f.message.c_str(), f.code);
}

std::string WithErrno(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

struct ReadCloser {
    void operator()(archive* a) const { archive_read_free(a); }
};

class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = std::exchange(o.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // close() reports write-back errors that write() did not.
    bool Close() { return ::close(std::exchange(fd_, -1)) == 0; }

  private:
    int fd_ = -1;
};

Fd OpenDir(int at, const std::string& name) {
    return Fd(::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Zip names are UTF-8; libarchive converts them to the locale's charset and
// fails on anything but ASCII in the C locale. The calling thread runs in a
// UTF-8 locale while the package is read, so names keep their bytes; the
// caller's locale is back on return.
class Utf8Locale {
  public:
    Utf8Locale() : loc_(::newlocale(LC_ALL_MASK, "C.UTF-8", locale_t(nullptr))) {
        if (loc_) old_ = ::uselocale(loc_);
    }
    ~Utf8Locale() {
        if (loc_) {
            ::uselocale(old_);
            ::freelocale(loc_);
        }
    }
    Utf8Locale(const Utf8Locale&) = delete;
    Utf8Locale& operator=(const Utf8Locale&) = delete;

  private:
    locale_t loc_;
    locale_t old_ = LC_GLOBAL_LOCALE;
};

// The test hook of fc.h: DUNMOSS_FC_FAULT="ACTION:POINT[:N]".
class Faults {
  public:
    // Read from the environment; Faults(false) has none (the clean-up's own moves).
    explicit Faults(bool from_environment = true) {
        const char* s = from_environment ? std::getenv("DUNMOSS_FC_FAULT") : nullptr;
        if (!s || !*s) return;
        std::string_view v(s);
        auto a = v.find(':');
        if (a == std::string_view::npos) return;
        action_ = v.substr(0, a);
        std::string_view rest = v.substr(a + 1);
        auto b = rest.find(':');
        point_ = rest.substr(0, b);
        if (b != std::string_view::npos) count_ = std::atol(std::string(rest.substr(b + 1)).c_str());
    }
    void At(std::string_view point, int code, long count = 0) const {
        if (point_.empty() || point != point_ || count != count_) return;
        if (action_ == "kill") ::raise(SIGKILL);
        throw Failure{code, "injected failure at " + point_};
    }

  private:
    std::string action_, point_;
    long count_ = 0;
};

// The names in a folder, read before anything in it changes.
std::vector<std::string> ListDir(int dir, const std::string& shown) {
    int copy = ::dup(dir);
    DIR* d = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!d) {
        if (copy >= 0) ::close(copy);
        throw Failure{FC_ERR_WRITE, WithErrno("cannot list '" + shown + "'")};
    }
    ::rewinddir(d);
    std::vector<std::string> names;
    errno = 0;
    while (dirent* e = ::readdir(d)) {
        std::string_view n(e->d_name);
        if (n != "." && n != "..") names.emplace_back(n);
    }
    int err = errno;
    ::closedir(d);
    if (err != 0) throw Failure{FC_ERR_WRITE, "cannot list '" + shown + "': " + std::strerror(err)};
    return names;
}

// Removes name in dir with everything below it, never following a link. A
// folder that lost its write permission gets it back first: all of it is ours.
void RemoveAt(int dir, const std::string& name, const std::string& shown) {
    struct stat st;
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return;
        throw Failure{FC_ERR_WRITE, WithErrno("cannot remove '" + shown + "'")};
    }
    if (S_ISDIR(st.st_mode)) {
        if ((st.st_mode & S_IRWXU) != S_IRWXU) ::fchmodat(dir, name.c_str(), S_IRWXU, 0);
        Fd d = OpenDir(dir, name);
        if (!d) throw Failure{FC_ERR_WRITE, WithErrno("cannot remove '" + shown + "'")};
        for (const auto& child : ListDir(d.get(), shown)) RemoveAt(d.get(), child, shown + "/" + child);
    }
    if (::unlinkat(dir, name.c_str(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT)
        throw Failure{FC_ERR_WRITE, WithErrno("cannot remove '" + shown + "'")};
}

// The entry's name split into its parts, or nullopt when it is unsafe. No
// parts means the destination itself ("./").
std::optional<std::vector<std::string>> SafeParts(const char* name) {
    if (!name || !*name) return std::nullopt;
    std::string_view n(name);
    if (n.front() == '/') return std::nullopt;
    for (unsigned char c : n)
        if (c < 0x20 || c == 0x7f || c == '\\') return std::nullopt;
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos <= n.size()) {
        std::size_t end = n.find('/', pos);
        if (end == std::string_view::npos) end = n.size();
        std::string_view part = n.substr(pos, end - pos);
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") out.emplace_back(part);
        pos = end + 1;
    }
    return out;
}

std::string ArchiveMessage(archive* a, const char* fallback) {
    const char* s = archive_error_string(a);
    return s ? s : fallback;
}

// The destination folder as given, without a trailing separator.
fs::path DestinationPath(const char* dest_folder) {
    fs::path d = fs::path(dest_folder).lexically_normal();
    if (d.has_filename() == false && d.has_parent_path()) d = d.parent_path();
    return d;
}

void Warn(const std::string& message) {
    std::fprintf(stderr, "fc: warning: %s\n", message.c_str());
}

// The install's own folder inside the destination: the staged files (named by
// number) and, once written, the commit record. Inside the destination so
// every rename stays on its file system, a link's target included.
constexpr char kStaging[] = ".fc-staging";
constexpr char kRecord[] = "commit";
constexpr char kRecordPart[] = "commit.part";
constexpr char kRecordHead[] = "fc-commit 1";
constexpr char kRecordEnd[] = "end";
constexpr char kVersionFile[] = "Update.ver";
// Write-out of a large file starts every so many bytes, not only at its end.
constexpr off_t kWriteOutStep = 8 << 20;

// Case-insensitive file systems (vfat, exfat, the shared storage of phones)
// give one file to names that differ in case only.
bool IsStagingName(const std::string& part) {
    std::string_view s(kStaging);
    return part.size() == s.size() && std::equal(part.begin(), part.end(), s.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b;
           });
}

std::string JoinParts(const std::vector<std::string>& parts, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += (i ? "/" : "") + parts[i];
    return out;
}

// What the package leaves in the destination, entry by entry as a tree, so a
// later entry wins over an earlier one of the same name and a file and a
// folder of one name replace each other the way they would on disk.
class Plan {
  public:
    explicit Plan(int staging) : staging_(staging) {}

    void AddDir(const std::vector<std::string>& parts) { MakeFolders(parts, parts.size()); }

    // The staged name the entry's data goes to.
    std::string AddFile(const std::vector<std::string>& parts) {
        MakeFolders(parts, parts.size() - 1);
        const std::string key = JoinParts(parts, parts.size());
        auto it = nodes_.find(key);
        if (it != nodes_.end()) {
            if (it->second < 0) DropBelow(key);
            Drop(it);
        }
        const long n = next_++;
        nodes_.emplace(key, n);
        return std::to_string(n);
    }

    // Folders first, then the files with "Update.ver" last: one line each.
    std::string Record() const {
        std::string out = std::string(kRecordHead) + "\n";
        for (const auto& [path, n] : nodes_)
            if (n < 0) out += "d " + path + "\n";
        const std::string* version = nullptr;
        for (const auto& [path, n] : nodes_)
            if (n >= 0 && path == kVersionFile)
                version = &path;
            else if (n >= 0)
                out += "f " + std::to_string(n) + " " + path + "\n";
        if (version) out += "f " + std::to_string(nodes_.at(*version)) + " " + *version + "\n";
        return out + kRecordEnd + "\n";
    }

    std::vector<std::string> Staged() const {
        std::vector<std::string> out;
        for (const auto& [path, n] : nodes_)
            if (n >= 0) out.push_back(std::to_string(n));
        return out;
    }

  private:
    using Nodes = std::map<std::string, long>;  // path -> staged number, -1 for a folder

    void MakeFolders(const std::vector<std::string>& parts, std::size_t count) {
        for (std::size_t i = 1; i <= count; ++i) {
            auto [it, added] = nodes_.emplace(JoinParts(parts, i), -1);
            if (!added && it->second >= 0) {
                Drop(it);
                nodes_.emplace(JoinParts(parts, i), -1);
            }
        }
    }
    void Drop(Nodes::iterator it) {
        if (it->second >= 0) ::unlinkat(staging_, std::to_string(it->second).c_str(), 0);
        nodes_.erase(it);
    }
    // Everything below the folder key: the names from "key/" up to "key0" ('0' follows '/').
    void DropBelow(const std::string& key) {
        auto it = nodes_.lower_bound(key + "/");
        const auto end = nodes_.lower_bound(key + "0");
        while (it != end) Drop(it++);
    }

    int staging_;
    Nodes nodes_;
    long next_ = 0;
};

struct Step {
    bool file;
    std::string staged;  // files only
    std::vector<std::string> parts;
};

// The commit record's steps, or nullopt when it is not one this code wrote whole.
std::optional<std::vector<Step>> ParseRecord(const std::string& text) {
    std::vector<Step> steps;
    std::size_t pos = 0;
    bool head = false, end = false;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string::npos || end) return std::nullopt;
        std::string line = text.substr(pos, nl - pos);
        pos = nl + 1;
        if (!head) {
            if (line != kRecordHead) return std::nullopt;
            head = true;
            continue;
        }
        if (line == kRecordEnd) {
            end = true;
            continue;
        }
        Step s;
        std::string path;
        if (line.rfind("d ", 0) == 0) {
            s.file = false;
            path = line.substr(2);
        } else if (line.rfind("f ", 0) == 0) {
            s.file = true;
            std::size_t sp = line.find(' ', 2);
            if (sp == std::string::npos || sp == 2) return std::nullopt;
            s.staged = line.substr(2, sp - 2);
            if (s.staged.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
            path = line.substr(sp + 1);
        } else {
            return std::nullopt;
        }
        auto parts = SafeParts(path.c_str());
        if (!parts || parts->empty() || IsStagingName(parts->front())) return std::nullopt;
        s.parts = std::move(*parts);
        steps.push_back(std::move(s));
    }
    if (!end) return std::nullopt;
    return steps;
}

std::optional<std::string> ReadRecord(int staging) {
    Fd f(::openat(staging, kRecord, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!f) {
        if (errno == ENOENT) return std::nullopt;
        throw Failure{FC_ERR_COMMIT, WithErrno("cannot read the commit record")};
    }
    std::string text;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(f.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw Failure{FC_ERR_COMMIT, WithErrno("cannot read the commit record")};
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    return text;
}

// A folder's fsync that the file system refuses (EINVAL: FUSE, some network
// file systems) is not a failure: there is nothing more to ask of it.
bool SyncDir(int fd) {
    return ::fsync(fd) == 0 || errno == EINVAL;
}

void WriteAll(int fd, const char* p, std::size_t size, off_t offset, const std::string& shown) {
    for (std::size_t done = 0; done < size;) {
        ssize_t w = ::pwrite(fd, p + done, size - done, offset + static_cast<off_t>(done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) throw Failure{FC_ERR_WRITE, WithErrno("cannot write '" + shown + "'")};
        done += static_cast<std::size_t>(w);
    }
}

// Reads every entry of the package into the staging folder.
void Extract(const char* package, int staging, Plan& plan, const Faults& faults) {
    Utf8Locale utf8;
    std::unique_ptr<archive, ReadCloser> in(archive_read_new());
    if (!in) throw Failure{FC_ERR_INTERNAL, "out of memory"};
    // The central directory is authoritative: it is what other zip readers list.
    archive_read_support_format_zip_seekable(in.get());

    // A file that opens but does not read as a zip is a damaged package, not a missing one.
    if (int fd = ::open(package, O_RDONLY | O_CLOEXEC); fd < 0)
        throw Failure{FC_ERR_OPEN, WithErrno("cannot open package " + std::string(package))};
    else
        ::close(fd);
    if (archive_read_open_filename(in.get(), package, kReadBlock) != ARCHIVE_OK)
        throw Failure{FC_ERR_READ, "damaged package " + std::string(package) + ": " +
                                       ArchiveMessage(in.get(), "open failed")};
    long written = 0;
    for (;;) {
        archive_entry* entry = nullptr;
        int r = archive_read_next_header(in.get(), &entry);
        if (r == ARCHIVE_EOF) break;
        if (r != ARCHIVE_OK)
            throw Failure{FC_ERR_READ, "damaged package: " + ArchiveMessage(in.get(), "bad header")};

        const char* name = archive_entry_pathname_utf8(entry);
        if (!name) name = archive_entry_pathname(entry);
        std::string shown = name ? name : "(no name)";
        auto parts = SafeParts(name);
        if (!parts) throw Failure{FC_ERR_UNSAFE, "refused entry name '" + shown + "'"};
        auto type = archive_entry_filetype(entry);
        if (archive_entry_hardlink(entry) || archive_entry_symlink(entry) ||
            (type != AE_IFREG && type != AE_IFDIR))
            throw Failure{FC_ERR_UNSAFE, "refused entry '" + shown + "': not a plain file or folder"};
        if (parts->empty()) {
            if (type == AE_IFDIR) continue;  // "./": the destination itself
            throw Failure{FC_ERR_UNSAFE, "refused entry name '" + shown + "'"};
        }
        if (IsStagingName(parts->front()))
            throw Failure{FC_ERR_UNSAFE, "refused entry '" + shown + "': the unpacker's own name"};

        if (type == AE_IFDIR) {
            plan.AddDir(*parts);
        } else {
            const std::string staged = plan.AddFile(*parts);
            Fd f(::openat(staging, staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0644));
            if (!f) throw Failure{FC_ERR_WRITE, WithErrno("cannot create '" + shown + "'")};
            off_t started = 0, end = 0;
            for (;;) {
                const void* buf = nullptr;
                size_t size = 0;
                la_int64_t offset = 0;
                r = archive_read_data_block(in.get(), &buf, &size, &offset);
                if (r == ARCHIVE_EOF) break;
                if (r != ARCHIVE_OK)
                    throw Failure{FC_ERR_READ,
                                  "damaged entry '" + shown + "': " + ArchiveMessage(in.get(), "bad data")};
                WriteAll(f.get(), static_cast<const char*>(buf), size, offset, shown);
                end = std::max(end, static_cast<off_t>(offset + static_cast<off_t>(size)));
                // Start the write-out as the data comes, so the flush before the
                // commit waits only for the tail (a hint: errors are the flush's).
                if (end - started >= kWriteOutStep) {
                    ::sync_file_range(f.get(), started, end - started, SYNC_FILE_RANGE_WRITE);
                    started = end;
                }
            }
            ::sync_file_range(f.get(), started, 0, SYNC_FILE_RANGE_WRITE);
            if (!f.Close()) throw Failure{FC_ERR_WRITE, WithErrno("cannot write '" + shown + "'")};
        }
        faults.At("entry", FC_ERR_WRITE, ++written);
    }
}

// Makes the staged files durable before the record can name them: their data
// waited for file by file (its write-out began as they were written), then one
// fsync of the staging folder, which on a journaling file system commits their
// metadata with it. Where the folder's fsync is refused, each file's own fsync.
void FlushStaged(int staging, const Plan& plan) {
    const auto staged = plan.Staged();
    for (const auto& n : staged) {
        Fd f(::openat(staging, n.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!f) throw Failure{FC_ERR_WRITE, WithErrno("cannot flush a staged file")};
        if (::sync_file_range(
                f.get(), 0, 0,
                SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) != 0 &&
            ::fsync(f.get()) != 0)
            throw Failure{FC_ERR_WRITE, WithErrno("cannot flush a staged file")};
    }
    if (::fsync(staging) == 0) return;
    if (errno != EINVAL) throw Failure{FC_ERR_WRITE, WithErrno("cannot flush the staged files")};
    for (const auto& n : staged) {
        Fd f(::openat(staging, n.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!f || ::fsync(f.get()) != 0) throw Failure{FC_ERR_WRITE, WithErrno("cannot flush a staged file")};
    }
}

// The point of no return: the record is written aside, flushed, and renamed to
// its name; from then on a start finishes the install instead of undoing it.
void WriteRecord(int staging, const Plan& plan, const Faults& faults) {
    const std::string text = plan.Record();
    {
        Fd f(::openat(staging, kRecordPart, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (!f) throw Failure{FC_ERR_WRITE, WithErrno("cannot write the commit record")};
        WriteAll(f.get(), text.data(), text.size(), 0, "the commit record");
        if (::fsync(f.get()) != 0 || !f.Close())
            throw Failure{FC_ERR_WRITE, WithErrno("cannot write the commit record")};
    }
    faults.At("recorded", FC_ERR_WRITE);
    if (::renameat(staging, kRecordPart, staging, kRecord) != 0)
        throw Failure{FC_ERR_WRITE, WithErrno("cannot write the commit record")};
}

// Carries out a commit record's steps in the destination. Every step may run
// again after a kill: a staged file that is gone was moved already.
class Installer {
  public:
    Installer(int dest, int staging) : dest_(dest), staging_(staging) {}

    void Run(const std::vector<Step>& steps, const Faults& faults) {
        long placed = 0;
        for (const auto& s : steps) {
            const std::string shown = JoinParts(s.parts, s.parts.size());
            if (!s.file) {
                Folder(s.parts, s.parts.size(), shown);
                continue;
            }
            struct stat st;
            if (::fstatat(staging_, s.staged.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == ENOENT) continue;
                throw Failure{FC_ERR_COMMIT, WithErrno("cannot read the staged '" + shown + "'")};
            }
            const int at = Folder(s.parts, s.parts.size() - 1, shown);
            const std::string& leaf = s.parts.back();
            // A folder where the file goes: the package replaces it.
            if (::fstatat(at, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
                try {
                    RemoveAt(at, leaf, shown);
                } catch (const Failure& f) {
                    throw Failure{FC_ERR_COMMIT, f.message};
                }
            }
            if (::renameat(staging_, s.staged.c_str(), at, leaf.c_str()) != 0)
                throw Failure{FC_ERR_COMMIT, WithErrno("cannot move '" + shown + "' into place")};
            touched_.insert(JoinParts(s.parts, s.parts.size() - 1));
            faults.At("placed", FC_ERR_COMMIT, ++placed);
        }
    }

    // The folders that gained or lost names, flushed; a failure is only told.
    void Flush() {
        cached_.reset();
        for (const auto& key : touched_) {
            Fd d = key.empty() ? Fd(::dup(dest_))
                               : Fd(::openat(dest_, key.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!d || !SyncDir(d.get())) Warn(WithErrno("cannot flush the folder '" + key + "'"));
        }
    }

  private:
    // The folder of the first count parts, made where missing; a file or a link
    // standing where it goes is replaced. The last one is kept open.
    int Folder(const std::vector<std::string>& parts, std::size_t count, const std::string& shown) {
        if (count == 0) return dest_;
        std::string key = JoinParts(parts, count);
        if (cached_ && cached_->first == key) return cached_->second.get();
        cached_.reset();
        Fd cur;
        for (std::size_t i = 0; i < count; ++i) {
            const int at = cur ? cur.get() : dest_;
            const std::string& name = parts[i];
            struct stat st;
            bool is_dir = false;
            if (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
                is_dir = S_ISDIR(st.st_mode);
                if (!is_dir && ::unlinkat(at, name.c_str(), 0) != 0)
                    throw Failure{FC_ERR_COMMIT, WithErrno("cannot replace '" + shown + "'")};
            }
            if (!is_dir) {
                if (::mkdirat(at, name.c_str(), 0755) != 0 && errno != EEXIST)
                    throw Failure{FC_ERR_COMMIT, WithErrno("cannot make a folder for '" + shown + "'")};
                touched_.insert(JoinParts(parts, i));
            }
            Fd next = OpenDir(at, name);
            if (!next) throw Failure{FC_ERR_COMMIT, WithErrno("cannot open a folder for '" + shown + "'")};
            cur = std::move(next);
        }
        cached_.emplace(std::move(key), std::move(cur));
        return cached_->second.get();
    }

    int dest_, staging_;
    std::optional<std::pair<std::string, Fd>> cached_;
    std::set<std::string> touched_;
};

// After the last step: the folders flushed, the record and the staging folder
// removed. Nothing here undoes the install, so failures are only told.
void Finish(int dest, int staging, Installer& installer, const Faults& faults) {
    try {
        faults.At("installed", FC_ERR_WRITE);
        installer.Flush();
        faults.At("flushed", FC_ERR_WRITE);
        if (::unlinkat(staging, kRecord, 0) != 0 && errno != ENOENT)
            throw Failure{FC_ERR_WRITE, WithErrno("cannot remove the commit record")};
        RemoveAt(dest, kStaging, kStaging);
        if (!SyncDir(dest)) Warn(WithErrno("cannot flush the destination"));
    } catch (const Failure& f) {
        Warn(f.message + "; the next start clears it");
    }
}

// What an earlier run left in the destination: with a commit record its
// install is finished, without one the staging folder is removed.
// FC_ERR_COMMIT when a committed install could not be finished.
void Recover(int dest) {
    const Faults no_faults(false);
    struct stat st;
    if (::fstatat(dest, kStaging, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return;
        throw Failure{FC_ERR_WRITE, WithErrno(std::string("cannot read ") + kStaging)};
    }
    if (S_ISDIR(st.st_mode)) {
        Fd staging = OpenDir(dest, kStaging);
        if (!staging) throw Failure{FC_ERR_WRITE, WithErrno(std::string("cannot open ") + kStaging)};
        if (auto text = ReadRecord(staging.get())) {
            auto steps = ParseRecord(*text);
            if (steps) {
                Installer installer(dest, staging.get());
                installer.Run(*steps, no_faults);
                Finish(dest, staging.get(), installer, no_faults);
                return;
            }
            Warn("a damaged commit record: the staged install is dropped");
        }
    }
    RemoveAt(dest, kStaging, kStaging);
}

// The trees that installs of earlier releases built beside the destination:
// ".Version.unpacking" and ".Version.unpacking-N", exactly these names, and
// only beside the name the caller gave (in the data folder, not beside what a
// link points to).
void ClearOldTrees(const fs::path& dest) {
    const fs::path given = fs::absolute(dest);
    const std::string prefix = "." + given.filename().string() + ".unpacking";
    Fd parent(::open(given.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent) return;
    for (const auto& name : ListDir(parent.get(), given.parent_path().string())) {
        if (name.rfind(prefix, 0) != 0) continue;
        std::string_view rest = std::string_view(name).substr(prefix.size());
        bool ours =
            rest.empty() || (rest.size() >= 2 && rest.size() <= 5 && rest[0] == '-' && rest[1] != '0' &&
                             rest.substr(1).find_first_not_of("0123456789") == std::string_view::npos);
        if (!ours) continue;
        try {
            RemoveAt(parent.get(), name, name);
        } catch (const Failure& f) {
            Report(f);
        }
    }
}

int Run(const char* package, const char* dest_folder) {
    if (!package || !*package || !dest_folder || !*dest_folder) {
        Report({FC_ERR_ARGUMENT, "no package or destination"});
        return FC_ERR_ARGUMENT;
    }
    const Faults faults;
    Fd dest, staging;
    try {
        const fs::path d = DestinationPath(dest_folder);
        fs::create_directories(d);
        if (fs::canonical(d) == fs::path("/"))
            throw Failure{FC_ERR_ARGUMENT, "destination is the root folder"};
        // Through a link to its target: everything below happens inside it.
        dest = Fd(::open(d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!dest) throw Failure{FC_ERR_WRITE, WithErrno("cannot open " + d.string())};
        ClearOldTrees(d);
        Recover(dest.get());
        if (::mkdirat(dest.get(), kStaging, 0755) != 0)
            throw Failure{FC_ERR_WRITE, WithErrno("cannot make " + d.string() + "/" + kStaging)};
        staging = OpenDir(dest.get(), kStaging);
        if (!staging) throw Failure{FC_ERR_WRITE, WithErrno("cannot open " + d.string() + "/" + kStaging)};
    } catch (const Failure& f) {
        Report(f);
        return f.code;
    } catch (const std::exception& e) {
        Report({FC_ERR_WRITE, e.what()});
        return FC_ERR_WRITE;
    }

    Plan plan(staging.get());
    std::optional<Failure> failed;
    try {
        Extract(package, staging.get(), plan, faults);
        FlushStaged(staging.get(), plan);
        faults.At("staged", FC_ERR_WRITE);
        WriteRecord(staging.get(), plan, faults);
    } catch (const Failure& f) {
        failed = f;
    } catch (const std::exception& e) {
        failed = Failure{FC_ERR_INTERNAL, e.what()};
    }
    if (failed) {
        Report(*failed);
        try {
            RemoveAt(dest.get(), kStaging, kStaging);
        } catch (const Failure& g) {
            Report(g);  // the next call clears it
        }
        return failed->code;
    }

    try {
        if (!SyncDir(staging.get())) Warn(WithErrno("cannot flush the commit record"));
        faults.At("committed", FC_ERR_COMMIT);
        Installer installer(dest.get(), staging.get());
        auto steps = ParseRecord(plan.Record());
        if (!steps) throw Failure{FC_ERR_INTERNAL, "the commit record does not read back"};
        installer.Run(*steps, faults);
        Finish(dest.get(), staging.get(), installer, faults);
    } catch (const Failure& f) {
        // Committed: the next start (or the next call) finishes the moves.
        Report(f);
        return FC_ERR_COMMIT;
    } catch (const std::exception& e) {
        Report({FC_ERR_COMMIT, e.what()});
        return FC_ERR_COMMIT;
    }
    return FC_OK;
}

// Finishes or removes what a killed run left in the destination, and removes
// the trees of earlier releases beside it. The destination need not exist.
int Clear(const char* dest_folder) {
    if (!dest_folder || !*dest_folder) return FC_ERR_ARGUMENT;
    try {
        const fs::path d = DestinationPath(dest_folder);
        if (fs::absolute(d) == fs::absolute(d).root_path()) return FC_ERR_ARGUMENT;
        ClearOldTrees(d);
        Fd dest(::open(d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!dest) return FC_OK;  // no folder, nothing to finish
        Recover(dest.get());
        return FC_OK;
    } catch (const Failure& f) {
        Report(f);
        return f.code;
    } catch (const std::exception& e) {
        Report({FC_ERR_WRITE, e.what()});
        return FC_ERR_WRITE;
    }
}

}  // namespace

extern "C" int TOOLClearLeftovers(const char* dest_folder) {
    try {
        return Clear(dest_folder);
    } catch (...) {
        return FC_ERR_INTERNAL;
    }
}

extern "C" int TOOLUnCompress(const char* package_path, const char* dest_folder) {
    try {
        return Run(package_path, dest_folder);
    } catch (...) {
        return FC_ERR_INTERNAL;
    }
}
