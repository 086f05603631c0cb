// production-bench: the material requirement query and the launch chooser's opening on a generated
// database with 200 launches executing, each timed against the bare grouped statement that
// computes the same rows.
//
//   production-bench --sqlite GENERATED.db [--rounds N]   works on a copy of the file
//   production-bench --pg URI [--rounds N]                works in the database itself (sets launch states)
#include "benchcompare.h"
#include "data/database.h"
#include "data/dmdata.h"
#include "data/rowset.h"
#include "data/session.h"
#include "data/sqlstatement.h"
#include "production/launchstore.h"
#include "production/requirementsquery.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

using namespace tarvik;
using namespace tarvik::production;

namespace {

// The bare version: the grouped SELECT on the driver, every row fetched.
int fetchAll(Database &db, const QString &sql, const QVariantList &params)
{
    auto q = db.exec(sql, params);
    if (!q) {
        std::fprintf(stderr, "%s\n", qPrintable(q.error().detail));
        std::exit(1);
    }
    int rows = 0;
    while (q->next())
        ++rows;
    return rows;
}

// Median processor time of an action in ms (this process, every thread): a figure that a machine
// busy with other work changes less than the wall-clock time.
double cpuMs(int rounds, const std::function<void()> &action)
{
    std::vector<double> t;
    for (int i = 0; i < rounds; ++i) {
        timespec a{}, b{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &a);
        action();
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &b);
        t.push_back((b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6);
    }
    return bench::median(t);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString target;
    bool sqlite = true;
    int rounds = 7;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--sqlite") && i + 1 < args.size())
            target = args[++i];
        else if (args[i] == QLatin1String("--pg") && i + 1 < args.size()) {
            target = args[++i];
            sqlite = false;
        } else if (args[i] == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = args[++i].toInt();
    }
    if (target.isEmpty()) {
        std::fprintf(stderr, "用法: production-bench (--sqlite GENERATED.db | --pg URI) [--rounds N]\n");
        return 2;
    }
    QTemporaryDir dir(QStringLiteral("/tmp/production-bench.XXXXXX"));
    if (sqlite) {
        const QString copy = dir.filePath(QStringLiteral("bench.db"));
        if (!QFile::copy(target, copy)) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(target));
            return 1;
        }
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        target = copy;
    }
    auto opened = Database::open(target);
    if (!opened) {
        std::fprintf(stderr, "%s %s\n", qPrintable(opened.error().message), qPrintable(opened.error().detail));
        return 1;
    }
    Database &db = **opened;
    TdmData dm(std::move(*opened));
    dmData = &dm;
    loginContext().OperCode = QStringLiteral("000");

    // 200 launches executing (the earliest with a bill of materials), the others paused or as they were.
    const QVariantList executing{int(LaunchExecuting)};
    db.exec(QStringLiteral("UPDATE ProductTC SET F_TCflag = 2 WHERE F_TCflag = 1"));
    db.exec(QStringLiteral("UPDATE ProductTC SET F_TCflag = 1 WHERE F_ID IN (SELECT t.F_ID FROM ProductTC t WHERE EXISTS (SELECT 1"
                           " FROM ProductDetail d WHERE d.F_mainCode = t.F_code) ORDER BY t.F_ID LIMIT 200)"));
    std::printf("launches executing: %d, plan lines: %d, launches: %d, bill lines: %d\n",
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM ProductTC WHERE F_TCflag = 1")).value().toInt(),
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM jhDepotD")).value().toInt(),
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM ProductTC")).value().toInt(),
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM DepotD")).value().toInt());

    RequirementsQuery query(db);
    const auto route = query.lineRoute({});
    if (!route) {
        std::fprintf(stderr, "%s\n", qPrintable(route.error().detail));
        return 1;
    }
    // The same rows from the bare grouped SELECT (the statement without its INSERT head), by the
    // route run() takes and, for comparison, by the other one.
    auto bareSelect = [&](RequirementsQuery::LineRoute r) {
        SqlStatement s = query.statement({}, r);
        s.sql = s.sql.mid(s.sql.indexOf(QStringLiteral("SELECT F_code")));
        return s;
    };
    using Route = RequirementsQuery::LineRoute;
    const Route other = *route == Route::ByBill ? Route::ByMaterial : Route::ByBill;
    const SqlStatement select = bareSelect(*route), otherSelect = bareSelect(other);
    int shortRows = 0;
    auto req = bench::compare(
        1, rounds,
        {[&](int) { shortRows = fetchAll(db, select.sql, select.params); },
         [&](int) {
             if (auto r = query.run({}); !r)
                 std::exit(1);
         },
         [&](int) { fetchAll(db, otherSelect.sql, otherSelect.params); }},
        0);
    auto routeName = [](Route r) { return r == Route::ByBill ? "by bill" : "by material"; };
    std::printf("requirement query: %d short materials, lines read %s; bare grouped select %.1f ms, RequirementsQuery::run %.1f ms"
                " (%.2f x); the bare select %s %.1f ms\n",
                shortRows, routeName(*route), req.times[0] / 1e6, req.times[1] / 1e6, req.ratios[1], routeName(other),
                req.times[2] / 1e6);
    if (sqlite) { // PostgreSQL works in its server process, not this one
        const double runCpu = cpuMs(rounds, [&] { (void)query.run({}); });
        const double otherCpu = cpuMs(rounds, [&] { (void)query.run({}, other); });
        std::printf("requirement query, processor time of RequirementsQuery::run: %.1f ms %s, %.1f ms %s\n", runCpu,
                    routeName(*route), otherCpu, routeName(other));
    }

    LaunchStore launches(db);
    const QString bare = QStringLiteral(
        "SELECT F_JHcode, F_code, F_name, F_type, F_spec, F_unit, SUM(jh), SUM(tc), SUM(jh) - SUM(tc) FROM ("
        "SELECT d.F_Code AS F_JHcode, d.F_GoodCode AS F_code, d.F_GoodName AS F_name, d.F_Type AS F_type, d.F_Spec AS F_spec,"
        " d.F_Unit AS F_unit, d.F_Amount AS jh, 0 AS tc FROM jhDepotD d"
        " UNION ALL SELECT F_JHcode, F_code, F_name, F_type, F_spec, F_unit, 0, F_TCamount FROM ProductTC) u"
        " GROUP BY F_JHcode, F_code, F_name, F_type, F_spec, F_unit HAVING SUM(jh) - SUM(tc) > 0");
    int planRows = 0;
    auto chooser = bench::compare(1, rounds,
                                  {[&](int) { planRows = fetchAll(db, bare, {}); },
                                   [&](int) {
                                       if (auto r = launches.rebuildRemainingPlanLines(); !r)
                                           std::exit(1);
                                   }},
                                  0);
    std::printf("launch chooser opening: %d remaining plan lines; bare grouped select %.1f ms, rebuild of tempJHproduct %.1f ms (%.2f x)\n",
                planRows, chooser.times[0] / 1e6, chooser.times[1] / 1e6, chooser.ratios[1]);
    // The whole opening of the plan page: the rebuild and the page's rows (all of them, as the page
    // lists them) read into its row set.
    RowSet page;
    auto opening = bench::compare(1, rounds,
                                  {[&](int) {
                                      if (!launches.rebuildRemainingPlanLines() || !launches.openRemainingPlanLines(0, {}, {}, page))
                                          std::exit(1);
                                  }},
                                  0);
    std::printf("launch chooser plan page: rebuild + %d rows listed %.1f ms\n", page.count(), opening.times[0] / 1e6);
    return 0;
}
