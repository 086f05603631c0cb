// Every kind's editor, as the main window opens it: a bill entered by keyboard, saved, approved
// and printed with each of its three templates.
#include "productionfixture.h"

#include "bills/billheaderpanel.h"
#include "bills/screens.h"
#include "data/forms.h"
#include "data/report/reportpreview.h"
#include "editordriver.h"
#include "master/numberbox.h"
#include "support/scriptedprompts.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QDir>
#include <QLabel>
#include <QLineEdit>

using namespace tarvik;
using namespace tarvik::bills;
using namespace tarvik::test;

namespace {

class BillKindsTest : public ProductionFixture {
protected:
    void SetUp() override
    {
        ProductionFixture::SetUp();
        if (IsSkipped())
            return;
        // P1's bill of materials takes 2 of M1 and 1 of M2 per unit. A product quantity of 3
        // therefore gives 3 × (2 + 1) = 9, the header amount the requisition expects below.
        addGood("M1", 100, 2);
        addGood("M2", 100, 3);
        addProduct("P1", 50, 40);
        addBom("P1", "M1", 2, 2);
        addBom("P1", "M2", 1, 3);
        ASSERT_TRUE(db().exec("INSERT INTO t_code (F_type, F_name) VALUES ('cprk', '生产入库'), ('cpck', '样品出库')").ok());
        // The registry is cleared on both sides of each test, so no screens registered by another
        // test stay behind.
        ScreenRegistry::clear();
        registerScreens();
    }
    void TearDown() override
    {
        ScreenRegistry::clear();
        ProductionFixture::TearDown();
    }
};

// The preview's text of every page.
QString previewText(QDialog &dialog)
{
    // A dialog that is not a ReportPreview, or a template that failed, yields a marker text
    // instead of pages. The later contains-checks then fail and show that marker.
    auto *preview = dynamic_cast<ReportPreview *>(&dialog);
    if (!preview)
        return QStringLiteral("<not a preview>");
    if (preview->document().hasError())
        return QStringLiteral("<template error> ") + preview->document().error()->message;
    QString text;
    for (int p = 0; p < preview->document().pageCount(); ++p)
        text += preview->document().pageText(p);
    // With TARVIK_LOOK_DIR set, each preview is also exported as a PDF named after the last word
    // of the window title. The export's result is discarded.
    if (const QString dir = qEnvironmentVariable("TARVIK_LOOK_DIR"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        (void)preview->document().exportPdf(dir + QLatin1Char('/') + dialog.windowTitle().section(QLatin1Char(' '), -1)
                                            + QStringLiteral(".pdf"));
    }
    return text;
}

// Tab from the field before "增行" in the kind's tab order, then Enter on the button: the focus
// stands in the grid on the code of the blank last line.
void leadIntoTheLines(BillEditor &e)
{
    // The kind's tabOrder lists header widget names. Button1 is the widget compared with button1
    // below.
    const QStringList &order = e.kind().tabOrder;
    const int at = int(order.indexOf(QStringLiteral("Button1")));
    // Button1 must have a field before it. An index of 0, or -1 when it is missing, fails here.
    ASSERT_GT(at, 0);
    auto *before = e.headerPanel()->findChild<QWidget *>(order[at - 1]);
    ASSERT_NE(before, nullptr);
    before->setFocus();
    QApplication::processEvents();
    // Events are processed after each focus change and key click, so the focus widget read next
    // reflects them.
    QTest::keyClick(before, Qt::Key_Tab);
    QApplication::processEvents();
    QWidget *button = QApplication::focusWidget();
    ASSERT_EQ(button, static_cast<QWidget *>(e.headerPanel()->button1)) << (button ? button->objectName().toStdString() : "no focus");
    QTest::keyClick(button, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), e.grid()->view());
    // The current row must be the last one, the blank line the button leads into.
    EXPECT_EQ(e.grid()->currentRow(), e.lines().count() - 1);
    EXPECT_EQ(currentGridField(e), QStringLiteral("F_GoodCode"));
}

} // namespace

