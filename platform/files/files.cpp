/*
 * Reads, writes, creates and deletes files and folders through POSIX calls and std::filesystem,
 * and turns failures into a FileError with the path and the system's error code. Truncating and
 * appending writes share WriteWithFlags and WriteAll, and the text functions wrap the byte ones.
 * The delete functions first look at the entry itself with lstat, so a symbolic link is judged as
 * a link and not as its target. Nothing is kept between calls.
 */
#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace files {

namespace fs = std::filesystem;

// The base class is initialised before the members, so the message is built while path is still
// intact; only then is it moved into path_.
FileError::FileError(const std::string& what, fs::path path, std::error_code code)
    : std::runtime_error(what + " '" + path.string() + "': " + code.message()),
      path_(std::move(path)),
      code_(code) {}

namespace {

// err is passed by value, so errno is captured at the call, before building the message can change
// it.
[[noreturn]] void Fail(const char* what, const fs::path& path, int err) {
    throw FileError(what, path, std::error_code(err, std::generic_category()));
}

// Closes on every path out, so an exception never leaks the descriptor.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Close errors matter for writes (a full disk may only show here).
    int Close() {
        int rc = ::close(fd_);
        // Cleared even when close fails, so the destructor cannot close the same number again
        // after another open has reused it.
        fd_ = -1;
        return rc;
    }

  private:
    int fd_;
};

// Larger writes make the kernel take a large page-cache folio per call, fresh
// memory to fault in and clear: 1 MiB writes ran at a fifth of the speed of 64 KiB.
constexpr std::size_t kMaxWrite = 64 * 1024;

// write may accept fewer bytes than asked, so done advances by what was really taken. With full
// writes, 150000 bytes go out as 65536, 65536 and 18928.
void WriteAll(int fd, const fs::path& path, std::span<const std::uint8_t> data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, std::min(kMaxWrite, data.size() - done));
        if (n < 0) {
            // An interrupted call wrote nothing, so the same range is tried again.
            if (errno == EINTR) continue;
            Fail("Cannot write", path, errno);
        }
        done += static_cast<std::size_t>(n);
    }
}

void WriteWithFlags(const fs::path& path, std::span<const std::uint8_t> data, int flags) {
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644));
    if (fd.get() < 0) Fail("Cannot open for writing", path, errno);
    WriteAll(fd.get(), path, data);
    // Closed by hand because the destructor drops the result of close, and a late write error
    // would go unnoticed.
    if (fd.Close() != 0) Fail("Cannot write", path, errno);
}

// False when nothing is there; other failures (no permission on the way) raise.
bool LstatOrMissing(const fs::path& path, struct stat& st) {
    if (::lstat(path.c_str(), &st) == 0) return true;
    // ENOTDIR means a parent in the path is not a folder, so nothing can exist below it.
    if (errno == ENOENT || errno == ENOTDIR) return false;
    Fail("Cannot read", path, errno);
}

}  // namespace

bool FileExists(const fs::path& path) noexcept {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool DirectoryExists(const fs::path& path) noexcept {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// lstat does not follow links, so a link whose target is gone counts as existing here but not in
// FileExists.
bool Exists(const fs::path& path) noexcept {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

Bytes ReadAllBytes(const fs::path& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) Fail("Cannot open", path, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) Fail("Cannot read", path, errno);
    // Opening a folder read-only succeeds on POSIX, so it has to be turned away here.
    if (S_ISDIR(st.st_mode)) Fail("Cannot read", path, EISDIR);
    Bytes out;
    // The size only reserves memory. The loop reads until read returns 0, so a file that grows
    // meanwhile, or one that reports size 0, is still read to its end.
    if (S_ISREG(st.st_mode) && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t buf[64 * 1024];
    for (;;) {
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("Cannot read", path, errno);
        }
        if (n == 0) break;
        out.insert(out.end(), buf, buf + n);
    }
    return out;
}

std::string ReadAllText(const fs::path& path) {
    Bytes b = ReadAllBytes(path);
    return std::string(b.begin(), b.end());
}

std::uintmax_t FileSize(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) Fail("Cannot read", path, errno);
    if (!S_ISREG(st.st_mode)) Fail("Not a file", path, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    return static_cast<std::uintmax_t>(st.st_size);
}

void WriteAllBytes(const fs::path& path, std::span<const std::uint8_t> data) {
    WriteWithFlags(path, data, O_TRUNC);
}

void WriteAllText(const fs::path& path, std::string_view text) {
    WriteAllBytes(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void AppendAllBytes(const fs::path& path, std::span<const std::uint8_t> data) {
    WriteWithFlags(path, data, O_APPEND);
}

void CreateDirectory(const fs::path& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) return;
    fs::create_directories(path, ec);
    if (ec) throw FileError("Cannot create folder", path, ec);
    // A return without an error is not enough: the call succeeds only if a folder is really there.
    if (!fs::is_directory(path, ec)) Fail("Cannot create folder", path, ENOTDIR);
}

void DeleteDirectory(const fs::path& path) {
    struct stat st {};
    if (!LstatOrMissing(path, st)) return;
    // A link to a folder is refused here too, so the contents of its target stay untouched.
    if (!S_ISDIR(st.st_mode)) Fail("Not a folder", path, ENOTDIR);
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec) throw FileError("Cannot delete folder", path, ec);
}

void DeleteFile(const fs::path& path) {
    struct stat st {};
    if (!LstatOrMissing(path, st)) return;
    if (S_ISDIR(st.st_mode)) Fail("Is a folder", path, EISDIR);
    // ENOENT is accepted because the file may vanish between the lstat and the unlink, and the
    // wanted result is reached anyway.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) Fail("Cannot delete", path, errno);
}

}  // namespace files
