// Saves racing from two processes, and saves killed at many points.
#include "bills/billstore.h"
#include "support/testdb.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

using namespace tarvik;
using namespace tarvik::bills;
using namespace tarvik::test;

namespace {

class BillSaveProcessTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(db().exec("INSERT INTO t_goods (F_code, F_name, F_amount, F_flag) VALUES ('K1', '测试材料', 1000, false)")
                        .ok());
    }

    static QString childProgram() { return QStringLiteral(BILLS_TEST_CHILD); }

    // Every stored bill is whole: its lines all carry its number and no line lacks a header.
    void expectWholeBills(int linesPerBill)
    {
        EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM DepotD d WHERE NOT EXISTS"
                                 " (SELECT 1 FROM DepotM m WHERE m.F_Code = d.F_Code)")
                      .toInt(),
                  0);
        EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM DepotM m WHERE (SELECT COUNT(*) FROM DepotD d"
                                 " WHERE d.F_Code = m.F_Code) <> ?",
                           {linesPerBill})
                      .toInt(),
                  0);
        EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM DepotM m WHERE m.F_amount <> (SELECT SUM(d.F_amount)"
                                 " FROM DepotD d WHERE d.F_Code = m.F_Code)")
                      .toInt(),
                  0);
        auto check = db().integrityCheck();
        ASSERT_TRUE(check.ok());
        EXPECT_EQ(*check, QStringLiteral("ok"));
        const double stored = scalarOf(db(), "SELECT COALESCE(SUM(F_amount), 0) FROM DepotD").toDouble();
        EXPECT_DOUBLE_EQ(dm().GetStockAmount("K1", "", StockRaw).value(), 1000 + stored);
    }

    // Reads the child's output until a line starting with `marker`: the number after it (0 when none), -1 when
    // the child ends or says nothing for a minute first.
    static qint64 readUntil(QProcess &p, const QByteArray &marker)
    {
        for (;;) {
            while (p.canReadLine()) {
                const QByteArray line = p.readLine().trimmed();
                if (line.startsWith(marker))
                    return line.mid(marker.size()).trimmed().toLongLong();
            }
            if (!p.waitForReadyRead(60000))
                return -1;
        }
    }
    static qint64 startAndReadUntil(QProcess &p, const QStringList &args, const QByteArray &marker)
    {
        p.start(childProgram(), args);
        return p.waitForStarted() ? readUntil(p, marker) : -1;
    }

    int headers() { return scalarOf(db(), "SELECT COUNT(*) FROM DepotM").toInt(); }
};

} // namespace

TEST_P(BillSaveProcessTest, two_workstations_saving_200_bills_each_store_400_numbers_and_every_line)
{
    // The two draw in step: in every round both draw the same number before either saves, so every
    // round has a loser that must find the number taken inside its save and draw again.
    QTemporaryDir barrier;
    ASSERT_TRUE(barrier.isValid());
    const int bills = 200;
    QProcess a, b;
    int redraws = 0;
    for (QProcess *p : {&a, &b})
        p->start(childProgram(), {testDb().target(), "many", QString::number(bills), "3", "K1", barrier.path(),
                                  QString::number(p == &a ? 0 : 1)});
    for (QProcess *p : {&a, &b}) {
        const qint64 n = readUntil(*p, "redraws ");
        ASSERT_GE(n, 0) << p->readAllStandardError().toStdString();
        redraws += int(n);
        ASSERT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    EXPECT_EQ(redraws, bills) << "one loser per round";
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM DepotM").toInt(), 2 * bills);
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(DISTINCT F_Code) FROM DepotM").toInt(), 2 * bills);
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM DepotD").toInt(), 2 * bills * 3);
    expectWholeBills(3);
}

TEST_P(BillSaveProcessTest, a_save_killed_at_any_point_leaves_the_bill_whole_or_absent)
{
    const int lines = 500;
    auto args = [&](const QString &stop) { return QStringList{testDb().target(), "big", QString::number(lines), "K1", stop}; };

    // A whole save, and how many statements it runs.
    qint64 statements = 0;
    qint64 saveNs = 0;
    {
        QProcess p;
        ASSERT_EQ(startAndReadUntil(p, args("0"), "go"), 0);
        QElapsedTimer t;
        t.start();
        statements = readUntil(p, "done ");
        saveNs = t.nsecsElapsed();
        ASSERT_GT(statements, lines) << p.readAllStandardError().toStdString();
        ASSERT_TRUE(p.waitForFinished(30000));
        ASSERT_EQ(p.exitCode(), 0);
    }
    ASSERT_EQ(headers(), 1);
    expectWholeBills(lines);

    // Killed just before a statement of its save: the first ones, lines all through, the header, the commit.
    QList<qint64> points = {1, 2, 3, 4, statements / 8, statements / 4, statements / 2, statements * 3 / 4,
                            statements - 3, statements - 2, statements - 1, statements};
    for (const qint64 at : points) {
        SCOPED_TRACE(at);
        const int before = headers();
        QProcess p;
        ASSERT_EQ(startAndReadUntil(p, args(QString::number(at)), "at "), at) << p.readAllStandardError().toStdString();
        p.kill();
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(headers(), before) << "killed before its commit: absent";
        expectWholeBills(lines);
        if (HasFailure())
            return;
    }

    // Killed right after its commit: whole.
    {
        const int before = headers();
        QProcess p;
        ASSERT_GT(startAndReadUntil(p, args("hold"), "done "), 0) << p.readAllStandardError().toStdString();
        p.kill();
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(headers(), before + 1) << "killed after its commit: whole";
        expectWholeBills(lines);
    }

    // Killed at moments spread over a save, inside statements as well: whole or absent, never in between.
    for (int i = 0; i < 8 && !HasFailure(); ++i) {
        QProcess p;
        ASSERT_EQ(startAndReadUntil(p, args("0"), "go"), 0);
        QThread::usleep(static_cast<unsigned long>(saveNs / 1000 * i / 8));
        p.kill();
        ASSERT_TRUE(p.waitForFinished(30000));
        expectWholeBills(lines);
    }
}

TARVIK_ENGINE_TESTS(BillSaveProcessTest);
