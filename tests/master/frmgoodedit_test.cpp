/*
 * Drives the material editor dialog TFrmGoodEdit against a real database. Each case builds the
 * dialog in new or change mode, fills its boxes as a user would, calls save(), and then checks
 * both the widgets and the stored t_goods rows. ScriptedPrompts captures every message box, so the
 * tests can assert the exact prompt text. systemOptions() and loginContext() are set before each
 * dialog is built, because the dialog takes its code mode, visible custom fields and price boxes
 * from them at construction. The refresh callback records each code the dialog reports after a
 * successful save.
 */
#include "master/frmgoodedit.h"

#include "data/rowset.h"
#include "data/session.h"
#include "data/widgets/checkeddateedit.h"
#include "support/scriptedprompts.h"
#include "support/testdb.h"
#include "printers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace tarvik;
using namespace tarvik::test;

namespace {

class GoodEditTest : public EngineTest {
protected:
    // Stores one material directly through GoodsStore so editor tests start from a known row. The
    // total 20 equals price 2 × amount 10. Only the second date slot is set, which the change-mode
    // test relies on to find the first date box unticked.
    void addMaterial(const QString &code, const QString &name)
    {
        GoodsRecord g;
        g.code = code;
        g.name = name;
        g.price = 2;
        g.amount = 10;
        g.totalPrice = 20;
        g.rq[1] = QDate(2024, 5, 6);
        ASSERT_TRUE(GoodsStore(db()).saveNew(g, false).ok());
    }
};

} // namespace

TEST_P(GoodEditTest, new_mode_fills_the_automatic_code_and_continuous_add_draws_the_next_one)
{
    ScriptedPrompts p;
    addMaterial("GL0012", "旧料");
    // This is set before construction because the dialog ticks its automatic-code box and draws
    // the next code when it is built.
    systemOptions().AutoItemCode = true;
    QStringList refreshed;
    TFrmGoodEdit w(TFrmGoodEdit::NewMode, nullptr, false);
    w.refresh = [&](const QString &code) { refreshed << code; };
    EXPECT_EQ(w.windowTitle(), "商品信息编辑 - 新增");
    EXPECT_TRUE(w.cbCode->isChecked());
    // GL0012 is the last code inserted, so the automatic code increments its last four digits:
    // 0012 → 0013.
    EXPECT_EQ(w.edtCode->text(), "GL0013");
    EXPECT_EQ(w.focusWidget(), w.edtName) << "an automatic code is not typed";
    EXPECT_TRUE(w.cbContinue->isVisibleTo(&w));
    EXPECT_FALSE(w.navigator->isVisibleTo(&w));

    w.edtName->setText("角钢");
    w.rceAmount->setValue(3);
    w.cePrice->setValue(1.5);
    // 1.5 × 3 = 4.5 is computed as the boxes change, before any save.
    EXPECT_DOUBLE_EQ(w.ceTotalPrice->value(), 4.5) << "price times quantity";
    ASSERT_TRUE(w.save());
    EXPECT_EQ(refreshed, QStringList{"GL0013"});
    EXPECT_EQ(w.result(), 0) << "continuous add stays open";
    EXPECT_EQ(w.edtCode->text(), "GL0014") << "the code just saved is taken: the next automatic one";
    EXPECT_EQ(w.edtName->text(), QString()) << "other fields cleared";
    EXPECT_DOUBLE_EQ(scalarOf(db(), "SELECT F_totalPrice FROM t_goods WHERE F_code = 'GL0013'").toDouble(), 4.5);

    // Typing back the code just stored while continuous add is still on must be refused, and the
    // prompt list shows nothing else was asked.
    w.edtCode->setText("GL0013");
    EXPECT_FALSE(w.save());
    EXPECT_EQ(p.texts(), QStringList{"材料编号重复，请重新输入！"});

    p.clear();
    // With the automatic box ticked, the last four characters must be digits, so "00AB" fails.
    w.edtCode->setText("GL00AB");
    EXPECT_FALSE(w.save());
    EXPECT_EQ(p.texts(), QStringList{"采用自动编号，货品编号最后四位必须全为数字！"});
    // Unticking both boxes switches the code check to the plain rules and makes the next good save
    // close the dialog.
    w.cbCode->setChecked(false);
    w.cbContinue->setChecked(false);
    w.edtCode->setText("  ");
    p.clear();
    EXPECT_FALSE(w.save());
    EXPECT_EQ(p.texts(), QStringList{"当前材料编号不能为空！"});
    // Without automatic codes a non-numeric tail is allowed, so the text refused above now saves.
    w.edtCode->setText("GL00AB");
    ASSERT_TRUE(w.save());
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_FALSE(systemOptions().AutoItemCode) << "the last state of 自动 is kept";
}

