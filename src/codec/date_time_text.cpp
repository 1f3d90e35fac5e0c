/*
 * Converts between date-time values, a "yyyy-MM-dd HH:mm:ss" text and a fractional day count. The
 * parser walks the text with a small cursor that accepts "-" or "/" between date parts and an
 * optional time. Day counts are measured from dayZero on the local clock, the fraction being the
 * time of day.
 */
#include "share.h"

#include <cmath>

namespace telmir {

namespace {

// Day 0 of the stores' day count.
const QDate dayZero(1899, 12, 30);
constexpr qint64 MillisecondsPerDay = 24 * 60 * 60 * 1000;
// The day counts of 0001-01-01 and 9999-12-31, the range a stored date can hold.
constexpr double FirstDay = -693593;
constexpr double LastDay = 2958466;

// Reads a date-time text from left to right.
struct Cursor {
    QStringView text;
    qsizetype position = 0;

    bool atEnd() const { return position == text.size(); }
    // Consumes the character only when it matches, so a failed take leaves the position where it
    // was.
    bool take(char16_t wanted)
    {
        if (atEnd() || text[position] != wanted)
            return false;
        ++position;
        return true;
    }
    bool dateSeparator() { return take(u'-') || take(u'/'); }
    bool blanks()
    {
        const qsizetype start = position;
        while (!atEnd() && text[position].isSpace())
            ++position;
        return position > start;
    }
    // An ASCII decimal number of minDigits to maxDigits digits.
    bool number(int minDigits, int maxDigits, int& value)
    {
        value = 0;
        int digits = 0;
        while (digits < maxDigits && !atEnd() && text[position] >= u'0' && text[position] <= u'9') {
            value = value * 10 + (text[position].unicode() - u'0');
            ++position;
            ++digits;
        }
        // A digit after the allowed count fails the number, so a five-digit year is refused rather
        // than cut to four digits.
        return digits >= minDigits && (atEnd() || text[position] < u'0' || text[position] > u'9');
    }
};

} // namespace

QString dateTimeText(const QDateTime& moment)
{
    return moment.isValid() ? moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

QDateTime parseDateTimeText(const QString& text)
{
    // yyyy-M-d or yyyy/M/d, then optionally H:m and :s, blanks around.
    Cursor cursor {QStringView(text).trimmed()};
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!cursor.number(4, 4, year) || !cursor.dateSeparator() || !cursor.number(1, 2, month) || !cursor.dateSeparator()
        || !cursor.number(1, 2, day))
        return QDateTime();
    if (!cursor.atEnd()) {
        if (!cursor.blanks() || !cursor.number(1, 2, hour) || !cursor.take(u':') || !cursor.number(1, 2, minute))
            return QDateTime();
        // Seconds are optional: without a second colon they stay 0.
        if (cursor.take(u':') && !cursor.number(1, 2, second))
            return QDateTime();
        if (!cursor.atEnd())
            return QDateTime();
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    // QDate and QTime reject out-of-range parts such as month 13 or minute 60, so the parse yields
    // an invalid value.
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time);
}

double dateTimeToDays(const QDateTime& moment)
{
    if (!moment.isValid())
        return 0;
    // The count is taken on the local clock, so the same moment gives different counts in
    // different time zones.
    const QDateTime local = moment.toLocalTime();
    const double days = double(dayZero.daysTo(local.date()));
    const double fraction = double(local.time().msecsSinceStartOfDay()) / MillisecondsPerDay;
    // Before day 0 the time of day still counts away from zero: -1.25 is 29 December, 06:00.
    return days < 0 ? days - fraction : days + fraction;
}

QDateTime daysToDateTime(double days)
{
    // One day of slack on each side lets fractions just outside the stored range reach the year
    // check below.
    if (!std::isfinite(days) || days < FirstDay - 1 || days > LastDay + 1)
        return QDateTime();
    double whole = std::trunc(days);
    qint64 milliseconds = std::llround(std::fabs(days - whole) * MillisecondsPerDay);
    // Rounding can reach a whole day: 2.9999999999 rounds to 86400000 ms, so the result becomes
    // day 3 at 00:00.
    if (milliseconds >= MillisecondsPerDay) {
        whole += days < 0 ? -1 : 1;
        milliseconds -= MillisecondsPerDay;
    }
    const QDate date = dayZero.addDays(qint64(whole));
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return QDateTime();
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(milliseconds)));
}

} // namespace telmir
