/*
 * Tests the callback-driven HttpRequest and the polled WebRequest against a local HTTPS content
 * server that can inject faults, delays and redirects. Send only starts the work; results arrive
 * on the main thread while engine frames run, so a test sends, then steps the engine until a
 * counter or flag changes, then checks what the callback copied out. HttpService, built beside the
 * engine, carries the transfers. Settings such as the CA bundle, redirect limit and body cap are
 * process-wide, and the fixture resets them before a test.
 */
#include "net/http.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <thread>

#include "content_server/content_server.h"
#include "engine/engine.h"
#include "settings/settings.h"

using content_server::ContentServer;
using content_server::DelayAt;
using content_server::Fault;
using content_server::FaultAt;
using content_server::FaultRule;
using content_server::RedirectAt;
using namespace net;

namespace {

std::vector<std::uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

std::string RandomBytes(size_t n, unsigned seed) {
    // A fixed seed gives the same bytes in each run, so a failure can be repeated. Random content
    // also exposes lost or swapped fragments that repeated characters would hide.
    std::mt19937 gen(seed);
    std::string out(n, '\0');
    for (auto& c : out) c = static_cast<char>(gen() & 0xFF);
    return out;
}

// An engine, the HTTP service beside it and a content server whose CA the
// clients trust.
class HttpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        settings::Settings::Instance().Reset();
        SetServerCertificateValidationCallback(nullptr);
        server_.Start();
        // Without the server's own CA in the bundle the handshakes would fail before a test
        // reached its subject.
        settings::Settings::Instance().Set("net.ca_bundle", server_.CaPemPath().string());
        main_thread_ = std::this_thread::get_id();
    }
    void TearDown() override { SetServerCertificateValidationCallback(nullptr); }

    std::string Url(const std::string& path) const { return server_.BaseUrl() + path; }
    bool RunUntil(const std::function<bool()>& pred, double seconds = 10) {
        // Steps the engine until the predicate holds or the time is up, and returns whether it
        // held. Blocking without stepping would not work, since callbacks run inside frames.
        return engine_.RunUntil(pred, seconds);
    }

    // Every callback must arrive on the main thread inside a frame.
    void ExpectInFrame() {
        EXPECT_TRUE(engine_.InFrame());
        EXPECT_EQ(std::this_thread::get_id(), main_thread_);
    }

    engine::Engine engine_;
    // Must come after engine_: members are built in this order and destroyed in reverse, so the
    // service does not outlive the engine it refers to.
    HttpService http_{engine_};
    ContentServer server_;
    std::thread::id main_thread_;
};

struct Outcome {
    // A counter instead of a flag, so that a second callback is noticed. The other fields mean
    // something once it is above zero.
    int calls = 0;
    bool had_response = false;
    int status = 0;
    bool success = false;
    std::string message;
    std::string body;
    std::optional<std::string> date;
    HttpRequestState state = HttpRequestState::Initial;
    std::string error;
};

std::shared_ptr<HttpRequest> Fetch(HttpTest* t, const std::string& url, Outcome* out) {
    (void)t;
    // The callback keeps the raw out pointer, so the Outcome has to live until the request is
    // over. Everything needed from the response is copied out here, inside the callback.
    auto req = HttpRequest::Create(url, [out](HttpRequest& r, const HttpResponse* resp) {
        ++out->calls;
        out->had_response = resp != nullptr;
        out->state = r.State();
        out->error = r.ErrorMessage();
        if (resp) {
            out->status = resp->status_code;
            out->success = resp->IsSuccess();
            out->message = resp->message;
            out->body = resp->DataAsText();
            out->date = resp->GetHeader("DATE");
        }
    });
    req->Send();
    return req;
}

}  // namespace

