/*
 * Runs HTTP GETs on one libcurl multi handle per service, driven by the engine's frames. Send
 * creates a Transfer and Start configures it and puts it into the multi; Perform lets libcurl run,
 * and its callbacks only collect data into the Transfer. Deliver then copies the outcome into the
 * HttpRequest or WebRequest and calls the user's handlers. A request and its Transfer point at
 * each other until delivery or the service's end breaks the link. Streamed bodies go through a
 * bounded ring that pauses the transfer when full, while other bodies are kept in memory up to a
 * cap. There is no locking around the transfers, so sending, aborting and frames belong on one
 * thread.
 */
#include "net/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "settings/settings.h"
#include "tls_verify.h"

namespace net {
namespace {

constexpr long long kDefaultMaxBodyBytes = 16LL * 1024 * 1024;
constexpr long long kDefaultMaxRedirects = 10;
constexpr double kDefaultConnectTimeout = 20;
constexpr double kDefaultStallTimeout = 60;
// Never less than this much room for a streamed body, so that one write of
// libcurl always fits however small the fragments are.
constexpr size_t kMinStreamBuffer = 4 * CURL_MAX_WRITE_SIZE;
// Share of a frame that the service may spend inside the frame moving data that
// keeps arriving: a fast stream fills its fragments in a fraction of a frame.
constexpr double kFramePumpShare = 0.75;
// Milliseconds that OnFrame waits for more data once a read has brought nothing.
constexpr int kFramePumpPatienceMs = 1;

// Running services in order of construction. Current takes the last one, and Abort searches them
// all for its transfer.
std::vector<HttpService*>& Services() {
    static std::vector<HttpService*> services;
    return services;
}

// If the initialisation throws, call_once does not count it as done, and the next service tries
// again.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw std::runtime_error("curl_global_init failed");
    });
}

// Fallback for responses without a reason phrase, which HTTP/2 does not send at all. An unlisted
// status gives an empty string, not null, so callers can build text from it.
const char* StandardReason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 202:
            return "Accepted";
        case 204:
            return "No Content";
        case 206:
            return "Partial Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 304:
            return "Not Modified";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 408:
            return "Request Timeout";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        default:
            return "";
    }
}

// Returns a view into the argument, so the result must not outlive it. Line ends are cut at the
// back because libcurl passes header lines with their CR and LF.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// The scheme of a URL that libcurl can parse, "" otherwise; http and https only
// are accepted by the clients.
std::string ValidScheme(const std::string& url, std::string* why) {
    CURLU* u = curl_url();
    if (!u) {
        *why = "out of memory";
        return {};
    }
    std::string scheme;
    // With flags 0 libcurl does not guess a scheme, so "example.com/a" is refused here rather than
    // treated as http.
    CURLUcode rc = curl_url_set(u, CURLUPART_URL, url.c_str(), 0);
    if (rc != CURLUE_OK) {
        *why = std::string("invalid URL \"") + url + "\": " + curl_url_strerror(rc);
    } else {
        // Both start as null because curl_url_get may fail, and curl_free accepts null.
        char* s = nullptr;
        char* h = nullptr;
        if (curl_url_get(u, CURLUPART_SCHEME, &s, 0) == CURLUE_OK && s) scheme = s;
        bool has_host = curl_url_get(u, CURLUPART_HOST, &h, 0) == CURLUE_OK && h && *h;
        curl_free(s);
        curl_free(h);
        if (scheme != "http" && scheme != "https") {
            *why = "unsupported URL scheme in \"" + url + "\"";
            scheme.clear();
        } else if (!has_host) {
            *why = "invalid URL \"" + url + "\": no host";
            scheme.clear();
        }
    }
    curl_url_cleanup(u);
    return scheme;
}

}  // namespace

namespace detail {

// One request in flight: the curl handle, what the curl callbacks collected, and
// the front object that hears about it. The curl callbacks only collect; the
// service hands everything to the front object inside a frame.
struct Transfer {
    CURL* easy = nullptr;
    curl_slist* request_headers = nullptr;
    std::shared_ptr<HttpRequest> http;
    std::shared_ptr<WebRequest> web;
    bool streaming = false;  // HttpRequest with a streaming handler
    size_t fragment_size = 64 * 1024;
    size_t max_body = static_cast<size_t>(kDefaultMaxBodyBytes);

