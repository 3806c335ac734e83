// The hand-off: the metadata pack, the scrambled game code module from the
// first source that has it, the toolkit hooks, the entry point and its
// arguments, and the later pass of a re-login.
#include "codeload/code_format.h"
#include "codeload/loader.h"
#include "engine/log.h"
#include "files/files.h"
#include "launcher/ci.h"
#include "packaged/app_file_reader.h"
#include "scene_builder.h"
#include "settings/settings.h"
#include "stages_fixture.h"
#include "ui/button.h"
#include "ui/root.h"

namespace {

using nlohmann::json;
using Bytes = std::vector<uint8_t>;

Bytes Scrambled(Bytes module) {
    codeformat::Scramble(module, codeformat::ScrambleParams::FromSettings());
    return module;
}

Bytes Le32(uint32_t n) {
    return {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
            static_cast<uint8_t>(n >> 24)};
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

class LauncherHandOff : public LauncherStagesTest {
  protected:
    void SetUp() override {
        LauncherStagesTest::SetUp();
        module_ = ReadFileBytes(GAME_MODULE);
        SetPlatform(ready::PLATFORM_CODE_GENERAL);  // straight to the hand-off
    }
    // The app package with these assets (paths under "assets/").
    void InstallAppPackage(const std::vector<std::pair<std::string, Bytes>>& assets) {
        std::vector<std::pair<std::string, std::string>> entries;
        for (const auto& [name, bytes] : assets)
            entries.push_back({"assets/" + name, std::string(bytes.begin(), bytes.end())});
        Bytes zip = MakeZip(entries);
        std::filesystem::path apk = tmp_ / "base.apk";
        files::WriteAllBytes(apk, zip);
        packaged::AppFileReader::SetPackage(apk);
    }
    void InstallCode(const Bytes& pack, const Bytes& module) {
        InstallAppPackage({{"android/clr/tp1.bin", pack}, {"android/clr/eg1.bin", Scrambled(module)}});
    }
    size_t Calls(const engine::LogCapture& log) const { return log.Count("CreateNew res="); }

    Bytes module_;
};

TEST_F(LauncherHandOff, LoadsTheCodeAndCallsTheEntryPointWithItsArguments) {
    engine::LogCapture log;
    InstallCode(codeformat::PackMetadataImages({Bytes(10, 1), Bytes(3, 2)}), module_);
    size_t images = codeload::Loader::MetadataImageCount();
    ready& r = StartLauncher();
    ASSERT_TRUE(RunUntil([&] { return Calls(log) == 1; }));
    EXPECT_EQ(codeload::Loader::MetadataImageCount(), images + 2);
    EXPECT_EQ(ready::assemblySize, static_cast<int32_t>(module_.size()));
    EXPECT_EQ(ready::assemblyMD5, CI::GetMd5Str(module_));
    // Platform 100: no configuration; the URL text has "" in its first four places.
    const std::string url = ",,,," + r.strConfURL() + "," + r.strUpdateURL() + "," +
                            readyTestAccess::STR_WEBGLCDN_URL() + "," + Text("LoadResFail");
    EXPECT_TRUE(log.Contains("CreateNew res=1000 platform=0 url=[" + url + "] server=[]"));
    // Hooks are cleared at the hand-off.
    EXPECT_FALSE(ui::Root::getShader);
    EXPECT_FALSE(ui::Button::scaleTweenButtonFunction);
    auto ids = EventIds();
    EXPECT_EQ(std::vector<int>(ids.end() - 2, ids.end()), (std::vector<int>{11, 12}));
}

TEST_F(LauncherHandOff, ConfigurationTextsReachTheGameUnescaped) {
    engine::LogCapture log;
    SetPlatform(ready::PLATFORM_CODE_NIMBRA);
    InstallCode({}, module_);
    ServeConfig("700vivo", {{"code", 0},
                            {"cfg",
                             {{"ReviewAppVersion", "0.9"},
                              {"AppStoreURL", "https://s.example/a,b"},
                              {"NewsUrl", "n"},
                              {"channelSwitch", "c"},
                              {"ServerID", "1"},
                              {"ServerName", "Vale, East"}}}});
    WriteContent(ResPath() + "/MaxResVersion.txt", "1.4.2,1000");
    ready& r = StartLauncher();
    ASSERT_TRUE(RunUntil([&] { return Calls(log) == 1; }));
    const std::string url = "0.9,https://s.example/a,b,n,c," + r.strConfURL() + "," + r.strUpdateURL() + "," +
                            readyTestAccess::STR_WEBGLCDN_URL() + "," + Text("LoadResFail");
    EXPECT_TRUE(
        log.Contains("CreateNew res=1000 platform=705 url=[" + url + "] server=[1;Vale, East;;;;;;]"));
}

TEST_F(LauncherHandOff, MetadataPackRecords) {
    struct Case {
        const char* name;
        Bytes pack;
        size_t images;
        std::string line;  // "" for none
    };
    const Case cases[] = {
        {"empty", {}, 0, "Load-ThirdParty-dll tpPos=0 tpSize=0"},
        {"one record", Concat({Le32(10), Bytes(10, 7)}), 1, ""},
        {"a short tail", Concat({Le32(10), Bytes(12, 7)}), 1, "Load-ThirdParty-dll tpPos=14 tpSize=16"},
        {"a record too long", Concat({Le32(10), Bytes(6, 7)}), 0,
         "Load-ThirdParty-dll tpPos=4 tpSize=10 headLength=10"},
        {"all bits set", Concat({Le32(0xFFFFFFFFu), Bytes(8, 7)}), 0,
         "Load-ThirdParty-dll tpPos=4 tpSize=12 headLength=4294967295"},
        {"two records", Concat({Le32(1), Bytes(1, 7), Le32(0)}), 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        engine::LogCapture log;
        InstallCode(c.pack, module_);
        size_t images = codeload::Loader::MetadataImageCount();
        StartLauncher();
        // The loop stopping with a line does not end the hand-off.
        ASSERT_TRUE(RunUntil([&] { return Calls(log) == 1; }));
        EXPECT_EQ(codeload::Loader::MetadataImageCount() - images, c.images);
        if (c.line.empty()) {
            EXPECT_FALSE(log.Contains("Load-ThirdParty-dll"));
        } else {
            EXPECT_TRUE(log.Contains(engine::LogLevel::Error, c.line));
        }
    }
}

TEST_F(LauncherHandOff, MissingCodeFilesEndThePassWithTheHooksStillInstalled) {
    struct Case {
        const char* name;
        bool pack, code;
        std::string line;
    };
    for (const auto& c : {Case{"no metadata pack", false, true, "Assembly ThirdParty bytes Is Null!"},
                          Case{"no game code", true, false, "Assembly Game bytes Is Null!"}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        engine::LogCapture log;
        std::vector<std::pair<std::string, Bytes>> assets;
        if (c.pack) assets.push_back({"android/clr/tp1.bin", {}});
        if (c.code) assets.push_back({"android/clr/eg1.bin", Scrambled(module_)});
        InstallAppPackage(assets);
        StartLauncher();
        ASSERT_TRUE(RunUntil([&] { return log.Contains(c.line); }));
        RunFrames(3);
        EXPECT_EQ(Calls(log), 0u);
        EXPECT_TRUE(ui::Root::getShader);
        EXPECT_TRUE(ui::Button::scaleTweenButtonFunction);
        EXPECT_EQ(ready::assemblySize, 0);
        EXPECT_FALSE(Tip().shown);
    }
}

TEST_F(LauncherHandOff, WithoutTheEntryPointThePassEndsQuietlyAfterTheHooksAreCleared) {
    // The hooks go just before the entry point is looked up, so they are gone
    // even when the module has no entry point to call.
    for (const char* module : {GAME_MODULE_NOTYPE, GAME_MODULE_BADSIG}) {
        SCOPED_TRACE(module);
        TearDown();
        SetUp();
        engine::LogCapture log;
        InstallCode(codeformat::PackMetadataImages({Bytes(4, 1)}), ReadFileBytes(module));
        StartLauncher();
        ASSERT_TRUE(RunUntil([&] { return ready::assemblySize != 0; }));
        RunFrames(3);
        EXPECT_EQ(Calls(log), 0u);
        EXPECT_FALSE(ui::Root::getShader);
        EXPECT_FALSE(ui::Button::scaleTweenButtonFunction);
        EXPECT_FALSE(Tip().shown);
        EXPECT_TRUE(LoadingShown());
        EXPECT_TRUE(log.Lines(engine::LogLevel::Error).empty());
    }
}

TEST_F(LauncherHandOff, CodeFilesComeFromTheFirstSourceThatHasThem) {
    SetPlatform(ready::PLATFORM_CODE_GENERAL);
    InstallAppPackage({{"android/clr/x.bin", {'P'}}, {"android/clr/y.bin", {'P'}}});
    pluginFile_ = Bytes{'J'};
    files::CreateDirectory(PersistentPath("Version/android/clr"));
    files::WriteAllText(PersistentPath("Version/android/clr/x.bin"), "L");
    files::CreateDirectory(PersistentPath("android/clr"));
    files::WriteAllText(PersistentPath("android/clr/z.bin"), "R");
    ready& r = StartLauncher();
    RunFrames(3);
    auto text = [](const std::optional<Bytes>& b) {
        return b ? std::string(b->begin(), b->end()) : "<null>";
    };
    EXPECT_EQ(text(r.ReadFileAllBytes("android/clr/x.bin", false)), "L");
    EXPECT_EQ(text(r.ReadFileAllBytes("android/clr/y.bin", false)), "P");
    EXPECT_EQ(text(r.ReadFileAllBytes("android/clr/z.bin", false)), "J");
    EXPECT_EQ(text(r.ReadFileAllBytes("android/clr/z.bin", true)), "R");
    EXPECT_EQ(PluginCalls("LoadFile").back(), "android/clr/z.bin");
    pluginFile_.reset();
    EXPECT_EQ(text(r.ReadFileAllBytes("android/clr/none.bin", false)), "<null>");
}

TEST_F(LauncherHandOff, AnUnreadablePackageIsLoggedAndThePluginAsked) {
    engine::LogCapture log;
    packaged::AppFileReader::SetPackage(tmp_ / "missing.apk");
    pluginFile_ = Bytes{'J'};
    ready& r = StartLauncher();
    RunFrames(3);
    auto bytes = r.ReadFileAllBytes("android/clr/x.bin", false);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, Bytes{'J'});
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "PackageError"));
}

TEST_F(LauncherHandOff, DownloadedCodeReplacesThePackagedCode) {
    engine::LogCapture log;
    InstallAppPackage({{"android/clr/tp1.bin", {}}, {"android/clr/eg1.bin", Bytes(100, 0)}});
    files::CreateDirectory(PersistentPath("Version/android/clr"));
    files::WriteAllBytes(PersistentPath("Version/android/clr/eg1.bin"), Scrambled(module_));
    files::WriteAllText(PersistentPath("Version/Update.ver"), AppVersion() + ",1010");
    StartLauncher();
    ASSERT_TRUE(RunUntil([&] { return Calls(log) == 1; }));
    EXPECT_TRUE(log.Contains("CreateNew res=1010 "));
}

TEST_F(LauncherHandOff, ALaterPassComparesTheFileAndCallsTheLoadedModuleAgain) {
    engine::LogCapture log;
    InstallCode({}, module_);
    StartLauncher();
    ASSERT_TRUE(RunUntil([&] { return Calls(log) == 1; }));
    const int32_t size = ready::assemblySize;
    const std::string md5 = ready::assemblyMD5;
    size_t images = codeload::Loader::MetadataImageCount();
    size_t modules = codeload::Loader::LoadedModules().size();

    // The scene again (the game's re-login): the packaged-file reader is not set up again.
    ASSERT_FALSE(ui::Root::getShader);
    ReloadLauncher();
    ASSERT_TRUE(RunUntil([&] { return Calls(log) == 2; }));
    EXPECT_FALSE(ui::Root::getShader);
    EXPECT_FALSE(ui::Button::scaleTweenButtonFunction);
    EXPECT_EQ(codeload::Loader::MetadataImageCount(), images);
    EXPECT_EQ(codeload::Loader::LoadedModules().size(), modules);
    EXPECT_EQ(ready::assemblySize, size);
    EXPECT_EQ(ready::assemblyMD5, md5);
}

TEST_F(LauncherHandOff, AChangedCodeFileOnALaterPassAsksToQuit) {
    engine::LogCapture log;
    InstallCode({}, module_);
    StartLauncher();
    ASSERT_TRUE(RunUntil([&] { return Calls(log) == 1; }));

    Bytes changed = module_;
    changed.push_back(0);
    files::CreateDirectory(PersistentPath("Version/android/clr"));
    files::WriteAllBytes(PersistentPath("Version/android/clr/eg1.bin"), Scrambled(changed));
    ReloadLauncher();
    ASSERT_TRUE(RunUntil([&] { return Tip().shown; }));
    EXPECT_EQ(Tip().text, Text("UpdateResEngineGameChange"));
    EXPECT_TRUE(Tip().single);
    EXPECT_EQ(Tip().ok, Text("Yes"));
    EXPECT_EQ(Calls(log), 1u);
    EXPECT_TRUE(ui::Root::getShader);  // the pass ended before the hooks go
    EXPECT_TRUE(ui::Button::scaleTweenButtonFunction);
    PressOk();
    EXPECT_TRUE(engine_->QuitRequested());
}

TEST_F(LauncherHandOff, ALaterPassNeedsAModuleNamedWithEngineGame) {
    if (codeload::Loader::FindLoadedModule("EngineGame"))
        GTEST_SKIP() << "a module named with EngineGame is already loaded in this process";
    engine::LogCapture log;
    InstallCode({}, ReadFileBytes(GAME_MODULE_OTHER));
    StartLauncher();
    ASSERT_TRUE(RunUntil([&] { return Calls(log) == 1; }));  // the first pass has the module in hand
    ReloadLauncher();
    ASSERT_TRUE(RunUntil([&] { return log.Contains("Assembly Game Is Null!"); }));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Assembly Game Is Null!"));
    EXPECT_EQ(Calls(log), 1u);
    EXPECT_TRUE(ui::Root::getShader);
    EXPECT_TRUE(ui::Button::scaleTweenButtonFunction);
    EXPECT_FALSE(Tip().shown);
}

TEST_F(LauncherHandOff, ALaterPassWithoutTheCodeFileEndsWithTheHooksStillInstalled) {
    engine::LogCapture log;
    InstallCode({}, module_);
    StartLauncher();
    ASSERT_TRUE(RunUntil([&] { return Calls(log) == 1; }));
    size_t images = codeload::Loader::MetadataImageCount();

    // No source has the code file any more: no package, nothing downloaded, no plugin file.
    packaged::AppFileReader::ResetForTesting();
    ReloadLauncher();
    ASSERT_TRUE(RunUntil([&] { return log.Contains("ReLogin Assembly Game bytes Is Null!"); }));
    RunFrames(3);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "ReLogin Assembly Game bytes Is Null!"));
    EXPECT_FALSE(log.Contains("Assembly ThirdParty bytes Is Null!"));  // the pack is not read again
    EXPECT_EQ(codeload::Loader::MetadataImageCount(), images);
    EXPECT_EQ(Calls(log), 1u);
    EXPECT_TRUE(ui::Root::getShader);
    EXPECT_TRUE(ui::Button::scaleTweenButtonFunction);
    EXPECT_FALSE(Tip().shown);
    EXPECT_EQ(ready::assemblySize, static_cast<int32_t>(module_.size()));
}

