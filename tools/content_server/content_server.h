#pragma once
// A real HTTPS server on 127.0.0.1 for tests, the benchmark and the player's
// embedded default: it serves files from a folder (and documents set in memory)
// and answers with faults on demand.
//
//   content_server::ContentServer server({.root = dir});
//   server.Start();                        // port 0: the system picks a free one
//   settings.Set("net.ca_bundle", server.CaPemPath().string());
//   url = server.BaseUrl() + "/clientCfg/700vivo";
//
// At Start it makes a CA and a server certificate signed by it (names from
// Options::certificate_names) and writes the CA's PEM to a temporary file whose
// path CaPemPath() reports; Stop (and the destructor) removes it. No key is
// ever written to disk. The server runs its own threads (cpp-httplib's pool);
// every method of this class is safe to call from any thread.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace content_server {

struct Options {
    // Folder served under "/"; empty serves only the documents set with SetContent.
    std::filesystem::path root;
    // subjectAltName entries of the server certificate.
    std::vector<std::string> certificate_names = {"IP:127.0.0.1", "DNS:localhost"};
    // Where the CA's PEM file goes; the system's temporary folder when empty.
    std::filesystem::path temp_dir;
};

enum class Fault {
    NotFound,        // 404
    ServerError,     // 500
    NotModified,     // 304, no body
    DropConnection,  // the connection is closed before any response byte
    Delay,           // waits delay_seconds, then answers normally
    NoDateHeader,    // normal answer without a "Date" header
    BadDateHeader,   // normal answer whose "Date" header does not parse
    NotJson,         // 200 with a body that is not JSON
    TruncatedBody,   // announces the whole length, sends half, closes
    Redirect,        // 302 to `location`
};

struct FaultRule {
    std::string path;     // request path, e.g. "/clientCfg/700vivo"
    bool prefix = false;  // match every path that starts with `path`
    Fault fault = Fault::NotFound;
    double delay_seconds = 0;  // Fault::Delay
    std::string location;      // Fault::Redirect: a path ("/other") or a full URL
    int times = -1;            // how many requests it applies to; -1: until cleared
};

// Shorthands for the rules (designated initialisers that skip fields warn on g++ 12).
FaultRule FaultAt(std::string path, Fault fault, int times = -1);
FaultRule FaultUnder(std::string prefix, Fault fault, int times = -1);
FaultRule DelayAt(std::string path, double seconds, int times = -1);
FaultRule RedirectAt(std::string path, std::string location, int times = -1);

class ContentServer {
  public:
    explicit ContentServer(Options options = {});
    // Serves `root` with the default options.
    explicit ContentServer(std::filesystem::path root);
    ~ContentServer();
    ContentServer(const ContentServer&) = delete;
    ContentServer& operator=(const ContentServer&) = delete;

    // Makes the certificates, binds 127.0.0.1 on a free port and starts
    // serving. Throws std::runtime_error when it cannot.
    void Start();
    // Stops serving (a delayed answer is cut short) and removes the CA file.
    void Stop();
    bool Running() const;

    int Port() const;
    std::string BaseUrl() const;  // "https://127.0.0.1:<port>"
    std::filesystem::path CaPemPath() const;
    std::string CaPem() const;

    // A document served at `path` in place of a file (exact path).
    void SetContent(const std::string& path, std::string body, std::string content_type = "");
    void RemoveContent(const std::string& path);

    // The newest rule that matches a request applies; a rule with a count
    // expires once used up.
    void AddFault(FaultRule rule);
    void ClearFaults();

    // Paths of the requests received so far, in order.
    std::vector<std::string> Requests() const;
    // The same requests' targets as sent: not decoded, with their query.
    std::vector<std::string> RequestTargets() const;
    std::size_t RequestCount(const std::string& path) const;
    void ClearRequests();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Content type by file name: .json, .txt, .xml, .html; .bin and anything else
// as application/octet-stream.
std::string ContentTypeFor(const std::filesystem::path& file);

}  // namespace content_server