    // Filled by the curl callbacks.
    int status = 0;
    std::string reason;
    HttpHeaders headers;
    bool in_body = false;            // the final response's body has started
    bool stream_body = false;        // that body goes to the streaming handler
    std::vector<std::uint8_t> body;  // a body kept in memory
    // A streamed body passes through one ring of a few fragments, made once and
    // reused: fragments start at multiples of the fragment size, so none wraps.
    // When it is full the transfer is paused until the next frame hands it over.
    std::vector<std::uint8_t> ring;
    std::uint64_t ring_in = 0;   // bytes received into the ring
    std::uint64_t ring_out = 0;  // bytes handed over
    bool paused = false;
    std::uint64_t received = 0;  // body bytes taken from libcurl
    bool over_cap = false;
    char errbuf[CURL_ERROR_SIZE] = {};

    // Completion.
    bool in_multi = false;
    bool done = false;
    CURLcode result = CURLE_OK;
    bool aborted = false;
    std::string failure;  // failed before it was sent (bad URL)

    // Delivery bookkeeping.
    bool headers_delivered = false;
    std::int64_t reported_downloaded = -1;
    std::int64_t reported_length = -1;

    // The handle goes first, since it refers to the header list without owning a copy. By now the
    // handle must have been taken out of the multi.
    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        if (request_headers) curl_slist_free_all(request_headers);
    }

    // Both counters only grow and are reduced modulo the ring size on access, so a full ring and
    // an empty one stay distinguishable.
    size_t Pending() const { return static_cast<size_t>(ring_in - ring_out); }

    // Rounds the minimum room up to whole fragments. With CURL_MAX_WRITE_SIZE at 16384 the minimum
    // is 65536, so fragments of 1000 bytes need at least 66 of them, 66000 bytes. The fragment
    // size must not be 0.
    size_t RingSize() const {
        size_t fragments = std::max(HttpService::kStreamFragmentsHeld,
                                    (kMinStreamBuffer + fragment_size - 1) / fragment_size);
        return fragments * fragment_size;
    }

    // False when the ring has no room for the whole piece (libcurl then keeps it).
    bool TakeStreamed(const std::uint8_t* data, size_t len) {
        // Allocated with the first streamed piece, so a request whose body is not streamed has no
        // ring.
        if (ring.empty()) ring.resize(RingSize());
        // Taking only part of a piece is not possible, because libcurl repeats the whole piece
        // after a pause. Growing below is allowed only when nothing is pending, since resizing
        // changes where the counters point.
        if (len > ring.size() - Pending()) {
            if (Pending() > 0) return false;
            // A piece larger than the whole ring: grow it, in whole fragments.
            ring.resize((len + fragment_size - 1) / fragment_size * fragment_size);
        }
        size_t at = static_cast<size_t>(ring_in % ring.size());
        // Splits the copy at the end of the ring: with size 8, position 6 and 4 bytes, two go to
        // the end and two to the start.
        size_t first = std::min(len, ring.size() - at);
        std::copy_n(data, first, ring.data() + at);
        std::copy_n(data + first, len - first, ring.data());
        ring_in += len;
        return true;
    }

    // Called by libcurl once per header line. Returning anything but the full length would end the
    // transfer.
    static size_t OnHeader(char* buffer, size_t size, size_t n, void* user) {
        auto* t = static_cast<Transfer*>(user);
        size_t len = size * n;
        std::string_view line(buffer, len);
        if (line.rfind("HTTP/", 0) == 0) {
            // A new response (after a redirect or an interim 1xx): start over.
            t->headers.Clear();
            t->status = 0;
            t->reason.clear();
            auto sp = line.find(' ');
            if (sp != std::string_view::npos) {
                // For "HTTP/1.1 404 Not Found" the rest is "404 Not Found": three digits give the
                // status, and the reason starts at offset 4. A line that ends after the digits
                // leaves the reason empty.
                auto rest = line.substr(sp + 1);
                t->status = std::atoi(std::string(rest.substr(0, 3)).c_str());
                t->reason = rest.size() > 4 ? std::string(Trim(rest.substr(4))) : std::string();
            }
            return len;
        }
        if (t->in_body) return len;  // trailers
        auto trimmed = Trim(line);
        auto colon = trimmed.find(':');
        if (!trimmed.empty() && colon != std::string_view::npos && colon > 0)
            t->headers.Add(std::string(Trim(trimmed.substr(0, colon))),
                           std::string(Trim(trimmed.substr(colon + 1))));
        return len;
    }

