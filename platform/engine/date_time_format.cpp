/*
 * Turns calendar fields into text by walking the format in runs of one repeated character, where a
 * field letter's run length sets the number of digits. The DateTime overload first splits the
 * value into fields, and FormatLocalNow passes it the current local time.
 */
#include "date_time_format.h"

namespace engine {
namespace {

// Width is a minimum, so longer numbers are not cut; the sign goes before the zeros and is not
// counted, so -5 at width 2 gives "-05".
std::string Pad(int64_t v, size_t width) {
    std::string s = std::to_string(v < 0 ? -v : v);
    if (s.size() < width) s.insert(0, width - s.size(), '0');
    return v < 0 ? "-" + s : s;
}

}  // namespace

std::string FormatDateTime(const DateTimeFields& t, std::string_view format) {
    std::string out;
    size_t i = 0;
    while (i < format.size()) {
        char c = format[i];
        size_t run = 1;
        while (i + run < format.size() && format[i + run] == c) ++run;
        switch (c) {
            case 'y':
                // Up to two letters write the year within its century: 2005 gives "5" for "y" and
                // "05" for "yy".
                if (run <= 2)
                    out += Pad(t.year % 100, run);
                else
                    out += Pad(t.year, run);
                break;
            case 'M':
                // Runs of three or more still give two digits, so "MMM" writes March as "03".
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
                // Each division drops the last of the seven digits. With "fff", 50000 ticks become
                // 5, and the padding restores the leading zeros as "005".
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

std::string FormatDateTime(const DateTime& t, std::string_view format) {
    DateTimeFields f{t.Year(),
                     t.Month(),
                     t.Day(),
                     t.Hour(),
                     t.Minute(),
                     t.Second(),
                     t.ticks() % DateTime::kTicksPerSecond};
    return FormatDateTime(f, format);
}

std::string FormatLocalNow(std::string_view format) {
    return FormatDateTime(DateTime::Now(), format);
}

}  // namespace engine