TEST_F(HttpTest, GetDeliversBodyAndHeadersOnTheMainThreadInAFrame) {
    server_.SetContent("/clientCfg/700vivo", R"({"code":0})", "application/json");
    Outcome out;
    bool headers_seen = false;
    auto req = HttpRequest::Create(Url("/clientCfg/700vivo"), [&](HttpRequest& r, const HttpResponse* resp) {
        ExpectInFrame();
        ++out.calls;
        // An ASSERT inside a lambda leaves the lambda and not the test. The checks after the wait
        // still run and find the fields unset.
        ASSERT_NE(resp, nullptr);
        EXPECT_TRUE(headers_seen);
        EXPECT_EQ(r.State(), HttpRequestState::Finished);
        out.status = resp->status_code;
        out.body = resp->DataAsText();
        out.date = resp->GetHeader("DATE");
        EXPECT_EQ(resp->GetHeader("date"), resp->GetHeader("Date"));
        EXPECT_EQ(resp->GetHeader("content-type"), "application/json");
    });
    // Handlers are attached before Send, so that no event can pass before somebody listens.
    req->SetOnHeadersReceived([&](HttpRequest&, const HttpResponse& resp) {
        ExpectInFrame();
        headers_seen = true;
        EXPECT_EQ(resp.status_code, 200);
    });
    req->Send();
    EXPECT_EQ(out.calls, 0);  // never inside Send
    req.reset();              // the service keeps the request alive
    ASSERT_TRUE(RunUntil([&] { return out.calls > 0; }));
    EXPECT_EQ(out.status, 200);
    EXPECT_EQ(out.body, R"({"code":0})");
    ASSERT_TRUE(out.date.has_value());
    EXPECT_TRUE(ParseHttpDate(*out.date).has_value());
    // Extra frames after completion would reveal a callback delivered twice or a request that
    // stays registered with the service.
    engine_.StepFrames(3);
    EXPECT_EQ(out.calls, 1);
    EXPECT_EQ(http_.ActiveCount(), 0u);
}

TEST_F(HttpTest, StatusesAndTheSuccessRule) {
    struct Case {
        Fault fault;
        int status;
        bool success;
        const char* message;
    };
    // Success follows from the status alone: 304 counts as success although it brings no new
    // content, and so does a 200 whose body is not valid JSON.
    const Case cases[] = {
        {Fault::NotFound, 404, false, "Not Found"},
        {Fault::ServerError, 500, false, "Internal Server Error"},
        {Fault::NotModified, 304, true, "Not Modified"},
        {Fault::NotJson, 200, true, "OK"},
    };
    for (const auto& c : cases) {
        server_.ClearFaults();
        server_.AddFault(FaultAt("/doc", c.fault));
        Outcome out;
        Fetch(this, Url("/doc"), &out);
        ASSERT_TRUE(RunUntil([&] { return out.calls > 0; }));
        SCOPED_TRACE(c.status);
        EXPECT_TRUE(out.had_response);
        EXPECT_EQ(out.status, c.status);
        EXPECT_EQ(out.success, c.success);
        EXPECT_EQ(out.message, c.message);
        // Even a 404 or 500 ends as Finished with a response. The Error state is kept for requests
        // that got no usable answer.
        EXPECT_EQ(out.state, HttpRequestState::Finished);
    }
}

TEST_F(HttpTest, TransportFailuresEndWithoutAResponse) {
    // A body this long gives the truncation fault something to cut off, so the client sees fewer
    // bytes than were announced.
    server_.SetContent("/doc", std::string(100000, 'x'));
    const Fault faults[] = {Fault::DropConnection, Fault::TruncatedBody};
    for (Fault f : faults) {
        server_.ClearFaults();
        server_.AddFault(FaultAt("/doc", f));
        Outcome out;
        Fetch(this, Url("/doc"), &out);
        ASSERT_TRUE(RunUntil([&] { return out.calls > 0; }));
        SCOPED_TRACE(static_cast<int>(f));
        EXPECT_EQ(out.calls, 1);
        // The truncated case may have received a status and some bytes, yet the callback gets
        // null, so a partial body cannot pass for a complete one.
        EXPECT_FALSE(out.had_response);
        EXPECT_EQ(out.state, HttpRequestState::Error);
        EXPECT_FALSE(out.error.empty());
    }
}