    static size_t OnWrite(char* data, size_t size, size_t n, void* user) {
        auto* t = static_cast<Transfer*>(user);
        size_t len = size * n;
        // The first body piece fixes where the whole body goes. Only 2xx and 304 reach the
        // streaming handler; the body of a 404 is kept in memory, under the cap, even for a
        // streaming request.
        if (!t->in_body) {
            t->in_body = true;
            t->stream_body = t->streaming && ((t->status >= 200 && t->status <= 299) || t->status == 304);
        }
        auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
        if (t->stream_body) {
            // Nothing of a refused piece is stored or counted, because libcurl passes the same
            // bytes again after the pause.
            if (!t->TakeStreamed(bytes, len)) {
                t->paused = true;
                return CURL_WRITEFUNC_PAUSE;
            }
        } else {
            if (t->body.size() + len > t->max_body) {
                t->over_cap = true;
                return 0;  // ends the transfer with a write error
            }
            t->body.insert(t->body.end(), bytes, bytes + len);
        }
        t->received += len;
        return len;
    }

    // An unknown length, which libcurl gives as -1, is reported as 0.
    std::int64_t ContentLength() const {
        curl_off_t cl = -1;
        if (easy) curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &cl);
        return cl > 0 ? static_cast<std::int64_t>(cl) : 0;
    }

    // The cap is tested before libcurl's own text, which would only speak of a failed write. The
    // error buffer starts out zeroed, so an empty one falls through to the general text for the
    // code.
    std::string FailureText() const {
        if (!failure.empty()) return failure;
        if (over_cap || result == CURLE_FILESIZE_EXCEEDED)
            return "response body larger than " + std::to_string(max_body) + " bytes";
        if (errbuf[0]) return errbuf;
        return curl_easy_strerror(result);
    }

    bool Succeeded() const { return failure.empty() && !aborted && result == CURLE_OK && !over_cap; }

    // libcurl's text for what went wrong, with its short name when the detail left it out.
    std::string Cause() const {
        std::string text = FailureText();
        if (failure.empty() && !over_cap && result != CURLE_OK) {
            std::string name = curl_easy_strerror(result);
            if (text.find(name) == std::string::npos) text += " (" + name + ")";
        }
        return text;
    }
};

// One line per failed attempt, so a team can tell a refused port from an
// untrusted certificate or a wrong path. Headers and query values stay out.
void LogFailedAttempt(const std::string& url, const std::string& cause) {
    engine::Debug::LogWarning("HTTP GET " + UrlForLog(url) + " failed: " + cause);
}

}  // namespace detail

using detail::Transfer;

struct HttpService::Impl {
    engine::Engine* engine = nullptr;
    CURLM* multi = nullptr;
    // Includes transfers that are done but not yet delivered. This list also keeps alive the
    // objects that libcurl knows only by raw pointer.
    std::vector<std::shared_ptr<Transfer>> active;  // sent and not yet called back
    std::uint64_t handed_over = 0;                  // streamed bytes given to the handlers

    bool AnyInMulti() const {
        return std::any_of(active.begin(), active.end(), [](auto& t) { return t->in_multi; });
    }

    // In the multi and not paused: libcurl reads its socket.
    bool AnyReading() const {
        return std::any_of(active.begin(), active.end(), [](auto& t) { return t->in_multi && !t->paused; });
    }

    std::uint64_t Received() const {
        std::uint64_t n = 0;
        for (auto& t : active) n += t->received;
        return n;
    }

