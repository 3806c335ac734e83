// The code-image check: any bytes are refused with LoadError or accepted, and
// the check itself reads nothing outside the image. Images are not handed to
// the dynamic loader here: an accepted image may still run its own damaged
// start-up code, which no check of structures can rule out.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "codeload/loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input's length, so a read past the image is caught.
    std::vector<uint8_t> image(data, data + size);
    try {
        codeload::Loader::CheckImage(std::span<const uint8_t>(image.data(), image.size()));
    } catch (const codeload::LoadError&) {
    }
    return 0;
}
