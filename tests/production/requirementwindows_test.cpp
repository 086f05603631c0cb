// The two requirement windows: the query, the lower lists, a failing query, and "补料".
#include "bills/billeditor.h"
#include "bills/billheaderpanel.h"
#include "data/forms.h"
#include "data/prompts.h"
#include "data/rowset.h"
#include "data/session.h"
#include "production/launchstore.h"
#include "production/requirementwindows.h"
#include "support/scriptedprompts.h"
#include "support/testdb.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QToolButton>

using namespace tarvik;
using namespace tarvik::production;
using namespace tarvik::test;

namespace {

// Each test runs against one executing launch of 10 units of X, whose bill of materials needs 2 kg
// of A per unit, plus three unapproved bills on A; windows are built inside the fixture's own MDI
// area.
class RequirementWindowsTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        setFixedNow(QDateTime(QDate(2024, 8, 5), QTime(9, 0)));
        loginAsSuper();
        // The operator name set here is what a supplemented receipt must show as its handler.
        loginContext().OperName = QStringLiteral("采购员");
        // The requirement example: a launch of 10, 2 kg of A a unit, 8 kg opening, 3 kg requisitioned.
        ASSERT_TRUE(db().exec("INSERT INTO t_goods (F_code, F_name, F_type, F_spec, F_unit, F_amount, F_price, F_flag)"
                              " VALUES ('A', 'A名', '\\\\原料', 'S', 'kg', 8, 1, false)")
                        .ok());
        ASSERT_TRUE(db().exec("INSERT INTO Product (F_code, F_name, F_unit, F_flag) VALUES ('X', 'X品', '台', false)").ok());
        ASSERT_TRUE(db().exec("INSERT INTO ProductDetail (F_mainCode, F_goodcode, F_goodName, F_type, F_spec, F_unit, F_amount)"
                              " VALUES ('X', 'A', 'A名', '\\\\原料', 'S', 'kg', 2)")
                        .ok());
        Launch l;
        l.planCode = "JH1";
        l.productCode = "X";
        l.date = today();
        l.amount = 10;
        auto id = LaunchStore(db()).add(l);
        ASSERT_TRUE(id.ok());
        ASSERT_TRUE(LaunchStore(db()).setState(*id, LaunchExecuting).ok());
        // A requisition of 3 under the plan, and a receipt of 2 kg at 2.5 and its issue (the newest receipt price).
        for (const auto &[code, flag, oper, plan] : {std::tuple{"R1", -2, -1, "JH1"}, std::tuple{"R2", 1, 1, ""}, std::tuple{"R3", -1, -1, ""}})
            ASSERT_TRUE(db().exec("INSERT INTO DepotM (F_Code, F_Flag, F_OperFlag, F_OldCode, F_CheckFlag) VALUES (?, ?, ?, ?, ?)",
                                  {QString::fromLatin1(code), flag, oper, QString::fromLatin1(plan), false})
                            .ok());
        // R2 and R3 receive and issue the same 2 kg, so A's stock comes to 8 − 3 + 2 − 2 = 5,
        // while R1's 3 kg under JH1 counts as requisitioned.
        for (const auto &[code, qty, price] : {std::tuple{"R1", 3.0, 1.0}, std::tuple{"R2", 2.0, 2.5}, std::tuple{"R3", 2.0, 2.5}})
            ASSERT_TRUE(db().exec("INSERT INTO DepotD (F_Code, F_GoodCode, F_GoodName, F_type, F_spec, F_unit, F_amount, F_price, F_flag)"
                                  " VALUES (?, 'A', 'A名', '\\\\原料', 'S', 'kg', ?, ?, 0)",
                                  {QString::fromLatin1(code), qty, price})
                            .ok());
        m_area.resize(1200, 800);
        setChildHost(&m_area);
    }
    void TearDown() override
    {
        // The host is cleared before the base teardown, and before the member area it points to is
        // destroyed.
        setChildHost(nullptr);
        EngineTest::TearDown();
    }

    // "补料" from a window: the receipt's lines, source document and handler.
    void expectReceipt(RequirementWindow &w, ScriptedPrompts &prompts)
    {
        prompts.answerAllMessages(MsgOk); // closing the receipt being typed
        bills::BillEditor *receipt = w.supplement();
        ASSERT_NE(receipt, nullptr);
        ASSERT_TRUE(receipt->inEntry());
        RowSet &lines = receipt->lines();
        ASSERT_EQ(lines.count(), 1);
        EXPECT_EQ(lines.text(0, "F_GoodCode"), QStringLiteral("A"));
        // 12 is the shortage: the need of 20 (10 × 2) less the stock of 5, less the 3
        // requisitioned.
        EXPECT_DOUBLE_EQ(lines.value(0, "F_Amount").toDouble(), 12);
        EXPECT_DOUBLE_EQ(lines.value(0, "F_Price").toDouble(), 2.5);
        // The total is the quantity times the price: 12 × 2.5 = 30.
        EXPECT_DOUBLE_EQ(lines.value(0, "F_TotalPrice").toDouble(), 30);
        EXPECT_EQ(receipt->headerPanel()->edtOldCode->text(), QStringLiteral("JH1"));
        EXPECT_EQ(receipt->headerPanel()->cbbEmpName->currentText(), QStringLiteral("采购员"));
        // The receipt is closed and pending events are processed before the caller goes on with
        // the window.
        receipt->close();
        QApplication::processEvents();
    }

    QMdiArea m_area;
};

} // namespace

