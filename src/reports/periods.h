#pragma once

#include "data/sqlstatement.h"

#include <QDate>
#include <QList>

namespace tarvik::reports {

// The periods the day, ten-day and month analyses total by ("日" / "旬" / "月").
enum class Period { Day, TenDay, Month };

// The first day of the period holding `day`: the day itself; the 1st, 11th or 21st of its month
// (the third ten-day period runs to the month's end, whatever its length); the 1st of its month.
QDate periodStart(const QDate &day, Period period);
// The first day after the period beginning at `start`.
QDate periodEnd(const QDate &start, Period period);

// The first day of the period of `dayColumn` (a day date) as an SQL expression, for the periods
// holding `days`: a CASE over bound first and last days, so the same text runs on both engines
// (neither has the other's date arithmetic). A day outside those periods gives NULL. With
// Period::Day it is the column itself.
SqlStatement periodExpression(const QString &dayColumn, Period period, const QList<QDate> &days);

} // namespace tarvik::reports
