// Saves racing from two processes, and saves killed at many points.
#include "bills/billstore.h"
#include "support/testdb.h"

#include <QElapsedTimer>
#include <QProcess>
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
};

} // namespace

TEST_P(BillSaveProcessTest, two_workstations_saving_200_bills_each_store_400_numbers_and_every_line)
{
    const QStringList args = {testDb().target(), "many", "200", "3", "K1"};
    QProcess a, b;
    a.start(childProgram(), args);
    b.start(childProgram(), args);
    ASSERT_TRUE(a.waitForStarted() && b.waitForStarted());
    for (QProcess *p : {&a, &b}) {
        ASSERT_TRUE(p->waitForFinished(300000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        const QByteArray out = p->readAllStandardOutput();
        const int at = out.lastIndexOf("redraws ");
        if (at >= 0)
            std::printf("child %s", out.mid(at).constData());
    }
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM DepotM").toInt(), 400);
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(DISTINCT F_Code) FROM DepotM").toInt(), 400);
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM DepotD").toInt(), 1200);
    expectWholeBills(3);
}

TEST_P(BillSaveProcessTest, a_save_killed_at_any_point_leaves_the_bill_whole_or_absent)
{
    const int lines = 500;
    const QStringList args = {testDb().target(), "big", QString::number(lines), "K1"};
    auto startAndWaitForGo = [&](QProcess &p) {
        p.start(childProgram(), args);
        if (!p.waitForStarted())
            return false;
        QByteArray out;
        while (!out.contains("go\n")) {
            if (!p.waitForReadyRead(30000))
                return false;
            out += p.readAllStandardOutput();
        }
        return true;
    };

    // How long a whole save takes here (the slowest of three), to spread the kills over it.
    const int measured = 3;
    qint64 saveNs = 0;
    for (int run = 0; run < measured; ++run) {
        QProcess p;
        ASSERT_TRUE(startAndWaitForGo(p));
        QElapsedTimer t;
        t.start();
        QByteArray out;
        while (!out.contains("done")) {
            ASSERT_TRUE(p.waitForReadyRead(60000)) << p.readAllStandardError().toStdString();
            out += p.readAllStandardOutput();
        }
        saveNs = std::max(saveNs, t.nsecsElapsed());
        ASSERT_TRUE(p.waitForFinished(30000));
        ASSERT_EQ(p.exitCode(), 0);
    }
    expectWholeBills(lines);

    // Spread to twice the measured time: a busy machine makes some saves slower than the first.
    const int kills = 24;
    int whole = 0, absent = 0;
    for (int i = 0; i < kills; ++i) {
        QProcess p;
        ASSERT_TRUE(startAndWaitForGo(p));
        QThread::usleep(static_cast<unsigned long>(saveNs / 1000 * i * 2 / kills));
        p.kill();
        ASSERT_TRUE(p.waitForFinished(30000));
        const int headers = scalarOf(db(), "SELECT COUNT(*) FROM DepotM").toInt();
        whole = headers - measured;
        absent = i + 1 - whole;
        expectWholeBills(lines);
        if (HasFailure())
            break;
    }
    std::printf("save of %d lines: %.1f ms; %d kills left the bill whole, %d left it absent\n", lines,
                saveNs / 1e6, whole, absent);
}

TARVIK_ENGINE_TESTS(BillSaveProcessTest);
