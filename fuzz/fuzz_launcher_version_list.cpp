// The launcher's walk of a version list ("ResVersionN.xml"), from the device's
// version 1000 to 1001, looking for the package that starts there.
#include "launcher_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto& h = fuzzing::LauncherHarness::Instance();
    readyTestAccess r(h.Fresh());
    try {
        r.OnLoadResVersionByStepUpdateSuccess(1000, 1001, fuzzing::LauncherHarness::AsBytes(data, size));
    } catch (const std::exception&) {
        // The engine's boundary logs what a stage raises; not a crash.
    }
    return 0;
}
