/*
 * Drives the bill editor window the way an operator would, through toolbar slots, key presses into
 * the grid, the bar-code band and the chooser dialogs. It checks both what the screen shows and
 * what lands in the DepotM header and DepotD line tables. Each test first creates a
 * ScriptedPrompts object, which records every message shown and answers queued dialogs through
 * callbacks, so no modal box blocks the run. Bills are seeded with storeBill, which takes a kind
 * flag (1 for the receipts the in-editor shows, -1 for the issues the out-editor shows) and
 * material/quantity pairs. Editors are opened with openEditor or the showBill helpers.
 */
#include "billeditorfixture.h"

#include "data/forms.h"
#include "data/grid/datagrid.h"
#include "data/report/reportpreview.h"
#include "data/session.h"
#include "master/clt/dlgcltxz.h"
#include "master/dlggoodxz.h"
#include "master/partnerstore.h"
#include "master/partnerui.h"
#include "support/scriptedprompts.h"
#include "support/testdb.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <cmath>

using namespace tarvik;
using namespace tarvik::bills;
using namespace tarvik::test;

namespace {

// Empty subclass so TEST_P can name the suite; the login context, database and helpers such as
// storeBill, openEditor, enabled and typeCell all come from BillEditorFixture.
class BillEditorTest : public BillEditorFixture {};

// The contrast ratio of two colours, as accessibility guides measure it (4.5 reads comfortably).
double contrast(const QColor &a, const QColor &b)
{
    // Relative luminance: each 0–1 channel is linearised, values up to 0.03928 by a straight
    // division by 12.92 and the rest by the 2.4 power curve, then the three are weighted with
    // green counting most.
    auto luminance = [](const QColor &c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    // Lighter over darker luminance, each offset by 0.05 so pure black never divides by zero;
    // black on white gives 1.05 / 0.05 = 21, and two identical colours give 1.
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

// Toolbar enablement must follow both the edit state and the operator's right flags, entry must
// invert it, and the navigation buttons must grey out at the ends of the day's bill list.
TEST_P(BillEditorTest, buttons_follow_the_state_and_the_operator_rights)
{
    ScriptedPrompts prompts;
    // One operator profile per row; each flag is checked against the toolbar button of the same
    // name below.
    struct Rights {
        bool isNew, edit, del, check, set;
    };
    // The first profile has every right; the last two are exact complements of each other, so
    // every right-bound button is seen both on and off.
    for (const Rights r : {Rights{true, true, true, true, true}, Rights{false, true, false, true, false},
                           Rights{true, false, true, false, true}}) {
        // Rights are written into the shared login context before openEditor, so the freshly
        // opened editor sees them.
        LoginContext &who = loginContext();
        // With this operator code the reversal action is expected to stay hidden, as the check on
        // tbFcheck below shows.
        who.OperCode = "007";
        who.New = r.isNew;
        who.Edit = r.edit;
        who.Del = r.del;
        who.Check = r.check;
        who.Set = r.set;
        auto e = openEditor<TfrmInGoodDeptGL>();
        EXPECT_EQ(enabled(*e, "tbNew"), r.isNew);
        EXPECT_EQ(enabled(*e, "tbEdit"), r.edit);
        EXPECT_EQ(enabled(*e, "tbDel"), r.del);
        EXPECT_EQ(enabled(*e, "tbCheck"), r.check);
        EXPECT_EQ(enabled(*e, "tbSet"), r.set);
        // Navigation, print and exit do not depend on any of the rights flags.
        for (const char *n : {"tbFirst", "tbPrior", "tbNext", "tbLast", "tbPrint", "tbExit"})
            EXPECT_TRUE(enabled(*e, n)) << n;
        // Save and cancel belong to entry only, so they are off in browse whatever the rights.
        EXPECT_FALSE(enabled(*e, "tbSave"));
        EXPECT_FALSE(enabled(*e, "tbCancel"));
        EXPECT_FALSE(e->action("tbFcheck")->isVisible()) << "reversal is the super user's alone";
        // In browse the header is disabled, the grid is read-only and it offers no context menu.
        EXPECT_FALSE(e->headerBox()->isEnabled());
        EXPECT_TRUE(e->grid()->isReadOnly());
        EXPECT_EQ(e->grid()->popupMenu(), nullptr);
    }

    // Only the super user sees the reversal action; the rest of the test runs under that login.
    loginAsSuper();
    auto e = openEditor<TfrmInGoodDeptGL>();
    EXPECT_TRUE(e->action("tbFcheck")->isVisible());
    // A day without bills: a blank, unapproved bill; "修改" has nothing to change.
    EXPECT_EQ(e->statusLabel()->text(), QStringLiteral("未审核"));
    EXPECT_EQ(e->lines().count(), 0);
    // Edit on an empty day shows exactly one error-kind message and leaves the editor in browse.
    e->tbEditClick();
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].text, QStringLiteral("此表为空，没有记录需要修改！"));
    EXPECT_EQ(prompts.shown[0].kind, MsgError);

    // The first bill of the day ends in 001; the navigation part below shows later ones ending 002
    // and 003.
    e->tbNewClick();
    ASSERT_TRUE(e->inEntry());
    EXPECT_EQ(e->currentNumber(), QStringLiteral("CJD20240304001"));
    EXPECT_EQ(e->lines().count(), 1) << "a new bill starts with an empty line";
    // During entry every button but save and cancel is off, including the reversal that the super
    // user otherwise sees.
    for (const char *n : {"tbNew", "tbEdit", "tbDel", "tbFirst", "tbPrior", "tbNext", "tbLast", "tbCheck", "tbFcheck",
                          "tbPrint", "tbSet", "tbExit"})
        EXPECT_FALSE(enabled(*e, n)) << n;
    EXPECT_TRUE(enabled(*e, "tbSave"));
    EXPECT_TRUE(enabled(*e, "tbCancel"));
    EXPECT_TRUE(e->headerBox()->isEnabled());
    EXPECT_FALSE(e->grid()->isReadOnly());
    EXPECT_NE(e->grid()->popupMenu(), nullptr);
    // The texts copied from the material master are not typed, nor the amount (quantity × price); code,
    // bar code, quantities and the rest are.
    for (int i = 0; i < e->grid()->columnCount(); ++i) {
        // Field names are lowered before the lookup, so the casing of the grid's column names does
        // not matter.
        const QString field = e->grid()->column(i).field.toLower();
        const bool fixed =
            QStringList{"f_goodname", "f_type", "f_spec", "f_address", "f_unit", "f_totalprice"}.contains(field);
        EXPECT_EQ(e->grid()->column(i).readOnly, fixed) << field.toStdString();
    }
    // Cancel leaves entry without writing a header row and turns the navigation buttons back on.
    e->tbCancelClick();
    EXPECT_FALSE(e->inEntry());
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM DepotM").toInt(), 0) << "cancel writes nothing";
    for (const char *n : {"tbFirst", "tbPrior", "tbNext", "tbLast"})
        EXPECT_TRUE(enabled(*e, n)) << n << " is on again after entry";

    // Navigation marks the ends of the day list.
    for (int i = 0; i < 3; ++i)
        storeBill(1, {{"G1", 1}});
    // Moving the browse date away and back reloads the day's list, so the three bills stored after
    // the editor opened become visible.
    e->setBrowseDate(today().addDays(-1));
    e->setBrowseDate(today());
    EXPECT_EQ(e->currentNumber(), QStringLiteral("CJD20240304003")) << "the list stands on its last bill";
    // First disables first and prior while next stays on.
    e->tbFirstClick();
    EXPECT_EQ(e->currentNumber(), QStringLiteral("CJD20240304001"));
    EXPECT_FALSE(enabled(*e, "tbFirst"));
    EXPECT_FALSE(enabled(*e, "tbPrior"));
    EXPECT_TRUE(enabled(*e, "tbNext"));
    e->tbNextClick();
    e->tbNextClick();
    EXPECT_EQ(e->currentNumber(), QStringLiteral("CJD20240304003"));
    // Reaching the last bill by Next does not yet disable Next; only a further press that tries to
    // go past the end does, after which next and last go off and prior stays on.
    EXPECT_TRUE(enabled(*e, "tbNext"));
    e->tbNextClick();
    EXPECT_EQ(e->currentNumber(), QStringLiteral("CJD20240304003"));
    EXPECT_FALSE(enabled(*e, "tbNext")) << "a move past the last bill marks the end";
    EXPECT_FALSE(enabled(*e, "tbLast"));
    EXPECT_TRUE(enabled(*e, "tbPrior"));
}

// Walks the keyboard path: Ctrl+A opens a new bill, Enter moves between header fields, a material
// code fills the line from the master, a quantity appends a new line, Ctrl+S saves, Ctrl+E
// re-enters and Esc first cancels then closes.
TEST_P(BillEditorTest, keyboard_path_code_enter_quantity_enter_new_line_then_save)
{
    ScriptedPrompts prompts;
    auto e = openEditor<TfrmInGoodDeptGL>();
    // Two handler names go into the code list, so the combo filled on focus must hold exactly two
    // entries.
    for (const char *name : {"张三", "李四"})
        ASSERT_TRUE(db().exec("INSERT INTO t_code (F_type, F_name) VALUES ('empname', ?)", {QString::fromUtf8(name)}).ok());
    QTest::keyClick(e->grid()->view(), Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(e->inEntry());
    // Entering a code-list box fills it; Enter in a header field goes on to the next one.
    auto *handler = e->findChild<QComboBox *>("cbbEmpName");
    ASSERT_NE(handler, nullptr);
    handler->setFocus();
    // Processing events lets the focus-in handling run, which is when the combo gets filled.
    QApplication::processEvents();
    EXPECT_EQ(handler->count(), 2);
    // Enter in the handler combo moves focus on to the next header field, edtOldCode.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), e->findChild<QLineEdit *>("edtOldCode"));
    // Focus goes into the grid's material-code cell for the typing below.
    ASSERT_TRUE(e->grid()->focusField("F_GoodCode"));

    // An unknown code shows one message, keeps the typed text in the line and returns the cursor
    // to column 0.
    typeCell(*e, "NOPE");
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].text, QStringLiteral("材料 \"NOPE\" 不存在，请检查输入？"));
    EXPECT_EQ(e->grid()->currentColumn(), 0) << "back to the first column, the line as typed";
    EXPECT_EQ(e->lines().text(0, "F_GoodCode"), QStringLiteral("NOPE"));

