/*
 * Tests the material chooser TDlgGoodXz in its two modes. In append mode, prepareAppend takes a
 * ChooserTarget and leaves out the codes already on it by filling the tempCode work table.
 * appendCurrent builds a line for the current row and prices it from the newest receipt on another
 * bill, falling back to the material's own price. It hands the line to the target and refreshes
 * the list, moving to the row that followed. A target that fills its header takes the item and
 * closes the dialog instead. If the work table cannot be filled, an error is shown and nothing is
 * listed until a later search succeeds. Pick mode offers only active materials and returns the
 * chosen code or the start value.
 */
#include "master/dlggoodxz.h"

#include "data/grid/datagrid.h"
#include "data/rowset.h"
#include "data/session.h"
#include "master/categorytree.h"
#include "master/goodsstore.h"
#include "support/scriptedprompts.h"
#include "support/testdb.h"
#include "fakechoosertarget.h"
#include "printers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

using namespace tarvik;
using namespace tarvik::test;

namespace {

class GoodsChooserTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Four materials are seeded: A1 to A3 share one type and B1 has another. A3 is stopped.
        // Each is priced 1.25, and its first free field is built from its code.
        for (auto [code, type, stopped] : {std::tuple{"A1", "\\\\钢材", false}, std::tuple{"A2", "\\\\钢材", false},
                                           std::tuple{"A3", "\\\\钢材", true}, std::tuple{"B1", "\\\\五金", false}}) {
            GoodsRecord g;
            g.code = QString::fromLatin1(code);
            g.name = g.code + "名";
            g.type = QString::fromUtf8(type);
            g.unit = "个";
            g.price = 1.25;
            g.stopped = stopped;
            g.zf[0] = "色" + g.code;
            ASSERT_TRUE(GoodsStore(db()).saveNew(g, false).ok());
        }
        // Only the A materials' type gets a category node, which the tree-filter test selects.
        ASSERT_TRUE(CategoryStore(db()).insert({3, "001", "钢材", "\\\\钢材"}, kGoodTypeFlag).ok());
    }
    // F_code of each offered row, in row order.
    QStringList listed(TDlgGoodXz &d)
    {
        QStringList out;
        for (int i = 0; i < d.rows->count(); ++i)
            out << d.rows->text(i, "F_code");
        return out;
    }
    // Writes a receipt header and one detail line at the given price, for the chooser's price
    // look-up to find.
    void addReceipt(const QString &number, const QString &code, double price)
    {
        ASSERT_TRUE(db().exec("INSERT INTO DepotM (F_Code, F_Flag, F_OperFlag) VALUES (?, 1, 1)", {number}).ok());
        ASSERT_TRUE(db().exec("INSERT INTO DepotD (F_Code, F_GoodCode, F_price, F_flag) VALUES (?, ?, ?, 0)", {number, code, price}).ok());
    }
};

} // namespace

