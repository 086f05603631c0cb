// The plan editor as a planner uses it: a new plan's lines live on the screen until the save, the
// number is typed and unique on any day, products are typed by code.
#include "data/grid/datagrid.h"
#include "data/prompts.h"
#include "data/rowset.h"
#include "data/session.h"
#include "production/planeditor.h"
#include "support/scriptedprompts.h"
#include "support/testdb.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

using namespace tarvik;
using namespace tarvik::production;
using namespace tarvik::test;

namespace {

class PlanEditorTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        setFixedNow(QDateTime(QDate(2024, 5, 6), QTime(9, 0)));
        loginAsSuper();
        loginContext().OperName = QStringLiteral("计划员");
        for (const char *p : {"P1", "P2"})
            ASSERT_TRUE(db().exec("INSERT INTO Product (F_code, F_name, F_type, F_spec, F_unit, F_price, F_flag) VALUES (?, ?, '\\\\成品', 'S', '台', 8, false)",
                                  {QString::fromLatin1(p), QString::fromLatin1(p) + "品"})
                            .ok());
    }

    // A plan stored through the store, as another workstation saves it.
    void storePlan(const QString &code, const QDate &day, const QString &product, double qty)
    {
        PlanStore store(db());
        PlanHeader h;
        h.code = code;
        h.makeDate = day;
        RowSet set;
        ASSERT_TRUE(store.openNewLines(set).ok());
        set.appendRow({{"F_GoodCode", product}, {"F_GoodName", product + "品"}, {"F_Amount", qty}});
        auto r = store.save(h, set);
        ASSERT_TRUE(r.ok()) << r.message().toStdString();
    }

    std::unique_ptr<TFrmSCJHbillGL> openEditor()
    {
        auto e = std::make_unique<TFrmSCJHbillGL>();
        e->show();
        QApplication::setActiveWindow(e.get());
        QApplication::processEvents();
        return e;
    }

    // Types a product code into the current line's code cell and presses Enter.
    static void typeCode(TFrmSCJHbillGL &e, const QString &code)
    {
        QTableView *view = e.grid()->view();
        e.grid()->setCurrentColumn(e.grid()->columnIndex("F_GoodCode"));
        view->setFocus();
        for (QChar c : code) {
            QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : view;
            QTest::keyClick(target, c.toLatin1());
        }
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : view;
        QTest::keyClick(target, Qt::Key_Return);
        QApplication::processEvents();
    }

    int linesOf(const QString &code) { return scalarOf(db(), "SELECT COUNT(*) FROM jhDepotD WHERE F_Code = ?", {code}).toInt(); }
};

} // namespace

TEST_P(PlanEditorTest, a_new_plan_starts_empty_beside_a_plan_numbered_1_and_stores_its_lines_only_at_the_save)
{
    ScriptedPrompts prompts;
    prompts.answerAllMessages(MsgOk);
    // "1" is an ordinary plan number: its line never shows in a new plan.
    storePlan("1", today(), "P1", 5);
    auto e = openEditor();
    ASSERT_EQ(e->dayList().count(), 1);
    e->tbNewClick();
    ASSERT_TRUE(e->inEntry());
    ASSERT_EQ(e->lines().count(), 1);
    EXPECT_TRUE(e->lines().text(0, "F_GoodCode").isEmpty());

    // A code typed in another spelling takes the master's, its texts and quantity 1.
    typeCode(*e, "p2");
    EXPECT_EQ(e->lines().text(0, "F_GoodCode"), QStringLiteral("P2"));
    EXPECT_EQ(e->lines().text(0, "F_GoodName"), QStringLiteral("P2品"));
    EXPECT_DOUBLE_EQ(e->lines().value(0, "F_Amount").toDouble(), 1);
    e->lines().setValue(0, "F_Amount", 12.0);
    e->lines().setValue(0, "F_Price", 2.5);
    EXPECT_DOUBLE_EQ(e->lines().value(0, "F_TotalPrice").toDouble(), 30);
    // Nothing is in the table before the save; cancelling leaves nothing either.
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM jhDepotD").toInt(), 1);
    e->tbCancelClick();
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM jhDepotD").toInt(), 1);
    EXPECT_EQ(linesOf("1"), 1);

    // Entered again and saved under a number with a quote, a percent sign and a backslash.
    const QString number = QStringLiteral("JH'5%\\1");
    e->tbNewClick();
    ASSERT_EQ(e->lines().count(), 1);
    typeCode(*e, "P2");
    e->edtCode->setText(number);
    e->tbSaveClick();
    ASSERT_FALSE(e->inEntry()) << prompts.texts().join('\n').toStdString();
    EXPECT_EQ(linesOf(number), 1);
    EXPECT_EQ(linesOf("1"), 1);
    EXPECT_EQ(e->controller().currentNumber(), number);
    EXPECT_EQ(e->lines().count(), 1);
    EXPECT_EQ(e->dayList().count(), 2);
    EXPECT_EQ(scalarOf(db(), "SELECT F_maker FROM jhDepotM WHERE F_code = ?", {number}).toString(), QStringLiteral("计划员"));
}

