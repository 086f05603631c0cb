// The production requisition and return editors: the product of the header, its bill of
// materials, a product code the master lacks.
#include "productionfixture.h"

#include "bills/billheaderpanel.h"
#include "editordriver.h"
#include "master/numberbox.h"
#include "master/product/dlgproductxz.h"
#include "support/scriptedprompts.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>

using namespace tarvik;
using namespace tarvik::bills;
using namespace tarvik::test;

namespace {

// Fixture for the production editors: M1 to M4 at opening stock 100 and price 2, and product P
// with no stock and price 30. P's bill of materials lists M1, M2 and M3 but not M4.
class ProductionEditorTest : public ProductionFixture {
protected:
    void SetUp() override
    {
        ProductionFixture::SetUp();
        // When the base setup skips the engine, no rows are added, so each test's skip comes
        // before any data work.
        if (IsSkipped())
            return;
        // M4 is a good but sits in no bill of materials; the first test appends it by hand to see
        // what a quantity change does to such a line.
        for (const char *m : {"M1", "M2", "M3", "M4"})
            addGood(m, 100, 2);
        addProduct("P", 0, 30);
        // Per-product amounts 2, 0.25 and 3 are the line amounts at quantity 1. At quantity 5 they
        // become 10, 1.25 and 15, which sum to 26.25.
        addBom("P", "M1", 2, 1.5);
        addBom("P", "M2", 0.25, 8);
        addBom("P", "M3", 3, 1);
    }

    // Answers the next dialog as the product chooser, choosing `code`.
    static void chooseProduct(ScriptedPrompts &prompts, const QString &code)
    {
        // The answer runs on the editor's next dialog. A dialog that is not the product chooser,
        // or a chooser with no row whose F_code is `code`, is rejected, so no product is taken.
        prompts.answerDialog([code](QDialog &dialog) {
            auto *chooser = dynamic_cast<TDLGproductXZ *>(&dialog);
            if (!chooser || !chooser->rows->locate("F_code", code))
                return int(QDialog::Rejected);
            // appendCurrent takes the located row, and the dialog's result after that pick is
            // returned as the answer.
            chooser->appendCurrent();
            return dialog.result();
        });
    }

    // Renders each grid line as code×amount, e.g. "M2×0.25", so a whole set of lines compares in
    // order as one list.
    static QStringList lineTexts(BillEditor &e)
    {
        QStringList out;
        for (int r = 0; r < e.lines().count(); ++r)
            out << QStringLiteral("%1×%2").arg(e.lines().text(r, "F_GoodCode")).arg(e.lines().value(r, "F_Amount").toDouble());
        return out;
    }
};

} // namespace

