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
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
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

// The install's own folder inside the destination, so every rename stays on
// its file system (a link's target included): the package's tree as it will
// be installed under "tree", and once that is on disk the commit record.
constexpr char kStaging[] = ".fc-staging";
constexpr char kTree[] = "tree";
constexpr char kRecord[] = "commit";
constexpr char kRecordPart[] = "commit.part";
constexpr char kRecordText[] = "fc-commit 1\nend\n";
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

std::string Join(const std::string& rel, const std::string& name) {
    return rel.empty() ? name : rel + "/" + name;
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

// Starts the write-out of each written file and closes it, on a thread of its
// own: starting it costs about as much as writing a small file, and the
// extraction goes on meanwhile. A close that fails (write-back errors some
// file systems report there) fails the install.
class WriteOut {
  public:
    WriteOut() : worker_([this] { Work(); }) {}
    ~WriteOut() { Stop(); }
    WriteOut(const WriteOut&) = delete;
    WriteOut& operator=(const WriteOut&) = delete;

    // The write-out of f from `from` on (`length` bytes, 0 to its end); f is closed then.
    void Add(Fd f, off_t from, const std::string& shown, off_t length = 0) {
        if (!f) throw Failure{FC_ERR_WRITE, WithErrno("cannot write '" + shown + "'")};
        std::unique_lock lock(mutex_);
        // Bounded, so the open files stay far below the process's limit.
        room_.wait(lock, [this] { return queue_.size() < kQueued; });
        if (error_) throw Failure{FC_ERR_WRITE, *error_};
        queue_.push_back({std::move(f), from, length, shown});
        work_.notify_one();
    }

    void Finish() {
        Stop();
        if (error_) throw Failure{FC_ERR_WRITE, *error_};
    }

  private:
    static constexpr std::size_t kQueued = 256;
    struct Item {
        Fd f;
        off_t from, length;
        std::string shown;
    };

    void Work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            work_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (queue_.empty()) return;
            Item item = std::move(queue_.front());
            queue_.pop_front();
            room_.notify_one();
            lock.unlock();
            // A hint only: where it is refused, the flush before the commit does it all.
            ::sync_file_range(item.f.get(), item.from, item.length, SYNC_FILE_RANGE_WRITE);
            const bool closed = item.f.Close();
            const int err = errno;
            lock.lock();
            if (!closed && !error_) error_ = "cannot write '" + item.shown + "': " + std::strerror(err);
        }
    }

    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        work_.notify_one();
        if (worker_.joinable()) worker_.join();
    }

    std::mutex mutex_;
    std::condition_variable work_, room_;
    std::deque<Item> queue_;
    std::optional<std::string> error_;
    bool stop_ = false;
    std::thread worker_;  // last: starts once the rest is ready
};

// Asks, from a thread of its own, for a flush of a staged folder every so
// often while the package is written. On a journaling file system a folder's
// fsync commits everything written so far, so the flush before the commit
// record finds little left to do, instead of the whole package's metadata at
// once. A hint only: its failures are left to that flush to find.
class EarlyFlush {
  public:
    explicit EarlyFlush(int dir) : dir_(dir), worker_([this] { Work(); }) {}
    ~EarlyFlush() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        worker_.join();
    }
    EarlyFlush(const EarlyFlush&) = delete;
    EarlyFlush& operator=(const EarlyFlush&) = delete;

    // Counts written bytes; past each step a flush is asked for (one at a time).
    void Wrote(std::size_t bytes) {
        since_ += bytes;
        if (since_ < kStep) return;
        since_ = 0;
        {
            std::lock_guard lock(mutex_);
            wanted_ = true;
        }
        wake_.notify_one();
    }

  private:
    static constexpr std::size_t kStep = 32 << 20;

    void Work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || wanted_; });
            if (stop_) return;
            wanted_ = false;
            lock.unlock();
            ::fsync(dir_);
            lock.lock();
        }
    }

    const int dir_;
    std::size_t since_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool wanted_ = false, stop_ = false;
    std::thread worker_;  // last: starts once the rest is ready
};

// Writes the package's entries into the staged tree, a later entry winning
// over an earlier one of the same name: whatever stands in the way there (an
// earlier file where a folder goes, or the reverse) is removed first.
class TreeWriter {
  public:
    explicit TreeWriter(int root) : root_(root) {}