    // G1 is in the master, so name, bar code 69G1 and the custom field are copied, the cursor
    // skips the copied columns to the quantity, and with no earlier receipt the price is the
    // master's 2.5.
    typeCell(*e, "G1");
    EXPECT_EQ(currentField(*e).toLower(), QStringLiteral("f_amount")) << "a known code jumps to the quantity";
    EXPECT_EQ(e->lines().text(0, "F_GoodName"), QStringLiteral("G1名"));
    EXPECT_EQ(e->lines().text(0, "F_TMcode"), QStringLiteral("69G1"));
    EXPECT_EQ(e->lines().text(0, "F_ZF1"), QStringLiteral("自定义"));
    EXPECT_DOUBLE_EQ(e->lines().value(0, "F_Price").toDouble(), 2.5) << "no earlier receipt: the master price";

    prompts.clear();
    // A zero quantity is refused with one message and no line is appended.
    typeCell(*e, "0");
    ASSERT_EQ(prompts.texts(), QStringList({"对不起，货品数量不能为零！"}));
    EXPECT_EQ(e->lines().count(), 1);

    typeCell(*e, "4");
    EXPECT_EQ(e->lines().count(), 2) << "a quantity appends a new line";
    EXPECT_EQ(e->grid()->currentRow(), 1);
    EXPECT_EQ(e->grid()->currentColumn(), 0);
    EXPECT_DOUBLE_EQ(e->lines().value(0, "F_TotalPrice").toDouble(), 10);
    // G2 at 3 units; the header total of 22 checked below means G2 comes in at 4 each (3 × 4 =
    // 12).
    typeCell(*e, "G2");
    typeCell(*e, "3");

