/*
 * Checks the partner chooser dialog TDlgCltXz against a seeded database holding three customers
 * (one of them stopped), one supplier and two salesman codes in t_code. The first test works a
 * dialog built directly: it filters with the name box and the salesman side list, then accepts
 * with the floating select button. It then calls the static choose(), with ScriptedPrompts
 * answering the modal dialog, and checks that a rejected dialog or an empty list hands back the
 * caller's starting text. The second test adds a supplier through the chooser's new-partner button
 * and expects it to be listed at once.
 */
#include "master/clt/dlgcltxz.h"

#include "data/grid/datagrid.h"
#include "data/rowset.h"
#include "master/clt/frmcltedit.h"
#include "master/clt/frmcltman.h"
#include "master/printers.h"
#include "support/scriptedprompts.h"
#include "support/testdb.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace tarvik;
using namespace tarvik::test;

namespace {

class CltChooserTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        // Partners are saved through PartnerStore in New mode; K03 passes stopped = true, which is
        // stored as its use flag.
        add(PartnerKind::Customer, "K01", "宏达家具城", "张三");
        add(PartnerKind::Customer, "K02", "美家商贸", "李四");
        add(PartnerKind::Customer, "K03", "宏远商行", "张三", true);
        add(PartnerKind::Supplier, "S01", "华东木业", "张三");
        // These two empname codes fill the salesman side list that the tests click in.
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
    // Reads F_Name of every row in the chooser's row set, in row order, so each check sees exactly
    // what is offered.
    static QStringList names(const TDlgCltXz &d)
    {
        QStringList out;
        for (int i = 0; i < d.rows->count(); ++i)
            out << d.rows->text(i, "F_Name");
        return out;
    }
};

} // namespace

TEST_P(CltChooserTest, offers_active_partners_of_the_kind_and_returns_the_name)
{
    TDlgCltXz d(PartnerKind::Customer, "原来的");
    EXPECT_EQ(d.windowTitle(), QStringLiteral("客户资料选择"));
    EXPECT_EQ(names(d), QStringList({"宏达家具城", "美家商贸"})) << "a stopped customer is never offered";
    d.edtName->setText("宏");
    EXPECT_EQ(names(d), QStringList({"宏达家具城"}));
    d.edtName->clear();
    // A side-list entry filters only when cellClicked fires, so the loop sets the current cell and
    // emits the signal as a click would. The name box is cleared first so only the salesman filter
    // is left.
    for (int r = 0; r < d.sideList->vleList->rowCount(); ++r)
        if (d.sideList->vleList->item(r, 1)->text() == QStringLiteral("李四")) {
            d.sideList->vleList->setCurrentCell(r, 1);
            emit d.sideList->vleList->cellClicked(r, 1);
        }
    EXPECT_EQ(names(d), QStringList({"美家商贸"}));
    // The floating button is checked on the visible dialog, and the current row is the one the
    // salesman filter left. Clicking it accepts with that partner's name.
    d.show();
    EXPECT_TRUE(d.selectButtonShown());
    d.btnSelect->click(); // the floating "选择(F2)"
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
    EXPECT_EQ(d.chosenName(), QStringLiteral("美家商贸"));

    // answerDialog hands the next modal dialog to the lambda, and the lambda's return value is
    // taken as that dialog's result.
    ScriptedPrompts p;
    p.answerDialog([](QDialog &dialog) {
        auto &s = static_cast<TDlgCltXz &>(dialog);
        EXPECT_EQ(s.windowTitle(), QStringLiteral("供应商资料选择"));
        EXPECT_EQ(names(s), QStringList({"华东木业"}));
        return int(QDialog::Rejected);
    });
    // The dialog was rejected, so choose() gives back the text it was started with.
    EXPECT_EQ(TDlgCltXz::choose(PartnerKind::Supplier, "手填的"), QStringLiteral("手填的"));

    // "确定" on an empty list closes and hands back the caller's text.
    p.answerDialog([](QDialog &dialog) {
        auto &s = static_cast<TDlgCltXz &>(dialog);
        s.edtName->setText("没有这家");
        EXPECT_TRUE(names(s).isEmpty());
        s.btnOk->click();
        EXPECT_EQ(s.result(), int(QDialog::Accepted)) << "closed";
        return s.result();
    });
    // The dialog was accepted but nothing could be chosen from the empty list, so the starting
    // text comes back unchanged.
    EXPECT_EQ(TDlgCltXz::choose(PartnerKind::Customer, "手填的"), QStringLiteral("手填的"));
}

TEST_P(CltChooserTest, new_partner_from_the_chooser_is_offered_at_once)
{
    ScriptedPrompts p;
    // With an empty starting text, the chooser opens listing only the one seeded supplier.
    TDlgCltXz d(PartnerKind::Supplier, "");
    // Answers the editor that the new-partner button opens. It must be in supplier New mode with
    // the continuous-add box hidden. save() stores S02 before the editor's result is returned.
    p.answerDialog([](QDialog &dialog) {
        auto &e = static_cast<TfrmCltEdit &>(dialog);
        EXPECT_EQ(e.windowTitle(), QStringLiteral("供应商资料 - 新增"));
        EXPECT_FALSE(e.cbContinue->isVisibleTo(&e));
        e.edtcode->setText("S02");
        e.edtName->setText("百佳建材");
        e.save();
        return e.result();
    });
    d.btnNewPartner->click();
    // The chooser reloads after the editor closes, so the new supplier is listed after the
    // existing one.
    EXPECT_EQ(names(d), QStringList({"华东木业", "百佳建材"}));
}

TARVIK_ENGINE_TESTS(CltChooserTest);
