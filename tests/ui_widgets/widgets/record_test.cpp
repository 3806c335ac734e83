/*
 * Drives a Record component frame by frame and checks the GIF it leaves on disk, the recorder's
 * state and the status labels. The fixture builds an engine with an animated Hero and a Capture
 * object; RecordStart starts a routine that waits for the animator, the recorder then buffers
 * frames and a worker thread encodes them. Because the save runs off the frame loop, tests call
 * WaitForSaves before they judge the files, and run one more Frame before they read the labels.
 */
#include "ui_widgets/record.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/animator.h"
#include "engine/engine.h"
#include "engine/gui.h"
#include "gif/recorder.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own engine and a save folder named after the test, so that a GIF left by one
// cannot be counted by another.
class RecordTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("record_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        engine::EngineConfig cfg;
        cfg.persistent_data_path = dir_;
        engine_ = std::make_unique<engine::Engine>(cfg);
        engine::GuiSystem::Reset();
        auto& cam = engine_->CreateObject("Capture");
        // Record is the only component added to this object; the recorder fetched on the next line
        // came along with it.
        record_ = &cam.AddComponent<Record>();
        recorder_ = cam.GetComponent<gif::Recorder>();
        anim_ = &engine_->CreateObject("Hero").AddComponent<engine::Animator>();
        // The three lengths differ so that a frame count tells which state was recorded: at 24
        // frames per second Idle gives 24, Wave 48 and Jump 12.
        anim_->AddState("Idle", 1.0f);
        anim_->AddState("Wave", 2.0f);
        anim_->AddState("Jump", 0.5f);
        Frame();  // components start
    }
    void TearDown() override {
        // The engine goes before its folder is removed. The pointers record_, recorder_ and anim_
        // dangle from here on.
        engine_.reset();
        engine::GuiSystem::Reset();
        fs::remove_all(dir_);
    }
    // The GUI pass comes after the step, so that the labels show the state this step produced. One
    // call advances 1/60 s, so a loop capped at 400 frames covers about 6.7 s.
    void Frame() {
        engine_->Step(1.0 / 60);
        engine::GuiSystem::RunFrame();
    }
    // Returns the texts of the last repaint in their order there; a change made since the last
    // Frame does not show yet.
    std::vector<std::string> Labels() {
        std::vector<std::string> out;
        for (auto& c : engine::GuiSystem::LastRepaint()) out.push_back(c.text);
        return out;
    }
    // Lists files ending in .gif directly in dir_, in no fixed order. The folder must exist, since
    // the iterator throws otherwise.
    std::vector<fs::path> Gifs() {
        std::vector<fs::path> out;
        for (auto& f : fs::directory_iterator(dir_))
            if (f.path().extension() == ".gif") out.push_back(f.path());
        return out;
    }

    // One whole capture of the animator's current state, up to the end of its save on the worker.
    void Capture() {
        record_->RecordStart(anim_);
        // The loop ends when neither the routine nor the pre-processing runs, or at the cap if a
        // capture gets stuck. Encoding may still go on then, hence the wait after it. The last
        // Frame redraws the labels with the result of the save.
        for (int i = 0; i < 400 && (record_->RunningRoutineCount() > 0 ||
                                    recorder_->State() == gif::RecorderState::PreProcessing);
             ++i)
            Frame();
        recorder_->WaitForSaves();
        Frame();
    }

    fs::path dir_;
    // Owns the objects behind the three raw pointers below.
    std::unique_ptr<engine::Engine> engine_;
    Record* record_ = nullptr;
    gif::Recorder* recorder_ = nullptr;
    engine::Animator* anim_ = nullptr;
};

}  // namespace