TEST_F(HttpTest, MissingAndBadDateHeaders) {
    server_.SetContent("/doc", "{}");
    server_.AddFault(FaultAt("/doc", Fault::NoDateHeader, 1));
    Outcome a;
    Fetch(this, Url("/doc"), &a);
    ASSERT_TRUE(RunUntil([&] { return a.calls > 0; }));
    EXPECT_EQ(a.status, 200);
    // A missing header is nullopt. The malformed one in the second half is handed over as it came
    // and is rejected by ParseHttpDate, so callers have to handle both cases.
    EXPECT_FALSE(a.date.has_value());

    server_.AddFault(FaultAt("/doc", Fault::BadDateHeader, 1));
    Outcome b;
    Fetch(this, Url("/doc"), &b);
    ASSERT_TRUE(RunUntil([&] { return b.calls > 0; }));
    ASSERT_TRUE(b.date.has_value());
    EXPECT_FALSE(ParseHttpDate(*b.date).has_value());
}

TEST_F(HttpTest, UnparsableUrlsFailOnALaterFrame) {
    // The entries fail for different reasons: nothing at all, no scheme, a scheme other than
    // https, a missing host and a local file.
    const std::string urls[] = {"", "not a url", "ftp://127.0.0.1/x", "https://", "file:///etc/passwd"};
    for (const auto& url : urls) {
        SCOPED_TRACE(url);
        Outcome out;
        long frame_sent = engine_.FrameCount();
        long frame_called = -1;
        auto req = HttpRequest::Create(url, [&](HttpRequest& r, const HttpResponse* resp) {
            ExpectInFrame();
            ++out.calls;
            frame_called = engine_.FrameCount();
            out.had_response = resp != nullptr;
            out.state = r.State();
        });
        req->Send();
        EXPECT_EQ(out.calls, 0);
        // No network is involved, so two frames are enough and the test need not wait by the
        // clock.
        engine_.StepFrames(2);
        EXPECT_EQ(out.calls, 1);
        // Even an immediate failure is reported in a later frame, so a caller can finish its own
        // setup after Send before the callback runs.
        EXPECT_GT(frame_called, frame_sent);
        EXPECT_FALSE(out.had_response);
        EXPECT_EQ(out.state, HttpRequestState::Error);
        EXPECT_FALSE(req->ErrorMessage().empty());
    }
}

TEST_F(HttpTest, StreamingDeliversFragmentsInOrderWithProgress) {
    // Five full fragments of 1 MiB and a rest of 123 bytes, so the end of the stream does not fall
    // on a fragment boundary.
    const size_t size = 5 * 1024 * 1024 + 123;
    std::string content = RandomBytes(size, 7);
    auto dir = std::filesystem::temp_directory_path() / ("net-stream-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        std::ofstream f(dir / "pkg.bin", std::ios::binary);
        f << content;
    }
    ContentServer files(dir);
    files.Start();
    // Replaces the bundle set by the fixture: this second server is signed by its own CA.
    settings::Settings::Instance().Set("net.ca_bundle", files.CaPemPath().string());

    std::string received;
    size_t largest = 0;
    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
    bool headers_first = false, finished = false;
    // Compared with null after the request but not dereferenced there; the contents are examined
    // inside the callback.
    const HttpResponse* final_response = nullptr;
    std::string content_type;
    auto req = HttpRequest::Create(files.BaseUrl() + "/pkg.bin", [&](HttpRequest&, const HttpResponse* resp) {
        ExpectInFrame();
        finished = true;
        final_response = resp;
        if (resp) {
            EXPECT_TRUE(resp->IsSuccess());
            EXPECT_TRUE(resp->data.empty());  // streamed, not kept
        }
    });
    req->SetOnHeadersReceived([&](HttpRequest&, const HttpResponse& r) {
        // True if no data had arrived when the headers came, which is what a handler needs to open
        // its target before the first write.
        headers_first = received.empty();
        content_type = r.GetHeader("Content-Type").value_or("");
    });
    req->SetStreamFragmentSize(1024 * 1024);
    req->SetOnStreamingData([&](HttpRequest&, const HttpResponse& r, const std::uint8_t* p, std::size_t n) {
        ExpectInFrame();
        EXPECT_EQ(r.status_code, 200);
        EXPECT_FALSE(finished);
        largest = std::max(largest, n);
        received.append(reinterpret_cast<const char*>(p), n);
        // Returning true asks for more; false would abort the request.
        return true;
    });
    req->SetOnDownloadProgress([&](HttpRequest&, std::int64_t done, std::int64_t total) {
        ExpectInFrame();
        progress.emplace_back(done, total);
    });
    req->Send();
    ASSERT_TRUE(RunUntil([&] { return finished; }, 30));
    ASSERT_NE(final_response, nullptr);
    EXPECT_TRUE(headers_first);
    EXPECT_EQ(content_type, "application/octet-stream");
    EXPECT_LE(largest, 1024u * 1024u);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print megabytes of binary data on a
    // mismatch.
    EXPECT_TRUE(received == content);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(),
              std::make_pair(static_cast<std::int64_t>(size), static_cast<std::int64_t>(size)));
    // Progress may repeat a value but must not go backwards.
    for (size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i].first, progress[i - 1].first);
    files.Stop();
    std::filesystem::remove_all(dir);
}

