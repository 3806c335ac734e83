#include "content_server/content_server.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

using namespace content_server;
namespace fs = std::filesystem;

namespace {

void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// A folder with a few files, a secret beside it, and a server on it.
class ContentServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        base_ = fs::temp_directory_path() / ("content-server-test-" + std::to_string(::getpid()));
        fs::remove_all(base_);
        Write(base_ / "secret.txt", "secret");
        Write(base_ / "root/clientCfg/700vivo", R"({"code":0})");
        Write(base_ / "root/Res/android/1.0.0/MaxResVersion.txt", "1.0.0,1020");
        Write(base_ / "root/Res/android/1.0.0/1020/pkg.bin", std::string(3000, '\x01'));
        Write(base_ / "root/store.json", R"({"PlatformInfo_update":[]})");
        server_ = std::make_unique<ContentServer>(base_ / "root");
        server_->Start();
    }
    void TearDown() override {
        server_.reset();
        fs::remove_all(base_);
    }

    std::unique_ptr<httplib::SSLClient> Client(double read_timeout = 10) {
        auto cli = std::make_unique<httplib::SSLClient>("127.0.0.1", server_->Port());
        cli->set_ca_cert_path(server_->CaPemPath().string().c_str());
        cli->enable_server_certificate_verification(true);
        cli->set_read_timeout(std::chrono::milliseconds(static_cast<int>(read_timeout * 1000)));
        return cli;
    }

    fs::path base_;
    std::unique_ptr<ContentServer> server_;
};

}  // namespace

TEST_F(ContentServerTest, ServesFilesAndDocumentsWithDateAndTypes) {
    server_->SetContent("/clientCfg/700", R"({"code":1})", "application/json");
    struct Case {
        const char* path;
        const char* body;
        const char* type;
    };
    const Case cases[] = {
        {"/clientCfg/700vivo", R"({"code":0})", "application/octet-stream"},
        {"/clientCfg/700", R"({"code":1})", "application/json"},
        {"/Res/android/1.0.0/MaxResVersion.txt", "1.0.0,1020", "text/plain; charset=utf-8"},
        {"/store.json", R"({"PlatformInfo_update":[]})", "application/json"},
    };
    auto cli = Client();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto res = cli->Get(c.path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->body, c.body);
        EXPECT_EQ(res->get_header_value("Content-Type"), c.type);
        std::string date = res->get_header_value("Date");
        EXPECT_EQ(date.size(), 29u) << date;
        EXPECT_EQ(date.substr(date.size() - 4), " GMT");
    }
    auto pkg = cli->Get("/Res/android/1.0.0/1020/pkg.bin");
    ASSERT_TRUE(pkg);
    EXPECT_EQ(pkg->body.size(), 3000u);
    EXPECT_EQ(pkg->get_header_value("Content-Type"), "application/octet-stream");
    EXPECT_EQ(server_->RequestCount("/clientCfg/700vivo"), 1u);
    EXPECT_EQ(server_->BaseUrl(), "https://127.0.0.1:" + std::to_string(server_->Port()));
}

TEST_F(ContentServerTest, NothingOutsideTheFolderIsServed) {
    auto cli = Client();
    for (const char* path :
         {"/../secret.txt", "/Res/../../secret.txt", "/%2e%2e/secret.txt", "/Res", "/missing"}) {
        SCOPED_TRACE(path);
        auto res = cli->Get(path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 404);
        EXPECT_EQ(res->body.find("secret"), std::string::npos);
    }
}

