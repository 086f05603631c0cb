// reports-bench: every query screen of the frame on a generated database, in its window (offscreen),
// unfiltered and with one month ticked:
//   open   "查询" until the first rows are painted with the row count and the footer sums, as a
//          ratio to the bare statement's first page plus its bare COUNT/SUM (a work-table screen:
//          its grouped SELECT, first page and count, without writing the work table)
//   run    the runner alone into a paged result (the same statements without the window)
//   last   "末项" until the last row is painted (a fresh result)
//   sort   a title click on a text column until the first rows are painted, and "末项" after it
//   peak   the highest resident memory while the view is scrolled to 40 places from top to bottom
// and `tarvik-admin report` (the same runner, writing CSV) against the bare ordered statement
// written to CSV row by row.
//
//   reports-bench (--sqlite DB | --pg URI) [--rounds N] [--month yyyy-MM] [--screen CLASS] [--no-csv]
#include "benchcompare.h"
#include "screenbench.h"
#include "data/database.h"
#include "data/dmdata.h"
#include "data/grid/datagrid.h"
#include "data/pagedresult.h"
#include "data/session.h"
#include "reports/queryexport.h"
#include "reports/queryrunner.h"
#include "reports/queryscreen.h"
#include "reports/screens.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QScrollBar>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QToolButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>

#include <QSqlDriver>

#include <malloc.h>
#include <sqlite3.h>
#include <unicode/ucol.h>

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

double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Median milliseconds of `action` over rounds, each after `prepare` (untimed).
double timeMs(int rounds, const std::function<void()> &prepare, const std::function<void()> &action)
{
    std::vector<double> t;
    for (int i = 0; i < rounds; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer clock;
        clock.start();
        action();
        t.push_back(clock.nsecsElapsed() / 1e6);
    }
    return medianOf(t);
}

// Everything the window has to draw is drawn.
// The bare statements of a screen: its statement (a work-table screen: the grouped SELECT of
// its last step) with its own order and a LIMIT, and COUNT/SUM over it.
struct Bare {
    SqlStatement page;
    SqlStatement count;
    SqlStatement all;
};

Bare bareOf(const QueryDescription &d, Database &db, const FilterValues &values, int pageRows)
{
    const QueryRunner runner(d, db);
    const PagedQuery q = runner.resultQuery(values);
    SqlStatement base = q.statement;
    if (d.steps) {
        // The grouped SELECT that writes the final rows, read instead of written.
        base = runner.stepStatements(values).last().first();
        base.sql = base.sql.mid(base.sql.indexOf(QLatin1String("SELECT")));
    }
    QStringList order;
    for (const OrderTerm &t : q.order)
        order << t.column + (t.descending ? QStringLiteral(" DESC") : QString());
    if (!q.key.isEmpty())
        order << q.key;
    Bare b;
    // Ordered by the output columns (a join's own columns of the same name would be ambiguous).
    b.all.add(QStringLiteral("SELECT * FROM ("));
    b.all.add(base);
    b.all.add(QStringLiteral(") b"));
    if (!order.isEmpty())
        b.all.add(QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", ")));
    b.page = b.all;
    b.page.add(QStringLiteral(" LIMIT ?"), {pageRows});
    QStringList sums{QStringLiteral("count(*)")};
    for (const QString &s : q.sums)
        sums << QStringLiteral("sum(b.%1)").arg(s);
    b.count.add(QStringLiteral("SELECT ") + sums.join(QStringLiteral(", ")) + QStringLiteral(" FROM ("));
    b.count.add(base);
    b.count.add(QStringLiteral(") b"));
    return b;
}

int scalarCount(Database &db)
{
    auto r = db.scalar(QStringLiteral("SELECT count(*) FROM DepotM m JOIN DepotD d ON d.F_Code = m.F_Code "
                                      "WHERE (m.F_Flag = 1 OR m.F_Flag = -1)"));
    return r ? r->toInt() : 0;
}

void readAll(Database &db, const SqlStatement &s)
{
    auto q = db.exec(s.sql, s.params);
    if (!q)
        fail(QStringLiteral("bare"), q.error());
    const int n = q->record().count();
    while (q->next())
        for (int i = 0; i < n; ++i)
            q->value(i);
}

