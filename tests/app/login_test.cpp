/*
 * Exercises the operator login dialog TfrmOperLogin, both built directly and run through
 * ShowLoginDialog, on a fresh database that holds the super user 000 and operator 101, with
 * password Abc1, role 01 and no record rights. Attempts are typed by a typeLogin answer or set on
 * the fields by hand before pressing 确定, and every message box lands in m_prompts.shown with its
 * text and kind. Each test then reads loginContext, systemOptions and the stored config to see
 * what a login changed, failures and endsProgram to see how the dialog ends, and the OperList row
 * to see how the password is kept.
 */
#include "apptest.h"

#include "data/session.h"

#include <QApplication>
#include <QTest>

using namespace tarvik;
using namespace tarvik::app;
using namespace tarvik::test;

namespace {

class LoginTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // A skipped engine leaves no database, so no operator is added.
        if (IsSkipped())
            return;
        // Stored scrambled by addOperator, not as a hash, with every record right off.
        addOperator(db(), QStringLiteral("101"), QStringLiteral("张保管"), QStringLiteral("Abc1"), QStringLiteral("01"));
    }
    // Runs the dialog with the given attempts; true when someone logged in.
    bool login(bool relogin, QList<QPair<QString, QString>> attempts)
    {
        // The attempts answer the next dialog run; the result says whether the dialog accepted one
        // of them.
        m_prompts.answerDialog(typeLogin(std::move(attempts)));
        return ShowLoginDialog(relogin, &main());
    }
};

TEST_P(LoginTest, missing_or_unknown_codes_keep_the_dialog_open)
{
    // An empty code, a blank one, an unknown one and one that reads as SQL are all refused the
    // same way as a missing or unknown operator.
    const struct {
        QString code;
        QString message;
    } cases[] = {
        {QString(), QStringLiteral("请选择用户！")},
        {QStringLiteral("   "), QStringLiteral("请选择用户！")},
        {QStringLiteral("999"), QStringLiteral("此操作员并不存在，请重新选择操作员！")},
        {QStringLiteral("' OR '1'='1"), QStringLiteral("此操作员并不存在，请重新选择操作员！")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        // Cleared on each case, so exactly one message per case can be checked.
        m_prompts.clear();
        TfrmOperLogin dlg(false, &main());
        dlg.edtOperCode->setText(c.code);
        dlg.edtPassWord->setText(QStringLiteral("Abc1"));
        dlg.btnOk->click();
        // A refused code gives one info message, leaves the dialog open and does not count as a
        // failed attempt, so it never brings the dialog nearer its end.
        ASSERT_EQ(m_prompts.shown.size(), 1);
        EXPECT_EQ(m_prompts.shown[0].text, c.message);
        EXPECT_EQ(m_prompts.shown[0].kind, MsgInfo);
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.failures(), 0);
        EXPECT_FALSE(dlg.endsProgram());
    }
}

TEST_P(LoginTest, three_wrong_passwords_then_the_right_one_log_in)
{
    // A wrong password, one that differs only in case and an empty one fail; the fourth attempt is
    // right and ends the typing.
    ASSERT_TRUE(login(false, {{QStringLiteral("101"), QStringLiteral("x")},
                              {QStringLiteral("101"), QStringLiteral("abc1")},
                              {QStringLiteral("101"), QString()},
                              {QStringLiteral("101"), QStringLiteral("Abc1")}}));
    // Three failures give three identical messages; the accepted fourth attempt shows none.
    EXPECT_EQ(m_prompts.texts(), QStringList(3, QStringLiteral("用户名或密码不正确，请重新输入！")));
    const LoginContext &c = loginContext();
    EXPECT_EQ(c.OperCode, QStringLiteral("101"));
    EXPECT_EQ(c.OperName, QStringLiteral("张保管"));
    EXPECT_EQ(c.PartCode, QStringLiteral("01"));
    // 101 was added with every right off, and the login copies these flags as they are.
    EXPECT_FALSE(c.New || c.Edit || c.Del || c.Check || c.Set || c.KHedit || c.Price);
    // Without the price right the hidden-price flag is "1"; for the super user it is empty.
    EXPECT_EQ(c.PriceHidden, QStringLiteral("1"));
    EXPECT_EQ(config().readString(QStringLiteral("Config"), QStringLiteral("CurOperCode")), QStringLiteral("101"));
    // The name in status panel 1 carries a leading space.
    EXPECT_EQ(main().panel(1)->text(), QStringLiteral(" 张保管"));
}

