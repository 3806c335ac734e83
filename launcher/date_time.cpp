#include "date_time.h"

#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace launcher {
namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Offset of local time from UTC, in seconds, at a UTC moment.
int64_t LocalOffsetAt(int64_t unix_seconds) {
    time_t t = static_cast<time_t>(unix_seconds);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return 0;
    return tm.tm_gmtoff;
}

}  // namespace

DateTime DateTime::FromParts(int year, int month, int day, int hour, int minute, int second,
                             DateTimeKind kind) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        throw std::out_of_range("Year, Month, and Day parameters describe an un-representable DateTime.");
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        throw std::out_of_range("Hour, Minute, and Second parameters describe an un-representable DateTime.");
    int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    int64_t secs = days * 86400 + hour * 3600 + minute * 60 + second;
    return DateTime(kUnixEpochTicks + secs * kTicksPerSecond, kind);
}

DateTime DateTime::UtcNow() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    int64_t t = std::chrono::duration_cast<Ticks>(now).count();
    return DateTime(kUnixEpochTicks + t, DateTimeKind::Utc);
}

DateTime DateTime::Now() {
    return UtcNow().ToLocalTime();
}

DateTime DateTime::FromUnixSeconds(int64_t seconds, DateTimeKind kind) {
    return DateTime(kUnixEpochTicks + seconds * kTicksPerSecond, kind);
}

void DateTime::Civil(int& y, int& m, int& d) const {
    CivilFromDays(FloorDiv(ticks_ - kUnixEpochTicks, 86400 * kTicksPerSecond), y, m, d);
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
    return static_cast<int>((ticks_ / (3600 * kTicksPerSecond)) % 24);
}
int DateTime::Minute() const {
    return static_cast<int>((ticks_ / (60 * kTicksPerSecond)) % 60);
}
int DateTime::Second() const {
    return static_cast<int>((ticks_ / kTicksPerSecond) % 60);
}

DateTime DateTime::ToUniversalTime() const {
    if (kind_ == DateTimeKind::Utc) return *this;
    // Wall-clock seconds; the offset is taken at the moment it names (two rounds settle DST edges).
    int64_t wall = FloorDiv(ticks_ - kUnixEpochTicks, kTicksPerSecond);
    int64_t offset = LocalOffsetAt(wall);
    offset = LocalOffsetAt(wall - offset);
    return DateTime(ticks_ - offset * kTicksPerSecond, DateTimeKind::Utc);
}

DateTime DateTime::ToLocalTime() const {
    if (kind_ == DateTimeKind::Local) return *this;
    int64_t utc = FloorDiv(ticks_ - kUnixEpochTicks, kTicksPerSecond);
    return DateTime(ticks_ + LocalOffsetAt(utc) * kTicksPerSecond, DateTimeKind::Local);
}

std::string DateTime::ToString() const {
    int y, m, d;
    Civil(y, m, d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d", y, m, d, Hour(), Minute(), Second());
    return buf;
}

}  // namespace launcher
