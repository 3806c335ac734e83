// The whole launcher flow on the packaging tool's output, as a player runs it:
// splash, configuration, gates, newest version, version list, download,
// unpack, hand-off to the sample game; later launches and a re-login.
#include <fstream>

#include "NimbraSDK/initializer.h"
#include "content_builder.h"
#include "engine/log.h"
#include "files/files.h"
#include "nginx_server.h"
#include "nimbra_sdk_android.h"
#include "packaged/app_file_reader.h"
#include "scene_builder.h"
#include "settings/settings.h"
#include "stages_fixture.h"

namespace {

class LauncherEndToEnd : public LauncherStagesTest {
  protected:
    void SetUp() override {
        LauncherStagesTest::SetUp();
        pack_ = tmp_ / "pack";
        samples::BuildOptions o;
        o.source = SAMPLE_CONTENT_SOURCE;
        o.module = SAMPLE_GAME;
        o.module_update = SAMPLE_GAME_V2;
        o.out = pack_;
        o.base_url = BaseUrl();
        o.app_version = AppVersion();
        built_ = samples::BuildContent(o);
        std::filesystem::copy(
            o.out / "server", content_,
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        packaged::AppFileReader::SetPackage(o.out / "app" / "base.apk");
        options_ = o;
    }

    // A fresh start of the app on the same device: a new engine, the first scene.
    void Launch(bool fromSplash = true) {
        launcher_ = nullptr;
        http_.reset();
        engine_.reset();
        ready::assemblySize = 0;
        ready::assemblyMD5.clear();
        readyTestAccess::IsInitedAppFileReader() = false;
        packaged::AppFileReader::ResetForTesting();
        packaged::AppFileReader::SetPackage(pack_ / "app" / "base.apk");
        engine::EngineConfig config;
        config.assets_dir = DUNMOSS_ASSETS_DIR;
        config.persistent_data_path = data_;
        engine_ = std::make_unique<engine::Engine>(config);
        engine_->Device().app_version = appVersion_;
        engine_->Device().reachability = reachability_;
        http_ = std::make_unique<net::HttpService>(*engine_);
        Nimbra::Initializer::RegisterHooks(*engine_);
        launcher::RegisterScenes(*engine_);
        engine_->Boot(fromSplash ? launcher::kSplashScene : launcher::kLauncherScene);
    }
    ready* Current() {
        for (auto* o : engine_->Objects())
            if (auto* r = o->GetComponent<ready>()) return r;
        return nullptr;
    }
    bool WaitLauncher() {
        return RunUntil([&] { return (launcher_ = Current()) != nullptr; });
    }
    std::string Version() const { return files::ReadAllText(PersistentPath("Version/Update.ver")); }
    void ServeNewest(int n) {
        WriteContent(ResPath() + "/MaxResVersion.txt", AppVersion() + "," + std::to_string(n));
    }

    samples::BuildOptions options_;
    samples::BuildResult built_;
    std::filesystem::path pack_;  // the packaging tool's output
    engine::NetworkReachability reachability_ = engine::NetworkReachability::ReachableViaLocalAreaNetwork;
};

TEST_F(LauncherEndToEnd, FromTheSplashToTheGameWithOnePackage) {
    engine::LogCapture log;
    Launch();
    ASSERT_TRUE(WaitLauncher());
    ASSERT_TRUE(RunUntil([&] { return log.Contains("GameManager.CreateNew("); }, 60));
    EXPECT_EQ(Version(), AppVersion() + "," + std::to_string(built_.max_res_version));
    EXPECT_EQ(launcher().GetResVersion(), built_.max_res_version);
    // The package brought the newer game code, and the game got the launcher's values.
    EXPECT_TRUE(
        log.Contains("GameManager.CreateNew(" + std::to_string(built_.max_res_version) + ", 705, \""));
    EXPECT_TRUE(log.Contains(") build 2, call 1"));
    EXPECT_FALSE(files::Exists(PersistentPath("Update")));
    // Names that are not ASCII arrive with their UTF-8 bytes, though the process runs in the C locale.
    EXPECT_EQ(files::ReadAllText(PersistentPath("Version/android/lang/中文.txt")),
              "hello=你好\nstart=点击开始\n");
    EXPECT_TRUE(files::Exists(PersistentPath("Version/android/lang/العربية.txt")));
    EXPECT_TRUE(files::Exists(PersistentPath("Version/android/ui/表情 😀🎮.txt")));
    EXPECT_FALSE(Tip().shown);

    // The next start finds the resources up to date and goes straight to the hand-off.
    server().ClearRequests();
    log.Clear();
    Launch();
    ASSERT_TRUE(WaitLauncher());
    ASSERT_TRUE(RunUntil([&] { return log.Contains("GameManager.CreateNew("); }, 60));
    EXPECT_TRUE(
        log.Contains("GameManager.CreateNew(" + std::to_string(built_.max_res_version) + ", 705, \""));
    for (const auto& p : server().Requests()) EXPECT_EQ(p.find(".zip"), std::string::npos) << p;
    EXPECT_TRUE(LoadingShown());  // no package: the loading screen is still up
}

TEST_F(LauncherEndToEnd, FromTheSplashToTheGameWithTheContentOnNginx) {
    auto binary = launcher_test::NginxServer::Find();
    if (!binary) GTEST_SKIP() << "nginx is not installed (Debian package nginx-light)";
    // The same content, served as plain files by a CDN-style server.
    launcher_test::NginxServer nginx(*binary, tmp_ / "pack-nginx" / "server", tmp_ / "nginx");
    nginx.Start();
    samples::BuildOptions o = options_;
    o.out = pack_ = tmp_ / "pack-nginx";
    o.base_url = nginx.BaseUrl();
    built_ = samples::BuildContent(o);
    auto& s = settings::Settings::Instance();
    s.Set("net.ca_bundle", nginx.CaPemPath().string());
    s.Set("STR_CONF_URL", nginx.BaseUrl() + "/clientCfg/{0}");
    s.Set("STR_CONFCHANNEL_URL", nginx.BaseUrl() + "/clientCfg/{0}{1}");
    s.Set("STR_UPDATE_URL", nginx.BaseUrl() + "/Res");
    s.Set("STR_WEBGLCDN_URL", nginx.BaseUrl() + "/Res/WebGLDY");
    server().Stop();  // nothing reaches the content server

    engine::LogCapture log;
    Launch();
    ASSERT_TRUE(WaitLauncher());
    ASSERT_TRUE(RunUntil([&] { return log.Contains("GameManager.CreateNew("); }, 60));
    EXPECT_EQ(Version(), AppVersion() + "," + std::to_string(built_.max_res_version));
    EXPECT_TRUE(
        log.Contains("GameManager.CreateNew(" + std::to_string(built_.max_res_version) + ", 705, \""));
    EXPECT_TRUE(log.Contains(") build 2, call 1"));
    EXPECT_FALSE(files::Exists(PersistentPath("Update")));
    EXPECT_FALSE(Tip().shown);
}

TEST_F(LauncherEndToEnd, SuccessiveLaunchesStepThroughTheVersions) {
    reachability_ = engine::NetworkReachability::ReachableViaCarrierDataNetwork;
    for (int n : built_.res_versions) {
        SCOPED_TRACE(n);
        engine::LogCapture log;
        ServeNewest(n);
        Launch(false);
        ASSERT_TRUE(WaitLauncher());
        // Carrier data: the size question first.
        ASSERT_TRUE(RunUntil([&] { return Tip().shown; }, 30));
        EXPECT_EQ(Tip().cancel, Text("Quit"));
        PressOk();
        ASSERT_TRUE(RunUntil([&] { return log.Contains("GameManager.CreateNew("); }, 60));
        EXPECT_EQ(Version(), AppVersion() + "," + std::to_string(n));
        EXPECT_TRUE(log.Contains("GameManager.CreateNew(" + std::to_string(n) + ", "));
    }
}

TEST_F(LauncherEndToEnd, AReLoginPassCallsTheGameAgain) {
    // The sample game asks for one re-login pass while this is set.
    struct ReLoginPasses {
        ReLoginPasses() { ::setenv("DUNMOSS_SAMPLE_RELOGIN", "1", 1); }
        ~ReLoginPasses() { ::unsetenv("DUNMOSS_SAMPLE_RELOGIN"); }
    } passes;
    engine::LogCapture log;
    Launch(false);
    ASSERT_TRUE(RunUntil([&] { return log.Count("GameManager.CreateNew(") >= 2; }, 60));
    EXPECT_TRUE(log.Contains(") build 2, call 2"));
}

TEST_F(LauncherEndToEnd, AStartKilledDuringItsUpdateIsUpdatedOnTheNextStart) {
    // An earlier start was killed while it unpacked: a partial download in
    // "/Update", the unpacker's staging folder, some files already in place,
    // and "Update.ver" not yet advanced.
    files::CreateDirectory(PersistentPath("Update"));
    files::WriteAllText(PersistentPath("Update/" + built_.packages.back().name), "half a package");
    files::CreateDirectory(PersistentPath("Version/.fc-staging/tree/android"));
    files::WriteAllText(PersistentPath("Version/.fc-staging/tree/android/half.txt"), "x");
    files::CreateDirectory(PersistentPath("Version/android"));
    files::WriteAllText(PersistentPath("Version/android/moved.txt"), "x");
    engine::LogCapture log;
    Launch(false);
    ASSERT_TRUE(RunUntil([&] { return log.Contains("GameManager.CreateNew("); }, 60));
    EXPECT_EQ(Version(), AppVersion() + "," + std::to_string(built_.max_res_version));
    EXPECT_TRUE(log.Contains("GameManager.CreateNew(" + std::to_string(built_.max_res_version) + ", "));
    EXPECT_FALSE(files::Exists(PersistentPath("Update")));
    EXPECT_FALSE(files::Exists(PersistentPath("Version/.fc-staging")));
}

}  // namespace