// A fast loopback server fills a frame's wait with far more than a few
// fragments: the stream must pause instead of gathering it, and lose nothing.
TEST_F(HttpTest, StreamingHoldsAtMostAFewFragmentsBetweenFrames) {
    struct Case {
        std::size_t fragment;
        std::size_t size;
    };
    // The sizes leave a short last piece: 5 bytes after 40 full fragments in the first case, 728
    // bytes after 3145 fragments of 1000 in the third. In the second, the odd fragment size keeps
    // boundaries away from powers of two.
    const Case cases[] = {
        {1024 * 1024, 40 * 1024 * 1024 + 5}, {64 * 1024 + 1, 8 * 1024 * 1024}, {1000, 3 * 1024 * 1024}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fragment);
        const std::string content = RandomBytes(c.size, static_cast<unsigned>(c.fragment));
        server_.SetContent("/pkg.bin", content);
        // The limit is a few fragments or, for small ones, a 64 KiB block on top of one fragment.
        // With 1000-byte fragments the second term is 65536 + 1000 = 66536 bytes.
        const std::size_t bound =
            std::max(HttpService::kStreamFragmentsHeld * c.fragment, 64 * 1024 + c.fragment);
        std::string received;
        std::size_t odd_fragments = 0;  // shorter than the fragment size
        bool finished = false, success = false;
        auto req = HttpRequest::Create(Url("/pkg.bin"), [&](HttpRequest&, const HttpResponse* resp) {
            finished = true;
            success = resp && resp->IsSuccess();
        });
        req->SetStreamFragmentSize(c.fragment);
        req->SetOnStreamingData([&](HttpRequest&, const HttpResponse&, const std::uint8_t* p, std::size_t n) {
            if (n != c.fragment) ++odd_fragments;
            received.append(reinterpret_cast<const char*>(p), n);
            return true;
        });
        req->Send();
        std::size_t most_buffered = 0, most_held = 0;
        // Written out instead of using RunUntil, because the buffer has to be measured between the
        // wait, which lets data arrive, and the step, which hands it to the handler. The frame
        // limit keeps a stalled stream from hanging the test.
        for (int frame = 0; !finished && frame < 3000; ++frame) {
            http_.WaitForActivity(1.0 / 60);
            most_buffered = std::max(most_buffered, http_.StreamBufferedBytes());
            // Capacity is checked beside the bytes in use, so memory that stays allocated after a
            // burst counts against the limit too.
            most_held = std::max(most_held, http_.StreamBufferCapacity());
            engine_.Step(1.0 / 60);
        }
        ASSERT_TRUE(finished);
        EXPECT_TRUE(success);
        EXPECT_LE(most_buffered, bound);
        EXPECT_LE(most_held, bound);
        // If nothing had been seen in the buffer, the upper limits above would hold trivially and
        // prove nothing.
        EXPECT_GT(most_buffered, 0u);
        // The last fragment may be short; the others must have exactly the requested size.
        EXPECT_LE(odd_fragments, 1u);
        EXPECT_TRUE(received == content);
    }
}