    // Moves the transfers on; returns the body bytes that arrived.
    std::uint64_t Perform() {
        if (!AnyInMulti()) return 0;
        // The list of active transfers does not change during this function, so the difference of
        // the two sums is exactly what OnWrite accepted.
        const std::uint64_t before = Received();
        int running = 0;
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* m = curl_multi_info_read(multi, &queued)) {
            if (m->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &t);
            // Copied before the handle is removed, because removing it invalidates the message.
            CURLcode result = m->data.result;
            curl_multi_remove_handle(multi, m->easy_handle);
            if (t) {
                t->in_multi = false;
                t->done = true;
                t->result = result;
            }
        }
        return Received() - before;
    }

    // Takes the handle out of the multi but does not free it, so delivery can still ask it for the
    // response code. It is freed with the Transfer.
    void Stop(Transfer& t) {
        if (t.in_multi) {
            curl_multi_remove_handle(multi, t.easy);
            t.in_multi = false;
        }
    }

    // Only marks the transfer; the handlers hear of it at the next Deliver, not inside the
    // caller's Abort. A transfer that is already done keeps its result.
    void Abort(Transfer& t) {
        if (t.done) return;
        Stop(t);
        t.done = true;
        t.aborted = true;
    }

    void Start(const std::shared_ptr<Transfer>& t, const std::string& url, double timeout_seconds,
               const std::vector<HttpHeader>& extra_headers) {
        // Listed before anything can fail, so a bad URL is reported through Deliver like any other
        // failure and no handler runs inside Send.
        active.push_back(t);
        std::string why;
        std::string scheme = ValidScheme(url, &why);
        if (scheme.empty()) {
            t->failure = why;
            t->done = true;
            return;
        }
        auto& s = settings::Settings::Instance();
        t->max_body =
            static_cast<size_t>(std::max(0LL, s.GetInt("net.max_body_bytes", kDefaultMaxBodyBytes)));
        long redirects = static_cast<long>(s.GetInt("net.max_redirects", kDefaultMaxRedirects));
        double connect = s.GetDouble("net.connect_timeout_seconds", kDefaultConnectTimeout);
        double stall = s.GetDouble("net.stall_timeout_seconds", kDefaultStallTimeout);
        std::string ca = s.GetString("net.ca_bundle", "");

        t->easy = curl_easy_init();
        if (!t->easy) {
            t->failure = "could not create a transfer";
            t->done = true;
            return;
        }
        CURL* e = t->easy;
        // Lets Perform find the Transfer from a bare curl handle. The pointer is raw, so the
        // Transfer must stay in the active list while its handle is in the multi.
        curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
        curl_easy_setopt(e, CURLOPT_URL, url.c_str());
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errbuf);
        // Keeps libcurl from using signals for timeouts, which does not work well with several
        // threads.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        // A request that starts on https follows redirects to https only; one that starts on http
        // may go to either.
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, scheme == "https" ? "https" : "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, redirects > 0 ? 1L : 0L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, std::max(0L, redirects));
        // Checks the chain against the CA bundle; the value 2 on the next line also requires the
        // certificate to name the host.
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!ca.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, ca.c_str());
        curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &detail::InstallServerCertificateCheck);
        // Every new connection makes a full handshake, so the current check is asked.
        curl_easy_setopt(e, CURLOPT_SSL_SESSIONID_CACHE, 0L);
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::OnWrite);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
        // With a setting of 0 or less libcurl's own connect timeout stays in force.
        if (connect > 0) curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect * 1000));
        if (timeout_seconds > 0)
            curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_seconds * 1000));
        if (stall > 0) {
            // Ends a transfer that stays below one byte per second for the given time. libcurl
            // takes whole seconds and reads 0 as off, so 0.5 is rounded up to 1 rather than cut to
            // 0.
            curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::ceil(stall)));
        }
        // Lets libcurl refuse a body whose announced length is over the cap before reading it;
        // OnWrite catches bodies without an announced length. A streamed body may be of any
        // length.
        if (!t->streaming)
            curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->max_body));
        for (const auto& h : extra_headers) {
            std::string line = h.name + ": " + h.value;
            t->request_headers = curl_slist_append(t->request_headers, line.c_str());
        }
        if (t->request_headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->request_headers);

        if (curl_multi_add_handle(multi, e) != CURLM_OK) {
            t->failure = "could not start the transfer";
            t->done = true;
            return;
        }
        t->in_multi = true;
    }

    // The argument must not be a reference to an element of the active list, since erasing moves
    // those elements. Deliver passes elements of its snapshot, which also keeps the Transfer alive
    // afterwards.
    void Remove(const std::shared_ptr<Transfer>& t) {
        active.erase(std::remove(active.begin(), active.end(), t), active.end());
    }

    void DeliverHttp(const std::shared_ptr<Transfer>& t);
    void DeliverWeb(const std::shared_ptr<Transfer>& t);

    void Deliver() {
        // Handlers may send new requests, which changes the active list; those wait for the next
        // Deliver. The lookup below skips a transfer that left the list while an earlier handler
        // ran.
        auto snapshot = active;
        for (auto& t : snapshot) {
            if (std::find(active.begin(), active.end(), t) == active.end()) continue;
            if (t->http)
                DeliverHttp(t);
            else if (t->web)
                DeliverWeb(t);
            else
                Remove(t);
        }
    }
};

