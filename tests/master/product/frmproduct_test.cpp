/*
 * Tests the product list window TFrmProductGL together with its editor TFrmProductEdit. The editor
 * edits the list window's own BOM RowSet (w.bomLines()), so lines the editor adds or clears show
 * up there at once. When the editor is cancelled or closed, the list gets back the lines of its
 * current product. The setup writes three materials straight into t_goods and saves two products,
 * P1 with M01 and M02 and P2 with M01. The bom helper reads the stored ProductDetail codes of one
 * product, sorted. The tests cover copy, cancel, continuous add, Enter and Tab entry in the BOM
 * grid, delete, rights and how money boxes look.
 */
#include "master/product/frmproductedit.h"
#include "master/product/frmproductgl.h"

#include "data/grid/datagrid.h"
#include "data/rowset.h"
#include "data/session.h"
#include "master/numberbox.h"
#include "master/printers.h"
#include "support/scriptedprompts.h"
#include "support/testdb.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QComboBox>
#include <QLabel>
#include <QTableView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace tarvik;
using namespace tarvik::test;

namespace {

class ProductWindowTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        // All materials have unit 件 and spec 标准, with prices 12.5, 0.1 and 30. The later lookups
        // expect these values in the BOM lines.
        for (const auto &[code, name, price] : {std::tuple{"M01", "松木板", 12.5}, {"M02", "螺丝", 0.1}, {"M03", "油漆", 30.0}})
            ASSERT_TRUE(db().exec("INSERT INTO t_goods (F_code, F_name, F_unit, F_spec, F_price) VALUES (?, ?, '件', '标准', ?)",
                                  {QString::fromUtf8(code), QString::fromUtf8(name), price}).ok());
        addProduct("P1", "餐桌", {{"M01", 4}, {"M02", 16}});
        addProduct("P2", "餐椅", {{"M01", 1}});
    }
    // Each BOM line gets the material code as its name and no price; only code, name and quantity
    // are filled.
    void addProduct(const QString &code, const QString &name, std::initializer_list<std::pair<const char *, double>> lines)
    {
        ProductRecord r;
        r.code = code;
        r.name = name;
        RowSet bom;
        ProductStore::openEmptyBom(bom);
        for (const auto &[c, qty] : lines)
            bom.appendRow({{"F_goodcode", QString::fromUtf8(c)}, {"F_goodName", QString::fromUtf8(c)}, {"F_amount", qty}});
        ASSERT_TRUE(ProductStore(db()).save(ProductEditMode::New, r, bom).ok());
    }
    QStringList bom(const QString &product)
    {
        QStringList out;
        // Sorting by material code makes the comparisons independent of the order in which lines
        // were stored.
        auto q = db().exec("SELECT F_goodcode FROM ProductDetail WHERE F_mainCode = ? ORDER BY F_goodcode", {product});
        while (q->next())
            out << q->value(0).toString();
        return out;
    }
    static QStringList codes(const RowSet &set, const char *field)
    {
        QStringList out;
        for (int i = 0; i < set.count(); ++i)
            out << set.text(i, field);
        return out;
    }
};

} // namespace

// The BOM grid shows the lines of the current product and follows a change of the current row. A
// search that finds no product leaves the BOM set empty but keeps its columns.
TEST_P(ProductWindowTest, bom_grid_follows_the_current_product)
{
    TFrmProductGL w;
    EXPECT_EQ(codes(*w.products(), "F_code"), QStringList({"P1", "P2"}));
    EXPECT_EQ(codes(*w.bomLines(), "F_goodcode"), QStringList({"M01", "M02"}));
    w.products()->setCurrent(1);
    EXPECT_EQ(codes(*w.bomLines(), "F_goodcode"), QStringList({"M01"}));
    w.Edit1->setText("nothing");
    w.ComboBox1->setCurrentIndex(1);
    w.search();
    EXPECT_TRUE(w.bomLines()->isEmpty());
    EXPECT_GT(w.bomLines()->fieldCount(), 0) << "the BOM grid keeps its columns";
}

