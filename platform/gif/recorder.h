#pragma once
// GIF recorder: an engine component that records the frames the camera on its
// object renders, keeps the most recent buffer length of them, and saves them
// as an animated GIF.
//
// Threads: everything runs on the main thread except the encoding. Save first
// copies the buffered frames out on the main thread, a few per frame (state
// PreProcessing), then calls OnPreProcessingDone there and hands the frames to
// the recorder's own worker thread, which encodes and writes the file and calls
// OnFileSaveProgress and OnFileSaved on that worker thread. Handlers are taken
// at the time of the Save call, so replacing them later affects later saves only.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/game_object.h"
#include "gif/gif_encoder.h"

namespace gif {

enum class RecorderState { Recording, Paused, PreProcessing };
// "Recording", "Paused" or "PreProcessing".
const char* RecorderStateName(RecorderState state);

class Recorder : public engine::Component {
  public:
    Recorder();
    ~Recorder() override;

    // Stops recording and forgets the buffered frames. Sizes are clamped to
    // 1..65535, fps to at least 1, quality to 1..100, the buffer to >= 0 s.
    // With autoAspect the height follows the camera's aspect from the width.
    void Setup(bool autoAspect, int width, int height, int fps, float bufferSize, int repeat, int quality);
    // Starts (or resumes) recording; the oldest frames drop out of the buffer.
    void Record();
    void Pause();
    // "GifCapture-" + local time "yyyyMMddHHmmssffff".
    std::string GenerateFileName() const;
    // Stops recording and saves the buffered frames as SaveFolder/filename.gif.
    // With nothing recorded it logs a warning and calls no handler.
    void Save(const std::string& filename);
    void Save() { Save(GenerateFileName()); }

    RecorderState State() const;

    // Default: the persistent data folder.
    std::filesystem::path SaveFolder;
    // Main thread.
    std::function<void()> OnPreProcessingDone;
    // Worker thread: (file id, fraction 0 to 1).
    std::function<void(int, float)> OnFileSaveProgress;
    // Worker thread: (file id, full path). When the file cannot be written the
    // error goes to the engine log and the path is "", so a waiting owner is
    // never left waiting.
    std::function<void(int, const std::string&)> OnFileSaved;

    int Width() const { return width_; }
    int Height() const { return height_; }
    int FramesPerSecond() const { return fps_; }
    int Repeat() const { return repeat_; }
    int Quality() const { return quality_; }
    size_t MaxFrameCount() const { return max_frames_; }
    size_t BufferedFrameCount() const { return frames_.size(); }

    // Blocks until every save handed to the worker so far has finished (tests, the player).
    void WaitForSaves();

  protected:
    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;

  private:
    using Frame = std::shared_ptr<std::vector<uint8_t>>;  // RGBA at the GIF size
    struct Job {
        int id;
        std::filesystem::path path;
        std::vector<RgbFrame> frames;
        EncodeOptions options;
        std::function<void(int, float)> progress;
        std::function<void(int, const std::string&)> saved;
    };
    engine::Routine PreProcess(std::shared_ptr<Job> job, std::vector<Frame> frames);
    void Capture();
    void Enqueue(std::shared_ptr<Job> job);
    void WorkerLoop();
    void StopWorker();

    int width_ = 320, height_ = 200, fps_ = 15, repeat_ = 0, quality_ = 15;
    size_t max_frames_ = 45;
    bool recording_ = false;
    double since_capture_ = 0;
    std::deque<Frame> frames_;
    int preprocessing_ = 0;
    int next_id_ = 0;

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<std::shared_ptr<Job>> queue_;
    bool busy_ = false, stop_ = false;
    std::thread worker_;
};

}  // namespace gif