TEST_P(BillKindsTest, every_kind_s_editor_opens_enters_by_keyboard_saves_approves_and_prints)
{
    // Every kind runs in this one test. SCOPED_TRACE tags each failure with the kind's screen
    // class.
    for (const BillKind &kind : BillKind::all()) {
        SCOPED_TRACE(kind.screenClass.toStdString());
        ScriptedPrompts prompts;
        // Every message box is answered OK, so questions during save and approval don't wait for a
        // user.
        prompts.answerAllMessages(MsgOk);
        ASSERT_TRUE(ScreenRegistry::open(kind.commandCode));
        BillEditor *e = showBillEditor(kind.flag);
        ASSERT_NE(e, nullptr);
        // Activating the editor's window lets the key clicks below move the real focus.
        QApplication::setActiveWindow(e->window());
        QApplication::processEvents();
        EXPECT_EQ(e->metaObject()->className(), "tarvik::bills::" + kind.screenClass.toStdString());
        EXPECT_EQ(e->windowTitle(), kind.caption);
        EXPECT_EQ(e->legend() != nullptr, kind.legend);
        // Only the title-band and above-grid note places create a note widget.
        EXPECT_EQ(e->note() != nullptr, kind.notePlace == NotePlace::TitleBand || kind.notePlace == NotePlace::AboveGrid);
        EXPECT_EQ(e->barcodeButton() != nullptr, !kind.productStore()) << "no bar-code band on the product-store form";
        EXPECT_EQ(e->findChild<QWidget *>("sbExcel") != nullptr, kind.importKind > 0);
        BillHeaderPanel *h = e->headerPanel();
        // Only product-store kinds that have a type are expected to show the four designed
        // entries.
        const bool designedTypes = kind.hasType() && kind.productStore();
        if (designedTypes) {
            EXPECT_EQ(h->cbbType->count(), 4) << "the designed types";
        }

        // A bill by keyboard alone: Ctrl+A, the header, the lines, Ctrl+S.
        QTest::keyClick(e->grid()->view(), Qt::Key_A, Qt::ControlModifier);
        ASSERT_TRUE(e->inEntry());
        EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget *>(h->dtpMakeDate)) << "a new bill starts at its date";
        if (designedTypes) {
            // Entered, the type box lists the kind's code list.
            typeIntoField(h->cbbType, "X");
            EXPECT_EQ(h->cbbType->count(), 1);
        }
        // A new number is the kind's prefix, then the fixed day 20240304, then the sequence.
        EXPECT_TRUE(e->currentNumber().startsWith(kind.prefix + "20240304"));
        if (ProductionHeaderPanel *p = e->productPanel()) {
            typeIntoField(h->edtOldCode, "JH-1");
            typeIntoField(p->cbeGoodCode, "p1");
            typeIntoField(p->rceAmount, "3");
            // Entering product p1 with quantity 3 fills the lines from P1's bill of materials: one
            // line for M1 and one for M2.
            EXPECT_EQ(e->lines().count(), 2) << "the material lines of the bill of materials";
            // "增行" below filled lines adds one blank line and leads into it (the save drops it).
            leadIntoTheLines(*e);
            EXPECT_EQ(e->lines().count(), 3);
        } else {
            if (h->edtSCcode)
                typeIntoField(h->edtSCcode, "JH-1");
            if (h->cbeClient)
                typeIntoField(h->cbeClient, kind.productStore() ? "华联电器" : "钢材公司");
            // Tab from the field before "增行", Enter on it: the blank line of the new bill is typed into.
            leadIntoTheLines(*e);
            EXPECT_EQ(e->lines().count(), 1) << "no second blank line";
            // The code is typed in lower case; the lookup is expected to accept it. The quantity 3
            // follows.
            typeIntoCell(*e, kind.productStore() ? "p1" : "m1");
            typeIntoCell(*e, "3");
        }
        QTest::keyClick(e->grid()->view(), Qt::Key_S, Qt::ControlModifier);
        // On failure, the assertion message shows every prompt shown during the save.
        ASSERT_FALSE(e->inEntry()) << prompts.texts().join('\n').toStdString();
        const QString number = e->currentNumber();
        {
            auto head = db().exec("SELECT F_Flag, F_OperFlag, F_OldCode, F_SCcode, F_client, F_amount, F_CLtype FROM DepotM"
                                  " WHERE F_Code = ?",
                                  {number});
            ASSERT_TRUE(head.ok() && head->next());
            EXPECT_EQ(head->value(0).toInt(), kind.flag);
            EXPECT_EQ(head->value(1).toInt(), kind.operFlag);
            // Column 3 is F_SCcode and column 2 is F_OldCode. Kinds with an SC code are read from
            // the former, all others from the latter. JH-1 is expected only where a product line
            // or SC code exists.
            EXPECT_EQ(head->value(kind.hasScCode() ? 3 : 2).toString(), kind.hasProductLine() || kind.hasScCode() ? "JH-1" : "");
            EXPECT_EQ(head->value(4).toString().isEmpty(), !kind.hasClient());
            // The requisition's lines follow the product quantity of 3; the return's stay those of 1.
            EXPECT_DOUBLE_EQ(head->value(5).toDouble(), kind.bomReplacesLines ? 9 : 3);
            EXPECT_EQ(head->value(6).toString(), designedTypes ? "X" : "");
        }
        // Only kinds with a product line store one detail row flagged 1 beside the material rows.
        EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM DepotD WHERE F_Code = ? AND F_flag = 1", {number}).toInt(),
                  kind.hasProductLine() ? 1 : 0);

        // Approved; the status label says so.
        prompts.clear();
        e->tbCheckClick();
        EXPECT_TRUE(checked(number)) << prompts.texts().join('|').toStdString();
        EXPECT_EQ(e->statusLabel()->text(), QStringLiteral("已审核"));

        // Printed with each template: the bill and its lines on the pages.
        QStringList texts;
        // One dialog answer is queued per print action. Each answer records the title and page
        // text, then rejects the preview.
        for (int i = 0; i < 3; ++i)
            prompts.answerDialog([&](QDialog &dialog) {
                texts << dialog.windowTitle() + QLatin1Char('\n') + previewText(dialog);
                return int(QDialog::Rejected);
            });
        for (const char *item : {"nPrint1", "nPrint2", "nPrint3"})
            e->action(item)->trigger();
        ASSERT_EQ(texts.size(), 3);
        for (int i = 0; i < 3; ++i) {
            // The first line of each record is the window title, which must end with the kind's
            // template name for that index.
            EXPECT_TRUE(texts[i].section(QLatin1Char('\n'), 0, 0).endsWith(kind.templateName(i))) << texts[i].left(80).toStdString();
            EXPECT_TRUE(texts[i].contains(number)) << texts[i].toStdString();
            // Product-store kinds print the product's name P1品; the others print the material name
            // M1名.
            EXPECT_TRUE(texts[i].contains(kind.productStore() ? "P1品" : "M1名")) << texts[i].toStdString();
            if (kind.hasProductLine()) {
                EXPECT_TRUE(texts[i].contains("P1品")) << "the product of the header";
            }
        }
        EXPECT_TRUE(prompts.unexpected.isEmpty()) << prompts.unexpected.join('\n').toStdString();
        // The editor is closed and events processed before the next kind opens its own editor.
        e->close();
        QApplication::processEvents();
    }
}

TARVIK_ENGINE_TESTS(BillKindsTest);
