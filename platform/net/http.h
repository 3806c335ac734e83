#pragma once
// The HTTP clients, on libcurl's multi interface, pumped by the engine loop.
//
// One HttpService lives beside the engine (the player and every test that makes
// requests create one after the engine: `engine::Engine e; net::HttpService http(e);`).
// It is a FrameService: each frame it moves the transfers on and delivers their
// callbacks, so every callback of both clients runs on the main thread inside a
// frame, under the engine's error boundary (an exception escaping a callback is
// logged and the engine goes on). Between frames the engine's real-time loop lets
// the service wait on the transfers' sockets and keep reading, so a download is
// not held to one read per frame; once a stream has handed fragments over in a
// frame, the frame goes on reading and handing them over, for up to three
// quarters of its length, while data keeps arriving. A streamed body passes
// through a ring of kStreamFragmentsHeld fragments made once per request: when
// the ring is full the transfer pauses (the socket holds the rest) until the
// next frame has handed the fragments over. No thread is started.
//
// Two clients:
//  - HttpRequest, the streaming client: GET with response headers, download
//    progress (64-bit), data fragments and a finished callback. Success is status
//    200 to 299 or exactly 304.
//  - WebRequest, the simple client: GET with a time-out; status, headers and
//    body once done; any status of 400 or above is an error.
// Both accept only http and https, verify the server's certificate and host name
// against the CA bundle (setting "net.ca_bundle", the system's when empty) and
// then ask the process-wide check of certificate_check.h. Redirects are followed
// up to "net.max_redirects" (an https request never follows one to plain http).
// A body held in memory (WebRequest, or HttpRequest without a streaming handler)
// larger than "net.max_body_bytes" fails like a transport error.
//
// A URL that does not parse, or a request sent while no service runs, fails on a
// later frame through the request's own callback: no caller waits forever.
// Every attempt that fails (no response, or a status the client counts as a
// failure; not an abort) logs one warning with the method, the address as
// UrlForLog gives it and the cause: libcurl's error text or the status line.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "net/certificate_check.h"

namespace net {

namespace detail {
struct Transfer;
}

struct HttpHeader {
    std::string name;
    std::string value;
};

// Response headers in arrival order; names compare without regard to case.
class HttpHeaders {
  public:
    void Add(std::string name, std::string value);
    // The first header of that name, if any.
    std::optional<std::string> Get(std::string_view name) const;
    std::vector<std::string> GetAll(std::string_view name) const;
    bool Has(std::string_view name) const { return Get(name).has_value(); }
    const std::vector<HttpHeader>& All() const { return headers_; }
    void Clear() { headers_.clear(); }

  private:
    std::vector<HttpHeader> headers_;
};

// The response of the streaming client (after redirects: the last one).
struct HttpResponse {
    int status_code = 0;
    std::string message;  // reason phrase, "Not Found"; a standard phrase when the server sent none
    HttpHeaders headers;
    // The body when no streaming handler was set; empty when streamed.
    std::vector<std::uint8_t> data;

    // Status 200 to 299, or exactly 304.
    bool IsSuccess() const { return (status_code >= 200 && status_code <= 299) || status_code == 304; }
    std::optional<std::string> GetHeader(std::string_view name) const { return headers.Get(name); }
    std::string DataAsText() const { return std::string(data.begin(), data.end()); }
};

enum class HttpRequestState {
    Initial,     // not sent yet
    Processing,  // sent, waiting for or reading the response
    Finished,    // a response arrived (any status)
    Error,       // failed without a response (connection, TLS, bad URL, body cap...)
    Aborted,     // Abort() was called, or a streaming handler refused a fragment
    TimedOut,    // the request's time-out passed
};

// The streaming client. Create one, set handlers, Send(). The service holds the
// request until its finished callback has run, so the caller may drop its pointer.
// All handlers run on the main thread inside a frame; each may be empty.
class HttpRequest : public std::enable_shared_from_this<HttpRequest> {
  public:
    // response is null when the request ended without one (see State()).
    using FinishedHandler = std::function<void(HttpRequest& request, const HttpResponse* response)>;
    // Once, when the final response's status line and headers have arrived.
    using HeadersHandler = std::function<void(HttpRequest& request, const HttpResponse& response)>;
    // Bytes delivered so far and the announced length (0 when unknown).
    using ProgressHandler =
        std::function<void(HttpRequest& request, std::int64_t downloaded, std::int64_t length)>;
    // One fragment of a successful response's body (at most the fragment size,
    // in order). Return true when consumed; false, or an exception, aborts.
    using StreamingDataHandler = std::function<bool(HttpRequest& request, const HttpResponse& response,
                                                    const std::uint8_t* fragment, std::size_t length)>;

