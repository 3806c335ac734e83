/*
 * Checks a key-value store that is reached through static functions, keeps its values in memory
 * and writes them to one JSON file in the persistent folder of the current engine. Because the
 * store is static, its values outlive a test unless Unload drops them; the next access then reads
 * the file again. Most tests follow one path: set values or plant a file, restart, touch the store
 * to make it load, then look at the values, the log and the folder. The damage tests hold the
 * store to losing no user data: a file it cannot use is moved aside or left alone.
 */
#include "engine/preferences.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "engine/engine.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Reads in binary so contents compare byte for byte. A missing file gives an empty string, so
// comparing with non-empty content also fails when the file is absent.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces any earlier content. The temporary stream is closed at the end of the statement, so the
// bytes are in the file before the next line runs.
void WriteFile(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// A persistent data folder of its own and an engine on it; Restart ends the
// "process" (in-memory store dropped, engine gone) and starts a new one.
class PrefsTest : public ::testing::Test {
  protected:
    // mkdtemp writes the final name into its argument, hence the mutable string. Unload clears
    // what an earlier test left in the static store before this engine is built.
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "dunmoss-prefs-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        PlayerPrefs::Unload();
        engine_ = std::make_unique<Engine>(EngineConfig{{}, dir_});
    }
    // The folder goes last, once neither the engine nor loaded values depend on it.
    void TearDown() override {
        engine_.reset();
        PlayerPrefs::Unload();
        fs::remove_all(dir_);
    }
    // Nothing is saved here: changes made since the last Save or Quit are lost, which several
    // tests rely on.
    void Restart() {
        PlayerPrefs::Unload();
        engine_.reset();
        engine_ = std::make_unique<Engine>(EngineConfig{{}, dir_});
    }
    fs::path File() const { return dir_ / PlayerPrefs::kFileName; }

    fs::path dir_;
    std::unique_ptr<Engine> engine_;
};

}  // namespace

TEST_F(PrefsTest, KeepsEachKindAndAnswersDefaultsForMissingOrOtherKinds) {
    EXPECT_EQ(PlayerPrefs::GetInt("n", 7), 7);
    EXPECT_FALSE(PlayerPrefs::HasKey("n"));  // a read stores nothing
    PlayerPrefs::SetInt("n", -42);
    PlayerPrefs::SetFloat("f", 0.1f);
    PlayerPrefs::SetString("s", "");
    EXPECT_EQ(PlayerPrefs::GetInt("n", 7), -42);
    EXPECT_EQ(PlayerPrefs::GetFloat("f", 1), 0.1f);
    EXPECT_TRUE(PlayerPrefs::HasKey("s"));
    EXPECT_EQ(PlayerPrefs::GetString("s", "def"), "");
    // A key holds one kind; asking for another gives the default.
    EXPECT_EQ(PlayerPrefs::GetFloat("n", 2.5f), 2.5f);
    EXPECT_EQ(PlayerPrefs::GetString("n", "x"), "x");
    // Setting a key with another kind replaces the old entry, so GetInt now answers its default 3
    // and not the earlier -42.
    PlayerPrefs::SetString("n", "now a text");
    EXPECT_EQ(PlayerPrefs::GetInt("n", 3), 3);

    PlayerPrefs::DeleteKey("n");
    EXPECT_FALSE(PlayerPrefs::HasKey("n"));
    EXPECT_TRUE(PlayerPrefs::HasKey("f"));
    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::HasKey("f"));
    EXPECT_FALSE(PlayerPrefs::HasKey("s"));
}

