// The production progress list (work-table steps) and the plan query: the worked example, the
// connection's own work table, no write lock while it is rebuilt, and a failing step that
// leaves the previous result.
#include "reportsfixture.h"

#include "data/forms.h"
#include "data/pagedresult.h"
#include "reports/queryrunner.h"
#include "reports/screenclasses.h"
#include "data/grid/datagrid.h"

#include <QMenu>
#include <QToolButton>

using namespace tarvik;
using namespace tarvik::reports;
using namespace tarvik::test;

namespace {

// Same fixture pattern: the base SetUp runs, then the reports data is filled unless the test was
// skipped.
class ProgressTest : public ReportsTest {
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        if (IsSkipped())
            return;
        fillReportsData(db());
    }
    // runRows joins these fields with '|'. The expected rows fit outstanding = launched - received
    // + returned (100 - 60 + 10 = 50) and percent = (received - returned) × 100 / launched, where
    // a zero launch counts as one (5 × 100 / 1 = 500).
    const QStringList fields{"F_SCcode", "F_code", "F_TCamount", "F_RKamount", "F_THamount", "F_amount", "F_WGrate"};
};

} // namespace

TEST_P(ProgressTest, launched_received_returned_outstanding_and_percent_per_plan_and_product)
{
    FilterValues none;
    EXPECT_EQ(runRows(dm().db(), scJinduList(), none, fields),
              QStringList({"JH001|CP001|100|60|10|50|50", // the worked example
                           "JH002|CP001|0|5|0|-5|500", // a receipt under a plan without a launch
                           "JH004|CP002|20|0|0|20|0"}))
        << "launches not executing (JH003) are left out";
    FilterValues fromApril;
    // Only JH004 was launched on or after 1 April, so it is the only plan left.
    fromApril.set("dtpFromDate", QDate(2024, 4, 1));
    EXPECT_EQ(runRows(dm().db(), scJinduList(), fromApril, fields), QStringList({"JH004|CP002|20|0|0|20|0"}))
        << "the dates choose launches; the bills of those products count whatever their date";
    FilterValues plan;
    plan.set("edtSCcode", "JH001");
    EXPECT_EQ(runRows(dm().db(), scJinduList(), plan, fields), QStringList({"JH001|CP001|100|60|10|50|50"}));
    // The result stands in the connection's own tempJDgood.
    EXPECT_EQ(scalarOf(dm().db(), "SELECT count(*) FROM tempJDgood").toInt(), 1);
    EXPECT_EQ(scalarOf(db(), "SELECT count(*) FROM tempJDgood").toInt(), 0) << "another connection's work table";
}

TEST_P(ProgressTest, rebuilding_the_work_table_never_blocks_a_save_of_another_workstation)
{
    // A second connection stands in for another workstation.
    std::unique_ptr<Database> other = testDb().connectAgain();
    PagedResult result;
    bool saved = false;
    // The progress callback gets the number of steps done. It acts once, after the first step,
    // while the report's transaction is still open.
    auto r = QueryRunner(scJinduList(), dm().db()).run(FilterValues{}, result, [&](int done, int) {
        if (done != 1)
            return;
        // The report's transaction is open and has written its work table: a bill is saved meanwhile.
        Transaction tx(*other);
        // A failed ASSERT here leaves only the lambda, so saved stays false and the check after
        // run reports it.
        ASSERT_TRUE(tx.ok()) << tx.error().detail.toStdString();
        Bill b;
        b.code = "CJD20240401001";
        b.flag = 1;
        b.made = QDate(2024, 4, 1);
        b.lines = {Line{"YL001", "钢板", 1, 1, 0, {}}};
        insertBill(*other, b);
        // The commit must succeed while the report is still running; a write lock held by the
        // report would keep saved false.
        saved = tx.commit().ok();
    });
    ASSERT_TRUE(r.ok()) << r.error().detail.toStdString();
    EXPECT_TRUE(saved) << "the other workstation's save went through while the report ran";
    EXPECT_EQ(result.count(), 3);
    // Read through the test's own connection, so the bill is known to be committed and not just
    // visible to the other connection.
    EXPECT_EQ(scalarOf(db(), "SELECT count(*) FROM DepotM WHERE F_Code = 'CJD20240401001'").toInt(), 1);
}

