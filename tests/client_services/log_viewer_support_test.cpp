/*
 * Checks the two things the support code adds to the log viewer: settings kept in the game's
 * preferences, and a timed release of a locked cursor. The fixture installs the support on a new
 * engine with its own temporary directory, and each test then creates a viewer as a component and
 * drives it by stepping frames. Preferences, cursor state and the viewer's hooks are global, so
 * they are reset around every test.
 */
#include "client_services/log_viewer_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "client_services/preference_facade.h"
#include "engine/cursor.h"
#include "engine/engine.h"
#include "engine/gui.h"
#include "engine/preferences.h"

using namespace ThirdParty;
namespace fs = std::filesystem;

namespace {

class LogViewerSupportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "dunmoss-cs-viewer-XXXXXX").string();
        // mkdtemp replaces the X's in the buffer it is given, so tmpl holds the real directory
        // name afterwards.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        engine::PlayerPrefs::Unload();
        engine::GuiSystem::Reset();
        engine::Cursor::SetLockState(engine::CursorLockMode::None);
        engine_ = std::make_unique<engine::Engine>(engine::EngineConfig{{}, dir_});
        LogViewerSupport::Install();
    }
    void TearDown() override {
        // The store and the hook factory are set through static calls and would otherwise carry
        // over into the next test.
        logviewer::LogViewer::SetPreferenceStore(nullptr);
        logviewer::LogViewer::SetStepHookFactory(nullptr);
        engine_.reset();
        engine::PlayerPrefs::Unload();
        engine::Cursor::SetLockState(engine::CursorLockMode::None);
        fs::remove_all(dir_);
    }
    // Needs the engine that SetUp builds. A test that replaces engine_ must call this again and
    // drop the old reference.
    logviewer::LogViewer& MakeViewer() {
        return engine_->CreateObject("Reporter").AddComponent<logviewer::LogViewer>();
    }
    fs::path dir_;
    std::unique_ptr<engine::Engine> engine_;
};

}  // namespace

TEST_F(LogViewerSupportTest, SettingsGoThroughThePreferenceFacadeAndSurviveARestart) {
    auto& v = MakeViewer();
    v.MutableSettings().filterText = "http";
    v.MutableSettings().showLog = false;
    engine_->Quit();  // writes and saves

    // Forgets the values held in memory, so the new engine can get them only from what Quit saved
    // under dir_.
    engine::PlayerPrefs::Unload();
    engine_ = std::make_unique<engine::Engine>(engine::EngineConfig{{}, dir_});
    EXPECT_EQ(PreferenceFacade::GetString("LogViewer.FilterText", ""), "http");
    auto& again = MakeViewer();
    EXPECT_EQ(again.Settings().filterText, "http");
    EXPECT_FALSE(again.Settings().showLog);
}

TEST_F(LogViewerSupportTest, LockedCursorIsUnlockedFiveUnscaledSecondsAfterTheFirstFrame) {
    engine::Cursor::SetLockState(engine::CursorLockMode::Locked);
    engine_->SetTimeScale(0);  // unscaled time counts
    MakeViewer();              // hidden: the check runs all the same
    engine::LogCapture log;
    engine_->Step(0.5);                              // the viewer's first frame: timer starts at 0.5
    for (int i = 0; i < 9; ++i) engine_->Step(0.5);  // now 5.0
    EXPECT_EQ(engine::Cursor::lockState(), engine::CursorLockMode::Locked);
    EXPECT_TRUE(log.Lines(engine::LogLevel::Warning).empty());
    engine_->Step(0.5);  // now 5.5 = 0.5 + 5
    EXPECT_EQ(engine::Cursor::lockState(), engine::CursorLockMode::None);
    EXPECT_EQ(log.Lines(engine::LogLevel::Warning).size(), 1u);

    // Locked again at once: the next unlock comes 5 seconds after the last one.
    engine::Cursor::SetLockState(engine::CursorLockMode::Locked);
    // Counting restarts at the unlock at 5.5: nine steps reach 10.0, only 4.5 seconds later, and
    // the tenth reaches 10.5, when the cursor is freed and the second warning written.
    for (int i = 0; i < 9; ++i) engine_->Step(0.5);
    EXPECT_EQ(engine::Cursor::lockState(), engine::CursorLockMode::Locked);
    engine_->Step(0.5);
    EXPECT_EQ(engine::Cursor::lockState(), engine::CursorLockMode::None);
    EXPECT_EQ(log.Lines(engine::LogLevel::Warning).size(), 2u);
}

TEST_F(LogViewerSupportTest, FreeOrConfinedCursorWritesNothing) {
    MakeViewer();
    engine::LogCapture log;
    // Eleven seconds cover two full five-second periods, so the check has come due more than once
    // in each of the two cursor states.
    engine_->AdvanceSeconds(11, 0.5);
    engine::Cursor::SetLockState(engine::CursorLockMode::Confined);
    engine_->AdvanceSeconds(11, 0.5);
    EXPECT_EQ(engine::Cursor::lockState(), engine::CursorLockMode::Confined);
    EXPECT_TRUE(log.Lines(engine::LogLevel::Warning).empty());
}
