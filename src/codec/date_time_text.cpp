#include "share.h"

#include <QRegularExpression>
#include <cmath>

namespace {

// Day 0 of the stores' day count.
const QDate DayZero(1899, 12, 30);
constexpr qint64 MillisecondsPerDay = 24 * 60 * 60 * 1000;
// The day counts of 0001-01-01 and 9999-12-31, the range a stored date can hold.
constexpr double FirstDay = -693593;
constexpr double LastDay = 2958466;

} // namespace

QString DateTimeText(const QDateTime& moment)
{
    return moment.isValid() ? moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

QDateTime ParseDateTimeText(const QString& text)
{
    // yyyy-M-d or yyyy/M/d, then optionally H:m and :s.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*(\d{4})[-/](\d{1,2})[-/](\d{1,2})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return QDateTime();
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    QTime time(0, 0);
    if (match.hasCaptured(4))
        time = QTime(match.captured(4).toInt(), match.captured(5).toInt(),
                     match.hasCaptured(6) ? match.captured(6).toInt() : 0);
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time);
}

double DateTimeToDays(const QDateTime& moment)
{
    if (!moment.isValid())
        return 0;
    const QDateTime local = moment.toLocalTime();
    const double days = double(DayZero.daysTo(local.date()));
    const double fraction = double(local.time().msecsSinceStartOfDay()) / MillisecondsPerDay;
    // Before day 0 the time of day still counts away from zero: -1.25 is 29 December, 06:00.
    return days < 0 ? days - fraction : days + fraction;
}

QDateTime DaysToDateTime(double days)
{
    if (!std::isfinite(days) || days < FirstDay - 1 || days > LastDay + 1)
        return QDateTime();
    double whole = std::trunc(days);
    qint64 milliseconds = std::llround(std::fabs(days - whole) * MillisecondsPerDay);
    if (milliseconds >= MillisecondsPerDay) {
        whole += days < 0 ? -1 : 1;
        milliseconds -= MillisecondsPerDay;
    }
    const QDate date = DayZero.addDays(qint64(whole));
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return QDateTime();
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(milliseconds)));
}