    // Ctrl+S saves; the blank line appended after the last quantity is not stored, so two lines
    // are kept and the header total is 10 + 12 = 22.
    QTest::keyClick(e->grid()->view(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_FALSE(e->inEntry()) << prompts.texts().join('\n').toStdString();
    EXPECT_EQ(storedLines("CJD20240304001"), 2) << "the blank last line is dropped";
    EXPECT_DOUBLE_EQ(scalarOf(db(), "SELECT F_TotalPrice FROM DepotM").toDouble(), 10 + 12);
    EXPECT_EQ(e->currentNumber(), QStringLiteral("CJD20240304001"));
    EXPECT_EQ(e->lines().count(), 2);

    // Esc leaves entry without storing anything; in browse it closes the window.
    QTest::keyClick(e->grid()->view(), Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(e->inEntry());
    // A quantity changed during entry is thrown away by Esc: the line shows the stored 4 again.
    e->lines().setValue(0, "F_Amount", 99);
    QTest::keyClick(e->grid()->view(), Qt::Key_Escape);
    EXPECT_FALSE(e->inEntry());
    EXPECT_DOUBLE_EQ(e->lines().value(0, "F_Amount").toDouble(), 4);
    // A second Esc, now in browse, closes the window.
    QTest::keyClick(e->grid()->view(), Qt::Key_Escape);
    EXPECT_FALSE(e->isVisible());
}

// The bar-code band shows in entry only, refuses an empty or unknown code while keeping focus in
// its field, and for a known code replaces the blank line being typed with a line at the band's
// quantity.
TEST_P(BillEditorTest, a_scanned_bar_code_appends_a_line_with_the_band_quantity_and_drops_the_line_being_typed)
{
    ScriptedPrompts prompts;
    auto e = openEditor<TfrmInGoodDeptGL>();
    // Checking the button in browse does not show the band; the toggle is repeated after
    // tbNewClick so it fires while in entry.
    e->barcodeButton()->setChecked(true);
    EXPECT_FALSE(e->barcodeBand()->isVisible()) << "the band shows in entry state only";
    e->tbNewClick();
    e->barcodeButton()->setChecked(false);
    e->barcodeButton()->setChecked(true);
    ASSERT_TRUE(e->barcodeBand()->isVisible());

    // Every scanned line takes this quantity of 3.
    e->barcodeAmount()->setValue(3);
    QTest::keyClick(e->barcodeEdit(), Qt::Key_Return);
    EXPECT_EQ(prompts.texts(), QStringList({"请输入条码！"}));
    QTest::keyClicks(e->barcodeEdit(), "6900");
    QTest::keyClick(e->barcodeEdit(), Qt::Key_Return);
    // value(1) because the empty-code message from before is still recorded first.
    EXPECT_EQ(prompts.texts().value(1), QStringLiteral("条码\"6900\"不存在，请检查输入？"));
    // Focus stays in the bar-code field so the next scan can follow at once.
    EXPECT_EQ(QApplication::focusWidget(), e->barcodeEdit());

    prompts.clear();
    // The rejected code stays in the field, so it is cleared by hand before the next scan.
    e->barcodeEdit()->clear();
    QTest::keyClicks(e->barcodeEdit(), "69G2");
    QTest::keyClick(e->barcodeEdit(), Qt::Key_Return);
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.texts().join('\n').toStdString();
    // 69G2 resolves to G2; its price of 4 times the band's 3 gives the amount of 12, and the field
    // is emptied for the next scan.
    ASSERT_EQ(e->lines().count(), 1) << "the empty line being typed gave way to the scanned one";
    EXPECT_EQ(e->lines().text(0, "F_GoodCode"), QStringLiteral("G2"));
    EXPECT_DOUBLE_EQ(e->lines().value(0, "F_Amount").toDouble(), 3);
    EXPECT_DOUBLE_EQ(e->lines().value(0, "F_TotalPrice").toDouble(), 12);
    EXPECT_TRUE(e->barcodeEdit()->text().isEmpty());

    // Scanning the same code again adds a second line instead of raising the first line's
    // quantity.
    QTest::keyClicks(e->barcodeEdit(), "69G2");
    QTest::keyClick(e->barcodeEdit(), Qt::Key_Return);
    EXPECT_EQ(e->lines().count(), 2) << "the same material twice is two lines";
    // Screenshots are saved only when TARVIK_BILLS_SHOTS names a directory.
    if (const QByteArray dir = qgetenv("TARVIK_BILLS_SHOTS"); !dir.isEmpty())
        e->grab().save(QString::fromLocal8Bit(dir) + "/entry.png");
    // Saving stores both scanned lines and, back in browse, the band is hidden.
    e->tbSaveClick();
    EXPECT_EQ(storedLines(e->currentNumber()), 2);
    EXPECT_FALSE(e->barcodeBand()->isVisible());
}

// For flags 1 and -1 the partner button offers suppliers, for -5 customers; it is off in browse,
// opens a chooser seeded from the field's text in entry, keeps the text on cancel, and writes the
// chosen name, which is then stored as F_client.
TEST_P(BillEditorTest, the_partner_button_offers_the_kind_partners_from_the_field_text_and_fills_the_field)
{
    // Two suppliers and one customer are saved through PartnerStore, so each kind's chooser has a
    // known list to compare.
    for (const auto &[kind, code, name] : std::initializer_list<std::tuple<PartnerKind, const char *, const char *>>{
             {PartnerKind::Supplier, "S01", "华东木业"}, {PartnerKind::Supplier, "S02", "百佳建材"},
             {PartnerKind::Customer, "K01", "宏达家具城"}}) {
        PartnerRecord r;
        r.code = QString::fromUtf8(code);
        r.name = QString::fromUtf8(name);
        ASSERT_TRUE(PartnerStore(db()).save(kind, PartnerEditMode::New, r).ok());
    }
    struct Case {
        int flag;
        QString title;
        QStringList offered;
        QString chosen;
    };
    // The sales kind shares the editor; its field chooses customers.
    for (const Case &c : {Case{1, "供应商资料选择", {"华东木业", "百佳建材"}, "百佳建材"},
                          Case{-1, "供应商资料选择", {"华东木业", "百佳建材"}, "华东木业"},
                          Case{-5, "客户资料选择", {"宏达家具城"}, "宏达家具城"}}) {
        SCOPED_TRACE(c.flag);
        ScriptedPrompts prompts;
        // Built straight from BillKind::byFlag so any flag, including the sales one, can be tried
        // in the same loop.
        auto e = std::make_unique<BillEditor>(BillKind::byFlag(c.flag));
        e->show();
        QApplication::processEvents();
        auto *field = e->findChild<QLineEdit *>("cbeClient");
        auto *button = e->findChild<QToolButton *>("cbeClientButton");
        ASSERT_NE(field, nullptr);
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->isEnabled()) << "browse state";
        // Calling the slot directly in browse must open no dialog, which the check on
        // prompts.unexpected stands for.
        e->cbeClientButtonClick();
        EXPECT_TRUE(prompts.unexpected.isEmpty()) << "no chooser outside entry";

        e->tbNewClick();
        ASSERT_TRUE(button->isEnabled());
        // Hand-typed text that the chooser must receive as its starting value.
        field->setText("手填的");
        QString startValue;
        // First answer records what the chooser starts with and rejects, to test that cancel keeps
        // the field; the cast skips any other dialog.
        prompts.answerDialog([&](QDialog &dialog) {
            auto *chooser = dynamic_cast<TDlgCltXz *>(&dialog);
            if (!chooser)
                return int(QDialog::Rejected);
            startValue = chooser->chosenName();
            return int(QDialog::Rejected);
        });
        button->click();
        EXPECT_EQ(startValue, QStringLiteral("手填的"));
        EXPECT_EQ(field->text(), QStringLiteral("手填的")) << "cancel keeps the text";

        QString title;
        QStringList offered;
        // Second answer gathers the title and the offered names, selects c.chosen and accepts.
        prompts.answerDialog([&](QDialog &dialog) {
            auto *chooser = dynamic_cast<TDlgCltXz *>(&dialog);
            if (!chooser)
                return int(QDialog::Rejected);
            title = chooser->windowTitle();
            for (int r = 0; r < chooser->rows->count(); ++r)
                offered << chooser->rows->text(r, "F_Name");
            // locate moves the chooser's current row to the wanted name and appendCurrent takes
            // that row as the choice.
            chooser->rows->locate("F_Name", c.chosen);
            chooser->appendCurrent();
            return int(QDialog::Accepted);
        });
        button->click();
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(offered, c.offered);
        EXPECT_EQ(field->text(), c.chosen);
        EXPECT_TRUE(prompts.unexpected.isEmpty()) << prompts.unexpected.join('\n').toStdString();
        // Saving must leave entry and store the chosen name in the header's F_client.
        e->tbSaveClick();
        ASSERT_FALSE(e->inEntry()) << prompts.texts().join('\n').toStdString();
        EXPECT_EQ(scalarOf(db(), "SELECT F_client FROM DepotM WHERE F_Code = ?", {e->currentNumber()}).toString(), c.chosen);
    }
}

// The issue editor marks lines whose quantity exceeds stock in red, reading stock once per
// distinct material and keeping it for painting; the receipt editor reads no stock and marks
// negative lines.
TEST_P(BillEditorTest, short_stock_is_red_read_once_per_material_and_receipts_mark_negative_lines)
{
    ScriptedPrompts prompts;
    storeBill(-1, {{"G1", 10}, {"G2", 1}, {"G1", 2}});
    auto issue = openEditor<TfrmOutGoodDeptGL>();
    ASSERT_EQ(issue->lines().count(), 3);
    EXPECT_TRUE(issue->isShort(0)) << "6 in stock less 10";
    EXPECT_FALSE(issue->isShort(1));
    EXPECT_FALSE(issue->isShort(2)) << "each line against the stock without the bill: 6 - 2";
    // Two reads, one for G1 and one for G2, although G1 appears on two lines.
    EXPECT_EQ(issue->stockReads(), 2);
    ASSERT_NE(issue->legend(), nullptr);
    EXPECT_TRUE(issue->legend()->isVisible());
    {
        // The whole legend is read: its text fits the band.
        auto *text = issue->legend()->findChild<QLabel *>("noteText");
        ASSERT_NE(text, nullptr);
        // heightForWidth gives no positive value when the label has no height-for-width behaviour,
        // so the size hint's height is used instead.
        EXPECT_GE(text->height(), text->heightForWidth(text->width()) > 0 ? text->heightForWidth(text->width())
                                                                          : text->sizeHint().height());
        EXPECT_GE(text->width(), text->sizeHint().width());
    }

    DataGrid *grid = issue->grid();
    const int qty = grid->columnIndex("F_Amount");
    const int name = grid->columnIndex("F_GoodName");
    // Only the quantity cell of the short line has red text; its name cell and the other lines
    // keep the default style.
    EXPECT_EQ(grid->cellStyle(0, qty).text, QColor(Qt::red));
    EXPECT_TRUE(grid->cellStyle(0, name).isDefault()) << "only the quantity cell";
    EXPECT_TRUE(grid->cellStyle(1, qty).isDefault());
    // Painting asks every cell; the answers come from memory.
    issue->resize(900, 560);
    const QImage shot = issue->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    EXPECT_EQ(issue->stockReads(), 2);
    if (const QByteArray dir = qgetenv("TARVIK_BILLS_SHOTS"); !dir.isEmpty())
        shot.save(QString::fromLocal8Bit(dir) + "/issue.png");

    // A changed material is read when it changes, once.
    issue->tbEditClick();
    issue->lines().setValue(1, "F_GoodCode", "G3");
    EXPECT_TRUE(issue->isShort(1));
    issue->lines().setValue(1, "F_Amount", 0.5);
    EXPECT_EQ(issue->stockReads(), 3);
    issue->tbCancelClick();

    // Receipt with a negative G1 line: no legend and no stock reads; the negative line's name cell
    // gets red text on a set background, the other line stays default.
    storeBill(1, {{"G1", -2}, {"G2", 5}});
    auto receipt = openEditor<TfrmInGoodDeptGL>();
    ASSERT_EQ(receipt->lines().count(), 2);
    EXPECT_EQ(receipt->legend(), nullptr);
    EXPECT_EQ(receipt->stockReads(), 0) << "receipts read no stock";
    const CellStyle red = receipt->grid()->cellStyle(0, receipt->grid()->columnIndex("F_GoodName"));
    EXPECT_EQ(red.text, QColor(Qt::red));
    EXPECT_TRUE(red.background.isValid());
    EXPECT_TRUE(receipt->grid()->cellStyle(1, 0).isDefault());
    if (const QByteArray dir = qgetenv("TARVIK_BILLS_SHOTS"); !dir.isEmpty())
        receipt->grab().save(QString::fromLocal8Bit(dir) + "/receipt.png");
}

// A trigger makes the DepotM insert fail: one error-kind message, entry kept with its lines and
// number, no DepotD rows; once the trigger is dropped the same screen saves both lines under the
// same number.
TEST_P(BillEditorTest, a_failed_save_keeps_the_screen_and_the_next_save_stores_it)
{
    ScriptedPrompts prompts;
    auto e = openEditor<TfrmInGoodDeptGL>();
    e->tbNewClick();
    e->appendBillLine({{"F_GoodCode", "G1"}, {"F_GoodName", "G1名"}, {"F_Amount", 2.0}, {"F_Price", 1.0}});
    e->appendBillLine({{"F_GoodCode", "G2"}, {"F_GoodName", "G2名"}, {"F_Amount", 3.0}, {"F_Price", 1.0}});
    // The database refuses the header for a while (another program holds a broken trigger).
    if (isPg()) {
        ASSERT_TRUE(db().exec("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$"
                              " LANGUAGE plpgsql")
                        .ok());
        ASSERT_TRUE(db().exec("CREATE TRIGGER refuse BEFORE INSERT ON DepotM FOR EACH ROW EXECUTE FUNCTION refuse()").ok());
    } else {
        ASSERT_TRUE(db().exec("CREATE TRIGGER refuse BEFORE INSERT ON DepotM BEGIN SELECT RAISE(ABORT, 'refused'); END").ok());
    }
    e->tbSaveClick();
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].text, QStringLiteral("保存失败，请检测数据库连接！"));
    EXPECT_EQ(prompts.shown[0].kind, MsgError);
    EXPECT_TRUE(e->inEntry());
    EXPECT_EQ(e->lines().count(), 2);
    EXPECT_EQ(e->currentNumber(), QStringLiteral("CJD20240304001"));
    // No line rows either, so a refused header leaves no lines behind.
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM DepotD").toInt(), 0);