// Reports in a fixed order: headers once, then streamed fragments, then progress, then the end. It
// may run many times for one transfer, and the flags in the Transfer remember what has been
// reported.
void HttpService::Impl::DeliverHttp(const std::shared_ptr<Transfer>& t) {
    // Holds the request until the function returns, because the link from the transfer is cut
    // before the last callback.
    std::shared_ptr<HttpRequest> req = t->http;
    HttpRequest& r = *req;
    // A response without a body, such as a 204, never sets in_body, so its headers are delivered
    // when it has finished successfully.
    if (!t->aborted && !t->headers_delivered && (t->in_body || (t->done && t->Succeeded()))) {
        t->headers_delivered = true;
        r.response_.status_code = t->status;
        r.response_.message = t->reason.empty() ? StandardReason(t->status) : t->reason;
        r.response_.headers = t->headers;
        r.has_response_ = true;
        if (r.on_headers_)
            engine::Engine::Guard([&] { r.on_headers_(r, r.response_); }, "HTTP headers callback");
    }
    if (t->stream_body) {
        // Only whole fragments are handed over until the transfer is done, then the rest. With 64
        // KB fragments and 150 KB pending, two go out and 22 KB wait. The abort flag is tested
        // each time because the handler may call Abort.
        while (!t->aborted && t->Pending() > 0 && (t->Pending() >= t->fragment_size || t->done)) {
            size_t n = std::min(t->fragment_size, t->Pending());
            // Handing over whole fragments keeps ring_out on a multiple of the fragment size until
            // the last one, so the n bytes at p are contiguous.
            const std::uint8_t* p = t->ring.data() + t->ring_out % t->ring.size();
            t->ring_out += n;
            handed_over += n;
            // Starts as false, so a handler that does not get as far as returning a value counts
            // as refusing the fragment.
            bool consumed = false;
            if (r.on_streaming_)
                engine::Engine::Guard([&] { consumed = r.on_streaming_(r, r.response_, p, n); },
                                      "HTTP streaming data callback");
            else
                consumed = true;
            // If the handler called Abort itself, the plain abort message stands instead of the
            // refusal.
            if (!consumed && !t->aborted) {
                // Also when the whole body is already in: the rest is not handed over.
                Stop(*t);
                t->done = true;
                t->aborted = true;
                t->failure = "the streaming data handler refused a fragment";
            }
        }
        if (t->paused && t->in_multi) {
            // libcurl hands the piece it kept back at once, into the room made above.
            t->paused = false;
            // This may call OnWrite before it returns, and OnWrite may pause again. That is why
            // the flag is cleared beforehand; clearing it afterwards would lose the new pause and
            // leave the transfer stuck.
            curl_easy_pause(t->easy, CURLPAUSE_CONT);
        }
    }
    if (!t->aborted && t->in_body) {
        // For a stream this counts the bytes handed over, not those received, so progress agrees
        // with what the handler has seen. The remembered values start at -1, so the first report
        // goes out even for 0 bytes.
        std::int64_t downloaded = static_cast<std::int64_t>(t->stream_body ? t->ring_out : t->body.size());
        std::int64_t length = t->ContentLength();
        if (downloaded != t->reported_downloaded || length != t->reported_length) {
            t->reported_downloaded = downloaded;
            t->reported_length = length;
            if (r.on_progress_)
                engine::Engine::Guard([&] { r.on_progress_(r, downloaded, length); },
                                      "HTTP progress callback");
        }
    }
    if (!t->done) return;

    // Finished: settle the request's state, let go of the transfer, then call back.
    const HttpResponse* response = nullptr;
    // An abort is tested first, and it leaves no response even when the headers had already
    // arrived.
    if (t->aborted) {
        r.state_ = HttpRequestState::Aborted;
        r.error_ = t->failure.empty() ? "request aborted" : t->failure;
        r.has_response_ = false;
    } else if (t->Succeeded()) {
        // Finished means that an HTTP exchange was completed, whatever its status: a 404 ends here
        // too, with its response and body passed to the handler.
        r.state_ = HttpRequestState::Finished;
        long code = 0;
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
        if (code != 0 && code != t->status) {
            r.response_.status_code = static_cast<int>(code);
            r.response_.message = StandardReason(static_cast<int>(code));
        }
        // Moved only now, after the progress report above has used the body's size.
        if (!t->stream_body) r.response_.data = std::move(t->body);
        r.has_response_ = true;
        response = &r.response_;
        if (!r.response_.IsSuccess())
            detail::LogFailedAttempt(r.url_,
                                     std::to_string(r.response_.status_code) + " " + r.response_.message);
    } else {
        r.state_ =
            t->result == CURLE_OPERATION_TIMEDOUT ? HttpRequestState::TimedOut : HttpRequestState::Error;
        r.error_ = t->FailureText();
        r.has_response_ = false;
        detail::LogFailedAttempt(r.url_, t->Cause());
    }
    // After these three steps an Abort from the finished handler finds no transfer and changes
    // nothing, and the request and transfer no longer keep each other alive.
    Remove(t);
    t->http.reset();
    r.transfer_.reset();
    if (r.on_finished_) engine::Engine::Guard([&] { r.on_finished_(r, response); }, "HTTP finished callback");
}

