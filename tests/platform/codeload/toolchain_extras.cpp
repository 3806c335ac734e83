// Built into the sample game's module by the toolchain table: a thread-local
// variable, a static constructor and an exception thrown and caught inside the
// module. The constructor aborts when one of them does not work, so the load
// fails with the signal as its reason.
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

thread_local int t_counter = 41;
thread_local std::string* t_zeroed = nullptr;
volatile int g_throw = 1;

__attribute__((noinline)) int Throwing() {
    if (g_throw) throw std::runtime_error("thrown inside the module");
    return 0;
}

struct StartUp {
    StartUp() {
        ++t_counter;
        std::string caught;
        try {
            Throwing();
        } catch (const std::exception& e) {
            caught = e.what();
        }
        if (t_counter != 42 || t_zeroed != nullptr || caught != "thrown inside the module") std::abort();
        text = caught;
    }
    std::string text;
};

StartUp g_start_up;

}  // namespace
