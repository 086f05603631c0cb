/*
 * Tests the partner management window TfrmCltMan, using the same seed as the chooser tests: three
 * customers (one stopped), one supplier and two salesmen. open() returns one window for both
 * kinds, and switching kind reloads the title, the grid layout and the rows. The stopped tick, the
 * salesman side list and the text search combine as filters. The New and Delete rights gate both
 * the toolbar buttons and the Delete key, and deleting asks first. The editor opens on the current
 * row, and after a save the list shows the change and stands on the saved partner.
 */
#include "master/clt/frmcltman.h"

#include "data/grid/datagrid.h"
#include "data/rowset.h"
#include "data/session.h"
#include "master/clt/frmcltedit.h"
#include "master/printers.h"
#include "support/scriptedprompts.h"
#include "support/testdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

using namespace tarvik;
using namespace tarvik::test;

namespace {

class CltManTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        add(PartnerKind::Customer, "K01", "宏达家具城", "张三");
        add(PartnerKind::Customer, "K02", "美家商贸", "李四");
        add(PartnerKind::Customer, "K03", "宏远商行", "张三", true);
        add(PartnerKind::Supplier, "S01", "华东木业", "张三");
        ASSERT_TRUE(db().exec("INSERT INTO t_code (F_type, F_name) VALUES ('empname', '张三'), ('empname', '李四')").ok());
    }
    void add(PartnerKind kind, const QString &code, const QString &name, const QString &salesman, bool stopped = false)
    {
        PartnerRecord r;
        r.code = code;
        r.name = name;
        r.empName = salesman;
        r.useFlag = stopped;
        ASSERT_TRUE(PartnerStore(db()).save(kind, PartnerEditMode::New, r).ok());
    }
    // Lists F_Code of every row in partners(), in row order.
    static QStringList codes(const TfrmCltMan &w)
    {
        QStringList out;
        for (int i = 0; i < w.partners()->count(); ++i)
            out << w.partners()->text(i, "F_Code");
        return out;
    }
    // Finds the side-list row whose column 1 holds the text and emits cellClicked as a click
    // would. If no row matches, FAIL ends the test.
    static void chooseSide(TfrmCltMan &w, const QString &name)
    {
        for (int r = 0; r < w.sideList->vleList->rowCount(); ++r)
            if (w.sideList->vleList->item(r, 1)->text() == name) {
                w.sideList->vleList->setCurrentCell(r, 1);
                emit w.sideList->vleList->cellClicked(r, 1);
                return;
            }
        FAIL() << "no side list row " << name.toStdString();
    }
};

} // namespace

TEST_P(CltManTest, switching_from_customers_to_suppliers_reloads_the_layout_and_rows)
{
    // The supplier layout's name caption is changed in cfg_Grid before opening. The caption check
    // after the switch therefore proves the supman layout is read from that table.
    ASSERT_TRUE(db().exec("UPDATE cfg_Grid SET F_caption = '供应商名称' WHERE F_name = 'supman' AND F_fieldname = 'F_Name'").ok());
    TfrmCltMan *w = TfrmCltMan::open(PartnerKind::Customer);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("客户资料管理"));
    EXPECT_EQ(codes(*w), QStringList({"K01", "K02"}));
    const int name = w->grid->columnIndex("F_Name");
    EXPECT_EQ(w->grid->column(name).title, QStringLiteral("名称"));
    // The count covers only the two active customers; the stopped K03 is hidden.
    EXPECT_EQ(w->lblCount->text(), QStringLiteral("记录数：2"));

    // Opening for the other kind reconfigures the existing window instead of creating a second
    // one.
    TfrmCltMan *again = TfrmCltMan::open(PartnerKind::Supplier);
    EXPECT_EQ(again, w) << "one window serves both kinds";
    EXPECT_EQ(w->windowTitle(), QStringLiteral("供应商资料管理"));
    EXPECT_EQ(w->layoutName(), QStringLiteral("supman"));
    EXPECT_EQ(codes(*w), QStringList({"S01"}));
    EXPECT_EQ(w->grid->column(w->grid->columnIndex("F_Name")).title, QStringLiteral("供应商名称"));
    w->close();
    QApplication::processEvents();
}