    static std::shared_ptr<HttpRequest> Create(std::string url, FinishedHandler on_finished = {});

    const std::string& Url() const { return url_; }
    void SetOnHeadersReceived(HeadersHandler handler) { on_headers_ = std::move(handler); }
    void SetOnDownloadProgress(ProgressHandler handler) { on_progress_ = std::move(handler); }
    // With a streaming handler the body of a successful response is not kept in
    // memory (nor capped); an error response's body still is, in data.
    void SetOnStreamingData(StreamingDataHandler handler) { on_streaming_ = std::move(handler); }
    void SetStreamFragmentSize(std::size_t bytes) { fragment_size_ = bytes == 0 ? 1 : bytes; }
    std::size_t StreamFragmentSize() const { return fragment_size_; }
    // Time-out of the whole request in seconds; 0 (the default) means none, only
    // the connect and stall time-outs of the settings apply.
    void SetTimeout(double seconds) { timeout_seconds_ = seconds; }
    void AddHeader(std::string name, std::string value);

    // Starts the request on HttpService::Current(). Sending twice does nothing.
    void Send();
    // Ends the request; its finished callback runs on a later frame with no response.
    // Before Send it only marks the request aborted (Send then does nothing, no callback).
    void Abort();

    HttpRequestState State() const { return state_; }
    bool IsDone() const {
        return state_ != HttpRequestState::Initial && state_ != HttpRequestState::Processing;
    }
    // Why the request ended without a response ("" otherwise).
    const std::string& ErrorMessage() const { return error_; }
    // The response once its headers arrived; null before and when there is none.
    const HttpResponse* Response() const { return has_response_ ? &response_ : nullptr; }

    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

  private:
    HttpRequest(std::string url, FinishedHandler on_finished);
    friend class HttpService;
    friend struct detail::Transfer;

    std::string url_;
    FinishedHandler on_finished_;
    HeadersHandler on_headers_;
    ProgressHandler on_progress_;
    StreamingDataHandler on_streaming_;
    std::size_t fragment_size_ = 64 * 1024;
    double timeout_seconds_ = 0;
    std::vector<HttpHeader> request_headers_;

    HttpRequestState state_ = HttpRequestState::Initial;
    std::string error_;
    bool has_response_ = false;
    HttpResponse response_;
    std::shared_ptr<detail::Transfer> transfer_;
};

// How a WebRequest ended.
enum class WebRequestResult {
    InProgress,
    Success,
    ConnectionError,      // no response: connection, TLS, bad URL, time-out, abort
    ProtocolError,        // the server answered with status 400 or above
    DataProcessingError,  // the body could not be taken (over the cap)
};

// The simple client: Get(url), SetTimeout, Send(); poll IsDone() once per frame
// or give Send a callback. Done happens on the main thread inside a frame.
// From a routine, name the wait before awaiting it: g++ 12 frees a closure
// temporary of a co_await expression too early when it holds a shared_ptr.
//   engine::WaitUntil done{[r] { return r->IsDone(); }};
//   co_await std::move(done);
class WebRequest : public std::enable_shared_from_this<WebRequest> {
  public:
    using DoneHandler = std::function<void(WebRequest& request)>;

    static std::shared_ptr<WebRequest> Get(std::string url);

    const std::string& Url() const { return url_; }
    // Whole-request time-out in whole seconds; 0 means none.
    void SetTimeout(int seconds) { timeout_seconds_ = seconds < 0 ? 0 : seconds; }
    int Timeout() const { return timeout_seconds_; }