    void MakeDir(const std::vector<std::string>& parts, const std::string& shown) {
        EnterDir(Parent(parts, shown), parts.back(), shown);
        dirs_.push_back(Key(parts, parts.size()));
    }

    Fd CreateFile(const std::vector<std::string>& parts, const std::string& shown) {
        const int at = Parent(parts, shown);
        const std::string& leaf = parts.back();
        struct stat st;
        if (::fstatat(at, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISDIR(st.st_mode)) {
                // A cached folder below the one removed goes with it.
                if (cached_ && cached_->first.rfind(Key(parts, parts.size()) + "/", 0) == 0) cached_.reset();
                RemoveAt(at, leaf, shown);
            } else if (::unlinkat(at, leaf.c_str(), 0) != 0) {
                throw Failure{FC_ERR_WRITE, WithErrno("cannot replace '" + shown + "'")};
            }
        }
        Fd f(::openat(at, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (!f) throw Failure{FC_ERR_WRITE, WithErrno("cannot create '" + shown + "'")};
        files_.push_back(Key(parts, parts.size()));
        return f;
    }

    // What was written, by path below the root; some may have been replaced since.
    const std::vector<std::string>& Files() const { return files_; }
    const std::vector<std::string>& Dirs() const { return dirs_; }
    int Root() const { return root_; }

  private:
    // A file standing where a folder goes is replaced by a folder.
    Fd EnterDir(int at, const std::string& name, const std::string& shown) {
        struct stat st;
        bool is_dir = false;
        if (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            is_dir = S_ISDIR(st.st_mode);
            if (!is_dir && ::unlinkat(at, name.c_str(), 0) != 0)
                throw Failure{FC_ERR_WRITE, WithErrno("cannot replace '" + shown + "'")};
        }
        if (!is_dir && ::mkdirat(at, name.c_str(), 0755) != 0)
            throw Failure{FC_ERR_WRITE, WithErrno("cannot make '" + shown + "'")};
        Fd d = OpenDir(at, name);
        if (!d) throw Failure{FC_ERR_WRITE, WithErrno("cannot open '" + shown + "'")};
        return d;
    }

    static std::string Key(const std::vector<std::string>& parts, std::size_t count) {
        std::string key;
        for (std::size_t i = 0; i < count; ++i) key += (i ? "/" : "") + parts[i];
        return key;
    }

    // The folder that holds the entry's last part, made as needed. Entries
    // come grouped by folder, so the last one is kept open.
    int Parent(const std::vector<std::string>& parts, const std::string& shown) {
        if (parts.size() == 1) return root_;
        std::string key = Key(parts, parts.size() - 1);
        if (cached_ && cached_->first == key) return cached_->second.get();
        cached_.reset();
        Fd cur;
        for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
            cur = EnterDir(cur ? cur.get() : root_, parts[i], shown);
            if (i + 2 == parts.size()) dirs_.push_back(Key(parts, i + 1));
        }
        cached_.emplace(std::move(key), std::move(cur));
        return cached_->second.get();
    }

    int root_;
    std::optional<std::pair<std::string, Fd>> cached_;
    std::vector<std::string> files_, dirs_;
};

// Reads every entry of the package into the staged tree.
void Extract(const char* package, TreeWriter& writer, const Faults& faults) {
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
    WriteOut writeout;
    EarlyFlush early(writer.Root());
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
            writer.MakeDir(*parts, shown);
        } else {
            Fd f = writer.CreateFile(*parts, shown);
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
                early.Wrote(size);
                end = std::max(end, static_cast<off_t>(offset + static_cast<off_t>(size)));
                if (end - started >= kWriteOutStep) {
                    writeout.Add(Fd(::fcntl(f.get(), F_DUPFD_CLOEXEC, 0)), started, shown, end - started);
                    started = end;
                }
            }
            writeout.Add(std::move(f), started, shown);
        }
        faults.At("entry", FC_ERR_WRITE, ++written);
    }
    writeout.Finish();
}

