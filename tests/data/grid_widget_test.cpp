/*
 * Drives a DataGrid on screen over an in-memory RowSet of bill lines, checking what it shows and
 * how it reacts to the row set, the keyboard, the mouse and its header. The fixture fills three
 * rows and six columns with display and footer formats before each test, so the formatted texts
 * and footer sums below trace back to those numbers. key and type send input to whichever widget
 * has the focus, so an editor opened by the first key receives the rest. A last test reads the
 * drawn pixels to check that cut text stays on one baseline.
 */
#include "data/grid/datagrid.h"
#include "data/grid/rowsetmodel.h"
#include "data/rowset.h"
#include "support/testdb.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QComboBox>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace tarvik;

namespace {

// A bill line grid over an in-memory RowSet, shown offscreen.
class DataGridTest : public ::testing::Test {
protected:
    // Rows: G001 is 10 × 1.5 = 15, G002 is −2 × 0.25 = −0.5, and G003 is 1000.5 × 2 = 2001. The
    // amount footer therefore sums to 1008.5 and the total footer to 2015.5.
    void SetUp() override
    {
        lines.setFields({"F_GoodCode", "F_GoodName", "F_Amount", "F_Price", "F_TotalPrice", "F_Mem"});
        add("G001", "螺丝", 10, 1.5);
        add("G002", "螺母", -2, 0.25);
        add("G003", "垫片", 1000.5, 2);
        GridColumn code("F_GoodCode", "原料编码", 80);
        code.footerKind = FooterKind::Text;
        code.footerValue = "合  计";
        GridColumn name("F_GoodName", "原料名称", 100);
        name.editButton = true;
        GridColumn amount("F_Amount", "数量", 70);
        // Text after ';' is the format for negative values. ',' asks for group separators, and '#'
        // places show only when not zero, so 1000.5 shows as 1,000.5 and −2 as -2.
        amount.displayFormat = ",0.##;-,0.##";
        amount.footerKind = FooterKind::Sum;
        // The footer format has no ',', so the amount sum shows as 1008.5 without a separator.
        amount.footerFormat = "0.##";
        GridColumn price("F_Price", "单价", 80);
        // 0.00## keeps at least two and at most four decimals: 1.5 shows as ￥1.50 and 0.25 as
        // ￥0.25.
        price.displayFormat = "￥,0.00##;-￥,0.00##";
        GridColumn total("F_TotalPrice", "金额", 90);
        total.displayFormat = "￥,0.00;-￥,0.00";
        total.footerKind = FooterKind::Sum;
        total.footerFormat = "￥,0.00##;-￥,0.00##";
        GridColumn mem("F_Mem", "备注", 80);
        grid.setColumns({code, name, amount, price, total, mem});
        grid.setRowSet(&lines);
        grid.resize(560, 200);
        grid.show();
        // The geometry and mouse clicks in the tests need the window actually shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }
    // Appends one line. F_TotalPrice is computed here, not by the grid, and F_Mem stays empty.
    void add(const QString &code, const QString &name, double amount, double price)
    {
        const int r = lines.append();
        lines.setValue(r, "F_GoodCode", code);
        lines.setValue(r, "F_GoodName", name);
        lines.setValue(r, "F_Amount", amount);
        lines.setValue(r, "F_Price", price);
        lines.setValue(r, "F_TotalPrice", amount * price);
    }
    QTableView *view() { return grid.view(); }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // An open editor holds the focus, so keys go to it; otherwise they go to the view.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : view();
        QTest::keyClick(target, Qt::Key(k), mods);
    }
    void type(const QString &text)
    {
        // One key at a time: the first key opens the editor, which then has the focus.
        for (QChar c : text) {
            QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : view();
            QTest::keyClicks(target, QString(c));
        }
    }

    RowSet lines;
    DataGrid grid;
};

} // namespace

