// bills-bench: the bill store's main actions on a generated database, each timed
// against the bare statements that read or write the same rows, with the number
// of statements each runs (counted by the connection on both engines).
//
//   bills-bench --sqlite GENERATED.db [--reps N]   works on a copy of the file
//   bills-bench --pg URI [--reps N]                works in the database itself (adds bills)
#include "bills/billeditor.h"
#include "bills/billlines.h"
#include "bills/billstore.h"
#include "data/database.h"
#include "data/dmdata.h"
#include "data/rowset.h"
#include "data/session.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <functional>

using namespace tarvik;
using namespace tarvik::bills;

namespace {

// Set in main before any measure runs; statementsSoFar reads the connection's own statement
// counter through it.
Database *g_db = nullptr;
long long g_bare = 0; // statements the bare versions run on the driver directly

// A bare statement: run on the driver, counted here.
bool run(QSqlQuery &q)
{
    // Counted before exec, so a statement counts whether or not it succeeds.
    ++g_bare;
    return q.exec();
}

// The store's statements are counted by the connection and the bare ones by run(), so this sum
// puts both paths in one figure. Because measure reads it after prepare, statements run by prepare
// stay out of the count.
long long statementsSoFar()
{
    return g_db->statementCount() + g_bare;
}

// One action's result over all its repetitions; the median fields come from per-repetition
// samples.
struct Measure {
    double medianMs = 0;
    double cpuMs = 0;         // this program's own processor time (the server's is not in it)
    long long statements = 0; // per run
};

// Processor time of the calling thread only, from CLOCK_THREAD_CPUTIME_ID, in milliseconds: 2 s
// and 500000000 ns give 2500 ms. Time spent in other threads or in a server process is not in it.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The upper middle for an even count: four samples give index 2, the third smallest. main raises
// reps to at least 3, so the vector is never empty here.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs `prepare` (untimed) and `action` (timed) `reps` times.
Measure measure(int reps, const std::function<void(int)> &prepare, const std::function<void(int)> &action)
{
    std::vector<double> times, cpu;
    long long statements = 0;
    // Each repetition runs prepare outside the timed span, then the action with wall clock, thread
    // CPU and the statement count taken around it.
    for (int i = 0; i < reps; ++i) {
        if (prepare)
            prepare(i);
        // Read after prepare, so the statements of the untimed set-up are not charged to the
        // action.
        const long long before = statementsSoFar();
        QElapsedTimer t;
        t.start();
        const double cpuBefore = threadCpuMs();
        action(i);
        cpu.push_back(threadCpuMs() - cpuBefore);
        times.push_back(t.nsecsElapsed() / 1e6);
        statements += statementsSoFar() - before;
    }
    // Statements are averaged per run with integer division: 605 over 3 runs gives 201.
    return {median(times), median(cpu), statements / reps};
}

// Prints the step name with the error's message and detail, then exits the process with status 1;
// it never returns.
void fail(const QString &what, const Error &e)
{
    std::fprintf(stderr, "%s: %s %s\n", qPrintable(what), qPrintable(e.message), qPrintable(e.detail));
    std::exit(1);
}

// Unwraps a result or ends the program through fail, so later steps can rely on every checked call
// having succeeded.
template <typename T>
T check(Result<T> r, const char *what)
{
    if (!r)
        fail(QString::fromUtf8(what), r.error());
    return std::move(*r);
}

// The form for results with no value: it only stops the program on failure.
void check(Result<void> r, const char *what)
{
    if (!r)
        fail(QString::fromUtf8(what), r.error());
}

void report(const char *action, const Measure &m, const Measure &bare)
{
    // A zero divisor gives a ratio of 0 instead of a division by zero; 12.0 ms against 4.0 ms
    // prints 3.00.
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("%-44s %8.2f ms  bare %8.2f ms  ratio %5.2f  (cpu %7.2f / %7.2f ms, ratio %5.2f)  statements %lld (bare %lld)\n",
                action, m.medianMs, bare.medianMs, ratio(m.medianMs, bare.medianMs), m.cpuMs, bare.cpuMs,
                ratio(m.cpuMs, bare.cpuMs), m.statements, bare.statements);
}

QStringList materialCodes(Database &db, int count, int offset)
{
    // Live materials (F_flag false) in code order, a window of count rows from offset. The offsets
    // keep the sets apart: codes200 takes positions 1000 to 1199, and the day-list bills take 2000
    // + b*20, i.e. 2000 to 2999.
    auto q = db.exec(QStringLiteral("SELECT F_code FROM t_goods WHERE F_flag = ? ORDER BY F_code LIMIT ? OFFSET ?"),
                     {false, count, offset});
    QStringList codes;
    // A failed query yields an empty list without an error.
    if (q)
        while (q->next())
            codes << q->value(0).toString();
    return codes;
}

void fillLines(RowSet &lines, const QStringList &codes, double quantity)
{
    // One line per code with a fixed name, unit and price 2.5, and total = quantity × 2.5.
    // Quantity 3 gives 7.5, the same values the bare save binds.
    for (const QString &code : codes)
        lines.appendRow({{QStringLiteral("F_GoodCode"), code},
                         {QStringLiteral("F_GoodName"), QStringLiteral("基准材料")},
                         {QStringLiteral("F_Unit"), QStringLiteral("千克")},
                         {QStringLiteral("F_Amount"), quantity},
                         {QStringLiteral("F_Price"), 2.5},
                         {QStringLiteral("F_TotalPrice"), quantity * 2.5}});
}

// A new bill as the editor holds it before "保存": its number drawn, its lines typed.
struct NewBill {
    // Filled by startBill; the lines are opened through the store, so they have the shape save()
    // expects.
    BillHeader header;
    RowSet lines;
};

void startBill(BillStore &store, NewBill &bill, const QStringList &codes, double quantity)
{
    // Reset first, so fields from the previous repetition (such as scCode) do not carry over.
    bill.header = BillHeader();
    // Drawing the number is part of the untimed preparation, as the editor does it before "保存".
    bill.header.code = check(store.drawNumber(), "draw");
    // today() follows setFixedNow, so every bill of a step falls on that step's fixed day.
    bill.header.makeDate = today();
    bill.header.date = today().toString(QStringLiteral("yyyy-MM-dd"));
    check(store.openNewLines(bill.lines), "lines");
    fillLines(bill.lines, codes, quantity);
}

// Draws, fills and saves in one go, and returns the number for a later approval. A non-empty plan
// goes into scCode, which the launch test of step 5 matches on.
QString saveBill(BillStore &store, const QStringList &codes, double quantity, const QString &plan = QString())
{
    NewBill bill;
    startBill(store, bill, codes, quantity);
    bill.header.scCode = plan;
    check(store.save(bill.header, bill.lines), "save");
    return bill.header.code;
}

QStringList productCodes(Database &db, int count)
{
    // The same as materialCodes over Product, from the first code on, with no offset.
    auto q = db.exec(QStringLiteral("SELECT F_code FROM Product WHERE F_flag = ? ORDER BY F_code LIMIT ?"), {false, count});
    QStringList codes;
    if (q)
        while (q->next())
            codes << q->value(0).toString();
    return codes;
}

// Reads a bare statement's rows to the end, as a store does.
void drain(QSqlQuery &q)
{
    // Every row is stepped through so the bare side pays for the full transfer, as a store reading
    // a result set does.
    while (q.next()) {
    }
}

// Positional binding, in list order, matching the ? marks of the prepared statement.
void bind(QSqlQuery &q, const QVariantList &values)
{
    for (const QVariant &v : values)
        q.addBindValue(v);
}

} // namespace

