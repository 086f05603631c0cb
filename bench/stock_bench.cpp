// stock-bench: the current stock screens on a generated database, against the single bare grouped
// statement that computes the same rows (the opening rows and every counted line of the store
// summed per code and texts, with the master's limits, read row by row without writing anything):
//   run     the runner alone: the work-table steps, the first page, the count and the sums
//   window  "查询" in the window until the first rows are painted with the count and the footer
//   peak    the highest resident memory of the process after the window's runs
// Each screen unfiltered and with one item code typed (the lines of those items read through the
// lines' item index). The ways are timed in turn, in a rotating order, medians over the rounds.
//
//   stock-bench (--sqlite DB | --pg URI) [--rounds N] [--code PREFIX] [--product PREFIX]
#include "screenbench.h"
#include "benchcompare.h"
#include "data/database.h"
#include "data/dmdata.h"
#include "data/grid/datagrid.h"
#include "data/pagedresult.h"
#include "data/session.h"
#include "data/stocksummary.h"
#include "reports/queryrunner.h"
#include "reports/queryscreen.h"
#include "reports/screendescriptions.h"

#include <QApplication>
#include <QFile>
#include <QSqlRecord>
#include <QTableView>

#include <cstdio>

using namespace tarvik;
using bench::statusMb;
using bench::painted;
using namespace tarvik::reports;

namespace {

[[noreturn]] void fail(const QString &what, const Error &e)
{
    std::fprintf(stderr, "%s: %s %s\n", qPrintable(what), qPrintable(e.message), qPrintable(e.detail));
    std::exit(1);
}

int readAll(Database &db, const SqlStatement &s)
{
    auto q = db.exec(s.sql, s.params);
    if (!q)
        fail(QStringLiteral("bare"), q.error());
    const int n = q->record().count();
    int rows = 0;
    while (q->next()) {
        for (int i = 0; i < n; ++i)
            q->value(i);
        ++rows;
    }
    return rows;
}

// The one statement: opening rows and lines (of listed items only) summed per code and texts,
// joined to the master for the limits, in code order.
SqlStatement bareStatement(Database &db, bool raw, const QString &code)
{
    const StockSummary summary(db, raw ? StockRaw : StockProduct);
    const QStringList texts = raw ? QStringList{"F_name", "F_type", "F_spec", "F_unit", "F_ZF1", "F_ZF2", "F_ZF3", "F_ZF4",
                                                "F_ZF5", "F_SZ1", "F_SZ2", "F_SZ3", "F_RQ1", "F_RQ2", "F_RQ3"}
                                  : QStringList{"F_name", "F_type", "F_spec", "F_unit"};
    const QString master = summary.formula().masterTable();
    SqlStatement masterCondition, lineCondition;
    if (!code.isEmpty()) {
        masterCondition = {QStringLiteral(" AND ") + db.codePrefixClause(QStringLiteral("g.F_code")), Database::codePrefixBounds(code)};
        lineCondition = {QStringLiteral(" AND ") + db.codePrefixClause(QStringLiteral("d.F_GoodCode")), Database::codePrefixBounds(code)};
    }
    // The lines of active materials only ("|| ''" keeps SQLite from looking every material up in
    // the lines' item index once per bill).
    if (raw)
        lineCondition.add(QStringLiteral(" AND (d.F_GoodCode || '') IN (SELECT F_code FROM t_goods WHERE F_flag = ?)"), {false});
    const QString cols = texts.join(QStringLiteral(", "));
    SqlStatement s(QStringLiteral("SELECT s.*, %1, %2, %3 FROM (SELECT F_code, %4, SUM(F_amount) AS F_amount, "
                                  "SUM(F_totalPrice) AS F_totalPrice FROM (")
                       .arg(raw ? QStringLiteral("g.F_Hdepot, g.F_Ddepot, g.F_address") : QStringLiteral("g.F_deptUp, g.F_deptDown"),
                            StockSummary::averagePrice(QStringLiteral("s.F_amount"), QStringLiteral("s.F_totalPrice")),
                            QStringLiteral("1"), cols));
    s.add(summary.openingRows(texts, masterCondition));
    s.add(QStringLiteral(" UNION ALL "));
    s.add(summary.movementRows(texts, lineCondition, code.isEmpty()));
    // SQLite keeps the order a CROSS JOIN names: each summed row finds its master row through the
    // caseless code index (as a plain join it read the summed rows once per master row).
    s.add(QStringLiteral(") u GROUP BY F_code, %1) s %2 %3 g ON %4 = %5 ORDER BY s.F_code")
              .arg(cols, raw ? (db.isSqlite() ? QStringLiteral("CROSS JOIN") : QStringLiteral("JOIN")) : QStringLiteral("LEFT JOIN"),
                   master, db.codeKey(QStringLiteral("g.F_code")), db.codeKey(QStringLiteral("s.F_code"))));
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bench::BenchArgs args = bench::parseBenchArgs(
        app.arguments(), 5, "stock-bench (--sqlite DB | --pg URI) [--rounds N] [--code PREFIX] [--product PREFIX]");
    const QString code = args.value("code", QStringLiteral("GC00")), productCode = args.value("product", QStringLiteral("BG100"));
    bench::BenchSession session(args.target);
    Database &db = session.db();
    const int rounds = args.rounds;

    std::printf("database: %s, %d rounds, medians\n", qPrintable(db.spec().display()), rounds);
    std::printf("%-18s %-10s %6s %10s %10s %10s %7s %7s %8s\n", "screen", "filter", "rows", "bare ms", "run ms",
                "window ms", "run/b", "win/b", "peak MB");
    for (bool raw : {true, false}) {
        const QueryDescription &d = raw ? goodDeptTJ() : productDeptTJ();
        const QString codeBox = raw ? QStringLiteral("cbeGoodCode") : QStringLiteral("cbeCode");
        for (const QString &filter : {QString(), raw ? code : productCode}) {
            QueryScreen s(d);
            s.resize(1200, 800);
            s.show();
            s.setFilterText(codeBox, filter);
            const FilterValues values = s.filterValues();
            const SqlStatement bare = bareStatement(db, raw, filter);
            int bareRows = 0;
            PagedResult alone;
            const bench::Figures f = bench::compare(
                1, rounds,
                {[&](int) { bareRows = readAll(db, bare); },
                 [&](int) {
                     if (auto r = QueryRunner(d, db).run(values, alone); !r)
                         fail(QStringLiteral("run"), r.error());
                 },
                 [&](int) {
                     if (!s.runQuery())
                         std::exit(1);
                     painted(s);
                 }},
                0);
            FilterValues all = values;
            all.set(QStringLiteral("CheckBox1"), true);
            PagedResult every;
            if (auto r = QueryRunner(d, db).run(all, every); !r)
                fail(QStringLiteral("run"), r.error());
            if (every.count() != bareRows)
                std::fprintf(stderr, "%s: %d rows, the bare statement %d\n", qPrintable(d.className), every.count(), bareRows);
            std::printf("%-18s %-10s %6d %10.1f %10.1f %10.1f %7.2f %7.2f %8.1f\n", qPrintable(d.className),
                        filter.isEmpty() ? "all" : qPrintable(filter), every.count(), f.times[0] / 1e6, f.times[1] / 1e6,
                        f.times[2] / 1e6, f.ratios[1], f.ratios[2], statusMb("VmHWM"));
            std::fflush(stdout);
            s.close();
        }
    }
    return 0;
}