TEST_F(PrefsTest, SavedValuesSurviveARestartAndUnsavedOnesDoNot) {
    PlayerPrefs::SetInt("languageIndex", 2);
    // Values at the edge of the format: the smallest int, and below an infinity, which JSON
    // numbers cannot express.
    PlayerPrefs::SetInt("min", INT32_MIN);
    PlayerPrefs::SetFloat("Sound", 0.35f);
    PlayerPrefs::SetFloat("inf", -INFINITY);
    PlayerPrefs::SetString("Language", "ChineseSimplified");
    PlayerPrefs::SetString("中文键", "值 \"quoted\"\n\ttab");
    // The length must be given because the bytes contain a NUL; without it the string would end
    // after two bytes.
    PlayerPrefs::SetString("raw", std::string("\xff\xfe\x00z", 4));  // not UTF-8
    PlayerPrefs::Save();
    PlayerPrefs::SetInt("unsaved", 1);
    Restart();

    EXPECT_EQ(PlayerPrefs::GetInt("languageIndex", 0), 2);
    EXPECT_EQ(PlayerPrefs::GetInt("min", 0), INT32_MIN);
    EXPECT_EQ(PlayerPrefs::GetFloat("Sound", 1), 0.35f);
    EXPECT_EQ(PlayerPrefs::GetFloat("inf", 1), -INFINITY);
    EXPECT_EQ(PlayerPrefs::GetString("Language", ""), "ChineseSimplified");
    EXPECT_EQ(PlayerPrefs::GetString("中文键", ""), "值 \"quoted\"\n\ttab");
    EXPECT_EQ(PlayerPrefs::GetString("raw", ""), std::string("\xff\xfe\x00z", 4));
    EXPECT_FALSE(PlayerPrefs::HasKey("unsaved"));
}

TEST_F(PrefsTest, QuitSavesPendingChanges) {
    PlayerPrefs::SetString("k", "v");
    // Setting a value writes no file by itself; here the quit does.
    EXPECT_FALSE(fs::exists(File()));
    engine_->Quit();
    EXPECT_TRUE(fs::exists(File()));
    Restart();
    EXPECT_EQ(PlayerPrefs::GetString("k", ""), "v");
}