    // The DROP TRIGGER syntax differs: PostgreSQL names the table, SQLite does not.
    ASSERT_TRUE(db().exec(isPg() ? "DROP TRIGGER refuse ON DepotM" : "DROP TRIGGER refuse").ok());
    e->tbSaveClick();
    EXPECT_FALSE(e->inEntry());
    EXPECT_EQ(storedLines("CJD20240304001"), 2);
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM DepotD").toInt(), 2);
}

// showBillInEditor opens the kind's child window on a given date and bill, reuses a window already
// open, and keeps a bill being typed; execBillInEditor shows the editor inside a modal dialog.
TEST_P(BillEditorTest, opens_on_a_given_bill_as_a_child_window_and_as_a_modal_one)
{
    ScriptedPrompts prompts;
    // Three bills on an earlier date and one today, so the wanted bill is the middle one of its
    // day, not the last one the list would stand on.
    const QDate earlier(2024, 2, 20);
    storeBill(1, {{"G1", 1}}, earlier);
    const QString wanted = storeBill(1, {{"G2", 2}}, earlier);
    storeBill(1, {{"G3", 3}}, earlier);
    storeBill(1, {{"G3", 3}}); // today

    BillEditor *e = showBillInEditor(1, wanted, earlier);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->browseDate(), earlier);
    EXPECT_EQ(e->currentNumber(), wanted);
    EXPECT_EQ(e->lines().text(0, "F_GoodCode"), QStringLiteral("G2"));
    // Already open: brought to the front and standing on the bill asked for.
    const QString other = scalarOf(db(), "SELECT MAX(F_Code) FROM DepotM").toString();
    EXPECT_EQ(showBillInEditor(1, other, today()), e);
    EXPECT_EQ(e->currentNumber(), other);
    // findChildForm returns the same window, so no second editor was created.
    EXPECT_EQ(findChildForm<TfrmInGoodDeptGL>(), e);
    // A bill being typed is never dropped for another.
    e->tbNewClick();
    showBillInEditor(1, wanted, earlier);
    EXPECT_TRUE(e->inEntry());
    EXPECT_EQ(prompts.shown.size(), 1);
    e->tbCancelClick();
    // Closing and processing events lets the child window go before the modal run.
    e->close();
    QApplication::processEvents();

    QString seen;
    // The answer finds the editor inside the modal dialog and records its number and first line's
    // code.
    prompts.answerDialog([&](QDialog &dialog) {
        auto *inner = dialog.findChild<BillEditor *>();
        if (inner)
            seen = inner->currentNumber() + "|" + inner->lines().text(0, "F_GoodCode");
        return int(QDialog::Accepted);
    });
    execBillInEditor(1, wanted, earlier);
    EXPECT_EQ(seen, wanted + "|G2");
}