TEST_P(GoodsChooserTest, append_mode_leaves_out_codes_on_the_target_and_moves_to_the_following_row)
{
    ScriptedPrompts p;
    // A3 gets two receipt prices. The second receipt is the bill the target names as excluded, so
    // its 9.0 must not be used here.
    addReceipt("CJD20240101001", "A3", 7.5);
    addReceipt("CJD20240105001", "A3", 9.0); // the bill being entered: left out of the price look-up
    FakeChooserTarget bill;
    // The blank code removes nothing from the list.
    bill.codes = {"A2", "  "};
    TDlgGoodXz d;
    d.prepareAppend(&bill);
    // The stopped A3 is listed because FakeChooserTarget accepts stopped items by default.
    EXPECT_EQ(listed(d), (QStringList{"A1", "A3", "B1"})) << "disabled materials are offered, A2 is on the bill";
    EXPECT_EQ(d.lblCount->text(), "当前货品数量： 3 个");
    ASSERT_GT(d.grid->columnCount(), 0);
    EXPECT_EQ(d.grid->column(0).title, "原料编码") << "the delivered layout dlgGoodXz";

    // locate makes A3 current. appendCurrent copies its code, name, unit and first free field,
    // sets the amount to 1, and takes the owner column from the target.
    d.rows->locate("F_code", "A3");
    ASSERT_TRUE(d.appendCurrent());
    ASSERT_EQ(bill.lines.size(), 1);
    const QVariantMap line = bill.lines[0];
    EXPECT_EQ(line.value("F_code").toString(), "CJD20240105001") << "owner column";
    EXPECT_EQ(line.value("F_goodcode").toString(), "A3");
    EXPECT_EQ(line.value("F_goodName").toString(), "A3名");
    EXPECT_EQ(line.value("F_unit").toString(), "个");
    EXPECT_EQ(line.value("F_ZF1").toString(), "色A3");
    EXPECT_DOUBLE_EQ(line.value("F_amount").toDouble(), 1.0);
    // The 7.5 comes from the other receipt; the excluded bill's 9.0 is skipped.
    EXPECT_DOUBLE_EQ(line.value("F_price").toDouble(), 7.5) << "newest receipt price on another bill";
    // appendLine adds the code to the target's codes, so the refreshed list drops A3 and B1, the
    // row that followed it, becomes current.
    EXPECT_EQ(listed(d), (QStringList{"A1", "B1"}));
    EXPECT_EQ(d.rows->text(d.rows->current(), "F_code"), "B1") << "the row that followed";

    // A bill of materials: price kind 1, no bill left out, owner F_mainCode.
    FakeChooserTarget bom;
    bom.ownerField = "F_mainCode";
    bom.owner = "P1";
    // With no bill excluded, the later receipt's 9.0 prices A3.
    bom.excluded.clear();
    TDlgGoodXz b;
    b.prepareAppend(&bom);
    b.rows->locate("F_code", "A3");
    ASSERT_TRUE(b.appendCurrent());
    EXPECT_EQ(bom.lines[0].value("F_mainCode").toString(), "P1");
    EXPECT_DOUBLE_EQ(bom.lines[0].value("F_price").toDouble(), 9.0);
    b.rows->locate("F_code", "B1");
    ASSERT_TRUE(b.appendCurrent());
    EXPECT_DOUBLE_EQ(bom.lines[1].value("F_price").toDouble(), 1.25) << "no bill line: the material's own price";
    EXPECT_EQ(b.rows->text(b.rows->current(), "F_code"), "A2") << "after the last row: the new last row";
    // None of these appends needed a prompt.
    EXPECT_TRUE(p.shown.isEmpty());
}

TEST_P(GoodsChooserTest, a_long_bill_leaves_out_every_code_on_it)
{
    FakeChooserTarget bill;
    for (int i = 0; i < 450; ++i)
        bill.codes << QStringLiteral("X%1").arg(i);
    bill.codes[300] = "A1"; // past the first statement's worth of codes
    // A2 appears twice, yet tempCode gets one row per code: 450 + 2 = 452, duplicates included.
    bill.codes << "A2" << "A2";
    TDlgGoodXz d;
    d.prepareAppend(&bill);
    // A1, placed deep in the list, is still left out along with A2.
    EXPECT_EQ(listed(d), (QStringList{"A3", "B1"}));
    EXPECT_EQ(scalarOf(dm().db(), "SELECT COUNT(*) FROM tempCode").toInt(), 452);
}