TEST_F(PrefsTest, SavingReplacesTheFileWithoutLeavingATemporaryOne) {
    // A leftover temporary file must neither block the save nor remain after it.
    WriteFile(dir_ / (std::string(PlayerPrefs::kFileName) + ".tmp"), "left by a crash");
    PlayerPrefs::SetInt("a", 1);
    PlayerPrefs::Save();
    PlayerPrefs::SetInt("a", 2);
    PlayerPrefs::Save();
    EXPECT_FALSE(fs::exists(dir_ / (std::string(PlayerPrefs::kFileName) + ".tmp")));
    // Masks out the owner bits and requires the rest to be zero, so group and others have no
    // access to the file.
    EXPECT_EQ(fs::status(File()).permissions() & (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none);
    Restart();
    EXPECT_EQ(PlayerPrefs::GetInt("a", 0), 2);
}

TEST_F(PrefsTest, ADamagedFileIsMovedAsideWithAWarningAndTheStoreStartsEmpty) {
    // Each content must be rejected as a whole. The version 4294967297 is 2^32 + 1 and would
    // become 1 if cut to 32 bits, so it has to be range-checked before narrowing.
    struct Case {
        const char* name;
        std::string content;
    } cases[] = {
        {"truncated", R"({"format":"dunmoss-prefs","version":1,"entries":[{"key":"a","type":"int","va)"},
        {"not json", "secret-cipher-text=="},
        {"other json", R"({"a":1})"},
        {"format not a text", R"({"format":1,"version":1,"entries":[]})"},
        {"version not a number", R"({"format":"dunmoss-prefs","version":"1","entries":[]})"},
        {"version that wraps to 1", R"({"format":"dunmoss-prefs","version":4294967297,"entries":[]})"},
        {"no entry list", R"({"format":"dunmoss-prefs","version":1,"entries":{"a":1}})"},
        {"not an object", "[1,2]"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        // Empties the folder left by the previous case. An older ".damaged" file would otherwise
        // make this one move to a numbered name.
        for (auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
        WriteFile(File(), c.content);
        WriteFile(dir_ / "neighbour.txt", "keep me");
        LogCapture log;
        // Makes the HasKey below the first access, which loads the planted file while the log is
        // already being captured.
        PlayerPrefs::Unload();
        EXPECT_FALSE(PlayerPrefs::HasKey("a"));
        auto warnings = log.Lines(LogLevel::Warning);
        // Fatal on a mismatch, because the next lines index the first warning.
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("damaged"), std::string::npos);
        EXPECT_EQ(warnings[0].find("secret"), std::string::npos);  // no content in the log
        EXPECT_FALSE(fs::exists(File()));
        // The bytes are moved unchanged, so a user's data could still be recovered by hand.
        EXPECT_EQ(ReadFile(dir_ / (std::string(PlayerPrefs::kFileName) + ".damaged")), c.content);
        EXPECT_EQ(ReadFile(dir_ / "neighbour.txt"), "keep me");
        // The store works on: a new file is written.
        PlayerPrefs::SetInt("b", 5);
        PlayerPrefs::Save();
        Restart();
        EXPECT_EQ(PlayerPrefs::GetInt("b", 0), 5);
    }
}

TEST_F(PrefsTest, AnEntryThatDoesNotReadIsSkippedAndTheOthersKept) {
    const std::string good = R"({"key":"dunmossaccountid","type":"string","value":"kept"})";
    // Each entry fails in its own way: wrong value kind, number out of range, type not a text,
    // unknown type, malformed key, or no object at all. 4294967296 is 2^32 and would wrap to 0 in
    // 32 bits; 18446744073709551615 is 2^64 - 1 and would turn into -1 as a signed 64-bit number,
    // which then looks like a valid int.
    const std::string bad_entries[] = {
        R"({"key":"a","type":"int","value":"x"})",
        R"({"key":"a","type":"int","value":4294967296})",
        R"({"key":"a","type":"int","value":18446744073709551615})",
        R"({"key":"a","type":1,"value":1})",
        R"({"key":"a","type":"bool","value":true})",
        R"({"key":{"hex":"zz"},"type":"int","value":1})",
        R"({"key":"a","type":"float","value":"secret"})",
        R"({"key":["a"],"type":"int","value":1})",
        R"("a")",
    };
    for (const auto& bad : bad_entries) {
        SCOPED_TRACE(bad);
        Restart();
        for (auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
        // The bad entry comes first and two good ones follow, so the reader has to carry on past
        // it.
        const std::string content = R"({"format":"dunmoss-prefs","version":1,"entries":[)" + bad + "," +
                                    good + R"(,{"key":"n","type":"int","value":3}]})";
        WriteFile(File(), content);
        LogCapture log;
        PlayerPrefs::Unload();
        EXPECT_EQ(PlayerPrefs::GetString("dunmossaccountid", ""), "kept");
        EXPECT_EQ(PlayerPrefs::GetInt("n", 0), 3);
        EXPECT_FALSE(PlayerPrefs::HasKey("a"));
        auto warnings = log.Lines(LogLevel::Warning);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("skipped"), std::string::npos) << warnings[0];
        EXPECT_EQ(warnings[0].find("secret"), std::string::npos);
        EXPECT_EQ(ReadFile(File()), content) << "read, not moved aside";
        EXPECT_FALSE(fs::exists(dir_ / (std::string(PlayerPrefs::kFileName) + ".damaged")));
    }
}

// Fills every free descriptor (under a lowered limit) while alive.
class NoFreeDescriptors {
  public:
    NoFreeDescriptors() {
        getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit low = saved_;
        // Lowers only the soft limit, to 256 at most, so the loop below needs few opens; a limit
        // that is already lower stays.
        low.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, 256);
        setrlimit(RLIMIT_NOFILE, &low);
        // Stops at the first open that fails, which is the state the test needs.
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) fds_.push_back(fd);
    }
    ~NoFreeDescriptors() {
        for (int fd : fds_) ::close(fd);
        setrlimit(RLIMIT_NOFILE, &saved_);
    }

  private:
    rlimit saved_{};
    std::vector<int> fds_;
};

