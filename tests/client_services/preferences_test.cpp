/*
 * Checks the preference facade over the engine's store, the encrypted strings kept in it, and the
 * small helpers for platform name, device model and time stamp. Encrypted values pass through
 * BaseUtil, which takes key and IV from the settings, and end up as Base64 text in PlayerPrefs.
 * Settings, preferences and the clock are global, so the fixture resets them and gives each test
 * its own directory.
 */
#include "engine/preferences.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "client_services/base_util.h"
#include "client_services/preference_facade.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "settings/settings.h"

using namespace ThirdParty;
namespace fs = std::filesystem;

namespace {

class PreferencesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "dunmoss-cs-prefs-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        // A key or IV left behind by another test would change every stored value compared here.
        settings::Settings::Instance().Reset();
        engine::PlayerPrefs::Unload();
        engine_ = std::make_unique<engine::Engine>(engine::EngineConfig{{}, dir_});
    }
    void TearDown() override {
        engine_.reset();
        engine::PlayerPrefs::Unload();
        settings::Settings::Instance().Reset();
        engine::DateTime::SetClock(nullptr);
        fs::remove_all(dir_);
    }
    // Simulates closing and reopening the game. Unload throws away the values in memory, so a test
    // has to call Save first if it expects them back.
    void Restart() {
        engine::PlayerPrefs::Unload();
        // Resetting first ends the old engine before the next one is built; a plain assignment
        // would construct the new one while the old still exists.
        engine_.reset();
        engine_ = std::make_unique<engine::Engine>(engine::EngineConfig{{}, dir_});
    }
    fs::path dir_;
    std::unique_ptr<engine::Engine> engine_;
};

}  // namespace

TEST_F(PreferencesTest, FacadeForwardsToTheEngineStore) {
    // A missing key gives the caller's default, and that default is not written to the store.
    EXPECT_EQ(PreferenceFacade::GetInt("languageIndex", 4), 4);
    EXPECT_FALSE(PreferenceFacade::HasKey("languageIndex"));  // a read stores nothing
    PreferenceFacade::SetInt("languageIndex", 1);
    PreferenceFacade::SetFloat("Sound", 0.5f);
    PreferenceFacade::SetString("Language", "English");
    EXPECT_EQ(engine::PlayerPrefs::GetInt("languageIndex", 0), 1);
    // 0.5 has an exact binary form, so strict equality is fine here.
    EXPECT_EQ(PreferenceFacade::GetFloat("Sound", 1), 0.5f);
    EXPECT_EQ(PreferenceFacade::GetString("Language", "ChineseSimplified"), "English");
    PreferenceFacade::Save();
    Restart();
    EXPECT_EQ(PreferenceFacade::GetInt("languageIndex", 0), 1);
    PreferenceFacade::DeleteKey("languageIndex");
    EXPECT_FALSE(PreferenceFacade::HasKey("languageIndex"));
    PreferenceFacade::DeleteAll();
    EXPECT_FALSE(PreferenceFacade::HasKey("Sound"));
}

// The inputs cover the empty text, a text of exactly one 16-byte block, multi-byte characters and
// control characters. In the malformed sample, E1 80 and F0 9F 98 are cut-off sequences and give
// one replacement mark each, while C0 and AF can't start a character and give one each, four in
// all.
TEST_F(PreferencesTest, EncryptedStringsRoundTrip) {
    for (const char* t : {"", "a", "0123456789abcdef", "player-10086", "中文账号 ✓ 😀", "\n\t\"'"}) {
        std::string stored = BaseUtil::EncryptStr(std::string(t));
        ASSERT_FALSE(stored.empty()) << t;
        EXPECT_EQ(stored.size() % 4, 0u);
        EXPECT_EQ(stored.find('\n'), std::string::npos);
        EXPECT_EQ(BaseUtil::DecryptStr(stored), t);
    }
    // Padding always adds at least one byte, so an empty text still fills a 16-byte block. Base64
    // turns 16 bytes into 22 characters plus "==", 24 in total.
    std::string empty = BaseUtil::EncryptStr(std::string());
    EXPECT_EQ(empty.size(), 24u);  // one block of padding
    EXPECT_EQ(empty.substr(22), "==");
    // A stored value that decrypts to bytes that are not UTF-8: one U+FFFD per maximal invalid subpart.
    EXPECT_EQ(BaseUtil::DecryptStr(BaseUtil::EncryptStr(std::string("a\xE1\x80\xF0\x9F\x98z\xC0\xAF"))),
              "a\uFFFD\uFFFDz\uFFFD\uFFFD");
    // One IV for every value: equal texts give equal stored values.
    EXPECT_EQ(BaseUtil::EncryptStr(std::string("same")), BaseUtil::EncryptStr(std::string("same")));
}