TEST_F(DataGridTest, shows_formatted_cells_and_footers)
{
    EXPECT_EQ(grid.displayText(2, 2), "1,000.5");
    EXPECT_EQ(grid.displayText(1, 2), "-2");
    EXPECT_EQ(grid.displayText(1, 3), "￥0.25");
    EXPECT_EQ(grid.displayText(2, 4), "￥2,001.00");
    EXPECT_EQ(grid.footerText(0), "合  计");
    // The footer of column 2 is the amount sum 10 − 2 + 1000.5, in the footer's 0.## format.
    EXPECT_EQ(grid.footerText(2), "1008.5");
    EXPECT_EQ(grid.footerText(4), "￥2,015.50");
    EXPECT_DOUBLE_EQ(grid.footerValue("f_totalprice"), 2015.5);
    EXPECT_EQ(grid.shownTitles(), QStringList({"原料编码", "原料名称", "数量", "单价", "金额", "备注"}));
    grid.setColumnVisible(5, false);
    // With F_Mem hidden, shownRows and shownFooters leave it out, and columns without a footer
    // kind give an empty footer text.
    EXPECT_EQ(grid.shownRows().value(0), QStringList({"G001", "螺丝", "10", "￥1.50", "￥15.00"}));
    EXPECT_EQ(grid.shownFooters(), QStringList({"合  计", "", "1008.5", "", "￥2,015.50"}));
    // Header titles are centred, while the cells of number columns align right.
    EXPECT_EQ(grid.model()->headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::Alignment(Qt::AlignCenter));
    EXPECT_TRUE(grid.cellAlignment(2) & Qt::AlignRight) << "numbers line up on the right by default";
}

TEST_F(DataGridTest, follows_the_rowset_and_its_current_row_both_ways)
{
    // Counts currentRowChanged; the moves below must emit it at least twice.
    QSignalSpy rowChanged(&grid, &DataGrid::currentRowChanged);
    lines.setCurrent(0);
    EXPECT_EQ(view()->currentIndex().row(), 0);
    lines.setCurrent(2);
    EXPECT_EQ(view()->currentIndex().row(), 2);
    // Setting the view's current index moves the row set's current row in turn.
    view()->setCurrentIndex(grid.model()->index(1, 3));
    EXPECT_EQ(lines.current(), 1);
    EXPECT_EQ(grid.currentColumn(), 3);
    EXPECT_GE(rowChanged.count(), 2);

    // The sums trace from 1008.5: appending 5 gives 1013.5, raising row 0's amount from 10 to 20
    // gives 1023.5, and removing the appended row gives 1018.5.
    add("G004", "新", 5, 3); // appended rows show and become current
    EXPECT_EQ(grid.rowCount(), 4);
    EXPECT_EQ(view()->currentIndex().row(), 3);
    EXPECT_EQ(grid.footerText(2), "1013.5") << "sums follow appended rows";
    lines.setValue(0, "F_Amount", 20.0);
    EXPECT_EQ(grid.footerText(2), "1023.5") << "and changed values";
    lines.remove(3);
    EXPECT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(grid.footerText(2), "1018.5") << "and removed rows";
    lines.cancelUpdates(); // everything was appended: nothing stays
    EXPECT_EQ(grid.rowCount(), 0);
    EXPECT_EQ(grid.footerText(2), "0");
}

