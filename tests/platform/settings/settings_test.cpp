#include "settings/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using settings::Settings;
using settings::SettingsError;

class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Settings::Instance().Reset();
        dir_ = fs::temp_directory_path() / ("settings_test_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        Settings::Instance().Reset();
        fs::remove_all(dir_);
    }
    fs::path Write(const std::string& name, const std::string& text) {
        fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    // The error's message, or "" when the text loads.
    static std::string LoadError(const std::string& text) {
        try {
            Settings::Instance().LoadFromText(text, "s.json");
            return "";
        } catch (const SettingsError& e) {
            return e.what();
        }
    }
    fs::path dir_;
};

TEST_F(SettingsTest, FileThatCannotBeUsedIsAnErrorNamingIt) {
    fs::create_directories(dir_ / "folder");
    struct Case {
        fs::path file;
        const char* says;
    } cases[] = {
        {dir_ / "missing.json", "no such file"},      {dir_ / "folder", "is a folder"},
        {Write("text.json", "not json"), "not JSON"}, {Write("array.json", "[1,2]"), "not a JSON object"},
        {Write("empty.json", ""), "not JSON"},
    };
    for (const auto& c : cases) {
        try {
            Settings::Instance().Load(c.file);
            ADD_FAILURE() << "loaded " << c.file;
        } catch (const SettingsError& e) {
            EXPECT_NE(std::string(e.what()).find(c.file.string()), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

TEST_F(SettingsTest, WrongTypeOrFormIsAnErrorNamingTheKeyAndKeepsTheValues) {
    Settings::Instance().LoadFromText(R"({"STR_UPDATE_URL": "https://kept.example/Res"})");
    const char* cases[][2] = {
        {"STR_CONF_URL", "42"},
        {"STR_UPDATE_URL", "\"cdn.example/Res\""},
        {"STR_UPDATE_URL", "\"ftp://cdn.example/Res\""},
        {"STR_WEBGLCDN_URL", "\"https://\""},
        {"STR_CONFCHANNEL_URL", "\"https://host:port/x\""},
        {"STR_CONF_URL", "\"https://[::1/clientCfg\""},
        {"STR_CONF_URL", "\"https://[]/clientCfg\""},
        {"STR_CONF_URL", "\"https://[::1]x/clientCfg\""},
        {"STR_CONF_URL", "\"https://a]b/clientCfg\""},
        {"launcher.web_data_url", "\"data/\""},
        {"nimbra.endpoint_china", "\"http://api.example.cn\""},
        {"nimbra.endpoint_global", "\"api.example.com\""},
        {"nimbra.endpoint_global", "null"},
        {"client_services.pref_cipher_key", "\"short\""},
        {"client_services.pref_cipher_key", "\"PlumGardenRivers!\""},
        {"client_services.pref_cipher_iv", "\"\\u00e9406172593061847\""},
        {"client_services.pref_cipher_iv", "8406172593061847"},
        {"net.ca_bundle", "true"},
        {"net.max_body_bytes", "-1"},
        {"net.max_redirects", "1.5"},
        {"net.connect_timeout_seconds", "\"20\""},
        {"net.stall_timeout_seconds", "1e300"},
        {"game_code.key", "256"},
        {"game_code.key_head", "-1"},
        {"game_code.boundary", "\"8191\""},
        {"game_code.ranges", "{}"},
        {"game_code.ranges", R"([{"first": 0}])"},
        {"game_code.ranges", R"([{"first": 0, "last": -5}])"},
        {"packaged.app_package", "[]"},
        {"launcher.fc_library", "1"},
    };
    for (auto& c : cases) {
        std::string text = std::string("{\"") + c[0] + "\": " + c[1] + "}";
        std::string error = LoadError(text);
        EXPECT_NE(error.find(std::string("\"") + c[0] + "\""), std::string::npos) << text << " -> " << error;
        EXPECT_NE(error.find("s.json"), std::string::npos) << error;
    }
    EXPECT_EQ(Settings::Instance().GetString("STR_UPDATE_URL", ""), "https://kept.example/Res");
    EXPECT_FALSE(Settings::Instance().Has("STR_CONF_URL"));
}

TEST_F(SettingsTest, UsableValuesLoad) {
    const char* text = R"({
        "STR_CONF_URL": "https://127.0.0.1:8443/clientCfg/{0}",
        "STR_CONFCHANNEL_URL": "http://[::1]:80/clientCfg/{0}{1}",
        "STR_UPDATE_URL": "https://cdn.example/Res",
        "launcher.web_data_url": "",
        "nimbra.endpoint_china": "https://api.example.cn",
        "client_services.pref_cipher_key": "0123456789abcdef",
        "net.max_body_bytes": 0,
        "net.connect_timeout_seconds": 2.5,
        "game_code.key": 255,
        "game_code.ranges": [{"first": 0, "last": 9, "divisor": 2, "remainder": 1}]
    })";
    EXPECT_EQ(LoadError(text), "");
    EXPECT_EQ(Settings::Instance().GetInt("game_code.key", 0), 255);
    EXPECT_EQ(Settings::Instance().GetString("launcher.web_data_url", "x"), "");
}

TEST_F(SettingsTest, UnknownKeyLoadsWithAWarning) {
    auto warnings =
        Settings::Instance().Load(Write("typo.json", R"({"STR_UPDATE_UR": "x", "net.ca_bundle": ""})"));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("\"STR_UPDATE_UR\""), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("typo.json"), std::string::npos) << warnings[0];
    EXPECT_TRUE(Settings::Instance().Has("net.ca_bundle"));
}

TEST_F(SettingsTest, DeepNestingDoesNotRead) {
    auto nested = [](int depth) {
        return "{\"game_code.ranges\": " + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
    };
    EXPECT_NE(LoadError(nested(Settings::kMaxDepth + 1)).find("nested deeper"), std::string::npos);
    EXPECT_NE(LoadError("{\"x\": " + std::string(100000, '[')).find("nested deeper"), std::string::npos);
    // Brackets inside texts do not count.
    EXPECT_EQ(LoadError("{\"x\": \"" + std::string(1000, '[') + "\\\"\"}"), "");
    EXPECT_EQ(LoadError(nested(Settings::kMaxDepth)).find("nested deeper"), std::string::npos);
}

}  // namespace
