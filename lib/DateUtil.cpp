#include "lib/DateUtil.h"

#include <charconv>
#include <cstdio>
#include <ctime>
#include <iterator>

namespace {

bool isLeapYear(long year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(long year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Reads exactly `count` ASCII digits at `pos` (at least `count` when `open`).
std::optional<long> digits(std::string_view text, std::size_t& pos, std::size_t count, bool open = false)
{
    std::size_t end = pos;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9')
        ++end;
    const std::size_t length = end - pos;
    if (length < count || (!open && length != count) || length > 9)
        return std::nullopt;
    long value = 0;
    std::from_chars(text.data() + pos, text.data() + end, value);
    pos = end;
    return value;
}

bool literal(std::string_view text, std::size_t& pos, char c)
{
    if (pos >= text.size() || text[pos] != c)
        return false;
    ++pos;
    return true;
}

}  // namespace

std::optional<std::string> DateUtil::string(std::optional<Date> date)
{
    if (!date)
        return std::nullopt;
    const auto seconds = std::chrono::floor<std::chrono::seconds>(*date);
    const std::time_t t = std::chrono::system_clock::to_time_t(seconds);
    tzset();  // follow a time zone that changed while the program runs
    std::tm local{};
    if (!localtime_r(&t, &local))
        return std::nullopt;
    // %d writes ASCII digits under every locale; the fields are Gregorian by definition.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04ld/%02d/%02d %02d:%02d:%02d", long(local.tm_year) + 1900,
        local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return std::string(buffer);
}

std::optional<DateUtil::Date> DateUtil::date(std::optional<std::string_view> text)
{
    if (!text)
        return std::nullopt;
    // yyyy/MM/dd HH:mm:ss: each field's digit count and the character after it.
    struct Field {
        std::size_t width;
        bool wider;  // the year may have more digits
        char after;  // '\0' for the end of the text
    };
    static constexpr Field fields[] = {
        {4, true, '/'}, {2, false, '/'}, {2, false, ' '}, {2, false, ':'}, {2, false, ':'}, {2, false, '\0'}};
    const std::string_view s = *text;
    std::size_t pos = 0;
    long value[std::size(fields)] = {};
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        const auto field = digits(s, pos, fields[i].width, fields[i].wider);
        if (!field || (fields[i].after ? !literal(s, pos, fields[i].after) : pos != s.size()))
            return std::nullopt;
        value[i] = *field;
    }
    const auto [year, month, day, hour, minute, second] = value;
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, int(month)) || hour > 23 || minute > 59
        || second > 59)
        return std::nullopt;

    std::tm local{};
    local.tm_year = int(year - 1900);
    local.tm_mon = int(month - 1);
    local.tm_mday = int(day);
    local.tm_hour = int(hour);
    local.tm_min = int(minute);
    local.tm_sec = int(second);
    local.tm_isdst = -1;  // let the zone's rules decide
    const std::time_t t = std::mktime(&local);
    if (t == std::time_t(-1) && !(local.tm_year == 69 && local.tm_mon == 11 && local.tm_mday == 31))
        return std::nullopt;
    // A date is held in nanoseconds: about the years 1678 to 2261.
    using namespace std::chrono;
    constexpr auto limit = duration_cast<seconds>(Date::duration::max()).count() - 1;
    if (t < -limit || t > limit)
        return std::nullopt;
    return system_clock::from_time_t(t);
}
