#include "date_time_format.h"

#include <ctime>

namespace engine {
namespace {

std::string Pad(int64_t v, size_t width) {
    std::string s = std::to_string(v < 0 ? -v : v);
    if (s.size() < width) s.insert(0, width - s.size(), '0');
    return v < 0 ? "-" + s : s;
}

}  // namespace

DateTimeFields LocalDateTime(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    auto secs = floor<seconds>(when);
    auto frac = duration_cast<duration<int64_t, std::ratio<1, 10000000>>>(when - secs);
    std::time_t tt = system_clock::to_time_t(time_point_cast<system_clock::duration>(secs));
    std::tm tm{};
    localtime_r(&tt, &tm);
    DateTimeFields f;
    f.year = tm.tm_year + 1900;
    f.month = tm.tm_mon + 1;
    f.day = tm.tm_mday;
    f.hour = tm.tm_hour;
    f.minute = tm.tm_min;
    f.second = tm.tm_sec;
    f.ticks = frac.count();
    return f;
}

std::string FormatDateTime(const DateTimeFields& t, std::string_view format) {
    std::string out;
    size_t i = 0;
    while (i < format.size()) {
        char c = format[i];
        size_t run = 1;
        while (i + run < format.size() && format[i + run] == c) ++run;
        switch (c) {
            case 'y':
                if (run <= 2)
                    out += Pad(t.year % 100, run);
                else
                    out += Pad(t.year, run);
                break;
            case 'M':
                out += Pad(t.month, run > 2 ? 2 : run);
                break;
            case 'd':
                out += Pad(t.day, run > 2 ? 2 : run);
                break;
            case 'H':
                out += Pad(t.hour, run > 2 ? 2 : run);
                break;
            case 'm':
                out += Pad(t.minute, run > 2 ? 2 : run);
                break;
            case 's':
                out += Pad(t.second, run > 2 ? 2 : run);
                break;
            case 'f': {
                size_t digits = run > 7 ? 7 : run;
                int64_t v = t.ticks;
                for (size_t k = digits; k < 7; ++k) v /= 10;
                out += Pad(v, digits);
                break;
            }
            default:
                out.append(run, c);
        }
        i += run;
    }
    return out;
}

std::string FormatLocalNow(std::string_view format) {
    return FormatDateTime(LocalDateTime(std::chrono::system_clock::now()), format);
}

}  // namespace engine
