#include "gif_capture/gif_capture.h"

#include <chrono>
#include <thread>

#include "engine/animator.h"
#include "engine/gui.h"
#include "ui_widgets/record.h"

namespace player {
namespace {

constexpr const char* kSavedPrefix = "Last File Saved : ";

// The component shows the file it wrote as a status label.
std::string SavedLabel() {
    for (const auto& c : engine::GuiSystem::LastRepaint())
        if (c.text.rfind(kSavedPrefix, 0) == 0)
            return c.text.substr(std::char_traits<char>::length(kSavedPrefix));
    return "";
}

}  // namespace

std::string RecordSyntheticGif(engine::Engine& e, float seconds, double timeout,
                               const bool* nothing_recorded) {
    auto& go = e.CreateObject("GifCapture");
    auto& record = go.AddComponent<Record>();
    auto& anim = go.AddComponent<engine::Animator>();
    anim.AddState("Capture", seconds);
    const double frame = 1.0 / 60;
    e.Step(frame);  // the component starts and takes its recorder
    engine::GuiSystem::RunFrame();
    const std::string before = SavedLabel();
    record.RecordStart(&anim);

    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::duration<double>(timeout);
    std::string saved;
    while (clock::now() < deadline) {
        e.Step(frame);
        engine::GuiSystem::RunFrame();
        saved = SavedLabel();
        if (!saved.empty() && saved != before) break;
        saved.clear();
        if (nothing_recorded && *nothing_recorded) break;
        // Encoding runs on the recorder's thread; the frames need not race it.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    e.Destroy(go);
    return saved;
}

}  // namespace player
