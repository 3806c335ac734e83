// The launcher driver: creation, the two start-up steps, the back key and a scene reload.
#include <unistd.h>

#include <functional>

#include "files/files.h"
#include "launcher_fixture.h"

using engine::KeyCode;
using engine::LogCapture;
using engine::LogLevel;

namespace {

void WriteVersionFile(const std::filesystem::path& data, const std::string& text) {
    files::CreateDirectory(data / "Version");
    files::WriteAllText(data / "Version" / "Update.ver", text);
}

}  // namespace

TEST_F(LauncherFixture, CreationHidesTheWindowsAndStartUpRunsInTwoSteps) {
    readyTestAccess::IsInitedAppFileReader() = false;
    ui::Root::getShader = nullptr;
    ui::Button::scaleTweenButtonFunction = nullptr;
    ready& r = LoadReady();
    readyTestAccess a(r);
    EXPECT_FALSE(Shown(paths::kTip));
    EXPECT_FALSE(Shown(paths::kMaintain));
    EXPECT_FALSE(Shown(paths::kLoginBox));
    EXPECT_TRUE(Shown(paths::kLoading));  // left as the scene has it
    a.IsConfirmMaintain() = a.IsConfirmLoginBox() = true;

    LogCapture log;
    engine_->Step(1.0 / 60);  // first step
    EXPECT_FALSE(a.IsConfirmMaintain());
    EXPECT_FALSE(a.IsConfirmLoginBox());
    EXPECT_TRUE(static_cast<bool>(ui::Root::getShader));
    EXPECT_TRUE(static_cast<bool>(ui::Button::scaleTweenButtonFunction));
    EXPECT_EQ(a.languageIndex(), 0);
    EXPECT_FALSE(a.dictUIString().empty());
    EXPECT_FLOAT_EQ(r.imgLogo->uvRect().y, 0.8f);
    EXPECT_EQ(TextAt(paths::kApp), "Version 1.0.0.1000");
    EXPECT_FALSE(readyTestAccess::IsInitedAppFileReader());

    engine_->Step(1.0 / 60);  // second step: no app package here, so the reader fails once
    EXPECT_TRUE(readyTestAccess::IsInitedAppFileReader());
    EXPECT_EQ(log.Count("no app package is set"), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "PackageError: AppFileReader: no app package is set"));

    // A reload of the scene does not initialise the reader again.
    log.Clear();
    StartReady();
    engine_->StepFrames(2);
    EXPECT_EQ(log.Count("no app package is set"), 0u);
}

TEST_F(LauncherFixture, LanguageOfThePlayerShowsInTheScreens) {
    engine_->Device().system_language = "ChineseSimplified";
    ready& r = StartReady();
    EXPECT_EQ(readyTestAccess(r).languageIndex(), 3);
    EXPECT_EQ(TextAt(paths::kApp), "版本 1.0.0.1000");
    EXPECT_FLOAT_EQ(r.imgLogo->uvRect().y, 0.2f);
}

TEST_F(LauncherFixture, ResourceVersionAtStartUp) {
    struct Case {
        const char* builtin;     // built-in version text
        const char* update_ver;  // null: no file
        int32_t expected;
        bool folder_kept;
    };
    const Case cases[] = {
        {"ResVersion=1000", nullptr, 1000, false},
        {"Other=1\r\nResVersion=1005\nResVersion=1006", nullptr, 1006, false},
        {"ResVersion = 1005", nullptr, 1000, false},  // blanks around the key: no match
        {"ResVersion=x", nullptr, 0, false},
        {"ResVersion=1000", "1.0.0,1015", 1015, true},
        {"ResVersion=1000", "1.0.0,1010\r\n", 1010, true},
        {"ResVersion=1000", "0.9.0,1010", 1000, false},  // another app version: deleted
        {"ResVersion=1000", "1.0.0", 1000, false},
        {"ResVersion=1000", "1.0.0,abc", 0, true},
        {"ResVersion=1000", "1.0.0,1020,extra", 1020, true},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(data_ / "Version");
        if (c.update_ver) WriteVersionFile(data_, c.update_ver);
        ready& r = LoadReady();
        r.assetVersion = std::make_shared<const engine::TextAsset>(engine::TextAsset{"v", c.builtin});
        engine_->Step(1.0 / 60);
        EXPECT_EQ(r.GetResVersion(), c.expected) << c.builtin << " / " << (c.update_ver ? c.update_ver : "-");
        EXPECT_EQ(TextAt(paths::kApp), "Version 1.0.0." + std::to_string(c.expected));
        if (c.update_ver) {
            EXPECT_EQ(files::DirectoryExists(data_ / "Version"), c.folder_kept) << c.update_ver;
        }
    }
    EXPECT_EQ(LoadReady().GetAppVersion(), "1.0.0");
}