TEST_F(LauncherHandOff, DescramblingTwiceRestoresTheBytesWithTheKeysOfTheSettings) {
    settings::Settings::Instance().Set("game_code.key_head", 0x11);
    settings::Settings::Instance().Set("game_code.key", 0x22);
    Bytes original(70000);
    for (size_t i = 0; i < original.size(); ++i) original[i] = static_cast<uint8_t>(i * 31);
    std::optional<Bytes> bytes = original;
    readyTestAccess::EncryptGameDllBytes(bytes);
    Bytes expected = original;
    codeformat::Scramble(expected, codeformat::ScrambleParams::FromSettings());
    EXPECT_EQ(*bytes, expected);
    EXPECT_NE(*bytes, original);
    EXPECT_EQ((*bytes)[40], static_cast<uint8_t>(original[40] ^ 0x11));
    readyTestAccess::EncryptGameDllBytes(bytes);
    EXPECT_EQ(*bytes, original);
    std::optional<Bytes> none;
    readyTestAccess::EncryptGameDllBytes(none);
    EXPECT_FALSE(none);
}

TEST_F(LauncherHandOff, TheDescramblerSelectsPositionsByRangeRuleAndBoundary) {
    auto& s = settings::Settings::Instance();
    s.Set("game_code.key_head", 0x11);
    s.Set("game_code.key", 0x22);
    s.Set("game_code.boundary", 10);
    s.Set("game_code.ranges", json::parse(R"([{"first": 2, "last": 5},
                                              {"first": 8, "last": 20, "divisor": 4, "remainder": 1}])"));
    // Every position of 2..5 and 9, 13, 17 of 8..20; up to the boundary 10 with the head key.
    Bytes expected(30, 0);
    for (size_t p : {2, 3, 4, 5, 9}) expected[p] = 0x11;
    for (size_t p : {13, 17}) expected[p] = 0x22;
    std::optional<Bytes> bytes = Bytes(30, 0);
    readyTestAccess::EncryptGameDllBytes(bytes);
    EXPECT_EQ(*bytes, expected);
    // A module that ends inside the table is scanned as far as it goes.
    struct Case {
        size_t length;
        Bytes expected;
    };
    for (const auto& c : {Case{2, Bytes(2, 0)}, Case{4, Bytes{0, 0, 0x11, 0x11}},
                          Case{10, Bytes{0, 0, 0x11, 0x11, 0x11, 0x11, 0, 0, 0, 0x11}}}) {
        SCOPED_TRACE(c.length);
        std::optional<Bytes> b = Bytes(c.length, 0);
        readyTestAccess::EncryptGameDllBytes(b);
        EXPECT_EQ(*b, c.expected);
    }
}

TEST_F(LauncherHandOff, OnAWebPlayerTheCodeFilesComeThroughRetryUnits) {
    engine::LogCapture log;
    engine_->Device().platform = "WebGLPlayer";
    settings::Settings::Instance().Set("launcher.web_data_url", BaseUrl() + "/StreamingAssets");
    WriteContentBytes("/StreamingAssets/android/clr/tp1.bin", codeformat::PackMetadataImages({Bytes(4, 1)}));
    WriteContentBytes("/StreamingAssets/android/clr/eg1.bin", Scrambled(module_));
    server().AddFault(Rule("/StreamingAssets/android/clr/eg1.bin", content_server::Fault::NotFound, 2));
    StartLauncher();
    ASSERT_TRUE(RunUntil([&] { return Tip().shown; }));
    EXPECT_EQ(Tip().text, Text("LoadResFail"));
    EXPECT_EQ(Calls(log), 0u);
    PressOk();
    ASSERT_TRUE(RunUntil([&] { return Calls(log) == 1; }));
    EXPECT_FALSE(Tip().shown);
}

}  // namespace