TEST_P(CltManTest, stopped_partners_only_with_the_tick_and_side_list_combines_with_search)
{
    TfrmCltMan w;
    w.setKind(PartnerKind::Customer);
    w.search();
    EXPECT_EQ(codes(w), QStringList({"K01", "K02"}));
    // Clicking the tick reruns the search with stopped partners included. K03 comes last, and only
    // its row has a text colour set.
    w.cbStopped->click();
    EXPECT_EQ(codes(w), QStringList({"K01", "K02", "K03"}));
    EXPECT_TRUE(w.grid->cellStyle(2, 0).text.isValid()) << "a stopped partner is drawn red";
    EXPECT_FALSE(w.grid->cellStyle(0, 0).text.isValid());

    // The salesman filter keeps both the active and the stopped row of that salesman.
    chooseSide(w, "张三");
    EXPECT_EQ(codes(w), QStringList({"K01", "K03"}));
    // Index 1 picks a search field in which the typed text matches only K03. Return runs the
    // search, which also keeps the salesman filter.
    w.ComboBox1->setCurrentIndex(1);
    w.Edit1->setText("宏远");
    QTest::keyClick(w.Edit1, Qt::Key_Return);
    EXPECT_EQ(codes(w), QStringList({"K03"}));
    // The side list's all entry drops the salesman filter, but the text search stays, so K03 is
    // still the only row.
    chooseSide(w, "全部");
    EXPECT_EQ(codes(w), QStringList({"K03"}));
}

TEST_P(CltManTest, rights_gate_the_buttons_and_delete_asks_first)
{
    ScriptedPrompts p;
    // This operator lacks the New and Delete rights, while Edit stays enabled.
    loginContext().OperCode = "007";
    loginContext().New = false;
    loginContext().Del = false;
    TfrmCltMan w;
    w.setKind(PartnerKind::Customer);
    w.search();
    EXPECT_FALSE(w.tbNew->isEnabled());
    EXPECT_TRUE(w.tbEdit->isEnabled());
    EXPECT_FALSE(w.tbDel->isEnabled());
    // The Delete key honours the same right: no question is asked and nothing is removed.
    QTest::keyClick(w.grid->view(), Qt::Key_Delete);
    EXPECT_TRUE(p.shown.isEmpty()) << "Delete does nothing without the right";

    loginContext().Del = true;
    // A second window is built after the Delete right is granted.
    TfrmCltMan w2;
    w2.setKind(PartnerKind::Customer);
    w2.search();
    w2.show();
    w2.partners()->setCurrent(1);
    // The button's question is cancelled and nothing is removed. The same question raised by the
    // Delete key is then confirmed, and the row goes from both the list and t_client.
    p.answerMessages({MsgCancel, MsgOk});
    w2.tbDel->click();
    // The question quotes the current row's name; row 1 is K02.
    EXPECT_EQ(p.texts(), QStringList({"真的要删除当前客户名称为：“美家商贸”的资料吗？"}));
    EXPECT_EQ(p.shown[0].kind, MsgQuestion);
    EXPECT_EQ(p.shown[0].caption, QStringLiteral("系统提示"));
    EXPECT_EQ(codes(w2), QStringList({"K01", "K02"}));
    QTest::keyClick(w2.grid->view(), Qt::Key_Delete);
    EXPECT_EQ(codes(w2), QStringList({"K01"}));
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM t_client WHERE F_Code = 'K02'").toInt(), 0);
}

TEST_P(CltManTest, editor_opens_on_the_current_row_and_the_list_follows_the_save)
{
    ScriptedPrompts p;
    TfrmCltMan w;
    w.setKind(PartnerKind::Customer);
    w.search();
    w.show();
    // Row 1 is K02, the row the editor must open on.
    w.partners()->setCurrent(1);
    p.answerDialog([](QDialog &d) {
        auto &edit = static_cast<TfrmCltEdit &>(d);
        EXPECT_EQ(edit.edtcode->text(), QStringLiteral("K02"));
        edit.edtName->setText("美家商贸有限公司");
        edit.save();
        return d.result();
    });
    // After the editor saves, the window's current row carries the new name without a manual
    // search.
    w.tbEdit->click();
    EXPECT_EQ(w.partners()->text("F_Name"), QStringLiteral("美家商贸有限公司"));

    p.answerDialog([](QDialog &d) {
        auto &edit = static_cast<TfrmCltEdit &>(d);
        edit.cbContinue->setChecked(false);
        edit.edtcode->setText("K00");
        edit.edtName->setText("新客户");
        edit.save();
        return d.result();
    });
    // Ctrl+A on the grid opens an editor for a new code. Continuous add is turned off inside it,
    // so one save closes it.
    QTest::keyClick(w.grid->view(), Qt::Key_A, Qt::ControlModifier);
    // K00 sorts before K01, and the list's current row moves to it.
    EXPECT_EQ(codes(w), QStringList({"K00", "K01", "K02"}));
    EXPECT_EQ(w.partners()->text("F_Code"), QStringLiteral("K00")) << "the list stands on the saved partner";

    // Unticking the box and searching for text that matches nothing leaves the list empty. Edit
    // then shows only its message and opens no dialog.
    w.cbStopped->setChecked(false);
    w.Edit1->setText("nobody");
    w.search();
    w.tbEdit->click();
    EXPECT_EQ(p.texts(), QStringList({"此表为空，没有记录需要修改！"}));
    EXPECT_TRUE(p.unexpected.isEmpty());
}

TARVIK_ENGINE_TESTS(CltManTest);
