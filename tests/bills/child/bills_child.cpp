// A second workstation for the bill tests: saves bills against a database
// named on the command line, so tests can race it or kill it mid-save.
//   bills_test_child TARGET many COUNT LINES ITEM DIR ID
//       saves COUNT receipts of LINES lines each in step with the other workstation (ID 0 or 1): in every
//       round both draw a number, meet at a barrier (files in DIR), then both save; prints "redraws N"
//   bills_test_child TARGET big LINES ITEM STOP
//       announces "go", then saves one receipt of LINES lines and prints "done N" (N: the save's
//       statements). STOP k > 0: before the save's statement k it prints "at k" and waits to be killed;
//       STOP "hold": it waits to be killed after "done"
#include "bills/billstore.h"
#include "data/rowset.h"
#include "data/session.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <cstdio>
#include <cstdlib>

using namespace tarvik;
using namespace tarvik::bills;

namespace {

[[noreturn]] void waitToBeKilled()
{
    for (;;)
        QThread::sleep(1);
}

void say(const QByteArray &line)
{
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

// Both workstations reach `name` before either goes on.
bool barrier(const QDir &dir, const QString &name, int id)
{
    QFile mine(dir.filePath(QStringLiteral("%1.%2").arg(name).arg(id)));
    if (!mine.open(QIODevice::WriteOnly))
        return false;
    mine.close();
    const QString other = dir.filePath(QStringLiteral("%1.%2").arg(name).arg(1 - id));
    QDeadlineTimer deadline(120000);
    while (!QFile::exists(other)) {
        if (deadline.hasExpired())
            return false;
        QThread::usleep(200);
    }
    return true;
}

struct Pending {
    BillHeader header;
    RowSet lines;
};

Result<void> prepare(BillStore &store, Pending &bill, int lineCount, const QString &item, int seq)
{
    auto number = store.drawNumber();
    if (!number)
        return number.error();
    bill.header.code = *number;
    bill.header.makeDate = today();
    bill.header.date = today().toString(QStringLiteral("yyyy-MM-dd"));
    bill.header.mem = QStringLiteral("子进程%1").arg(seq);
    if (auto r = store.openNewLines(bill.lines); !r)
        return r.error();
    for (int i = 0; i < lineCount; ++i)
        bill.lines.appendRow({{QStringLiteral("F_GoodCode"), item},
                              {QStringLiteral("F_GoodName"), QStringLiteral("测试材料")},
                              {QStringLiteral("F_Amount"), double(i % 7 + 1)},
                              {QStringLiteral("F_Price"), 1.25},
                              {QStringLiteral("F_TotalPrice"), (i % 7 + 1) * 1.25},
                              {QStringLiteral("F_Mem"), QStringLiteral("第%1行").arg(i + 1)}});
    return {};
}

int failed(const char *what, const Error &e)
{
    std::fprintf(stderr, "%s: %s %s\n", what, qPrintable(e.message), qPrintable(e.detail));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool many = args.size() == 8 && args[2] == QLatin1String("many");
    const bool big = args.size() == 6 && args[2] == QLatin1String("big");
    if (!many && !big) {
        std::fprintf(stderr, "usage: bills_test_child TARGET many COUNT LINES ITEM DIR ID | TARGET big LINES ITEM STOP\n");
        return 2;
    }
    auto db = Database::open(args[1]);
    if (!db) {
        std::fprintf(stderr, "%s\n", qPrintable(db.error().detail));
        return 1;
    }
    TdmData dm(std::move(*db));
    dmData = &dm;
    loginContext().OperCode = QStringLiteral("001");
    loginContext().OperName = QStringLiteral("另一工作站");
    BillStore store(dm, BillKind::byFlag(1));

    if (many) {
        const int count = args[3].toInt();
        const int lines = args[4].toInt();
        const QDir dir(args[6]);
        const int id = args[7].toInt();
        int redraws = 0;
        for (int i = 0; i < count; ++i) {
            // Both have stored their previous bill, so both draw the same number.
            if (!barrier(dir, QStringLiteral("draw%1").arg(i), id))
                return 4;
            Pending bill;
            if (auto r = prepare(store, bill, lines, args[5], i); !r)
                return failed("draw", r.error());
            if (!barrier(dir, QStringLiteral("save%1").arg(i), id))
                return 4;
            auto saved = store.save(bill.header, bill.lines);
            if (!saved)
                return failed("save", saved.error());
            redraws += saved->redraws;
        }
        say("redraws " + QByteArray::number(redraws));
        return 0;
    }

    const bool hold = args[5] == QLatin1String("hold");
    const qint64 stopAt = hold ? 0 : args[5].toLongLong();
    Pending bill;
    if (auto r = prepare(store, bill, args[3].toInt(), args[4], 0); !r)
        return failed("draw", r.error());
    say("go");
    dm.db().resetStatementCount();
    if (stopAt > 0)
        dm.db().setStatementHook([stopAt](qint64 number) {
            if (number == stopAt) {
                say("at " + QByteArray::number(number));
                waitToBeKilled();
            }
        });
    auto saved = store.save(bill.header, bill.lines);
    if (!saved)
        return failed("save", saved.error());
    say("done " + QByteArray::number(dm.db().statementCount()));
    if (hold)
        waitToBeKilled();
    return 0;
}
