#pragma once
// Helpers of the package benchmarks: a temporary work folder, generated
// resource files, child processes with their peak memory, and a watch on a
// file that grows while another process writes it.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

namespace fs = std::filesystem;

constexpr double kMiB = 1024.0 * 1024.0;

// Monotonic clock in seconds.
double Now();

// A fresh folder under the system's temporary folder, removed with its contents.
class TempDir {
  public:
    explicit TempDir(const std::string& prefix);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    void Keep() { keep_ = true; }

  private:
    fs::path path_;
    bool keep_ = false;
};

// What a resource set holds: one eighth of `total` bytes in 4 KiB files spread
// over folders, the rest in a few large files.
struct FileSet {
    std::uint64_t total = 0;
    bool compressible = false;  // text-like data that deflates about 3:1, else random bytes
};

struct GeneratedFile {
    std::string name;  // relative, '/'-separated
    std::uint64_t size = 0;
};

// The layout of a set (names and sizes), the same on every call.
std::vector<GeneratedFile> Layout(const FileSet& set);
// The bytes of one file of a set, the same on every call.
std::vector<std::uint8_t> Content(const FileSet& set, const GeneratedFile& file, std::size_t index);
// Writes the set's files under `dir`.
void WriteFileSet(const fs::path& dir, const FileSet& set);

struct ChildResult {
    int exit_code = -1;  // -1 when killed by a signal
    double seconds = 0;
    double max_rss_mib = 0;  // peak resident size of the child (measured children only)
};

struct Child {
    pid_t pid = 0;
    double started = 0;
    fs::path rss_file;  // measured children: where the helper leaves the peak
};

// Starts a program (found on PATH when the name has no slash) with its output
// (stdout and stderr) into `log`. A measured child runs under a small helper
// process (this program again, see ChildMain): a child started straight from
// here would report this process's peak as its own, since a spawned child
// inherits its parent's high-water mark until it execs.
Child Spawn(const std::vector<std::string>& argv, const fs::path& log, bool measured = false);
// Waits for the child and reports its exit and, when measured, its peak resident size.
ChildResult Wait(const Child& child);
ChildResult Run(const std::vector<std::string>& argv, const fs::path& log, bool measured = false);
// The helper: main() calls it first; it returns -1 unless argv asks for the helper.
int ChildMain(int argc, char** argv);
// Throws when the child failed, after showing the tail of its log.
void Require(const ChildResult& r, const std::string& what, const fs::path& log);

// How a file grew to its final size while a child wrote it.
struct Growth {
    bool complete = false;
    double first_seen = 0;         // when the file was first seen...
    std::uint64_t first_size = 0;  // ...and its size then
    double completed = 0;          // when it reached the size
    // Bytes per second between the first sight and completion.
    double Rate(std::uint64_t size) const;
};

// Polls `file` until it holds `size` bytes, the child ends or `timeout` passes.
Growth WatchFile(const fs::path& file, std::uint64_t size, const Child& child, double timeout);

// Flushes dirty pages so that one run's writes do not slow the next run down.
void FlushDisk();

double Median(std::vector<double> v);
double Min(const std::vector<double>& v);
double Max(const std::vector<double>& v);
// "median (min A, max B)" of the figures, each printed with `format` ("%.2f").
std::string Spread(const std::vector<double>& v, const char* format);
// The figures of a[i] / b[i], round by round.
std::vector<double> Ratios(const std::vector<double>& a, const std::vector<double>& b);

}  // namespace bench