TEST_P(ProductWindowTest, copy_brings_the_lines_and_the_source_code_is_refused_until_changed)
{
    ScriptedPrompts p;
    TFrmProductGL w;
    {
        // The editor lives in an inner block, so it is destroyed before the checks on the list
        // window below.
        TFrmProductEdit edit(ProductEditMode::Copy, w);
        EXPECT_EQ(edit.windowTitle(), QStringLiteral("产成品(BOM)档案 - 新增"));
        EXPECT_EQ(edit.edtCode->text(), QStringLiteral("P1"));
        EXPECT_FALSE(edit.edtCode->isReadOnly());
        EXPECT_EQ(codes(*w.bomLines(), "F_goodcode"), QStringList({"M01", "M02"}));
        // The copied lines are marked new, so the save inserts them under the new code and P1
        // keeps its own lines.
        EXPECT_TRUE(w.bomLines()->isNew(0));
        EXPECT_FALSE(edit.save());
        // Saving with the source code P1 still in place is refused with the duplicate-code prompt.
        EXPECT_EQ(p.texts(), QStringList({"产品编号重复，请重新输入！"}));
        edit.edtCode->setText("P1-B");
        edit.cbContinue->setChecked(false);
        EXPECT_TRUE(edit.save());
    }
    EXPECT_EQ(bom("P1-B"), QStringList({"M01", "M02"}));
    EXPECT_EQ(bom("P1"), QStringList({"M01", "M02"}));
    EXPECT_EQ(w.products()->text("F_code"), QStringLiteral("P1-B")) << "the list stands on the copy";
    EXPECT_EQ(codes(*w.bomLines(), "F_goodcode"), QStringList({"M01", "M02"}));
}

TEST_P(ProductWindowTest, cancelling_a_new_product_stores_nothing_and_gives_the_list_its_lines_back)
{
    ScriptedPrompts p;
    TFrmProductGL w;
    // With P2 current, the check after the cancel shows that the list gets P2's lines back, not
    // P1's.
    w.products()->setCurrent(1);
    const int before = scalarOf(db(), "SELECT COUNT(*) FROM ProductDetail").toInt();
    {
        TFrmProductEdit edit(ProductEditMode::New, w);
        EXPECT_EQ(codes(*w.bomLines(), "F_goodcode"), QStringList{""}) << "a new BOM starts with an empty line";
        edit.edtCode->setText("P9");
        // appendLine fills the empty starting line instead of adding a second one. The line total
        // is 2 × 30 = 60.
        edit.bomTarget().appendLine({{"F_goodcode", "M03"}, {"F_goodName", "油漆"}, {"F_amount", 2.0}, {"F_price", 30.0}});
        EXPECT_EQ(codes(*w.bomLines(), "F_goodcode"), QStringList{"M03"}) << "the chosen material took the empty line";
        EXPECT_EQ(w.bomLines()->value(0, "F_totalprice").toDouble(), 60.0);
        // Escape rejects the editor; no prompt appears, and neither Product nor ProductDetail
        // gains a row.
        QTest::keyClick(edit.edtName, Qt::Key_Escape);
        EXPECT_EQ(edit.result(), int(QDialog::Rejected));
    }
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM ProductDetail").toInt(), before);
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM Product WHERE F_code = 'P9'").toInt(), 0);
    EXPECT_EQ(codes(*w.bomLines(), "F_goodcode"), QStringList({"M01"})) << "the lines of P2 again";
    EXPECT_TRUE(p.shown.isEmpty());
}

