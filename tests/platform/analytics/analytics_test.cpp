#include "analytics/analytics.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/engine.h"

using analytics::Analytics;
using analytics::Properties;

namespace {

class AnalyticsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Analytics::Reset();
        dir_ = std::filesystem::temp_directory_path() /
               ("analytics_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        engine::EngineConfig cfg;
        cfg.persistent_data_path = dir_;
        engine_ = std::make_unique<engine::Engine>(cfg);
    }
    void TearDown() override {
        engine_.reset();
        Analytics::Reset();
        std::filesystem::remove_all(dir_);
    }
    std::vector<Properties> Outbox() const {
        std::vector<Properties> lines;
        std::ifstream in(dir_ / Analytics::OutboxFileName());
        for (std::string line; std::getline(in, line);) lines.push_back(Properties::parse(line));
        return lines;
    }
    std::filesystem::path dir_;
    std::unique_ptr<engine::Engine> engine_;
};

}  // namespace

TEST_F(AnalyticsTest, CallsBeforeInitAreIgnored) {
    Analytics::SetDistinctId("d");
    Analytics::Login("acc");
    Analytics::SetSuperProperties({{"a", 1}});
    Analytics::Track("ev", {{"x", 1}});
    Analytics::EnableAutoTrack(analytics::ALL);
    Analytics::EnableLog(false);
    Analytics::CalibrateTime(1000);
    Analytics::Flush();
    EXPECT_FALSE(Analytics::IsInitialized());
    EXPECT_EQ(Analytics::GetDistinctId(), std::nullopt);
    EXPECT_EQ(Analytics::GetSuperProperties(), Properties::object());
    EXPECT_EQ(Analytics::State(), std::nullopt);
    EXPECT_TRUE(Analytics::LogEnabled());
    EXPECT_EQ(Analytics::CalibratedTime(), std::nullopt);
    EXPECT_TRUE(Outbox().empty());

    Analytics::Init("app", "https://rx.example");
    EXPECT_EQ(Analytics::GetDistinctId(), std::nullopt);
    EXPECT_EQ(Analytics::State()->queued.size(), 0u);
}

TEST_F(AnalyticsTest, InstanceNamedByAppIdIsTheDefault) {
    Analytics::Init("app1", "https://rx.example");
    Analytics::SetDistinctId("device-1", "app1");
    EXPECT_EQ(Analytics::GetDistinctId(""), "device-1");
    Analytics::SetDistinctId("other", "no-such-instance");
    EXPECT_EQ(Analytics::GetDistinctId("no-such-instance"), std::nullopt);

    Analytics::Init("app2", "https://rx2.example");
    EXPECT_EQ(Analytics::InstanceNames(), (std::vector<std::string>{"app1", "app2"}));
    EXPECT_EQ(Analytics::GetDistinctId(), "device-1");
    EXPECT_EQ(Analytics::GetDistinctId("app2"), std::nullopt);
}

TEST_F(AnalyticsTest, SuperPropertiesSetUnsetClear) {
    Analytics::Init("app", "https://rx.example");
    Analytics::SetSuperProperties({{"distro", "d1"}, {"variant", "v"}});
    Analytics::SetSuperProperties({{"distro", "d2"}, {"server_id", 7}});
    EXPECT_EQ(Analytics::GetSuperProperties().dump(), R"({"distro":"d2","variant":"v","server_id":7})");
    Analytics::UnsetSuperProperty("server_id");
    Analytics::UnsetSuperProperty("missing");
    EXPECT_EQ(Analytics::GetSuperProperties().dump(), R"({"distro":"d2","variant":"v"})");
    Analytics::SetSuperProperties(Properties("not an object"));
    Analytics::ClearSuperProperties();
    EXPECT_EQ(Analytics::GetSuperProperties(), Properties::object());
}

TEST_F(AnalyticsTest, FlushWritesQueuedEventsWithSuperPropertiesAndIdentity) {
    Analytics::Init("app", "https://rx.example");
    Analytics::SetDistinctId("dev");
    Analytics::SetSuperProperties({{"distro", "d"}, {"k", "super"}});
    Analytics::Login("acc-1");
    Analytics::Track("client_start", {{"client_event_id", "1"}, {"k", "event"}});
    Analytics::Logout();
    Analytics::Track("second");
    Analytics::UserSet({{"level", 3}});
    EXPECT_TRUE(Outbox().empty());
    EXPECT_EQ(Analytics::State()->queued.size(), 3u);

    Analytics::Flush();
    auto lines = Outbox();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["#event_name"], "client_start");
    EXPECT_EQ(lines[0]["#distinct_id"], "dev");
    EXPECT_EQ(lines[0]["#account_id"], "acc-1");
    EXPECT_EQ(lines[0]["properties"].dump(), R"({"distro":"d","k":"event","client_event_id":"1"})");
    EXPECT_TRUE(lines[1]["#account_id"].is_null());
    EXPECT_EQ(lines[2]["#type"], "user_set");
    EXPECT_EQ(lines[2]["properties"]["level"], 3);
    EXPECT_EQ(Analytics::State()->queued.size(), 0u);
    EXPECT_EQ(Analytics::State()->sent.size(), 3u);

    Analytics::Flush();  // nothing new
    EXPECT_EQ(Outbox().size(), 3u);
}

TEST_F(AnalyticsTest, CalibratedClockStampsEvents) {
    Analytics::Init("app", "https://rx.example");
    Analytics::CalibrateTime(1'000'000);
    Analytics::Track("e");
    auto t = Analytics::State()->queued.at(0).time_ms;
    EXPECT_GE(t, 1'000'000);
    EXPECT_LT(t, 1'000'000 + 60'000);
}

TEST_F(AnalyticsTest, AutoTrackLogSwitchAndDump) {
    Analytics::Init("app", "https://rx.example");
    Analytics::EnableAutoTrack(analytics::ALL);
    EXPECT_EQ(Analytics::State()->auto_track, 243);
    engine::LogCapture log;
    Analytics::EnableLog(false);
    Analytics::Track("quiet");
    EXPECT_FALSE(log.Contains("[Analytics]"));
    Analytics::SetDistinctId("dev");
    Analytics::SetSuperProperties({{"distro", "x"}});
    auto dump = Analytics::Dump();
    EXPECT_NE(dump.find("distinct id: \"dev\""), std::string::npos) << dump;
    EXPECT_NE(dump.find(R"(super properties: {"distro":"x"})"), std::string::npos) << dump;
    EXPECT_NE(dump.find("auto track: 243"), std::string::npos) << dump;
}
