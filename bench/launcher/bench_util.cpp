#include "bench_util.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

extern char** environ;

namespace bench {

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

TempDir::TempDir(const std::string& prefix) {
    std::random_device rd;
    path_ = fs::temp_directory_path() / (prefix + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    fs::create_directories(path_);
}

TempDir::~TempDir() {
    if (keep_) return;
    std::error_code ec;
    fs::remove_all(path_, ec);
}

namespace {

constexpr std::uint64_t kSmallSize = 4096;
constexpr std::uint64_t kFilesPerFolder = 128;

std::uint64_t SplitMix(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// Words with a little randomness between them: deflates about 3:1, like text assets.
void FillText(std::uint8_t* out, std::size_t n, std::uint64_t seed) {
    static const char* const kWords[] = {"sprite ", "atlas ",  "shader ", "mesh ",   "vertex ", "bone ",
                                         "clip ",   "frame ",  "tile ",   "layer ",  "glyph ",  "quest ",
                                         "item ",   "reward ", "dialog ", "scene ",  "light ",  "shadow ",
                                         "normal ", "uv ",     "index ",  "weight ", "curve ",  "key "};
    constexpr std::size_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);
    std::uint64_t state = seed;
    std::size_t i = 0;
    while (i < n) {
        std::uint64_t r = SplitMix(state);
        const char* w = kWords[r % kWordCount];
        for (; *w && i < n; ++w) out[i++] = static_cast<std::uint8_t>(*w);
        // A number now and then, so the dictionary does not repeat exactly.
        if ((r >> 8) % 4 == 0)
            for (int d = 0; d < 3 && i < n; ++d)
                out[i++] = static_cast<std::uint8_t>('0' + (r >> (16 + 4 * d)) % 10);
        if ((r >> 32) % 16 == 0 && i < n) out[i++] = '\n';
    }
}

void FillRandom(std::uint8_t* out, std::size_t n, std::uint64_t seed) {
    std::uint64_t state = seed;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t v = SplitMix(state);
        std::copy_n(reinterpret_cast<const std::uint8_t*>(&v), 8, out + i);
    }
    std::uint64_t v = SplitMix(state);
    for (std::size_t k = 0; i < n; ++i, ++k) out[i] = static_cast<std::uint8_t>(v >> (8 * k));
}

}  // namespace

std::vector<GeneratedFile> Layout(const FileSet& set) {
    std::vector<GeneratedFile> files;
    const std::uint64_t small_bytes = set.total / 8;
    const std::uint64_t small_count = std::max<std::uint64_t>(1, small_bytes / kSmallSize);
    for (std::uint64_t i = 0; i < small_count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "small/d%03llu/f%05llu.bytes",
                      static_cast<unsigned long long>(i / kFilesPerFolder),
                      static_cast<unsigned long long>(i));
        files.push_back({name, kSmallSize});
    }
    const std::uint64_t used = small_count * kSmallSize;
    const std::uint64_t rest = set.total > used ? set.total - used : 0;
    const std::uint64_t large_count = set.total >= 16 * 1024 * 1024 ? 4 : 1;
    for (std::uint64_t i = 0; i < large_count; ++i) {
        std::uint64_t size = rest / large_count + (i + 1 == large_count ? rest % large_count : 0);
        files.push_back({"large/chunk" + std::to_string(i) + ".bundle", size});
    }
    return files;
}

std::vector<std::uint8_t> Content(const FileSet& set, const GeneratedFile& file, std::size_t index) {
    std::vector<std::uint8_t> data(file.size);
    const std::uint64_t seed = 0x5eed0000ull + index;
    if (set.compressible)
        FillText(data.data(), data.size(), seed);
    else
        FillRandom(data.data(), data.size(), seed);
    return data;
}

void WriteFileSet(const fs::path& dir, const FileSet& set) {
    auto files = Layout(set);
    for (std::size_t i = 0; i < files.size(); ++i) {
        fs::path p = dir / files[i].name;
        fs::create_directories(p.parent_path());
        auto data = Content(set, files[i], i);
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        if (!out) throw std::runtime_error("cannot write " + p.string());
    }
}

namespace {

constexpr const char* kHelperFlag = "--bench-measured-child";

// Redirects stdin from /dev/null and stdout and stderr into `log` (when given).
void AddRedirects(posix_spawn_file_actions_t* actions, const fs::path& log) {
    posix_spawn_file_actions_addopen(actions, 0, "/dev/null", O_RDONLY, 0);
    if (!log.empty()) {
        posix_spawn_file_actions_addopen(actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(actions, 1, 2);
    }
}

pid_t SpawnRaw(const std::vector<std::string>& argv, const fs::path& log) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    AddRedirects(&actions, log);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
    return pid;
}

}  // namespace