TEST_P(GoodsChooserTest, a_failed_fill_of_the_bill_s_codes_is_told_and_no_unfiltered_list_is_offered)
{
    ScriptedPrompts p;
    // The work table refuses rows, as a locked or lost database would.
    auto refuseRows = [&](bool refuse) {
        // Makes every insert into tempCode fail. On PostgreSQL a pg_temp function raises the
        // error; otherwise a temp trigger uses RAISE(ABORT). Passing false drops the trigger
        // again.
        QStringList sql;
        if (isPg())
            sql = refuse ? QStringList{"CREATE OR REPLACE FUNCTION pg_temp.refuse_rows() RETURNS trigger LANGUAGE plpgsql"
                                       " AS $$ BEGIN RAISE EXCEPTION 'database is locked'; END $$",
                                       "CREATE TRIGGER refuse_rows BEFORE INSERT ON tempCode FOR EACH ROW"
                                       " EXECUTE FUNCTION pg_temp.refuse_rows()"}
                         : QStringList{"DROP TRIGGER refuse_rows ON tempCode"};
        else
            sql = refuse ? QStringList{"CREATE TEMP TRIGGER refuse_rows BEFORE INSERT ON tempCode"
                                       " BEGIN SELECT RAISE(ABORT, 'database is locked'); END"}
                         : QStringList{"DROP TRIGGER refuse_rows"};
        for (const QString &s : sql)
            ASSERT_TRUE(dm().db().exec(s).ok()) << s.toStdString();
    };
    const QString told = "无法排除已录入的项目，暂不列出可选项，请稍后重新查询！";
    FakeChooserTarget bill;
    bill.codes = {"A2"};
    refuseRows(true);
    TDlgGoodXz d;
    // The failed fill shows one error and leaves the list empty rather than offering A2
    // unfiltered. appendCurrent then has no row and adds nothing.
    d.prepareAppend(&bill);
    ASSERT_EQ(p.texts(), QStringList{told});
    EXPECT_EQ(p.shown[0].kind, MsgError);
    EXPECT_TRUE(listed(d).isEmpty()) << "a list that would offer A2 again";
    EXPECT_EQ(d.lblCount->text(), "当前货品数量： 0 个");
    EXPECT_FALSE(d.appendCurrent());
    EXPECT_TRUE(bill.lines.isEmpty());

    // The next search tries again.
    refuseRows(false);
    p.clear();
    // With the trigger gone, the search button refills tempCode, and the filtered list returns
    // with no message.
    d.btnSearch->click();
    EXPECT_EQ(listed(d), (QStringList{"A1", "A3", "B1"}));
    EXPECT_TRUE(p.shown.isEmpty());

    // A refill that fails after an append: the appended material is not offered a second time.
    refuseRows(true);
    d.rows->locate("F_code", "A1");
    // The append itself succeeds, but the refill after it fails. The error shows again and the
    // list is emptied instead of offering A1 once more.
    ASSERT_TRUE(d.appendCurrent());
    EXPECT_EQ(bill.lines.size(), 1);
    EXPECT_EQ(p.texts(), QStringList{told});
    EXPECT_TRUE(listed(d).isEmpty());
    EXPECT_FALSE(d.appendCurrent());
    EXPECT_EQ(bill.lines.size(), 1);
}

TEST_P(GoodsChooserTest, search_boxes_and_tree_filter_and_ok_appends_then_closes)
{
    FakeChooserTarget bill;
    TDlgGoodXz d;
    d.prepareAppend(&bill);
    EXPECT_EQ(listed(d).size(), 4);
    d.edtCode->setText("a"); // every change of the code box searches
    // A lower-case a matches the A codes, so the code search ignores case.
    EXPECT_EQ(listed(d), (QStringList{"A1", "A2", "A3"}));
    d.edtCode->clear();
    d.edtName->setText("B1");
    // The name box is applied here by clicking the search button.
    d.btnSearch->click();
    EXPECT_EQ(listed(d), QStringList{"B1"});
    d.edtName->clear();
    // The top node's first child is the category inserted in SetUp; searching with it selected
    // keeps only the A materials.
    d.tvTree->setCurrentItem(d.tvTree->topLevelItem(0)->child(0));
    d.search();
    EXPECT_EQ(listed(d), (QStringList{"A1", "A2", "A3"}));

    // OK appends the current row, A1, and then closes the dialog.
    d.btnOk->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    ASSERT_EQ(bill.lines.size(), 1);
    EXPECT_EQ(bill.lines[0].value("F_goodcode").toString(), "A1");
}

