/*
 * Tests the date-time text form and the day-count conversion. dateTimeText writes one fixed
 * zero-padded form, and parseDateTimeText reads a looser form, giving an invalid QDateTime for
 * anything else. dateTimeToDays and daysToDateTime map moments to fractional days counted from
 * midnight of 1899-12-30. momentAt builds local moments whose time fields default to zero.
 */
#include "codec/share.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace telmir {

namespace {

QDateTime momentAt(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms));
}

TEST(dateTimeText, WritesFixedForm)
{
    EXPECT_EQ(dateTimeText(momentAt(2024, 3, 5, 7, 8, 9)), QStringLiteral("2024-03-05 07:08:09"));
    EXPECT_EQ(dateTimeText(momentAt(1999, 12, 31, 23, 59, 59)), QStringLiteral("1999-12-31 23:59:59"));
    // An invalid moment is written as empty text.
    EXPECT_TRUE(dateTimeText(QDateTime()).isEmpty());
}

TEST(dateTimeText, ParsesLenientForms)
{
    // Accepted forms include dash or slash separators, unpadded fields, missing seconds or a
    // missing time, blanks around and between the parts, and a tab between date and time.
    const std::pair<const char*, QDateTime> accepted[] = {
        {"2024-03-05 07:08:09", momentAt(2024, 3, 5, 7, 8, 9)},
        {"2024-3-5 7:08:09", momentAt(2024, 3, 5, 7, 8, 9)},
        {"2024-03-05 7:08", momentAt(2024, 3, 5, 7, 8)},
        {"2024/03/05 17:08:09", momentAt(2024, 3, 5, 17, 8, 9)},
        {"2024/3/5", momentAt(2024, 3, 5)},
        {"2024-03-05", momentAt(2024, 3, 5)},
        {"  2024-03-05   07:08:09 ", momentAt(2024, 3, 5, 7, 8, 9)},
        {"2024-02-29 23:59:59", momentAt(2024, 2, 29, 23, 59, 59)},
        {"2024-03-05\t7:8:9", momentAt(2024, 3, 5, 7, 8, 9)},
    };
    for (const auto& [text, moment] : accepted)
        EXPECT_EQ(parseDateTimeText(QString::fromLatin1(text)), moment) << text;

    // Refused forms include impossible dates and times, other field orders, a T separator, an hour
    // alone, two- or five-digit years, three-digit months, full-width digits, trailing words and a
    // date run into the time.
    for (const char* text :
         {"", "junk", "2024-13-01", "2023-02-29", "2024-03-05 24:00:00", "2024-03-05 07:60", "2024-03-05 07:08:60",
          "05-03-2024", "2024-03-05T07:08:09", "2024-03-05 07", "24-03-05", "2024-03-05 07:08:09 extra",
          "２０２４-03-05", "12024-03-05", "2024-003-05", "2024-03-05 123:08", "2024-03-05 07:08:", "2024-03-0507:08"})
        EXPECT_FALSE(parseDateTimeText(QString::fromUtf8(text)).isValid()) << text;
}

TEST(dateTimeText, WrittenTextReadsBack)
{
    const QDateTime moment = momentAt(2012, 6, 1, 0, 0, 1);
    EXPECT_EQ(parseDateTimeText(dateTimeText(moment)), moment);
}

TEST(DayCount, KnownValues)
{
    // Whole days count from 1899-12-30, so 1900-01-01 is 2, and the fraction is the time of day,
    // so noon adds 0.5. Below zero the fraction still counts forward from midnight of the
    // whole-part day: -1.25 is day -1, 1899-12-29, at 06:00, not 18:00 of the day before.
    const std::pair<QDateTime, double> cases[] = {
        {momentAt(1899, 12, 30), 0.0},      {momentAt(1900, 1, 1), 2.0},          {momentAt(2024, 1, 1, 12), 45292.5},
        {momentAt(1899, 12, 29, 6), -1.25}, {momentAt(2000, 1, 1, 18), 36526.75}, {momentAt(1899, 12, 30, 6), 0.25},
    };
    for (const auto& [moment, days] : cases) {
        EXPECT_DOUBLE_EQ(dateTimeToDays(moment), days) << dateTimeText(moment).toStdString();
        EXPECT_EQ(daysToDateTime(days), moment) << days;
    }
}

TEST(DayCount, RoundTripsToTheMillisecond)
{
    // Moments from 1800 to 9999 with milliseconds come back exactly, so the fraction resolves to
    // whole milliseconds.
    for (const QDateTime& moment : {momentAt(2024, 3, 5, 7, 8, 9, 123), momentAt(1970, 1, 1, 23, 59, 59, 999),
                                    momentAt(1800, 5, 6, 1, 2, 3, 4), momentAt(9999, 12, 31, 23, 59, 59)})
        EXPECT_EQ(daysToDateTime(dateTimeToDays(moment)), moment) << dateTimeText(moment).toStdString();
    // A fraction that rounds up to a whole day moves to the next midnight.
    EXPECT_EQ(daysToDateTime(1.0 - 1e-12), momentAt(1899, 12, 31));
}

TEST(DayCount, ValuesOutsideTheCalendarGiveInvalid)
{
    // NaN, the infinities and counts outside the calendar give an invalid moment: 3,000,000 days
    // lands after year 9999 and -700,000 days before year 1.
    for (const double days : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(), 1e300, -1e300, 3000000.0, -700000.0})
        EXPECT_FALSE(daysToDateTime(days).isValid()) << days;
}

} // namespace

} // namespace telmir
