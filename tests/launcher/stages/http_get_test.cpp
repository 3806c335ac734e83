// The GET helper: the first client's success rule, one fallback to the second
// client before the failure callback, the server-date rule, guarded callbacks;
// and the retry unit's states through the tip window.
#include <chrono>
#include <stdexcept>

#include "engine/log.h"
#include "launcher/stage_util.h"
#include "stages_fixture.h"

namespace {

using content_server::Fault;

struct Outcome {
    int successes = 0;
    int failures = 0;
    std::optional<ready::Bytes> body;
    launcher::DateTime date;
};

std::string AsText(const std::optional<ready::Bytes>& b) {
    return b ? std::string(b->begin(), b->end()) : "<null>";
}

class LauncherHttpGet : public LauncherStagesTest {
  protected:
    void SetUp() override {
        LauncherStagesTest::SetUp();
        SetPlatform(ready::PLATFORM_CODE_GENERAL);  // no request of the launcher's own
        StartLauncher();
        RunFrames(3);
        server().ClearRequests();
        WriteContent("/doc.txt", "hello");
    }

    std::shared_ptr<Outcome> Get(const std::string& url, std::function<void()> onSuccess = {}) {
        auto out = std::make_shared<Outcome>();
        launcher().HttpGet(
            launcher().SelfHost(), url,
            [out, onSuccess](const std::optional<ready::Bytes>& body, const launcher::DateTime& date) {
                out->successes++;
                out->body = body;
                out->date = date;
                if (onSuccess) onSuccess();
            },
            [out] { out->failures++; });
        return out;
    }

    // Waits for the first callback, then a little longer for any stray second one.
    void Settle(const std::shared_ptr<Outcome>& out) {
        ASSERT_TRUE(RunUntil([&] { return out->successes + out->failures > 0; }));
        RunFrames(10);
    }
};

TEST_F(LauncherHttpGet, FirstClientSuccessReachesTheCallerOnce) {
    auto out = Get(BaseUrl() + "/doc.txt");
    Settle(out);
    EXPECT_EQ(out->successes, 1);
    EXPECT_EQ(out->failures, 0);
    EXPECT_EQ(AsText(out->body), "hello");
    EXPECT_EQ(server().RequestCount("/doc.txt"), 1u);
}

TEST_F(LauncherHttpGet, FallsBackToTheSecondClientOnceBeforeFailing) {
    struct Case {
        const char* name;
        Fault fault;
        int times;  // -1: both attempts
        bool succeeds;
    };
    const Case cases[] = {
        {"404 twice", Fault::NotFound, -1, false},
        {"500 twice", Fault::ServerError, -1, false},
        {"dropped twice", Fault::DropConnection, -1, false},
        {"404 then the file", Fault::NotFound, 1, true},
        {"dropped then the file", Fault::DropConnection, 1, true},
        {"500 then the file", Fault::ServerError, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server().ClearFaults();
        server().ClearRequests();
        server().AddFault(Rule("/doc.txt", c.fault, c.times));
        auto out = Get(BaseUrl() + "/doc.txt");
        Settle(out);
        EXPECT_EQ(out->successes, c.succeeds ? 1 : 0);
        EXPECT_EQ(out->failures, c.succeeds ? 0 : 1);
        // A connection dropped before any byte may be tried again by the client itself.
        if (c.fault == Fault::DropConnection) {
            EXPECT_GE(server().RequestCount("/doc.txt"), 2u);
        } else {
            EXPECT_EQ(server().RequestCount("/doc.txt"), 2u);
        }
        if (c.succeeds) {
            EXPECT_EQ(AsText(out->body), "hello");
        }
    }
}

TEST_F(LauncherHttpGet, NotModifiedCountsAsSuccessOfTheFirstAttempt) {
    server().AddFault(Rule("/doc.txt", Fault::NotModified));
    auto out = Get(BaseUrl() + "/doc.txt");
    Settle(out);
    EXPECT_EQ(out->successes, 1);
    EXPECT_EQ(out->failures, 0);
    EXPECT_FALSE(out->body.has_value());
    EXPECT_EQ(server().RequestCount("/doc.txt"), 1u);
}

TEST_F(LauncherHttpGet, AnEmptyBodyReachesTheCallerAsNoneFromEitherClient) {
    WriteContent("/empty.txt", "");
    for (int firstFails : {0, 1}) {
        SCOPED_TRACE(firstFails ? "second client" : "first client");
        server().ClearFaults();
        server().ClearRequests();
        if (firstFails) server().AddFault(Rule("/empty.txt", Fault::ServerError, 1));
        auto out = Get(BaseUrl() + "/empty.txt");
        Settle(out);
        EXPECT_EQ(out->successes, 1);
        EXPECT_EQ(out->failures, 0);
        EXPECT_FALSE(out->body.has_value());
        EXPECT_EQ(server().RequestCount("/empty.txt"), 1u + firstFails);
    }
}

TEST_F(LauncherHttpGet, AnAddressThatDoesNotParseReachesTheFailureCallback) {
    for (const char* url : {"", "not a url", "ftp://127.0.0.1/x"}) {
        SCOPED_TRACE(url);
        auto out = Get(url);
        Settle(out);
        EXPECT_EQ(out->successes, 0);
        EXPECT_EQ(out->failures, 1);
    }
}

TEST_F(LauncherHttpGet, AnErrorInTheSuccessCallbackIsLoggedAndEndsTheRequest) {
    engine::LogCapture log;
    auto out = Get(BaseUrl() + "/doc.txt", [] { throw std::runtime_error("callback broke"); });
    Settle(out);
    EXPECT_EQ(out->successes, 1);
    EXPECT_EQ(out->failures, 0);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "callback broke"));
    EXPECT_EQ(server().RequestCount("/doc.txt"), 1u);
}