TEST_F(LauncherFixture, AnUpdateVerThatCannotBeReadCountsAsInvalid) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> arrange;  // given the file's path
        bool runs;
    };
    const Case cases[] = {
        {"a folder of that name",
         [](const std::filesystem::path& f) {
             files::CreateDirectory(f);
             files::WriteAllText(f / "inside", "1.0.0,1015");
         },
         true},
        {"a link to nowhere",
         [](const std::filesystem::path& f) { std::filesystem::create_symlink(f.parent_path() / "gone", f); },
         true},
        // Permissions do not hold for root.
        {"no permission",
         [](const std::filesystem::path& f) {
             files::WriteAllText(f, "1.0.0,1015");
             std::filesystem::permissions(f, std::filesystem::perms::none);
         },
         ::geteuid() != 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.runs) continue;
        std::filesystem::remove_all(data_ / "Version");
        files::CreateDirectory(data_ / "Version" / "android");
        files::WriteAllText(data_ / "Version" / "android" / "res.txt", "old");
        c.arrange(data_ / "Version" / "Update.ver");
        LogCapture log;
        ready& r = LoadReady();
        r.assetVersion = std::make_shared<const engine::TextAsset>(engine::TextAsset{"v", "ResVersion=1003"});
        engine_->Step(1.0 / 60);
        EXPECT_EQ(r.GetResVersion(), 1003);
        EXPECT_EQ(TextAt(paths::kApp), "Version 1.0.0.1003");
        EXPECT_FALSE(files::Exists(data_ / "Version"));
        EXPECT_FALSE(log.Contains(LogLevel::Error, "Update.ver"));
    }
}

TEST_F(LauncherFixture, DeleteResDir) {
    ready& r = LoadReady();
    r.DeleteResDir();  // nothing there: nothing happens
    WriteVersionFile(data_, "1.0.0,1015");
    files::CreateDirectory(data_ / "Version" / "android" / "clr");
    r.DeleteResDir();
    EXPECT_FALSE(files::DirectoryExists(data_ / "Version"));
}

// ---- back key ----

TEST_F(LauncherFixture, BackKeyShowsAndClosesTheQuitQuestion) {
    ready& r = StartReady();
    readyTestAccess a(r);
    engine_->PressKey(KeyCode::Escape);
    engine_->Step(1.0 / 60);
    EXPECT_TRUE(Shown(paths::kTip));
    EXPECT_TRUE(a.bShowQuitGameUI());
    EXPECT_EQ(TextAt(paths::kTipText), r.GetStringByKey("QuitGame"));
    EXPECT_EQ(TextAt(paths::kYes + "/txt"), r.GetStringByKey("Yes"));
    EXPECT_EQ(TextAt(paths::kNo + "/txt"), r.GetStringByKey("No"));
    EXPECT_FALSE(Shown(paths::kConfirm));

    engine_->PressKey(KeyCode::Escape);  // again: closed, as "No" does
    engine_->Step(1.0 / 60);
    EXPECT_FALSE(Shown(paths::kTip));
    EXPECT_FALSE(a.bShowQuitGameUI());

    engine_->PressKey(KeyCode::Escape);  // the next press shows it again
    engine_->Step(1.0 / 60);
    EXPECT_TRUE(Shown(paths::kTip));
    engine_->AdvanceSeconds(0.5);
    ClickButton(paths::kNo);
    EXPECT_FALSE(Shown(paths::kTip));
    EXPECT_FALSE(a.bShowQuitGameUI());
    EXPECT_FALSE(engine_->QuitRequested());

    engine_->PressKey(KeyCode::Escape);
    engine_->Step(1.0 / 60);
    ClickButton(paths::kYes);
    EXPECT_FALSE(Shown(paths::kTip));
    EXPECT_FALSE(a.bShowQuitGameUI());
    EXPECT_TRUE(engine_->QuitRequested());
}

TEST_F(LauncherFixture, BackKeyFromTheFirstFrame) {
    LoadReady();
    engine_->PressKey(KeyCode::Escape);
    engine_->Step(1.0 / 60);
    EXPECT_TRUE(Shown(paths::kTip));
    EXPECT_EQ(TextAt(paths::kTipText), "Do you want to quit the game?");
}