TEST_F(HttpTest, StreamingHandlerThatRefusesOrThrowsAbortsTheRequest) {
    server_.SetContent("/pkg.bin", RandomBytes(3 * 1024 * 1024, 3));
    for (bool do_throw : {false, true}) {
        SCOPED_TRACE(do_throw);
        // A new capture for each pass, so the message logged by the throwing pass cannot be taken
        // for one from the other.
        engine::LogCapture log;
        int fragments = 0, finished = 0;
        bool had_response = true;
        HttpRequestState state{};
        auto req = HttpRequest::Create(Url("/pkg.bin"), [&](HttpRequest& r, const HttpResponse* resp) {
            ++finished;
            had_response = resp != nullptr;
            state = r.State();
        });
        // 3 MiB in pieces of 64 KiB would make 48 fragments, so a count of one shows that delivery
        // stops at once.
        req->SetStreamFragmentSize(64 * 1024);
        req->SetOnStreamingData(
            [&](HttpRequest&, const HttpResponse&, const std::uint8_t*, std::size_t) -> bool {
                ++fragments;
                if (do_throw) throw std::runtime_error("disk full");
                return false;
            });
        req->Send();
        ASSERT_TRUE(RunUntil([&] { return finished > 0; }));
        engine_.StepFrames(3);
        EXPECT_EQ(fragments, 1);
        EXPECT_EQ(finished, 1);
        EXPECT_FALSE(had_response);
        // Refusing and throwing end the same way, as Aborted and with no response. The log is
        // where they differ: the exception's text appears there, while a plain refusal adds no
        // such error.
        EXPECT_EQ(state, HttpRequestState::Aborted);
        EXPECT_EQ(log.Contains(engine::LogLevel::Error, "disk full"), do_throw);
    }
}

TEST_F(HttpTest, ErrorBodiesAreNotStreamed) {
    server_.AddFault(FaultAt("/pkg.bin", Fault::NotFound));
    int fragments = 0;
    Outcome out;
    auto req = HttpRequest::Create(Url("/pkg.bin"), [&](HttpRequest&, const HttpResponse* resp) {
        ++out.calls;
        ASSERT_NE(resp, nullptr);
        out.status = resp->status_code;
        out.success = resp->IsSuccess();
        out.message = resp->message;
        out.body = resp->DataAsText();
    });
    // The handler is installed but must stay unused for a 404. The error page goes into the
    // response body instead, so a download target is not filled with it.
    req->SetOnStreamingData([&](HttpRequest&, const HttpResponse&, const std::uint8_t*, std::size_t) {
        ++fragments;
        return true;
    });
    req->Send();
    ASSERT_TRUE(RunUntil([&] { return out.calls > 0; }));
    EXPECT_EQ(fragments, 0);
    EXPECT_EQ(out.status, 404);
    EXPECT_FALSE(out.success);
    EXPECT_EQ(out.message, "Not Found");
    EXPECT_EQ(out.body, "Not Found");
}

TEST_F(HttpTest, ACallbackThatThrowsIsLoggedAndTheEngineGoesOn) {
    server_.SetContent("/doc", "{}");
    engine::LogCapture log;
    int calls = 0;
    auto req = HttpRequest::Create(Url("/doc"), [&](HttpRequest&, const HttpResponse*) {
        ++calls;
        // The exception must be caught at the callback's edge. If it escaped into the engine's
        // frame, the wait below would end in an exception instead of returning.
        throw std::runtime_error("callback failed");
    });
    req->Send();
    ASSERT_TRUE(RunUntil([&] { return calls > 0; }));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "callback failed"));
    // The service keeps working.
    Outcome next;
    Fetch(this, Url("/doc"), &next);
    ASSERT_TRUE(RunUntil([&] { return next.calls > 0; }));
    EXPECT_EQ(next.status, 200);
    // Still one: the throwing callback is not tried again while the second request runs.
    EXPECT_EQ(calls, 1);
}