// The bare ordered statement written to CSV row by row (plain texts, quoted as CSV quotes).
qint64 bareCsv(Database &db, const SqlStatement &s, const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        std::exit(1);
    f.write("\xEF\xBB\xBF");
    QTextStream out(&f);
    auto q = db.exec(s.sql, s.params);
    if (!q)
        fail(QStringLiteral("bare csv"), q.error());
    const int n = q->record().count();
    qint64 rows = 0;
    while (q->next()) {
        for (int i = 0; i < n; ++i) {
            QString v = q->value(i).toString();
            if (v.contains(QLatin1Char(',')) || v.contains(QLatin1Char('"')))
                v = QLatin1Char('"') + v.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
            out << v << (i + 1 < n ? "," : "\r\n");
        }
        ++rows;
    }
    return rows;
}

// A text column of the screen's grid to sort by (names read better than codes).
int sortColumn(QueryScreen &s)
{
    static const QStringList preferred{"F_GoodName", "F_name", "F_client", "F_empName", "F_code"};
    for (const QString &f : preferred)
        if (const int c = s.grid()->columnIndex(f); c >= 0 && s.grid()->column(c).visible)
            return c;
    return 0;
}

// Text in pinyin order on SQLite two ways: the sort key function every connection has
// (tarvik_pinyin, a key made once per row, compared byte by byte) and a collation registered for
// the comparison (ICU compares the two texts at every step of the sort).
int zhCollation(void *collator, int aBytes, const void *a, int bBytes, const void *b)
{
    return ucol_strcoll(static_cast<UCollator *>(collator), static_cast<const UChar *>(a), aBytes / 2,
                        static_cast<const UChar *>(b), bBytes / 2);
}

