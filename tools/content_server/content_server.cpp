#include "content_server/content_server.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "certificates.h"

namespace content_server {
namespace {

// Uses its own English name tables because strftime would follow the process's locale, while an
// HTTP date must not. tm_wday counts from Sunday = 0 and tm_mon from January = 0, matching the
// tables.
std::string HttpDateNow() {
    static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday], tm.tm_mday,
                  kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

// The accepted sockets of this server (local port `port`), optionally only the
// one whose peer uses `peer_port`. Found through the process's descriptors,
// since the HTTP library does not hand them to request handlers.
std::vector<int> ServerSockets(int port, int peer_port) {
    std::vector<int> out;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return out;
    while (dirent* e = readdir(dir)) {
        char* end = nullptr;
        long fd = std::strtol(e->d_name, &end, 10);
        // Skips "." and "..", which are not numbers.
        if (end == e->d_name || *end) continue;
        sockaddr_in local{}, peer{};
        socklen_t len = sizeof local;
        // Fails for descriptors that are not sockets, such as plain files and the directory being
        // read.
        if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &len) != 0) continue;
        // A client in the same process has the server's port as its peer, not as its local port,
        // so its end of the connection is left alone.
        if (local.sin_family != AF_INET || ntohs(local.sin_port) != port) continue;
        len = sizeof peer;
        // The listening socket has no peer and drops out here, leaving accepted connections.
        if (getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &len) != 0) continue;
        if (peer_port >= 0 && ntohs(peer.sin_port) != peer_port) continue;
        out.push_back(static_cast<int>(fd));
    }
    closedir(dir);
    return out;
}

