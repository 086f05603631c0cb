// A statement run in a wait of the database: the window thread serves its timers and paints
// meanwhile, nothing else reaches the connection (a paged result answers blanks and shows its rows
// once the database is free, any other use is refused), and the statement's answer is the same.
#include "data/export/gridexport.h"
#include "data/grid/datagrid.h"
#include "data/pagedresult.h"
#include "support/scriptedprompts.h"
#include "support/slowstatement.h"
#include "support/testdb.h"

#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

using namespace tarvik;
using namespace tarvik::test;

namespace {

class DatabaseWaitTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        Transaction tx(db());
        ASSERT_TRUE(tx.ok());
        for (int i = 0; i < 12; ++i)
            ASSERT_TRUE(db().exec("INSERT INTO DepotM (F_Code, F_Flag, F_OperFlag, F_MakeDate, F_date) VALUES (?, 1, 1, ?, ?)",
                                  {QStringLiteral("CJD%1").arg(i, 2, 10, QLatin1Char('0')), QDate(2024, 1, 1), QDate(2024, 1, 1)})
                            .ok());
        ASSERT_TRUE(tx.commit().ok());
    }

    PagedQuery codes() const
    {
        PagedQuery q;
        q.statement = {QStringLiteral("SELECT F_ID, F_Code FROM DepotM WHERE F_Flag = ?"), {1}};
        q.order = {{QStringLiteral("F_Code"), false, OrderTerm::As::Value}};
        q.key = QStringLiteral("F_ID");
        return q;
    }
};

} // namespace

TEST_P(DatabaseWaitTest, the_window_thread_serves_its_timers_while_a_statement_runs_and_nothing_else_reaches_the_connection)
{
    // Another window's grid: its first page held, the rest not read yet.
    PagedResult other;
    other.setPageSize(4);
    ASSERT_TRUE(other.open(db(), codes()).ok());
    QSignalSpy failed(&other, &PagedResult::failed);
    QSignalSpy refreshed(&other, &PagedResult::refreshed);

    SlowStatement slow(db());
    int ticks = 0;
    bool busy = false;
    QVariant near, far;
    QString refusal;
    bool transactionRefused = false;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks > 1)
            return;
        busy = db().isBusy();
        near = other.valueOf(1, "F_Code");
        far = other.valueOf(9, "F_Code"); // a page it does not hold: a paint meanwhile
        auto q = db().exec(QStringLiteral("SELECT count(*) FROM DepotM"));
        refusal = q ? QStringLiteral("ran") : q.error().message;
        Transaction tx(db());
        transactionRefused = !tx.ok() && tx.error().message == kMsgDatabaseBusy;
        slow.release();
    });
    timer.start();
    Result<QSqlQuery> answer = makeError(QStringLiteral("not run"));
    {
        const Database::WaitScope wait(db());
        answer = db().exec(slow.sql());
    }
    const int ticksDuring = ticks;
    timer.stop();

    ASSERT_TRUE(answer.ok()) << answer.error().detail.toStdString();
    EXPECT_GE(ticksDuring, 1) << "the timer ran while the statement did";
    if (db().isSqlite()) {
        ASSERT_TRUE(answer->next());
        EXPECT_EQ(answer->value(0).toInt(), 1) << "released by the window thread, not by the safety time";
    }
    EXPECT_TRUE(busy);
    EXPECT_EQ(near.toString(), "CJD01") << "a page it holds answers";
    EXPECT_FALSE(far.isValid()) << "a page it would have to read is blank meanwhile";
    EXPECT_EQ(refusal, kMsgDatabaseBusy);
    EXPECT_TRUE(transactionRefused);
    EXPECT_FALSE(db().isBusy());

    // Free again: the other grid is told to show its rows, which are read now, and nothing failed.
    EXPECT_TRUE(refreshed.count() > 0 || refreshed.wait(5000));
    EXPECT_EQ(other.valueOf(9, "F_Code").toString(), "CJD09");
    EXPECT_EQ(failed.count(), 0);
    EXPECT_FALSE(db().inTransaction());
    EXPECT_TRUE(db().exec(QStringLiteral("SELECT count(*) FROM DepotM")).ok());
}

TEST_P(DatabaseWaitTest, a_failing_statement_in_a_wait_fails_as_it_would_directly)
{
    const Database::WaitScope wait(db());
    auto r = db().exec(QStringLiteral("SELECT F_nothing FROM DepotM"));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "数据库操作失败");
    EXPECT_TRUE(r.error().detail.contains("F_nothing", Qt::CaseInsensitive)) << r.error().detail.toStdString();
    EXPECT_FALSE(db().isBusy());
    auto s = db().scalar(QStringLiteral("SELECT count(*) FROM DepotM WHERE F_Flag = ?"), {1});
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s->toInt(), 12);
}

