#include "crashreport/crashreport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/engine.h"

using crashreport::CrashReport;
using crashreport::Options;
using crashreport::SdkSettings;

namespace {

struct SetDsn : crashreport::OptionsConfiguration {
    static inline std::optional<std::string> dsn;
    static inline int calls = 0;
    void Configure(Options& o) override {
        ++calls;
        o.Dsn = dsn;
        o.AttachStacktrace = true;
    }
};

struct Throwing : crashreport::OptionsConfiguration {
    void Configure(Options&) override { throw std::runtime_error("parameters do not read"); }
};

class CrashReportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CrashReport::Reset(true);
        SetDsn::dsn = "https://key@crash.example/1";
        SetDsn::calls = 0;
        CrashReport::RegisterOptionsConfiguration("SetDsn", [] { return std::make_unique<SetDsn>(); });
        CrashReport::RegisterOptionsConfiguration("Throwing", [] { return std::make_unique<Throwing>(); });
        dir_ = std::filesystem::temp_directory_path() /
               ("crashreport_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "assets");
        engine::EngineConfig cfg;
        cfg.persistent_data_path = dir_ / "data";
        cfg.assets_dir = dir_ / "assets";
        engine_ = std::make_unique<engine::Engine>(cfg);
    }
    void TearDown() override {
        engine_.reset();
        CrashReport::Reset(true);
        std::filesystem::remove_all(dir_);
    }
    static SdkSettings Named(std::string name) {
        SdkSettings s;
        s.options_configuration = std::move(name);
        return s;
    }
    std::vector<nlohmann::json> Outbox() const {
        std::vector<nlohmann::json> lines;
        std::ifstream in(dir_ / "data" / CrashReport::OutboxFileName());
        for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
        return lines;
    }
    std::filesystem::path dir_;
    std::unique_ptr<engine::Engine> engine_;
};

}  // namespace

TEST_F(CrashReportTest, RunsOnlyWhenEnabledWithADsn) {
    struct Case {
        std::optional<std::string> dsn;
        bool enabled;
        bool running;
    } cases[] = {
        {"https://key@crash.example/1", true, true},
        {"https://key@crash.example/1", false, false},
        {"", true, false},
        {std::nullopt, true, false},
    };
    for (auto& c : cases) {
        SetDsn::dsn = c.dsn;
        auto s = Named("SetDsn");
        s.options.Enabled = c.enabled;
        CrashReport::Init(s);
        EXPECT_TRUE(CrashReport::WasStarted());
        EXPECT_EQ(CrashReport::IsRunning(), c.running) << c.dsn.value_or("<null>") << " " << c.enabled;
        EXPECT_TRUE(CrashReport::CurrentOptions().AttachStacktrace);
    }
}

TEST_F(CrashReportTest, NotRunningIgnoresScopeAndCaptures) {
    CrashReport::Init(SdkSettings{});  // no configuration, no DSN
    bool called = false;
    CrashReport::ConfigureScope([&](crashreport::Scope& s) {
        called = true;
        s.SetTag("a", "b");
    });
    CrashReport::CaptureException(std::runtime_error("x"));
    EXPECT_FALSE(called);
    EXPECT_TRUE(CrashReport::CurrentScope().Tags().empty());
    EXPECT_TRUE(CrashReport::Captured().empty());
    EXPECT_TRUE(Outbox().empty());
}

TEST_F(CrashReportTest, ScopeTagsUserAndCaptureReachTheOutbox) {
    CrashReport::Init(Named("SetDsn"));
    ASSERT_TRUE(CrashReport::IsRunning());
    CrashReport::ConfigureScope([](crashreport::Scope& s) {
        s.SetTag("nimbra.distro", "d1");
        s.SetTag("nimbra.device_id", "dev");
        s.SetTag("nimbra.distro", "d2");  // keeps its place
    });
    CrashReport::ConfigureScope([](crashreport::Scope& s) { s.SetUserId("acc"); });
    auto tags = CrashReport::CurrentScope().Tags();
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0], (std::pair<std::string, std::string>{"nimbra.distro", "d2"}));

    CrashReport::CaptureException(std::invalid_argument("bad"));
    auto captured = CrashReport::Captured();
    ASSERT_EQ(captured.size(), 1u);
    EXPECT_EQ(captured[0].type, "std::invalid_argument");
    EXPECT_EQ(captured[0].message, "bad");
    EXPECT_EQ(captured[0].user_id, "acc");
    auto lines = Outbox();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["tags"]["nimbra.device_id"], "dev");
    EXPECT_EQ(lines[0]["user"], "acc");

    auto dump = CrashReport::Dump();
    EXPECT_NE(dump.find("running"), std::string::npos);
    EXPECT_NE(dump.find("\"nimbra.distro\":\"d2\""), std::string::npos) << dump;
    EXPECT_EQ(dump.find("key@crash.example"), std::string::npos) << "the DSN stays out of the dump";
}

TEST_F(CrashReportTest, ConfigurationErrorLeavesInitAndTheSdkDoesNotRun) {
    EXPECT_THROW(CrashReport::Init(Named("Throwing")), std::runtime_error);
    EXPECT_FALSE(CrashReport::IsRunning());
    EXPECT_FALSE(CrashReport::WasStarted());
}

TEST_F(CrashReportTest, StartupHookReadsTheSettingsAssetOrFallsBack) {
    CrashReport::AddStartupHook(*engine_, Named("SetDsn"));
    engine_->Boot("none");
    EXPECT_EQ(SetDsn::calls, 1);
    EXPECT_TRUE(CrashReport::IsRunning());

    CrashReport::Reset();
    {
        std::ofstream(dir_ / "assets" / "CrashReportSettings.json")
            << R"({"optionsConfiguration":"Missing","dsn":"https://k@c.example/2","debug":true})";
    }
    engine::EngineConfig cfg;
    cfg.assets_dir = dir_ / "assets";
    engine_ = std::make_unique<engine::Engine>(cfg);
    CrashReport::AddStartupHook(*engine_, Named("SetDsn"));
    engine::LogCapture log;
    engine_->Boot("none");
    EXPECT_EQ(SetDsn::calls, 1) << "the asset names another configuration";
    EXPECT_TRUE(CrashReport::IsRunning());
    EXPECT_TRUE(CrashReport::CurrentOptions().Debug);
    EXPECT_TRUE(log.Contains("[CrashReport] started"));
}

TEST(CrashReportSettings, FromJsonKeepsDefaultsAndRejectsNonObjects) {
    auto s = SdkSettings::FromJson(R"({"enabled":false,"sendDefaultPii":true,"dsn":5})");
    EXPECT_FALSE(s.options.Enabled);
    EXPECT_TRUE(s.options.SendDefaultPii);
    EXPECT_FALSE(s.options.Dsn.has_value());
    EXPECT_EQ(s.options_configuration, "");
    EXPECT_THROW(SdkSettings::FromJson("[1]"), std::invalid_argument);
    EXPECT_THROW(SdkSettings::FromJson("{"), std::invalid_argument);
}