// Reports once, at the end. The order of the cases matters: an exceeded cap also makes Succeeded
// false, so it has to be tested before the general failure to get its own result.
void HttpService::Impl::DeliverWeb(const std::shared_ptr<Transfer>& t) {
    if (!t->done) return;
    std::shared_ptr<WebRequest> req = t->web;
    WebRequest& w = *req;
    w.headers_ = t->headers;
    // Stays 0 when the transfer failed before a curl handle existed, for instance on a bad URL.
    long code = 0;
    if (t->easy) curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
    w.response_code_ = code;
    if (t->aborted) {
        w.result_ = WebRequestResult::ConnectionError;
        w.error_ = "Request aborted";
    } else if (t->over_cap || t->result == CURLE_FILESIZE_EXCEEDED) {
        w.result_ = WebRequestResult::DataProcessingError;
        w.error_ = t->FailureText();
        detail::LogFailedAttempt(w.url_, t->Cause());
    } else if (!t->Succeeded()) {
        w.result_ = WebRequestResult::ConnectionError;
        w.error_ = t->FailureText();
        detail::LogFailedAttempt(w.url_, t->Cause());
    } else if (code >= 400) {
        // Unlike HttpRequest, a status of 400 or more is an error here and the body is not passed
        // on. The text has a fixed prefix, as in "HTTP/1.1 404 Not Found", whatever version the
        // server spoke.
        w.result_ = WebRequestResult::ProtocolError;
        std::string reason = t->reason.empty() ? StandardReason(static_cast<int>(code)) : t->reason;
        w.error_ = "HTTP/1.1 " + std::to_string(code) + (reason.empty() ? "" : " " + reason);
        detail::LogFailedAttempt(w.url_, std::to_string(code) + (reason.empty() ? "" : " " + reason));
    } else {
        w.result_ = WebRequestResult::Success;
        w.data_ = std::move(t->body);
    }
    Remove(t);
    t->web.reset();
    w.transfer_.reset();
    if (w.on_done_) engine::Engine::Guard([&] { w.on_done_(w); }, "HTTP done callback");
}

// ---- HttpService ----

