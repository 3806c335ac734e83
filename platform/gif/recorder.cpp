/*
 * Captures camera frames into a bounded buffer at a fixed rate and saves them as GIFs on a worker
 * thread. LateUpdate paces Capture; Save snapshots the buffer, and the PreProcess coroutine
 * converts it to RGB over several engine frames before Enqueue hands the job to WorkerLoop. mutex_
 * guards the queue, the busy_ and stop_ flags and the worker handle, while the frame buffer
 * belongs to the main thread and needs no lock.
 */
#include "recorder.h"

#include <algorithm>
#include <cmath>

#include "engine/camera.h"
#include "engine/date_time_format.h"
#include "engine/engine.h"

namespace gif {
namespace {
// Frames copied out per engine frame while pre-processing.
constexpr size_t kPreProcessPerFrame = 8;
}  // namespace

const char* RecorderStateName(RecorderState state) {
    switch (state) {
        case RecorderState::Recording:
            return "Recording";
        case RecorderState::Paused:
            return "Paused";
        case RecorderState::PreProcessing:
            return "PreProcessing";
    }
    return "Paused";
}

Recorder::Recorder() = default;

Recorder::~Recorder() {
    // Needed even after OnDestroy, because destroying a joinable std::thread ends the program; a
    // second call finds no thread to join.
    StopWorker();
}

void Recorder::Awake() {
    // Frames come from the camera on this object.
    if (!gameObject().GetComponent<engine::Camera>()) gameObject().AddComponent<engine::Camera>();
    // A folder set before Awake is kept.
    if (SaveFolder.empty()) SaveFolder = gameObject().engine().PersistentDataPath();
}

void Recorder::OnDestroy() {
    StopWorker();
}

void Recorder::Setup(bool autoAspect, int width, int height, int fps, float bufferSize, int repeat,
                     int quality) {
    width_ = std::clamp(width, 1, 65535);
    height_ = std::clamp(height, 1, 65535);
    if (autoAspect) {
        auto* cam = gameObject().GetComponent<engine::Camera>();
        // With width 320 and a 1920x1080 camera the height becomes 180. Without a camera, or with
        // a camera width of 0, the given height stands.
        if (cam && cam->pixelWidth() > 0)
            height_ = std::clamp(static_cast<int>(std::lround(static_cast<double>(width_) *
                                                              cam->pixelHeight() / cam->pixelWidth())),
                                 1, 65535);
    }
    fps_ = std::max(1, fps);
    repeat_ = repeat;
    quality_ = std::clamp(quality, 1, 100);
    double frames = std::max(0.0, static_cast<double>(bufferSize)) * fps_;
    // 3 seconds at 15 fps keep 45 frames. A result of 0 makes LateUpdate capture nothing.
    max_frames_ = static_cast<size_t>(std::lround(frames));
    recording_ = false;
    frames_.clear();
}

void Recorder::Record() {
    // Only a start from pause primes the timer, so calling this while already recording adds no
    // extra frame.
    if (!recording_) since_capture_ = 1.0 / fps_;  // the first frame is taken at once
    recording_ = true;
}

void Recorder::Pause() {
    recording_ = false;
}

std::string Recorder::GenerateFileName() const {
    return "GifCapture-" + engine::FormatLocalNow("yyyyMMddHHmmssffff");
}

RecorderState Recorder::State() const {
    // Pending saves win over recording_, so the state stays PreProcessing even if Record is called
    // meanwhile.
    if (preprocessing_ > 0) return RecorderState::PreProcessing;
    return recording_ ? RecorderState::Recording : RecorderState::Paused;
}

void Recorder::LateUpdate() {
    if (!recording_ || max_frames_ == 0) return;
    since_capture_ += gameObject().engine().DeltaTime();
    const double interval = 1.0 / fps_;
    // A small tolerance keeps float drift from dropping a frame on an exact beat.
    if (since_capture_ + 1e-9 < interval) return;
    // Keeps the remainder so the beat does not drift, and takes one frame however late it is: at
    // 10 fps, 0.25 s gives one capture and leaves 0.05 s. The tolerance is added here too, or a
    // time just under the interval would survive whole and trigger a second capture.
    since_capture_ = std::fmod(since_capture_ + 1e-9, interval);
    Capture();
}

void Recorder::Capture() {
    Frame frame;
    // A full buffer gives up its oldest frame and reuses that memory. The front exists because
    // LateUpdate stops earlier when max_frames_ is 0.
    if (frames_.size() >= max_frames_) {
        frame = std::move(frames_.front());
        frames_.pop_front();
        // Rendering into a shared frame would overwrite pixels that PreProcess has yet to copy.
        if (frame.use_count() != 1) frame.reset();  // still held by a save in progress
    }
    if (!frame) frame = std::make_shared<std::vector<uint8_t>>();
    if (auto* cam = gameObject().GetComponent<engine::Camera>())
        cam->Render(width_, height_, *frame);
    else
        engine::Camera::SyntheticFrame(width_, height_, gameObject().engine().Time(),
                                       gameObject().engine().FrameCount(), *frame);
    frames_.push_back(std::move(frame));
}

void Recorder::Save(const std::string& filename) {
    recording_ = false;
    if (frames_.empty()) {
        engine::Debug::LogWarning("GIF recorder: nothing recorded, no file saved");
        return;
    }
    auto job = std::make_shared<Job>();
    job->id = next_id_++;
    job->path = SaveFolder / (filename + ".gif");
    // Filled by position, so the order must match the members of EncodeOptions. Being a copy, it
    // is unaffected by a later Setup.
    job->options = {width_, height_, fps_, repeat_, quality_};
    job->progress = OnFileSaveProgress;
    job->saved = OnFileSaved;
    ++preprocessing_;
    // Copies the shared pointers and not the pixels. The buffer is not emptied, so a later save
    // can include the same frames.
    StartCoroutine(PreProcess(job, std::vector<Frame>(frames_.begin(), frames_.end())));
}

// Both parameters are taken by value because the coroutine outlives the call in Save and must own
// them across each co_await.
engine::Routine Recorder::PreProcess(std::shared_ptr<Job> job, std::vector<Frame> frames) {
    // Not inside Save: the caller gets to reset its progress display first.
    co_await engine::NextFrame{};
    const size_t pixels = static_cast<size_t>(job->options.width) * job->options.height;
    job->frames.reserve(frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        const std::vector<uint8_t>& src = *frames[i];
        RgbFrame rgb(pixels * 3);
        // Drops every fourth byte. If the source is too short, the remaining pixels stay black.
        for (size_t p = 0; p < pixels && p * 4 + 2 < src.size(); ++p) {
            rgb[p * 3] = src[p * 4];
            rgb[p * 3 + 1] = src[p * 4 + 1];
            rgb[p * 3 + 2] = src[p * 4 + 2];
        }
        job->frames.push_back(std::move(rgb));
        // Lets go of the source at once, so Capture may reuse it and memory does not hold both
        // copies of every frame.
        frames[i].reset();
        // 20 frames pause after the 8th and 16th; 16 frames pause only after the 8th, as nothing
        // is left to spread out.
        if ((i + 1) % kPreProcessPerFrame == 0 && i + 1 < frames.size()) co_await engine::NextFrame{};
    }
    --preprocessing_;
    // Done is reported before the worker sees the job, so the owner's "saving"
    // mark always comes before the saved handler can clear it.
    if (OnPreProcessingDone) engine::Engine::Guard(OnPreProcessingDone, "GIF pre-processing done");
    Enqueue(std::move(job));
}

void Recorder::Enqueue(std::shared_ptr<Job> job) {
    std::lock_guard lock(mutex_);
    if (stop_) return;
    queue_.push_back(std::move(job));
    // The thread starts with the first job; it waits for mutex_ until this function returns.
    if (!worker_.joinable()) worker_ = std::thread([this] { WorkerLoop(); });
    wake_.notify_one();
}

void Recorder::WorkerLoop() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        // The wait ends with an empty queue only when stop_ is set, so jobs queued before the stop
        // are still written.
        if (queue_.empty()) break;  // stopping, nothing left
        auto job = std::move(queue_.front());
        queue_.pop_front();
        // Set under the same lock as the pop, so WaitForSaves never sees an empty queue while a
        // job is in hand.
        busy_ = true;
        lock.unlock();

