/*
 * Tests who decides whether a TLS server is accepted: first the policy function alone, then real
 * handshakes between the HTTP clients and local content servers. A certificate passes when there
 * are no policy errors and the installed check, if there is one, agrees. The check is one
 * process-wide function pointer, so the tests put it back to null, and the probe functions leave
 * what they saw in globals. The net.ca_bundle setting names the file with the authorities a client
 * trusts, and leaving it out is how a test gets an untrusted chain.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "content_server/content_server.h"
#include "engine/engine.h"
#include "net/certificate_check.h"
#include "net/http.h"
#include "settings/settings.h"

using namespace net;

namespace {

// What the installed check saw last; the checks here are test probes.
std::atomic<int> g_calls{0};
std::atomic<std::uint32_t> g_errors{0};
// Plain strings, unlike the atomics above. They are read after a request has ended, when the
// handshake that wrote them is over.
std::string g_host;
std::string g_subject;

// Accepts whatever it is given, so a refusal in a test that installs it must come from the policy
// errors and not from the check.
bool RecordAndAccept(const std::string& host, const CertificateInfo& cert,
                     const std::vector<CertificateInfo>&, SslPolicyErrors errors) {
    ++g_calls;
    g_errors = static_cast<std::uint32_t>(errors);
    g_host = host;
    g_subject = cert.subject;
    return true;
}

bool Refuse(const std::string&, const CertificateInfo&, const std::vector<CertificateInfo>&,
            SslPolicyErrors) {
    ++g_calls;
    return false;
}

bool AcceptOnlyWithoutErrors(const std::string&, const CertificateInfo&, const std::vector<CertificateInfo>&,
                             SslPolicyErrors errors) {
    return errors == SslPolicyErrors::None;
}

class CertificateCheck : public ::testing::Test {
  protected:
    void SetUp() override {
        // Clears net.ca_bundle as well, so a test that does not set it works with the system's
        // authorities.
        settings::Settings::Instance().Reset();
        g_calls = 0;
        g_errors = 0;
        SetServerCertificateValidationCallback(nullptr);
    }
    void TearDown() override { SetServerCertificateValidationCallback(nullptr); }

    // One GET to the server; true when a response arrived.
    bool Get(content_server::ContentServer& server) {
        server.SetContent("/doc", "{}");
        // Completion is counted apart from success, because a refused request also calls back,
        // with a null response. Waiting for ok alone would run into the 10-second limit on each
        // refusal.
        int calls = 0;
        bool ok = false;
        auto req = HttpRequest::Create(server.BaseUrl() + "/doc", [&](HttpRequest&, const HttpResponse* r) {
            ++calls;
            ok = r != nullptr;
        });
        req->Send();
        EXPECT_TRUE(engine_.RunUntil([&] { return calls > 0; }, 10));
        return ok;
    }

    engine::Engine engine_;
    // Declared after engine_, which it refers to: it is built later and destroyed earlier than the
    // engine.
    HttpService http_{engine_};
};

}  // namespace

TEST(CertificatePolicy, AcceptsOnlyWithoutPolicyErrors) {
    SetServerCertificateValidationCallback(nullptr);
    struct Case {
        SslPolicyErrors errors;
        // Null means that no check is installed and the policy errors decide alone.
        ServerCertificateValidationCallback check;
        bool accepted;
    };
    const auto name = SslPolicyErrors::RemoteCertificateNameMismatch;
    const auto chain = SslPolicyErrors::RemoteCertificateChainErrors;
    const auto none = SslPolicyErrors::RemoteCertificateNotAvailable;
    const Case cases[] = {
        {SslPolicyErrors::None, nullptr, true},
        {name, nullptr, false},
        {chain, nullptr, false},
        {none, nullptr, false},
        {name | chain, nullptr, false},
        {SslPolicyErrors::None, &AcceptOnlyWithoutErrors, true},
        {chain, &AcceptOnlyWithoutErrors, false},
        {SslPolicyErrors::None, &Refuse, false},
        // A check that accepts everything cannot rescue a broken certificate.
        {name, &RecordAndAccept, false},
    };
    for (const auto& c : cases) {
        SetServerCertificateValidationCallback(c.check);
        // The flags combine with the check as a logical and. For example, no errors with Refuse is
        // false, and a name mismatch with RecordAndAccept is false too.
        EXPECT_EQ(AcceptServerCertificate("127.0.0.1", {}, {}, c.errors), c.accepted)
            << static_cast<int>(c.errors);
    }
    SetServerCertificateValidationCallback(nullptr);
}

TEST(CertificatePolicy, TheCheckIsReplacedAtomically) {
    SetServerCertificateValidationCallback(&Refuse);
    EXPECT_EQ(GetServerCertificateValidationCallback(), &Refuse);
    SetServerCertificateValidationCallback(&AcceptOnlyWithoutErrors);
    EXPECT_EQ(GetServerCertificateValidationCallback(), &AcceptOnlyWithoutErrors);
    SetServerCertificateValidationCallback(nullptr);
    EXPECT_EQ(GetServerCertificateValidationCallback(), nullptr);
}

TEST_F(CertificateCheck, TrustedServerPassesAndTheCheckSeesIt) {
    content_server::ContentServer server;
    server.Start();
    settings::Settings::Instance().Set("net.ca_bundle", server.CaPemPath().string());
    SetServerCertificateValidationCallback(&RecordAndAccept);
    EXPECT_TRUE(Get(server));
    // At least one call, not exactly one: the number of times a handshake consults the check is
    // not part of the contract.
    EXPECT_GE(g_calls.load(), 1);
    EXPECT_EQ(g_errors.load(), 0u);
    EXPECT_EQ(g_host, "127.0.0.1");
    // A substring search, since the subject may carry other fields besides the common name.
    EXPECT_NE(g_subject.find("CN=Dunmoss content server"), std::string::npos);
}

TEST_F(CertificateCheck, UntrustedChainIsRefusedEvenIfTheCheckAccepts) {
    content_server::ContentServer server;
    server.Start();
    // No CA bundle setting: the system's bundle does not know the test CA.
    SetServerCertificateValidationCallback(&RecordAndAccept);
    EXPECT_FALSE(Get(server));
    // The check is consulted even though the chain has already failed, and it sees that error in
    // its flags. Its acceptance still does not let the server through.
    EXPECT_GE(g_calls.load(), 1);
    EXPECT_TRUE(HasFlag(static_cast<SslPolicyErrors>(g_errors.load()),
                        SslPolicyErrors::RemoteCertificateChainErrors));
}

TEST_F(CertificateCheck, NameMismatchIsRefused) {
    content_server::Options options;
    // The certificate covers another host name, while the client connects by address. The CA is
    // trusted below, so the name flag must appear without the chain flag.
    options.certificate_names = {"DNS:elsewhere.test"};
    content_server::ContentServer server(options);
    server.Start();
    settings::Settings::Instance().Set("net.ca_bundle", server.CaPemPath().string());
    SetServerCertificateValidationCallback(&RecordAndAccept);
    EXPECT_FALSE(Get(server));
    auto errors = static_cast<SslPolicyErrors>(g_errors.load());
    EXPECT_TRUE(HasFlag(errors, SslPolicyErrors::RemoteCertificateNameMismatch));
    EXPECT_FALSE(HasFlag(errors, SslPolicyErrors::RemoteCertificateChainErrors));
}

TEST_F(CertificateCheck, TheInstalledCheckCanRefuseAValidServer) {
    content_server::ContentServer server;
    server.Start();
    settings::Settings::Instance().Set("net.ca_bundle", server.CaPemPath().string());
    SetServerCertificateValidationCallback(&Refuse);
    EXPECT_FALSE(Get(server));
    EXPECT_GE(g_calls.load(), 1);
    // The simple client asks it as well.
    auto web = WebRequest::Get(server.BaseUrl() + "/doc");
    web->Send();
    ASSERT_TRUE(engine_.RunUntil([&] { return web->IsDone(); }, 10));
    // A refused certificate shows up in the simple client as a connection error, not as an HTTP
    // status.
    EXPECT_EQ(web->Result(), WebRequestResult::ConnectionError);
    // Same server, same bundle, different check: success here proves that the refusals above came
    // from the check alone.
    SetServerCertificateValidationCallback(&AcceptOnlyWithoutErrors);
    EXPECT_TRUE(Get(server));
}

TEST_F(CertificateCheck, ARedirectIsCheckedAgainstTheHostItLeadsTo) {
    // The first server is known by its address only, the second by name only:
    // each handshake must be checked against the host of its own URL.
    content_server::Options by_address, by_name;
    by_address.certificate_names = {"IP:127.0.0.1"};
    by_name.certificate_names = {"DNS:localhost"};
    content_server::ContentServer first(by_address), second(by_name);
    first.Start();
    second.Start();
    auto bundle = std::filesystem::temp_directory_path() / ("net-cas-" + std::to_string(::getpid()) + ".pem");
    // Both servers' CAs go into one bundle, so neither handshake can fail on its chain. The stream
    // is a temporary that is flushed and closed at the end of this statement, before a client
    // opens the file.
    std::ofstream(bundle) << first.CaPem() << second.CaPem();
    settings::Settings::Instance().Set("net.ca_bundle", bundle.string());
    second.SetContent("/doc", "moved here");
    first.AddFault(
        content_server::RedirectAt("/doc", "https://localhost:" + std::to_string(second.Port()) + "/doc"));

    std::string body;
    int calls = 0;
    auto req = HttpRequest::Create(first.BaseUrl() + "/doc", [&](HttpRequest&, const HttpResponse* r) {
        ++calls;
        if (r) body = r->DataAsText();
    });
    req->Send();
    ASSERT_TRUE(engine_.RunUntil([&] { return calls > 0; }, 10));
    EXPECT_EQ(body, "moved here");
    // The body alone could be right by accident; the count shows that the second server answered
    // exactly one request.
    EXPECT_EQ(second.RequestCount("/doc"), 1u);
    std::filesystem::remove(bundle);
}

TEST(HttpServiceLifetime, StoppingTheServiceDropsRequestsWithoutCallingBack) {
    engine::Engine engine;
    content_server::ContentServer server;
    server.Start();
    settings::Settings::Instance().Set("net.ca_bundle", server.CaPemPath().string());
    server.SetContent("/doc", "{}");
    // Holds the answer back for five seconds, so the request is still in flight when the service
    // is destroyed.
    server.AddFault(content_server::DelayAt("/doc", 5));
    int calls = 0;
    std::shared_ptr<HttpRequest> req;
    {
        // The inner scope ends the service's life while the engine and the request live on. The
        // two steps let the transfer begin first.
        HttpService http(engine);
        req = HttpRequest::Create(server.BaseUrl() + "/doc",
                                  [&](HttpRequest&, const HttpResponse*) { ++calls; });
        req->Send();
        engine.StepFrames(2);
    }
    EXPECT_EQ(HttpService::Current(), nullptr);
    // A callback left queued in the engine would run in these frames and be counted.
    engine.StepFrames(2);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(req->State(), HttpRequestState::Aborted);
}
