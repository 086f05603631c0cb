// The production chain end to end through the stores the screens use: plan, launch, requisition,
// finished goods, sale; the plan store; the demo chain.
#include "bills/billdemo.h"
#include "bills/billlines.h"
#include "bills/billstore.h"
#include "data/rowset.h"
#include "data/session.h"
#include "master/demo.h"
#include "master/demo_partners.h"
#include "production/launchstore.h"
#include "production/planstore.h"
#include "production/productiondemo.h"
#include "production/requirementsquery.h"
#include "support/testdb.h"

using namespace tarvik;
using namespace tarvik::bills;
using namespace tarvik::production;
using namespace tarvik::test;

namespace {

// SetUp fixes the clock and logs in before every test, so today(), bill dates and numbers are the
// same on each run.
class ChainTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // A skipped engine has no database to prepare.
        if (IsSkipped())
            return;
        setFixedNow(QDateTime(QDate(2024, 4, 8), QTime(9, 0)));
        loginAsSuper();
        loginContext().OperName = QStringLiteral("王五");
    }

    // With id 0 it opens empty lines for a new plan; otherwise it opens the plan's stored lines
    // and appends the given ones after them. The trailing blank row checks that save drops lines
    // without a product.
    Result<PlanStore::Saved> savePlan(const QString &code, const QList<QPair<QString, double>> &lines, qint64 id = 0)
    {
        PlanStore store(db());
        PlanHeader h;
        h.id = id;
        h.code = code;
        h.makeDate = today();
        h.client = QStringLiteral("宁波华联");
        RowSet set;
        // EXPECT rather than ASSERT, because this helper returns a value; the save is still
        // attempted.
        EXPECT_TRUE((id ? store.openLines(code, set) : store.openNewLines(set)).ok());
        for (const auto &[product, qty] : lines)
            set.appendRow({{"F_GoodCode", product}, {"F_GoodName", product + "品"}, {"F_Amount", qty}});
        set.append(); // a blank line, dropped
        return store.save(h, set);
    }

    // A bill of `flag` through BillLines as the editor fills it: items by code, or a product's bill of materials.
    QString bill(int flag, const QString &plan, const QList<QPair<QString, double>> &items, ProductLine *product = nullptr)
    {
        BillStore store(dm(), BillKind::byFlag(flag));
        BillHeader h;
        h.code = store.drawNumber().valueOr(QString());
        h.makeDate = today();
        h.date = today().toString("yyyy-MM-dd");
        (store.kind().hasScCode() ? h.scCode : h.oldCode) = plan;
        RowSet set;
        EXPECT_TRUE(store.openNewLines(set).ok());
        BillLines lines(store, set);
        lines.setNumber(h.code);
        if (product) {
            // Materials are scaled by product->amount. For A at 10 this gives M1 2 × 10 = 20 and
            // M2 0.5 × 10 = 5, the 25 the first test sums.
            EXPECT_TRUE(lines.linesFromBom(product->code, product->amount, true).ok());
        }
        for (const auto &[code, qty] : items) {
            const int row = set.append();
            set.setValue(row, "F_GoodCode", code);
            EXPECT_TRUE(lines.enterCode(row).valueOr(false)) << code.toStdString();
            set.setValue(row, "F_Amount", qty);
        }
        // checkBeforeSave returns a message when the lines cannot be saved; none is expected here.
        EXPECT_FALSE(lines.checkBeforeSave().has_value());
        auto r = store.save(h, set, product);
        EXPECT_TRUE(r.ok()) << r.message().toStdString() << r.error().detail.toStdString();
        auto a = store.approve(h.code, [](const QString &) { return true; });
        EXPECT_TRUE(a.ok() && *a) << a.message().toStdString();
        return h.code;
    }
    // Both read the launch anew, so they reflect the last approved bill.
    int launchState(qint64 id) { return LaunchStore(db()).read(id).value().state; }
    double launchDone(qint64 id) { return LaunchStore(db()).read(id).value().done; }
};

} // namespace