TEST_F(HttpTest, AbortAndTimeOut) {
    server_.SetContent("/slow", "{}");
    server_.AddFault(DelayAt("/slow", 5));
    Outcome aborted;
    auto req = Fetch(this, Url("/slow"), &aborted);
    // Gives the transfer time to begin, so this aborts a running request and not one that has yet
    // to start.
    engine_.StepFrames(2);
    req->Abort();
    // The wait is shorter than the server's 5-second delay, so the callback cannot stem from the
    // late answer.
    ASSERT_TRUE(RunUntil([&] { return aborted.calls > 0; }, 2));
    EXPECT_FALSE(aborted.had_response);
    EXPECT_EQ(aborted.state, HttpRequestState::Aborted);

    Outcome timed;
    auto slow = HttpRequest::Create(Url("/slow"), [&](HttpRequest& r, const HttpResponse* resp) {
        ++timed.calls;
        timed.had_response = resp != nullptr;
        timed.state = r.State();
    });
    slow->SetTimeout(0.5);
    slow->Send();
    // Four seconds leave room for the 0.5-second timeout but end before the delayed answer would
    // come.
    ASSERT_TRUE(RunUntil([&] { return timed.calls > 0; }, 4));
    EXPECT_FALSE(timed.had_response);
    EXPECT_EQ(timed.state, HttpRequestState::TimedOut);
}

TEST_F(HttpTest, RedirectsAreFollowedUpToTheLimitAndNeverToPlainHttp) {
    server_.SetContent("/target", "here");
    server_.AddFault(RedirectAt("/hop", "/target"));
    server_.AddFault(RedirectAt("/loop", "/loop"));
    server_.AddFault(RedirectAt("/down", "http://127.0.0.1:" + std::to_string(server_.Port()) + "/target"));
    // A small limit keeps the self-redirecting path short. Three redirects after the first request
    // make at most four hits on /loop, the number checked below.
    settings::Settings::Instance().Set("net.max_redirects", 3);

    Outcome hop, loop, down;
    Fetch(this, Url("/hop"), &hop);
    Fetch(this, Url("/loop"), &loop);
    Fetch(this, Url("/down"), &down);
    ASSERT_TRUE(RunUntil([&] { return hop.calls && loop.calls && down.calls; }));
    EXPECT_EQ(hop.status, 200);
    EXPECT_EQ(hop.body, "here");
    EXPECT_FALSE(loop.had_response);
    EXPECT_LE(server_.RequestCount("/loop"), 4u);
    // The target exists and the port is the server's own, so what stops this redirect is its step
    // down from https to http.
    EXPECT_FALSE(down.had_response);
}

TEST_F(HttpTest, InMemoryBodiesAreCapped) {
    // The cap is inclusive: 1000 bytes pass and 1001 fail.
    settings::Settings::Instance().Set("net.max_body_bytes", 1000);
    server_.SetContent("/small", std::string(1000, 'a'));
    server_.SetContent("/big", std::string(1001, 'a'));
    Outcome small, big;
    Fetch(this, Url("/small"), &small);
    Fetch(this, Url("/big"), &big);
    auto web = WebRequest::Get(Url("/big"));
    web->Send();
    ASSERT_TRUE(RunUntil([&] { return small.calls && big.calls && web->IsDone(); }));
    EXPECT_EQ(small.body.size(), 1000u);
    EXPECT_FALSE(big.had_response);
    EXPECT_EQ(big.state, HttpRequestState::Error);
    // The simple client files an oversized body under data processing, not connection, and keeps
    // no partial data.
    EXPECT_EQ(web->Result(), WebRequestResult::DataProcessingError);
    EXPECT_TRUE(web->Error().has_value());
    EXPECT_FALSE(web->DownloadedData().has_value());
}

