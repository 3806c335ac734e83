#pragma once
// Date-time texts in the engine's custom format notation: "yyyy" year, "MM"
// month, "dd" day, "HH" hour (24 h), "mm" minute, "ss" second, one to seven
// "f" for the fraction of the second (truncated); a single letter writes the
// number without padding; every other character is copied as it is.
#include <cstdint>
#include <string>
#include <string_view>

#include "date_time.h"

namespace engine {

struct DateTimeFields {
    int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    int64_t ticks = 0;  // fraction of the second in units of 100 ns, 0 to 9,999,999
};

std::string FormatDateTime(const DateTimeFields& t, std::string_view format);
// The value's own calendar fields, whatever its zone marking.
std::string FormatDateTime(const DateTime& t, std::string_view format);
// DateTime::Now() (the device's local time; tests pin it with DateTime::SetClock).
std::string FormatLocalNow(std::string_view format);

}  // namespace engine