TEST_F(DataGridTest, keyboard_editing_typing_enter_and_escape)
{
    // The grid starts read-only, so editing is switched on first.
    grid.setReadOnly(false);
    view()->setFocus();
    lines.setCurrent(0);
    // Column 2 is F_Amount, a number column.
    grid.setCurrentColumn(2);

    // Typing starts editing; Enter posts the number and moves to the next column.
    type("12.5");
    ASSERT_TRUE(grid.isEditing());
    key(Qt::Key_Return);
    EXPECT_FALSE(grid.isEditing());
    EXPECT_EQ(lines.value(0, "F_Amount").metaType().id(), QMetaType::Double) << "numbers are edited as numbers";
    EXPECT_DOUBLE_EQ(lines.value(0, "F_Amount").toDouble(), 12.5);
    // Enter also moved to column 3, F_Price, where the next edits go.
    EXPECT_EQ(grid.currentColumn(), 3);

    // Esc drops the cell being edited.
    type("9");
    ASSERT_TRUE(grid.isEditing());
    key(Qt::Key_Escape);
    EXPECT_FALSE(grid.isEditing());
    EXPECT_DOUBLE_EQ(lines.value(0, "F_Price").toDouble(), 1.5);

    // Letters do not go into a number.
    type("x");
    key(Qt::Key_Return);
    // After a letter and Enter, the stored price is still 1.5.
    EXPECT_DOUBLE_EQ(lines.value(0, "F_Price").toDouble(), 1.5);

    // Enter on the last visible column wraps to the first column of the next row.
    grid.setColumnVisible(5, false);
    // Column 4 is now the last visible column.
    grid.setCurrentColumn(4);
    key(Qt::Key_Return);
    EXPECT_EQ(lines.current(), 1);
    EXPECT_EQ(grid.currentColumn(), 0);

    // Text columns take text.
    type("G9");
    key(Qt::Key_Return);
    // This is row 1's code, the row the wrap made current.
    EXPECT_EQ(lines.text(1, "F_GoodCode"), "G9");
}

TEST_F(DataGridTest, enter_handler_runs_first_and_may_take_over)
{
    grid.setReadOnly(false);
    view()->setFocus();
    lines.setCurrent(0);
    grid.setCurrentColumn(0);
    QList<QPair<int, int>> seen;
    QString valueSeen;
    bool takeOver = true;
    // The handler receives the row, the column and a flag. Setting the flag stops the grid's own
    // move after Enter.
    QObject::connect(&grid, &DataGrid::enterPressed, &grid, [&](int row, int col, bool *handled) {
        seen << qMakePair(row, col);
        valueSeen = lines.text(row, "F_GoodCode"); // the edited cell is posted before the handler runs
        if (takeOver) {
            grid.setCurrentColumn(2);
            *handled = true;
        }
    });
    type("X1");
    // Key_Enter, the keypad key, is handled like Return here.
    key(Qt::Key_Enter);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0], qMakePair(0, 0));
    EXPECT_EQ(valueSeen, "X1");
    // The handler's column 2 stands because the handler set handled.
    EXPECT_EQ(grid.currentColumn(), 2);
    takeOver = false;
    key(Qt::Key_Enter);
    // With handled left false, the grid moves on from column 2 to 3 as usual.
    EXPECT_EQ(grid.currentColumn(), 3);

    // Screen shortcuts see every key first; a key they accept goes no further.
    QObject::connect(&grid, &DataGrid::keyPressed, &grid, [](QKeyEvent *e) {
        if (e->key() == Qt::Key_Return)
            e->accept();
    });
    key(Qt::Key_Return);
    // The accepted Return never reached the Enter handling: the handler count stays at 2 and the
    // column stays at 3.
    EXPECT_EQ(seen.size(), 2);
    EXPECT_EQ(grid.currentColumn(), 3);
}

TEST_F(DataGridTest, read_only_columns_and_grid_refuse_edits)
{
    type("5");
    EXPECT_FALSE(grid.isEditing()) << "a read-only grid is for browsing";
    grid.setReadOnly(false);
    grid.setColumnReadOnly(2, true);
    view()->setFocus();
    grid.setCurrentColumn(2);
    type("5");
    EXPECT_FALSE(grid.isEditing());
    // The model also refuses a direct setData on a read-only column, not only keyboard editing.
    EXPECT_FALSE(grid.model()->setData(grid.model()->index(0, 2), 5.0));
    EXPECT_DOUBLE_EQ(lines.value(0, "F_Amount").toDouble(), 10);
}

