// Formats long formats: 400,000 digit placeholders of a custom pattern ('0',
// '#', grouped, after the point), 400,000 items of a composite format, and a
// wide alignment. Each must format in well under a second (the target: 0.5 s;
// a release build takes milliseconds), since the launcher formats its progress
// text on every update and format texts come from data files.
//
//   composite_format_bench   (exit code 1 when a case takes too long or fails)
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "text/composite_format.h"

namespace {

std::string Repeat(const std::string& piece, size_t n) {
    std::string out;
    out.reserve(piece.size() * n);
    for (size_t i = 0; i < n; ++i) out += piece;
    return out;
}

}  // namespace

int main() {
    constexpr size_t kCount = 400000;
    constexpr double kLimitSeconds = 0.5;
    struct Case {
        const char* name;
        std::string format;
    };
    const Case cases[] = {
        {"400,000 '0' placeholders", "{0:" + std::string(kCount, '0') + "}"},
        {"400,000 '#' placeholders", "{0:" + std::string(kCount, '#') + "}"},
        {"'0' then 400,000 '#'", "{0:0" + std::string(kCount, '#') + "}"},
        {"400,000 grouped placeholders", "{0:#," + std::string(kCount, '0') + "}"},
        {"400,000 placeholders after the point", "{0:0." + std::string(kCount, '0') + "}"},
        {"400,000 '#' after the point", "{0:0." + std::string(kCount, '#') + "}"},
        {"400,000 items", Repeat("{0}", kCount)},
        {"400,000 items with a pattern", Repeat("{0:0.0#}", kCount)},
        {"an alignment of 999,999", "{0,999999}"},
    };
    const text::FormatArgs args = {12345.678};
    bool ok = true;
    for (const auto& c : cases) {
        auto start = std::chrono::steady_clock::now();
        auto out = text::TryFormat(c.format, args, text::FormatOptions{});
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        bool pass = out.has_value() && seconds < kLimitSeconds;
        std::printf("%-40s %9.4f s  %zu characters  %s\n", c.name, seconds, out ? out->size() : 0,
                    pass ? "ok" : "FAIL");
        ok = ok && pass;
    }
    return ok ? 0 : 1;
}