HttpService::HttpService(engine::Engine& engine) : impl_(std::make_unique<Impl>()) {
    GlobalInit();
    impl_->engine = &engine;
    impl_->multi = curl_multi_init();
    // Thrown before the service is registered anywhere, so a failed construction leaves no
    // dangling pointer in the engine or in Services.
    if (!impl_->multi) throw std::runtime_error("curl_multi_init failed");
    engine.AddService(this);
    Services().push_back(this);
}

// Settles each open request as failed without calling its handlers. The service leaves the list
// first, so Current no longer returns it. The curl handles must leave the multi before the multi
// is cleaned up.
HttpService::~HttpService() {
    auto& list = Services();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    for (auto& t : impl_->active) {
        impl_->Stop(*t);
        if (t->http) {
            t->http->state_ = HttpRequestState::Aborted;
            t->http->error_ = "the HTTP service stopped";
            t->http->transfer_.reset();
        }
        if (t->web) {
            t->web->result_ = WebRequestResult::ConnectionError;
            t->web->error_ = "the HTTP service stopped";
            t->web->transfer_.reset();
        }
        t->http.reset();
        t->web.reset();
    }
    impl_->active.clear();
    curl_multi_cleanup(impl_->multi);
    // The engine is touched only if it is still the current one; otherwise the stored pointer may
    // refer to an engine that no longer exists.
    if (engine::Engine::HasCurrent() && &engine::Engine::Current() == impl_->engine)
        impl_->engine->RemoveService(this);
}

// With several services the most recently built one wins, and when it goes the one before it takes
// over again.
HttpService* HttpService::Current() {
    auto& list = Services();
    return list.empty() ? nullptr : list.back();
}

void HttpService::OnFrame() {
    using clock = std::chrono::steady_clock;
    // At 60 frames per second a frame lasts 16.7 ms, so the extra reading below may go on for
    // about 12.5 ms, counted from the start of this call.
    const auto until =
        clock::now() + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(
                           kFramePumpShare * impl_->engine->FixedFrameSeconds()));
    // Only streamed fragments move this counter, so requests kept in memory get one Perform and
    // one Deliver per frame.
    const std::uint64_t before = impl_->handed_over;
    impl_->Perform();
    impl_->Deliver();
    // While a stream keeps arriving, go on reading and handing it over for a part
    // of the frame; between frames a paused stream waits for the next one.
    if (impl_->handed_over == before) return;
    while (impl_->AnyReading() && clock::now() < until) {
        if (impl_->Perform() == 0) {
            // A socket read empty is often refilled within a moment; a slow link is not waited for.
            curl_multi_poll(impl_->multi, nullptr, 0, kFramePumpPatienceMs, nullptr);
            // Two reads without a byte end the loop. A transfer whose end was noticed by these
            // reads is delivered in the next frame.
            if (impl_->Perform() == 0) break;
        }
        impl_->Deliver();
    }
}

// Keeps sockets moving between frames but calls no handlers; what arrives waits for the next
// OnFrame. Despite its name it does not return at the first activity, but stays until the time is
// used up.
void HttpService::WaitForActivity(double max_seconds) {
    using clock = std::chrono::steady_clock;
    auto deadline = clock::now() + std::chrono::duration_cast<clock::duration>(
                                       std::chrono::duration<double>(std::max(0.0, max_seconds)));
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        // Counted in whole milliseconds, so a remainder below one ends the wait. A negative
        // argument was raised to 0 and returns at once.
        if (left <= 0) break;
        // With every transfer paused or finished no socket needs reading, and only the next
        // Deliver can make room in a ring, so the rest of the time is slept away.
        if (!impl_->AnyReading()) {
            std::this_thread::sleep_until(deadline);
            break;
        }
        curl_multi_poll(impl_->multi, nullptr, 0, static_cast<int>(left), nullptr);
        impl_->Perform();
    }
}

// Stays true until the last transfer has been delivered, not merely received.
bool HttpService::Busy() const {
    return !impl_->active.empty();
}

std::size_t HttpService::ActiveCount() const {
    return impl_->active.size();
}

std::size_t HttpService::StreamBufferedBytes() const {
    std::size_t n = 0;
    for (auto& t : impl_->active) n += t->Pending();
    return n;
}