TEST_F(RecordTest, CapturesATwoSecondStateAsALoopingGif) {
    ASSERT_NE(recorder_, nullptr);
    anim_->Play("Wave");
    record_->RecordStart(anim_);
    bool saving_seen = false;
    for (int i = 0; i < 400 && Gifs().empty(); ++i) {
        Frame();
        for (auto& l : Labels())
            if (l.rfind("Progress Report : ", 0) == 0) saving_seen = true;
        // Waits for the worker only after a progress label was drawn; blocking sooner could let
        // the save finish between two repaints and leave saving_seen false.
        if (recorder_->State() == gif::RecorderState::Paused && saving_seen) recorder_->WaitForSaves();
    }
    // The loop can end as soon as the file appears, which may be before its last byte is written,
    // so the save is awaited before decoding.
    recorder_->WaitForSaves();
    EXPECT_TRUE(saving_seen);
    auto gifs = Gifs();
    ASSERT_EQ(gifs.size(), 1u);
    const std::string name = gifs[0].filename().string();
    EXPECT_EQ(name.substr(0, 11), "GifCapture-");
    // A prefix of 11 characters, 18 digits and the 4 of ".gif" make 33. The first non-digit from
    // index 11 on is thus the dot at 11 + 18 = 29.
    EXPECT_EQ(name.size(), 11u + 18 + 4);
    EXPECT_EQ(name.find_first_not_of("0123456789", 11), 29u);

    int err = 0;
    GifFileType* g = DGifOpenFileName(gifs[0].c_str(), &err);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(DGifSlurp(g), GIF_OK);
    // Wave lasts 2 s, at 24 frames per second.
    EXPECT_EQ(g->ImageCount, 48);
    EXPECT_EQ(g->SWidth, 400);
    EXPECT_EQ(g->SHeight, 400);
    bool loops_forever = false;
    const SavedImage& first = g->SavedImages[0];
    // giflib keeps the application block and its data as neighbouring extension blocks, so pairs
    // are examined and k + 1 must stay in range. The data bytes are 1, then the loop count with
    // the low byte first; a count of 0 means repeat forever.
    for (int k = 0; k + 1 < first.ExtensionBlockCount; ++k) {
        const ExtensionBlock& b = first.ExtensionBlocks[k];
        const ExtensionBlock& sub = first.ExtensionBlocks[k + 1];
        if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
            std::string(reinterpret_cast<char*>(b.Bytes), 11) == "NETSCAPE2.0" && sub.ByteCount == 3)
            loops_forever = sub.Bytes[0] == 1 && sub.Bytes[1] == 0 && sub.Bytes[2] == 0;
    }
    DGifCloseFile(g, &err);
    EXPECT_TRUE(loops_forever);

    Frame();
    auto labels = Labels();
    // The two fixed lines plus the saved file; the progress line is gone.
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[2], "Last File Saved : " + gifs[0].string());
}

TEST_F(RecordTest, WaitsForTheTransitionAndRecordsTheStateAfterIt) {
    // Idle would give 24 frames and Wave 48, so the 12 checked below can only come from Jump, the
    // state after the transition.
    anim_->CrossFade("Jump", 0.25f);
    record_->RecordStart(anim_);
    Frame();
    EXPECT_EQ(recorder_->State(), gif::RecorderState::Paused);  // still in the transition
    for (int i = 0; i < 20 && recorder_->State() != gif::RecorderState::Recording; ++i) Frame();
    ASSERT_EQ(recorder_->State(), gif::RecorderState::Recording);
    EXPECT_FALSE(anim_->IsInTransition(0));
    EXPECT_EQ(recorder_->MaxFrameCount(), 12u);  // 0.5 s at 24 frames per second
    EXPECT_EQ(recorder_->Width(), 400);
    EXPECT_EQ(recorder_->Height(), 400);
    EXPECT_EQ(recorder_->FramesPerSecond(), 24);
    EXPECT_EQ(recorder_->Repeat(), 0);
    EXPECT_EQ(recorder_->Quality(), 1);
}

TEST_F(RecordTest, RecordStartIsIgnoredOnlyWhileAFileIsSaved) {
    // Calls the recorder's callbacks by hand in place of a real save: OnPreProcessingDone blocks
    // RecordStart and OnFileSaved lifts the block. No Frame runs in between, so started routines
    // stay counted: 0, 1, then 2.
    recorder_->OnPreProcessingDone();  // the recorder begins to encode
    record_->RecordStart(anim_);
    EXPECT_EQ(record_->RunningRoutineCount(), 0u);
    recorder_->OnFileSaved(0, "/data/GifCapture-1.gif");
    record_->RecordStart(anim_);
    EXPECT_EQ(record_->RunningRoutineCount(), 1u);
    record_->RecordStart(anim_);  // a capture still waiting does not stop another
    EXPECT_EQ(record_->RunningRoutineCount(), 2u);
}

