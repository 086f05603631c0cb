// ledger-bench: the stock ledgers on a generated database, against the bare grouped statements that
// give the same rows (the SELECTs of the work-table steps, read to the end instead of written):
//   material  one material (the one with the most lines) over one year
//   all       every item, no dates
//   month     every item, one month
// For each: "run" the runner (the work table rebuilt, the first page, count) without a window,
// "open" the window's "查询" until the first rows are painted, "bare" the grouped SELECTs read
// whole, ratio open / bare, and the highest resident memory of the run.
//
//   ledger-bench (--sqlite DB | --pg URI) [--rounds N] [--year yyyy] [--month yyyy-MM] [--screen CLASS]
#include "benchcompare.h"
#include "screenbench.h"
#include "data/database.h"
#include "data/dmdata.h"
#include "data/grid/datagrid.h"
#include "data/pagedresult.h"
#include "data/session.h"
#include "reports/queryrunner.h"
#include "reports/queryscreen.h"
#include "reports/screendescriptions.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tarvik;
using bench::statusMb;
using bench::painted;
using namespace tarvik::reports;

namespace {

void resetPeak()
{
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

[[noreturn]] void fail(const QString &what, const Error &e)
{
    std::fprintf(stderr, "%s: %s %s\n", qPrintable(what), qPrintable(e.message), qPrintable(e.detail));
    std::exit(1);
}

double timeMs(int rounds, const std::function<void()> &action)
{
    std::vector<double> t;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer clock;
        clock.start();
        action();
        t.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

qint64 readAll(Database &db, const SqlStatement &s)
{
    auto q = db.exec(s.sql, s.params);
    if (!q)
        fail(QStringLiteral("bare"), q.error());
    const int n = q->record().count();
    qint64 rows = 0;
    while (q->next()) {
        for (int i = 0; i < n; ++i)
            q->value(i);
        ++rows;
    }
    return rows;
}

// The SELECTs of the steps that write rows.
QList<SqlStatement> bareOf(const QueryDescription &d, Database &db, const FilterValues &values)
{
    QList<SqlStatement> out;
    for (const QList<SqlStatement> &step : QueryRunner(d, db).stepStatements(values))
        for (SqlStatement s : step)
            if (s.sql.startsWith(QLatin1String("INSERT"))) {
                s.sql = s.sql.mid(s.sql.indexOf(QLatin1String("SELECT")));
                out << s;
            }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bench::BenchArgs args = bench::parseBenchArgs(
        app.arguments(), 5, "ledger-bench (--sqlite DB | --pg URI) [--rounds N] [--year yyyy] [--month yyyy-MM] [--screen CLASS]");
    const QString only = args.value("screen"), month = args.value("month", QStringLiteral("2024-12")),
                  year = args.value("year", QStringLiteral("2024"));
    bench::BenchSession session(args.target);
    Database &db = session.db();
    const int rounds = args.rounds;
    const QDate monthFirst = QDate::fromString(month + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    const QDate yearFirst(year.toInt(), 1, 1);

    std::printf("database: %s, %d rounds, medians\n", qPrintable(db.spec().display()), rounds);
    std::printf("%-20s %-28s %8s %9s %9s %9s %6s %8s\n", "screen", "filter", "rows", "run ms", "open ms", "bare ms",
                "ratio", "peak MB");
    for (const QueryDescription *d : {&goodDetailTJ(), &productDetailTJ()}) {
        if (!only.isEmpty() && d->className.compare(only, Qt::CaseInsensitive) != 0)
            continue;
        const bool raw = d == &goodDetailTJ();
        // The item with the most lines in the ledger's store.
        auto busiest = db.scalar(QStringLiteral("SELECT d.F_GoodCode FROM DepotD d JOIN DepotM m ON m.F_Code = d.F_Code "
                                                "WHERE m.F_Flag IN (%1) GROUP BY d.F_GoodCode ORDER BY count(*) DESC LIMIT 1")
                                     .arg(raw ? QStringLiteral("1, -1, 2, -2") : QStringLiteral("3, -3, 5, -5")));
        if (!busiest)
            fail(QStringLiteral("item"), busiest.error());
        const QString item = busiest->toString();
        const QString codeBox = raw ? QStringLiteral("cbeGoodCode") : QStringLiteral("cbeCode");
        struct Case {
            QString name;
            QString code;
            QDate from, to;
        };
        const QList<Case> cases{{QStringLiteral("material %1 year %2").arg(item, year), item, yearFirst, yearFirst.addYears(1).addDays(-1)},
                                {QStringLiteral("all"), {}, {}, {}},
                                {QStringLiteral("month %1").arg(month), {}, monthFirst, monthFirst.addMonths(1).addDays(-1)}};
        for (const Case &c : cases) {
            QueryScreen s(*d);
            s.resize(1200, 800);
            s.show();
            s.setFilterText(codeBox, c.code);
            s.setFilterDate(QStringLiteral("dtpFromDate"), c.from);
            s.setFilterDate(QStringLiteral("dtpToDate"), c.to);
            const FilterValues values = s.filterValues();
            const QList<SqlStatement> bare = bareOf(*d, db, values);
            for (const SqlStatement &b : bare) // warm the cache
                readAll(db, b);
            const double bareMs = timeMs(rounds, [&] {
                for (const SqlStatement &b : bare)
                    readAll(db, b);
            });
            resetPeak();
            int rows = 0;
            const double runMs = timeMs(rounds, [&] {
                PagedResult alone;
                if (auto r = QueryRunner(*d, db).run(values, alone); !r)
                    fail(QStringLiteral("run"), r.error());
                rows = alone.count();
            });
            const double peak = statusMb("VmHWM");
            const double openMs = timeMs(rounds, [&] {
                s.runQuery();
                painted(s);
            });
            std::printf("%-20s %-28s %8d %9.1f %9.1f %9.1f %6.2f %8.1f\n", qPrintable(d->className), qPrintable(c.name), rows,
                        runMs, openMs, bareMs, bareMs > 0 ? openMs / bareMs : 0.0, peak);
            std::fflush(stdout);
            s.close();
        }
    }
    return 0;
}
