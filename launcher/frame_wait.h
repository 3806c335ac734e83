#pragma once
// Waits until the next frame. The engine resumes a routine at its next tick;
// a routine started during a frame, before the engine's routine step, would be
// ticked again in that same frame, so the wait counts frames instead.
#include "engine/engine.h"

namespace launcher {

inline engine::WaitUntil NextFrame() {
    const long frame = engine::Engine::Current().FrameCount();
    return engine::WaitUntil{[frame] { return engine::Engine::Current().FrameCount() > frame; }};
}

}  // namespace launcher
