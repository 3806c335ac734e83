#include "load_probe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string_view>

extern char** environ;

namespace codeload {

namespace {

constexpr auto kProbeTime = std::chrono::seconds(5);
constexpr std::size_t kMaxMessage = 2000;
constexpr int kProbeFd = 3;  // the image's descriptor in the probe
// Descriptors the spawn copies from are moved at least this high first, so no
// copy into 0..3 overwrites another source.
constexpr int kHighFd = 10;

class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
};

class FileActions {
  public:
    FileActions() { ok_ = ::posix_spawn_file_actions_init(&a_) == 0; }
    ~FileActions() {
        if (ok_) ::posix_spawn_file_actions_destroy(&a_);
    }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    bool ok() const { return ok_; }
    posix_spawn_file_actions_t* get() { return &a_; }

  private:
    posix_spawn_file_actions_t a_;
    bool ok_ = false;
};

class SpawnAttr {
  public:
    SpawnAttr() { ok_ = ::posix_spawnattr_init(&a_) == 0; }
    ~SpawnAttr() {
        if (ok_) ::posix_spawnattr_destroy(&a_);
    }
    SpawnAttr(const SpawnAttr&) = delete;
    SpawnAttr& operator=(const SpawnAttr&) = delete;
    bool ok() const { return ok_; }
    posix_spawnattr_t* get() { return &a_; }

  private:
    posix_spawnattr_t a_;
    bool ok_ = false;
};

std::string Errno(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// The last line of what the probe wrote: its own message, or the loader's,
// comes after anything the module's constructors print.
std::string LastLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    const auto nl = text.find_last_of('\n');
    return nl == std::string::npos ? text : text.substr(nl + 1);
}

std::string Describe(int status, const std::string& output) {
    const std::string said = LastLine(output);
    const std::string tail = said.empty() ? "" : ": " + said;
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        const char* name = ::sigdescr_np(sig);
        return "the image ends the process that loads it (signal " + std::to_string(sig) +
               (name ? std::string(", ") + name : "") + ")" + tail;
    }
    const int code = WEXITSTATUS(status);
    const std::string_view mark = kProbeRefusedMark;
    if (code == kProbeRefused && said.starts_with(mark)) return said.substr(mark.size());
    return "the image ends the process that loads it (exit status " + std::to_string(code) + ")" + tail;
}

}  // namespace

std::string ProbePath() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const auto beside = self.parent_path() / "codeload_probe";
        if (::access(beside.c_str(), X_OK) == 0) return beside.string();
    }
#ifdef CODELOAD_PROBE_BUILD_PATH
    if (::access(CODELOAD_PROBE_BUILD_PATH, X_OK) == 0) return CODELOAD_PROBE_BUILD_PATH;
#endif
    return "";
}

std::string ProbeLoad(int fd) {
    const std::string probe = ProbePath();
    if (probe.empty()) return "the load probe codeload_probe is missing beside the program";

    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) return Errno("load probe: pipe");
    Fd read_low(p[0]), write_low(p[1]);
    Fd out(::fcntl(read_low.get(), F_DUPFD_CLOEXEC, kHighFd));
    Fd err(::fcntl(write_low.get(), F_DUPFD_CLOEXEC, kHighFd));
    Fd image(::fcntl(fd, F_DUPFD_CLOEXEC, kHighFd));
    if (out.get() < 0 || err.get() < 0 || image.get() < 0) return Errno("load probe: descriptors");
    ::fcntl(out.get(), F_SETFL, O_NONBLOCK);

    FileActions fa;
    if (!fa.ok() || ::posix_spawn_file_actions_addopen(fa.get(), 0, "/dev/null", O_RDONLY, 0) != 0 ||
        ::posix_spawn_file_actions_addopen(fa.get(), 1, "/dev/null", O_WRONLY, 0) != 0 ||
        ::posix_spawn_file_actions_adddup2(fa.get(), err.get(), 2) != 0 ||
        ::posix_spawn_file_actions_adddup2(fa.get(), image.get(), kProbeFd) != 0 ||
        ::posix_spawn_file_actions_addclosefrom_np(fa.get(), kProbeFd + 1) != 0)
        return "load probe: cannot set up its descriptors";

    // Signals as a fresh process has them, whatever this thread blocks or ignores.
    SpawnAttr attr;
    sigset_t none, all;
    ::sigemptyset(&none);
    ::sigfillset(&all);
    if (!attr.ok() || ::posix_spawnattr_setsigmask(attr.get(), &none) != 0 ||
        ::posix_spawnattr_setsigdefault(attr.get(), &all) != 0 ||
        ::posix_spawnattr_setflags(attr.get(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) != 0)
        return "load probe: cannot set up its signals";

    std::string fd_arg = std::to_string(kProbeFd);
    std::string arg0 = probe;
    char* argv[] = {arg0.data(), fd_arg.data(), nullptr};
    pid_t pid = -1;
    if (int rc = ::posix_spawn(&pid, probe.c_str(), fa.get(), attr.get(), argv, environ); rc != 0)
        return "load probe " + probe + ": " + std::strerror(rc);
    // Only the probe holds the writing end now, so its exit ends the output.
    err.reset();
    write_low.reset();

    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + kProbeTime;
    int status = 0;
    bool exited = false, ended = false;
    for (;;) {
        if (!exited) {
            const pid_t r = ::waitpid(pid, &status, WNOHANG);
            if (r == pid)
                exited = true;
            else if (r < 0 && errno != EINTR)
                return Errno("load probe: wait");
        }
        if (exited && ended) break;
        if (!exited && std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return "the image did not finish loading within " + std::to_string(kProbeTime.count()) +
                   " seconds (load probe stopped)";
        }
        pollfd pfd{out.get(), POLLIN, 0};
        const int n = ::poll(&pfd, 1, exited ? 0 : 20);
        if (n > 0) {
            char buf[512];
            const ssize_t got = ::read(out.get(), buf, sizeof buf);
            if (got > 0) {
                output.append(buf, static_cast<std::size_t>(got));
                if (output.size() > 2 * kMaxMessage) output.erase(0, output.size() - kMaxMessage);
                continue;
            }
            if (got == 0 || (errno != EAGAIN && errno != EINTR)) ended = true;
        } else if (exited) {
            // Nothing more now: whatever the image started may keep the pipe open.
            break;
        }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
    return Describe(status, output);
}

}  // namespace codeload