        std::string written;
        try {
            EncodeGifFile(job->path, job->frames, job->options, [&](float f) {
                if (!job->progress) return;
                // Caught here because an exception leaving the callback would unwind EncodeGifFile
                // and discard the GIF.
                try {
                    job->progress(job->id, f);
                } catch (const std::exception& e) {
                    engine::Debug::LogError(std::string("GIF recorder: progress handler failed: ") +
                                            e.what());
                }
            });
            written = job->path.string();
        } catch (const std::exception& e) {
            engine::Debug::LogError("GIF recorder: could not write " + job->path.string() + ": " + e.what());
        }
        job->frames.clear();
        try {
            if (job->saved) job->saved(job->id, written);
        } catch (const std::exception& e) {
            engine::Debug::LogError(std::string("GIF recorder: saved handler failed: ") + e.what());
        }

        lock.lock();
        busy_ = false;
        idle_.notify_all();
    }
}

// Saves still in PreProcess are not waited for. Must not be called from a handler on the worker
// thread, since busy_ stays true until that handler returns.
void Recorder::WaitForSaves() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return queue_.empty() && !busy_; });
}

void Recorder::StopWorker() {
    std::thread t;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        wake_.notify_all();
        // Moved out under the lock but joined after it is released, because the worker needs
        // mutex_ to finish.
        t = std::move(worker_);
    }
    // Files already asked for are finished, not left half written.
    if (t.joinable()) t.join();
}

}  // namespace gif
