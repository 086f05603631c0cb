/*
 * Tests operator and role administration through the TFrmLimitGl dialog (RoleMode and
 * OperatorMode), the TFrmOperGl list window, the TfrmModPass password dialog, and OperatorStore
 * called directly. Dialogs opened by TFrmLimitGl::open are driven by m_prompts.answerDialog
 * callbacks, which click buttons and return a result. Message prompts are collected in
 * m_prompts.texts() and answered through answerMessages. Roles, permissions and operators are
 * seeded with plain SQL and read back the same way, so each test checks both what a window shows
 * and what reaches the tables. The cases cover the permission catalogue, lookups by code when
 * names repeat or hold quotes, input refusals, salted password hashes and the upgrade of scrambled
 * ones, and the limits on operator "000".
 */
#include "admin/operators/frmlimitgl.h"
#include "admin/operators/frmmodpass.h"
#include "admin/operators/frmopergl.h"
#include "admin/operators/operatorstore.h"
#include "admin/operators/passwordhash.h"
#include "admin/screens.h"
#include "admin/admintest.h"
#include "data/forms.h"
#include "data/session.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

using namespace tarvik;
using namespace tarvik::admin;
using namespace tarvik::test;

namespace {

class OperatorsTest : public AdminTest {
protected:
    // Builds a fresh OperatorStore on the fixture's database at each call.
    OperatorStore store() { return OperatorStore(db()); }

    // A true disabled value is written as F_Flag true, and each permission becomes one PartLimit
    // row. An ASSERT failing here returns only from this helper, not from the test.
    void addRole(const QString &code, const QString &name, bool disabled = false, const QStringList &permissions = {})
    {
        ASSERT_TRUE(db().exec("INSERT INTO PartList (F_Code, F_Name, F_Flag) VALUES (?, ?, ?)", {code, name, disabled}).ok());
        for (const QString &p : permissions)
            ASSERT_TRUE(db().exec("INSERT INTO PartLimit (F_PartCode, F_LmtCode) VALUES (?, ?)", {code, p}).ok());
    }
    // Sorted by code so comparisons do not depend on insertion order; a role without rows gives an
    // empty list. EXPECT is used because gtest's ASSERT needs a void function.
    QStringList permissionsOf(const QString &role)
    {
        QStringList codes;
        auto q = db().exec("SELECT F_LmtCode FROM PartLimit WHERE F_PartCode = ? ORDER BY F_LmtCode", {role});
        EXPECT_TRUE(q.ok());
        while (q && q->next())
            codes << q->value(0).toString();
        return codes;
    }
    // Returns the raw stored text, whether a hash, a scrambled value or empty.
    QString storedPassword(const QString &code)
    {
        return scalarOf(db(), "SELECT F_PassWord FROM OperList WHERE F_Code = ?", {code}).toString();
    }
    // Collects the codes kept in Qt::UserRole rather than the shown labels, so repeated or changed
    // names do not matter.
    static QStringList ticked(const QListWidget *list)
    {
        QStringList codes;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->checkState() == Qt::Checked)
                codes << list->item(i)->data(Qt::UserRole).toString();
        return codes;
    }
};

} // namespace

TEST_P(OperatorsTest, role_save_writes_exactly_the_ticked_permissions_of_the_offered_catalogue)
{
    // "202" is held but no longer offered in the catalogue.
    ASSERT_TRUE(db().exec("UPDATE Limits SET F_Flag = ? WHERE F_Code = '202'", {false}).ok());
    addRole("01", "仓库", false, {"101", "202", "303"});

    m_prompts.answerDialog([](QDialog &d) {
        auto &dlg = static_cast<TFrmLimitGl &>(d);
        EXPECT_FALSE(dlg.edtPartCode->isEnabled()) << "a role's code never changes once saved";
        EXPECT_EQ(dlg.clbPartLimit->findItems("产成品管理", Qt::MatchExactly).size(), 0) << "a disabled permission is not listed";
        // "202" is held by the role but not listed, so only the two offered codes show as ticked.
        EXPECT_EQ(ticked(dlg.clbPartLimit), (QStringList{"101", "303"}));
        dlg.Button2->click(); // 清除
        dlg.BitBtn1->click(); // 保存
        return dlg.result();
    });
    // open returns the code of the saved role.
    EXPECT_EQ(TFrmLimitGl::open(TFrmLimitGl::RoleMode, "01"), "01");
    // After Clear and Save the unlisted "202" row is gone too, so saving rewrites the whole
    // permission set of the role.
    EXPECT_TRUE(permissionsOf("01").isEmpty()) << "unticking all leaves the role without permissions";

    // 全选 ticks every offered permission, and only those are written.
    m_prompts.answerDialog([](QDialog &d) {
        auto &dlg = static_cast<TFrmLimitGl &>(d);
        dlg.Button1->click();
        dlg.BitBtn1->click();
        return dlg.result();
    });
    // Select All followed by Save: the count must equal the offered catalogue and leave out "202".
    TFrmLimitGl::open(TFrmLimitGl::RoleMode, "01");
    const QStringList all = permissionsOf("01");
    EXPECT_EQ(all.size(), scalarOf(db(), "SELECT count(*) FROM Limits WHERE F_Flag = ?", {true}).toInt());
    EXPECT_FALSE(all.contains("202"));
    EXPECT_TRUE(m_prompts.unexpected.isEmpty()) << m_prompts.unexpected.join('\n').toStdString();
}