// Counts the memory allocated for rings, whereas StreamBufferedBytes counts the bytes waiting in
// them.
std::size_t HttpService::StreamBufferCapacity() const {
    std::size_t n = 0;
    for (auto& t : impl_->active) n += t->ring.capacity();
    return n;
}

// ---- HttpRequest ----

HttpRequest::HttpRequest(std::string url, FinishedHandler on_finished)
    : url_(std::move(url)), on_finished_(std::move(on_finished)) {}

HttpRequest::~HttpRequest() = default;

// Requests must be owned by a shared_ptr, because Send calls shared_from_this to keep them alive
// while in flight.
std::shared_ptr<HttpRequest> HttpRequest::Create(std::string url, FinishedHandler on_finished) {
    return std::shared_ptr<HttpRequest>(new HttpRequest(std::move(url), std::move(on_finished)));
}

void HttpRequest::AddHeader(std::string name, std::string value) {
    request_headers_.push_back({std::move(name), std::move(value)});
}

void HttpRequest::Send() {
    // A request can be sent once. A second Send, or one after an Abort, is silently ignored.
    if (state_ != HttpRequestState::Initial) return;
    state_ = HttpRequestState::Processing;
    HttpService* service = HttpService::Current();
    if (!service) {
        if (!engine::Engine::HasCurrent())
            throw std::logic_error("HttpRequest::Send: no HTTP service is running");
        // Posted rather than called directly, so the finished handler does not run inside Send.
        // The captured pointer keeps the request alive until then.
        engine::Engine::Current().Post([self = shared_from_this()] {
            self->state_ = HttpRequestState::Error;
            self->error_ = "no HTTP service is running";
            if (self->on_finished_) self->on_finished_(*self, nullptr);
        });
        return;
    }
    auto t = std::make_shared<Transfer>();
    t->http = shared_from_this();
    // Decided at this moment: a streaming handler set later does not turn a running transfer into
    // a stream.
    t->streaming = static_cast<bool>(on_streaming_);
    t->fragment_size = fragment_size_;
    transfer_ = t;
    service->impl_->Start(t, url_, timeout_seconds_, request_headers_);
}

void HttpRequest::Abort() {
    // Before Send the request is settled on the spot and no handler is called. In flight it is
    // only marked, and the finished handler is called at the next delivery.
    if (state_ == HttpRequestState::Initial) {
        state_ = HttpRequestState::Aborted;
        error_ = "request aborted";
        return;
    }
    if (!transfer_) return;
    // The request does not record which service started it, so the transfer is looked up in all of
    // them.
    for (auto* svc : Services())
        for (auto& t : svc->impl_->active)
            if (t == transfer_) {
                svc->impl_->Abort(*transfer_);
                return;
            }
}

// ---- WebRequest ----

WebRequest::~WebRequest() = default;

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
    return std::shared_ptr<WebRequest>(new WebRequest(std::move(url)));
}

// Works like HttpRequest::Send, with the sent_ flag in place of a state. The handler is stored
// before the service is looked up, so the posted error can reach it too.
void WebRequest::Send(DoneHandler on_done) {
    if (sent_) return;
    sent_ = true;
    on_done_ = std::move(on_done);
    HttpService* service = HttpService::Current();
    if (!service) {
        if (!engine::Engine::HasCurrent())
            throw std::logic_error("WebRequest::Send: no HTTP service is running");
        engine::Engine::Current().Post([self = shared_from_this()] {
            self->result_ = WebRequestResult::ConnectionError;
            self->error_ = "no HTTP service is running";
            if (self->on_done_) self->on_done_(*self);
        });
        return;
    }
    auto t = std::make_shared<Transfer>();
    t->web = shared_from_this();
    transfer_ = t;
    service->impl_->Start(t, url_, timeout_seconds_, {});
}

void WebRequest::Abort() {
    if (!sent_) {
        // Marks the request as used, so a later Send does nothing.
        sent_ = true;
        result_ = WebRequestResult::ConnectionError;
        error_ = "Request aborted";
        return;
    }
    if (!transfer_) return;
    for (auto* svc : Services())
        for (auto& t : svc->impl_->active)
            if (t == transfer_) {
                svc->impl_->Abort(*transfer_);
                return;
            }
}

}  // namespace net