TEST_P(ProductionEditorTest, a_chosen_product_fills_the_requisition_header_and_its_quantity_makes_the_material_lines)
{
    ScriptedPrompts prompts;
    auto e = openBillEditor<TfrmOutGoodLYGL>();
    ProductionHeaderPanel *p = e->productPanel();
    ASSERT_NE(p, nullptr);
    ASSERT_NE(e->note(), nullptr);
    EXPECT_EQ(e->note()->findChild<QLabel *>("noteText")->text(),
              QStringLiteral("生产单号，要填写生产计划单号，当货号不为空时，当前计划单开始执行！"));
    EXPECT_NE(e->legend(), nullptr);
    // The barcode band keeps its own quantity widget, separate from the product panel's rceAmount.
    EXPECT_EQ(e->barcodeAmount()->objectName(), QStringLiteral("RxCalcEdit1")) << "the band's own quantity";

    e->tbNewClick();
    ASSERT_TRUE(e->inEntry());
    EXPECT_DOUBLE_EQ(p->rceAmount->value(), 0);
    chooseProduct(prompts, "P");
    // Choosing P fills the header from the Product master. The quantity of 0 becomes 1, so the
    // lines are the bill of materials × 1.
    e->cbeGoodCodeButtonClick();
    EXPECT_EQ(p->cbeGoodCode->text(), QStringLiteral("P"));
    EXPECT_EQ(p->edtGoodName->text(), QStringLiteral("P品"));
    EXPECT_EQ(p->edtspec->text(), QStringLiteral("型P"));
    EXPECT_EQ(p->edtUnit->text(), QStringLiteral("台"));
    EXPECT_DOUBLE_EQ(p->rceAmount->value(), 1) << "a quantity of 0 becomes 1";
    EXPECT_DOUBLE_EQ(p->cePrice->value(), 30) << "no finished goods receipt yet: the product's price";
    EXPECT_EQ(lineTexts(*e), QStringList({"M1×2", "M2×0.25", "M3×3"})) << "the new bill's empty line is replaced";

    // A line added by hand, then the quantity typed as 5: the lines are the bill of materials × 5.
    e->appendBillLine({{"F_GoodCode", "M4"}, {"F_GoodName", "M4名"}, {"F_Amount", 7.0}});
    // Typing 5 rebuilds the lines from the bill of materials: 2×5=10, 0.25×5=1.25, 3×5=15. The
    // hand-added M4 line is dropped, and the total becomes 5×30=150, or 5×20=100 after the price
    // change.
    typeIntoField(p->rceAmount, "5");
    EXPECT_EQ(lineTexts(*e), QStringList({"M1×10", "M2×1.25", "M3×15"}));
    EXPECT_DOUBLE_EQ(p->ceTotalPrice->value(), 150);
    typeIntoField(p->cePrice, "20");
    EXPECT_DOUBLE_EQ(p->ceTotalPrice->value(), 100);

    e->tbSaveClick();
    ASSERT_FALSE(e->inEntry()) << prompts.texts().join('\n').toStdString();
    const QString number = e->currentNumber();
    // The product itself is stored as a DepotD row with F_flag = 1, beside the material lines. Its
    // cost price equals the total, 100.
    auto q = db().exec("SELECT F_GoodCode, F_amount, F_price, F_totalPrice, F_CBprice FROM DepotD WHERE F_Code = ? AND F_flag = 1",
                       {number});
    ASSERT_TRUE(q.ok() && q->next());
    EXPECT_EQ(q->value(0).toString(), QStringLiteral("P"));
    EXPECT_DOUBLE_EQ(q->value(1).toDouble(), 5);
    EXPECT_DOUBLE_EQ(q->value(2).toDouble(), 20);
    EXPECT_DOUBLE_EQ(q->value(3).toDouble(), 100);
    EXPECT_DOUBLE_EQ(q->value(4).toDouble(), 100);
    // The header amount of 26.25 is 10 + 1.25 + 15; the product's own 5 is left out.
    EXPECT_DOUBLE_EQ(scalarOf(db(), "SELECT F_amount FROM DepotM WHERE F_Code = ?", {number}).toDouble(), 26.25)
        << "the header counts the material lines only";
    EXPECT_EQ(e->lines().count(), 3) << "the grid shows the material lines";
    EXPECT_EQ(p->cbeGoodCode->text(), QStringLiteral("P")) << "shown again from the day list";
    EXPECT_DOUBLE_EQ(p->rceAmount->value(), 5);

    // Showing a bill never makes lines; a change of the product quantity does, in entry only.
    e->tbEditClick();
    ASSERT_TRUE(e->inEntry());
    EXPECT_EQ(e->lines().count(), 3);
    // Quantity 2 gives 2×2=4, 0.25×2=0.5 and 3×2=6.
    typeIntoField(p->rceAmount, "2");
    EXPECT_EQ(lineTexts(*e), QStringList({"M1×4", "M2×0.5", "M3×6"}));
    e->tbSaveClick();
    ASSERT_FALSE(e->inEntry());
    // Four rows: the three material lines plus the product row with F_flag = 1.
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM DepotD WHERE F_Code = ?", {number}).toInt(), 4);
}