TEST_P(ProgressTest, a_failing_step_leaves_the_previous_result)
{
    PagedResult result;
    ASSERT_TRUE(QueryRunner(scJinduList(), dm().db()).run(FilterValues{}, result).ok());
    ASSERT_EQ(result.count(), 3);
    QueryDescription broken = scJinduList();
    // The first statement deletes the work table. The second reads a column that does not exist,
    // so it fails after the delete.
    broken.steps = [](const QueryInput &) {
        return QList<SqlStatement>{SqlStatement{QStringLiteral("DELETE FROM tempJDgood")},
                                   SqlStatement{QStringLiteral("INSERT INTO tempJDgood (F_code) SELECT F_nothing FROM ProductTC")}};
    };
    EXPECT_FALSE(QueryRunner(broken, dm().db()).run(FilterValues{}, result).ok());
    EXPECT_EQ(result.count(), 3);
    EXPECT_EQ(result.valueOf(0, "F_SCcode").toString(), "JH001");
    // Three rows remain, so the delete was undone together with the failing step.
    EXPECT_EQ(scalarOf(dm().db(), "SELECT count(*) FROM tempJDgood").toInt(), 3) << "the work table as it was";
}

TEST_P(ProgressTest, the_operations_open_the_detail_queries_on_the_plan_number)
{
    ScriptedPrompts p;
    TfrmSCjinduList s;
    ASSERT_TRUE(s.runQuery());
    ASSERT_NE(s.tbOperate, nullptr);
    const QList<QAction *> items = s.tbOperate->menu()->actions();
    QStringList captions;
    for (QAction *a : items)
        captions << a->text();
    EXPECT_EQ(captions, QStringList({"查看原料采购", "查看领料进度", "显示字段列表", "保存当前设置"}));
    // The second entry opens the requisition detail on the current row's plan number, JH001, and
    // has already run its query.
    items[1]->trigger();
    auto *requisitions = findChildForm<TfrmLingyongDetailTJ>();
    ASSERT_NE(requisitions, nullptr);
    EXPECT_EQ(requisitions->filterValues().text("edtOldcode"), "JH001");
    EXPECT_TRUE(requisitions->hasQueried());
    EXPECT_EQ(requisitions->result()->count(), 3);
    items[0]->trigger();
    auto *receipts = findChildForm<TfrmCaiGouDetailTJ>();
    ASSERT_NE(receipts, nullptr);
    EXPECT_EQ(receipts->filterValues().text("edtOldcode"), "JH001");
    // That plan has no purchase receipts.
    EXPECT_EQ(receipts->result()->count(), 0);
    requisitions->close();
    receipts->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_P(ProgressTest, a_plan_opens_in_the_plan_editor_registered_for_its_command)
{
    ScriptedPrompts p;
    TfrmSCJHbillCX s;
    ASSERT_TRUE(s.runQuery());
    emit s.grid()->doubleClicked(0);
    // Before any opener is registered for command 301, a double click only shows kMsgNotAvailable.
    EXPECT_EQ(p.texts(), QStringList{kMsgNotAvailable}) << "no plan editor yet";
    QString opened;
    QDate listed;
    // Once this opener is registered, the next double click calls it with row 0's plan number and
    // date.
    ScreenRegistry::setDocumentOpener(301, [&](const QString &number, const QDate &date) {
        opened = number;
        listed = date;
    });
    emit s.grid()->doubleClicked(0);
    EXPECT_EQ(opened, "JH001");
    EXPECT_EQ(listed, QDate(2024, 2, 28));
}

TARVIK_ENGINE_TESTS(ProgressTest);
