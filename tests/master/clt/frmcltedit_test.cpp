/*
 * Exercises the partner editor TfrmCltEdit for both partner kinds in New and Change modes, writing
 * to t_client. The caption, the read-only code box and the continuous-add box depend on kind and
 * mode. The login context's KHedit right decides whether OK is enabled and whether save() writes
 * anything. One test saves several customers through a single editor: a refresh callback reports
 * each stored code, and ScriptedPrompts catches the duplicate-code message. Change mode edits the
 * current row of a RowSet and moves over it with the navigator. The last test checks that the type
 * box lists only its own kind's codes.
 */
#include "master/clt/frmcltedit.h"

#include "data/rowset.h"
#include "data/session.h"
#include "master/printers.h"
#include "support/scriptedprompts.h"
#include "support/testdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace tarvik;
using namespace tarvik::test;

namespace {

class CltEditTest : public EngineTest {
protected:
    void add(PartnerKind kind, const QString &code, const QString &name)
    {
        PartnerRecord r;
        r.code = code;
        r.name = name;
        ASSERT_TRUE(PartnerStore(db()).save(kind, PartnerEditMode::New, r).ok());
    }
    // Binds int(kind) to the placeholder, so this counts the rows of one kind. Customers are
    // stored with F_operFlag 1, as the continuous-add test's query relies on.
    int count(PartnerKind kind)
    {
        return scalarOf(db(), "SELECT COUNT(*) FROM t_client WHERE F_operFlag = ?", {int(kind)}).toInt();
    }
};

} // namespace

TEST_P(CltEditTest, captions_and_rights_by_kind_and_mode)
{
    // Each case pairs a kind and a mode with the caption expected for them.
    struct Case {
        PartnerKind kind;
        PartnerEditMode mode;
        const char *caption;
    } cases[] = {
        {PartnerKind::Customer, PartnerEditMode::New, "客户资料 - 新增"},
        {PartnerKind::Customer, PartnerEditMode::Change, "客户资料 - 修改"},
        {PartnerKind::Supplier, PartnerEditMode::New, "供应商资料 - 新增"},
        {PartnerKind::Supplier, PartnerEditMode::Change, "供应商资料 - 修改"},
    };
    // The same loop checks two rules: only Change makes the code read-only, and only New shows the
    // continuous-add box.
    for (const auto &k : cases) {
        TfrmCltEdit edit(k.kind, k.mode);
        EXPECT_EQ(edit.windowTitle(), QString::fromUtf8(k.caption));
        EXPECT_EQ(edit.edtcode->isReadOnly(), k.mode == PartnerEditMode::Change);
        EXPECT_EQ(edit.cbContinue->isVisibleTo(&edit), k.mode == PartnerEditMode::New);
    }
    // With the operator code set and KHedit off, the editor opens with OK disabled, and save()
    // refuses without writing anything.
    loginContext().OperCode = "001";
    loginContext().KHedit = false;
    TfrmCltEdit locked(PartnerKind::Customer, PartnerEditMode::New);
    EXPECT_FALSE(locked.btnOk->isEnabled());
    locked.edtcode->setText("K01");
    EXPECT_FALSE(locked.save());
    EXPECT_EQ(count(PartnerKind::Customer), 0);
    loginContext().KHedit = true;
    TfrmCltEdit allowed(PartnerKind::Customer, PartnerEditMode::New);
    // An editor built after the right is granted has OK enabled.
    EXPECT_TRUE(allowed.btnOk->isEnabled());
}

