// analysis-bench: the day, ten-day and month analyses on a generated database, per period, over
// all its bills and over one month, each against the bare grouped statement giving the same rows
// (the engine's own date functions, every row fetched; the faster of the bills read through the
// index of their kind or through their dates):
//   run    the runner alone: the work table rebuilt, its first page, count and sums
//   window "查询" in the window until grid and chart are drawn
//   peak   the highest resident memory of the process over the window's query
// The timings rotate their order round by round (benchcompare.h) and are medians.
//
//   analysis-bench (--sqlite DB | --pg URI) [--rounds N] [--month yyyy-MM]
// The SQLite file is copied first (the work tables are the connection's own, but the file is not ours).
#include "benchcompare.h"
#include "data/database.h"
#include "data/dmdata.h"
#include "data/pagedresult.h"
#include "data/session.h"
#include "reports/queryrunner.h"
#include "reports/queryscreen.h"
#include "reports/screendescriptions.h"

#include <QApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <cstdio>

using namespace tarvik;
using namespace tarvik::reports;

namespace {

double peakMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

void resetPeak()
{
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

[[noreturn]] void fail(const char *what, const Error &e)
{
    std::fprintf(stderr, "%s: %s %s\n", what, qPrintable(e.message), qPrintable(e.detail));
    std::exit(1);
}

// The first day of the period of m.F_MakeDate in the engine's own terms.
QString bareperiod(bool sqlite, int period)
{
    if (period == 0)
        return QStringLiteral("m.F_MakeDate");
    if (sqlite)
        return period == 2 ? QStringLiteral("substr(m.F_MakeDate, 1, 8) || '01'")
                           : QStringLiteral("substr(m.F_MakeDate, 1, 8) || CASE WHEN substr(m.F_MakeDate, 9, 2) <= '10' THEN '01' "
                                            "WHEN substr(m.F_MakeDate, 9, 2) <= '20' THEN '11' ELSE '21' END");
    return period == 2 ? QStringLiteral("CAST(date_trunc('month', m.F_MakeDate) AS date)")
                       : QStringLiteral("CAST(date_trunc('month', m.F_MakeDate) AS date) + CASE WHEN EXTRACT(DAY FROM m.F_MakeDate) "
                                        "<= 10 THEN 0 WHEN EXTRACT(DAY FROM m.F_MakeDate) <= 20 THEN 10 ELSE 20 END");
}

// `byKind`: the bills through the index of their kind (the planner's choice), else through their dates.
SqlStatement bareStatement(bool sqlite, int period, int kind, const QDate &from, const QDate &to, bool byKind)
{
    SqlStatement s{QStringLiteral("SELECT %1 AS F_period, SUM(d.F_amount * m.F_OperFlag), SUM(d.F_totalPrice * m.F_OperFlag) "
                                  "FROM DepotM m JOIN DepotD d ON d.F_code = m.F_code WHERE %2")
                       .arg(bareperiod(sqlite, period),
                            byKind ? QStringLiteral("m.F_flag IN (?, ?)") : QStringLiteral("(+m.F_flag = ? OR +m.F_flag = ?)")),
                   {kind, -kind}};
    if (from.isValid())
        s.add(QStringLiteral(" AND m.F_MakeDate >= ? AND m.F_MakeDate <= ?"), {from, to});
    s.add(QStringLiteral(" GROUP BY F_period ORDER BY F_period"));
    return s;
}

int fetchAll(Database &db, const SqlStatement &s)
{
    auto q = db.exec(s.sql, s.params);
    if (!q)
        fail("bare", q.error());
    int rows = 0;
    while (q->next())
        ++rows;
    return rows;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString target, month = QStringLiteral("2024-12");
    int rounds = 5;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--sqlite") || args[i] == QLatin1String("--pg"))
            target = args[++i];
        else if (args[i] == QLatin1String("--rounds"))
            rounds = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--month"))
            month = args[++i];
    }
    if (target.isEmpty()) {
        std::fprintf(stderr, "用法: analysis-bench (--sqlite DB | --pg URI) [--rounds N] [--month yyyy-MM]\n");
        return 2;
    }
    QTemporaryDir dir(QStringLiteral("/tmp/analysis-bench.XXXXXX"));
    if (!ConnectionSpec::isUri(target)) {
        const QString copy = dir.filePath(QStringLiteral("bench.db"));
        if (!QFile::copy(target, copy))
            return 1;
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        target = copy;
    }
    auto opened = Database::open(target);
    if (!opened)
        fail("open", opened.error());
    TdmData dm(std::move(*opened));
    dmData = &dm;
    Database &db = dm.db();
    loginContext().OperCode = QStringLiteral("000");
    loginContext().Price = true;
    dm.BuildDisplayFormats();
    const QDate first = QDate::fromString(month + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    const QDate last = first.addMonths(1).addDays(-1);
    std::printf("database: %s, %d rounds, medians; one month = %s\n", qPrintable(db.spec().display()), rounds,
                qPrintable(month));
    std::printf("%-20s %-4s %-6s %6s %9s %9s %9s %9s %7s %7s %8s\n", "screen", "per", "filter", "rows", "bare kind",
                "bare date", "run ms", "window ms", "run x", "win x", "peak MB");
    const char *periods[] = {"日", "旬", "月"};
    for (const auto &[d, kind] : {std::pair{&goodLiuTongLLfx(), 1}, std::pair{&shengChanNLfx(), 3}}) {
        QueryScreen s(*d);
        s.resize(1200, 800);
        s.show();
        for (int period = 0; period < 3; ++period) {
            for (bool oneMonth : {false, true}) {
                s.setFilterChoice(QStringLiteral("RadioGroup1"), period);
                s.setFilterDate(QStringLiteral("dtpFromDate"), oneMonth ? first : QDate());
                s.setFilterDate(QStringLiteral("dtpToDate"), oneMonth ? last : QDate());
                const FilterValues values = s.filterValues();
                const QDate from = oneMonth ? first : QDate(), to = oneMonth ? last : QDate();
                const SqlStatement bareByKind = bareStatement(db.isSqlite(), period, kind, from, to, true);
                const SqlStatement bareByDate = bareStatement(db.isSqlite(), period, kind, from, to, false);
                int bareRows = 0;
                const auto f = bench::compare(
                    1, rounds,
                    {[&](int) { bareRows = fetchAll(db, bareByKind); }, [&](int) { bareRows = fetchAll(db, bareByDate); },
                     [&](int) {
                         PagedResult alone;
                         if (auto r = QueryRunner(*d, db).run(values, alone); !r)
                             fail("run", r.error());
                     },
                     [&](int) {
                         if (!s.runQuery())
                             std::exit(1);
                         QApplication::processEvents();
                         s.repaint();
                     }},
                    0);
                resetPeak();
                s.runQuery();
                QApplication::processEvents();
                s.repaint();
                const double peak = peakMb();
                const int rows = s.result()->count();
                const double bare = std::min(f.times[0], f.times[1]);
                std::printf("%-20s %-4s %-6s %6d %9.1f %9.1f %9.1f %9.1f %7.2f %7.2f %8.1f%s\n", qPrintable(d->className),
                            periods[period], oneMonth ? "month" : "all", rows, f.times[0] / 1e6, f.times[1] / 1e6,
                            f.times[2] / 1e6, f.times[3] / 1e6, f.times[2] / bare, f.times[3] / bare, peak,
                            rows == bareRows ? "" : "  (rows differ from the bare statement's)");
                std::fflush(stdout);
            }
        }
        s.close();
    }
    dmData = nullptr;
    return 0;
}