// Approval asks twice; cancelling the second leaves the bill unapproved. With 6 of G1 in stock,
// issuing 10 would leave 6 − 10 = −4, which the second question quotes.
TEST_P(BillEditorTest, approval_deletion_and_reversal_through_the_editor)
{
    ScriptedPrompts prompts;
    const QString number = storeBill(-1, {{"G1", 10}});
    auto e = openEditor<TfrmOutGoodDeptGL>();
    // Answers are used in order: OK for the first question, Cancel for the stock warning.
    prompts.answerMessages({MsgOk, MsgCancel});
    e->tbCheckClick();
    EXPECT_EQ(prompts.texts(), QStringList({"审核记帐以后，单据不能再修改，真的要审核记帐吗？",
                                            "审核记帐以后，将会造成当前货品\"G1\" 数量为 \"-4\"，真的要审核记帐吗？"}));
    EXPECT_EQ(e->statusLabel()->text(), QStringLiteral("未审核"));

    prompts.clear();
    prompts.answerAllMessages(MsgOk);
    e->tbCheckClick();
    EXPECT_EQ(e->statusLabel()->text(), QStringLiteral("已审核"));
    prompts.clear();
    e->tbDelClick();
    // An approved bill refuses deletion with one message, and edit leaves it in browse.
    EXPECT_EQ(prompts.texts(), QStringList({"此单据已经审核，不能再修改！"}));
    prompts.clear();
    e->tbEditClick();
    EXPECT_FALSE(e->inEntry());

    // Reversal ends with its confirmation question and returns the bill to unapproved.
    e->tbFcheckClick();
    EXPECT_EQ(prompts.texts().last(), QStringLiteral("此单据已经经过审核，真的要反审核此单吗？"));
    EXPECT_EQ(e->statusLabel()->text(), QStringLiteral("未审核"));
    prompts.clear();
    e->tbDelClick();
    // Deleting the unapproved bill asks with the kind and number, then removes its header and
    // leaves no current number.
    EXPECT_EQ(prompts.texts(), QStringList({"真的要删除当前原材料出库单 " + number + "吗？"}));
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM DepotM").toInt(), 0);
    EXPECT_TRUE(e->currentNumber().isEmpty());
}