TEST_P(GoodEditTest, change_mode_loads_the_list_row_moves_with_the_navigator_and_closes_after_save)
{
    ScriptedPrompts p;
    addMaterial("A1", "甲");
    addMaterial("A2", "乙");
    RowSet list;
    // The change-mode editor reads from and moves over this row set; because of the ORDER BY, row
    // 0 is A1.
    ASSERT_TRUE(list.open(db(), "SELECT * FROM t_goods ORDER BY F_code").ok());
    list.setCurrent(0);
    QStringList refreshed;
    TFrmGoodEdit w(TFrmGoodEdit::ChangeMode, &list, false);
    w.refresh = [&](const QString &code) { refreshed << code; };
    EXPECT_EQ(w.windowTitle(), "商品信息编辑 - 修改");
    // An existing material never gets an automatic code, so that box is disabled and focus starts
    // on the code itself.
    EXPECT_FALSE(w.cbCode->isEnabled());
    EXPECT_EQ(w.focusWidget(), w.edtCode);
    EXPECT_FALSE(w.cbContinue->isVisibleTo(&w));
    EXPECT_TRUE(w.navigator->isVisibleTo(&w));
    EXPECT_EQ(w.edtName->text(), "甲");
    EXPECT_DOUBLE_EQ(w.ceTotalPrice->value(), 20.0);
    EXPECT_FALSE(w.dtpRQ[0]->isChecked()) << "absent date unticked";
    EXPECT_TRUE(w.dtpRQ[1]->isChecked());

    // Moving loads the next row and records its code as oldCode(), the code save() passes on as
    // the one being replaced.
    w.moveNext();
    EXPECT_EQ(w.edtName->text(), "乙");
    EXPECT_EQ(w.oldCode(), "A2");
    // A1 belongs to another row, so it counts as a duplicate even though the dialog is editing a
    // stored material.
    w.edtCode->setText("A1");
    EXPECT_FALSE(w.save());
    EXPECT_EQ(p.texts(), QStringList{"材料编号重复，请重新输入！"});
    w.edtCode->setText("A3");
    ASSERT_TRUE(w.save());
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(refreshed, QStringList{"A3"});
    // Two rows means A2 was renamed to A3 rather than a third row being inserted, and A1 was left
    // alone.
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM t_goods WHERE F_code IN ('A1', 'A3')").toInt(), 2);
}

TEST_P(GoodEditTest, custom_fields_follow_the_options_and_prices_need_the_price_right)
{
    // The constructor reads these settings. Without the price right every price box is hidden. A
    // custom slot shows only when its visible flag is set, labelled with its caption plus a
    // full-width colon.
    loginContext().OperCode = "101";
    loginContext().Price = false;
    systemOptions().CustomCaptions[0] = "颜色";
    systemOptions().CustomVisible[0] = true;
    systemOptions().CustomVisible[8] = true;
    systemOptions().CustomCaptions[8] = "检验日";
    TFrmGoodEdit w(TFrmGoodEdit::NewMode, nullptr, true);
    EXPECT_FALSE(w.cbContinue->isVisibleTo(&w)) << "not from the chooser";
    for (QWidget *box : {static_cast<QWidget *>(w.cePrice1), static_cast<QWidget *>(w.cePrice2),
                         static_cast<QWidget *>(w.cePrice), static_cast<QWidget *>(w.ceTotalPrice)})
        EXPECT_FALSE(box->isVisibleTo(&w)) << box->objectName().toStdString();
    EXPECT_TRUE(w.rceAmount->isVisibleTo(&w));
    // Slot 0 drives the first custom text box edtZF[0]; slot 1 has no visible flag, so edtZF[1]
    // stays hidden.
    EXPECT_TRUE(w.edtZF[0]->isVisibleTo(&w));
    EXPECT_EQ(w.customLabels[0]->text(), "颜色：");
    EXPECT_FALSE(w.edtZF[1]->isVisibleTo(&w));
    // Slot 8 drives the first custom date box dtpRQ[0]. rceSZ[0] is not among the flagged slots
    // and stays hidden.
    EXPECT_TRUE(w.dtpRQ[0]->isVisibleTo(&w));
    EXPECT_EQ(w.customLabels[8]->text(), "检验日：");
    EXPECT_FALSE(w.rceSZ[0]->isVisibleTo(&w));
}

