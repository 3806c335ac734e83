#pragma once
// nginx from Debian's packages serving a folder over HTTPS on 127.0.0.1, as a
// CDN would: plain static files, its own Date header, sendfile. The test's CA
// and the server certificate are made at start with the openssl command line
// in the server's work folder (removed with it). Runs in the foreground as a
// child process, stopped by its id.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace launcher_test {

class NginxServer {
  public:
    // The nginx binary, or none when it is not installed.
    static std::optional<std::filesystem::path> Find();

    NginxServer(std::filesystem::path nginx, std::filesystem::path root, std::filesystem::path work);
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    // Makes the certificates, starts nginx on a free port and waits until it
    // accepts connections. Throws std::runtime_error when it cannot.
    void Start();
    void Stop();

    int Port() const { return port_; }
    std::string BaseUrl() const { return "https://127.0.0.1:" + std::to_string(port_); }
    std::filesystem::path CaPemPath() const { return work_ / "ca.pem"; }

  private:
    std::filesystem::path nginx_, root_, work_;
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace launcher_test