Child Spawn(const std::vector<std::string>& argv, const fs::path& log, bool measured) {
    Child c;
    c.started = Now();
    if (!measured) {
        c.pid = SpawnRaw(argv, log);
        return c;
    }
    c.rss_file = log.empty() ? fs::temp_directory_path() / ("bench-rss-" + std::to_string(::getpid()))
                             : fs::path(log.string() + ".rss");
    fs::remove(c.rss_file);
    std::vector<std::string> helper = {"/proc/self/exe", kHelperFlag, c.rss_file.string(), log.string()};
    helper.insert(helper.end(), argv.begin(), argv.end());
    c.pid = SpawnRaw(helper, {});
    return c;
}

ChildResult Wait(const Child& child) {
    int status = 0;
    if (::waitpid(child.pid, &status, 0) != child.pid) throw std::runtime_error("waitpid failed");
    ChildResult r;
    r.seconds = Now() - child.started;
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (!child.rss_file.empty()) {
        std::ifstream in(child.rss_file);
        long kib = 0;
        in >> kib;
        r.max_rss_mib = static_cast<double>(kib) / 1024.0;  // ru_maxrss is in KiB on Linux
        std::error_code ec;
        fs::remove(child.rss_file, ec);
    }
    return r;
}

ChildResult Run(const std::vector<std::string>& argv, const fs::path& log, bool measured) {
    return Wait(Spawn(argv, log, measured));
}

// A fresh, small process: its fork starts from its few pages, and the program
// it then runs reports only its own peak.
int ChildMain(int argc, char** argv) {
    if (argc < 5 || std::string_view(argv[1]) != kHelperFlag) return -1;
    const char* rss_file = argv[2];
    const char* log = argv[3];
    pid_t pid = ::fork();
    if (pid < 0) return 126;
    if (pid == 0) {
        if (*log) {
            int fd = ::open(log, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0 || ::dup2(fd, 1) < 0 || ::dup2(fd, 2) < 0) ::_exit(126);
        }
        ::execvp(argv[4], argv + 4);
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) return 126;
    if (FILE* f = std::fopen(rss_file, "w")) {
        std::fprintf(f, "%ld\n", usage.ru_maxrss);
        std::fclose(f);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void Require(const ChildResult& r, const std::string& what, const fs::path& log) {
    if (r.exit_code == 0) return;
    std::cerr << what << " failed (exit " << r.exit_code << ")";
    if (!log.empty()) {
        std::cerr << "; the end of " << log << ":\n";
        std::ifstream in(log);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        for (std::size_t i = lines.size() > 30 ? lines.size() - 30 : 0; i < lines.size(); ++i)
            std::cerr << "  " << lines[i] << "\n";
    }
    std::cerr << std::endl;
    throw std::runtime_error(what + " failed");
}

double Growth::Rate(std::uint64_t size) const {
    if (!complete || completed <= first_seen || size <= first_size) return 0;
    return static_cast<double>(size - first_size) / (completed - first_seen);
}

Growth WatchFile(const fs::path& file, std::uint64_t size, const Child& child, double timeout) {
    Growth g;
    const double deadline = Now() + timeout;
    bool seen = false;
    for (;;) {
        struct stat st {};
        double t = Now();
        if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            auto have = static_cast<std::uint64_t>(st.st_size);
            if (!seen && have > 0) {
                seen = true;
                g.first_seen = t;
                g.first_size = have;
            }
            if (have >= size) {
                g.complete = true;
                g.completed = t;
                return g;
            }
        }
        if (t > deadline) return g;
        // Has the child ended? (WNOWAIT leaves it for Wait to reap.)
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == child.pid)
            return g;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

void FlushDisk() {
    ::sync();
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Min(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

double Max(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

std::string Spread(const std::vector<double>& v, const char* format) {
    auto one = [format](double x) {
        char buf[64];
        std::snprintf(buf, sizeof buf, format, x);
        return std::string(buf);
    };
    return one(Median(v)) + " (min " + one(Min(v)) + ", max " + one(Max(v)) + ")";
}

std::vector<double> Ratios(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> r;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) r.push_back(b[i] > 0 ? a[i] / b[i] : 0);
    return r;
}

}  // namespace bench
