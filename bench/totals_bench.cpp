// totals-bench: the summaries by movement kind, unfiltered and with one month, against the bare
// grouped SELECT that computes the same rows (every row read). The screen's run is what "查询"
// does without the window: the work table emptied and filled by its grouped statement, then its
// first page, row count and footer sums. The two alternate in a rotating order, rounds repeat it;
// the figures are medians of the elapsed time and (SQLite, where the work is in this process) of
// the process's CPU time, which a machine busy with other work disturbs less. Peak memory is the
// highest resident size over one run.
//
//   totals-bench (--sqlite DB | --pg URI) [--rounds N] [--month yyyy-MM] [--screen CLASS]
#include "data/database.h"
#include "data/dmdata.h"
#include "data/pagedresult.h"
#include "data/session.h"
#include "reports/queryrunner.h"
#include "reports/screendescriptions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

using namespace tarvik;
using namespace tarvik::reports;

namespace {

[[noreturn]] void fail(const QString &what, const Error &e)
{
    std::fprintf(stderr, "%s: %s %s\n", qPrintable(what), qPrintable(e.message), qPrintable(e.detail));
    std::exit(1);
}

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

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Timing {
    double wall = 0, cpu = 0;
};

// Medians of each way over the rounds, the ways taking turns in a rotating order.
std::vector<Timing> compare(int rounds, const std::vector<std::function<void()>> &ways)
{
    for (const auto &w : ways)
        w(); // warm the page cache and the statements
    std::vector<std::vector<double>> wall(ways.size()), cpu(ways.size());
    for (int round = 0; round < rounds; ++round) {
        for (size_t k = 0; k < ways.size(); ++k) {
            const size_t w = (k + size_t(round)) % ways.size();
            QElapsedTimer clock;
            const double c0 = cpuMs();
            clock.start();
            ways[w]();
            wall[w].push_back(clock.nsecsElapsed() / 1e6);
            cpu[w].push_back(cpuMs() - c0);
        }
    }
    std::vector<Timing> out;
    for (size_t w = 0; w < ways.size(); ++w)
        out.push_back({median(wall[w]), median(cpu[w])});
    return out;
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString target, only, month = QStringLiteral("2024-12");
    int rounds = 5;
    for (int i = 1; i < args.size(); ++i) {
        const QString next = args.value(i + 1);
        if (args[i] == QLatin1String("--sqlite") || args[i] == QLatin1String("--pg"))
            target = next, ++i;
        else if (args[i] == QLatin1String("--rounds"))
            rounds = std::max(1, next.toInt()), ++i;
        else if (args[i] == QLatin1String("--month"))
            month = next, ++i;
        else if (args[i] == QLatin1String("--screen"))
            only = next, ++i;
    }
    if (target.isEmpty()) {
        std::fprintf(stderr, "usage: totals-bench (--sqlite DB | --pg URI) [--rounds N] [--month yyyy-MM] [--screen CLASS]\n");
        return 2;
    }
    auto opened = Database::open(target);
    if (!opened)
        fail(QStringLiteral("open"), opened.error());
    TdmData dm(std::move(*opened));
    dmData = &dm;
    Database &db = dm.db();
    loginContext().OperCode = QStringLiteral("000");
    loginContext().Price = true;
    const QDate first = QDate::fromString(month + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    const bool sqlite = db.isSqlite();

    std::printf("database: %s, %d rounds, medians; one month = %s\n", qPrintable(db.spec().display()), rounds,
                qPrintable(month));
    std::printf("%-22s %-6s %8s %10s %10s %6s %10s %10s %6s %8s\n", "screen", "filter", "rows", "run ms", "bare ms",
                "ratio", "run cpu", "bare cpu", "ratio", "peak MB");
    for (const QueryDescription *d : {&caiGouTotalTJ(), &lingyongTotalTJ(), &shengchanTotalTJ(), &xiaoShouTotalTJ()}) {
        if (!only.isEmpty() && d->className.compare(only, Qt::CaseInsensitive) != 0)
            continue;
        for (const bool oneMonth : {false, true}) {
            FilterValues values;
            if (oneMonth) {
                values.set(QStringLiteral("dtpFromDate"), first);
                values.set(QStringLiteral("dtpToDate"), first.addMonths(1).addDays(-1));
            }
            const QueryRunner runner(*d, db);
            // The grouped SELECT of the fill, read instead of written.
            SqlStatement bare = runner.stepStatements(values).last().first();
            bare.sql = bare.sql.mid(bare.sql.indexOf(QLatin1String("SELECT")));
            int rows = 0, bareRows = 0;
            const auto timings = compare(rounds, {[&] {
                                                      PagedResult result;
                                                      if (auto r = runner.run(values, result); !r)
                                                          fail(QStringLiteral("run"), r.error());
                                                      rows = result.count();
                                                  },
                                                  [&] { bareRows = readAll(db, bare); }});
            if (rows != bareRows)
                std::fprintf(stderr, "%s: %d rows shown, %d bare\n", qPrintable(d->className), rows, bareRows);
            resetPeak();
            {
                PagedResult result;
                if (auto r = runner.run(values, result); !r)
                    fail(QStringLiteral("run"), r.error());
            }
            const double peak = peakMb();
            const Timing run = timings[0], plain = timings[1];
            std::printf("%-22s %-6s %8d %10.1f %10.1f %6.2f", qPrintable(d->className), oneMonth ? "month" : "all", rows,
                        run.wall, plain.wall, plain.wall > 0 ? run.wall / plain.wall : 0.0);
            if (sqlite)
                std::printf(" %10.1f %10.1f %6.2f", run.cpu, plain.cpu, plain.cpu > 0 ? run.cpu / plain.cpu : 0.0);
            else
                std::printf(" %10s %10s %6s", "-", "-", "-");
            std::printf(" %8.1f\n", peak);
            std::fflush(stdout);
        }
    }
    dmData = nullptr;
    return 0;
}
