// The launch list, chooser and editor as a planner uses them.
#include "data/grid/datagrid.h"
#include "data/prompts.h"
#include "data/rowset.h"
#include "data/session.h"
#include "master/numberbox.h"
#include "production/launchwindows.h"
#include "production/planstore.h"
#include "support/scriptedprompts.h"
#include "support/testdb.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace tarvik;
using namespace tarvik::production;
using namespace tarvik::test;

namespace {

// SetUp leaves two products, P1 and P2, plan JH-1 with 100 of P1, and one launch of 30 of P1 from
// that plan. The tests rely on these numbers.
class LaunchWindowsTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        setFixedNow(QDateTime(QDate(2024, 7, 1), QTime(9, 0)));
        loginAsSuper();
        for (const char *p : {"P1", "P2"})
            ASSERT_TRUE(db().exec("INSERT INTO Product (F_code, F_name, F_type, F_unit, F_flag) VALUES (?, ?, '\\\\成品', '台', false)",
                                  {QString::fromLatin1(p), QString::fromLatin1(p) + "品"})
                            .ok());
        PlanStore plans(db());
        PlanHeader h;
        h.code = "JH-1";
        h.makeDate = today();
        RowSet set;
        ASSERT_TRUE(plans.openNewLines(set).ok());
        set.appendRow({{"F_GoodCode", "P1"}, {"F_GoodName", "P1品"}, {"F_Type", "\\\\成品"}, {"F_Unit", "台"}, {"F_Amount", 100.0}});
        ASSERT_TRUE(plans.save(h, set).ok());
        Launch l;
        l.planCode = "JH-1";
        l.productCode = "P1";
        l.date = today();
        l.amount = 30;
        ASSERT_TRUE(LaunchStore(db()).add(l).ok());
    }

    int launches(const QString &where = "1 = 1", const QVariantList &params = {})
    {
        // The condition is pasted into the SQL, and its values are bound through params.
        return scalarOf(db(), "SELECT COUNT(*) FROM ProductTC WHERE " + where, params).toInt();
    }
};

} // namespace

TEST_P(LaunchWindowsTest, the_chooser_launches_products_and_remaining_plan_lines)
{
    ScriptedPrompts prompts;
    TDLGproductJHXZ chooser;
    ASSERT_TRUE(chooser.prepare());
    // The chooser opens on the product page with both products listed.
    EXPECT_FALSE(chooser.planPage());
    ASSERT_EQ(chooser.products.count(), 2);

    // The product page: a plan that already has a launch is asked about; Cancel stores nothing.
    ASSERT_TRUE(chooser.products.locate("F_code", "P2"));
    {
        // The editor starts from the current product row. JH-1 already has a launch, so the plan
        // box offers nothing and the number is typed instead.
        TfrmProductTCedit editor(TfrmProductTCedit::LaunchProduct, chooser.products.rowMap(chooser.products.current()));
        EXPECT_EQ(editor.cbbJHcode->count(), 0) << "only plans without a launch are offered";
        editor.cbbJHcode->setEditText("JH-1");
        editor.rceAmount->setValue(5);
        // The first confirm meets the re-launch question, gets Cancel and stores nothing. The
        // second gets Ok and stores a pending launch of 5 of P2 on JH-1.
        prompts.answerMessages({MsgCancel});
        EXPECT_FALSE(editor.confirm());
        EXPECT_TRUE(prompts.texts().contains(QStringLiteral("当前计划单，已经投产，是否再次投产？")));
        EXPECT_EQ(launches(), 1);
        prompts.answerMessages({MsgOk});
        ASSERT_TRUE(editor.confirm());
    }
    chooser.launched(TfrmProductTCedit::LaunchProduct);
    EXPECT_EQ(launches("F_code = ? AND F_JHcode = ? AND F_TCflag = 0 AND F_TCamount = 5", {"P2", "JH-1"}), 1);
    EXPECT_EQ(chooser.products.count(), 1) << "a launched product leaves the product page";

    // The plan page: 100 planned, 30 launched, 20 remaining after launching 50 of it.
    chooser.setPlanPage(true);
    ASSERT_EQ(chooser.plans.count(), 1);
    EXPECT_DOUBLE_EQ(chooser.plans.value(0, "F_amount").toDouble(), 70);
    {
        TfrmProductTCedit editor(TfrmProductTCedit::LaunchPlanLine, chooser.plans.rowMap(0));
        EXPECT_EQ(editor.cbbJHcode->currentText(), QStringLiteral("JH-1"));
        EXPECT_DOUBLE_EQ(editor.rceAmount->value(), 70);
        editor.rceAmount->setValue(50);
        prompts.clear();
        ASSERT_TRUE(editor.confirm());
        EXPECT_TRUE(prompts.texts().isEmpty()) << "no question for a plan line";
    }
    // Once launched, the plan line leaves the page at once. Reloading shows 70 − 50 = 20.
    chooser.launched(TfrmProductTCedit::LaunchPlanLine);
    EXPECT_EQ(chooser.plans.count(), 0);
    ASSERT_TRUE(chooser.prepare());
    chooser.setPlanPage(true);
    ASSERT_EQ(chooser.plans.count(), 1);
    EXPECT_DOUBLE_EQ(chooser.plans.value(0, "F_amount").toDouble(), 20);
}