// Checks whole segments, so "/a..b" passes while "/a/../b" fails. The path must start with a
// slash. This looks at the text alone; Find checks separately where symbolic links lead.
bool SafeRelative(const std::string& path) {
    if (path.empty() || path[0] != '/') return false;
    if (path.find('\0') != std::string::npos || path.find('\\') != std::string::npos) return false;
    size_t start = 1;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string_view seg(path.data() + start, end - start);
        if (seg == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

// Lower-cases the extension first, so "A.JSON" is JSON too. Also used for in-memory documents that
// were set without a type, with the request path as the file name.
std::string ContentTypeFor(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".json") return "application/json";
    if (ext == ".txt") return "text/plain; charset=utf-8";
    if (ext == ".xml") return "application/xml";
    if (ext == ".html" || ext == ".htm") return "text/html; charset=utf-8";
    return "application/octet-stream";
}

// mutex guards stopping, documents, faults, requests and targets. port is set before the listener
// thread starts and cleared after it is joined, so handlers read it without the lock.
struct ContentServer::Impl {
    Options options;
    mutable std::mutex mutex;
    std::condition_variable stop_cv;
    bool stopping = false;
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    int port = 0;
    std::filesystem::path ca_path;
    std::string ca_pem;
    detail::Credentials credentials;

    struct Document {
        std::string body;
        std::string type;
    };
    std::map<std::string, Document> documents;
    std::vector<FaultRule> faults;
    std::vector<std::string> requests;
    std::vector<std::string> targets;

    // Searches from the newest rule to the oldest, so a later rule overrides an earlier one for
    // the same path. A positive times is used up by one per match and the rule is erased when it
    // reaches 0; a negative one never runs out. With times = 2, the first two matching requests
    // get the fault and the third falls through to older rules.
    std::optional<FaultRule> TakeFault(const std::string& path) {
        std::lock_guard lock(mutex);
        for (auto it = faults.rbegin(); it != faults.rend(); ++it) {
            bool match = it->prefix ? path.rfind(it->path, 0) == 0 : path == it->path;
            if (!match || it->times == 0) continue;
            // Copied before the count changes, because the erase below destroys the element.
            FaultRule rule = *it;
            // A reverse iterator's base() points one element further on, so next(it).base() is the
            // forward iterator to this same rule.
            if (it->times > 0 && --it->times == 0) faults.erase(std::next(it).base());
            return rule;
        }
        return std::nullopt;
    }

    // Waits, cut short by Stop. Returns false when the server is stopping.
    bool Sleep(double seconds) {
        std::unique_lock lock(mutex);
        // wait_for returns the predicate's final value, true once stopping is set, hence the
        // negation. The lock is released while waiting, so other requests carry on.
        return !stop_cv.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return stopping; });
    }

    // What a path serves: a document set in memory, or a file under the root.
    struct Source {
        // Serve chooses by whether this is set, not by its length, so an empty document still
        // counts as in memory.
        std::optional<std::string> body;  // in memory
        std::filesystem::path file;       // or on disk
        std::uint64_t size = 0;
        std::string type;
    };

    // A document in memory hides a file of the same path. The body is copied under the lock, so
    // replacing or removing the document later does not disturb an answer in progress. The disk is
    // read after the lock is released.
    std::optional<Source> Find(const std::string& path) {
        {
            std::lock_guard lock(mutex);
            auto it = documents.find(path);
            if (it != documents.end()) {
                Source s;
                s.body = it->second.body;
                s.size = it->second.body.size();
                s.type = it->second.type.empty() ? ContentTypeFor(path) : it->second.type;
                return s;
            }
        }
        if (options.root.empty() || !SafeRelative(path)) return std::nullopt;
        std::error_code ec;
        auto root = std::filesystem::weakly_canonical(options.root, ec);
        if (ec) return std::nullopt;
        // substr(1) drops the leading slash; joining an absolute path would replace root
        // altogether. Canonicalising resolves symbolic links, so the comparison below sees the
        // real location.
        auto full = std::filesystem::weakly_canonical(root / path.substr(1), ec);
        if (ec) return std::nullopt;
        auto rel = full.lexically_relative(root);
        // A link inside the root that leads outside it gives a relative path starting with "..",
        // and is treated as not found.
        if (rel.empty() || *rel.begin() == "..") return std::nullopt;
        if (!std::filesystem::is_regular_file(full, ec)) return std::nullopt;
        Source s;
        s.file = full;
        s.size = std::filesystem::file_size(full, ec);
        if (ec) return std::nullopt;
        s.type = ContentTypeFor(full);
        return s;
    }

    // The full size is declared even when truncating, while the provider fails after half of it.
    // For 1000 bytes the client is promised 1000, receives 500, and then sees the transfer break
    // off.
    static void Serve(const Source& src, httplib::Response& res, bool truncate) {
        std::uint64_t send = truncate ? src.size / 2 : src.size;
        if (src.body) {
            // The provider runs after Handle has returned and src is gone, so it shares ownership
            // of its data. The file stream below is held the same way.
            auto body = std::make_shared<std::string>(*src.body);
            res.set_content_provider(static_cast<size_t>(src.size), src.type,
                                     [body, send](size_t offset, size_t length, httplib::DataSink& sink) {
                                         if (offset >= send) return false;
                                         size_t n = std::min<size_t>(length, send - offset);
                                         sink.write(body->data() + offset, n);
                                         return true;
                                     });
            return;
        }
        auto file = std::make_shared<std::ifstream>(src.file, std::ios::binary);
        res.set_content_provider(
            static_cast<size_t>(src.size), src.type,
            [file, send](size_t offset, size_t length, httplib::DataSink& sink) {
                // Also ends the transfer when the file could not be opened, or when an earlier
                // read hit its end because the file had shrunk.
                if (offset >= send || !*file) return false;
                static constexpr size_t kChunk = 256 * 1024;
                // The library calls again with a higher offset until all is sent: 600 KiB goes out
                // as 256, 256 and 88 KiB.
                size_t n = std::min<size_t>({length, kChunk, static_cast<size_t>(send - offset)});
                std::vector<char> buf(n);
                file->seekg(static_cast<std::streamoff>(offset));
                file->read(buf.data(), static_cast<std::streamsize>(n));
                auto got = static_cast<size_t>(file->gcount());
                if (got == 0) return false;
                sink.write(buf.data(), got);
                return true;
            });
    }

    void Handle(const httplib::Request& req, httplib::Response& res) {
        {
            std::lock_guard lock(mutex);
            // Logged before any fault applies, so dropped and delayed requests count too. Both
            // lists grow under one lock and keep matching indexes.
            requests.push_back(req.path);
            targets.push_back(req.target);
        }
        std::optional<FaultRule> fault = TakeFault(req.path);
        std::optional<Fault> kind;
        if (fault) kind = fault->fault;
        if (kind == Fault::Delay) {
            if (!Sleep(fault->delay_seconds)) return;
            // After the wait the request is answered normally. The delay was its one fault, so no
            // second rule is looked up.
            kind.reset();
        }
        if (kind == Fault::DropConnection) {
            // The peer's port picks out this client's connection. Both directions are shut down
            // but the descriptor stays open, since the HTTP library owns and closes it.
            for (int fd : ServerSockets(port, req.remote_port)) ::shutdown(fd, SHUT_RDWR);
            return;
        }
        // The Date faults change this header only; the request then goes on to the normal answer.
        // The faults below keep a valid date.
        if (kind == Fault::BadDateHeader)
            res.set_header("Date", "not a date");
        else if (kind != Fault::NoDateHeader)
            res.set_header("Date", HttpDateNow());

        if (kind == Fault::NotFound) {
            res.status = 404;
            res.set_content("Not Found", "text/plain");
            return;
        }
        if (kind == Fault::ServerError) {
            res.status = 500;
            res.set_content("Internal Server Error", "text/plain");
            return;
        }
        if (kind == Fault::Redirect) {
            res.status = 302;
            res.set_header("Location", fault->location);
            return;
        }
        if (kind == Fault::NotModified) {
            res.status = 304;
            return;
        }
        if (kind == Fault::NotJson) {
            res.status = 200;
            // Status and content type claim JSON, so only parsing the body reveals the problem.
            res.set_content("<html><body>this is not JSON</body></html>", "application/json");
            return;
        }
        auto src = Find(req.path);
        if (!src) {
            res.status = 404;
            res.set_content("Not Found", "text/plain");
            return;
        }
        res.status = 200;
        Serve(*src, res, kind == Fault::TruncatedBody);
    }
};