// Role codes and operator names carry single quotes, and two roles share a name, so any lookup by
// name or any unquoted SQL would pick the wrong row or fail.
TEST_P(OperatorsTest, roles_and_permissions_are_found_by_code_even_when_names_repeat_or_hold_quotes)
{
    addRole("R1", "仓库", false, {"303"});
    addRole("R'2", "仓库", false, {"304"});
    addRole("R3", "停用的", true);
    OperatorRecord op;
    op.code = "A01";
    op.name = "张'三";
    op.partCode = "R1";
    // The second argument is the password to store.
    ASSERT_TRUE(store().saveOperator(op, "x").ok());

    // A new operator is given the second of two roles named alike; a disabled role is not offered.
    m_prompts.answerDialog([](QDialog &d) {
        auto &dlg = static_cast<TFrmLimitGl &>(d);
        QStringList offered;
        for (int i = 0; i < dlg.cbbPart->count(); ++i)
            offered << dlg.cbbPart->itemData(i).toString();
        EXPECT_EQ(offered, (QStringList{"R1", "R'2"}));
        dlg.edtCode->setText("A02");
        dlg.edtName->setText("李四");
        // The role is chosen by its code in the item data, because the two entries show the same
        // name.
        dlg.cbbPart->setCurrentIndex(dlg.cbbPart->findData("R'2"));
        dlg.BitBtn1->click();
        // The callback's return value, not the dialog's own result, is what the test hands back
        // here.
        return QDialog::Accepted;
    });
    EXPECT_EQ(TFrmLimitGl::open(TFrmLimitGl::OperatorMode, QString()), "A02");
    EXPECT_EQ(scalarOf(db(), "SELECT F_PartCode FROM OperList WHERE F_Code = 'A02'").toString(), "R'2");

    // The role of A01 is disabled afterwards: A01 keeps it when edited and saved.
    ASSERT_TRUE(db().exec("UPDATE PartList SET F_Flag = ? WHERE F_Code = 'R1'", {true}).ok());
    m_prompts.answerDialog([](QDialog &d) {
        auto &dlg = static_cast<TFrmLimitGl &>(d);
        EXPECT_EQ(dlg.cbbPart->currentData().toString(), "R1");
        EXPECT_EQ(dlg.edtName->text(), "张'三");
        dlg.CheckBox4->setChecked(false);
        dlg.BitBtn1->click();
        return dlg.result();
    });
    TFrmLimitGl::open(TFrmLimitGl::OperatorMode, "A01");
    EXPECT_EQ(scalarOf(db(), "SELECT F_PartCode FROM OperList WHERE F_Code = 'A01'").toString(), "R1");
    EXPECT_FALSE(scalarOf(db(), "SELECT F_del FROM OperList WHERE F_Code = 'A01'").toBool());

    // The role is looked up by its code, quote and all.
    EXPECT_EQ(store().grantedCommands("R'2").value(), (QSet<QString>{"304"}));
}