int main(int argc, char **argv)
{
    // Offscreen unless a platform is already set, so the QApplication (needed by the editor of
    // step 4) starts without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString target;
    bool sqliteCopy = false;
    int reps = 15;
    // Arguments are read in flag/value pairs; an unknown flag skips its value, a trailing flag
    // with no value is ignored, and with both --sqlite and --pg the later one wins. Fewer than 3
    // reps is raised to 3.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--sqlite")) {
            target = args[i + 1];
            sqliteCopy = true;
        } else if (args[i] == QLatin1String("--pg")) {
            target = args[i + 1];
        } else if (args[i] == QLatin1String("--reps")) {
            reps = std::max(3, args[i + 1].toInt());
        }
    }
    if (target.isEmpty()) {
        std::fprintf(stderr, "usage: bills-bench (--sqlite GENERATED.db | --pg URI) [--reps N]\n");
        return 2;
    }
    // The copy lives in this directory and is removed with it on exit, so the generated file
    // itself is never changed.
    QTemporaryDir work;
    if (sqliteCopy) {
        const QString copy = work.filePath(QStringLiteral("bench.db"));
        if (!QFile::copy(target, copy)) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(target));
            return 1;
        }
        target = copy;
    }
    auto opened = Database::open(target);
    if (!opened)
        fail(QStringLiteral("open"), opened.error());
    // The data module takes the connection; dmData points to it for code that reaches the data
    // module through that global, and it must outlive every store and editor below.
    TdmData dm(std::move(*opened));
    dmData = &dm;
    Database &db = dm.db();
    g_db = &db;
    // The operator code and name recorded on bills made here.
    loginContext().OperCode = QStringLiteral("000");
    loginContext().OperName = QStringLiteral("基准测试");
    // Days after every bill already there (the generated years, earlier runs on a server), so the
    // day list holds only the bills made here.
    const QDate lastDay = toDate(db.scalar(QStringLiteral("SELECT MAX(F_date) FROM DepotM")).valueOr(QVariant()));
    // If the latest F_date is 2024-12-31, benchDay is 2025-01-01; with no bills it is 2025-01-02.
    // Pinning now to 10:00 that day makes today() fixed for all the steps.
    const QDate benchDay = (lastDay.isValid() ? lastDay : QDate(2025, 1, 1)).addDays(1);
    setFixedNow(QDateTime(benchDay, QTime(10, 0)));

    std::printf("database: %s, %lld bill lines, %d repetitions, median times (cpu: this program's processor time)\n",
                qPrintable(db.spec().display()),
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM DepotD")).valueOr(0).toLongLong(), reps);

    // byFlag(1) and byFlag(-1): the receipt and issue kinds used below.
    BillStore receipts(dm, BillKind::byFlag(1));
    BillStore issues(dm, BillKind::byFlag(-1));
    // Shared by steps 1, 2 and 6; each step makes its own bills from the same 200 materials.
    const QStringList codes200 = materialCodes(db, 200, 1000);

    // 1. Saving a new 200-line receipt ("保存": the number was drawn and the lines typed before).
    NewBill pending;
    // Only save() is timed: the number drawn and the lines typed in prepare are the editor's work
    // before the save.
    Measure save = measure(
        reps, [&](int) { startBill(receipts, pending, codes200, 3); },
        [&](int) { check(receipts.save(pending.header, pending.lines), "save"); });
    // Numbers BARE000001, BARE000002 and so on, zero-padded to six digits, one per repetition, so
    // the bare inserts never collide.
    int bareNo = 0;
    Measure bareSave = measure(reps, {}, [&](int) {
        const QString number = QStringLiteral("BARE%1").arg(++bareNo, 6, 10, QLatin1Char('0'));
        // The 200 line inserts and the head go into one transaction, committed explicitly below.
        Transaction tx(db);
        QSqlQuery line(db.handle());
        line.prepare(QStringLiteral("INSERT INTO DepotD (F_Code, F_GoodCode, F_GoodName, F_Unit, F_amount, F_price,"
                                    " F_totalPrice, F_flag) VALUES (?, ?, ?, ?, ?, ?, ?, 0)"));
        // 200 executions of the one prepared insert; each binds 7 values (quantity 3, price 2.5,
        // total 7.5) and flag 0 is fixed in the SQL.
        for (const QString &code : codes200) {
            line.addBindValue(number);
            line.addBindValue(code);
            line.addBindValue(QStringLiteral("基准材料"));
            line.addBindValue(QStringLiteral("千克"));
            line.addBindValue(3.0);
            line.addBindValue(2.5);
            line.addBindValue(7.5);
            run(line);
        }
        QSqlQuery head(db.handle());
        head.prepare(QStringLiteral("INSERT INTO DepotM (F_Code, F_Flag, F_OperFlag, F_MakeDate, F_date, F_Maker,"
                                    " F_amount, F_TotalPrice) VALUES (?, 1, 1, ?, ?, ?, ?, ?)"));
        // The head's totals are the lines' sums: 200 × 3 = 600 and 200 × 7.5 = 1500. Dates pass
        // through Database::bindValue so each engine gets its own date form.
        for (const QVariant &v : QVariantList{number, Database::bindValue(today(), db.engine()),
                                              Database::bindValue(today(), db.engine()), QStringLiteral("基准测试"),
                                              600.0, 1500.0})
            head.addBindValue(v);
        run(head);
        check(tx.commit(), "bare commit");
    });
    report("save a new 200-line receipt", save, bareSave);

    // 2. Approving a 200-line issue with its stock test (every line asks: quantities exceed stock).
    QStringList toApprove;
    // prepare saves an issue asking 1e8 of each material, so every line fails the stock test; the
    // callback answers true to each of these cases and lets the approval go on. toApprove[i] is
    // the bill saved in the same repetition.
    Measure approve = measure(
        reps, [&](int) { toApprove << saveBill(issues, codes200, 1e8); },
        [&](int i) {
            auto r = issues.approve(toApprove[i], [](const QString &) { return true; });
            // A failed call passes its error; an approval that returns false is reported with an
            // empty Error.
            if (!r || !*r)
                fail(QStringLiteral("approve"), r ? Error{} : r.error());
        });
    // A separate list of bills saved through the store, so the bare side approves fresh,
    // unapproved bills of the same shape.
    QStringList bareApprove;
    Measure bareApproveM = measure(
        reps, [&](int) { bareApprove << saveBill(issues, codes200, 1e8); },
        [&](int i) {
            // The same rows: the bill's state and lines, the stock of its materials, the approval.
            const QString number = bareApprove[i];
            Transaction tx(db);
            QSqlQuery q(db.handle());
            // One query object is reused; each prepare replaces the statement and its bound
            // values.
            q.prepare(QStringLiteral("SELECT F_CheckFlag FROM DepotM WHERE F_Code = ?"));
            q.addBindValue(number);
            run(q);
            while (q.next()) {
            }
            q.prepare(QStringLiteral("SELECT F_GoodCode, F_amount FROM DepotD WHERE F_Code = ?"));
            q.addBindValue(number);
            run(q);
            while (q.next()) {
            }
            // The stock of each of the bill's materials over bills with flags 1, -1, 2 and -2,
            // signed by F_OperFlag, leaving out this bill itself.
            q.prepare(QStringLiteral("SELECT d.F_GoodCode, SUM(d.F_amount * m.F_OperFlag) FROM DepotD d"
                                     " JOIN DepotM m ON d.F_Code = m.F_Code"
                                     " WHERE d.F_GoodCode IN (SELECT F_GoodCode FROM DepotD WHERE F_Code = ?)"
                                     " AND m.F_Flag IN (1, -1, 2, -2) AND d.F_Code <> ? GROUP BY d.F_GoodCode"));
            q.addBindValue(number);
            q.addBindValue(number);
            run(q);
            while (q.next()) {
            }
            // The material master's own amounts for the same codes.
            q.prepare(QStringLiteral("SELECT F_code, SUM(F_amount) FROM t_goods WHERE F_flag = ? AND F_code IN"
                                     " (SELECT F_GoodCode FROM DepotD WHERE F_Code = ?) GROUP BY F_code"));
            q.addBindValue(Database::bindValue(false, db.engine()));
            q.addBindValue(number);
            run(q);
            while (q.next()) {
            }
            // The approval itself: auditor and check flag, with the boolean shaped per engine.
            q.prepare(QStringLiteral("UPDATE DepotM SET F_Auditer = ?, F_CheckFlag = ? WHERE F_Code = ?"));
            q.addBindValue(QStringLiteral("基准测试"));
            q.addBindValue(Database::bindValue(true, db.engine()));
            q.addBindValue(number);
            run(q);
            check(tx.commit(), "bare approve commit");
        });
    report("approve a 200-line issue with its stock test", approve, bareApproveM);

    // 3. A day list of 50 issues with 20 lines each: the list, then every bill's lines and the
    //    stock of its materials (what the editor reads to show each bill with its red cells).
    setFixedNow(QDateTime(benchDay.addDays(1), QTime(10, 0)));
    // 50 issues on the next day, 20 lines each, quantity 2, with disjoint material windows, so
    // that day's list holds exactly these bills.
    for (int b = 0; b < 50; ++b)
        saveBill(issues, materialCodes(db, 20, 2000 + b * 20), 2);
    // The reads below are timed warm: each runs once untimed first.
    auto warm = [&](const std::function<void(int)> &action) {
        action(0);
        return action;
    };
    Measure dayList = measure(reps, {}, warm([&](int) {
        RowSet day, lines;
        // Then, per bill, its lines and the stock of its distinct materials, as the editor reads
        // to mark short cells.
        check(issues.openDayList(today(), day), "day list");
        for (int row = 0; row < day.count(); ++row) {
            const QString number = day.text(row, QStringLiteral("F_Code"));
            check(issues.openLines(number, lines), "lines");
            // A material that appears twice in a bill is asked for only once.
            QStringList items;
            for (int l = 0; l < lines.count(); ++l)
                if (!items.contains(lines.text(l, QStringLiteral("F_GoodCode"))))
                    items << lines.text(l, QStringLiteral("F_GoodCode"));
            check(issues.stockAmounts(items, number), "stock");
        }
        // Guards the comparison: 50 bills means no other bill fell on that day.
        if (day.count() != 50)
            fail(QStringLiteral("day list"), makeError(QStringLiteral("expected 50 bills")));
    }));
    Measure bareDay = measure(reps, {}, warm([&](int) {
        QSqlQuery q(db.handle());
        q.setForwardOnly(true);
        // Forward-only, like the other bare reads; column 1 of each row is taken as the bill
        // number for the per-bill reads.
        q.prepare(QStringLiteral("SELECT * FROM DepotM WHERE F_Flag = ? AND F_date = ? ORDER BY F_Code"));
        q.addBindValue(-1);
        q.addBindValue(Database::bindValue(today(), db.engine()));
        run(q);
        QStringList numbers;
        while (q.next())
            numbers << q.value(1).toString();
        QSqlQuery l(db.handle());
        l.setForwardOnly(true);
        for (const QString &number : numbers) {
            // Per bill three statements: its lines in F_ID order, then the same two stock queries
            // as the approval.
            l.prepare(QStringLiteral("SELECT * FROM DepotD WHERE F_Code = ? ORDER BY F_ID"));
            l.addBindValue(number);
            run(l);
            while (l.next()) {
            }
            l.prepare(QStringLiteral("SELECT d.F_GoodCode, SUM(d.F_amount * m.F_OperFlag) FROM DepotD d"
                                     " JOIN DepotM m ON d.F_Code = m.F_Code"
                                     " WHERE d.F_GoodCode IN (SELECT F_GoodCode FROM DepotD WHERE F_Code = ?)"
                                     " AND m.F_Flag IN (1, -1, 2, -2) AND d.F_Code <> ? GROUP BY d.F_GoodCode"));
            l.addBindValue(number);
            l.addBindValue(number);
            run(l);
            while (l.next()) {
            }
            l.prepare(QStringLiteral("SELECT F_code, SUM(F_amount) FROM t_goods WHERE F_flag = ? AND F_code IN"
                                     " (SELECT F_GoodCode FROM DepotD WHERE F_Code = ?) GROUP BY F_code"));
            l.addBindValue(Database::bindValue(false, db.engine()));
            l.addBindValue(number);
            run(l);
            while (l.next()) {
            }
        }
    }));
    report("day list of 50 issues, each with lines+stock", dayList, bareDay);

    // 4. The same in the issue editor: open on the day, then step through every bill ("后项").
    Measure editor = measure(reps, {}, warm([&](int) {
        // A new editor each run: it opens on the day, shows the first bill, then 49 "后项" steps
        // reach the 50th. The check requires a 50-bill list and 20 lines on the bill last shown.
        // It is compared with the same bare reads as step 3.
        TfrmOutGoodDeptGL e;
        e.openBill(QString(), today());
        e.tbFirstClick();
        for (int b = 1; b < 50; ++b)
            e.tbNextClick();
        if (e.dayList().count() != 50 || e.lines().count() != 20)
            fail(QStringLiteral("editor"), makeError(QStringLiteral("expected 50 bills of 20 lines")));
    }));
    report("issue editor: open the day, step through 50", editor, bareDay);

    // 5. Approving a 200-line sale of a plan's products: the product stock test (every line asks)
    //    and the launches of the plan, each finished when its sales reach its completed quantity.
    setFixedNow(QDateTime(benchDay.addDays(2), QTime(10, 0)));
    // Sales are kind -5; the launches of the plan are finished by the approval.
    BillStore sales(dm, BillKind::byFlag(-5));
    const QStringList products200 = productCodes(db, 200);
    // The step needs 200 distinct products; fewer stops the program.
    if (products200.size() != 200)
        fail(QStringLiteral("products"), makeError(QStringLiteral("expected 200 products")));
    // One plan per fixed day. Its 200 launches have planned quantity 10 and completed quantity 5,
    // and start under way (flag 1).
    const QString plan = QStringLiteral("BENCH-JH-") + today().toString(QStringLiteral("yyyyMMdd"));
    for (const QString &code : products200)
        check(db.exec(QStringLiteral("INSERT INTO ProductTC (F_JHcode, F_code, F_name, F_TCamount, F_WGamount, F_TCdate,"
                                     " F_TCflag) VALUES (?, ?, ?, 10, 5, ?, 1)"),
                      {plan, code, QStringLiteral("基准成品"), today()}),
              "launch");
    // Every run finds the launches under way again, so each finishes the same 200.
    auto reopenLaunches = [&] {
        // Puts every launch of the plan back to flag 1, so each approval has the same 200 launches
        // to finish.
        check(db.exec(QStringLiteral("UPDATE ProductTC SET F_TCflag = 1 WHERE F_JHcode = ?"), {plan}), "reopen");
    };
    QStringList toApproveSales;
    Measure approveSale = measure(
        reps, [&](int) {
            // Each sale asks 1e8 of each product under the plan, far above each launch's completed
            // quantity of 5.
            toApproveSales << saveBill(sales, products200, 1e8, plan);
            reopenLaunches();
        },
        [&](int i) {
            auto r = sales.approve(toApproveSales[i], [](const QString &) { return true; });
            if (!r || !*r)
                fail(QStringLiteral("approve sale"), r ? Error{} : r.error());
        });
    // After the store's approvals all 200 launches must be at flag 3; otherwise the step stops.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM ProductTC WHERE F_JHcode = ? AND F_TCflag = 3"), {plan}).valueOr(0).toInt()
        != 200)
        fail(QStringLiteral("approve sale"), makeError(QStringLiteral("expected 200 finished launches")));
    // The flag lists spliced into the bare SQL, so the bare queries cover the same bill kinds as
    // the store's.
    const QString productFlags = BillKind::flagsSql(StockProduct);
    const QString salesFlags = BillKind::flagsSql(BillGroup::Sales);
    // In SQLite a CROSS JOIN keeps the written join order, so the bare stock query starts from the
    // lines; the server gets a plain JOIN.
    const QString join = db.isSqlite() ? QStringLiteral("CROSS JOIN") : QStringLiteral("JOIN");
    QStringList bareSales;
    Measure bareSale = measure(
        reps, [&](int) {
            bareSales << saveBill(sales, products200, 1e8, plan);
            reopenLaunches();
        },
        [&](int i) {
            const QString number = bareSales[i];
            Transaction tx(db);
            QSqlQuery q(db.handle());
            q.setForwardOnly(true);
            q.prepare(QStringLiteral("SELECT F_CheckFlag FROM DepotM WHERE F_Code = ?"));
            bind(q, {number});
            run(q);
            drain(q);
            q.prepare(QStringLiteral("SELECT F_GoodCode, F_amount FROM DepotD WHERE F_Code = ?"));
            bind(q, {number});
            run(q);
            drain(q);
            q.prepare(QStringLiteral("SELECT d.F_GoodCode, SUM(d.F_amount * m.F_OperFlag) FROM DepotD d %1 DepotM m"
                                     " ON m.F_Code = d.F_Code WHERE d.F_GoodCode IN (SELECT F_GoodCode FROM DepotD WHERE F_Code = ?)"
                                     " AND m.F_Flag IN (%2) AND d.F_Code <> ? GROUP BY d.F_GoodCode")
                          .arg(join, productFlags));
            bind(q, {number, number});
            run(q);
            drain(q);
            q.prepare(QStringLiteral("SELECT F_code, SUM(F_amount) FROM Product WHERE F_flag = ? AND F_code IN"
                                     " (SELECT F_GoodCode FROM DepotD WHERE F_Code = ?) GROUP BY F_code"));
            bind(q, {Database::bindValue(false, db.engine()), number});
            run(q);
            drain(q);
            q.prepare(QStringLiteral("UPDATE DepotM SET F_Auditer = ?, F_CheckFlag = ? WHERE F_Code = ?"));
            bind(q, {QStringLiteral("基准测试"), Database::bindValue(true, db.engine()), number});
            run(q);
            // Finishes the plan's launches for this bill's products whose completed quantity is
            // positive and no more than the plan's sales. The sign of F_OperFlag is turned, so an
            // amount of 1e8 on a bill with operation flag -1 counts as 1e8, well above 5.
            q.prepare(QStringLiteral("UPDATE ProductTC SET F_TCflag = 3 WHERE F_JHcode = ? AND F_code IN"
                                     " (SELECT F_GoodCode FROM DepotD WHERE F_Code = ?) AND F_WGamount > 0 AND F_WGamount <="
                                     " (SELECT COALESCE(SUM(-d.F_amount * m.F_OperFlag), 0) FROM DepotD d JOIN DepotM m"
                                     " ON d.F_Code = m.F_Code WHERE m.F_Flag IN (%1) AND m.F_SCcode = ?"
                                     " AND d.F_GoodCode = ProductTC.F_code)")
                          .arg(salesFlags));
            // Three placeholders: plan, bill number, plan again for the sales sum.
            bind(q, {plan, number, plan});
            run(q);
            check(tx.commit(), "bare sale commit");
        });
    report("approve a 200-line sale, stock test, launches", approveSale, bareSale);

    // 6. A product with a 200-row bill of materials chosen into a new requisition, which is saved:
    //    the material lines with their short-stock marks, the check of their items, the save with the
    //    product line.
    setFixedNow(QDateTime(benchDay.addDays(3), QTime(10, 0)));
    // Requisitions are kind -2; the product and its bill of materials are inserted once, before
    // timing.
    BillStore requisitions(dm, BillKind::byFlag(-2));
    // The code carries the fixed day, so the product inserted here is new on each day the program
    // runs.
    const QString bomProduct = QStringLiteral("BENCH-BOM-") + today().toString(QStringLiteral("yyyyMMdd"));
    check(db.exec(QStringLiteral("INSERT INTO Product (F_code, F_name, F_type, F_spec, F_unit, F_amount, F_price, F_flag)"
                                 " VALUES (?, ?, ?, ?, ?, 0, 800, ?)"),
                  {bomProduct, QStringLiteral("基准配电箱"), QStringLiteral("成品"), QStringLiteral("600×400"),
                   QStringLiteral("台"), false}),
          "bom product");
    for (const QString &code : codes200)
        check(db.exec(QStringLiteral("INSERT INTO ProductDetail (F_mainCode, F_goodcode, F_goodName, F_unit, F_amount,"
                                     " F_price, F_totalprice) VALUES (?, ?, ?, ?, 2, 2.5, 5)"),
                      {bomProduct, code, QStringLiteral("基准材料"), QStringLiteral("千克")}),
              "bom row");
    // The product line saved with each requisition: 3 units at 800, total 2400.
    ProductLine product;
    product.code = bomProduct;
    product.name = QStringLiteral("基准配电箱");
    product.unit = QStringLiteral("台");
    product.amount = 3;
    product.price = 800;
    product.total = 2400;
    NewBill requisition;
    Measure chooseAndSave = measure(
        reps, [&](int) {
            // A fresh header and empty lines per repetition, with oldCode set to the plan as the
            // bare head's F_OldCode is.
            requisition.header = BillHeader();
            requisition.header.code = check(requisitions.drawNumber(), "draw");
            requisition.header.makeDate = today();
            requisition.header.date = today().toString(QStringLiteral("yyyy-MM-dd"));
            requisition.header.oldCode = plan;
            check(requisitions.openNewLines(requisition.lines), "lines");
        },
        [&](int) {
            // Wraps the store and the new lines. linesFromBom for 3 products must return 200
            // lines, and checkBeforeSave must report no problem before the save.
            BillLines lines(requisitions, requisition.lines);
            lines.setNumber(requisition.header.code);
            if (check(lines.linesFromBom(bomProduct, 3, true), "bom") != 200)
                fail(QStringLiteral("bom"), makeError(QStringLiteral("expected 200 lines")));
            if (auto problem = lines.checkBeforeSave())
                fail(QStringLiteral("check"), makeError(problem->message));
            // A copy per run, so every save gets the same product values.
            ProductLine chosen = product;
            check(requisitions.save(requisition.header, requisition.lines, &chosen), "save requisition");
        });
    int bareRequisitionNo = 0;
    const QString rawFlags = BillKind::flagsSql(StockRaw);
    Measure bareChooseAndSave = measure(reps, {}, [&](int) {
        // Numbers BARELTD000001 and up, one per repetition.
        const QString number = QStringLiteral("BARELTD%1").arg(++bareRequisitionNo, 6, 10, QLatin1Char('0'));
        QSqlQuery q(db.handle());
        q.setForwardOnly(true);
        // The bill of materials, the stock of its materials, their master rows, the product.
        q.prepare(QStringLiteral("SELECT * FROM ProductDetail WHERE F_mainCode = ? ORDER BY F_ID"));
        bind(q, {bomProduct});
        run(q);
        QList<QPair<QString, double>> bom;
        while (q.next())
            bom.append({q.value(QStringLiteral("F_goodcode")).toString(), q.value(QStringLiteral("F_amount")).toDouble()});
        q.prepare(QStringLiteral("SELECT d.F_GoodCode, SUM(d.F_amount * m.F_OperFlag) FROM DepotD d %1 DepotM m"
                                 " ON m.F_Code = d.F_Code WHERE d.F_GoodCode IN (SELECT F_goodcode FROM ProductDetail"
                                 " WHERE F_mainCode = ?) AND m.F_Flag IN (%2) AND d.F_Code <> ? GROUP BY d.F_GoodCode")
                      .arg(join, rawFlags));
        bind(q, {bomProduct, number});
        run(q);
        drain(q);
        q.prepare(QStringLiteral("SELECT F_code, SUM(F_amount) FROM t_goods WHERE F_flag = ? AND F_code IN"
                                 " (SELECT F_goodcode FROM ProductDetail WHERE F_mainCode = ?) GROUP BY F_code"));
        bind(q, {Database::bindValue(false, db.engine()), bomProduct});
        run(q);
        drain(q);
        q.prepare(QStringLiteral("SELECT F_code, F_name, F_type, F_spec, F_address, F_unit FROM t_goods WHERE F_flag = ?"
                                 " AND F_code IN (SELECT F_goodcode FROM ProductDetail WHERE F_mainCode = ?)"));
        bind(q, {Database::bindValue(false, db.engine()), bomProduct});
        run(q);
        drain(q);
        q.prepare(QStringLiteral("SELECT F_code, F_name, F_type, F_spec, F_unit FROM Product WHERE F_code = ?"));
        bind(q, {bomProduct});
        run(q);
        drain(q);
        Transaction tx(db);
        QSqlQuery line(db.handle());
        line.prepare(QStringLiteral("INSERT INTO DepotD (F_Code, F_GoodCode, F_GoodName, F_Unit, F_amount, F_price,"
                                    " F_totalPrice, F_flag) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        for (const auto &[code, amount] : bom) {
            // Each BOM amount of 2 becomes quantity 3 × 2 = 6 and total 7.5 × 2 = 15; material
            // lines carry flag 0.
            bind(line, {number, code, QStringLiteral("基准材料"), QStringLiteral("千克"), 3 * amount, 2.5, 7.5 * amount, 0});
            run(line);
        }
        // The product line goes last with flag 1, the line the store adds from the chosen product.
        bind(line, {number, bomProduct, QStringLiteral("基准配电箱"), QStringLiteral("台"), 3.0, 800.0, 2400.0, 1});
        run(line);
        QSqlQuery head(db.handle());
        head.prepare(QStringLiteral("INSERT INTO DepotM (F_Code, F_Flag, F_OperFlag, F_MakeDate, F_date, F_Maker,"
                                    " F_OldCode, F_amount, F_TotalPrice) VALUES (?, -2, -1, ?, ?, ?, ?, ?, ?)"));
        // Totals over the 200 material lines: 200 × 6 = 1200 and 200 × 15 = 3000.
        bind(head, {number, Database::bindValue(today(), db.engine()), Database::bindValue(today(), db.engine()),
                    QStringLiteral("基准测试"), plan, 1200.0, 3000.0});
        run(head);
        check(tx.commit(), "bare requisition commit");
    });
    // On a server the bills, launches and product made by the steps stay in the database.
    report("choose a 200-row BOM product, save requisition", chooseAndSave, bareChooseAndSave);
    return 0;
}
