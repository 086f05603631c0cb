// A query window while its statements run: the window thread goes on serving timers and paints
// (the progress bar shown, a wait cursor, the grid from the pages it holds), a failing step keeps
// the previous result, and the tick box of the shown rows, a title sort and 末项 wait alike.
#include "reportsfixture.h"

#include "data/pagedresult.h"
#include "data/prompts.h"
#include "reports/queryscreen.h"
#include "reports/screendescriptions.h"
#include "support/slowstatement.h"

#include <QApplication>
#include <QCheckBox>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>

using namespace tarvik;
using namespace tarvik::reports;
using namespace tarvik::test;

namespace {

class QueryWaitTest : public ReportsTest {
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        if (IsSkipped())
            return;
        fillReportsData(db());
    }

    // Counts the statements of the data module's connection, and the events posted before each
    // that the window thread served by the time the test looks.
    void countServed()
    {
        posted = served = 0;
        dm().db().setStatementHook([this](qint64) {
            ++posted;
            QMetaObject::invokeMethod(QCoreApplication::instance(), [this] { ++served; }, Qt::QueuedConnection);
        });
    }
    void TearDown() override
    {
        if (!IsSkipped())
            dm().db().setStatementHook({});
        ReportsTest::TearDown();
    }
    int posted = 0;
    int served = 0;
};

} // namespace

TEST_P(QueryWaitTest, the_window_goes_on_while_its_steps_run_and_a_failing_step_keeps_the_previous_result)
{
    ScriptedPrompts prompts;
    SlowStatement slow(dm().db());
    bool failing = false;
    QueryDescription d = scJinduList();
    d.steps = [steps = scJinduList().steps, &slow, &failing](const QueryInput &in) {
        QList<SqlStatement> s = steps(in);
        s.insert(1, SqlStatement{slow.sql()});
        if (failing)
            s << SqlStatement{QStringLiteral("INSERT INTO tempJDgood (F_code) SELECT F_nothing FROM ProductTC")};
        return s;
    };
    QueryScreen screen(d);
    screen.show();

    struct Seen {
        int ticks = 0;
        bool progress = false;
        bool waitCursor = false;
        QString firstRow;
    } seen;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++seen.ticks > 1)
            return;
        seen.progress = screen.progress->isVisible();
        seen.waitCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        seen.firstRow = screen.rowValue(0, "F_SCcode").toString(); // the grid painting meanwhile
        slow.release();
    });

    timer.start();
    ASSERT_TRUE(screen.runQuery());
    timer.stop();
    EXPECT_GE(seen.ticks, 1);
    EXPECT_TRUE(seen.progress);
    EXPECT_TRUE(seen.waitCursor);
    EXPECT_EQ(screen.result()->count(), 3);
    EXPECT_EQ(screen.rowValue(0, "F_SCcode").toString(), "JH001");
    EXPECT_FALSE(screen.progress->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    failing = true;
    slow.arm();
    seen = {};
    timer.start();
    EXPECT_FALSE(screen.runQuery());
    timer.stop();
    EXPECT_GE(seen.ticks, 1);
    EXPECT_EQ(seen.firstRow, "JH001") << "the page it holds, while the work table is rebuilt";
    EXPECT_EQ(prompts.texts().size(), 1) << "the failure is told";
    EXPECT_EQ(screen.result()->count(), 3);
    EXPECT_EQ(screen.rowValue(0, "F_SCcode").toString(), "JH001");
    EXPECT_EQ(scalarOf(dm().db(), "SELECT count(*) FROM tempJDgood").toInt(), 3) << "the work table as it was";
    EXPECT_FALSE(dm().db().inTransaction());
}

TEST_P(QueryWaitTest, the_tick_box_of_the_shown_rows_a_title_sort_and_the_last_row_wait_for_their_statements)
{
    QueryScreen screen(goodDeptTJ());
    screen.show();
    ASSERT_TRUE(screen.runQuery());
    const int rows = screen.result()->count();
    ASSERT_GT(rows, 1);

    countServed();
    qobject_cast<QCheckBox *>(screen.control("CheckBox1"))->setChecked(true);
    EXPECT_GT(posted, 0);
    EXPECT_EQ(served, posted) << "the count of the shown rows ran in a wait";
    const int shown = screen.result()->count();
    EXPECT_GE(shown, rows);

    countServed();
    screen.result()->sort(QStringLiteral("F_code"), Qt::DescendingOrder);
    EXPECT_GT(posted, 0) << "the sort reads its first page itself";
    EXPECT_EQ(served, posted);

    screen.result()->setPageSize(1); // every row a page of its own: 末项 reads the last ones
    countServed();
    screen.tbLast->click();
    EXPECT_EQ(screen.result()->current(), shown - 1);
    EXPECT_GT(posted, 0);
    EXPECT_EQ(served, posted);
}

TARVIK_ENGINE_TESTS(QueryWaitTest);