TEST_F(LauncherHttpGet, AnErrorInTheFailureCallbackIsLogged) {
    engine::LogCapture log;
    server().AddFault(Rule("/doc.txt", Fault::NotFound));
    int failures = 0;
    launcher().HttpGet(
        launcher().SelfHost(), BaseUrl() + "/doc.txt",
        [](const std::optional<ready::Bytes>&, const launcher::DateTime&) {},
        [&] {
            failures++;
            throw std::runtime_error("fail handler broke");
        });
    ASSERT_TRUE(RunUntil([&] { return failures > 0; }));
    RunFrames(5);
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "fail handler broke"));
}

TEST_F(LauncherHttpGet, WithoutAHostNothingIsSentAndNoCallbackRuns) {
    auto out = std::make_shared<Outcome>();
    launcher().HttpGet(
        ready::MonoHost{}, BaseUrl() + "/doc.txt",
        [out](const std::optional<ready::Bytes>&, const launcher::DateTime&) { out->successes++; },
        [out] { out->failures++; });
    RunFrames(20);
    EXPECT_EQ(out->successes + out->failures, 0);
    EXPECT_EQ(server().RequestCount("/doc.txt"), 0u);
}

TEST_F(LauncherHttpGet, ServerDateIsTheResponseDateInLocalTimeOrNow) {
    // Pinned far from the real date, so the header's date and "now" differ.
    const auto pinned = launcher::DateTime::FromParts(2001, 2, 3, 4, 5, 6, 0, launcher::DateTimeKind::Utc);
    engine::DateTime::SetClock([t = pinned.ticks()] { return t; });
    const int64_t realNow =
        launcher::DateTime::kUnixEpochTicks + std::chrono::duration_cast<launcher::DateTime::Ticks>(
                                                  std::chrono::system_clock::now().time_since_epoch())
                                                  .count();

    auto out = Get(BaseUrl() + "/doc.txt");
    Settle(out);
    ASSERT_EQ(out->successes, 1);
    const auto real = launcher::DateTime(realNow, launcher::DateTimeKind::Utc).ToLocalTime();
    EXPECT_LT(std::llabs((out->date - real).count()), 120 * launcher::DateTime::kTicksPerSecond);

    for (Fault f : {Fault::NoDateHeader, Fault::BadDateHeader}) {
        server().ClearFaults();
        server().AddFault(Rule("/doc.txt", f));
        auto o = Get(BaseUrl() + "/doc.txt");
        Settle(o);
        ASSERT_EQ(o->successes, 1);
        EXPECT_EQ(o->date, launcher::DateTime::Now());
    }
}

TEST_F(LauncherHttpGet, ServerDateRule) {
    using launcher::ServerDateFromHeader;
    const auto pinned = launcher::DateTime::FromParts(2001, 2, 3, 4, 5, 6, 0, launcher::DateTimeKind::Utc);
    engine::DateTime::SetClock([t = pinned.ticks()] { return t; });
    const auto expected =
        launcher::DateTime::FromParts(1994, 11, 6, 8, 49, 37, 0, launcher::DateTimeKind::Utc).ToLocalTime();
    EXPECT_EQ(ServerDateFromHeader("Sun, 06 Nov 1994 08:49:37 GMT"), expected);
    EXPECT_EQ(ServerDateFromHeader("Sun, 06 Nov 1994 08:49:37 GMT").kind(), launcher::DateTimeKind::Local);
    EXPECT_EQ(ServerDateFromHeader(std::nullopt), launcher::DateTime::Now());
    EXPECT_EQ(ServerDateFromHeader("yesterday-ish"), launcher::DateTime::Now());
    // Dates the clock cannot hold are refused like any other that does not read.
    for (const char* far : {"Fri, 31 Dec 9999 23:59:59 GMT", "Sun, 01 Jan 2263 00:00:00 GMT"})
        EXPECT_EQ(ServerDateFromHeader(far), launcher::DateTime::Now()) << far;
    // Before 1970 a date reads as written; one the clock cannot hold, or year 0, does not.
    for (const char* far : {"Mon, 01 Jan 1601 00:00:00 GMT", "Sat, 01 Jan 0000 00:00:00 GMT"})
        EXPECT_EQ(ServerDateFromHeader(far), launcher::DateTime::Now()) << far;
    EXPECT_EQ(ServerDateFromHeader("Wed, 31 Dec 1969 23:59:59 GMT"),
              launcher::DateTime::FromParts(1969, 12, 31, 23, 59, 59, 0, launcher::DateTimeKind::Utc)
                  .ToLocalTime());
    EXPECT_EQ(
        ServerDateFromHeader("Fri, 01 Jan 1700 00:00:00 GMT"),
        launcher::DateTime::FromParts(1700, 1, 1, 0, 0, 0, 0, launcher::DateTimeKind::Utc).ToLocalTime());
}

