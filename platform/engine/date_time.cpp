/*
 * Converts between tick counts and calendar fields, reads the clock and moves values between UTC
 * and the device's local time. Dates go through day numbers counted from 1970-01-01, FromParts in
 * one direction and Civil in the other, while the time-of-day getters take remainders of the
 * ticks. Now is UtcNow shifted to local time, so a clock installed with SetClock drives both.
 */
#include "date_time.h"

#include <cstdio>
#include <ctime>
#include <mutex>
#include <stdexcept>

namespace engine {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Years are counted from March here, so a leap day is the last day of its year and January and
    // February belong to the year before.
    y -= m <= 2;
    // An era is 400 years, always 146097 days; the adjustment makes the division round down for
    // negative years.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Day within the March-based year: 1 March gives 0 and 1 January gives (153 * 10 + 2) / 5 =
    // 306.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The constant moves day 0 from 0000-03-01 to 1970-01-01. For 1970-01-01 itself, era is 4 and
    // doe is 135080, so 584388 + 135080 - 719468 gives 0.
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Leap days are taken out before dividing by 365. The last day of an era, 146096, becomes
    // 145999 and gives year 399, where a plain division would give 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February return to the calendar year that the March-based count had put them
    // before.
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

int DaysInMonth(int y, int m) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kDays[m - 1];
}

int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    // C++ division truncates toward zero, so an inexact negative quotient is lowered by one: -1 by
    // 10 gives -1, and FloorMod then gives 9. Moments before 1970 depend on this.
    if (a % b != 0 && ((a < 0) != (b < 0))) --q;
    return q;
}

int64_t FloorMod(int64_t a, int64_t b) {
    return a - FloorDiv(a, b) * b;
}

// Offset of the device's local time from UTC at a UTC moment, in seconds.
int64_t OffsetAtUtc(int64_t unix_seconds) {
    time_t t = static_cast<time_t>(unix_seconds);
    std::tm tm{};
    // A moment the C library cannot convert counts as having no offset.
    if (!localtime_r(&t, &tm)) return 0;
    return tm.tm_gmtoff;
}

struct Clock {
    std::mutex mutex;
    std::function<int64_t()> utc_ticks;
};

Clock& TheClock() {
    static Clock c;
    return c;
}

}  // namespace

DateTime DateTime::FromParts(int year, int month, int day, int hour, int minute, int second, int millisecond,
                             DateTimeKind kind) {
    // The month range is tested before DaysInMonth, which uses the month as a table index.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        throw std::out_of_range("Year, Month, and Day parameters describe an un-representable DateTime.");
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999)
        throw std::out_of_range("Hour, Minute, and Second parameters describe an un-representable DateTime.");
    int64_t secs = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return DateTime(kUnixEpochTicks + secs * kTicksPerSecond + millisecond * kTicksPerMillisecond, kind);
}

void DateTime::SetClock(std::function<int64_t()> utc_ticks) {
    std::lock_guard lock(TheClock().mutex);
    TheClock().utc_ticks = std::move(utc_ticks);
}

DateTime DateTime::UtcNow() {
    {
        std::lock_guard lock(TheClock().mutex);
        // The installed function runs with the clock's mutex held, so SetClock cannot replace it
        // during the call.
        if (TheClock().utc_ticks) return DateTime(TheClock().utc_ticks(), DateTimeKind::Utc);
    }
    auto since = std::chrono::system_clock::now().time_since_epoch();
    return DateTime(kUnixEpochTicks + std::chrono::duration_cast<Ticks>(since).count(), DateTimeKind::Utc);
}

DateTime DateTime::Now() {
    return UtcNow().ToLocalTime();
}

void DateTime::Civil(int& y, int& m, int& d) const {
    // Rounding down keeps a moment before 1970 on its own day: one tick before the epoch is day
    // -1, 1969-12-31.
    CivilFromDays(FloorDiv(ticks_ - kUnixEpochTicks, kTicksPerSecond * 86400), y, m, d);
}

int DateTime::Year() const {
    int y, m, d;
    Civil(y, m, d);
    return y;
}
int DateTime::Month() const {
    int y, m, d;
    Civil(y, m, d);
    return m;
}
int DateTime::Day() const {
    int y, m, d;
    Civil(y, m, d);
    return d;
}
int DateTime::Hour() const {
    // Tick 0 is a midnight, so the remainder by a day is the time since midnight and no epoch
    // shift is needed.
    return static_cast<int>(FloorMod(ticks_, kTicksPerSecond * 86400) / (kTicksPerSecond * 3600));
}
int DateTime::Minute() const {
    return static_cast<int>(FloorMod(ticks_, kTicksPerSecond * 3600) / (kTicksPerSecond * 60));
}
int DateTime::Second() const {
    return static_cast<int>(FloorMod(ticks_, kTicksPerSecond * 60) / kTicksPerSecond);
}
int DateTime::Millisecond() const {
    return static_cast<int>(FloorMod(ticks_, kTicksPerSecond) / kTicksPerMillisecond);
}

DateTime DateTime::ToUniversalTime() const {
    if (kind_ == DateTimeKind::Utc) return *this;
    // Wall-clock seconds to a UTC moment: guess with the offset at the wall
    // time read as UTC, then correct once with the offset at the guess.
    int64_t wall = FloorDiv(ticks_ - kUnixEpochTicks, kTicksPerSecond);
    int64_t guess = wall - OffsetAtUtc(wall);
    // The second lookup matters near a change of offset, where the wall time read as UTC can fall
    // on the other side of the change.
    int64_t utc = wall - OffsetAtUtc(guess);
    // The shift is a whole number of seconds, so the fraction of the second is kept.
    return DateTime(ticks_ - (wall - utc) * kTicksPerSecond, DateTimeKind::Utc);
}

DateTime DateTime::ToLocalTime() const {
    if (kind_ == DateTimeKind::Local) return *this;
    int64_t secs = FloorDiv(ticks_ - kUnixEpochTicks, kTicksPerSecond);
    return DateTime(ticks_ + OffsetAtUtc(secs) * kTicksPerSecond, DateTimeKind::Local);
}

std::string DateTime::ToString() const {
    int y, m, d;
    Civil(y, m, d);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%07lld", y, m, d, Hour(), Minute(),
                  Second(), static_cast<long long>(FloorMod(ticks_, kTicksPerSecond)));
    return buf;
}

}  // namespace engine