// Makes the staged tree durable before the record can commit it: each file's
// data waited for (its write-out began as it was written), then each folder's
// fsync, which on a journaling file system commits the files' metadata with
// it. Where folders refuse fsync, each file's own fsync does instead.
void FlushStaged(int staging, int tree, const TreeWriter& writer) {
    auto flush_files = [&](bool full) {
        for (const auto& path : writer.Files()) {
            Fd f(::openat(tree, path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
            if (!f && (errno == ENOENT || errno == ENOTDIR)) continue;  // replaced by a later entry
            struct stat st;
            if (!f || ::fstat(f.get(), &st) != 0)
                throw Failure{FC_ERR_WRITE, WithErrno("cannot flush '" + path + "'")};
            if (!S_ISREG(st.st_mode)) continue;  // a folder by a later entry
            const bool ok = full ? ::fsync(f.get()) == 0
                                 : ::sync_file_range(f.get(), 0, 0,
                                                     SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                                         SYNC_FILE_RANGE_WAIT_AFTER) == 0 ||
                                       ::fsync(f.get()) == 0;
            if (!ok) throw Failure{FC_ERR_WRITE, WithErrno("cannot flush '" + path + "'")};
        }
    };
    flush_files(false);
    bool refused = false;
    auto flush_dir = [&](int fd, const std::string& shown) {
        if (::fsync(fd) == 0) return;
        if (errno != EINVAL) throw Failure{FC_ERR_WRITE, WithErrno("cannot flush '" + shown + "'")};
        refused = true;
    };
    std::set<std::string> dirs(writer.Dirs().begin(), writer.Dirs().end());
    for (const auto& path : dirs) {
        Fd d(::openat(tree, path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!d && (errno == ENOENT || errno == ENOTDIR)) continue;  // replaced by a later entry
        if (!d) throw Failure{FC_ERR_WRITE, WithErrno("cannot flush '" + path + "'")};
        flush_dir(d.get(), path);
    }
    flush_dir(tree, kTree);
    flush_dir(staging, kStaging);
    if (refused) flush_files(true);
}

// The point of no return: the record is written aside, flushed, and renamed to
// its name; from then on a start finishes the install instead of undoing it.
void WriteRecord(int staging, const Faults& faults) {
    {
        Fd f(::openat(staging, kRecordPart, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (!f) throw Failure{FC_ERR_WRITE, WithErrno("cannot write the commit record")};
        WriteAll(f.get(), kRecordText, sizeof kRecordText - 1, 0, "the commit record");
        if (::fsync(f.get()) != 0 || !f.Close())
            throw Failure{FC_ERR_WRITE, WithErrno("cannot write the commit record")};
    }
    faults.At("recorded", FC_ERR_WRITE);
    if (::renameat(staging, kRecordPart, staging, kRecord) != 0)
        throw Failure{FC_ERR_WRITE, WithErrno("cannot write the commit record")};
}

// Whether the staging folder holds a commit record this code wrote whole.
bool Committed(int staging) {
    Fd f(::openat(staging, kRecord, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!f) {
        if (errno == ENOENT) return false;
        throw Failure{FC_ERR_COMMIT, WithErrno("cannot read the commit record")};
    }
    char buf[sizeof kRecordText];
    ssize_t n = ::read(f.get(), buf, sizeof buf);
    if (n < 0) throw Failure{FC_ERR_COMMIT, WithErrno("cannot read the commit record")};
    if (std::string_view(buf, static_cast<std::size_t>(n)) == std::string_view(kRecordText)) return true;
    Warn("a damaged commit record: the staged install is dropped");
    return false;
}

// Moves the staged tree into the destination: a name the destination lacks
// takes the staged file or folder whole, a staged folder over a folder is
// merged into it, and whatever else stands there is replaced. "Update.ver"
// moves last. Each step may run again after a kill: what was moved is gone
// from the staged tree, so the next run moves only what is left.
class Installer {
  public:
    Installer(int dest, int tree, const Faults& faults) : dest_(dest), tree_(tree), faults_(faults) {}

    void Run() { Merge(tree_, dest_, ""); }

    // The folders that gained names, flushed; a failure is only told.
    void Flush() {
        for (const auto& rel : touched_) {
            Fd d = rel.empty() ? Fd(::dup(dest_))
                               : Fd(::openat(dest_, rel.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!d || !SyncDir(d.get())) Warn(WithErrno("cannot flush the folder '" + rel + "'"));
        }
    }

  private:
    void Merge(int from, int to, const std::string& rel) {
        auto names = ListDir(from, rel.empty() ? kTree : rel);
        if (rel.empty()) {
            auto v = std::find(names.begin(), names.end(), kVersionFile);
            if (v != names.end()) std::rotate(v, v + 1, names.end());
        }
        for (const auto& name : names) Move(from, to, name, Join(rel, name), rel);
    }

    void Move(int from, int to, const std::string& name, const std::string& shown, const std::string& rel) {
        if (::renameat(from, name.c_str(), to, name.c_str()) == 0) return Moved(rel);
        const int err = errno;
        struct stat staged, there;
        if (::fstatat(from, name.c_str(), &staged, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) return;
            throw Failure{FC_ERR_COMMIT, WithErrno("cannot read the staged '" + shown + "'")};
        }
        if (::fstatat(to, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0) {
            errno = err;
            throw Failure{FC_ERR_COMMIT, WithErrno("cannot move '" + shown + "' into place")};
        }
        if (S_ISDIR(staged.st_mode) && S_ISDIR(there.st_mode)) {
            Fd a = OpenDir(from, name), b = OpenDir(to, name);
            if (!a || !b) throw Failure{FC_ERR_COMMIT, WithErrno("cannot open '" + shown + "'")};
            Merge(a.get(), b.get(), shown);
            if (::unlinkat(from, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
                throw Failure{FC_ERR_COMMIT, WithErrno("cannot remove the staged '" + shown + "'")};
            return;
        }
        // A file where a folder goes or the reverse: the package's wins.
        try {
            RemoveAt(to, name, shown);
        } catch (const Failure& f) {
            throw Failure{FC_ERR_COMMIT, f.message};
        }
        if (::renameat(from, name.c_str(), to, name.c_str()) != 0)
            throw Failure{FC_ERR_COMMIT, WithErrno("cannot move '" + shown + "' into place")};
        Moved(rel);
    }

    void Moved(const std::string& rel) {
        touched_.insert(rel);
        faults_.At("placed", FC_ERR_COMMIT, ++placed_);
    }

    int dest_, tree_;
    const Faults& faults_;
    long placed_ = 0;
    std::set<std::string> touched_;
};

// After the last move: the folders flushed, the record and the staging folder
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

// Finishes a committed install with its staged tree.
void Install(int dest, int staging, const Faults& faults) {
    Fd tree = OpenDir(staging, kTree);
    if (!tree && errno != ENOENT) throw Failure{FC_ERR_COMMIT, WithErrno("cannot open the staged tree")};
    Installer installer(dest, tree.get(), faults);
    if (tree) installer.Run();
    Finish(dest, staging, installer, faults);
}

// What an earlier run left in the destination: with a commit record its
// install is finished, without one the staging folder is removed. The test
// hook reaches the moves of the start's clean-up, not an unpack's own.
void Recover(int dest, const Faults& faults = Faults(false)) {
    struct stat st;
    if (::fstatat(dest, kStaging, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return;
        throw Failure{FC_ERR_WRITE, WithErrno(std::string("cannot read ") + kStaging)};
    }
    if (S_ISDIR(st.st_mode)) {
        Fd staging = OpenDir(dest, kStaging);
        if (!staging) throw Failure{FC_ERR_WRITE, WithErrno(std::string("cannot open ") + kStaging)};
        if (Committed(staging.get())) return Install(dest, staging.get(), faults);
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
    Fd dest, staging, tree;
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
        if (::mkdirat(dest.get(), kStaging, 0755) != 0 || !(staging = OpenDir(dest.get(), kStaging)) ||
            ::mkdirat(staging.get(), kTree, 0755) != 0 || !(tree = OpenDir(staging.get(), kTree)))
            throw Failure{FC_ERR_WRITE, WithErrno("cannot make " + d.string() + "/" + kStaging)};
    } catch (const Failure& f) {
        Report(f);
        return f.code;
    } catch (const std::exception& e) {
        Report({FC_ERR_WRITE, e.what()});
        return FC_ERR_WRITE;
    }

    std::optional<Failure> failed;
    try {
        TreeWriter writer(tree.get());
        Extract(package, writer, faults);
        FlushStaged(staging.get(), tree.get(), writer);
        faults.At("staged", FC_ERR_WRITE);
        WriteRecord(staging.get(), faults);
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
        Install(dest.get(), staging.get(), faults);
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
        Recover(dest.get(), Faults());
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
