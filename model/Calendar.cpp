#include "model/Calendar.h"

#include <cstdio>
#include <ctime>

namespace quindle {

namespace {

std::tm localOf(int64_t epochMs) {
    // Floor division, so times before 1970 land on the right second too.
    time_t secs = time_t(epochMs >= 0 ? epochMs / 1000 : -((-epochMs + 999) / 1000));
    std::tm tm{};
    localtime_r(&secs, &tm);
    return tm;
}

std::string format(const std::tm& tm) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return buf;
}

}  // namespace

std::string localDay(int64_t epochMs) { return format(localOf(epochMs)); }

std::vector<std::string> daysEndingAt(int64_t epochMs, int count) {
    std::vector<std::string> out(size_t(count > 0 ? count : 0));
    std::tm day = localOf(epochMs);
    // Stepping the day of the month back and letting mktime normalise it at noon keeps clear of
    // the hour a change of summer time adds or takes away.
    day.tm_hour = 12, day.tm_min = day.tm_sec = 0;
    for (int i = count - 1; i >= 0; --i) {
        std::tm d = day;
        d.tm_mday -= count - 1 - i;
        d.tm_isdst = -1;
        std::mktime(&d);
        out[size_t(i)] = format(d);
    }
    return out;
}

int64_t parseLocalTime(const std::string& text) {
    int y = 0, mo = 0, d = 0, h = 12, mi = 0;
    char tail = 0;
    const bool dateOnly = text.size() == 10 && std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &mo, &d, &tail) == 3;
    const bool dateTime =
        text.size() == 16 && std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d%c", &y, &mo, &d, &h, &mi, &tail) == 5;
    if (!dateOnly && !dateTime) return -1;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59) return -1;
    std::tm tm{};
    tm.tm_year = y - 1900, tm.tm_mon = mo - 1, tm.tm_mday = d, tm.tm_hour = h, tm.tm_min = mi;
    tm.tm_isdst = -1;
    const time_t t = std::mktime(&tm);
    // mktime moves 31 February on to March: that is no date.
    if (t == time_t(-1) || tm.tm_mday != d || tm.tm_mon != mo - 1) return -1;
    return int64_t(t) * 1000;
}

}  // namespace quindle