TEST_P(GoodEditTest, stored_numbers_survive_opening_and_confirming_unchanged)
{
    ScriptedPrompts p;
    // These values carry more decimals than the boxes display, to prove the editor keeps stored
    // precision instead of the rounded text.
    GoodsRecord g;
    g.code = "P1";
    g.name = "铜线";
    g.price = 3.4567;
    g.price1 = 1.2345;
    g.amount = 2.123456;
    g.totalPrice = 7.3388;
    g.hdepot = 100.125;
    ASSERT_TRUE(GoodsStore(db()).saveNew(g, false).ok());
    // This BOM line uses P1 at the same price. Its price must still read 3.4567 after the save, so
    // saving the unchanged material must not write a rounded price into it.
    ASSERT_TRUE(db().exec("INSERT INTO ProductDetail (F_mainCode, F_goodcode, F_amount, F_price, F_totalprice) "
                          "VALUES ('C1', 'P1', 2, 3.4567, 6.9134)")
                    .ok());
    RowSet list;
    ASSERT_TRUE(list.open(db(), "SELECT * FROM t_goods").ok());
    list.setCurrent(0);
    TFrmGoodEdit w(TFrmGoodEdit::ChangeMode, &list, false);

    // Two price places and no quantity places are shown (the options' defaults); nothing is cut.
    EXPECT_EQ(w.cePrice->text(), "3.46");
    // 100.125 shows as 100.13 with two places, while value() keeps the unrounded number, as
    // checked next for the price.
    EXPECT_EQ(w.rceHdepot->text(), "100.13");
    EXPECT_DOUBLE_EQ(w.cePrice->value(), 3.4567);
    // Passing through a box with Enter takes its text back: the text then holds the full value.
    for (QDoubleSpinBox *box : {w.cePrice, w.cePrice1, w.rceHdepot, w.ceTotalPrice}) {
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(box, &in);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box, &enter);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box, &out);
    }
    EXPECT_EQ(w.cePrice->text(), "3.46") << "shown by the options again";
    // When this environment variable names a directory, the test also writes a picture of the
    // editor there; no assertion depends on it.
    if (const QByteArray dir = qgetenv("TARVIK_MASTER_SHOTS"); !dir.isEmpty()) {
        w.show();
        w.grab().save(QString::fromLocal8Bit(dir) + "/material-editor.png");
    }
    // The save goes through change mode with old code P1, so every stored number below must equal
    // what went in.
    ASSERT_TRUE(w.save());

    const QString stored = "SELECT %1 FROM t_goods WHERE F_code = 'P1'";
    EXPECT_DOUBLE_EQ(scalarOf(db(), stored.arg("F_price")).toDouble(), 3.4567);
    EXPECT_DOUBLE_EQ(scalarOf(db(), stored.arg("F_price1")).toDouble(), 1.2345);
    EXPECT_DOUBLE_EQ(scalarOf(db(), stored.arg("F_amount")).toDouble(), 2.123456);
    EXPECT_DOUBLE_EQ(scalarOf(db(), stored.arg("F_totalPrice")).toDouble(), 7.3388);
    EXPECT_DOUBLE_EQ(scalarOf(db(), stored.arg("F_Hdepot")).toDouble(), 100.125);
    // The BOM line is checked as well, since saveChange can rewrite the ProductDetail lines of a
    // material.
    EXPECT_DOUBLE_EQ(scalarOf(db(), "SELECT F_price FROM ProductDetail WHERE F_goodcode = 'P1'").toDouble(), 3.4567);
}