// ---- the retry unit ----

class LauncherRetryHttpGet : public LauncherHttpGet {
  protected:
    std::shared_ptr<ready::RetryHttpGetUnit> Start(const std::string& path,
                                                   const std::string& retryTip = "") {
        auto unit = std::make_shared<ready::RetryHttpGetUnit>();
        unit->url = BaseUrl() + path;
        unit->retryTip = retryTip;
        launcher().StartCoroutine(access().RetryHttpGet(unit));
        return unit;
    }
    bool WaitFor(const std::shared_ptr<ready::RetryHttpGetUnit>& unit, ready::EN_LOAD_TYPE t) {
        return RunUntil([&] { return unit->loadType == t; });
    }
};

TEST_F(LauncherRetryHttpGet, EachFailureShowsTheTipOnceAndEachPressSendsAgain) {
    engine::LogCapture log;
    server().AddFault(Rule("/doc.txt", Fault::NotFound));
    auto unit = Start("/doc.txt");
    ASSERT_TRUE(WaitFor(unit, ready::EN_LOAD_TYPE::LOADWAITCONTINUE));
    RunFrames(5);
    TipView tip = Tip();
    EXPECT_TRUE(tip.shown);
    EXPECT_TRUE(tip.single);
    EXPECT_EQ(tip.text, Text("LoadResFail"));
    EXPECT_EQ(tip.ok, Text("Yes"));
    EXPECT_EQ(server().RequestCount("/doc.txt"), 2u);  // both clients, then the window
    EXPECT_EQ(unit->loadType, ready::EN_LOAD_TYPE::LOADWAITCONTINUE);
    EXPECT_EQ(log.Count("RetryHttpGet Fail " + unit->url), 1u);

    // A press hides the window and sends again on the next step.
    PressOk();
    EXPECT_FALSE(Tip().shown);
    EXPECT_EQ(unit->loadType, ready::EN_LOAD_TYPE::INIT);
    ASSERT_TRUE(WaitFor(unit, ready::EN_LOAD_TYPE::LOADWAITCONTINUE));
    EXPECT_TRUE(Tip().shown);
    EXPECT_EQ(server().RequestCount("/doc.txt"), 4u);

    server().ClearFaults();
    PressOk();  // the same action serves the second failure
    ASSERT_TRUE(WaitFor(unit, ready::EN_LOAD_TYPE::LOADED));
    EXPECT_EQ(AsText(unit->bys), "hello");
    RunFrames(3);
    EXPECT_EQ(server().RequestCount("/doc.txt"), 5u);
}

TEST_F(LauncherRetryHttpGet, ANullBodyCountsAsFailureAndARetryTipIsShownUnchanged) {
    engine::LogCapture log;
    server().AddFault(Rule("/doc.txt", Fault::NotModified));
    auto unit = Start("/doc.txt", "LoadConfFail");  // a text, not a key
    ASSERT_TRUE(WaitFor(unit, ready::EN_LOAD_TYPE::LOADWAITCONTINUE));
    EXPECT_EQ(Tip().text, "LoadConfFail");
    EXPECT_TRUE(log.Contains("RetryHttpGet RootContent is Null " + unit->url));
}

TEST_F(LauncherRetryHttpGet, TerminationEndsTheRoutine) {
    server().AddFault(Rule("/doc.txt", Fault::NotFound));
    auto unit = Start("/doc.txt");
    ASSERT_TRUE(WaitFor(unit, ready::EN_LOAD_TYPE::LOADWAITCONTINUE));
    unit->loadType = ready::EN_LOAD_TYPE::TERMINATION;
    RunFrames(3);
    size_t requests = server().RequestCount("/doc.txt");
    PressOk();  // nobody steps the unit any more
    RunFrames(10);
    EXPECT_EQ(server().RequestCount("/doc.txt"), requests);
}

TEST_F(LauncherRetryHttpGet, ANullUnitIsLogged) {
    engine::LogCapture log;
    launcher().StartCoroutine(access().RetryHttpGet(nullptr));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "RetryHttpGet Unit Is Null Error"));
}

}  // namespace
