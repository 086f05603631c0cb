// pause-bench: how long the window thread stops serving its events while a query window's
// statements run. A 10 ms timer on the window thread records the largest gap between its ticks
// (from the start of the action to its end), for the slowest screens on a generated database:
//   before  the statements on the window thread, as the window ran them without a wait of the
//           database (the runner with events served between the steps; a sort and 末项 read their
//           pages when the grid paints)
//   now     the window's own run, sort and 末项 (statements in a wait: the window repaints)
// with the median time of the action both ways, and the cost of the wait per statement (many small
// statements in a wait against the same directly).
//
//   pause-bench (--sqlite DB | --pg URI) [--rounds N]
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
#include <QHeaderView>
#include <QProgressBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tarvik;
using bench::painted;
using namespace tarvik::reports;

namespace {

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

// The longest time the window thread served no timer during an action.
struct Pause {
    double ms = 0;      // the action
    double longest = 0; // the longest gap between ticks of a 10 ms timer (the ends included)
};

Pause measure(const std::function<void()> &action)
{
    QElapsedTimer clock;
    qint64 lastTick = 0, longest = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - lastTick);
        lastTick = now;
    });
    timer.start();
    clock.start();
    action();
    const qint64 end = clock.nsecsElapsed();
    longest = std::max(longest, end - lastTick);
    return {end / 1e6, longest / 1e6};
}

// Everything the window has to draw is drawn.
// The window's run as it was: the statements on the window thread, events served between steps.
bool runOnWindowThread(QueryScreen &s)
{
    const bool steps = bool(s.description().steps);
    if (steps)
        s.result()->hold(true);
    const auto r = QueryRunner(s.description(), dmData->db()).run(s.filterValues(), *s.result(), [&](int done, int total) {
        s.progress->setMaximum(total);
        s.progress->setValue(done);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    if (steps)
        s.result()->hold(false);
    return r.ok();
}

struct Row {
    double beforeMs = 0, beforePause = 0, nowMs = 0, nowPause = 0;
};

Row compare(int rounds, const std::function<void()> &prepare, const std::function<void()> &before,
            const std::function<void()> &now)
{
    std::vector<double> bm, bp, nm, np;
    for (int i = 0; i < rounds; ++i) {
        for (bool waiting : {false, true}) {
            prepare();
            const Pause p = measure(waiting ? now : before);
            (waiting ? nm : bm).push_back(p.ms);
            (waiting ? np : bp).push_back(p.longest);
        }
    }
    return {medianOf(bm), medianOf(bp), medianOf(nm), medianOf(np)};
}

void print(const char *screen, const char *action, int rows, const Row &r)
{
    std::printf("%-22s %-12s %8d %10.1f %10.1f %10.1f %10.1f\n", screen, action, rows, r.beforeMs, r.beforePause, r.nowMs,
                r.nowPause);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bench::BenchArgs args = bench::parseBenchArgs(app.arguments(), 3, "pause-bench (--sqlite DB | --pg URI) [--rounds N]");
    bench::BenchSession session(args.target);
    Database &db = session.db();
    const int rounds = args.rounds;

    std::printf("database: %s, %d rounds, medians\n", qPrintable(db.spec().display()), rounds);

    // The wait's own cost: small statements one after another, in a wait and directly.
    {
        constexpr int kStatements = 2000;
        auto many = [&] {
            for (int i = 0; i < kStatements; ++i)
                if (auto r = db.scalar(QStringLiteral("SELECT ?"), {i}); !r)
                    fail(QStringLiteral("scalar"), r.error());
        };
        std::vector<double> direct, waited;
        for (int i = 0; i < rounds; ++i) {
            direct.push_back(measure(many).ms);
            const Database::WaitScope wait(db);
            waited.push_back(measure(many).ms);
        }
        std::printf("%d statements SELECT ?: directly %.1f ms, in a wait %.1f ms: %.1f us more per statement\n\n",
                    kStatements, medianOf(direct), medianOf(waited),
                    (medianOf(waited) - medianOf(direct)) * 1000.0 / kStatements);
    }

    std::printf("%-22s %-12s %8s %10s %10s %10s %10s\n", "screen", "action", "rows", "before ms", "pause ms", "now ms",
                "pause ms");
    struct Case {
        const QueryDescription *d;
        int period = -1; // the analyses: 0 day, 1 ten days, 2 month
    };
    for (const Case &c : {Case{&caiGouTotalTJ()}, Case{&goodDetailTJ()}, Case{&goodDeptTJ()},
                          Case{&goodLiuTongLLfx(), 2}, Case{&caiGouDetailTJ()}}) {
        QueryScreen s(*c.d);
        s.resize(1200, 800);
        s.show();
        // No filter at all: every date of the three years.
        s.setFilterDate(QStringLiteral("dtpFromDate"), QDate());
        s.setFilterDate(QStringLiteral("dtpToDate"), QDate());
        if (c.period >= 0)
            s.setFilterChoice(QStringLiteral("RadioGroup1"), c.period);
        if (!s.runQuery()) // warm the page cache
            return 1;
        painted(s);
        const QByteArray name = c.d->className.toUtf8();
        const Row run = compare(rounds, [&] { painted(s); },
                                [&] {
                                    if (!runOnWindowThread(s))
                                        std::exit(1);
                                    painted(s);
                                },
                                [&] {
                                    if (!s.runQuery())
                                        std::exit(1);
                                    painted(s);
                                });
        print(name.constData(), "run", s.result()->count(), run);
        if (c.d != &caiGouDetailTJ())
            continue;
        // A title sort of the line details (by name), and 末项 after it.
        const int column = std::max(s.grid()->columnIndex(QStringLiteral("F_GoodName")), 0);
        // The rows the grid shows, as the window tells its result.
        const auto shown = [&s] {
            const QTableView *view = s.grid()->view();
            return view->viewport()->height() / std::max(view->verticalHeader()->defaultSectionSize(), 1) + 1;
        };
        auto fresh = [&] {
            s.runQuery();
            painted(s);
        };
        const Row sort = compare(rounds, fresh,
                                 [&] {
                                     s.result()->setReadsWait(false);
                                     emit s.grid()->titleClicked(column);
                                     painted(s);
                                 },
                                 [&] {
                                     s.result()->setReadsWait(true, shown);
                                     emit s.grid()->titleClicked(column);
                                     painted(s);
                                 });
        print(name.constData(), "title sort", s.result()->count(), sort);
        const Row last = compare(rounds,
                                 [&] {
                                     fresh();
                                     emit s.grid()->titleClicked(column);
                                     painted(s);
                                 },
                                 [&] {
                                     s.result()->setReadsWait(false);
                                     s.tbLast->click();
                                     painted(s);
                                 },
                                 [&] {
                                     s.result()->setReadsWait(true, shown);
                                     s.tbLast->click();
                                     painted(s);
                                 });
        print(name.constData(), "sort, 末项", s.result()->count(), last);
        s.result()->setReadsWait(true, shown);
    }
    return 0;
}
