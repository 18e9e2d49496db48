/*
 * Tests for DateUtil::string and DateUtil::date, which turn a time point into "yyyy/MM/dd
 * HH:mm:ss" text in the local time zone and back. Both take and give optionals, with an absent
 * input giving an absent result. ScopedTimeZone and ScopedLocale set the zone or locale for the
 * lifetime of their block. The cases check round trips, that fractions of a second are dropped,
 * that any other text form is refused, and that the locale has no effect on the result.
 */
#include <gtest/gtest.h>

#include "LocaleSupport.h"
#include "lib/DateUtil.h"

namespace {

using namespace std::chrono;

// 2001-01-01T00:00:00Z, the platform's reference instant.
const DateUtil::Date reference = system_clock::from_time_t(978307200);

TEST(DateUtil, ConvertsBothWaysInTheLocalTimeZone)
{
    struct Case {
        const char* tz;
        DateUtil::Date date;
        const char* text;
    };
    // Row three is 59 days on from 1 January 2001 (31 in January plus 28 in a non-leap February),
    // which is 1 March, and 3723 s is 1 h 2 min 3 s. The 1700 row needs a negative time_t, and
    // 2000/02/29 is a leap day.
    const Case cases[] = {
        {"UTC", reference, "2001/01/01 00:00:00"},
        {"Etc/GMT-2", reference, "2001/01/01 02:00:00"},  // two hours east of GMT
        {"UTC", reference + hours(24 * 59) + seconds(3723), "2001/03/01 01:02:03"},
        {"UTC", system_clock::from_time_t(-8520336000), "1700/01/01 00:00:00"},
        {"UTC", system_clock::from_time_t(951782400), "2000/02/29 00:00:00"},
        {"Asia/Tokyo", reference, "2001/01/01 09:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tz) + " " + c.text);
        ScopedTimeZone tz(c.tz);
        EXPECT_EQ(DateUtil::string(c.date), c.text);
        // Each row must convert both ways, so the conversion loses nothing at whole seconds.
        EXPECT_EQ(DateUtil::date(std::string_view(c.text)), c.date);
    }
}

TEST(DateUtil, DropsFractionsOfASecond)
{
    ScopedTimeZone tz("UTC");
    const auto withFraction = reference + milliseconds(999);
    // The 999 ms are cut off, not rounded up to the next second.
    const auto text = DateUtil::string(withFraction);
    EXPECT_EQ(text, "2001/01/01 00:00:00");
    EXPECT_EQ(DateUtil::date(std::string_view(*text)), reference);
}

TEST(DateUtil, RejectsOtherTextsAndAbsentValues)
{
    ScopedTimeZone tz("UTC");
    EXPECT_FALSE(DateUtil::string(std::nullopt));
    EXPECT_FALSE(DateUtil::date(std::nullopt));
    // Only the exact shape is accepted: a four-digit year, two-digit fields in calendar range, one
    // blank between date and time, no blanks around, and no fraction. 2001 is not a leap year, so
    // its 29 February is refused.
    const char* rejected[] = {
        "2018-05-17 09:03:41", "2001/01/01", "", "2001/01/01 00:00", "2001/01/01 00:00:00 ",
        " 2001/01/01 00:00:00", "2001/1/01 00:00:00", "2001/01/01T00:00:00", "2001/13/01 00:00:00",
        "2001/02/29 00:00:00", "2001/01/32 00:00:00", "2001/01/01 24:00:00", "2001/01/01 00:60:00",
        "2001/01/01 00:00:60", "2001/01/01 00:00:00.5", "01/01/01 00:00:00",
        "0999/12/31 00:00:00", "9999/12/31 00:00:00",  // outside what a date holds
        "\xD9\xA2\xD9\xA0\xD9\xA0\xD9\xA1/01/01 00:00:00",  // Arabic-Indic digits
    };
    for (const char* text : rejected)
        EXPECT_FALSE(DateUtil::date(std::string_view(text))) << text;
}

TEST(DateUtil, StaysGregorianWithAsciiDigitsUnderAnyLocale)
{
    ScopedTimeZone tz("UTC");
    for (const char* name : {"ja_JP.UTF-8", "th_TH.UTF-8", "ar_EG.UTF-8"}) {
        SCOPED_TRACE(name);
        ScopedLocale locale(name);
        // GTEST_SKIP leaves the whole test, so the locales after an unavailable one are not
        // checked either.
        if (!locale.active())
            GTEST_SKIP() << "cannot build locale " << name;
        EXPECT_EQ(DateUtil::string(reference), "2001/01/01 00:00:00");
        EXPECT_EQ(DateUtil::date(std::string_view("2001/01/01 00:00:00")), reference);
    }
}

}  // namespace