TEST_P(GoodsChooserTest, pick_mode_returns_the_chosen_code_or_the_start_value)
{
    ScriptedPrompts p;
    {
        TDlgGoodXz d;
        // Pick mode lists only active materials, so A3 is missing. Its count label has its own
        // wording, and no floating button is shown.
        d.preparePick("起始");
        EXPECT_EQ(listed(d), (QStringList{"A1", "A2", "B1"})) << "active materials";
        EXPECT_EQ(d.lblCount->text(), "当前原材料数量： 3 个");
        EXPECT_FALSE(d.selectButtonShown());
    }
    p.answerDialog([](QDialog &dialog) {
        auto &d = dynamic_cast<TDlgGoodXz &>(dialog);
        d.rows->locate("F_code", "B1");
        d.btnOk->click();
        return d.result();
    });
    // The lambda picks B1, whatever the start value.
    EXPECT_EQ(TDlgGoodXz::pick(""), "B1");
    p.answerDialog([](QDialog &dialog) {
        dynamic_cast<TDlgGoodXz &>(dialog).btnClose->click();
        return dialog.result();
    });
    // Closing returns the start value unchanged.
    EXPECT_EQ(TDlgGoodXz::pick("原值"), "原值");
    // Pick mode leaves no rows in tempCode.
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM tempCode").toInt(), 0);
}

TEST_P(GoodsChooserTest, floating_select_button_sits_over_the_focused_row_and_f2_presses_it)
{
    FakeChooserTarget bill;
    TDlgGoodXz d;
    d.prepareAppend(&bill);
    d.show();
    // The dialog is made active and the test waits for that, since the button follows the focused
    // row.
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    d.rows->setCurrent(1);
    ASSERT_TRUE(d.selectButtonShown());
    QTableView *view = d.grid->view();
    const QRect cell = view->visualRect(view->model()->index(1, d.grid->shownColumns().first()));
    // The button's left edge sits at two thirds of the viewport width, for example 600 for a
    // 900-pixel viewport. Its top lines up with the current row's cell.
    EXPECT_EQ(d.btnSelect->geometry().left(), view->viewport()->width() * 2 / 3);
    EXPECT_EQ(d.btnSelect->geometry().top(), cell.top());

    // F2 on the grid presses the button, appending A2, the current row.
    QTest::keyClick(d.grid->view(), Qt::Key_F2);
    ASSERT_EQ(bill.lines.size(), 1);
    EXPECT_EQ(bill.lines[0].value("F_goodcode").toString(), "A2");

    // A code that matches nothing empties the list and hides the button, and F2 then appends
    // nothing.
    d.edtCode->setText("none");
    EXPECT_FALSE(d.selectButtonShown()) << "nothing to choose";
    QTest::keyClick(d.grid->view(), Qt::Key_F2);
    EXPECT_EQ(bill.lines.size(), 1);
}

TEST_P(GoodsChooserTest, header_targets_take_the_item_and_close)
{
    FakeChooserTarget header;
    // A header target takes the item through fillHeader instead of appendLine, and the dialog
    // accepts at once.
    header.header = true;
    TDlgGoodXz d;
    d.prepareAppend(&header);
    d.rows->locate("F_code", "B1");
    EXPECT_TRUE(d.appendCurrent());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    ASSERT_EQ(header.headerItems.size(), 1);
    // The item's code arrives under the lower-case key f_code.
    EXPECT_EQ(header.headerItems[0].value("f_code").toString(), "B1");
    EXPECT_TRUE(header.lines.isEmpty());
}

TARVIK_ENGINE_TESTS(GoodsChooserTest);