TEST_F(DataGridTest, edit_button_and_pick_list)
{
    QSignalSpy clicked(&grid, &DataGrid::editButtonClicked);
    const QRect cell = view()->visualRect(grid.model()->index(1, 1));
    // Clicks 4 pixels inside the right edge of row 1's F_GoodName cell, the column with an edit
    // button. The signal carries the row and the field name, and the click also makes row 1
    // current.
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 4, cell.center().y()));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked[0][0].toInt(), 1);
    EXPECT_EQ(clicked[0][1].toString(), "F_GoodName");
    EXPECT_EQ(lines.current(), 1);

    // The button works from the keyboard too (Ctrl+Enter), also while editing.
    grid.setReadOnly(false);
    view()->setFocus();
    grid.setCurrentColumn(1);
    // Column 1 is F_GoodName; Ctrl+Return emits the same signal a second time.
    key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(clicked.count(), 2);

    grid.setColumnPickList(5, {"急件", "样品"});
    grid.setCurrentColumn(5);
    // A column with a pick list edits in a combo box, which then takes the focus.
    grid.editCurrentCell();
    auto *combo = qobject_cast<QComboBox *>(QApplication::focusWidget());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 2);
    combo->setCurrentIndex(1);
    key(Qt::Key_Return);
    // Row 1 is still current from the click, so the chosen item lands in its F_Mem.
    EXPECT_EQ(lines.text(1, "F_Mem"), "样品");
}

TEST_F(DataGridTest, title_moves_and_resizes_update_the_columns)
{
    QSignalSpy titles(&grid, &DataGrid::titleClicked);
    QHeaderView *h = grid.header();
    // Moving section 4 to visual position 0 reorders the grid's own columns. The header is then
    // back in logical order, so the visual index and the column index agree again.
    h->moveSection(4, 0);
    EXPECT_EQ(grid.column(0).field, "F_TotalPrice") << "dragging a title moves the column";
    EXPECT_EQ(h->visualIndex(0), 0);
    // Field lookup ignores case, and F_GoodCode has moved from index 0 to 1.
    EXPECT_EQ(grid.columnIndex("f_goodcode"), 1);
    h->resizeSection(1, 133);
    EXPECT_EQ(grid.column(1).width, 133);
    // A small rectangle 5 pixels into the title of column 2, clicked at its centre.
    const QRect title(h->sectionViewportPosition(2) + 5, 5, 10, 10);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, title.center());
    ASSERT_EQ(titles.count(), 1);
    EXPECT_EQ(titles[0][0].toInt(), 2);
}