TEST_P(LoginTest, four_wrong_passwords_at_start_up_end_the_program)
{
    // The start-up dialog, built with relogin false.
    TfrmOperLogin dlg(false, &main());
    // typeLogin stops early only on acceptance, so all four wrong attempts are pressed.
    m_prompts.answerDialog(typeLogin(QList<QPair<QString, QString>>(4, {QStringLiteral("101"), QStringLiteral("no")})));
    EXPECT_NE(prompts().execDialog(dlg), QDialog::Accepted);
    EXPECT_TRUE(dlg.endsProgram());
    ASSERT_EQ(m_prompts.shown.size(), 4);
    // The fourth failure ends with an error instead of the usual message, and the dialog marks the
    // program to end.
    EXPECT_EQ(m_prompts.shown[3].text, QStringLiteral("非法操作员!"));
    EXPECT_EQ(m_prompts.shown[3].kind, MsgError);
    // The login context stays at its default operator, and no current operator is written to the
    // config.
    EXPECT_EQ(loginContext().OperCode, QStringLiteral("000")); // nobody new logged in
    EXPECT_FALSE(config().hasKey(kSectionConfig, kKeyCurOperCode));
}

TEST_P(LoginTest, four_wrong_passwords_at_re_login_keep_the_old_operator)
{
    // A first login as 000 gives the re-login an operator to keep.
    ASSERT_TRUE(login(false, {{QStringLiteral("000"), QString()}}));
    m_prompts.clear();
    TfrmOperLogin dlg(true, &main());
    m_prompts.answerDialog(typeLogin(QList<QPair<QString, QString>>(4, {QStringLiteral("101"), QStringLiteral("no")})));
    EXPECT_NE(prompts().execDialog(dlg), QDialog::Accepted);
    EXPECT_FALSE(dlg.endsProgram());
    ASSERT_EQ(m_prompts.shown.size(), 4);
    // At re-login the fourth failure shows a different error and leaves endsProgram false.
    EXPECT_EQ(m_prompts.shown[3].text, QStringLiteral("更换操作员失败!"));
    EXPECT_EQ(m_prompts.shown[3].kind, MsgError);
    EXPECT_EQ(loginContext().OperCode, QStringLiteral("000"));
    EXPECT_TRUE(loginContext().isSuper());
    // The config still names 000, the operator from before the failed re-login.
    EXPECT_EQ(config().readString(kSectionConfig, kKeyCurOperCode), QStringLiteral("000"));

    // Every showing starts counting again.
    TfrmOperLogin again(true, &main());
    EXPECT_EQ(again.failures(), 0);
}

TEST_P(LoginTest, passwords_compare_exactly_apart_from_surrounding_blanks)
{
    addOperator(db(), QStringLiteral("102"), QStringLiteral("李计划"), QStringLiteral("密码 Pa55"), QStringLiteral("01"));
    addOperator(db(), QStringLiteral("103"), QStringLiteral("王销售"), QString(), QStringLiteral("01"));
    // A raw one-character value written straight into the column, without going through the
    // scrambling.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE OperList SET F_PassWord = 'Q' WHERE F_Code = '103'")).ok());
    // Blanks around the typed password are ignored, but case and blanks inside it count.
    const struct {
        QString code;
        QString typed;
        bool ok;
    } cases[] = {
        {QStringLiteral("101"), QStringLiteral("  Abc1 "), true},
        {QStringLiteral("101"), QStringLiteral("ABC1"), false},
        {QStringLiteral("101"), QStringLiteral("Abc"), false},
        {QStringLiteral("102"), QStringLiteral("密码 Pa55"), true},
        {QStringLiteral("102"), QStringLiteral("密码Pa55"), false},
        {QStringLiteral("103"), QString(), true}, // a single filler character is an empty password
        {QStringLiteral("000"), QStringLiteral("   "), true},
        {QStringLiteral("000"), QStringLiteral("0"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.code + QLatin1Char('/') + c.typed).toStdString());
        // A re-login dialog per case, so failures never end the program and each case starts with
        // no failures counted.
        TfrmOperLogin dlg(true, &main());
        dlg.edtOperCode->setText(c.code);
        dlg.edtPassWord->setText(c.typed);
        dlg.btnOk->click();
        EXPECT_EQ(dlg.result() == QDialog::Accepted, c.ok);
        if (c.ok) {
            EXPECT_EQ(loginContext().OperCode, c.code);
        }
    }
}