TEST_P(ProductWindowTest, continuous_add_saves_drops_blank_lines_and_starts_an_empty_bom)
{
    ScriptedPrompts p;
    TFrmProductGL w;
    TFrmProductEdit edit(ProductEditMode::New, w);
    // Continuous add is on by default. Before a code is typed, the owner value of the BOM target
    // is empty.
    EXPECT_TRUE(edit.cbContinue->isChecked());
    EXPECT_EQ(edit.bomTarget().ownerValue(), QString());
    edit.edtCode->setText("P3");
    edit.edtName->setText("书桌");
    edit.bomTarget().appendLine({{"F_goodcode", "M01"}, {"F_goodName", "松木板"}, {"F_amount", 3.0}});
    // The blank line appended here is not counted by itemCodes, and the save drops it.
    w.bomLines()->append(); // a blank line left at the end
    EXPECT_EQ(edit.bomTarget().itemCodes(), QStringList({"M01"}));
    EXPECT_TRUE(edit.save());
    // Result 0 means the editor is still open: the code box is cleared, the BOM starts again with
    // one empty line, and the list's lines stay detached until the editor closes.
    EXPECT_EQ(edit.result(), 0) << "stays open for the next product";
    EXPECT_EQ(bom("P3"), QStringList({"M01"}));
    EXPECT_TRUE(edit.edtCode->text().isEmpty());
    EXPECT_EQ(codes(*w.bomLines(), "F_goodcode"), QStringList{""}) << "the next BOM starts with an empty line";
    EXPECT_TRUE(w.linesDetached());

    edit.edtCode->setText("P4");
    edit.bomTarget().appendLine({{"F_goodcode", "M02"}, {"F_goodName", "螺丝"}, {"F_amount", 8.0}});
    edit.cbContinue->setChecked(false);
    EXPECT_TRUE(edit.save());
    EXPECT_EQ(edit.result(), int(QDialog::Accepted));
    EXPECT_EQ(bom("P4"), QStringList({"M02"}));
    EXPECT_EQ(bom("P3"), QStringList({"M01"}));
    // A save with continuous add switched off accepts the editor and gives the list its own lines
    // back.
    EXPECT_FALSE(w.linesDetached());
}

TEST_P(ProductWindowTest, enter_in_the_bom_grid_fills_the_material_and_moves_on)
{
    ScriptedPrompts p;
    TFrmProductGL w;
    TFrmProductEdit edit(ProductEditMode::Change, w);
    edit.show();
    RowSet &lines = *w.bomLines();
    DataGrid *grid = edit.DBGridEh1;
    // The new line is the third, after P1's two lines. Enter on the code cell looks the material
    // up.
    const int row = lines.append();
    lines.setValue(row, "F_goodcode", "NOPE");
    grid->focusField("F_goodcode");
    QTest::keyClick(grid->view(), Qt::Key_Return);
    // An unknown code brings up a prompt, and the cursor stays on the code column.
    EXPECT_EQ(p.texts(), QStringList({"材料 \"NOPE\" 不存在，请检查输入？"}));
    EXPECT_EQ(grid->currentColumn(), 0);

    lines.setValue(row, "F_goodcode", "m03");
    grid->focusField("F_goodcode");
    QTest::keyClick(grid->view(), Qt::Key_Return);
    // The lookup finds "m03" without case and writes the material's own spelling, name and unit.
    // F_mainCode is the product being edited, and the price is 30 because there is no receipt for
    // M03.
    EXPECT_EQ(lines.text(row, "F_goodcode"), QStringLiteral("M03")) << "found without case, in the material's spelling";
    EXPECT_EQ(lines.text(row, "F_goodName"), QStringLiteral("油漆"));
    EXPECT_EQ(lines.text(row, "F_unit"), QStringLiteral("件"));
    EXPECT_EQ(lines.text(row, "F_mainCode"), QStringLiteral("P1"));
    EXPECT_EQ(lines.value(row, "F_price").toDouble(), 30.0) << "no receipt yet: the material's own price";
    EXPECT_EQ(grid->column(grid->currentColumn()).field.toLower(), QStringLiteral("f_amount"));

    p.clear();
    QTest::keyClick(grid->view(), Qt::Key_Return);
    // Enter with a zero quantity brings up a prompt and adds no line: the count stays at 3.
    EXPECT_EQ(p.texts(), QStringList({"对不起，材料数量不能为零！"}));
    EXPECT_EQ(lines.count(), 3);
    lines.setValue(row, "F_amount", 2.0);
    // With quantity 2, Enter adds a fourth line for the next material, puts the cursor back on
    // column 0 and sets the line total to 2 × 30 = 60.
    QTest::keyClick(grid->view(), Qt::Key_Return);
    EXPECT_EQ(lines.count(), 4) << "a new line for the next material";
    EXPECT_EQ(grid->currentColumn(), 0);
    EXPECT_EQ(lines.value(row, "F_totalprice").toDouble(), 60.0);

    EXPECT_TRUE(edit.save());
    // The blank fourth line is not stored, so P1 ends up with three materials.
    EXPECT_EQ(bom("P1"), QStringList({"M01", "M02", "M03"}));
}

