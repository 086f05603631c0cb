// Hostile input at the fields: number cells of a grid take finite numbers within the stored range
// only, and every text box loses the control characters no database text holds, with a message
// naming the field.
#include "data/grid/datagrid.h"
#include "data/rowset.h"
#include "support/scriptedprompts.h"
#include "support/testdb.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>

using namespace tarvik;
using namespace tarvik::test;

namespace {

class InputFieldsTest : public EngineTest {
protected:
    // The lines of a new bill: no row yet, so only the statement tells which columns hold numbers.
    void openEmptyLines(DataGrid &grid)
    {
        ASSERT_TRUE(lines.open(db(), "SELECT * FROM DepotD WHERE 1 = 0").ok());
        grid.setColumns({GridColumn("F_GoodCode", "原料编码"), GridColumn("F_Amount", "数  量"),
                         GridColumn("F_Price", "单价"), GridColumn("F_Mem", "备注")});
        grid.setRowSet(&lines);
        grid.setReadOnly(false);
        grid.resize(500, 200);
        grid.show();
        QApplication::setActiveWindow(&grid);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        lines.append();
        grid.view()->setFocus();
    }
    static void type(DataGrid &grid, const QString &text)
    {
        for (QChar c : text) {
            QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : grid.view();
            QTest::keyClicks(target, QString(c));
        }
    }
    static void key(DataGrid &grid, int k)
    {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : grid.view();
        QTest::keyClick(target, Qt::Key(k));
    }
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    RowSet lines;
};

} // namespace

TEST_P(InputFieldsTest, number_cells_of_a_new_line_take_finite_numbers_within_the_stored_range_only)
{
    ScriptedPrompts prompts;
    DataGrid grid;
    openEmptyLines(grid);
    grid.setCurrentColumn(1);

    // Letters are not taken: "nan" and "inf" cannot be typed into a number.
    type(grid, "nan");
    key(grid, Qt::Key_Return);
    EXPECT_TRUE(lines.value(0, "F_Amount").isNull());
    grid.setCurrentColumn(1);
    type(grid, "-inf");
    key(grid, Qt::Key_Escape);

    // A number beyond the range is refused at the cell, naming the column; the editor stays open.
    type(grid, "1e15");
    key(grid, Qt::Key_Return);
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].kind, MsgWarning);
    EXPECT_TRUE(prompts.shown[0].text.contains(QStringLiteral("“数量”"))) << prompts.shown[0].text.toStdString();
    EXPECT_TRUE(prompts.shown[0].text.contains(QStringLiteral("99,999,999,999.9999")));
    EXPECT_TRUE(grid.isEditing());
    EXPECT_TRUE(lines.value(0, "F_Amount").isNull());
    // Saving meanwhile posts nothing: the cell is corrected first.
    EXPECT_FALSE(grid.commitEdit());
    EXPECT_TRUE(grid.isEditing());
    EXPECT_TRUE(lines.value(0, "F_Amount").isNull());
    key(grid, Qt::Key_Escape);

    // Leaving the cell with a click posts nothing either, and says why once it has settled.
    prompts.clear();
    grid.setCurrentColumn(2);
    type(grid, "100000000000");
    ASSERT_TRUE(grid.isEditing());
    grid.view()->setCurrentIndex(grid.view()->model()->index(0, 0));
    settle();
    EXPECT_TRUE(lines.value(0, "F_Price").isNull());
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_TRUE(prompts.shown[0].text.contains(QStringLiteral("“单价”")));

    // What fits is taken as the number typed.
    prompts.clear();
    grid.setCurrentColumn(1);
    type(grid, "99999999999.9999");
    key(grid, Qt::Key_Return);
    EXPECT_EQ(lines.value(0, "F_Amount").metaType().id(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(lines.value(0, "F_Amount").toDouble(), 99999999999.9999);
    grid.setCurrentColumn(2);
    type(grid, "2.5e3");
    key(grid, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(lines.value(0, "F_Price").toDouble(), 2500.0);
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_P(InputFieldsTest, text_boxes_and_text_cells_lose_control_characters_with_a_message_naming_the_field)
{
    ScriptedPrompts prompts;
    QWidget window;
    auto *layout = new QGridLayout(&window);
    auto *name = new QLineEdit(&window);
    auto *nameLabel = new QLabel(QStringLiteral("原料名称："), &window);
    nameLabel->setBuddy(name);
    auto *memo = new QPlainTextEdit(&window);
    auto *memoLabel = new QLabel(QStringLiteral("备    注："), &window);
    memoLabel->setBuddy(memo);
    layout->addWidget(nameLabel, 0, 0);
    layout->addWidget(name, 0, 1);
    layout->addWidget(memoLabel, 1, 0);
    layout->addWidget(memo, 1, 1);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // A pasted NUL goes, in a one-line box a line break becomes a space.
    name->setFocus();
    QApplication::clipboard()->setText(QStringLiteral("圆钢") + QChar(0) + QStringLiteral("Q235\r\n"));
    name->paste();
    EXPECT_EQ(name->text(), QStringLiteral("圆钢Q235 "));
    settle();
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_TRUE(prompts.shown[0].text.contains(QStringLiteral("“原料名称”"))) << prompts.shown[0].text.toStdString();

    // A memo keeps its tabs and lines.
    prompts.clear();
    memo->setFocus();
    QApplication::clipboard()->setText(QStringLiteral("第一行\t甲\n第二行") + QChar(0x01) + QChar(0));
    memo->paste();
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("第一行\t甲\n第二行"));
    settle();
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_TRUE(prompts.shown[0].text.contains(QStringLiteral("“备注”")));

    // Line breaks alone are no loss worth a message.
    prompts.clear();
    name->clear();
    QApplication::clipboard()->setText(QStringLiteral("YL0001\r\n"));
    name->paste();
    settle();
    EXPECT_EQ(name->text(), QStringLiteral("YL0001 "));
    EXPECT_TRUE(prompts.shown.isEmpty());

    // A text cell of a grid alike, named by its column title.
    DataGrid grid;
    openEmptyLines(grid);
    grid.setCurrentColumn(3);
    grid.editCurrentCell();
    auto *cell = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(cell, nullptr);
    QApplication::clipboard()->setText(QStringLiteral("A") + QChar(0) + QStringLiteral("B"));
    cell->paste();
    key(grid, Qt::Key_Return);
    EXPECT_EQ(lines.text(0, "F_Mem"), QStringLiteral("AB"));
    settle();
    ASSERT_FALSE(prompts.shown.isEmpty());
    EXPECT_TRUE(prompts.shown.last().text.contains(QStringLiteral("“备注”")));
}

TARVIK_ENGINE_TESTS(InputFieldsTest);