TEST_F(DataGridTest, multi_selection_and_cell_styles)
{
    grid.setMultiSelect(true);
    view()->selectionModel()->select(grid.model()->index(0, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view()->selectionModel()->select(grid.model()->index(2, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // selectedRows lists row numbers, not cells.
    EXPECT_EQ(grid.selectedRows(), QList<int>({0, 2}));
    view()->selectAll();
    ASSERT_GT(grid.rowCount(), 2);
    EXPECT_EQ(grid.selectedRows().size(), grid.rowCount()) << "every row once";
    EXPECT_EQ(grid.selectedRows().last(), grid.rowCount() - 1);
    view()->clearSelection();
    view()->selectionModel()->select(grid.model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view()->selectionModel()->select(grid.model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(grid.selectedRows(), QList<int>({0, 2})) << "ascending whatever the order of selecting";

    int calls = 0;
    // The style function receives row and column. Returning a default CellStyle leaves
    // ForegroundRole unset, as row 0 shows.
    grid.setCellStyle([&](int row, int) {
        ++calls;
        return lines.value(row, "F_Amount").toDouble() < 0 ? CellStyle::redOnButtonFace() : CellStyle{};
    });
    // Row 1 has amount −2, so its cells are drawn red.
    EXPECT_EQ(grid.model()->data(grid.model()->index(1, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_FALSE(grid.model()->data(grid.model()->index(0, 0), Qt::ForegroundRole).isValid());
    EXPECT_GT(calls, 0);
}

// Not a check: writes a picture of the grid for a person to look at.
TEST_F(DataGridTest, picture_for_review)
{
    // The same red style as above plus a sort marker on the first title, so the picture shows
    // both.
    grid.setCellStyle([this](int row, int) {
        return lines.value(row, "F_Amount").toDouble() < 0 ? CellStyle::redOnButtonFace() : CellStyle{};
    });
    grid.setColumnSortMarker(0, SortMarker::Up);
    // Lets pending paints finish before grabbing.
    QApplication::processEvents();
    const QString out = qEnvironmentVariable("TARVIK_GRID_PNG");
    // Skipped unless TARVIK_GRID_PNG names the file to write.
    if (out.isEmpty())
        GTEST_SKIP() << "set TARVIK_GRID_PNG to write the picture";
    EXPECT_TRUE(grid.grab().save(out));
}

// The text of a cell as drawn: the rows of the cell's picture that hold ink, as offsets from the cell's top.
namespace {
// The background colour is sampled 2 pixels inside the cell's right edge at mid-height, where cut
// text leaves no ink. Each scan line stops 4 pixels short of the right edge. A line counts once,
// at its first pixel more than 80 grey levels darker than that background.
QList<int> inkRows(const QImage &picture, const QRect &cell)
{
    const QRgb background = picture.pixel(cell.right() - 2, cell.center().y());
    QList<int> rows;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x < cell.right() - 4; ++x)
            if (qGray(picture.pixel(x, y)) < qGray(background) - 80) {
                rows << y - cell.top();
                break;
            }
    return rows;
}
} // namespace

TEST(GridDrawing, a_cut_text_stays_on_the_baseline_of_the_row)
{
    // The program's grid font: Chinese characters come from another, taller font than the letters.
    QFont font(QStringLiteral("宋体"));
    // A fixed pixel size keeps the row height and text position the same whatever the screen
    // resolution.
    font.setPixelSize(14);
    RowSet lines;
    lines.setFields({"F_Spec"});
    // Texts longer than the column, as specifications often are (the cell shows them cut with
    // "…"); the third hides Chinese characters behind the cut.
    for (const char *spec : {"当前行", "RVV 2-0.75 1.8m plug", "RVV 2×0.75 1.8米 带插头", "RVV Φ20 450V"}) {
        const int r = lines.append();
        lines.setValue(r, "F_Spec", QString::fromUtf8(spec));
    }
    DataGrid grid;
    grid.setFont(font);
    grid.setColumns({GridColumn("F_Spec", "规格", 90)});
    grid.setRowSet(&lines);
    grid.resize(220, 160);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    // Row 0 becomes current and is drawn highlighted, which is why only rows 1 to 3 are compared.
    grid.setCurrentRow(0);
    QApplication::processEvents();
    // Only the viewport is grabbed, so the view's visualRect coordinates apply to the picture
    // directly.
    const QImage picture = grid.view()->viewport()->grab().toImage();
    // "RVV 2" is drawn alike in every row: its ink sits on the same lines of each cell.
    auto prefix = [&](int row) {
        QRect cell = grid.view()->visualRect(grid.view()->model()->index(row, 0));
        // Only the width of "RVV " plus 4 pixels is scanned, where rows 1 to 3 draw the same
        // letters.
        cell.setWidth(QFontMetrics(font).horizontalAdvance(QStringLiteral("RVV ")) + 4);
        return inkRows(picture, cell);
    };
    const QList<int> plain = prefix(1);
    ASSERT_FALSE(plain.isEmpty());
    // Row 2 has Chinese characters past the cut and row 3 has a Φ; neither may shift the letters
    // up or down.
    EXPECT_EQ(prefix(2), plain);
    EXPECT_EQ(prefix(3), plain);
}