TEST_F(PrefsTest, AFileThatCouldNotBeOpenedIsKeptAndNeverSavedOver) {
    PlayerPrefs::SetString("dunmossaccountid", "account");
    PlayerPrefs::SetInt("languageIndex", 2);
    PlayerPrefs::Save();
    const std::string saved = ReadFile(File());
    Restart();

    LogCapture log;
    {
        // Descriptors are short only for the access that loads the store. They are free again
        // after this block, so the refused saves further down follow from the failed load and not
        // from a lack of descriptors.
        NoFreeDescriptors full;
        EXPECT_FALSE(PlayerPrefs::HasKey("dunmossaccountid"));  // the store starts empty
    }
    auto warnings = log.Lines(LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("could not be read"), std::string::npos) << warnings[0];
    EXPECT_EQ(warnings[0].find("damaged"), std::string::npos) << warnings[0];

    // This run's changes stay in memory; neither Save nor the quit writes over the file.
    PlayerPrefs::SetInt("languageIndex", 5);
    EXPECT_EQ(PlayerPrefs::GetInt("languageIndex", 0), 5);
    PlayerPrefs::Save();
    engine_->Quit();
    warnings = log.Lines(LogLevel::Warning);
    // One warning from the failed load, one from Save and one from Quit.
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_NE(warnings[1].find("not saving"), std::string::npos) << warnings[1];
    EXPECT_EQ(ReadFile(File()), saved);
    // The folder holds the original file alone, with no temporary or moved-aside copy.
    for (auto& e : fs::directory_iterator(dir_)) EXPECT_EQ(e.path(), File());

    Restart();
    EXPECT_EQ(PlayerPrefs::GetString("dunmossaccountid", ""), "account");
    // The saved 2 is back; the 5 set during the failed run never reached the file.
    EXPECT_EQ(PlayerPrefs::GetInt("languageIndex", 0), 2);
}

TEST_F(PrefsTest, ASecondDamagedFileDoesNotOverwriteTheFirst) {
    WriteFile(File(), "first");
    PlayerPrefs::Unload();
    // Called for its side effect: the first access loads the file and moves it aside. The second
    // file is planted after that, so it takes the Restart to have it read.
    PlayerPrefs::HasKey("x");
    WriteFile(File(), "second");
    Restart();
    PlayerPrefs::HasKey("x");
    EXPECT_EQ(ReadFile(dir_ / (std::string(PlayerPrefs::kFileName) + ".damaged")), "first");
    EXPECT_EQ(ReadFile(dir_ / (std::string(PlayerPrefs::kFileName) + ".damaged.1")), "second");
}

TEST_F(PrefsTest, ANewEngineOnAnotherFolderReadsThatFolder) {
    PlayerPrefs::SetInt("here", 1);
    PlayerPrefs::Save();
    fs::path other = dir_ / "other";
    fs::create_directories(other);
    WriteFile(
        other / PlayerPrefs::kFileName,
        R"({"format":"dunmoss-prefs","version":1,"entries":[{"key":"there","type":"string","value":"yes"}]})");
    // There is no Unload here: building an engine on another folder must by itself make the store
    // forget "here".
    engine_.reset();
    Engine second(EngineConfig{{}, other});
    EXPECT_FALSE(PlayerPrefs::HasKey("here"));
    EXPECT_EQ(PlayerPrefs::GetString("there", ""), "yes");
}

TEST_F(PrefsTest, ANewEngineOnTheSameFolderReadsTheFileAndSavesAtItsOwnQuit) {
    PlayerPrefs::SetInt("saved", 1);
    PlayerPrefs::Save();
    PlayerPrefs::SetInt("unsaved", 1);
    // Ended without a quit, as a killed process is; the next engine may even get the same address.
    engine_.reset();
    engine_ = std::make_unique<Engine>(EngineConfig{{}, dir_});
    EXPECT_EQ(PlayerPrefs::GetInt("saved", 0), 1);
    EXPECT_FALSE(PlayerPrefs::HasKey("unsaved"));
    PlayerPrefs::SetInt("at quit", 2);
    engine_->Quit();
    Restart();
    EXPECT_EQ(PlayerPrefs::GetInt("at quit", 0), 2);
}

TEST(PrefsWithoutFolder, LiveInMemoryOnly) {
    // There is no fixture here, so values left in the static store by earlier tests are dropped by
    // hand.
    PlayerPrefs::Unload();
    Engine e;
    PlayerPrefs::SetInt("a", 3);
    PlayerPrefs::Save();
    e.Quit();
    EXPECT_EQ(PlayerPrefs::GetInt("a", 0), 3);
    // With no folder there is no file to read back, so dropping the memory loses the value even
    // after Save and Quit.
    PlayerPrefs::Unload();
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
}