TEST_P(OperatorsTest, new_operator_dialog_stays_for_the_next_and_refuses_what_cannot_be_saved)
{
    addRole("01", "仓库");
    // Counts calls of the callback passed to open, one per successful save.
    int refills = 0;
    m_prompts.answerDialog([](QDialog &d) {
        auto &dlg = static_cast<TFrmLimitGl &>(d);
        dlg.BitBtn1->click(); // no code
        dlg.edtCode->setText("  ");
        dlg.BitBtn1->click(); // blank code
        dlg.edtCode->setText("B01");
        dlg.BitBtn1->click(); // no role
        dlg.cbbPart->setCurrentIndex(0);
        // "000" is the fixture's operator, so this code is taken.
        dlg.edtCode->setText("000");
        dlg.BitBtn1->click(); // taken
        // The blanks around the code are trimmed away, and B01 is stored.
        dlg.edtCode->setText(" B01 ");
        dlg.edtName->setText("王五");
        dlg.CheckBox6->setChecked(false);
        // After a save the code box is cleared and the role combo is left with no selection (-1),
        // so the next operator needs a role picked again.
        dlg.BitBtn1->click(); // saved: the dialog stays, cleared, every right ticked again
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        EXPECT_TRUE(dlg.edtCode->text().isEmpty());
        EXPECT_TRUE(dlg.CheckBox6->isChecked());
        EXPECT_EQ(dlg.cbbPart->currentIndex(), -1);
        dlg.edtCode->setText("B02");
        dlg.cbbPart->setCurrentIndex(0);
        dlg.BitBtn1->click();
        return QDialog::Rejected; // 退出
    });
    // Although the callback rejects, open returns "B02", the code of the last operator saved.
    EXPECT_EQ(TFrmLimitGl::open(TFrmLimitGl::OperatorMode, QString(), [&] { ++refills; }), "B02");
    EXPECT_EQ(refills, 2);
    EXPECT_EQ(m_prompts.texts(), (QStringList{kMsgOperCodeEmpty, kMsgOperCodeEmpty, kMsgOperRoleEmpty, kMsgOperCodeTaken}));
    EXPECT_EQ(scalarOf(db(), "SELECT count(*) FROM OperList WHERE F_Code IN ('B01', 'B02')").toInt(), 2);
    // CheckBox6 unticked before the B01 save is expected to store F_set false, while F_new stays
    // true.
    EXPECT_FALSE(scalarOf(db(), "SELECT F_set FROM OperList WHERE F_Code = 'B01'").toBool());
    EXPECT_TRUE(scalarOf(db(), "SELECT F_new FROM OperList WHERE F_Code = 'B01'").toBool());
}

TEST_P(OperatorsTest, passwords_are_stored_as_salted_hashes_and_an_empty_box_keeps_the_password)
{
    addRole("01", "仓库");
    OperatorRecord op;
    op.code = "C01";
    op.partCode = "01";
    // An empty password is still stored as a hash, never as an empty column.
    ASSERT_TRUE(store().saveOperator(op, QString()).ok());
    // A new operator's empty password is a valid empty password.
    const QString empty = storedPassword("C01");
    EXPECT_TRUE(isPasswordHash(empty));
    EXPECT_TRUE(store().checkPassword("C01", "").value());
    EXPECT_FALSE(store().checkPassword("C01", "x").value());

    op.code = "C02";
    ASSERT_TRUE(store().saveOperator(op, "秘密 pass").ok());
    op.code = "C03";
    ASSERT_TRUE(store().saveOperator(op, "秘密 pass").ok());
    // Both operators got the same password, so different stored text shows a per-hash salt.
    EXPECT_NE(storedPassword("C02"), storedPassword("C03")) << "the same password is salted differently";
    EXPECT_FALSE(storedPassword("C02").contains("pass"));
    // Blanks around the typed password are trimmed before checking, but letter case must match, as
    // the next line shows.
    EXPECT_TRUE(store().checkPassword("C02", "  秘密 pass ").value()) << "blanks around a password are ignored";
    EXPECT_FALSE(store().checkPassword("C02", "秘密 PASS").value()) << "letter case is not";

    // Editing: the box starts empty; left empty it keeps the password, typed it replaces it.
    const QString before = storedPassword("C02");
    m_prompts.answerDialog([](QDialog &d) {
        auto &dlg = static_cast<TFrmLimitGl &>(d);
        EXPECT_TRUE(dlg.edtPassWord->text().isEmpty());
        dlg.edtName->setText("改名");
        dlg.BitBtn1->click();
        return dlg.result();
    });
    TFrmLimitGl::open(TFrmLimitGl::OperatorMode, "C02");
    EXPECT_EQ(storedPassword("C02"), before);
    EXPECT_EQ(scalarOf(db(), "SELECT F_Name FROM OperList WHERE F_Code = 'C02'").toString(), "改名");
    m_prompts.answerDialog([](QDialog &d) {
        auto &dlg = static_cast<TFrmLimitGl &>(d);
        dlg.edtPassWord->setText("新的");
        dlg.BitBtn1->click();
        return dlg.result();
    });
    TFrmLimitGl::open(TFrmLimitGl::OperatorMode, "C02");
    EXPECT_TRUE(store().checkPassword("C02", "新的").value());
    EXPECT_FALSE(store().checkPassword("C02", "秘密 pass").value());
}