TEST_P(PlanEditorTest, a_number_another_plan_has_on_any_day_is_refused_and_entry_goes_on)
{
    ScriptedPrompts prompts;
    prompts.answerAllMessages(MsgOk);
    storePlan("JH-7", today().addDays(-30), "P1", 5);
    auto e = openEditor();
    EXPECT_TRUE(e->dayList().isEmpty()) << "listed by plan date";
    e->tbNewClick();
    typeCode(*e, "P1");
    e->edtCode->setText("JH-7");
    prompts.clear();
    e->tbSaveClick();
    EXPECT_TRUE(e->inEntry());
    EXPECT_TRUE(prompts.texts().contains(QStringLiteral("计划单号不能重复，请检查！"))) << prompts.texts().join('\n').toStdString();
    EXPECT_EQ(linesOf("JH-7"), 1);
    EXPECT_EQ(e->lines().count(), 1) << "the typed line is kept for another number";

    // An empty number is refused before anything is written; another number saves.
    e->edtCode->setText("  ");
    prompts.clear();
    e->tbSaveClick();
    EXPECT_TRUE(prompts.texts().contains(QStringLiteral("计划单号不能为空！")));
    e->edtCode->setText("JH-8");
    e->tbSaveClick();
    EXPECT_FALSE(e->inEntry());
    EXPECT_EQ(linesOf("JH-8"), 1);
}

TEST_P(PlanEditorTest, unknown_codes_are_told_at_enter_and_refused_at_the_save_and_a_change_keeps_the_number)
{
    ScriptedPrompts prompts;
    prompts.answerAllMessages(MsgOk);
    storePlan("JH-9", today(), "P1", 5);
    auto e = openEditor();
    ASSERT_EQ(e->controller().currentNumber(), QStringLiteral("JH-9"));
    ASSERT_TRUE(e->controller().startChange());
    EXPECT_TRUE(e->edtCode->isReadOnly());
    e->actAddExecute();
    typeCode(*e, "NOPE");
    EXPECT_TRUE(prompts.texts().contains(QStringLiteral("该成品编号 \"NOPE\" 不存在，请检查输入？"))) << prompts.texts().join('\n').toStdString();
    prompts.clear();
    e->tbSaveClick();
    EXPECT_TRUE(e->inEntry());
    EXPECT_TRUE(prompts.texts().join('\n').contains(QStringLiteral("“NOPE”在产成品资料中不存在"))) << prompts.texts().join('\n').toStdString();
    // The bad line removed and the first line's quantity changed, the plan saves under its number.
    e->lines().setCurrent(1);
    e->actDelExecute();
    e->lines().setValue(0, "F_Amount", 7.0);
    e->tbSaveClick();
    ASSERT_FALSE(e->inEntry()) << prompts.texts().join('\n').toStdString();
    EXPECT_EQ(linesOf("JH-9"), 1);
    EXPECT_DOUBLE_EQ(scalarOf(db(), "SELECT F_Amount FROM jhDepotD WHERE F_Code = ?", {"JH-9"}).toDouble(), 7);
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM jhDepotM").toInt(), 1);
}

TARVIK_ENGINE_TESTS(PlanEditorTest);
