/*
 * Decides when a waiting routine goes on: a co_await stores a condition or a nested routine in the
 * promise, and Tick checks it before resuming.
 */
#include "routine.h"

#include "engine.h"

namespace engine {

std::suspend_always Routine::promise_type::await_transform(WaitForSeconds w) {
    // Fixed once, at the co_await: at time 10, 0.5 seconds give 10.5.
    double until = Engine::Current().Time() + w.seconds;
    ready = [until] { return Engine::Current().Time() >= until; };
    return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitForSecondsRealtime w) {
    double until = Engine::Current().UnscaledTime() + w.seconds;
    ready = [until] { return Engine::Current().UnscaledTime() >= until; };
    return {};
}

std::exception_ptr Routine::TakeError() {
    if (!handle_) return nullptr;
    return std::exchange(handle_.promise().error, nullptr);
}

std::exception_ptr Routine::Tick() {
    if (Done()) return TakeError();
    auto& p = handle_.promise();
    if (p.child) {
        std::exception_ptr child_error = p.child->Tick();
        if (!p.child->Done()) return child_error;
        p.child.reset();
        if (child_error) return child_error;
    } else if (p.ready && !p.ready()) {
        return nullptr;
    }
    // Cleared before resume, since the resumed body stores its next wait here.
    p.ready = nullptr;
    handle_.resume();
    return TakeError();
}

}  // namespace engine
