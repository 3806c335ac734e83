// The launcher's reader of the app-store answer (the big version update's target).
#include "launcher_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto& h = fuzzing::LauncherHarness::Instance();
    readyTestAccess r(h.Fresh());
    try {
        r.OnAppStoreInfoSuccess(fuzzing::LauncherHarness::AsBytes(data, size));
    } catch (const std::exception&) {
        // The engine's boundary logs what a stage raises; not a crash.
    }
    return 0;
}