TEST_F(PreferencesTest, StoredFormMatchesTheDefaultKeyAndIvAndFollowsTheSettings) {
    // As `openssl enc -aes-128-cbc -a` with the default key and IV makes them.
    EXPECT_EQ(BaseUtil::EncryptStr(std::string("abc")), "MNBbADldOmbIPjwWnseG+w==");
    EXPECT_EQ(BaseUtil::EncryptStr(std::string("")), "ja5w3i3aMBp+z8YNxsYDgA==");
    EXPECT_EQ(BaseUtil::EncryptStr(std::string("中文账号")), "ViKFznwnOPl3hw3dG85ndQ==");
    // Key and IV are looked up on each call, so a change works at once. A value can be read back
    // only under the pair it was written with: other is made with the new key and the default IV,
    // and changing the IV as well gives yet another result.
    settings::Settings::Instance().Set(BaseUtil::kCipherKeySetting, "0000000000000000");
    std::string other = BaseUtil::EncryptStr(std::string("abc"));
    EXPECT_NE(other, "MNBbADldOmbIPjwWnseG+w==");
    EXPECT_EQ(BaseUtil::DecryptStr(other), "abc");
    settings::Settings::Instance().Set(BaseUtil::kCipherIvSetting, "1111111111111111");
    EXPECT_NE(BaseUtil::EncryptStr(std::string("abc")), other);
}

TEST_F(PreferencesTest, SaveAndLoadEncryptedPreferences) {
    BaseUtil::SaveEncryptString("dunmossaccountid", std::string("10086"));
    // Reading the engine store directly shows what is really kept: cipher text, not the account
    // id.
    std::string stored = engine::PlayerPrefs::GetString("dunmossaccountid", "");
    EXPECT_NE(stored, "10086");
    EXPECT_EQ(BaseUtil::DecryptStr(stored), "10086");
    engine::PlayerPrefs::Save();
    Restart();
    EXPECT_EQ(BaseUtil::LoadDecryptString("dunmossaccountid", ""), "10086");

    engine::LogCapture log;
    EXPECT_EQ(BaseUtil::LoadDecryptString("missing", "def"), "def");
    // A blank entry counts as missing: the default comes back and nothing is logged.
    engine::PlayerPrefs::SetString("blank", "");
    EXPECT_EQ(BaseUtil::LoadDecryptString("blank", "def"), "def");
    EXPECT_TRUE(log.Lines().empty());
}

// Damaged values differ from missing ones: the caller gets "" and not its default. The entry is
// left as it was, so a failed read destroys nothing.
TEST_F(PreferencesTest, AValueThatDoesNotDecryptReadsEmptyWithOneErrorAndStaysStored) {
    struct Case {
        const char* name;
        std::string stored;
    } cases[] = {
        {"not Base64", "not base64 at all!"},
        {"not whole blocks", "QUJD"},                   // 3 bytes
        {"wrong padding", "AAAAAAAAAAAAAAAAAAAAAA=="},  // one block that decrypts to garbage
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::PlayerPrefs::SetString("dunmossaccountid", c.stored);
        // A new capture on each pass keeps the count of one error to the current case.
        engine::LogCapture log;
        EXPECT_EQ(BaseUtil::LoadDecryptString("dunmossaccountid", "def"), "");
        auto lines = log.Entries();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, engine::LogLevel::Error);
        EXPECT_EQ(lines[0].text.find(c.stored), std::string::npos);  // no cipher text in the log
        EXPECT_EQ(engine::PlayerPrefs::GetString("dunmossaccountid", ""), c.stored);
    }
}