namespace {

// Types into the BOM grid's current cell as a user does, then presses `last` (Enter or Tab).
void typeInto(DataGrid *grid, const QString &text, Qt::Key last = Qt::Key_Return)
{
    // Each key goes to the widget that has focus at that moment, or to the grid's view if no
    // widget has focus. processEvents then lets queued work finish before the caller checks. Only
    // characters that survive toLatin1 can be typed this way.
    grid->view()->setFocus();
    for (QChar c : text)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : grid->view(), c.toLatin1());
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : grid->view(), last);
    QApplication::processEvents();
}

} // namespace

TEST_P(ProductWindowTest, a_new_bom_is_typed_into_its_empty_line_by_keyboard)
{
    ScriptedPrompts p;
    TFrmProductGL w;
    TFrmProductEdit edit(ProductEditMode::New, w);
    edit.show();
    // The editor is made the active window so that the key clicks reach the focused widget.
    QApplication::setActiveWindow(&edit);
    edit.edtCode->setText("P5");
    DataGrid *grid = edit.DBGridEh1;
    ASSERT_EQ(w.bomLines()->count(), 1);
    ASSERT_TRUE(grid->focusField("F_goodcode"));
    typeInto(grid, "M03");
    EXPECT_EQ(w.bomLines()->text(0, "F_goodName"), QStringLiteral("油漆"));
    // The quantity 2 followed by Enter adds the second line; the save leaves that line out because
    // it is empty.
    typeInto(grid, "2"); // the quantity, then a new line
    EXPECT_EQ(w.bomLines()->count(), 2);
    edit.cbContinue->setChecked(false);
    ASSERT_TRUE(edit.save()) << p.texts().join('\n').toStdString();
    EXPECT_EQ(bom("P5"), QStringList{"M03"});
    EXPECT_TRUE(p.shown.isEmpty()) << p.texts().join('\n').toStdString();
}

