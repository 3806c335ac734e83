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
#include <memory>
#include <optional>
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

std::string Join(const std::string& rel, const std::string& name) {
    return rel.empty() ? name : rel + "/" + name;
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
    Faults() {
        const char* s = std::getenv("DUNMOSS_FC_FAULT");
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
void RemoveAt(int dir, const std::string& name, const std::string& shown, const Faults* faults = nullptr,
              long* removed = nullptr) {
    struct stat st;
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return;
        throw Failure{FC_ERR_WRITE, WithErrno("cannot remove '" + shown + "'")};
    }
    if (S_ISDIR(st.st_mode)) {
        if ((st.st_mode & S_IRWXU) != S_IRWXU) ::fchmodat(dir, name.c_str(), S_IRWXU, 0);
        Fd d = OpenDir(dir, name);
        if (!d) throw Failure{FC_ERR_WRITE, WithErrno("cannot remove '" + shown + "'")};
        for (const auto& child : ListDir(d.get(), shown))
            RemoveAt(d.get(), child, shown + "/" + child, faults, removed);
    }
    if (::unlinkat(dir, name.c_str(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT)
        throw Failure{FC_ERR_WRITE, WithErrno("cannot remove '" + shown + "'")};
    if (faults && removed) faults->At("removing", FC_ERR_WRITE, ++*removed);
}

void CopyFileAt(int from, int to, const std::string& name, mode_t mode, const std::string& shown) {
    Fd in(::openat(from, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    Fd out(::openat(to, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0777));
    if (!in || !out) throw Failure{FC_ERR_WRITE, WithErrno("cannot copy the installed '" + shown + "'")};
    std::vector<char> buf(256 * 1024);
    for (;;) {
        ssize_t n = ::read(in.get(), buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw Failure{FC_ERR_WRITE, WithErrno("cannot read the installed '" + shown + "'")};
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out.get(), buf.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) throw Failure{FC_ERR_WRITE, WithErrno("cannot copy the installed '" + shown + "'")};
            done += w;
        }
    }
    if (!out.Close()) throw Failure{FC_ERR_WRITE, WithErrno("cannot copy the installed '" + shown + "'")};
}

// Gives the new tree every entry of the old one: folders made anew, everything
// else hard-linked (a link is linked as itself, never followed).
void LinkTree(int from, int to, const std::string& rel) {
    for (const auto& name : ListDir(from, rel.empty() ? "." : rel)) {
        const std::string shown = Join(rel, name);
        struct stat st;
        if (::fstatat(from, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            throw Failure{FC_ERR_WRITE, WithErrno("cannot read the installed '" + shown + "'")};
        if (S_ISDIR(st.st_mode)) {
            if (::mkdirat(to, name.c_str(), 0755) != 0)
                throw Failure{FC_ERR_WRITE, WithErrno("cannot make '" + shown + "'")};
            Fd a = OpenDir(from, name), b = OpenDir(to, name);
            if (!a || !b) throw Failure{FC_ERR_WRITE, WithErrno("cannot open the installed '" + shown + "'")};
            LinkTree(a.get(), b.get(), shown);
            continue;
        }
        if (::linkat(from, name.c_str(), to, name.c_str(), 0) == 0) continue;
        // Where the file system refuses a second link (an immutable file, a
        // protected link), a copy serves as well.
        if (S_ISREG(st.st_mode)) {
            CopyFileAt(from, to, name, st.st_mode, shown);
        } else if (S_ISLNK(st.st_mode)) {
            std::string target(static_cast<std::size_t>(st.st_size) + 1, '\0');
            ssize_t n = ::readlinkat(from, name.c_str(), target.data(), target.size());
            if (n < 0 || static_cast<std::size_t>(n) >= target.size() ||
                ::symlinkat(target.substr(0, static_cast<std::size_t>(n)).c_str(), to, name.c_str()) != 0)
                throw Failure{FC_ERR_WRITE, WithErrno("cannot link the installed '" + shown + "'")};
        } else {
            throw Failure{FC_ERR_WRITE, WithErrno("cannot link the installed '" + shown + "'")};
        }
    }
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

// Writes the package's entries into the new tree. Whatever stands in the way
// (an old file, a link, a folder where a file goes) is removed first, so
// nothing is ever written through a name the old tree shares.
class TreeWriter {
  public:
    explicit TreeWriter(int root) : root_(root) {}

    void MakeDir(const std::vector<std::string>& parts, const std::string& shown) {
        EnterDir(Parent(parts, shown), parts.back(), shown);
    }

    Fd CreateFile(const std::vector<std::string>& parts, const std::string& shown) {
        const int at = Parent(parts, shown);
        const std::string& leaf = parts.back();
        struct stat st;
        if (::fstatat(at, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISDIR(st.st_mode)) {
                // A cached folder below the one removed goes with it.
                if (cached_ && cached_->first.rfind(Key(parts, parts.size()), 0) == 0) cached_.reset();
                RemoveAt(at, leaf, shown);
            } else if (::unlinkat(at, leaf.c_str(), 0) != 0) {
                throw Failure{FC_ERR_WRITE, WithErrno("cannot replace '" + shown + "'")};
            }
        }
        Fd f(::openat(at, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (!f) throw Failure{FC_ERR_WRITE, WithErrno("cannot create '" + shown + "'")};
        return f;
    }

  private:
    // A file or a link standing where a folder goes is replaced by a folder.
    static Fd EnterDir(int at, const std::string& name, const std::string& shown) {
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
        for (std::size_t i = 0; i < count; ++i) key += parts[i] + "/";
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
        for (std::size_t i = 0; i + 1 < parts.size(); ++i)
            cur = EnterDir(cur ? cur.get() : root_, parts[i], shown);
        cached_.emplace(std::move(key), std::move(cur));
        return cached_->second.get();
    }

    int root_;
    std::optional<std::pair<std::string, Fd>> cached_;
};

std::string ArchiveMessage(archive* a, const char* fallback) {
    const char* s = archive_error_string(a);
    return s ? s : fallback;
}

// Reads every entry of the package into the new tree (root).
void Extract(const char* package, int root, const Faults& faults) {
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
    TreeWriter writer(root);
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

        if (type == AE_IFDIR) {
            writer.MakeDir(*parts, shown);
        } else {
            Fd f = writer.CreateFile(*parts, shown);
            for (;;) {
                const void* buf = nullptr;
                size_t size = 0;
                la_int64_t offset = 0;
                r = archive_read_data_block(in.get(), &buf, &size, &offset);
                if (r == ARCHIVE_EOF) break;
                if (r != ARCHIVE_OK)
                    throw Failure{FC_ERR_READ,
                                  "damaged entry '" + shown + "': " + ArchiveMessage(in.get(), "bad data")};
                const char* p = static_cast<const char*>(buf);
                for (size_t done = 0; done < size;) {
                    ssize_t w = ::pwrite(f.get(), p + done, size - done, offset + static_cast<off_t>(done));
                    if (w < 0 && errno == EINTR) continue;
                    if (w <= 0) throw Failure{FC_ERR_WRITE, WithErrno("cannot write '" + shown + "'")};
                    done += static_cast<size_t>(w);
                }
            }
            if (!f.Close()) throw Failure{FC_ERR_WRITE, WithErrno("cannot write '" + shown + "'")};
        }
        faults.At("entry", FC_ERR_WRITE, ++written);
    }
}

// The destination folder as given, without a trailing separator.
fs::path DestinationPath(const char* dest_folder) {
    fs::path d = fs::path(dest_folder).lexically_normal();
    if (d.has_filename() == false && d.has_parent_path()) d = d.parent_path();
    return d;
}

// Every tree a run builds beside the destination starts with this name.
std::string WorkPrefix(const fs::path& dest) {
    return "." + dest.filename().string() + ".unpacking";
}

// Removes what earlier runs left beside the destination (their names start
// with prefix). What cannot be removed stays; the new tree then takes a free name.
std::string ClearLeftovers(int parent, const std::string& prefix) {
    for (const auto& name : ListDir(parent, "."))
        if (name == prefix || name.rfind(prefix + "-", 0) == 0) {
            try {
                RemoveAt(parent, name, name);
            } catch (const Failure& f) {
                Report(f);
            }
        }
    for (int i = 0;; ++i) {
        std::string name = i == 0 ? prefix : prefix + "-" + std::to_string(i);
        struct stat st;
        if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) return name;
        if (i > 1000) throw Failure{FC_ERR_WRITE, "no free name for the new tree beside the destination"};
    }
}

int Run(const char* package, const char* dest_folder) {
    if (!package || !*package || !dest_folder || !*dest_folder) {
        Report({FC_ERR_ARGUMENT, "no package or destination"});
        return FC_ERR_ARGUMENT;
    }
    const Faults faults;
    fs::path dest;
    std::string base, work;
    Fd parent;
    try {
        const fs::path d = DestinationPath(dest_folder);
        fs::create_directories(d);
        dest = fs::canonical(d);
        if (dest == dest.root_path()) throw Failure{FC_ERR_ARGUMENT, "destination is the root folder"};
        base = dest.filename().string();
        parent = Fd(::open(dest.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!parent) throw Failure{FC_ERR_WRITE, WithErrno("cannot open " + dest.parent_path().string())};
        // Beside the destination, so the swap stays on one file system; the fixed
        // name lets the next run clear what a killed one left behind.
        work = ClearLeftovers(parent.get(), WorkPrefix(dest));
        if (::mkdirat(parent.get(), work.c_str(), 0755) != 0)
            throw Failure{FC_ERR_WRITE, WithErrno("cannot make " + work)};
    } catch (const Failure& f) {
        Report(f);
        return f.code;
    } catch (const std::exception& e) {
        Report({FC_ERR_WRITE, e.what()});
        return FC_ERR_WRITE;
    }

    int code = FC_OK;
    bool swapped = false;
    try {
        {
            Fd old_tree = OpenDir(parent.get(), base);
            Fd new_tree = OpenDir(parent.get(), work);
            if (!old_tree || !new_tree)
                throw Failure{FC_ERR_WRITE, WithErrno("cannot open " + dest.string())};
            LinkTree(old_tree.get(), new_tree.get(), "");
            faults.At("linked", FC_ERR_WRITE);
            Extract(fs::absolute(package).c_str(), new_tree.get(), faults);
            if (::syncfs(new_tree.get()) != 0)
                throw Failure{FC_ERR_WRITE, WithErrno("cannot flush the new tree")};
            faults.At("synced", FC_ERR_WRITE);
        }
        faults.At("exchange", FC_ERR_COMMIT);
        if (::renameat2(parent.get(), work.c_str(), parent.get(), base.c_str(), RENAME_EXCHANGE) != 0)
            throw Failure{FC_ERR_COMMIT, WithErrno("cannot swap the new tree into " + dest.string())};
        swapped = true;
        faults.At("exchanged", FC_ERR_COMMIT);
        if (::fsync(parent.get()) != 0) throw Failure{FC_ERR_COMMIT, WithErrno("cannot flush the swap")};
        faults.At("committed", FC_ERR_COMMIT);
    } catch (const Failure& f) {
        Report(f);
        code = f.code;
    } catch (const std::exception& e) {
        Report({FC_ERR_INTERNAL, e.what()});
        code = FC_ERR_INTERNAL;
    }
    // The half-built new tree, or after the swap the old one: gone either way,
    // or at the next run when this fails.
    try {
        long removed = 0;
        RemoveAt(parent.get(), work, work, swapped ? &faults : nullptr, &removed);
    } catch (const Failure& f) {
        Report(f);
    }
    return code;
}

// Only the leftovers of earlier runs beside the destination; the destination
// itself is not touched and need not exist.
int Clear(const char* dest_folder) {
    if (!dest_folder || !*dest_folder) return FC_ERR_ARGUMENT;
    try {
        const fs::path d = fs::weakly_canonical(DestinationPath(dest_folder));
        if (d == d.root_path()) return FC_ERR_ARGUMENT;
        Fd parent(::open(d.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!parent) return FC_OK;  // no folder, no leftovers
        ClearLeftovers(parent.get(), WorkPrefix(d));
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