// Printing reloads the bill as stored: keys pressed in browse change nothing, an approved bill
// prints its approver, a reversed one the label alone, a bill changed elsewhere prints as stored
// and one deleted elsewhere prints nothing, with a message.
TEST_P(BillEditorTest, a_bill_prints_as_stored_whatever_was_pressed_and_an_unapproved_one_without_an_auditor)
{
    ScriptedPrompts prompts;
    const QString number = storeBill(1, {{"G1", 1}, {"G2", 2}, {"G3", 3}, {"G1", 4}}); // price 1: total 10
    auto e = openEditor<TfrmInGoodDeptGL>();
    ASSERT_EQ(e->currentNumber(), number);
    // Answers the preview by gathering the text of every page and rejecting, then triggers the
    // print action; the text stays empty when no preview opens.
    auto printed = [&] {
        QString text;
        prompts.answerDialog([&](QDialog &dialog) {
            auto &preview = dynamic_cast<ReportPreview &>(dialog);
            for (int page = 0; page < preview.pageCount(); ++page)
                text += preview.document().pageText(page);
            return int(QDialog::Rejected);
        });
        e->action("tbPrint")->trigger();
        return text;
    };
    // Expected auditor line: the label followed by the logged-in operator's name.
    const QString auditor = QStringLiteral("审核人：") + loginContext().OperName;
    prompts.answerAllMessages(MsgOk);
    e->tbCheckClick();
    ASSERT_EQ(e->statusLabel()->text(), QStringLiteral("已审核"));

    // A line selected and F10 pressed, then OK: outside entry nothing is asked and nothing goes.
    prompts.clear();
    e->grid()->setCurrentRow(0);
    // F10 on a selected line in browse asks nothing and removes nothing.
    QTest::keyClick(e->grid()->view(), Qt::Key_F10);
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.texts().join('\n').toStdString();
    EXPECT_EQ(e->lines().count(), 4);
    QString text = printed();
    // G1 is on two lines, so its name prints twice.
    EXPECT_EQ(text.count(QStringLiteral("G1名")), 2) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("G2名")) && text.contains(QStringLiteral("G3名")));
    // At price 1 the quantities give 1 + 2 + 3 + 4 = 10.
    EXPECT_TRUE(text.contains(QStringLiteral("壹拾零元整"))) << "the total of the four lines";
    EXPECT_TRUE(text.contains(auditor));

    // Reversed: unapproved, so no auditor on paper (the reversal records who reversed it).
    e->tbFcheckClick();
    ASSERT_EQ(e->statusLabel()->text(), QStringLiteral("未审核"));
    text = printed();
    EXPECT_TRUE(text.contains(QStringLiteral("审核人："))) << text.toStdString();
    EXPECT_FALSE(text.contains(auditor)) << text.toStdString();

    // Changed on another workstation after the editor loaded it: the print and the screen show it as stored.
    ASSERT_TRUE(db().exec("DELETE FROM DepotD WHERE F_ID = (SELECT MIN(F_ID) FROM DepotD WHERE F_Code = ?)", {number}).ok());
    text = printed();
    EXPECT_EQ(text.count(QStringLiteral("G1名")), 1) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("玖元整")));
    EXPECT_EQ(e->lines().count(), 3);

    // Deleted there: nothing is printed, and the keeper is told.
    ASSERT_TRUE(db().exec("DELETE FROM DepotM WHERE F_Code = ?", {number}).ok());
    prompts.clear();
    EXPECT_TRUE(printed().isEmpty());
    EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("此单据已被删除，请刷新后再操作！")});
}