TEST_P(ProductWindowTest, a_mistyped_material_code_takes_the_line_s_texts_away_and_the_save_names_the_line)
{
    ScriptedPrompts p;
    // M01's lines get a name, spec, unit and price, so that their clearing can be seen after the
    // mistyped code.
    ASSERT_TRUE(db().exec("UPDATE ProductDetail SET F_goodName = '松木板', F_spec = 'Q235', F_unit = '件', F_price = 4.14"
                          " WHERE F_goodcode = 'M01'").ok());
    TFrmProductGL w;
    TFrmProductEdit edit(ProductEditMode::Change, w);
    edit.show();
    QApplication::setActiveWindow(&edit);
    RowSet &lines = *w.bomLines();
    DataGrid *grid = edit.DBGridEh1;
    ASSERT_EQ(lines.text(0, "F_goodcode"), QStringLiteral("M01"));
    grid->setCurrentRow(0);
    ASSERT_TRUE(grid->focusField("F_goodcode"));
    typeInto(grid, "L0013");
    EXPECT_EQ(p.texts(), QStringList({"材料 \"L0013\" 不存在，请检查输入？"}));
    // The lookup that fails on L0013 clears all four fields of the line, not only the name.
    for (const char *f : {"F_goodName", "F_spec", "F_unit", "F_price"})
        EXPECT_TRUE(lines.text(0, f).isEmpty()) << f << ": M01's texts and price went with its code";

    p.clear();
    EXPECT_FALSE(edit.save());
    // The save is refused, and the prompt names the line by its 1-based number and by the bad
    // code. Nothing is stored, and the current row goes back to the bad line.
    EXPECT_EQ(p.texts(), QStringList({"第1行的原料编码“L0013”不存在，不能保存！请更正编码或删除此行。"}));
    EXPECT_EQ(bom("P1"), QStringList({"M01", "M02"})) << "nothing stored";
    EXPECT_EQ(grid->currentRow(), 0);

    // Overtyped with a known code and left with Tab, never entered: the save looks it up.
    typeInto(grid, "M03", Qt::Key_Tab);
    // Tab leaves the cell without a lookup, so the name stays empty until the save looks up M03.
    EXPECT_TRUE(lines.text(0, "F_goodName").isEmpty());
    p.clear();
    ASSERT_TRUE(edit.save()) << p.texts().join('\n').toStdString();
    EXPECT_EQ(bom("P1"), QStringList({"M02", "M03"}));
    auto q = db().exec("SELECT F_goodName, F_spec, F_unit, F_amount, F_price FROM ProductDetail WHERE F_mainCode = 'P1'"
                       " AND F_goodcode = 'M03'");
    ASSERT_TRUE(q.ok() && q->next());
    EXPECT_EQ(q->value(0).toString(), QStringLiteral("油漆"));
    EXPECT_EQ(q->value(1).toString(), QStringLiteral("标准"));
    EXPECT_EQ(q->value(2).toString(), QStringLiteral("件"));
    // The quantity stays at P1's original 4 for M01, while the texts and the price of 30 come from
    // M03.
    EXPECT_DOUBLE_EQ(q->value(3).toDouble(), 4) << "the line's quantity stays";
    EXPECT_DOUBLE_EQ(q->value(4).toDouble(), 30) << "M03's own price";
}

TEST_P(ProductWindowTest, delete_asks_and_removes_product_with_its_lines)
{
    ScriptedPrompts p;
    TFrmProductGL w;
    w.show();
    // The answers are used in order: Cancel for the toolbar delete, which removes nothing, then Ok
    // for the Delete key in the grid.
    p.answerMessages({MsgCancel, MsgOk});
    w.tbDel->click();
    EXPECT_EQ(p.texts(), QStringList({"真的要删除当前产品编号为P1产品吗？"}));
    EXPECT_EQ(bom("P1").size(), 2);
    QTest::keyClick(w.DBGridEh1->view(), Qt::Key_Delete);
    EXPECT_EQ(codes(*w.products(), "F_code"), QStringList({"P2"}));
    // P1 and its lines are gone, and the list moves on to P2 and its line.
    EXPECT_EQ(bom("P1"), QStringList());
    EXPECT_EQ(codes(*w.bomLines(), "F_goodcode"), QStringList({"M01"}));
}

TEST_P(ProductWindowTest, rights_gate_new_copy_edit_delete)
{
    ScriptedPrompts p;
    struct Case {
        bool newRight, editRight, delRight;
    } cases[] = {{true, false, false}, {false, true, false}, {false, false, true}};
    for (const auto &k : cases) {
        loginAsSuper();
        LoginContext &c = loginContext();
        c.OperCode = "007";
        c.New = k.newRight;
        c.Edit = k.editRight;
        c.Del = k.delRight;
        TFrmProductGL w;
        EXPECT_EQ(w.tbNew->isEnabled(), k.newRight);
        EXPECT_EQ(w.tbCopy->isEnabled(), k.newRight);
        EXPECT_EQ(w.tbEdit->isEnabled(), k.editRight);
        EXPECT_EQ(w.tbDel->isEnabled(), k.delRight);
    }
    // Building the windows under restricted rights brings up no prompt.
    EXPECT_TRUE(p.shown.isEmpty());
}