TEST_P(LoginTest, an_old_scrambled_password_logs_in_and_is_stored_as_a_hash_from_then_on)
{
    // The stored form before any login, used to show that a wrong password leaves it as it was.
    const QString scrambled = scalarOf(db(), "SELECT F_PassWord FROM OperList WHERE F_Code = '101'").toString();
    ASSERT_FALSE(admin::isPasswordHash(scrambled));
    EXPECT_FALSE(login(true, {{QStringLiteral("101"), QStringLiteral("Abc2")}}));
    EXPECT_EQ(scalarOf(db(), "SELECT F_PassWord FROM OperList WHERE F_Code = '101'").toString(), scrambled)
        << "a wrong password rewrites nothing";
    // The right password is accepted against the scrambled form and the column is then written as
    // a hash.
    ASSERT_TRUE(login(true, {{QStringLiteral("101"), QStringLiteral("Abc1")}}));
    const QString hashed = scalarOf(db(), "SELECT F_PassWord FROM OperList WHERE F_Code = '101'").toString();
    EXPECT_TRUE(admin::isPasswordHash(hashed)) << hashed.toStdString();
    // The hash holds no plain copy of the password.
    EXPECT_FALSE(hashed.contains(QStringLiteral("Abc1")));
    // Against the hash, surrounding blanks are still ignored and case still counts.
    EXPECT_TRUE(login(true, {{QStringLiteral("101"), QStringLiteral(" Abc1")}}));
    EXPECT_FALSE(login(true, {{QStringLiteral("101"), QStringLiteral("abc1")}}));
}

TEST_P(LoginTest, a_disabled_operator_still_logs_in_with_the_rights_of_the_table)
{
    // 104 gets every right and the disabled flag; two rights are then cleared so the login can be
    // seen to copy each column.
    addOperator(db(), QStringLiteral("104"), QStringLiteral("赵停用"), QStringLiteral("p"), QStringLiteral("02"), true, true);
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE OperList SET F_price = false, F_del = false WHERE F_Code = '104'")).ok());
    ASSERT_TRUE(login(true, {{QStringLiteral("104"), QStringLiteral("p")}}));
    const LoginContext &c = loginContext();
    EXPECT_EQ(c.PartCode, QStringLiteral("02"));
    // The disabled flag blocks neither the login nor the rights the table holds.
    EXPECT_TRUE(c.New && c.Edit && c.Check && c.Set && c.KHedit);
    EXPECT_FALSE(c.Del);
    EXPECT_FALSE(c.Price);
    EXPECT_EQ(c.PriceHidden, QStringLiteral("1"));
}

TEST_P(LoginTest, the_super_user_gets_every_right_whatever_the_table_holds)
{
    // Two rights of 000 are cleared in the table, and the context is reset, so the result comes
    // from this login alone.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE OperList SET F_new = false, F_price = false WHERE F_Code = '000'")).ok());
    loginContext() = LoginContext{};
    ASSERT_TRUE(login(true, {{QStringLiteral("000"), QString()}}));
    const LoginContext &c = loginContext();
    // The super user gets every right and an empty hidden-price flag whatever the table holds.
    EXPECT_TRUE(c.New && c.Edit && c.Del && c.Check && c.Set && c.KHedit && c.Price);
    EXPECT_EQ(c.PriceHidden, QString());
}