TEST_P(CltEditTest, continuous_add_clears_and_stays_duplicates_are_refused)
{
    ScriptedPrompts p;
    // A supplier already has code K01, yet the customer K01 below is saved, so codes only need to
    // be unique within one kind.
    add(PartnerKind::Supplier, "K01", "华东木业");
    QStringList refreshed;
    TfrmCltEdit edit(PartnerKind::Customer, PartnerEditMode::New);
    // The callback records each code the editor reports after a successful save.
    edit.setRefresh([&](const QString &code) { refreshed << code; });
    edit.show();
    // The spaces around the code are trimmed before saving: the callback receives plain K01.
    edit.edtcode->setText(" K01 ");
    edit.edtName->setText("宏达家具城");
    edit.cbbEmpName->setEditText("张三");
    // Ctrl+S in a field saves. With continuous add still ticked, the form clears and stays open
    // instead of closing.
    QTest::keyClick(edit.edtName, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(refreshed, QStringList({"K01"}));
    EXPECT_EQ(edit.result(), 0) << "still open for the next partner";
    EXPECT_TRUE(edit.edtcode->text().isEmpty() && edit.edtName->text().isEmpty());
    // The salesman typed into the editable combo lands in F_empName. F_operFlag 1 picks the
    // customer, not the supplier that shares its code.
    EXPECT_EQ(scalarOf(db(), "SELECT F_empName FROM t_client WHERE F_operFlag = 1").toString(), QStringLiteral("张三"));

    // The same code for the same kind again: save() refuses with an info message, and the customer
    // count stays at one.
    edit.edtcode->setText("K01");
    EXPECT_FALSE(edit.save());
    EXPECT_EQ(p.texts(), QStringList({"客户编号重复，请重新输入！"}));
    EXPECT_EQ(p.shown[0].kind, MsgInfo);
    EXPECT_EQ(count(PartnerKind::Customer), 1);

    // With continuous add off, a successful save accepts and closes the dialog.
    edit.cbContinue->setChecked(false);
    edit.edtcode->setText("K02");
    EXPECT_TRUE(edit.save());
    EXPECT_EQ(edit.result(), int(QDialog::Accepted));
}

TEST_P(CltEditTest, change_mode_edits_the_list_row_and_moves_with_the_navigator)
{
    add(PartnerKind::Customer, "K01", "宏达家具城");
    add(PartnerKind::Customer, "K02", "美家商贸");
    RowSet list;
    // An empty filter loads every customer, K01 before K02, as the navigator checks below show.
    ASSERT_TRUE(PartnerStore(db()).search(list, PartnerKind::Customer, {}).ok());
    list.setCurrent(0);
    // Change mode fills the fields from the list's current row. The code box takes no focus, so
    // the key being edited stays fixed.
    TfrmCltEdit edit(PartnerKind::Customer, PartnerEditMode::Change, &list);
    EXPECT_EQ(edit.edtcode->text(), QStringLiteral("K01"));
    EXPECT_EQ(edit.edtcode->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(edit.navigator->isVisibleTo(&edit));
    // The navigator buttons move the list's current row and refill the fields from it.
    edit.sbNext->click();
    EXPECT_EQ(edit.edtName->text(), QStringLiteral("美家商贸"));
    edit.sbFirst->click();
    EXPECT_EQ(edit.edtcode->text(), QStringLiteral("K01"));
    // sbLast lands on K02, so the save below updates only K02 and K01 keeps its name.
    edit.sbLast->click();
    edit.edtName->setText("美家商贸有限公司");
    // The tick is stored as the use flag in the same save, which is the flag that marks a partner
    // stopped.
    edit.cbUseFlag->setChecked(true);
    EXPECT_TRUE(edit.save());
    EXPECT_EQ(edit.result(), int(QDialog::Accepted));
    EXPECT_EQ(scalarOf(db(), "SELECT F_Name FROM t_client WHERE F_Code = 'K02'").toString(), QStringLiteral("美家商贸有限公司"));
    EXPECT_EQ(scalarOf(db(), "SELECT F_Name FROM t_client WHERE F_Code = 'K01'").toString(), QStringLiteral("宏达家具城"));
}

TEST_P(CltEditTest, type_box_offers_the_kinds_own_type_list)
{
    // Each kind gets its own type code: clttype for customers and suptype for suppliers.
    ASSERT_TRUE(db().exec("INSERT INTO t_code (F_type, F_name) VALUES ('clttype', '批发'), ('suptype', '木材')").ok());
    TfrmCltEdit edit(PartnerKind::Supplier, PartnerEditMode::New);
    edit.show();
    // The items are read only after the box takes focus and pending events have run, which is when
    // its list is loaded.
    edit.cbbType->setFocus();
    QApplication::processEvents();
    // A supplier editor offers only the single suptype entry.
    ASSERT_EQ(edit.cbbType->count(), 1);
    EXPECT_EQ(edit.cbbType->itemText(0), QStringLiteral("木材"));
}

TARVIK_ENGINE_TESTS(CltEditTest);
