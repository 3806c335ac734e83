#pragma once
// Date-time texts in the engine's custom format notation: "yyyy" year, "MM"
// month, "dd" day, "HH" hour (24 h), "mm" minute, "ss" second, one to seven
// "f" for the fraction of the second (truncated); a single letter writes the
// number without padding; every other character is copied as it is.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

struct DateTimeFields {
    int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    int64_t ticks = 0;  // fraction of the second in units of 100 ns, 0 to 9,999,999
};

// Local calendar time of a system-clock instant (the device's time zone).
DateTimeFields LocalDateTime(std::chrono::system_clock::time_point when);
std::string FormatDateTime(const DateTimeFields& t, std::string_view format);
// FormatDateTime(LocalDateTime(now), format).
std::string FormatLocalNow(std::string_view format);

}  // namespace engine
