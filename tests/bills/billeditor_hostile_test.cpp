// Both raw-material bill editors against hostile input: numbers that no engine stores alike are
// refused at the cell with a message naming the column, and a save stores only what fits.
#include "billeditorfixture.h"

#include "support/scriptedprompts.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>

using namespace tarvik;
using namespace tarvik::bills;
using namespace tarvik::test;

namespace {

class BillHostileInputTest : public BillEditorFixture {
protected:
    template <typename Editor>
    void enterHostileLines()
    {
        ScriptedPrompts prompts;
        auto e = openEditor<Editor>();
        QTest::keyClick(e->grid()->view(), Qt::Key_A, Qt::ControlModifier);
        ASSERT_TRUE(e->inEntry());
        ASSERT_TRUE(e->grid()->focusField("F_GoodCode"));
        typeCell(*e, "G2");
        ASSERT_EQ(currentField(*e).toLower(), QStringLiteral("f_amount"));

        // "nan" is not taken by a number cell: the line is still without a quantity.
        typeCell(*e, "nan");
        EXPECT_EQ(prompts.texts(), QStringList({"对不起，货品数量不能为零！"}));
        EXPECT_TRUE(e->lines().value(0, "F_Amount").isNull());

        // A quantity beyond the stored range is refused, naming the column; the cell keeps it for a correction.
        prompts.clear();
        typeCell(*e, "1e15");
        ASSERT_EQ(prompts.shown.size(), 1);
        EXPECT_EQ(prompts.shown[0].text,
                  QStringLiteral("“数量”的值“1e15”超出范围，只能填写 -99,999,999,999.9999 到 99,999,999,999.9999 之间的数！"));
        EXPECT_TRUE(e->grid()->isEditing());
        EXPECT_TRUE(e->lines().value(0, "F_Amount").isNull());
        // Ctrl+S meanwhile saves nothing.
        prompts.clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(e->inEntry());
        EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM DepotM").toInt(), 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);

        typeCell(*e, "4");
        ASSERT_EQ(e->lines().count(), 2);
        // The price of the first line: 10^11 is one too many.
        e->grid()->setCurrentRow(0);
        ASSERT_TRUE(e->grid()->focusField("F_Price"));
        prompts.clear();
        typeCell(*e, "100000000000");
        ASSERT_EQ(prompts.shown.size(), 1);
        EXPECT_TRUE(prompts.shown[0].text.startsWith(QStringLiteral("“单价”的值“100000000000”超出范围")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ASSERT_TRUE(e->grid()->focusField("F_Price"));
        typeCell(*e, "99999999999.9999");

        // A NUL pasted into a text cell goes at once.
        ASSERT_TRUE(e->grid()->focusField("F_Mem"));
        e->grid()->editCurrentCell();
        auto *cell = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_NE(cell, nullptr);
        QApplication::clipboard()->setText(QStringLiteral("急") + QChar(0) + QStringLiteral("件"));
        cell->paste();
        QTest::keyClick(cell, Qt::Key_Return);

        // Each number fits, quantity × price does not: the save is refused, naming the line and the column.
        prompts.clear();
        QTest::keyClick(e->grid()->view(), Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(e->inEntry());
        ASSERT_EQ(prompts.shown.size(), 1);
        EXPECT_TRUE(prompts.shown[0].text.startsWith(QStringLiteral("第 1 行：“金额”"))) << prompts.shown[0].text.toStdString();
        EXPECT_EQ(prompts.shown[0].kind, MsgWarning);
        EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM DepotM").toInt(), 0);

        prompts.clear();
        ASSERT_TRUE(e->grid()->focusField("F_Price"));
        typeCell(*e, "2.5");
        QTest::keyClick(e->grid()->view(), Qt::Key_S, Qt::ControlModifier);
        ASSERT_FALSE(e->inEntry()) << prompts.texts().join('\n').toStdString();
        EXPECT_DOUBLE_EQ(scalarOf(db(), "SELECT F_amount FROM DepotD").toDouble(), 4.0);
        EXPECT_DOUBLE_EQ(scalarOf(db(), "SELECT F_price FROM DepotD").toDouble(), 2.5);
        EXPECT_DOUBLE_EQ(scalarOf(db(), "SELECT F_TotalPrice FROM DepotD").toDouble(), 10.0);
        EXPECT_EQ(scalarOf(db(), "SELECT F_Mem FROM DepotD").toString(), QStringLiteral("急件"));
    }
};

} // namespace

TEST_P(BillHostileInputTest, the_receipt_editor_refuses_hostile_numbers_at_the_cell)
{
    enterHostileLines<TfrmInGoodDeptGL>();
}

TEST_P(BillHostileInputTest, the_issue_editor_refuses_hostile_numbers_at_the_cell)
{
    enterHostileLines<TfrmOutGoodDeptGL>();
}

TARVIK_ENGINE_TESTS(BillHostileInputTest);