TEST_P(GoodEditTest, hostile_numbers_and_control_characters_are_refused_naming_the_box_and_nothing_is_stored)
{
    ScriptedPrompts p;
    TFrmGoodEdit w(TFrmGoodEdit::NewMode, nullptr, false);
    // Real key clicks and hasFocus() need the window to be shown, active and exposed.
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.cbCode->setChecked(false);
    w.edtCode->setText("H1");
    w.edtName->setText("圆钢");
    // Reads the text of the box's inner line edit, where typed but not yet accepted input sits.
    auto text = [](QDoubleSpinBox *box) { return box->findChild<QLineEdit *>()->text(); };
    // Selecting all first makes the typed keys replace the current content.
    auto typeInto = [](QDoubleSpinBox *box, const QString &typed) {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, typed);
    };

    // Letters are not taken: "nan" and "inf" cannot be typed, and "1e15" is no 115.
    typeInto(w.cePrice, "nan");
    EXPECT_FALSE(text(w.cePrice).contains('n'));
    typeInto(w.cePrice, "1e15");
    // Digits and the exponent letter are accepted as text; the range check happens only when the
    // value is taken, here on Enter. 1e15 exceeds the largest allowed value, 99,999,999,999.9999.
    EXPECT_EQ(text(w.cePrice), "1e15");
    QTest::keyClick(w.cePrice, Qt::Key_Return);
    ASSERT_EQ(p.shown.size(), 1);
    EXPECT_EQ(p.shown[0].text,
              QStringLiteral("“单价”的值“1e15”超出范围，只能填写 -99,999,999,999.9999 到 99,999,999,999.9999 之间的数！"));
    EXPECT_TRUE(w.cePrice->hasFocus()) << "the box keeps the focus for another try";
    EXPECT_DOUBLE_EQ(w.cePrice->value(), 0.0) << "not 10, which the text passed through";
    // Leaving the box takes nothing either, and says so.
    p.clear();
    // 123456789012 is about 1.2e11, also above the limit of about 1e11; moving focus away triggers
    // the same check as Enter.
    typeInto(w.cePrice, "123456789012");
    w.rceAmount->setFocus();
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(w.cePrice->value(), 0.0);
    ASSERT_EQ(p.shown.size(), 1);
    EXPECT_TRUE(p.shown[0].text.startsWith(QStringLiteral("“单价”")));

    // Saving while the box still shows it refuses the save rather than store what the text passed through.
    p.clear();
    // Typed but not confirmed, the text is still pending when save() runs, so save() checks the
    // focused box before storing anything.
    typeInto(w.cePrice, "1e15");
    EXPECT_FALSE(w.save());
    ASSERT_EQ(p.shown.size(), 1);
    EXPECT_TRUE(p.shown[0].text.startsWith(QStringLiteral("“单价”的值“1e15”")));
    EXPECT_DOUBLE_EQ(w.cePrice->value(), 0.0);
    EXPECT_EQ(scalarOf(db(), "SELECT count(*) FROM t_goods").toInt(), 0);

    // Within the range each is taken; price × quantity beyond it is refused at the save, naming "金额".
    p.clear();
    // 2e6 and 1e6 are each within range, but their product 2e12 is not, so only the computed total
    // is refused.
    typeInto(w.cePrice, "2e6");
    QTest::keyClick(w.cePrice, Qt::Key_Return);
    typeInto(w.rceAmount, "1e6");
    QTest::keyClick(w.rceAmount, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(w.cePrice->value(), 2e6);
    EXPECT_DOUBLE_EQ(w.ceTotalPrice->value(), 2e12) << "the computed total is shown as it is, not cut";
    w.ceTotalPrice->setFocus(); // a box showing its own value has nothing typed pending
    EXPECT_FALSE(w.save());
    ASSERT_EQ(p.shown.size(), 1);
    // The message names the total by its own label and writes the value with thousands separators.
    EXPECT_TRUE(p.shown[0].text.startsWith(QStringLiteral("“金额”的值“2,000,000,000,000”超出范围"))) << p.shown[0].text.toStdString();
    EXPECT_TRUE(w.ceTotalPrice->hasFocus());

    // A NUL set into a box by a program (the guard takes pasted ones) is refused by the store's check.
    p.clear();
    // Amount 3 brings the total back to 6e6, inside the range, so the next failure can only come
    // from the text field.
    typeInto(w.rceAmount, "3");
    QTest::keyClick(w.rceAmount, Qt::Key_Return);
    // Blocking signals lets the NUL reach the box unseen by any handler connected to its text
    // changes, which leaves the store's check as the one that refuses it.
    w.edtSpec->blockSignals(true);
    w.edtSpec->setText(QStringLiteral("Φ20") + QChar(0));
    w.edtSpec->blockSignals(false);
    EXPECT_FALSE(w.save());
    ASSERT_EQ(p.shown.size(), 1);
    EXPECT_TRUE(p.shown[0].text.startsWith(QStringLiteral("“规格”中含有数据库无法保存的控制字符"))) << p.shown[0].text.toStdString();
    EXPECT_EQ(scalarOf(db(), "SELECT count(*) FROM t_goods").toInt(), 0);

    // Corrected, it is stored as shown.
    p.clear();
    w.edtSpec->setText(QStringLiteral("Φ20"));
    w.cbContinue->setChecked(false);
    ASSERT_TRUE(w.save()) << (p.shown.isEmpty() ? std::string() : p.shown[0].text.toStdString());
    // The stored total is 2e6 × 3 = 6e6.
    EXPECT_DOUBLE_EQ(scalarOf(db(), "SELECT F_price FROM t_goods WHERE F_code = 'H1'").toDouble(), 2e6);
    EXPECT_DOUBLE_EQ(scalarOf(db(), "SELECT F_totalPrice FROM t_goods WHERE F_code = 'H1'").toDouble(), 6e6);
}

// Instantiates the parameterised cases of GoodEditTest.
TARVIK_ENGINE_TESTS(GoodEditTest);
