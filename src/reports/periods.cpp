#include "reports/periods.h"

#include <QSet>

#include <algorithm>

namespace tarvik::reports {

QDate periodStart(const QDate &day, Period period)
{
    if (!day.isValid())
        return day;
    switch (period) {
    case Period::Day:
        return day;
    case Period::TenDay:
        return QDate(day.year(), day.month(), day.day() <= 10 ? 1 : day.day() <= 20 ? 11 : 21);
    case Period::Month:
        return QDate(day.year(), day.month(), 1);
    }
    return day;
}

QDate periodEnd(const QDate &start, Period period)
{
    switch (period) {
    case Period::Day:
        return start.addDays(1);
    case Period::TenDay:
        return start.day() < 21 ? start.addDays(10) : QDate(start.year(), start.month(), 1).addMonths(1);
    case Period::Month:
        return start.addMonths(1);
    }
    return start;
}

SqlStatement periodExpression(const QString &dayColumn, Period period, const QList<QDate> &days)
{
    if (period == Period::Day)
        return SqlStatement{dayColumn};
    QSet<QDate> seen;
    QList<QDate> starts;
    for (const QDate &d : days)
        if (const QDate s = periodStart(d, period); s.isValid() && !seen.contains(s)) {
            seen.insert(s);
            starts << s;
        }
    std::sort(starts.begin(), starts.end());
    // The branch on a NULL day gives the expression the column's type on PostgreSQL, which would
    // otherwise take the bound values for text; it never gives a value but NULL.
    SqlStatement e{QStringLiteral("CASE WHEN %1 IS NULL THEN %1").arg(dayColumn)};
    for (const QDate &s : starts)
        e.add(QStringLiteral(" WHEN %1 >= ? AND %1 < ? THEN ?").arg(dayColumn), {s, periodEnd(s, period), s});
    e.add(QStringLiteral(" END"));
    return e;
}

} // namespace tarvik::reports