TEST_F(ContentServerTest, FaultsOnDemand) {
    auto cli = Client();
    const std::string path = "/clientCfg/700vivo";
    struct Case {
        Fault fault;
        int status;  // 0: no response
    };
    const Case cases[] = {
        {Fault::NotFound, 404}, {Fault::ServerError, 500},  {Fault::NotModified, 304},
        {Fault::NotJson, 200},  {Fault::DropConnection, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        server_->ClearFaults();
        server_->AddFault(FaultAt(path, c.fault));
        auto res = Client()->Get(path.c_str());
        if (c.status == 0) {
            EXPECT_FALSE(res);
            continue;
        }
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        if (c.fault == Fault::NotJson) {
            EXPECT_TRUE(nlohmann::json::parse(res->body, nullptr, false).is_discarded());
        }
        if (c.fault == Fault::NotModified) {
            EXPECT_TRUE(res->body.empty());
        }
    }

    server_->ClearFaults();
    server_->AddFault(FaultAt(path, Fault::NoDateHeader, 1));
    server_->AddFault(FaultAt(path, Fault::BadDateHeader, 1));  // newest first
    auto bad = cli->Get(path.c_str());
    auto none = cli->Get(path.c_str());
    auto normal = cli->Get(path.c_str());
    ASSERT_TRUE(bad && none && normal);
    EXPECT_EQ(bad->get_header_value("Date"), "not a date");
    EXPECT_FALSE(none->has_header("Date"));
    EXPECT_TRUE(normal->has_header("Date"));
    EXPECT_EQ(normal->body, R"({"code":0})");

    server_->AddFault(RedirectAt("/old", "/store.json"));
    auto moved = cli->Get("/old");
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->status, 302);
    EXPECT_EQ(moved->get_header_value("Location"), "/store.json");
}

TEST_F(ContentServerTest, TruncatedBodyIsShortOfItsAnnouncedLength) {
    server_->AddFault(FaultAt("/Res/android/1.0.0/1020/pkg.bin", Fault::TruncatedBody));
    auto res = Client()->Get("/Res/android/1.0.0/1020/pkg.bin");
    // The client either reports the short read or hands back fewer bytes.
    EXPECT_TRUE(!res || res->body.size() < 3000u);
}

TEST_F(ContentServerTest, PrefixRulesCountsAndClearing) {
    server_->AddFault(FaultUnder("/Res/", Fault::ServerError, 2));
    auto cli = Client();
    EXPECT_EQ(cli->Get("/Res/android/1.0.0/MaxResVersion.txt")->status, 500);
    EXPECT_EQ(cli->Get("/Res/android/1.0.0/1020/pkg.bin")->status, 500);
    EXPECT_EQ(cli->Get("/Res/android/1.0.0/MaxResVersion.txt")->status, 200);  // used up
    EXPECT_EQ(cli->Get("/clientCfg/700vivo")->status, 200);                    // outside the prefix
    server_->AddFault(FaultAt("/store.json", Fault::NotFound));
    EXPECT_EQ(cli->Get("/store.json")->status, 404);
    server_->ClearFaults();
    EXPECT_EQ(cli->Get("/store.json")->status, 200);
    EXPECT_EQ(server_->Requests().front(), "/Res/android/1.0.0/MaxResVersion.txt");
    server_->ClearRequests();
    EXPECT_TRUE(server_->Requests().empty());
}

TEST_F(ContentServerTest, DelayAnswersLateAndStopCutsItShort) {
    server_->AddFault(DelayAt("/store.json", 0.3, 1));
    auto start = std::chrono::steady_clock::now();
    auto res = Client()->Get("/store.json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));

    server_->AddFault(DelayAt("/store.json", 60));
    std::thread waiter([&] { Client(90)->Get("/store.json"); });
    while (server_->RequestCount("/store.json") < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    auto ca = server_->CaPemPath();
    EXPECT_TRUE(fs::exists(ca));
    start = std::chrono::steady_clock::now();
    server_->Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    waiter.join();
    EXPECT_FALSE(fs::exists(ca));
    EXPECT_FALSE(server_->Running());
}

TEST(ContentServer, EachServerHasItsOwnPortAndCa) {
    ContentServer a, b;
    a.Start();
    b.Start();
    EXPECT_NE(a.Port(), b.Port());
    EXPECT_GT(a.Port(), 0);
    EXPECT_NE(a.CaPem(), b.CaPem());
    EXPECT_NE(a.CaPem().find("BEGIN CERTIFICATE"), std::string::npos);
    EXPECT_EQ(a.CaPem().find("PRIVATE KEY"), std::string::npos);
    // A server trusted through the other's CA is refused.
    httplib::SSLClient cli("127.0.0.1", a.Port());
    cli.set_ca_cert_path(b.CaPemPath().string().c_str());
    cli.enable_server_certificate_verification(true);
    EXPECT_FALSE(cli.Get("/"));
}