void textOrderComparison(Database &db, int rounds)
{
    if (!db.isSqlite())
        return;
    UErrorCode status = U_ZERO_ERROR;
    UCollator *collator = ucol_open("zh", &status);
    ucol_setStrength(collator, UCOL_SECONDARY);
    auto *handle = *static_cast<sqlite3 *const *>(db.handle().driver()->handle().data());
    sqlite3_create_collation_v2(handle, "tarvik_zh", SQLITE_UTF16, collator, zhCollation, nullptr);
    const QString base = QStringLiteral("SELECT d.F_ID FROM DepotM m JOIN DepotD d ON d.F_Code = m.F_Code "
                                        "WHERE (m.F_Flag = 1 OR m.F_Flag = -1) ORDER BY %1, d.F_ID LIMIT 256 OFFSET %2");
    const int half = scalarCount(db) / 2;
    std::printf("text order on SQLite, the lines of 原材料出入库明细统计 sorted by name (a page in the middle, median ms):\n");
    for (const auto &[name, order] : std::vector<std::pair<const char *, QString>>{
             {"binary (no pinyin)", QStringLiteral("d.F_GoodName")},
             {"sort key tarvik_pinyin()", QStringLiteral("tarvik_pinyin(d.F_GoodName)")},
             {"collation tarvik_zh", QStringLiteral("d.F_GoodName COLLATE tarvik_zh")}}) {
        const SqlStatement s{base.arg(order).arg(half), {}};
        const double ms = timeMs(rounds, {}, [&] { readAll(db, s); });
        std::printf("  %-26s %9.1f ms\n", name, ms);
    }
    std::fflush(stdout);
    sqlite3_create_collation_v2(handle, "tarvik_zh", SQLITE_UTF16, nullptr, nullptr, nullptr);
    ucol_close(collator);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bench::BenchArgs args = bench::parseBenchArgs(
        app.arguments(), 3, "reports-bench (--sqlite DB | --pg URI) [--rounds N] [--month yyyy-MM] [--screen CLASS] [--no-csv]",
        {QStringLiteral("no-csv")});
    const QString only = args.value("screen"), month = args.value("month", QStringLiteral("2024-12"));
    const bool csv = !args.has("no-csv");
    bench::BenchSession session(args.target);
    Database &db = session.db();
    const int rounds = args.rounds;
    const QDate first = QDate::fromString(month + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    const QDate last = first.addMonths(1).addDays(-1);
    QTemporaryDir out;

    std::printf("database: %s, %d rounds, medians; one month = %s\n", qPrintable(db.spec().display()), rounds,
                qPrintable(month));
    if (only.isEmpty())
        textOrderComparison(db, rounds);
    std::printf("%-22s %-6s %8s %9s %9s %9s %6s %9s %9s %9s %9s %8s\n", "screen", "filter", "rows", "open ms", "run ms",
                "bare ms", "ratio", "last ms", "sort ms", "sort+end", "peak MB", "pages");
    for (const QueryDescription *d : queryScreens()) {
        if (!only.isEmpty() && d->className.compare(only, Qt::CaseInsensitive) != 0)
            continue;
        for (bool oneMonth : {false, true}) {
            if (oneMonth && !d->filter(QStringLiteral("dtpFromDate")))
                continue;
            QueryScreen s(*d);
            s.resize(1200, 800);
            s.show();
            if (oneMonth) {
                s.setFilterDate(QStringLiteral("dtpFromDate"), first);
                s.setFilterDate(QStringLiteral("dtpToDate"), last);
            }
            const FilterValues values = s.filterValues();
            const Bare bare = bareOf(*d, db, values, s.result()->pageSize());
            // Warm the page cache and the statements once.
            readAll(db, bare.page);
            readAll(db, bare.count);
            s.runQuery();

            const double bareMs = timeMs(rounds, {}, [&] {
                readAll(db, bare.page);
                readAll(db, bare.count);
            });
            // The runner alone (the same statements, no window): what the window adds is the rest.
            const double runMs = timeMs(rounds, {}, [&] {
                PagedResult alone;
                alone.setPageSize(s.result()->pageSize());
                if (auto r = QueryRunner(*d, db).run(values, alone); !r)
                    fail(QStringLiteral("run"), r.error());
            });
            const double openMs = timeMs(rounds, {}, [&] {
                s.runQuery();
                painted(s);
            });
            const int rows = s.result()->count();
            const double lastMs = timeMs(rounds, [&] { s.runQuery(); painted(s); }, [&] {
                s.tbLast->click();
                painted(s);
            });
            const int column = sortColumn(s);
            double sortMs = 0, sortLastMs = 0;
            if (d->sortGroup) {
                sortMs = timeMs(rounds, [&] { s.runQuery(); painted(s); }, [&] {
                    emit s.grid()->titleClicked(column);
                    painted(s);
                });
                sortLastMs = timeMs(rounds, [&] {
                    s.runQuery();
                    painted(s);
                    emit s.grid()->titleClicked(column);
                    painted(s);
                }, [&] {
                    s.tbLast->click();
                    painted(s);
                });
            }
            // Scrolling from top to bottom: the rows on screen are read as they are shown.
            s.runQuery();
            painted(s);
            resetPeak();
            const int reads = s.result()->pageReads();
            QTableView *view = s.grid()->view();
            for (int step = 0; step <= 40; ++step) {
                const int row = int(qint64(std::max(rows - 1, 0)) * step / 40);
                view->scrollTo(view->model()->index(row, 0));
                painted(s);
            }
            const double peak = statusMb("VmHWM");
            std::printf("%-22s %-6s %8d %9.1f %9.1f %9.1f %6.2f %9.1f %9.1f %9.1f %9.1f %8d\n", qPrintable(d->className),
                        oneMonth ? "month" : "all", rows, openMs, runMs, bareMs, bareMs > 0 ? openMs / bareMs : 0.0, lastMs,
                        sortMs, sortLastMs, peak, s.result()->pageReads() - reads);
            std::fflush(stdout);

            if (csv) {
                const QString file = out.filePath(QStringLiteral("report.csv")), bareFile = out.filePath(QStringLiteral("bare.csv"));
                int written = 0;
                resetPeak();
                const double reportMs = timeMs(1, {}, [&] {
                    auto r = writeQueryReport(*d, db, values, file);
                    if (!r)
                        fail(QStringLiteral("report"), r.error());
                    written = *r;
                });
                const double reportPeak = statusMb("VmHWM");
                const double bareCsvMs = timeMs(1, {}, [&] { bareCsv(db, bare.all, bareFile); });
                std::printf("  tarvik-admin report: %d rows %.1f ms, bare statement to CSV %.1f ms, ratio %.2f, "
                            "peak %.1f MB, file %.1f MB\n",
                            written, reportMs, bareCsvMs, bareCsvMs > 0 ? reportMs / bareCsvMs : 0.0, reportPeak,
                            QFile(file).size() / 1048576.0);
                std::fflush(stdout);
            }
            s.close();
        }
    }
    return 0;
}
