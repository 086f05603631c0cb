// The line logic of the bill editor, driven without a window.
#include "productionfixture.h"

#include "bills/billlines.h"
#include "support/scriptedprompts.h"

using namespace tarvik;
using namespace tarvik::bills;
using namespace tarvik::test;

namespace {

class BillLinesTest : public ProductionFixture {
protected:
    void SetUp() override
    {
        ProductionFixture::SetUp();
        if (IsSkipped())
            return;
        // The four materials each have 10 on hand at 2. P's bill of materials is M1 2 at 1.5, M2
        // 0.25 at 8 and M3 3 at 1.
        for (const char *m : {"M1", "M2", "M3", "M4"})
            addGood(m, 10, 2);
        addProduct("P", 0);
        addBom("P", "M1", 2, 1.5);
        addBom("P", "M2", 0.25, 8);
        addBom("P", "M3", 3, 1);
        addProduct("Q", 0); // no bill of materials
    }

    // Wires a store, a row set and BillLines together. Members are built in declaration order, so
    // store and set exist before lines takes references to them.
    struct Lines {
        Lines(TdmData &dm, int flag) : store(dm, BillKind::byFlag(flag)), lines(store, set)
        {
            EXPECT_TRUE(store.openNewLines(set).ok());
            // Every line made later takes this number as its F_Code, as the row-0 check shows.
            lines.setNumber(QStringLiteral("LCD20240304001"));
        }
        BillStore store;
        RowSet set;
        BillLines lines;

        QStringList codes() const
        {
            QStringList c;
            for (int r = 0; r < set.count(); ++r)
                c << QStringLiteral("%1×%2").arg(set.text(r, "F_GoodCode")).arg(set.value(r, "F_Amount").toDouble());
            return c;
        }
    };
};

} // namespace

TEST_P(BillLinesTest, material_lines_come_from_the_bill_of_materials_times_the_product_quantity)
{
    Lines req(dm(), -2);
    auto made = req.lines.linesFromBom("P", 1, true);
    ASSERT_TRUE(made.ok());
    EXPECT_EQ(*made, 3);
    EXPECT_EQ(req.codes(), QStringList({"M1×2", "M2×0.25", "M3×3"}));
    EXPECT_DOUBLE_EQ(req.set.value(1, "F_Price").toDouble(), 8) << "the row's price";
    // 0.25 × 8 = 2, taken from the BOM's price for M2.
    EXPECT_DOUBLE_EQ(req.set.value(1, "F_TotalPrice").toDouble(), 2) << "quantity × price";
    EXPECT_EQ(req.set.text(0, "F_Address"), QStringLiteral("产地"));
    EXPECT_EQ(req.set.text(0, "F_Code"), QStringLiteral("LCD20240304001"));
    EXPECT_EQ(req.lines.typingRow(), -1) << "no line is left half typed";

    // A line added by hand goes too when the lines are made again for 5.
    const int hand = req.set.append();
    req.set.setValue(hand, "F_GoodCode", "M4");
    req.set.setValue(hand, "F_Amount", 7);
    // With replace set to true, the hand line M4 goes. Each per-unit quantity is multiplied by 5:
    // 2 → 10, 0.25 → 1.25, 3 → 15.
    ASSERT_TRUE(req.lines.linesFromBom("P", 5, true).ok());
    EXPECT_EQ(req.codes(), QStringList({"M1×10", "M2×1.25", "M3×15"}));
    const BillLines::Totals t = req.lines.totals();
    // The quantity total is 10 + 1.25 + 15 = 26.25. The money total is 10 × 1.5 + 1.25 × 8 + 15 ×
    // 1.
    EXPECT_DOUBLE_EQ(t.amount, 26.25);
    EXPECT_DOUBLE_EQ(t.money, 15 + 10 + 15);

    // A product without a bill of materials leaves the lines as they are; appending keeps them.
    EXPECT_EQ(req.lines.linesFromBom("Q", 9, true).valueOr(-1), 0);
    EXPECT_EQ(req.set.count(), 3);
    // With false, the new lines for quantity 1 go after the three already there.
    ASSERT_TRUE(req.lines.linesFromBom("P", 1, false).ok());
    EXPECT_EQ(req.codes(), QStringList({"M1×10", "M2×1.25", "M3×15", "M1×2", "M2×0.25", "M3×3"}));
}

TEST_P(BillLinesTest, a_scanned_bar_code_takes_the_band_quantity_and_drops_the_line_being_typed)
{
    Lines req(dm(), -2);
    ASSERT_TRUE(req.lines.linesFromBom("P", 4, true).ok());
    const int typing = req.lines.appendEmpty();
    req.set.setValue(typing, "F_GoodCode", "M");
    // The half-typed row 3 is dropped first, so the scanned line takes row 3 after the three BOM
    // lines.
    auto row = req.lines.appendByBarcode("69m4", 3, typing);
    ASSERT_TRUE(row.ok());
    ASSERT_EQ(*row, 3) << "the typed line went";
    EXPECT_EQ(req.set.text(3, "F_GoodCode"), QStringLiteral("M4")) << "found without case, in the master's spelling";
    EXPECT_DOUBLE_EQ(req.set.value(3, "F_Amount").toDouble(), 3) << "the band's quantity, not the product's";
    EXPECT_EQ(req.set.text(3, "F_TMcode"), QStringLiteral("69M4"));
    // An unknown bar code returns -1 as a value, not as an error.
    EXPECT_EQ(req.lines.appendByBarcode("NOPE", 1, -1).valueOr(0), -1);
}

TEST_P(BillLinesTest, the_check_before_a_save_names_a_code_the_master_lacks_and_a_line_without_quantity)
{
    ScriptedPrompts prompts;
    Lines sale(dm(), -5);
    const int known = sale.set.append();
    sale.set.setValue(known, "F_GoodCode", "p");
    sale.set.setValue(known, "F_Amount", 2);
    sale.set.append(); // blank: dropped by the save, not named
    const int unknown = sale.set.append();
    sale.set.setValue(unknown, "F_GoodCode", "ZZ");
    auto problem = sale.lines.checkBeforeSave();
    ASSERT_TRUE(problem.has_value());
    // Row 2 is reported as the 3rd line: the blank row 1 is passed over but still counted.
    EXPECT_EQ(problem->row, 2);
    EXPECT_EQ(problem->message, QStringLiteral("第3行的编码“ZZ”不存在，不能保存！请更正编码或删除此行。"));
    EXPECT_EQ(sale.set.text(0, "F_GoodCode"), QStringLiteral("P")) << "the known line took the product's spelling";
    EXPECT_EQ(sale.set.text(0, "F_GoodName"), QStringLiteral("P品"));

    sale.set.setValue(unknown, "F_GoodCode", "Q");
    problem = sale.lines.checkBeforeSave();
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->row, 2);
    // Q exists in the master but has no quantity, so the problem points at its F_Amount cell.
    EXPECT_EQ(problem->field, QStringLiteral("F_Amount"));
    sale.set.setValue(unknown, "F_Amount", 1);
    EXPECT_FALSE(sale.lines.checkBeforeSave().has_value());
    // The check returns its problem rather than showing a prompt.
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TARVIK_ENGINE_TESTS(BillLinesTest);