TEST_P(ChainTest, plan_launch_requisition_finished_goods_and_sale_move_the_launch_to_finished)
{
    // M1 and M2 start at 500 in stock. Product A uses 2 of M1 and 0.5 of M2 per unit.
    for (const char *m : {"M1", "M2"})
        ASSERT_TRUE(db().exec("INSERT INTO t_goods (F_code, F_name, F_unit, F_amount, F_price, F_flag) VALUES (?, ?, '千克', 500, 2, false)",
                              {QString::fromLatin1(m), QString::fromLatin1(m) + "名"})
                        .ok());
    ASSERT_TRUE(db().exec("INSERT INTO Product (F_code, F_name, F_unit, F_amount, F_price, F_flag) VALUES ('A', 'A品', '台', 0, 50, false)").ok());
    ASSERT_TRUE(db().exec("INSERT INTO ProductDetail (F_mainCode, F_goodcode, F_goodName, F_amount, F_price) VALUES"
                          " ('A', 'M1', 'M1名', 2, 2), ('A', 'M2', 'M2名', 0.5, 2)")
                    .ok());

    // The plan: its number is typed, unique on any day, and holds no placeholder.
    const QString plan = QStringLiteral("JH'2024%01");
    // The plan number holds a quote and a percent sign, which the stores must keep as plain text.
    auto saved = savePlan(plan, {{"A", 10}});
    ASSERT_TRUE(saved.ok()) << saved.message().toStdString();
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM jhDepotD WHERE F_Code = ?", {plan}).toInt(), 1);
    // On the next day the same number is still refused, and a number of blanks is refused as
    // empty. Neither attempt adds a line.
    setFixedNow(QDateTime(QDate(2024, 4, 9), QTime(9, 0)));
    EXPECT_EQ(savePlan(plan, {{"A", 1}}).message(), QStringLiteral("计划单号不能重复，请检查！"));
    EXPECT_EQ(savePlan(" ", {{"A", 1}}).message(), QStringLiteral("计划单号不能为空！"));
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM jhDepotD").toInt(), 1);
    ASSERT_TRUE(PlanStore(db()).approve(plan, [](const QString &) { return true; }).valueOr(false));

    // Launched: pending.
    Launch l;
    l.planCode = plan;
    // Typed in lower case; the launch is expected to refer to product A.
    l.productCode = "a";
    l.date = today();
    l.amount = 10;
    auto id = LaunchStore(db()).add(l);
    ASSERT_TRUE(id.ok()) << id.message().toStdString();
    EXPECT_EQ(LaunchStore(db()).read(*id).value().productCode, QStringLiteral("A")) << "the master's spelling";
    EXPECT_EQ(launchState(*id), LaunchPending);

    // Requisition of 10 by the bill of materials: under way.
    ProductLine product{"A", {}, {}, {}, {}, 50, 10, 500};
    const QString req = bill(-2, plan, {}, &product);
    // Flag-0 lines are the materials: 20 of M1 plus 5 of M2. Approval takes the 20 from M1's 500.
    EXPECT_EQ(scalarOf(db(), "SELECT SUM(F_amount) FROM DepotD WHERE F_Code = ? AND F_flag = 0", {req}).toDouble(), 25);
    EXPECT_EQ(launchState(*id), LaunchExecuting);
    EXPECT_DOUBLE_EQ(dm().GetStockAmount("M1", "", StockRaw).value(), 500 - 20);

    // Finished goods: 4, an issue of 1, then 7 complete the 10.
    bill(3, plan, {{"A", 4}});
    EXPECT_DOUBLE_EQ(launchDone(*id), 4);
    bill(-3, plan, {{"A", 1}});
    bill(3, plan, {{"A", 7}});
    EXPECT_DOUBLE_EQ(launchDone(*id), 10);
    EXPECT_EQ(launchState(*id), LaunchFinished);

    // Set going again from the list, the launch is finished by selling what was completed.
    ASSERT_TRUE(LaunchStore(db()).setState(*id, LaunchExecuting).ok());
    bill(-5, plan, {{"A", 6}});
    EXPECT_EQ(launchState(*id), LaunchExecuting);
    bill(-5, plan, {{"A", 4}});
    EXPECT_EQ(launchState(*id), LaunchFinished);
    EXPECT_DOUBLE_EQ(dm().GetStockAmount("A", "", StockProduct).value(), 4 - 1 + 7 - 10);

    // The approved plan can be neither changed nor deleted; its launch stays whatever happens to it.
    EXPECT_EQ(savePlan(plan, {}, saved->id).message(), kMsgApprovedNoChange);
    EXPECT_EQ(PlanStore(db()).remove(plan).message(), kMsgApprovedNoChange);
}