TEST_P(ProductionEditorTest, a_return_keeps_its_lines_when_the_quantity_changes_and_a_product_chosen_again_appends)
{
    ScriptedPrompts prompts;
    auto e = openBillEditor<TfrmInGoodLYgl>();
    EXPECT_EQ(e->note(), nullptr);
    EXPECT_EQ(e->legend(), nullptr);
    ProductionHeaderPanel *p = e->productPanel();
    e->tbNewClick();
    chooseProduct(prompts, "P");
    e->cbeGoodCodeButtonClick();
    EXPECT_EQ(lineTexts(*e), QStringList({"M1×2", "M2×0.25", "M3×3"}));
    // The return editor does not rebuild its lines at quantity 4; only the total follows:
    // 4×30=120.
    typeIntoField(p->rceAmount, "4");
    EXPECT_EQ(lineTexts(*e), QStringList({"M1×2", "M2×0.25", "M3×3"})) << "only the total follows";
    EXPECT_DOUBLE_EQ(p->ceTotalPrice->value(), 120);
    chooseProduct(prompts, "P");
    // Choosing P again appends the bill of materials × the current quantity 4 (8, 1, 12) after the
    // existing lines, and the quantity stays 4.
    e->cbeGoodCodeButtonClick();
    EXPECT_EQ(lineTexts(*e), QStringList({"M1×2", "M2×0.25", "M3×3", "M1×8", "M2×1", "M3×12"}));
    EXPECT_DOUBLE_EQ(p->rceAmount->value(), 4) << "a quantity already there stays";
}

TEST_P(ProductionEditorTest, a_product_typed_by_code_is_looked_up_and_one_the_master_lacks_is_asked_about_at_save)
{
    ScriptedPrompts prompts;
    auto e = openBillEditor<TfrmOutGoodLYGL>();
    ProductionHeaderPanel *p = e->productPanel();
    e->tbNewClick();
    // Typed and entered: the product of the master's spelling, and its bill of materials.
    typeIntoField(p->cbeGoodCode, "p");
    EXPECT_EQ(p->cbeGoodCode->text(), QStringLiteral("P"));
    EXPECT_EQ(p->edtGoodName->text(), QStringLiteral("P品"));
    EXPECT_DOUBLE_EQ(p->cePrice->value(), 30);
    EXPECT_EQ(e->lines().count(), 3);

    // Overtyped with a code the master lacks: told, and the texts of P go.
    typeIntoField(p->cbeGoodCode, "NO'PE");
    EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("该货品编号 \"NO'PE\" 不存在，请检查输入？")});
    EXPECT_EQ(p->edtGoodName->text(), QString());
    EXPECT_EQ(e->lines().count(), 3);

    // The save asks; Cancel keeps everything on the screen and stores nothing.
    prompts.clear();
    // Cancel on the save question keeps the editor in entry, and DepotM stays empty.
    prompts.answerMessages({MsgCancel});
    e->tbSaveClick();
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].kind, MsgQuestion);
    EXPECT_TRUE(prompts.shown[0].text.contains("NO'PE")) << prompts.shown[0].text.toStdString();
    EXPECT_TRUE(e->inEntry());
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM DepotM").toInt(), 0);

    // OK: the bill is stored without a product and lists so.
    prompts.answerMessages({MsgOk});
    e->tbSaveClick();
    ASSERT_FALSE(e->inEntry());
    EXPECT_EQ(p->cbeGoodCode->text(), QString());
    EXPECT_DOUBLE_EQ(p->rceAmount->value(), 0);
    EXPECT_DOUBLE_EQ(p->cePrice->value(), 30) << "the unit price stays";
    EXPECT_EQ(e->lines().count(), 3);
    EXPECT_EQ(e->dayList().count(), 1);
}

TARVIK_ENGINE_TESTS(ProductionEditorTest);