TEST_F(LauncherFixture, BackKeyReplacesAnotherTipAndItsRetryIsGone) {
    ready& r = StartReady();
    readyTestAccess a(r);
    int retries = 0;
    a.ShowSingleTipWindows(r.GetStringByKey("LoadConfFail"), r.GetStringByKey("Yes"), [&] { ++retries; });
    engine_->PressKey(KeyCode::Escape);
    engine_->Step(1.0 / 60);
    EXPECT_EQ(TextAt(paths::kTipText), r.GetStringByKey("QuitGame"));
    EXPECT_FALSE(Shown(paths::kConfirm));
    engine_->AdvanceSeconds(0.5);
    ClickButton(paths::kNo);
    EXPECT_FALSE(Shown(paths::kTip));
    r.OnBtnClickConfirm();  // the retry action was replaced
    EXPECT_EQ(retries, 0);
}

TEST_F(LauncherFixture, StageTipsWhileTheQuestionIsUp) {
    ready& r = StartReady();
    readyTestAccess a(r);
    // A stage's tip replaces the question; the flag stays, so the next back key closes that tip.
    engine_->PressKey(KeyCode::Escape);
    engine_->Step(1.0 / 60);
    a.ShowSingleTipWindows("stage failure", "OK", [] {});
    EXPECT_TRUE(a.bShowQuitGameUI());
    engine_->PressKey(KeyCode::Escape);
    engine_->Step(1.0 / 60);
    EXPECT_FALSE(Shown(paths::kTip));
    EXPECT_FALSE(a.bShowQuitGameUI());

    // A stage hides the window while the question is up: the next back key changes
    // nothing visible, the one after shows the question.
    engine_->PressKey(KeyCode::Escape);
    engine_->Step(1.0 / 60);
    a.HideTip();
    engine_->PressKey(KeyCode::Escape);
    engine_->Step(1.0 / 60);
    EXPECT_FALSE(Shown(paths::kTip));
    engine_->PressKey(KeyCode::Escape);
    engine_->Step(1.0 / 60);
    EXPECT_TRUE(Shown(paths::kTip));
    EXPECT_EQ(TextAt(paths::kTipText), r.GetStringByKey("QuitGame"));
}

TEST_F(LauncherFixture, ChannelExitDialogTakesEveryBackKey) {
    sdk_quit_feature = true;
    ready& r = StartReady();
    for (int i = 0; i < 3; ++i) {
        engine_->PressKey(KeyCode::Escape);
        engine_->Step(1.0 / 60);
    }
    EXPECT_FALSE(Shown(paths::kTip));
    EXPECT_FALSE(readyTestAccess(r).bShowQuitGameUI());
    size_t quits = 0;
    for (auto& c : SdkStatics()->Calls()) quits += c.method == "Quit";
    EXPECT_EQ(quits, 3u);
}

TEST_F(LauncherFixture, ExitAppQuitsWithoutTouchingTheQuestionFlag) {
    ready& r = StartReady();
    readyTestAccess a(r);
    a.bShowQuitGameUI() = true;
    a.ShowSingleTipWindows("changed", "OK", [&] { a.OnConfirmExitApp(); });
    r.OnBtnClickConfirm();
    EXPECT_FALSE(Shown(paths::kTip));
    EXPECT_TRUE(a.bShowQuitGameUI());
    EXPECT_TRUE(engine_->QuitRequested());
}

TEST_F(LauncherFixture, SceneReloadKeepsTheStaticFields) {
    readyTestAccess::IsInitedAppFileReader() = false;
    StartReady();
    engine_->Step(1.0 / 60);
    ready::assemblySize = 4096;
    ready::assemblyMD5 = "3c-d2-4f-b0-d6-96-3f-7d";
    ready& again = StartReady();
    readyTestAccess a(again);
    EXPECT_EQ(ready::assemblySize, 4096);
    EXPECT_EQ(ready::assemblyMD5, "3c-d2-4f-b0-d6-96-3f-7d");
    EXPECT_TRUE(readyTestAccess::IsInitedAppFileReader());
    EXPECT_FALSE(Shown(paths::kTip));  // instance fields start again
    EXPECT_FALSE(a.bShowQuitGameUI());
    EXPECT_FLOAT_EQ(a.loadingSpeed(), 0.2f);
    ready::assemblySize = 0;
    ready::assemblyMD5 = "";
}