TEST(HttpWithoutService, RequestsFailOnTheNextFrame) {
    engine::Engine engine;
    // Confirms the premise: a service left over from another test would turn this into an ordinary
    // refused connection.
    ASSERT_EQ(HttpService::Current(), nullptr);
    bool http_failed = false, web_done = false;
    auto req = HttpRequest::Create("https://127.0.0.1:1/doc", [&](HttpRequest& r, const HttpResponse* resp) {
        http_failed = resp == nullptr && r.State() == HttpRequestState::Error;
    });
    req->Send();
    auto web = WebRequest::Get("https://127.0.0.1:1/doc");
    web->Send([&](WebRequest&) { web_done = true; });
    // Neither client may report the failure from inside Send, even though the outcome is already
    // certain.
    EXPECT_FALSE(http_failed || web_done);
    engine.StepFrames(1);
    EXPECT_TRUE(http_failed);
    EXPECT_TRUE(web_done);
    EXPECT_EQ(web->Result(), WebRequestResult::ConnectionError);
}

// ---- the simple client ----

TEST_F(HttpTest, WebRequestSucceedsWithBodyStatusAndDate) {
    server_.SetContent("/Res/android/1.0.0/MaxResVersion.txt", "1.0.0,1020");
    auto web = WebRequest::Get(Url("/Res/android/1.0.0/MaxResVersion.txt"));
    web->SetTimeout(30);
    bool called = false;
    web->Send([&](WebRequest& w) {
        ExpectInFrame();
        called = true;
        // The result is in place before the callback runs, so a handler may read it directly.
        EXPECT_TRUE(w.IsDone());
    });
    EXPECT_FALSE(web->IsDone());
    ASSERT_TRUE(RunUntil([&] { return web->IsDone(); }));
    EXPECT_TRUE(called);
    EXPECT_EQ(web->Result(), WebRequestResult::Success);
    EXPECT_FALSE(web->Error().has_value());
    EXPECT_EQ(web->ResponseCode(), 200);
    ASSERT_TRUE(web->DownloadedData().has_value());
    EXPECT_EQ(*web->DownloadedData(), Bytes("1.0.0,1020"));
    EXPECT_TRUE(web->GetResponseHeader("DATE").has_value());
}

TEST_F(HttpTest, WebRequestErrors) {
    server_.SetContent("/doc", "{}");
    struct Case {
        FaultRule rule;
        int timeout;
        WebRequestResult result;
        long code;
    };
    // An HTTP error keeps its status code, while a transport failure or timeout reports code 0.
    // The Result value separates the two kinds for callers that want to retry.
    const Case cases[] = {
        {FaultAt("/doc", Fault::NotFound), 30, WebRequestResult::ProtocolError, 404},
        {FaultAt("/doc", Fault::ServerError), 30, WebRequestResult::ProtocolError, 500},
        {FaultAt("/doc", Fault::DropConnection), 30, WebRequestResult::ConnectionError, 0},
        {DelayAt("/doc", 5), 1, WebRequestResult::ConnectionError, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.rule.fault));
        server_.ClearFaults();
        server_.AddFault(c.rule);
        auto web = WebRequest::Get(Url("/doc"));
        web->SetTimeout(c.timeout);
        web->Send();
        // Four seconds lie between the 1-second timeout of the last case and its 5-second delay,
        // so that case can end by timeout alone.
        ASSERT_TRUE(RunUntil([&] { return web->IsDone(); }, 4));
        EXPECT_EQ(web->Result(), c.result);
        EXPECT_TRUE(web->Error().has_value());
        EXPECT_EQ(web->ResponseCode(), c.code);
        // The server may send text with a 404, but the simple client does not offer it as
        // downloaded data.
        EXPECT_FALSE(web->DownloadedData().has_value());
    }
}

TEST_F(HttpTest, WebRequestWithABadUrlIsDoneOnALaterFrame) {
    auto web = WebRequest::Get("");
    web->Send();
    EXPECT_FALSE(web->IsDone());
    engine_.StepFrames(1);
    EXPECT_TRUE(web->IsDone());
    EXPECT_EQ(web->Result(), WebRequestResult::ConnectionError);
}

