// The composite formatter: a format text from a data file gives a text or no
// result, with every kind of argument and under both callers' rules, never a
// crash; a refusal always says why.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "launcher/composite_format.h"

namespace {

const launcher::FormatArgs& Args() {
    using launcher::FormatArg;
    static const launcher::FormatArgs args = {
        FormatArg(int32_t{-42}),
        FormatArg(1234.5678),
        FormatArg("text"),
        FormatArg(nullptr),
        FormatArg(true),
        FormatArg(std::numeric_limits<int64_t>::min()),
        FormatArg(3.25f),
        FormatArg(std::numeric_limits<double>::quiet_NaN()),
        FormatArg(-std::numeric_limits<double>::infinity()),
        FormatArg(std::numeric_limits<double>::max()),
        FormatArg(uint64_t{18446744073709551615ull}),
        FormatArg(std::numeric_limits<double>::denorm_min()),
    };
    return args;
}

}  // namespace

// The arguments are made before the first input: memory that the first run
// keeps would make libFuzzer run it once more to look for a leak.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    (void)Args();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view format(reinterpret_cast<const char*>(data), size);
    const auto& args = Args();
    (void)launcher::TryFormat(format, args);
    // The localization's rules: short precisions and alignments, simple patterns only.
    const text::FormatOptions localization{99, 100000, false, true};
    std::string error;
    if (!text::TryFormat(format, args, localization, &error) && error.empty()) __builtin_trap();
    for (const auto& a : args) (void)launcher::TryFormatValue(a, format);
    (void)launcher::ParseFloatText(format);
    return 0;
}