// A sort and a far move of the current row read their pages at once, in a wait (events posted
// before each statement are served while it runs), not later when a grid paints.
TEST_P(DatabaseWaitTest, a_sort_and_a_far_move_read_their_pages_in_a_wait)
{
    PagedResult r;
    r.setPageSize(4);
    r.setReadsWait(true);
    ASSERT_TRUE(r.open(db(), codes()).ok());
    int posted = 0, served = 0;
    db().setStatementHook([&](qint64) {
        ++posted;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { ++served; }, Qt::QueuedConnection);
    });
    int reads = r.pageReads();
    r.setCurrent(r.count() - 1); // 末项: the pages at the end
    EXPECT_GT(r.pageReads(), reads);
    EXPECT_GT(posted, 0);
    EXPECT_EQ(served, posted);
    reads = r.pageReads();
    r.sort(QStringLiteral("F_Code"), Qt::DescendingOrder);
    EXPECT_GT(r.pageReads(), reads) << "the first pages are read by the sort itself";
    EXPECT_EQ(served, posted);
    db().setStatementHook({});
    const int after = r.pageReads();
    EXPECT_EQ(r.valueOf(0, "F_Code").toString(), "CJD11");
    EXPECT_EQ(r.valueOf(11, "F_Code").toString(), "CJD00");
    EXPECT_EQ(r.pageReads(), after) << "the rows around both ends were read already";
}

// An export of a paged result from a window: the windows repaint while its rows are written, the
// connection is busy for anything else from its first row to its end (on PostgreSQL a page read
// between two rows would end the export's reading), every row is written, and "取消" leaves no file.
TEST_P(DatabaseWaitTest, an_export_serves_the_windows_keeps_the_connection_to_itself_and_can_be_given_up)
{
    {
        Transaction tx(db());
        ASSERT_TRUE(tx.ok());
        for (int i = 12; i < 700; ++i)
            ASSERT_TRUE(db().exec("INSERT INTO DepotM (F_Code, F_Flag, F_OperFlag) VALUES (?, 1, 1)",
                                  {QStringLiteral("CJD%1").arg(i, 3, 10, QLatin1Char('0'))})
                            .ok());
        ASSERT_TRUE(tx.commit().ok());
    }
    PagedResult rows, other;
    rows.setPageSize(64);
    other.setPageSize(4);
    ASSERT_TRUE(rows.open(db(), codes()).ok());
    ASSERT_TRUE(other.open(db(), codes()).ok());
    QSignalSpy otherFailed(&other, &PagedResult::failed);
    DataGrid grid;
    grid.setRowSet(&rows);
    grid.addColumn(GridColumn("F_Code", QStringLiteral("单据编号"), 100));
    ScriptedPrompts prompts;
    QTemporaryDir dir;

    struct Case {
        bool giveUp;
        ExportFormat format;
    } cases[] = {{false, ExportFormat::Csv}, {true, ExportFormat::Csv}, {true, ExportFormat::Xlsx}};
    for (const Case &c : cases) {
        const QString file = dir.filePath((c.giveUp ? "given-up." : "all.") + exportExtension(c.format));
        SCOPED_TRACE(file.toStdString());
        prompts.clear();
        prompts.answerSave(file, int(c.format));
        prompts.answerMessages({MsgCancel});
        int ticks = 0;
        bool busy = false;
        QVariant far;
        QTimer timer;
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (++ticks > 1)
                return;
            busy = db().isBusy();
            far = other.valueOf(600, "F_Code"); // a page the other grid does not hold: a paint meanwhile
            if (c.giveUp)
                if (auto *progress = grid.findChild<QProgressDialog *>(QStringLiteral("ExportProgress")))
                    progress->cancel();
        });
        timer.start();
        const bool exported = ExportGrid(&grid, QStringLiteral("单据"), 1);
        timer.stop();

        EXPECT_GE(ticks, 1) << "the windows were served while the rows were written";
        EXPECT_TRUE(busy);
        EXPECT_FALSE(far.isValid()) << "the other grid waits for the connection";
        EXPECT_FALSE(db().isBusy());
        EXPECT_EQ(exported, !c.giveUp);
        EXPECT_EQ(QFile::exists(file), !c.giveUp);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file left";
        if (c.giveUp) {
            EXPECT_TRUE(prompts.shown.isEmpty()) << "no error for an export the user gave up";
        } else {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
            ASSERT_EQ(lines.size(), 701) << "the titles and every row";
            EXPECT_TRUE(lines[1].endsWith("CJD00"));
            EXPECT_EQ(lines[700], "CJD699");
        }
    }
    EXPECT_EQ(other.valueOf(600, "F_Code").toString(), "CJD600");
    EXPECT_EQ(otherFailed.count(), 0);
}

TARVIK_ENGINE_TESTS(DatabaseWaitTest);