TEST_P(RequirementWindowsTest, the_material_window_lists_the_shortage_its_launches_and_supplements_a_receipt)
{
    ScriptedPrompts prompts;
    TfrmGoodXuQiuList w;
    EXPECT_FALSE(w.tbSupplement->isEnabled()) << "nothing before the first query";
    ASSERT_TRUE(w.query());
    ASSERT_EQ(w.upper.count(), 1);
    // The upper list holds the short materials, and the lower one holds the executing launches
    // that need them.
    EXPECT_DOUBLE_EQ(w.upper.value(0, "F_amount").toDouble(), 12);
    ASSERT_EQ(w.lower.count(), 1);
    EXPECT_EQ(w.lower.text(0, "F_JHcode"), QStringLiteral("JH1"));
    EXPECT_TRUE(w.tbSupplement->isEnabled());
    expectReceipt(w, prompts);

    // A query that fails is told and leaves the previous result, on screen and in the work table.
    ASSERT_TRUE(db().exec("DROP TABLE ProductDetail").ok());
    prompts.clear();
    EXPECT_FALSE(w.query());
    EXPECT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(w.upper.count(), 1);
    // tempXQgood is read on dm()'s connection rather than the fixture's db(), because the result
    // lives in a per-connection work table, which the failed query left holding its one earlier
    // row.
    EXPECT_EQ(scalarOf(dm().db(), "SELECT COUNT(*) FROM tempXQgood").toInt(), 1) << "the window's own connection";
}

TEST_P(RequirementWindowsTest, the_product_window_lists_the_launches_and_the_short_materials_of_each)
{
    ScriptedPrompts prompts;
    // This window turns the order round: the upper list holds executing launches and the lower one
    // their short materials.
    TfrmProductXuQiuList w;
    // JH is matched as part of a plan number, so it finds JH1.
    w.edtSCcode->setText("JH");
    ASSERT_TRUE(w.query());
    ASSERT_EQ(w.upper.count(), 1);
    ASSERT_EQ(w.lower.count(), 1);
    EXPECT_EQ(w.lower.text(0, "F_code"), QStringLiteral("A"));
    expectReceipt(w, prompts);
    // A percent sign is taken as itself and matches no plan number, which empties both lists.
    w.edtSCcode->setText("%");
    ASSERT_TRUE(w.query());
    EXPECT_EQ(w.upper.count(), 0);
    EXPECT_EQ(w.lower.count(), 0);
}

TARVIK_ENGINE_TESTS(RequirementWindowsTest);