// Each case starts from a password stored in the old scrambled form, or empty as in an old
// database. A wrong login must leave the row alone, a right one must rewrite it as a hash, and a
// second right login must leave that hash as it is.
TEST_P(OperatorsTest, a_scrambled_password_still_logs_in_and_is_rewritten_as_a_hash)
{
    struct Case {
        const char *code;
        QString stored;
        const char *typed;
    };
    // L3 and L4 stand for two old ways of holding an empty password: an empty column and the
    // scrambled form of an empty string.
    const Case cases[] = {
        {"L1", TdmData::ScramblePassword("abc123"), "abc123"},
        {"L2", TdmData::ScramblePassword("仓库"), " 仓库 "},
        {"L3", QString(), ""},                              // the empty password of an old database
        {"L4", TdmData::ScramblePassword(QString()), ""}, // a single filler
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(db().exec("INSERT INTO OperList (F_Code, F_Name, F_PassWord, F_PartCode) VALUES (?, 'x', ?, '01')",
                              {QString::fromLatin1(c.code), c.stored.isNull() ? QStringLiteral("") : c.stored})
                        .ok());
        EXPECT_FALSE(store().checkPassword(c.code, "wrong").value()) << c.code;
        EXPECT_EQ(storedPassword(c.code), c.stored.isNull() ? QString("") : c.stored) << "a wrong password changes nothing";
        EXPECT_TRUE(store().checkPassword(c.code, QString::fromUtf8(c.typed)).value()) << c.code;
        const QString now = storedPassword(c.code);
        EXPECT_TRUE(isPasswordHash(now)) << c.code << ": " << now.toStdString();
        EXPECT_TRUE(store().checkPassword(c.code, QString::fromUtf8(c.typed)).value()) << c.code << " after the upgrade";
        EXPECT_EQ(storedPassword(c.code), now) << "a current hash is left alone";
    }

    // A hash made at a lower cost than the program's is raised at the next login, never lowered.
    ASSERT_TRUE(db().exec("UPDATE OperList SET F_PassWord = ? WHERE F_Code = 'L1'", {hashPassword("abc123")}).ok());
    // Raises the cost. The next right login must rewrite the hash with the raised parameters,
    // which the stored text is checked for. Restoring kTestPasswordCost then must not flag the
    // stronger hash, so a hash is never lowered.
    setPasswordCostForTests({2, 16384});
    EXPECT_TRUE(passwordNeedsUpgrade(storedPassword("L1")));
    EXPECT_TRUE(store().checkPassword("L1", "abc123").value());
    EXPECT_TRUE(storedPassword("L1").contains("m=16,t=2")) << storedPassword("L1").toStdString();
    setPasswordCostForTests(kTestPasswordCost);
    EXPECT_FALSE(passwordNeedsUpgrade(storedPassword("L1")));
}

// The Delete button and the store's delete calls are limited to operator "000", and "000" itself
// can be neither edited nor deleted, whether from the window or through the store.
TEST_P(OperatorsTest, only_000_deletes_and_nobody_edits_or_deletes_000)
{
    addRole("01", "仓库", false, {"101"});
    OperatorRecord op;
    op.code = "D01";
    op.partCode = "01";
    ASSERT_TRUE(store().saveOperator(op, "").ok());

    // Another operator sees no 删除, and the store refuses it too.
    loginContext().OperCode = "D01";
    {
        TFrmOperGl window;
        EXPECT_TRUE(window.BitBtn3->isHidden());
    }
    // Both calls pass D01 as the second argument, the operator asking for the delete.
    EXPECT_EQ(store().deleteOperator("D01", "D01").error().message, kMsgOnlySuperDeletes);
    EXPECT_EQ(store().deleteRole("01", "D01").error().message, kMsgOnlySuperDeletes);

    loginContext().OperCode = "000";
    TFrmOperGl window;
    EXPECT_FALSE(window.BitBtn3->isHidden());
    // Row 0 is "000" and row 1 is D01; column 3 shows the role name.
    ASSERT_EQ(window.lvOperList->topLevelItemCount(), 2);
    EXPECT_EQ(window.lvOperList->topLevelItem(1)->text(3), "仓库");
    // "000" is neither edited nor deleted.
    window.lvOperList->setCurrentItem(window.lvOperList->topLevelItem(0));
    window.BitBtn2->click();
    window.BitBtn3->click();
    EXPECT_EQ(m_prompts.texts(), (QStringList{kMsgSuperNoEdit, kMsgSuperNoDelete}));
    OperatorRecord super;
    // The store refuses by code even when given the real F_ID of "000".
    super.id = scalarOf(db(), "SELECT F_ID FROM OperList WHERE F_Code = '000'").toLongLong();
    super.code = "000";
    super.partCode = "01";
    EXPECT_EQ(store().saveOperator(super, "x").error().message, kMsgSuperNoEdit);
    // The leading blank is trimmed, so " 000" is still refused.
    EXPECT_EQ(store().deleteOperator(" 000", "000").error().message, kMsgSuperNoDelete);

    // Deleting a role takes its permissions; its operator keeps the code, shown without a name.
    m_prompts.clear();
    // MsgOk answers the delete confirmation.
    m_prompts.answerMessages({MsgOk});
    window.PageControl1->setCurrentIndex(1);
    window.lvPartList->setCurrentItem(window.lvPartList->topLevelItem(0));
    window.BitBtn3->click();
    EXPECT_EQ(m_prompts.texts(), QStringList{"真的要删除当前角色仓库吗？"});
    EXPECT_EQ(scalarOf(db(), "SELECT count(*) FROM PartList").toInt(), 0);
    EXPECT_TRUE(permissionsOf("01").isEmpty());
    // The operator keeps the role code of the deleted role, and the list shows an empty role name
    // for it.
    EXPECT_EQ(scalarOf(db(), "SELECT F_PartCode FROM OperList WHERE F_Code = 'D01'").toString(), "01");
    EXPECT_EQ(window.lvOperList->topLevelItem(1)->text(3), "");

    // Deleting an operator asks by name.
    m_prompts.clear();
    m_prompts.answerMessages({MsgOk});
    window.PageControl1->setCurrentIndex(0);
    window.lvOperList->setCurrentItem(window.lvOperList->topLevelItem(1));
    window.BitBtn3->click();
    EXPECT_EQ(scalarOf(db(), "SELECT count(*) FROM OperList WHERE F_Code = 'D01'").toInt(), 0);
    EXPECT_EQ(window.lvOperList->topLevelItemCount(), 1);
}