namespace {
// An otherwise empty component, there because a coroutine is started on a component.
struct RoutineHost : engine::Component {};

// The URL is taken by value because the coroutine goes on after the caller's full expression has
// ended. The pointer is not protected in that way: its target must live until the routine has
// finished.
engine::Routine AwaitWebRequest(std::string url, std::optional<std::string>* out) {
    auto web = WebRequest::Get(url);
    web->SetTimeout(30);
    web->Send();
    // Named before the co_await: g++ 12 destroys a closure temporary inside the
    // co_await expression after the frame has moved on (use after free).
    engine::WaitUntil done{[web] { return web->IsDone(); }};
    co_await std::move(done);
    // The target stays empty when the request fails, so a failure appears in the test as the wait
    // on has_value running out.
    if (web->DownloadedData())
        *out = std::string(web->DownloadedData()->begin(), web->DownloadedData()->end());
}
}  // namespace

TEST_F(HttpTest, WebRequestCanBeAwaitedFromARoutine) {
    server_.SetContent("/doc", "{}");
    auto& host = engine_.CreateObject("host").AddComponent<RoutineHost>();
    std::optional<std::string> body;
    host.StartCoroutine(AwaitWebRequest(Url("/doc"), &body));
    ASSERT_TRUE(RunUntil([&] { return body.has_value(); }));
    EXPECT_EQ(*body, "{}");
}

TEST_F(HttpTest, EveryFailedAttemptLogsOneWarningWithItsCause) {
    server_.SetContent("/doc", "{}");
    server_.AddFault(FaultAt("/missing", Fault::NotFound));
    // Relies on nothing listening on this local port, which makes the connection fail at once.
    const std::string refused = "https://127.0.0.1:9/doc";
    struct Case {
        std::string url;
        bool trust_server;
        std::string line;  // the expected warning's start, or "" for none
        std::string cause;
    };
    // The second case shows how queries are logged: the value of sign is replaced by dots, while
    // t, which has no value, stays as it is.
    const Case cases[] = {
        {Url("/doc?t=123"), true, "", ""},
        {Url("/missing?sign=secret&t"), true,
         "HTTP GET " + Url("/missing?sign=...&t") + " failed: ", "404 Not Found"},
        {refused, true, "HTTP GET " + refused + " failed: ", "Couldn't connect to server"},
        // The server's CA is not among the system's.
        {Url("/doc"), false, "HTTP GET " + Url("/doc") + " failed: ", "SSL certificate problem: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        settings::Settings::Instance().Set("net.ca_bundle",
                                           c.trust_server ? server_.CaPemPath().string() : std::string());
        // Both clients go through the same table, so they have to agree on the wording and on one
        // line per failure.
        for (bool web : {false, true}) {
            // Created anew for each run, so warnings from an earlier case do not add to the count.
            engine::LogCapture log;
            Outcome out;
            std::shared_ptr<WebRequest> w;
            if (web) {
                w = WebRequest::Get(c.url);
                w->Send();
                ASSERT_TRUE(RunUntil([&] { return w->IsDone(); }));
            } else {
                Fetch(this, c.url, &out);
                ASSERT_TRUE(RunUntil([&] { return out.calls > 0; }));
            }
            auto warnings = log.Lines(engine::LogLevel::Warning);
            if (c.line.empty()) {
                EXPECT_TRUE(warnings.empty());
                continue;
            }
            ASSERT_EQ(warnings.size(), 1u) << (web ? "simple client" : "streaming client");
            // rfind with position 0 can match at the start alone, which makes this a prefix test.
            // The cause is searched for separately because the text after it is free.
            EXPECT_EQ(warnings[0].rfind(c.line, 0), 0u) << warnings[0];
            EXPECT_NE(warnings[0].find(c.cause), std::string::npos) << warnings[0];
            // Checks the whole line, so the query's value may not return through the cause text
            // either.
            EXPECT_EQ(warnings[0].find("secret"), std::string::npos) << warnings[0];
        }
    }
}