TEST_P(BillEditorTest, on_a_1366_pixel_screen_a_receipt_shows_every_column_a_whole_supplier_and_readable_browse_texts)
{
    ScriptedPrompts prompts;
    storeBill(1, {{"G1", 1}});
    QMdiArea area; // the main window's work area, maximised on a 1366-pixel-wide screen
    area.resize(1366 - 2, 900);
    area.show();
    // showBillEditor opens into this local area; the host is reset to null at the end so nothing
    // later uses the destroyed area.
    setChildHost(&area);
    BillEditor *e = showBillEditor(1);
    ASSERT_NE(e, nullptr);
    QApplication::processEvents();

    // Browse state disables the header and the bottom band; what they show is still read.
    auto *code = e->findChild<QLineEdit *>("edtCode");
    EXPECT_FALSE(code->isEnabled());
    // The disabled base colour of a read-only edit stays kReadOnlyShade instead of the default
    // disabled one.
    EXPECT_EQ(code->palette().color(QPalette::Disabled, QPalette::Base), kReadOnlyShade) << "the read-only tint stays";
    // Header widgets and those of the pZD band are gathered for the contrast check.
    QList<QWidget *> shown = e->headerBox()->findChildren<QWidget *>();
    shown += e->findChild<QWidget *>("pZD")->findChildren<QWidget *>();
    int checked = 0;
    for (QWidget *w : shown) {
        const bool label = qobject_cast<QLabel *>(w);
        // Only labels and line edits are checked: labels as WindowText on Window, edits as Text on
        // Base, both in the disabled group since browse disables them.
        if (!label && !qobject_cast<QLineEdit *>(w))
            continue;
        const QPalette p = w->palette();
        const QColor text = p.color(QPalette::Disabled, label ? QPalette::WindowText : QPalette::Text);
        const QColor ground = p.color(QPalette::Disabled, label ? QPalette::Window : QPalette::Base);
        EXPECT_GE(contrast(text, ground), 4.5) << w->objectName().toStdString() << " " << text.name().toStdString()
                                               << " on " << ground.name().toStdString();
        ++checked;
    }
    // More than 20 widgets must be checked, so an empty list cannot pass.
    EXPECT_GT(checked, 20);

    e->tbNewClick();
    QApplication::processEvents();
    QTableView *view = e->grid()->view();
    // Each shown column's right edge must lie within the viewport width, with no horizontal
    // scrolling needed.
    for (int c : e->grid()->shownColumns())
        EXPECT_LE(view->columnViewportPosition(c) + view->columnWidth(c), view->viewport()->width())
            << e->grid()->column(c).title.toStdString() << ": off-screen until scrolled";
    auto *client = e->findChild<QLineEdit *>("cbeClient");
    // The supplier field, less 8 pixels, must be at least as wide as a long sample name in its
    // font.
    EXPECT_GE(client->width() - 8, client->fontMetrics().horizontalAdvance(QStringLiteral("慈溪长河电线电缆有限公司")));
    e->tbCancelClick();
    setChildHost(nullptr);
}

// A caller can start a bill, append lines and set header fields, leaving the save to the user; the
// field names here use other casing than elsewhere and must still match.
TEST_P(BillEditorTest, a_caller_starts_a_filled_new_bill_and_the_user_saves_it)
{
    ScriptedPrompts prompts;
    auto e = openEditor<TfrmInGoodDeptGL>();
    ASSERT_TRUE(e->startNewBill());
    for (const char *code : {"G1", "G2"})
        e->appendBillLine({{"F_goodcode", code}, {"F_goodName", QString::fromLatin1(code) + "名"}, {"F_amount", 5.0},
                           {"F_price", 2.0}, {"F_totalprice", 10.0}});
    e->setOldCode("JH001");
    e->setEmpName("系统管理员");
    EXPECT_EQ(e->lines().count(), 2) << "the starting empty line took the first";
    e->tbSaveClick();
    ASSERT_FALSE(e->inEntry());
    EXPECT_EQ(scalarOf(db(), "SELECT F_OldCode FROM DepotM").toString(), QStringLiteral("JH001"));
    // Two lines of 5 × 2 = 10 give a header total of 20.
    EXPECT_DOUBLE_EQ(scalarOf(db(), "SELECT F_TotalPrice FROM DepotM").toDouble(), 20);
    EXPECT_EQ(storedLines(e->currentNumber()), 2);
}

