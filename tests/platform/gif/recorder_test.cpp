/*
 * Drives a Recorder component inside a real engine: Setup fixes size, rate and buffer length,
 * Record fills the buffer while engine time advances, and Save hands the frames on to be written
 * as a GIF. Preprocessing finishes on the main thread during engine steps, while progress and
 * completion arrive from another thread. The tests therefore step the engine after Save, then call
 * WaitForSaves before they read results or decode the file.
 */
#include "gif/recorder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

#include "engine/camera.h"
#include "engine/engine.h"
#include "gif_decode.h"

namespace fs = std::filesystem;
using namespace gif;

namespace {

class RecorderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ =
            fs::temp_directory_path() /
            ("gif_recorder_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
             "_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        engine::EngineConfig cfg;
        // The recorder is expected to take this path as its default SaveFolder, so it has to be
        // set before the engine and the component are created.
        cfg.persistent_data_path = dir_;
        engine_ = std::make_unique<engine::Engine>(cfg);
        rec_ = &engine_->CreateObject("Capture").AddComponent<Recorder>();
    }
    void TearDown() override {
        // The engine goes first because destroying the recorder may still finish a file in dir_.
        // Removing the folder before that would pull it away from a running save.
        engine_.reset();
        fs::remove_all(dir_);
    }
    fs::path dir_;
    std::unique_ptr<engine::Engine> engine_;
    Recorder* rec_ = nullptr;
};

}  // namespace

TEST_F(RecorderTest, RecordsTheLastBufferOfFramesAndSavesThemOnTheWorker) {
    ASSERT_NE(rec_->gameObject().GetComponent<engine::Camera>(), nullptr);
    EXPECT_EQ(rec_->SaveFolder, dir_);
    rec_->Setup(false, 400, 400, 24, 2.0f, 0, 1);
    // 24 frames per second for 2 seconds give room for 48 frames.
    EXPECT_EQ(rec_->MaxFrameCount(), 48u);
    EXPECT_STREQ(RecorderStateName(rec_->State()), "Paused");
    rec_->Record();
    EXPECT_STREQ(RecorderStateName(rec_->State()), "Recording");
    // Three seconds at 24 frames per second amount to 72 frames, so a count of 48 shows that the
    // buffer stays at its limit.
    engine_->AdvanceSeconds(3.0);  // more than the buffer holds
    EXPECT_EQ(rec_->BufferedFrameCount(), 48u);

    const auto main_id = std::this_thread::get_id();
    bool done_on_main = false;
    // Guards progress and saved, which the handlers fill on another thread. done_on_main needs no
    // lock, since its handler is expected on this thread.
    std::mutex m;
    std::vector<float> progress;
    std::string saved;
    std::atomic<bool> handlers_off_main{true};
    rec_->OnPreProcessingDone = [&] { done_on_main = std::this_thread::get_id() == main_id; };
    rec_->OnFileSaveProgress = [&](int id, float f) {
        std::lock_guard l(m);
        EXPECT_EQ(id, 0);
        if (std::this_thread::get_id() == main_id) handlers_off_main = false;
        progress.push_back(f);
    };
    rec_->OnFileSaved = [&](int, const std::string& path) {
        std::lock_guard l(m);
        if (std::this_thread::get_id() == main_id) handlers_off_main = false;
        saved = path;
    };

    std::string name = rec_->GenerateFileName();
    // The prefix "GifCapture-" is 11 characters long and 18 digits follow it.
    ASSERT_EQ(name.size(), 11u + 18u);
    EXPECT_EQ(name.substr(0, 11), "GifCapture-");
    EXPECT_EQ(name.find_first_not_of("0123456789", 11), std::string::npos) << name;
    rec_->Save(name);
    // Save returns with the work still pending. The state goes back to Paused, and
    // OnPreProcessingDone fires, once the engine has been stepped.
    EXPECT_STREQ(RecorderStateName(rec_->State()), "PreProcessing");
    EXPECT_FALSE(done_on_main);
    engine_->StepFrames(10);
    EXPECT_TRUE(done_on_main);
    EXPECT_STREQ(RecorderStateName(rec_->State()), "Paused");
    rec_->WaitForSaves();

    // Taken after WaitForSaves on purpose: the handlers lock the same mutex, so holding it while
    // waiting for them would deadlock.
    std::lock_guard l(m);
    EXPECT_TRUE(handlers_off_main);
    EXPECT_EQ(saved, (dir_ / (name + ".gif")).string());
    ASSERT_FALSE(progress.empty());
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);
    DecodedGif d = DecodeGif(saved);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.frames, 48);
    EXPECT_EQ(d.width, 400);
    EXPECT_EQ(d.loops, 0);
}

