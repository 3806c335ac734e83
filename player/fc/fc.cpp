#include "fc.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <locale.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kVersionFile = "Update.ver";
constexpr std::size_t kReadBlock = 1 << 20;

struct Failure {
    int code;
    std::string message;
};

void Report(const Failure& f) {
    std::fprintf(stderr, "fc: %s (%d)\n", f.message.c_str(), f.code);
}

struct ReadCloser {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteCloser {
    void operator()(archive* a) const { archive_write_free(a); }
};

// The entry's name as a path below the destination, or nullopt when it is
// unsafe. An empty result means the destination itself ("./").
std::optional<fs::path> SafeRelative(const char* name) {
    if (!name || !*name) return std::nullopt;
    std::string_view n(name);
    if (n.front() == '/') return std::nullopt;
    for (unsigned char c : n)
        if (c < 0x20 || c == 0x7f || c == '\\') return std::nullopt;
    fs::path out;
    std::size_t pos = 0;
    while (pos <= n.size()) {
        std::size_t end = n.find('/', pos);
        if (end == std::string_view::npos) end = n.size();
        std::string_view part = n.substr(pos, end - pos);
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") out /= std::string(part);
        pos = end + 1;
    }
    return out;
}

bool IsDir(const fs::path& p, std::error_code& ec) {
    return fs::is_directory(fs::symlink_status(p, ec));
}

// Moves src (in the staging folder) onto dst, replacing what is there. Folders
// that exist on both sides are merged; a link at dst is replaced, never followed.
void MoveInto(const fs::path& src, const fs::path& dst) {
    std::error_code ec;
    auto dst_status = fs::symlink_status(dst, ec);
    bool dst_exists = fs::exists(dst_status);
    bool src_dir = IsDir(src, ec);
    if (dst_exists) {
        bool dst_dir = fs::is_directory(dst_status);
        if (src_dir && dst_dir) {
            for (const auto& child : fs::directory_iterator(src))
                MoveInto(child.path(), dst / child.path().filename());
            return;
        }
        if (dst_dir || src_dir) fs::remove_all(dst);  // a file replaces a folder and the other way round
    }
    fs::rename(src, dst);
}

void SyncPath(const fs::path& p, int flags) {
    int fd = ::open(p.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        throw fs::filesystem_error("cannot open to flush", p,
                                   std::error_code(errno, std::generic_category()));
    int rc = ::fsync(fd);
    int err = errno;
    ::close(fd);
    if (rc != 0) throw fs::filesystem_error("cannot flush", p, std::error_code(err, std::generic_category()));
}

std::string ArchiveMessage(archive* a, const char* fallback) {
    const char* s = archive_error_string(a);
    return s ? s : fallback;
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

// Unpacks every entry of the package into the current folder; throws Failure.
void ExtractHere(const char* package) {
    Utf8Locale utf8;
    std::unique_ptr<archive, ReadCloser> in(archive_read_new());
    std::unique_ptr<archive, WriteCloser> out(archive_write_disk_new());
    if (!in || !out) throw Failure{FC_ERR_INTERNAL, "out of memory"};
    // The central directory is authoritative: it is what other zip readers list.
    archive_read_support_format_zip_seekable(in.get());
    // Names are checked by us as well; the flags still refuse anything that would
    // climb out, start at the root or go through a link.
    archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                  ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                  ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS);

    // A file that opens but does not read as a zip is a damaged package, not a missing one.
    if (int fd = ::open(package, O_RDONLY | O_CLOEXEC); fd < 0)
        throw Failure{FC_ERR_OPEN,
                      "cannot open package " + std::string(package) + ": " + std::strerror(errno)};
    else
        ::close(fd);
    if (archive_read_open_filename(in.get(), package, kReadBlock) != ARCHIVE_OK)
        throw Failure{FC_ERR_READ, "damaged package " + std::string(package) + ": " +
                                       ArchiveMessage(in.get(), "open failed")};
    for (;;) {
        archive_entry* entry = nullptr;
        int r = archive_read_next_header(in.get(), &entry);
        if (r == ARCHIVE_EOF) break;
        if (r != ARCHIVE_OK)
            throw Failure{FC_ERR_READ, "damaged package: " + ArchiveMessage(in.get(), "bad header")};

        const char* name = archive_entry_pathname_utf8(entry);
        if (!name) name = archive_entry_pathname(entry);
        std::string shown = name ? name : "(no name)";
        auto rel = SafeRelative(name);
        if (!rel) throw Failure{FC_ERR_UNSAFE, "refused entry name '" + shown + "'"};
        auto type = archive_entry_filetype(entry);
        if (archive_entry_hardlink(entry) || archive_entry_symlink(entry) ||
            (type != AE_IFREG && type != AE_IFDIR))
            throw Failure{FC_ERR_UNSAFE, "refused entry '" + shown + "': not a plain file or folder"};
        if (rel->empty()) {
            if (type == AE_IFDIR) continue;  // "./": the destination itself
            throw Failure{FC_ERR_UNSAFE, "refused entry name '" + shown + "'"};
        }

        archive_entry_set_pathname(entry, rel->c_str());
        archive_entry_set_perm(entry, type == AE_IFDIR ? 0755 : 0644);
        if (archive_write_header(out.get(), entry) < ARCHIVE_WARN)
            throw Failure{FC_ERR_WRITE,
                          "cannot create '" + shown + "': " + ArchiveMessage(out.get(), "write failed")};
        if (type == AE_IFREG) {
            for (;;) {
                const void* buf = nullptr;
                size_t size = 0;
                la_int64_t offset = 0;
                r = archive_read_data_block(in.get(), &buf, &size, &offset);
                if (r == ARCHIVE_EOF) break;
                if (r != ARCHIVE_OK)
                    throw Failure{FC_ERR_READ,
                                  "damaged entry '" + shown + "': " + ArchiveMessage(in.get(), "bad data")};
                if (archive_write_data_block(out.get(), buf, size, offset) != ARCHIVE_OK)
                    throw Failure{FC_ERR_WRITE, "cannot write '" + shown +
                                                    "': " + ArchiveMessage(out.get(), "write failed")};
            }
        }
        if (archive_write_finish_entry(out.get()) < ARCHIVE_WARN)
            throw Failure{FC_ERR_WRITE,
                          "cannot finish '" + shown + "': " + ArchiveMessage(out.get(), "write failed")};
    }
    if (archive_write_close(out.get()) < ARCHIVE_WARN)
        throw Failure{FC_ERR_WRITE, "cannot finish unpacking: " + ArchiveMessage(out.get(), "write failed")};
}

// libarchive resolves entry names against the current folder, and its
// NOABSOLUTEPATHS check would refuse an absolute staging prefix. So the unpack
// runs on a thread of its own with a private current folder (unshare of the
// file-system context), set to the staging folder; the caller's current folder
// never changes. The caller waits for it.
void Extract(const std::string& package, const fs::path& staging) {
    std::exception_ptr error;
    std::thread worker([&] {
        try {
            if (::unshare(CLONE_FS) != 0 || ::chdir(staging.c_str()) != 0)
                throw Failure{FC_ERR_INTERNAL,
                              std::string("cannot enter the staging folder: ") + std::strerror(errno)};
            ExtractHere(package.c_str());
        } catch (...) {
            error = std::current_exception();
        }
    });
    worker.join();
    if (error) std::rethrow_exception(error);
}

// Moves the staged files into the destination, the version file last and flushed.
void Commit(const fs::path& staging, const fs::path& dest) {
    std::vector<fs::path> top;
    for (const auto& e : fs::directory_iterator(staging)) top.push_back(e.path());
    std::optional<fs::path> version;
    for (const auto& p : top) {
        if (p.filename() == kVersionFile) {
            version = p;
            continue;
        }
        MoveInto(p, dest / p.filename());
    }
    if (version) {
        std::error_code ec;
        if (fs::is_regular_file(fs::symlink_status(*version, ec))) SyncPath(*version, O_RDONLY);
        MoveInto(*version, dest / kVersionFile);
        SyncPath(dest, O_RDONLY | O_DIRECTORY);
    }
}

int Run(const char* package, const char* dest_folder) {
    if (!package || !*package || !dest_folder || !*dest_folder) {
        Report({FC_ERR_ARGUMENT, "no package or destination"});
        return FC_ERR_ARGUMENT;
    }
    fs::path dest;
    fs::path staging;
    try {
        fs::path d = fs::path(dest_folder).lexically_normal();
        if (d.has_filename() == false && d.has_parent_path()) d = d.parent_path();
        fs::create_directories(d);
        dest = fs::canonical(d);
        if (dest == dest.root_path()) throw Failure{FC_ERR_ARGUMENT, "destination is the root folder"};
        // Beside the destination, so the moves stay on one file system; the fixed
        // name lets the next run clear what a killed one left behind.
        staging = dest.parent_path() / ("." + dest.filename().string() + ".unpacking");
        fs::remove_all(staging);
        fs::create_directory(staging);
    } catch (const Failure& f) {
        Report(f);
        return f.code;
    } catch (const std::exception& e) {
        Report({FC_ERR_WRITE, e.what()});
        return FC_ERR_WRITE;
    }

    int code = FC_OK;
    try {
        Extract(fs::absolute(package).string(), staging);
        try {
            Commit(staging, dest);
        } catch (const std::exception& e) {
            throw Failure{FC_ERR_COMMIT, std::string("cannot move into place: ") + e.what()};
        }
    } catch (const Failure& f) {
        Report(f);
        code = f.code;
    } catch (const std::exception& e) {
        Report({FC_ERR_INTERNAL, e.what()});
        code = FC_ERR_INTERNAL;
    }
    std::error_code ec;
    fs::remove_all(staging, ec);
    return code;
}

}  // namespace

extern "C" int TOOLUnCompress(const char* package_path, const char* dest_folder) {
    try {
        return Run(package_path, dest_folder);
    } catch (...) {
        return FC_ERR_INTERNAL;
    }
}