TEST_P(LaunchWindowsTest, chooser_f2_and_both_select_buttons_open_the_editor_on_the_current_row)
{
    ScriptedPrompts prompts;
    QStringList opened; // plan number shown by each editor opened ("" for a product)
    // Each call queues one dialog answer that records the editor's plan number and rejects. Every
    // way of opening the editor therefore adds one entry and stores no launch.
    auto answer = [&] {
        prompts.answerDialog([&](QDialog &dialog) {
            auto *editor = dynamic_cast<TfrmProductTCedit *>(&dialog);
            opened << (editor ? editor->cbbJHcode->currentText() : QStringLiteral("?"));
            return int(QDialog::Rejected);
        });
    };
    TDLGproductJHXZ chooser;
    ASSERT_TRUE(chooser.prepare());
    chooser.show();
    chooser.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&chooser));
    EXPECT_EQ(chooser.btnChoose->text(), "选择");

    // Product page: the floating button sits over the focused row; it, F2 and "选择" choose.
    ASSERT_TRUE(chooser.products.locate("F_code", "P2"));
    RowButton *floating = chooser.btnSelectProduct;
    ASSERT_TRUE(floating->shown());
    EXPECT_EQ(floating->text(), "选择(F2)");
    QTableView *view = chooser.gridProducts->view();
    // The floating button lines up with P2's row (index 1) and starts two thirds of the way across
    // the viewport.
    EXPECT_EQ(floating->geometry().top(), view->visualRect(view->model()->index(1, 0)).top());
    EXPECT_EQ(floating->geometry().left(), view->viewport()->width() * 2 / 3);
    answer();
    floating->click();
    answer();
    QTest::keyClick(view, Qt::Key_F2);
    answer();
    chooser.btnChoose->click();
    // The floating button, F2 and 选择 each opened an editor on a product, which has no plan number.
    EXPECT_EQ(opened, (QStringList{"", "", ""}));

    // Plan page: its own floating button; F2 opens the editor on the plan line.
    chooser.rbPlans->click();
    ASSERT_TRUE(chooser.planPage());
    EXPECT_FALSE(chooser.btnSelectProduct->isVisible());
    ASSERT_TRUE(chooser.btnSelectPlan->shown());
    answer();
    QTest::keyClick(chooser.gridPlans->view(), Qt::Key_F2);
    EXPECT_EQ(opened.value(3), "JH-1");

    // Nothing listed: no floating button, and F2 opens nothing.
    chooser.edtValue->setText("none");
    ASSERT_EQ(chooser.plans.count(), 0);
    EXPECT_FALSE(chooser.btnSelectPlan->shown());
    QTest::keyClick(chooser.gridPlans->view(), Qt::Key_F2);
    EXPECT_EQ(opened.size(), 4);
    EXPECT_TRUE(prompts.unexpected.isEmpty()) << prompts.unexpected.join(", ").toStdString();
}

TEST_P(LaunchWindowsTest, the_list_filters_by_state_and_sets_states_with_its_questions)
{
    ScriptedPrompts prompts;
    // Every message is answered Ok unless a test queues other answers.
    prompts.answerAllMessages(MsgOk);
    TfrmProductTCgl list;
    ASSERT_EQ(list.rows.count(), 1);
    // Pending: "执行" only.
    EXPECT_TRUE(list.tbRun->isEnabled());
    EXPECT_FALSE(list.tbPause->isEnabled());
    EXPECT_FALSE(list.tbFinish->isEnabled());
    // Setting a state first asks, then reports success. Both texts are checked in order.
    list.setState(LaunchExecuting);
    EXPECT_EQ(prompts.texts(), (QStringList{"真的要执行当前产品记录吗？", "产品记录执行成功！"}));
    EXPECT_EQ(launches("F_TCflag = 1"), 1);
    EXPECT_FALSE(list.tbRun->isEnabled());
    EXPECT_TRUE(list.tbPause->isEnabled());
    EXPECT_TRUE(list.tbFinish->isEnabled());
    // Paused enables run again and keeps finish enabled.
    list.setState(LaunchPaused);
    EXPECT_TRUE(list.tbFinish->isEnabled());
    EXPECT_TRUE(list.tbRun->isEnabled());

    // The state filter "待定" lists state 0 only; the content box is bound text.
    list.RadioGroup1->button(1)->click();
    EXPECT_EQ(list.rows.count(), 0);
    list.RadioGroup1->button(3)->click();
    EXPECT_EQ(list.rows.count(), 1);
    list.RadioGroup1->button(0)->click();
    list.Edit1->setText("%");
    EXPECT_EQ(list.rows.count(), 0);
    list.Edit1->setText("JH-");
    EXPECT_EQ(list.rows.count(), 1);

    // Delete asks with the launch's name and date, captioned "系统提示".
    prompts.clear();
    // The first delete is cancelled and keeps the launch. The second goes through and empties both
    // the table and the list.
    prompts.answerMessages({MsgCancel});
    list.deleteLaunch();
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].text, QStringLiteral("真的要删除当前品名为：“P1品”,投产日期为“2024-07-01”的资料吗？"));
    EXPECT_EQ(prompts.shown[0].caption, QStringLiteral("系统提示"));
    EXPECT_EQ(launches(), 1);
    list.deleteLaunch();
    EXPECT_EQ(launches(), 0);
    EXPECT_EQ(list.rows.count(), 0);
}

TARVIK_ENGINE_TESTS(LaunchWindowsTest);
