#pragma once
// Routines: C++20 coroutines resumed by the engine once per frame.
//
//   engine::Routine Blink() { co_await engine::WaitForSeconds{0.5}; ... }
//   handle = component.StartCoroutine(Blink());
//
// A routine starts eagerly: its first step runs inside the call that creates it,
// so one that never waits has finished before StartCoroutine sees it.
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

struct NextFrame {};
// Waits on scaled time (stops while the time scale is 0).
struct WaitForSeconds {
    double seconds;
};
// Waits on unscaled time.
struct WaitForSecondsRealtime {
    double seconds;
};
// g++ 12 destroys the captures of a lambda written inside a co_await
// expression twice: name the wait first, or loop on NextFrame.
//   engine::WaitUntil done{[req] { return req->IsDone(); }};
//   co_await std::move(done);
struct WaitUntil {
    std::function<bool()> condition;
};
struct WaitWhile {
    std::function<bool()> condition;
};

class Routine {
  public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct promise_type {
        std::function<bool()> ready;  // empty: ready on the next resume
        std::exception_ptr error;
        std::unique_ptr<Routine> child;  // a nested routine this one waits on

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }

        std::suspend_always await_transform(NextFrame) {
            ready = nullptr;
            return {};
        }
        std::suspend_always await_transform(WaitForSeconds w);
        std::suspend_always await_transform(WaitForSecondsRealtime w);
        std::suspend_always await_transform(WaitUntil w) {
            ready = std::move(w.condition);
            return {};
        }
        std::suspend_always await_transform(WaitWhile w) {
            ready = [c = std::move(w.condition)] { return !c(); };
            return {};
        }
        // co_await another routine: resumes once the nested one has finished.
        std::suspend_always await_transform(Routine&& nested) {
            ready = nullptr;
            child = std::make_unique<Routine>(std::move(nested));
            return {};
        }
    };

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool Valid() const { return static_cast<bool>(handle_); }
    bool Done() const { return !handle_ || handle_.done(); }

    // Advances the routine by at most one step when its wait is over.
    // An error that escaped the routine is returned once and the routine ends.
    std::exception_ptr Tick();

    // Error of the first (eager) step, if any; cleared once read.
    std::exception_ptr TakeError();

  private:
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_{};
};

// Identifies one started routine, for StopCoroutine.
class RoutineState;
using RoutineHandle = std::weak_ptr<RoutineState>;

class RoutineState {
  public:
    explicit RoutineState(Routine r) : routine(std::move(r)) {}
    Routine routine;
    bool stopped = false;
    bool running = false;  // inside Tick: stopping defers destruction
    long last_frame = -1;  // frame of the last step: one step per frame at most
};

}  // namespace engine