TEST_F(RecordTest, StatusLabelsFollowTheSave) {
    Frame();
    EXPECT_EQ(Labels(),
              (std::vector<std::string>{"Press [SPACE] to export the buffered frames to a gif file.",
                                        "Recorder State : Paused"}));
    recorder_->OnPreProcessingDone();
    // Progress is a fraction, shown as a percentage with two decimals: 0.375 becomes 37.50%.
    // OnFileSaved later replaces this line with the path it was given.
    recorder_->OnFileSaveProgress(0, 0.375f);
    Frame();
    EXPECT_EQ(Labels(),
              (std::vector<std::string>{"Press [SPACE] to export the buffered frames to a gif file.",
                                        "Recorder State : Paused", "Progress Report : 37.50%"}));
    recorder_->OnFileSaved(0, "/data/a.gif");
    Frame();
    EXPECT_EQ(Labels(),
              (std::vector<std::string>{"Press [SPACE] to export the buffered frames to a gif file.",
                                        "Recorder State : Paused", "Last File Saved : /data/a.gif"}));
    // Laid out in a group 10 units in from the left and the top.
    const auto& drawn = engine::GuiSystem::LastRepaint();
    EXPECT_EQ(drawn[0].rect.x, 10);
    EXPECT_EQ(drawn[0].rect.y, 10);

    record_->set_enabled(false);
    Frame();
    EXPECT_TRUE(Labels().empty());
}

TEST_F(RecordTest, ASaveThatEndsAfterTheComponentIsGoneIsHarmless) {
    anim_->Play("Jump");
    record_->RecordStart(anim_);
    for (int i = 0; i < 200 && recorder_->State() != gif::RecorderState::PreProcessing; ++i) Frame();
    ASSERT_EQ(recorder_->State(), gif::RecorderState::PreProcessing);
    // Up to ten more frames let the recorder leave PreProcessing, so that the component is
    // destroyed while the save may still be running. The file must be written all the same.
    for (int i = 0; i < 10 && recorder_->State() == gif::RecorderState::PreProcessing; ++i) Frame();
    record_->gameObject().DestroyComponent(*record_);
    recorder_->WaitForSaves();
    EXPECT_EQ(Gifs().size(), 1u);
}

TEST_F(RecordTest, AFailedWriteKeepsTheLastGoodFileAndSaysSo) {
    const std::string press = "Press [SPACE] to export the buffered frames to a gif file.";
    const std::string failed = "Last Save Failed : the GIF file could not be written";
    anim_->Play("Jump");
    Capture();
    auto gifs = Gifs();
    ASSERT_EQ(gifs.size(), 1u);
    const std::string good = "Last File Saved : " + gifs[0].string();
    EXPECT_EQ(Labels(), (std::vector<std::string>{press, "Recorder State : Paused", good}));

    // The encoding thread cannot write: the save folder is a plain file.
    std::ofstream(dir_ / "blocked") << "x";
    // Nothing can be created below a plain file, so the write fails. The name has no .gif ending,
    // which keeps it out of Gifs().
    recorder_->SaveFolder = dir_ / "blocked";
    Capture();
    EXPECT_EQ(Labels(), (std::vector<std::string>{press, "Recorder State : Paused", good, failed}));

    // The next good save clears the failure and a new capture may start.
    recorder_->SaveFolder = dir_;
    Capture();
    gifs = Gifs();
    ASSERT_EQ(gifs.size(), 2u);
    auto labels = Labels();
    ASSERT_EQ(labels.size(), 3u);
    // A different path shows that the label follows the third capture and that two saves do not
    // share a file name.
    EXPECT_NE(labels[2], good);
    EXPECT_EQ(labels[2].rfind("Last File Saved : " + dir_.string() + "/GifCapture-", 0), 0u) << labels[2];
}