// times follows TakeFault: a positive number is a count of requests, a negative one means no
// limit, and 0 never matches.
FaultRule FaultAt(std::string path, Fault fault, int times) {
    FaultRule r;
    r.path = std::move(path);
    r.fault = fault;
    r.times = times;
    return r;
}

// Compares plain leading characters, so "/data" also covers "/database"; end the prefix with a
// slash to mean a directory.
FaultRule FaultUnder(std::string prefix, Fault fault, int times) {
    FaultRule r = FaultAt(std::move(prefix), fault, times);
    r.prefix = true;
    return r;
}

FaultRule DelayAt(std::string path, double seconds, int times) {
    FaultRule r = FaultAt(std::move(path), Fault::Delay, times);
    r.delay_seconds = seconds;
    return r;
}

FaultRule RedirectAt(std::string path, std::string location, int times) {
    FaultRule r = FaultAt(std::move(path), Fault::Redirect, times);
    r.location = std::move(location);
    return r;
}

ContentServer::ContentServer(std::filesystem::path root)
    : ContentServer([&] {
          Options o;
          o.root = std::move(root);
          return o;
      }()) {}

ContentServer::ContentServer(Options options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
}

ContentServer::~ContentServer() {
    Stop();
}

// Does nothing while running. Each start makes a new CA and may get another port, so clients must
// read CaPemPath or CaPem and BaseUrl again after a restart. Throws if a set-up step fails,
// removing the CA file if it was already created.
void ContentServer::Start() {
    if (Running()) return;
    Impl& m = *impl_;
    m.credentials = detail::MakeCredentials(m.options.certificate_names);
    m.ca_pem = m.credentials.ca_pem;

    std::filesystem::path dir =
        m.options.temp_dir.empty() ? std::filesystem::temp_directory_path() : m.options.temp_dir;
    std::string templ = (dir / "dunmoss-content-ca-XXXXXX.pem").string();
    // Replaces the X's in templ with a unique name and creates the file. 4 is the length of the
    // ".pem" suffix to keep.
    int fd = mkstemps(templ.data(), 4);
    if (fd < 0) throw std::runtime_error("content server: cannot create the CA file in " + dir.string());
    bool written = ::write(fd, m.ca_pem.data(), m.ca_pem.size()) == static_cast<ssize_t>(m.ca_pem.size());
    ::close(fd);
    m.ca_path = templ;
    if (!written) {
        std::filesystem::remove(m.ca_path);
        throw std::runtime_error("content server: cannot write the CA file");
    }

    m.server = std::make_unique<httplib::SSLServer>(m.credentials.certificate.get(), m.credentials.key.get());
    if (!m.server->is_valid()) {
        m.server.reset();
        std::filesystem::remove(m.ca_path);
        throw std::runtime_error("content server: TLS set-up failed");
    }
    m.server->set_keep_alive_timeout(5);
    m.server->Get(R"(.*)", [&m](const httplib::Request& req, httplib::Response& res) { m.Handle(req, res); });
    {
        // Reset for a restart; left true from the last Stop, it would make every Delay fault
        // return at once.
        std::lock_guard lock(m.mutex);
        m.stopping = false;
    }
    // Binding happens here rather than on the thread, so the port is known and a failure can be
    // thrown to the caller.
    m.port = m.server->bind_to_any_port("127.0.0.1");
    if (m.port <= 0) {
        m.server.reset();
        std::filesystem::remove(m.ca_path);
        throw std::runtime_error("content server: cannot bind 127.0.0.1");
    }
    httplib::SSLServer* s = m.server.get();
    m.thread = std::thread([s] { s->listen_after_bind(); });
    // Running() reports the listener's own state, so this waits for it to come up, for at most
    // about 500 x 2 ms = 1 s.
    for (int i = 0; i < 500 && !s->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// The order matters: wake delayed handlers, stop accepting, cut open connections, and only then
// join, since the join waits for the handlers. Calling it without a started server does nothing.
void ContentServer::Stop() {
    Impl& m = *impl_;
    if (!m.server) return;
    {
        // Set under the mutex so that a handler between testing the flag and going to sleep cannot
        // miss the notification.
        std::lock_guard lock(m.mutex);
        m.stopping = true;
    }
    m.stop_cv.notify_all();
    m.server->stop();
    // Idle keep-alive connections would hold the workers until they time out.
    for (int fd : ServerSockets(m.port, -1)) ::shutdown(fd, SHUT_RDWR);
    if (m.thread.joinable()) m.thread.join();
    // Only after the join, because the thread uses the server through a raw pointer.
    m.server.reset();
    std::error_code ec;
    // The error_code form does not throw on a file error, which matters because the destructor
    // runs this.
    if (!m.ca_path.empty()) std::filesystem::remove(m.ca_path, ec);
    m.ca_path.clear();
    m.port = 0;
}

bool ContentServer::Running() const {
    return impl_->server && impl_->server->is_running();
}

int ContentServer::Port() const {
    return impl_->port;
}

std::string ContentServer::BaseUrl() const {
    return "https://127.0.0.1:" + std::to_string(impl_->port);
}

std::filesystem::path ContentServer::CaPemPath() const {
    return impl_->ca_path;
}

// Unlike the file, the text stays available after Stop, until the next Start replaces it.
std::string ContentServer::CaPem() const {
    return impl_->ca_pem;
}

// path is compared exactly with the request path, so it needs the leading slash. Setting it again
// replaces the document, and an empty content_type means the type is derived from the extension.
void ContentServer::SetContent(const std::string& path, std::string body, std::string content_type) {
    std::lock_guard lock(impl_->mutex);
    impl_->documents[path] = {std::move(body), std::move(content_type)};
}

// A file of the same path under the root becomes visible again.
void ContentServer::RemoveContent(const std::string& path) {
    std::lock_guard lock(impl_->mutex);
    impl_->documents.erase(path);
}

void ContentServer::AddFault(FaultRule rule) {
    std::lock_guard lock(impl_->mutex);
    impl_->faults.push_back(std::move(rule));
}

// A request that has already taken its fault keeps its copy, so a delay in progress is still
// waited out.
void ContentServer::ClearFaults() {
    std::lock_guard lock(impl_->mutex);
    impl_->faults.clear();
}

std::vector<std::string> ContentServer::Requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

// Targets are as the client sent them, query included, while Requests holds the decoded path
// without it.
std::vector<std::string> ContentServer::RequestTargets() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->targets;
}

std::size_t ContentServer::RequestCount(const std::string& path) const {
    std::lock_guard lock(impl_->mutex);
    return static_cast<std::size_t>(std::count(impl_->requests.begin(), impl_->requests.end(), path));
}

// Clears both logs together to keep their indexes matched.
void ContentServer::ClearRequests() {
    std::lock_guard lock(impl_->mutex);
    impl_->requests.clear();
    impl_->targets.clear();
}

}  // namespace content_server