TEST_F(RecorderTest, AutoAspectTakesTheHeightFromTheCamera) {
    engine_->Device().screen_width = 1280;
    engine_->Device().screen_height = 720;
    // With auto aspect the passed height of 1 is ignored: 400 * 720 / 1280 = 225.
    rec_->Setup(true, 400, 1, 10, 1.0f, 0, 50);
    EXPECT_EQ(rec_->Height(), 225);
    // Out-of-range arguments are clamped: width 0 becomes 1, height 70000 becomes 65535 (the
    // largest size a GIF's 16-bit field can hold), rate 0 becomes 1, quality 500 becomes 100, and
    // a negative duration gives an empty buffer.
    rec_->Setup(false, 0, 70000, 0, -1.0f, 0, 500);
    EXPECT_EQ(rec_->Width(), 1);
    EXPECT_EQ(rec_->Height(), 65535);
    EXPECT_EQ(rec_->FramesPerSecond(), 1);
    EXPECT_EQ(rec_->Quality(), 100);
    EXPECT_EQ(rec_->MaxFrameCount(), 0u);
}

TEST_F(RecorderTest, SavingNothingWarnsAndCallsNoHandler) {
    engine::LogCapture log;
    bool called = false;
    rec_->OnPreProcessingDone = [&] { called = true; };
    rec_->OnFileSaved = [&](int, const std::string&) { called = true; };
    rec_->Setup(false, 10, 10, 10, 1.0f, 0, 1);
    // Record was not called, so the buffer is empty. The steps and the wait afterwards give a
    // wrongly started save time to show itself.
    rec_->Save();
    engine_->StepFrames(3);
    rec_->WaitForSaves();
    EXPECT_FALSE(called);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "nothing recorded"));
}

TEST_F(RecorderTest, AFileThatCannotBeWrittenIsReportedWithAnEmptyPath) {
    engine::LogCapture log;
    rec_->SaveFolder = dir_ / "no" / "such" / "folder";
    std::atomic<int> calls{0};
    // A non-empty start value, so that the empty path of a failed save can be told from a handler
    // that did not run.
    std::string path = "unset";
    rec_->OnFileSaved = [&](int, const std::string& p) {
        path = p;
        ++calls;
    };
    rec_->Setup(false, 16, 16, 10, 0.5f, 0, 1);
    rec_->Record();
    engine_->AdvanceSeconds(0.5);
    rec_->Save("x");
    engine_->StepFrames(3);
    rec_->WaitForSaves();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(path, "");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "could not write"));
}

TEST_F(RecorderTest, TwoSavesEachWriteTheirOwnFile) {
    // 20 frames per second for half a second give the 10 frames expected in the second file.
    rec_->Setup(false, 32, 32, 20, 0.5f, 0, 1);
    rec_->Record();
    engine_->AdvanceSeconds(0.5);
    std::mutex m;
    std::vector<std::pair<int, std::string>> saved;
    rec_->OnFileSaved = [&](int id, const std::string& p) {
        std::lock_guard l(m);
        saved.emplace_back(id, p);
    };
    rec_->Save("one");
    // Called before the engine has stepped, so the first save is still pending. The second must
    // neither replace it nor lose the recorded frames.
    rec_->Save("two");
    engine_->StepFrames(5);
    rec_->WaitForSaves();
    std::lock_guard l(m);
    ASSERT_EQ(saved.size(), 2u);
    // Ids count from 0 in the order of the Save calls, and the files are finished in that order
    // too.
    EXPECT_EQ(saved[0], std::make_pair(0, (dir_ / "one.gif").string()));
    EXPECT_EQ(saved[1], std::make_pair(1, (dir_ / "two.gif").string()));
    EXPECT_EQ(DecodeGif(dir_ / "two.gif").frames, 10);
}

TEST_F(RecorderTest, DestroyingTheRecorderFinishesTheFileFirst) {
    rec_->Setup(false, 64, 64, 20, 1.0f, 0, 1);
    rec_->Record();
    engine_->AdvanceSeconds(1.0);
    rec_->Save("last");
    engine_->StepFrames(4);
    // There is no WaitForSaves here. The decode below can find all 20 frames because destroying
    // the recorder blocks until its file is complete.
    engine_->Destroy(rec_->gameObject());
    EXPECT_EQ(DecodeGif(dir_ / "last.gif").frames, 20);
}