// The chooser opened from the grid's edit button offers only active materials not yet on the bill,
// and appends the chosen one with its bar code, the bill number, a quantity of 1 and its newest
// receipt price.
TEST_P(BillEditorTest, the_material_chooser_appends_active_materials_not_yet_on_the_bill_with_their_bar_codes)
{
    ScriptedPrompts prompts;
    storeBill(1, {{"G2", 1}}); // G2's newest receipt price is 1
    // Stopped: typing and scanning refuse it, so the chooser does not offer it either.
    ASSERT_TRUE(db().exec("INSERT INTO t_goods (F_code, F_name, F_flag, F_PYcode) VALUES ('G4', 'G4名', true, '69G4')").ok());
    auto e = openEditor<TfrmInGoodDeptGL>();
    e->tbNewClick();
    e->appendBillLine({{"F_GoodCode", "G1"}, {"F_GoodName", "G1名"}, {"F_Amount", 1.0}});
    QStringList offered;
    prompts.answerDialog([&](QDialog &dialog) {
        auto *chooser = dynamic_cast<TDlgGoodXz *>(&dialog);
        if (!chooser)
            return int(QDialog::Rejected);
        chooser->search();
        for (int r = 0; r < chooser->rows->count(); ++r)
            offered << chooser->rows->text(r, "F_code");
        chooser->rows->locate("F_code", "G2");
        chooser->appendCurrent();
        return int(QDialog::Accepted);
    });
    // Emitting the grid's edit-button signal for the name column opens the chooser as a click
    // would.
    emit e->grid()->editButtonClicked(0, "F_GoodName");
    EXPECT_EQ(offered, QStringList({"G2", "G3"})) << "G1 is on the bill already, G4 is stopped";
    ASSERT_EQ(e->lines().count(), 2);
    EXPECT_EQ(e->lines().text(1, "F_GoodCode"), QStringLiteral("G2"));
    EXPECT_EQ(e->lines().text(1, "F_TMcode"), QStringLiteral("69G2")) << "the bar code, as typing copies it";
    // The appended line carries the current bill number in F_Code.
    EXPECT_EQ(e->lines().text(1, "F_Code"), e->currentNumber());
    EXPECT_DOUBLE_EQ(e->lines().value(1, "F_Amount").toDouble(), 1);
    EXPECT_DOUBLE_EQ(e->lines().value(1, "F_Price").toDouble(), 1);
}

// The three print actions open previews whose titles end in the kind's three template names;
// without the price right the price actions and column are gone and the default print uses the
// template without prices.
TEST_P(BillEditorTest, printing_takes_the_kind_templates_and_without_the_price_right_the_one_without_prices)
{
    ScriptedPrompts prompts;
    storeBill(-1, {{"G1", 3}, {"G2", 1.5}, {"G3", 2}});
    QStringList previews;
    auto record = [&](QDialog &dialog) {
        previews << dialog.windowTitle();
        if (const QByteArray dir = qgetenv("TARVIK_BILLS_SHOTS"); !dir.isEmpty()) {
            dialog.resize(900, 1100);
            dialog.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/print%1.png").arg(previews.size()));
        }
        return int(QDialog::Rejected);
    };
    {
        auto e = openEditor<TfrmOutGoodDeptGL>();
        EXPECT_EQ(e->action("nPrint2")->text(), QStringLiteral("打印原材料出库单(A4)"));
        EXPECT_EQ(e->action("nSet3")->text(), QStringLiteral("设置原材料出库单(不含单价和金额)"));
        // One answer per print action, queued before the three triggers.
        for (int i = 0; i < 3; ++i)
            prompts.answerDialog(record);
        e->action("tbPrint")->trigger();
        e->action("nPrint2")->trigger();
        e->action("nPrint3")->trigger();
    }
    // Another operator with the price right taken away.
    loginContext().OperCode = "005";
    loginContext().Price = false;
    {
        auto e = openEditor<TfrmOutGoodDeptGL>();
        EXPECT_FALSE(e->action("nPrint1")->isVisible());
        EXPECT_FALSE(e->action("nSet2")->isVisible());
        EXPECT_EQ(e->grid()->columnIndex("F_Price"), -1) << "no price columns for this operator";
        prompts.answerDialog(record);
        e->action("tbPrint")->trigger();
    }
    for (const QString &t : previews)
        EXPECT_TRUE(t.startsWith(QStringLiteral("打印预览"))) << t.toStdString();
    ASSERT_EQ(previews.size(), 4);
    EXPECT_TRUE(previews[0].endsWith("frOutGoodDeptGL"));
    EXPECT_TRUE(previews[1].endsWith("frOutGoodDeptGL1"));
    EXPECT_TRUE(previews[2].endsWith("frOutGoodDeptGL2"));
    // The default print of the operator without prices takes the same template as nPrint3, the one
    // nSet3 sets up without price and amount.
    EXPECT_TRUE(previews[3].endsWith("frOutGoodDeptGL2"));
}

// Instantiates the parameterised BillEditorTest suite, which TEST_P needs before any of its tests
// run.
TARVIK_ENGINE_TESTS(BillEditorTest);