TEST_P(ChainTest, the_demo_writes_a_chain_with_launches_in_every_state_and_no_stock_below_zero)
{
    ASSERT_TRUE(master::fillGoodsDemo(db()).ok());
    ASSERT_TRUE(master::fillPartnersDemo(db()).ok());
    ASSERT_TRUE(addDemoBills(dm(), today(), 3).ok());
    // The chain is built on the demo goods, partners and bills above. It is checked by counts and
    // shape rather than by exact rows.
    auto stats = addProductionChain(dm(), today());
    ASSERT_TRUE(stats.ok()) << stats.message().toStdString() << stats.error().detail.toStdString();
    EXPECT_EQ(stats->plans, 5);
    EXPECT_EQ(stats->launches, 6);
    EXPECT_GE(stats->requisitions, 3);
    EXPECT_GE(stats->sales, 3);
    // Three of the five plans are approved.
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM jhDepotM WHERE F_CheckFlag = ?", {true}).toInt(), 3);
    for (int state : {0, 1, 2, 3})
        EXPECT_GT(scalarOf(db(), "SELECT COUNT(*) FROM ProductTC WHERE F_TCflag = ?", {state}).toInt(), 0) << state;
    // Every production and sale kind, positive and negative, has bills and approved bills, while
    // some bill stays unapproved.
    for (int flag : {-2, 2, 3, -3, 5, -5}) {
        EXPECT_GT(scalarOf(db(), "SELECT COUNT(*) FROM DepotM WHERE F_Flag = ?", {flag}).toInt(), 0) << flag;
        EXPECT_GT(scalarOf(db(), "SELECT COUNT(*) FROM DepotM WHERE F_Flag = ? AND F_CheckFlag = ?", {flag, true}).toInt(), 0) << flag;
    }
    EXPECT_GT(scalarOf(db(), "SELECT COUNT(*) FROM DepotM WHERE F_CheckFlag = ?", {false}).toInt(), 0);
    // The requirement lists have shortages to show.
    RequirementsQuery q(dm().db());
    ASSERT_TRUE(q.run({}).ok());
    EXPECT_GT(scalarOf(dm().db(), "SELECT COUNT(*) FROM tempXQgood").toInt(), 0);
    // Every production bill names its plan and carries its product line.
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM DepotM m WHERE m.F_Flag IN (2, -2) AND (m.F_OldCode = '' OR NOT EXISTS"
                             " (SELECT 1 FROM DepotD d WHERE d.F_Code = m.F_Code AND d.F_flag = 1 AND d.F_GoodCode <> ''))")
                  .toInt(),
              0);
    // Nothing ends below zero in either store.
    for (const auto &[table, kind] : {std::pair{"t_goods", StockRaw}, std::pair{"Product", StockProduct}}) {
        // Only active items (F_flag false) are checked. The table name is one of the two fixed
        // names in the pair list.
        auto q = db().exec(QStringLiteral("SELECT F_code FROM %1 WHERE F_flag = ?").arg(QLatin1String(table)), {false});
        ASSERT_TRUE(q.ok());
        while (q->next())
            EXPECT_GE(dm().GetStockAmount(q->value(0).toString(), "", kind).value(), 0) << q->value(0).toString().toStdString();
    }
}

TARVIK_ENGINE_TESTS(ChainTest);
