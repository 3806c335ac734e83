#pragma once
// A calendar date-time with a zone marking, counted in 100-nanosecond ticks
// from 0001-01-01 00:00:00 in its own frame (UTC for UTC values, the device's
// wall clock for local and unmarked ones). Comparisons and differences look at
// the ticks only, whatever the marking. The device's time zone is the
// process's (TZ).
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace engine {

enum class DateTimeKind { Unspecified, Utc, Local };

class DateTime {
  public:
    using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10000000>>;
    static constexpr int64_t kTicksPerMillisecond = 10000;
    static constexpr int64_t kTicksPerSecond = 10000000;
    static constexpr int64_t kUnixEpochTicks = 621355968000000000;  // 1970-01-01 00:00:00
    static constexpr int64_t kMaxTicks = 3155378975999999999;       // 9999-12-31 23:59:59.9999999

    DateTime() = default;
    DateTime(int64_t ticks, DateTimeKind kind) : ticks_(ticks), kind_(kind) {}

    // Raises std::out_of_range for a combination that is no date (month 13, 31 April, hour 24...).
    static DateTime FromParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                              int millisecond = 0, DateTimeKind kind = DateTimeKind::Unspecified);
    static DateTime Now();     // the device's local time, marked local
    static DateTime UtcNow();  // marked UTC

    // The clock behind Now and UtcNow: UTC ticks; an empty function restores
    // the system clock. Tests pin the time with it.
    static void SetClock(std::function<int64_t()> utc_ticks);

    int64_t ticks() const { return ticks_; }
    DateTimeKind kind() const { return kind_; }
    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const;
    int Minute() const;
    int Second() const;
    int Millisecond() const;

    // UTC values stay; local and unmarked ones are read as the device's local time.
    DateTime ToUniversalTime() const;
    // Local values stay; UTC and unmarked ones are read as UTC.
    DateTime ToLocalTime() const;

    // "yyyy-MM-dd HH:mm:ss.fffffff"
    std::string ToString() const;

    friend Ticks operator-(const DateTime& a, const DateTime& b) { return Ticks(a.ticks_ - b.ticks_); }
    friend DateTime operator+(const DateTime& a, Ticks d) { return DateTime(a.ticks_ + d.count(), a.kind_); }
    friend bool operator==(const DateTime& a, const DateTime& b) { return a.ticks_ == b.ticks_; }
    friend auto operator<=>(const DateTime& a, const DateTime& b) { return a.ticks_ <=> b.ticks_; }

  private:
    void Civil(int& y, int& m, int& d) const;
    int64_t ticks_ = 0;
    DateTimeKind kind_ = DateTimeKind::Unspecified;
};

}  // namespace engine
