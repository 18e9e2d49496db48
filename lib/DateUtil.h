// The one text form of dates that the application stores and exchanges,
// "yyyy/MM/dd HH:mm:ss" in the local time zone. Always the Gregorian calendar and
// ASCII digits, whatever the user's locale, so a text written under one locale
// reads back the same under any other. Static operations only; any thread.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

class DateUtil {
public:
    using Date = std::chrono::system_clock::time_point;

    DateUtil() = delete;

    // The date as text, without its fraction of a second; none for none.
    static std::optional<std::string> string(std::optional<Date> date);
    // The date that a whole text of the form names; none for none, or for any other text.
    static std::optional<Date> date(std::optional<std::string_view> text);
};
