#pragma once
// Small helpers of the launcher's network and update stages.
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "launcher/ci.h"
#include "launcher/date_time.h"

namespace launcher {

// Runs f; an error it raises is written with the launcher's EXCEPTION level
// and goes no further.
template <typename F>
void Guarded(F&& f) {
    try {
        f();
    } catch (...) {
        CI::LogException(std::current_exception());
    }
}

// Wraps a callback so that it does nothing once its component is gone: a
// request may complete after the scene that made it was unloaded.
template <typename F>
auto WhileAlive(std::weak_ptr<engine::Component> self, F f) {
    return [self = std::move(self), f = std::move(f)](auto&&... args) {
        auto alive = self.lock();
        if (!alive || alive->IsDestroyed()) return;
        f(std::forward<decltype(args)>(args)...);
    };
}

// The engine's frame count. A routine waits for the next frame with
//   for (long f = FrameNow(); FrameNow() <= f;) co_await engine::NextFrame{};
// since one started inside a frame, before the engine steps its routines, is
// stepped again in that same frame. Waits are written as such loops: the
// compiler mishandles awaited temporaries that own captured state.
inline long FrameNow() {
    return engine::Engine::Current().FrameCount();
}

// The server date of a response: its "DATE" header read as an HTTP date and
// converted to the device's local time; the local time now when the header is
// missing or does not parse.
DateTime ServerDateFromHeader(const std::optional<std::string>& header);

// A name that stays inside its folder: not empty, not "." or "..", no
// separator and no control character.
bool IsPlainFileName(const std::string& name);

}  // namespace launcher