TEST_F(PreferencesTest, FailuresGiveEmptyTextsAndCarryNoPlainText) {
    engine::LogCapture log;
    // No value is a failure and gives "" with one error, unlike an empty text, which encrypts to a
    // full block.
    EXPECT_EQ(BaseUtil::EncryptStr(std::nullopt), "");
    EXPECT_EQ(BaseUtil::DecryptStr(std::nullopt), "");
    EXPECT_EQ(log.Lines(engine::LogLevel::Error).size(), 2u);
    // A key setting that is not 16 bytes: encryption fails, the plain text stays out of the log.
    settings::Settings::Instance().Set(BaseUtil::kCipherKeySetting, "short");
    log.Clear();
    BaseUtil::SaveEncryptString("dunmossaccountid", std::string("secret-account"));
    // The default "x" tells the two outcomes apart: getting "" means the failed encryption was
    // stored as a blank entry and the key does exist.
    EXPECT_EQ(engine::PlayerPrefs::GetString("dunmossaccountid", "x"), "");
    ASSERT_EQ(log.Lines(engine::LogLevel::Error).size(), 1u);
    EXPECT_FALSE(log.Contains("secret-account"));
    // Puts the working key back, so the default returned below is due to the blank entry and not
    // to the bad key.
    settings::Settings::Instance().Reset();
    // "" reads as missing.
    EXPECT_EQ(BaseUtil::LoadDecryptString("dunmossaccountid", "def"), "def");
}

TEST_F(PreferencesTest, PlainStringsAreStoredUnchanged) {
    BaseUtil::SetString("k", "v");
    EXPECT_EQ(engine::PlayerPrefs::GetString("k", ""), "v");
    EXPECT_EQ(BaseUtil::GetString("k", ""), "v");
    EXPECT_EQ(BaseUtil::GetString("none", "d"), "d");
}

// The editor and player forms of a desktop platform map to one name, and an unknown or empty
// platform text falls back to "other".
TEST_F(PreferencesTest, OsNameAndDeviceModel) {
    struct Case {
        const char* platform;
        const char* os;
    } cases[] = {{"OSXEditor", "mac"},
                 {"OSXPlayer", "mac"},
                 {"WindowsPlayer", "windows"},
                 {"WindowsEditor", "windows"},
                 {"IPhonePlayer", "ios"},
                 {"Android", "android"},
                 {"LinuxPlayer", "linux"},
                 {"LinuxEditor", "linux"},
                 {"WebGLPlayer", "webgl"},
                 {"PS4", "other"},
                 {"", "other"}};
    for (auto& c : cases) {
        // Changed on the running engine, so GetOS must read the platform on each call and not
        // remember its first answer.
        engine_->Device().platform = c.platform;
        EXPECT_EQ(BaseUtil::GetOS(), c.os) << c.platform;
    }
    engine_->Device().device_model = "Pixel 7";
    EXPECT_EQ(BaseUtil::GetDeviceModel(), "Pixel 7");
}

// A tick is 100 ns, so 10,000 ticks make a millisecond. Exact halves go to the even neighbour:
// 5000 is 0.5 and gives 0, 15000 is 1.5 and gives 2, 25000 is 2.5 and gives 2. One tick past the
// half, 5001, already gives 1. Times before 1970 mirror this: -15000 gives -2.
TEST_F(PreferencesTest, TimeStampRoundsHalfToEven) {
    const int64_t epoch = engine::DateTime::kUnixEpochTicks;
    struct Case {
        int64_t ticks_after_epoch;
        int64_t ms;
    } cases[] = {
        {0, 0},
        {4999, 0},
        {5000, 0},
        {5001, 1},
        {15000, 2},
        {25000, 2},
        {1700000000005000, 170000000000},  // .5 on an even millisecond
        {-5000, 0},
        {-15000, -2},
        {-5001, -1},
    };
    for (auto& c : cases) {
        // The clock returns absolute ticks, hence the added epoch. It replaces the real time for
        // the whole process until TearDown removes it.
        engine::DateTime::SetClock([&] { return epoch + c.ticks_after_epoch; });
        EXPECT_EQ(BaseUtil::GetTimeStamp(), c.ms) << c.ticks_after_epoch;
    }
    EXPECT_EQ(BaseUtil::UnixEpoch.kind(), engine::DateTimeKind::Unspecified);
    EXPECT_EQ(BaseUtil::UnixEpoch.Year(), 1970);
}