TEST_P(LoginTest, login_loads_the_company_options_and_custom_captions)
{
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE SysInfo SET F_Code = ?, F_iAmount = 3, F_iPrice = 4, F_iTotal = 1,"
                                         " F_b2 = true"),
                          {QStringLiteral("红星机械厂")})
                    .ok());
    // Only five rows left: the other entries are empty and hidden.
    ASSERT_TRUE(db().exec(QStringLiteral("DELETE FROM KeyValue WHERE F_ID > (SELECT MIN(F_ID) + 4 FROM KeyValue)")).ok());
    // The first remaining row gets the caption 颜色 and its flag set.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE KeyValue SET F_Value = '颜色', F_Flag = true"
                                         " WHERE F_ID = (SELECT MIN(F_ID) FROM KeyValue)"))
                    .ok());
    // Filled with stale values first, so the checks below show that the login rewrites every
    // entry.
    systemOptions().CustomCaptions.fill(QStringLiteral("stale"));
    systemOptions().CustomVisible.fill(true);
    ASSERT_TRUE(login(true, {{QStringLiteral("101"), QStringLiteral("Abc1")}}));
    const SystemOptions &o = systemOptions();
    EXPECT_EQ(o.CompanyName, QStringLiteral("红星机械厂"));
    EXPECT_EQ(o.AmountDecimals, 3);
    EXPECT_EQ(o.PriceDecimals, 4);
    EXPECT_EQ(o.TotalDecimals, 1);
    EXPECT_TRUE(o.AutoItemCode);
    EXPECT_EQ(o.CustomCaptions[0], QStringLiteral("颜色"));
    EXPECT_TRUE(o.CustomVisible[0]);
    // The fifth row keeps its own caption but is hidden, its flag being unset.
    EXPECT_FALSE(o.CustomCaptions[4].isEmpty());
    EXPECT_FALSE(o.CustomVisible[4]);
    // Entries 5 to 11 have no row left, so they come back empty and hidden.
    for (size_t i = 5; i < 12; ++i) {
        EXPECT_TRUE(o.CustomCaptions[i].isEmpty()) << i;
        EXPECT_FALSE(o.CustomVisible[i]) << i;
    }
}

TEST_P(LoginTest, the_last_operator_is_proposed_at_the_next_showing)
{
    ASSERT_TRUE(login(true, {{QStringLiteral("101"), QStringLiteral("Abc1")}}));
    // A new start-up dialog proposes the operator the last login stored, with the name filled in
    // and the password empty.
    TfrmOperLogin dlg(false, &main());
    EXPECT_EQ(dlg.edtOperCode->text(), QStringLiteral("101"));
    EXPECT_EQ(dlg.edtOperName->text(), QStringLiteral("张保管"));
    EXPECT_TRUE(dlg.edtPassWord->text().isEmpty());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("登录窗口"));
    EXPECT_EQ(dlg.size(), QSize(372, 301));
}

TEST_P(LoginTest, enter_moves_on_and_only_the_buttons_leave_the_dialog)
{
    TfrmOperLogin dlg(false, &main());
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    // Enter moves the focus from code to password to 确定, and the name is looked up as the code
    // field is left.
    dlg.edtOperCode->setFocus();
    const QImage okUnfocused = dlg.btnOk->grab().toImage();
    QTest::keyClicks(dlg.edtOperCode, QStringLiteral("101"));
    QTest::keyClick(dlg.edtOperCode, Qt::Key_Return);
    EXPECT_EQ(dlg.edtOperName->text(), QStringLiteral("张保管")); // looked up on leaving the code
    EXPECT_EQ(QApplication::focusWidget(), dlg.edtPassWord);
    QTest::keyClick(dlg.edtPassWord, Qt::Key_Enter);
    EXPECT_EQ(QApplication::focusWidget(), dlg.btnOk);
    // The grab of the focused button must differ from the one taken before it had focus.
    EXPECT_NE(dlg.btnOk->grab().toImage(), okUnfocused) << "the focused button shows its focus mark";
    EXPECT_TRUE(m_prompts.shown.isEmpty());

    // Enter on "取消" presses it: Esc and the window manager's close do not.
    dlg.btnCancel->setFocus(Qt::TabFocusReason);
    // Esc and a close request both leave the dialog open.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.close()); // Alt+F4 and the window manager's close
    EXPECT_TRUE(dlg.isVisible());
    // Enter on 取消 closes the dialog, and at start-up that ends the program.
    QTest::keyClick(dlg.btnCancel, Qt::Key_Return);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(dlg.endsProgram());
}

TEST_P(LoginTest, enter_on_ok_logs_in)
{
    TfrmOperLogin dlg(false, &main());
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    dlg.edtOperCode->setFocus();
    dlg.edtOperCode->setText(QStringLiteral("000"));
    // Enter on the code and then on the password puts the focus on 确定.
    QTest::keyClick(dlg.edtOperCode, Qt::Key_Return);
    QTest::keyClick(dlg.edtPassWord, Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), dlg.btnOk);
    // Enter on 确定 logs 000 in with an empty password and shows no message.
    QTest::keyClick(dlg.btnOk, Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(loginContext().OperCode, QStringLiteral("000"));
    EXPECT_TRUE(m_prompts.shown.isEmpty());
}

TARVIK_ENGINE_TESTS(LoginTest);

} // namespace