TEST_P(ProductWindowTest, without_the_price_right_the_editor_hides_money_and_keeps_it)
{
    ScriptedPrompts p;
    // Stored values with four decimals show whether the editor rounds or drops money it hides.
    ASSERT_TRUE(db().exec("UPDATE Product SET F_price = 12.3456, F_price1 = 10.5, F_amount = 2, F_totalprice = 24.6912 "
                          "WHERE F_code = 'P1'")
                    .ok());
    for (bool right : {true, false}) {
        loginAsSuper();
        loginContext().OperCode = "007";
        loginContext().Price = right;
        TFrmProductGL w;
        TFrmProductEdit edit(ProductEditMode::Change, w);
        ASSERT_EQ(edit.edtCode->text(), QStringLiteral("P1"));
        for (QWidget *box : {static_cast<QWidget *>(edit.cePrice1), static_cast<QWidget *>(edit.cePrice2),
                             static_cast<QWidget *>(edit.cePrice), static_cast<QWidget *>(edit.ceTotalPrice)})
            EXPECT_EQ(box->isVisibleTo(&edit), right) << box->objectName().toStdString();
        for (QLabel *l : edit.priceLabels)
            EXPECT_EQ(l->isVisibleTo(&edit), right) << l->text().toStdString();
        EXPECT_TRUE(edit.rceAmount->isVisibleTo(&edit));
        // The save writes the stored money back unchanged in both runs, including 12.3456, even
        // when the boxes were hidden.
        ASSERT_TRUE(edit.save());
        EXPECT_DOUBLE_EQ(scalarOf(db(), "SELECT F_price FROM Product WHERE F_code = 'P1'").toDouble(), 12.3456);
        EXPECT_DOUBLE_EQ(scalarOf(db(), "SELECT F_price1 FROM Product WHERE F_code = 'P1'").toDouble(), 10.5);
        EXPECT_DOUBLE_EQ(scalarOf(db(), "SELECT F_totalprice FROM Product WHERE F_code = 'P1'").toDouble(), 24.6912);
    }
    EXPECT_TRUE(p.shown.isEmpty());
}

TEST_P(ProductWindowTest, money_boxes_show_the_currency_picture_and_edit_the_plain_number)
{
    ScriptedPrompts p;
    ASSERT_TRUE(db().exec("UPDATE Product SET F_price = 12.3456, F_price1 = -5, F_amount = 100, F_totalprice = 1234.56, "
                          "F_deptUp = 2.5 WHERE F_code = 'P1'")
                    .ok());
    TFrmProductGL w;
    TFrmProductEdit edit(ProductEditMode::Change, w);
    ASSERT_EQ(edit.edtCode->text(), QStringLiteral("P1"));
    // The price box shows four decimals when the value has them, other money boxes show two
    // decimals with the sign in front of ￥ and commas between thousands, and amount and dept-up
    // show plain numbers.
    const std::pair<NumberBox *, const char *> shown[] = {
        {edit.cePrice, "￥12.3456"},  {edit.cePrice1, "-￥5.00"}, {edit.cePrice2, "￥0.00"},
        {edit.ceTotalPrice, "￥1,234.56"}, {edit.rceAmount, "100"},  {edit.rceDeptUp, "2.5"}};
    for (const auto &[box, text] : shown)
        EXPECT_EQ(box->text(), QString::fromUtf8(text)) << box->objectName().toStdString();
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(edit.ceTotalPrice, &in);
    // When the box gets focus, the plain number is shown for editing; when it loses focus, the
    // money picture comes back.
    EXPECT_EQ(edit.ceTotalPrice->text(), QStringLiteral("1234.56")) << "typed without sign and grouping";
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit.ceTotalPrice, &out);
    EXPECT_EQ(edit.ceTotalPrice->text(), QStringLiteral("￥1,234.56"));
    // The editor's image is saved only when TARVIK_MASTER_SHOTS names a folder.
    if (const QByteArray dir = qgetenv("TARVIK_MASTER_SHOTS"); !dir.isEmpty()) {
        edit.show();
        edit.grab().save(QString::fromLocal8Bit(dir) + "/product-editor.png");
    }
}

// Registers this fixture's TEST_P cases through the engine-test macro, in the same way as the
// other files.
TARVIK_ENGINE_TESTS(ProductWindowTest);