// The cases run in order against one operator. Only the last succeeds, so the first two still see
// "old" as the password. newIsOld tells whether "n1" has replaced it.
TEST_P(OperatorsTest, password_change_checks_the_old_password_and_the_repetition)
{
    OperatorRecord op;
    op.code = "E01";
    op.name = "赵六";
    op.partCode = "01";
    ASSERT_TRUE(store().saveOperator(op, "old").ok());
    loginContext().OperCode = "E01";
    struct Case {
        const char *oldPass, *newPass, *repeat;
        QString message;
        bool newIsOld;
    };
    const Case cases[] = {
        {"wrong", "n1", "n1", "旧口令输入错误，不能更改！", false},
        {"old", "n1", "n2", "新口令错误，不能更改！", false},
        {"old", "n1", " n1 ", "更改口令成功！", true},
    };
    for (const Case &c : cases) {
        m_prompts.clear();
        TfrmModPass dlg;
        EXPECT_EQ(dlg.Label1->text(), "当前操作员：赵六");
        dlg.edtOldPass->setText(c.oldPass);
        dlg.edtNewPass->setText(c.newPass);
        dlg.edtAdjustPass->setText(c.repeat);
        dlg.BitBtn1->click();
        // Success and both refusals all end with an accepted dialog; only the message differs.
        EXPECT_EQ(dlg.result(), QDialog::Accepted) << "the dialog closes in every case";
        EXPECT_EQ(m_prompts.texts(), QStringList{c.message});
        EXPECT_EQ(store().checkPassword("E01", "n1").value(), c.newIsOld);
        EXPECT_EQ(store().checkPassword("E01", "old").value(), !c.newIsOld);
    }
}

// Each command code must open a dialog whose window title is the given caption. The registry is
// cleared before and after, so registrations do not carry into other tests.
TEST_P(OperatorsTest, the_commands_open_their_windows)
{
    ScreenRegistry::clear();
    registerScreens();
    const std::pair<int, const char *> screens[] = {{101, "公司信息"}, {102, "更改密码"}, {103, "操作员管理"},
                                                    {104, "系统备份及恢复"}, {105, "数据清理"}, {110, "软件当前设置"}};
    for (const auto &[code, caption] : screens) {
        QString seen;
        m_prompts.answerDialog([&seen](QDialog &d) {
            seen = d.windowTitle();
            return QDialog::Rejected;
        });
        EXPECT_TRUE(ScreenRegistry::open(code));
        EXPECT_EQ(seen, QString::fromUtf8(caption)) << code;
    }
    ScreenRegistry::clear();
    EXPECT_TRUE(m_prompts.unexpected.isEmpty()) << m_prompts.unexpected.join('\n').toStdString();
}

TARVIK_ENGINE_TESTS(OperatorsTest);
