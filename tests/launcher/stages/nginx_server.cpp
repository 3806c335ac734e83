/*
 * Makes short-lived certificates with openssl, writes an nginx configuration around them and runs
 * nginx as a direct child process. Start goes strictly in order, since each step feeds the next:
 * certificates, port, configuration, spawn, then polling until a connection succeeds. The child's
 * process id links Start to Stop: a positive value means there is a process to end, and -1 means
 * there is none. The destructor goes through Stop as well, so the child does not outlive the
 * object.
 */
#include "nginx_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace launcher_test {
namespace {

namespace fs = std::filesystem;

// Keeps spaces and shell characters in a path literal: /tmp/a b becomes '/tmp/a b'. The path
// itself must not contain a single quote.
std::string Quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

void Run(const std::string& command) {
    // The command's output is discarded, so the exception carries the command text to show which
    // step failed.
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
        throw std::runtime_error("command failed: " + command);
}

// A port that was free a moment ago (nginx cannot report one it chose itself).
int FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("socket");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The port in addr is still zero here, which makes the kernel pick an unused one; getsockname
    // then writes the chosen port back into addr.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        throw std::runtime_error("no free port");
    }
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Only the TCP handshake is tried, not TLS, so true means that something listens on the port and
// says nothing about the certificate.
bool Accepts(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

std::optional<fs::path> NginxServer::Find() {
    // The first executable candidate wins; PATH is not searched.
    for (const char* p : {"/usr/sbin/nginx", "/usr/bin/nginx", "/usr/local/sbin/nginx"})
        if (::access(p, X_OK) == 0) return fs::path(p);
    return std::nullopt;
}

NginxServer::NginxServer(fs::path nginx, fs::path root, fs::path work)
    : nginx_(std::move(nginx)), root_(std::move(root)), work_(std::move(work)) {}

NginxServer::~NginxServer() {
    Stop();
}

void NginxServer::Start() {
    // nginx creates only the last level of its temp paths, so their common parent has to exist
    // before it starts.
    fs::create_directories(work_ / "temp");
    // A CA and a server certificate for 127.0.0.1 signed by it.
    std::ofstream(work_ / "leaf.ext") << "subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                                      << "basicConstraints=CA:FALSE\n"
                                      << "keyUsage=digitalSignature\n"
                                      << "extendedKeyUsage=serverAuth\n";
    // -nodes leaves the private keys unencrypted, so neither openssl nor nginx stops to ask for a
    // passphrase.
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    Run("openssl req -x509" + ec + " -keyout " + Quoted(work_ / "ca.key") + " -out " + Quoted(CaPemPath()) +
        " -days 1 -subj /CN=launcher-test-ca");
    Run("openssl req" + ec + " -keyout " + Quoted(work_ / "leaf.key") + " -out " +
        Quoted(work_ / "leaf.csr") + " -subj /CN=127.0.0.1");
    Run("openssl x509 -req -in " + Quoted(work_ / "leaf.csr") + " -CA " + Quoted(CaPemPath()) + " -CAkey " +
        Quoted(work_ / "ca.key") + " -CAcreateserial -days 1 -extfile " + Quoted(work_ / "leaf.ext") +
        " -out " + Quoted(work_ / "leaf.pem"));

    port_ = FreePort();
    const std::string w = work_.string();
    // With the daemon and master process off, nginx stays in the one process that is spawned
    // below, so pid_ is the server itself and can be signalled and waited for.
    std::ofstream(work_ / "nginx.conf") << "daemon off;\n"
                                        << "master_process off;\n"
                                        << "pid " << w << "/nginx.pid;\n"
                                        << "error_log " << w << "/error.log warn;\n"
                                        << "events { worker_connections 64; }\n"
                                        << "http {\n"
                                        << "  access_log off;\n"
                                        << "  default_type application/octet-stream;\n"
                                        << "  sendfile on;\n"
                                        << "  client_body_temp_path " << w << "/temp/body;\n"
                                        << "  proxy_temp_path " << w << "/temp/proxy;\n"
                                        << "  fastcgi_temp_path " << w << "/temp/fastcgi;\n"
                                        << "  uwsgi_temp_path " << w << "/temp/uwsgi;\n"
                                        << "  scgi_temp_path " << w << "/temp/scgi;\n"
                                        << "  server {\n"
                                        << "    listen 127.0.0.1:" << port_ << " ssl;\n"
                                        << "    ssl_certificate " << w << "/leaf.pem;\n"
                                        << "    ssl_certificate_key " << w << "/leaf.key;\n"
                                        << "    root " << root_.string() << ";\n"
                                        << "    location / { }\n"
                                        << "  }\n"
                                        << "}\n";

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (work_ / "stdout.log").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Comes after the open of descriptor 1, so that stderr lands in the same log file.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<std::string> args = {nginx_.string(), "-p", w, "-c", (work_ / "nginx.conf").string()};
    std::vector<char*> argv;
    // argv only points into the strings of args, so args must stay unchanged until the spawn
    // returns.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int rc = posix_spawn(&pid_, nginx_.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        // After a failed spawn the id is not meaningful; -1 keeps Stop from signalling it.
        pid_ = -1;
        throw std::runtime_error("cannot start nginx");
    }
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         std::chrono::steady_clock::now() < until;) {
        if (Accepts(port_)) return;
        int status = 0;
        // WNOHANG gives 0 while the child runs and its id once it has exited. That call also reaps
        // it, so pid_ is cleared before the throw, as the id may be reused.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("nginx stopped at start; see " + w + "/error.log");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Stop();
    throw std::runtime_error("nginx does not accept connections");
}

void NginxServer::Stop() {
    // Makes repeated calls harmless, and keeps kill from getting 0 or -1, which address groups of
    // processes instead of one.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    // Waits without a time limit, so the child has exited and is reaped when Stop returns.
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

}  // namespace launcher_test