    void Send(DoneHandler on_done = {});
    void Abort();

    bool IsDone() const { return result_ != WebRequestResult::InProgress && sent_; }
    WebRequestResult Result() const { return result_; }
    // Set when the request failed (any result but Success): a transport failure,
    // the time-out, an HTTP status of 400 or above, or a body over the cap.
    const std::optional<std::string>& Error() const { return error_; }
    // The status of the last response; 0 when none arrived.
    long ResponseCode() const { return response_code_; }
    std::optional<std::string> GetResponseHeader(std::string_view name) const { return headers_.Get(name); }
    const HttpHeaders& ResponseHeaders() const { return headers_; }
    // The body; absent unless the request succeeded.
    const std::optional<std::vector<std::uint8_t>>& DownloadedData() const { return data_; }

    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

  private:
    explicit WebRequest(std::string url) : url_(std::move(url)) {}
    friend class HttpService;
    friend struct detail::Transfer;

    std::string url_;
    int timeout_seconds_ = 0;
    DoneHandler on_done_;
    bool sent_ = false;
    WebRequestResult result_ = WebRequestResult::InProgress;
    std::optional<std::string> error_;
    long response_code_ = 0;
    HttpHeaders headers_;
    std::optional<std::vector<std::uint8_t>> data_;
    std::shared_ptr<detail::Transfer> transfer_;
};

// The transfer pump. Create it after the engine and let it go before; it adds
// itself to the engine's frame services and becomes Current() (the newest live
// one). Its destructor drops what is in flight without calling back.
class HttpService final : public engine::FrameService {
  public:
    explicit HttpService(engine::Engine& engine);
    ~HttpService() override;
    HttpService(const HttpService&) = delete;
    HttpService& operator=(const HttpService&) = delete;

    static HttpService* Current();

    void OnFrame() override;
    // Waits on the transfers' sockets and keeps them reading for up to
    // max_seconds; callbacks wait for the next frame.
    void WaitForActivity(double max_seconds) override;
    bool Busy() const override;
    // Requests sent and not yet called back.
    std::size_t ActiveCount() const;

    // Fragments a streaming request holds at most (at least 64 KiB in all).
    static constexpr std::size_t kStreamFragmentsHeld = 4;
    // Streamed bytes received and not yet handed over, and the memory held for
    // them, over all requests.
    std::size_t StreamBufferedBytes() const;
    std::size_t StreamBufferCapacity() const;

  private:
    friend class HttpRequest;
    friend class WebRequest;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Percent-encodes one path segment: everything but ALPHA, DIGIT and "-._~", as
// UTF-8 bytes in upper-case hex ("vivo" stays "vivo", "a b/c" becomes "a%20b%2Fc").
std::string EscapePathSegment(std::string_view segment);

// Percent-encodes only the bytes that cannot stand in a URL at all: controls,
// space, bytes of 0x7F and above, '"', '<', '>', '\\', '^', '`', '{', '|', '}',
// and '#', which would cut the path. '%', '?', '&', '=', '+' and the rest stay
// as written ("a%20b.zip" and "pkg.zip?v=3" are unchanged, "a b" gives "a%20b").
std::string EscapeUrlUnsafeBytes(std::string_view text);

// The address as the log may show it: no user name or password, every query
// value and the fragment masked ("https://h/p?t=1&sign=ab" gives "https://h/p?t=...&sign=...").
std::string UrlForLog(std::string_view url);

// Reads an HTTP date: RFC 7231 "Sun, 06 Nov 1994 08:49:37 GMT", RFC 850
// "Sunday, 06-Nov-94 08:49:37 GMT", asctime "Sun Nov  6 08:49:37 1994", with a
// numeric offset or a mail zone name (a text without a zone is UTC). Empty when
// it does not parse, names year 0 or an impossible day, or lies outside what
// the clock can hold (before 1677 or after 2262 at nanosecond ticks).
std::optional<std::chrono::system_clock::time_point> ParseHttpDate(std::string_view text);

}  // namespace net
