// The composite formatter: a format text from a data file gives a text or no
// result, with every kind of argument, never a crash.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "launcher/composite_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using launcher::FormatArg;
    const std::string_view format(reinterpret_cast<const char*>(data), size);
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
    (void)launcher::TryFormat(format, args);
    for (const auto& a : args) (void)launcher::TryFormatValue(a, format);
    (void)launcher::ParseFloatText(format);
    return 0;
}
