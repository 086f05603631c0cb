// What approving the bills of the production chain does to the launches (ProductTC), and the
// stock test of the product store.
#include "productionfixture.h"

#include "support/scriptedprompts.h"

#include <QThread>

#include <thread>

using namespace tarvik;
using namespace tarvik::bills;
using namespace tarvik::test;

namespace {

class LaunchEffectsTest : public ProductionFixture {};

} // namespace

TEST_P(LaunchEffectsTest, finished_goods_receipts_record_the_completed_quantity_and_issues_lower_the_next_receipt_s_figure)
{
    addProduct("A", 100);
    struct Step {
        int flag;
        double amount;
        bool approve;
        double completed; // the launch after the step
        int state;
    };
    const struct {
        const char *name;
        QList<Step> steps;
    } cases[] = {
        {"4 + 6 = 10 finishes a launch of 10", {{3, 4, true, 4, 1}, {3, 6, true, 10, 3}}},
        {"an issue of 3 lowers the next receipt's figure by 3, its own approval leaves the launch",
         {{3, 4, true, 4, 1}, {-3, 3, true, 4, 1}, {3, 6, true, 7, 1}}},
        {"unapproved receipts do not count", {{3, 50, false, 0, 0}, {3, 2, true, 2, 1}}},
    };
    int plan = 0;
    for (const auto &c : cases) {
        const QString s = QStringLiteral("S'%1%").arg(++plan); // a quote and a percent sign are ordinary text
        addLaunch(s, "A", 10);
        for (const Step &step : c.steps) {
            const QString bill = saveBill(step.flag, {{"A", step.amount, 5}}, s);
            if (step.approve) {
                auto r = approve(step.flag, bill);
                ASSERT_TRUE(r.ok() && *r) << r.message().toStdString();
            }
            EXPECT_DOUBLE_EQ(launch(s, "A", "F_WGamount").toDouble(), step.completed) << c.name;
            EXPECT_EQ(launch(s, "A", "F_TCflag").toInt(), step.state) << c.name;
        }
    }
    // A receipt without a plan number, or of a product without a launch of that plan, changes nothing.
    addLaunch("S9", "B", 5);
    addProduct("B", 0);
    ASSERT_TRUE(approve(3, saveBill(3, {{"B", 5}}, "")).ok());
    ASSERT_TRUE(approve(3, saveBill(3, {{"B", 5}}, "S1")).ok());
    EXPECT_DOUBLE_EQ(launch("S9", "B", "F_WGamount").toDouble(), 0);
    EXPECT_EQ(launch("S9", "B", "F_TCflag").toInt(), 0);
}

TEST_P(LaunchEffectsTest, a_sale_beyond_the_stock_asks_once_with_the_remainder_and_returns_and_receipts_never_ask)
{
    addProduct("A", 0);
    saveBill(3, {{"A", 5}}); // 5 in stock, approved or not
    const QString sale = saveBill(-5, {{"A", 8}});
    QStringList asked;
    BillStore sales(dm(), BillKind::byFlag(-5));
    auto cancelled = sales.approve(sale, [&](const QString &q) {
        asked << q;
        return asked.size() == 1; // OK to approve, Cancel to the stock question
    });
    ASSERT_TRUE(cancelled.ok());
    EXPECT_FALSE(*cancelled);
    // The approval question, then the stock question; Cancel there writes nothing.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[1], QStringLiteral("审核记帐以后，将会造成当前货品\"A\" 数量为 \"-3\"，真的要审核记帐吗？"));
    EXPECT_FALSE(checked(sale));

    asked.clear();
    ASSERT_TRUE(approve(-5, sale, &asked).ok());
    EXPECT_EQ(asked.size(), 2) << "asked once for the line";
    EXPECT_TRUE(checked(sale));

    // The product formula counts finished goods and sales alike: an issue of 1 is now 4 short.
    asked.clear();
    ASSERT_TRUE(approve(-3, saveBill(-3, {{"A", 1}}), &asked).ok());
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[1].contains("\"-4\""));

    // Inbound kinds only ask the approval question, whatever the stock.
    for (int flag : {5, 3}) {
        asked.clear();
        ASSERT_TRUE(approve(flag, saveBill(flag, {{"A", -20}}), &asked).ok());
        EXPECT_EQ(asked, QStringList{kMsgApproveQuestion}) << flag;
    }
}

TEST_P(LaunchEffectsTest, a_sale_closes_a_launch_when_sales_less_returns_reach_the_completed_quantity)
{
    addProduct("A", 1000);
    addLaunch("S", "A", 10, 10, 1);
    addLaunch("T", "A", 10, 0, 1); // nothing completed yet
    ASSERT_TRUE(approve(-5, saveBill(-5, {{"A", 6}}, "S")).ok());
    EXPECT_EQ(launch("S", "A", "F_TCflag").toInt(), 1);
    saveBill(5, {{"A", 1}}, "S");
    saveBill(-5, {{"A", 4}}, "S"); // unapproved: counts, 6 - 1 + 4 = 9
    ASSERT_TRUE(approve(-5, saveBill(-5, {{"A", 1}}, "S")).ok());
    EXPECT_EQ(launch("S", "A", "F_TCflag").toInt(), 3);

    // A sale from stock under a plan whose launch has completed nothing does not finish it.
    ASSERT_TRUE(approve(-5, saveBill(-5, {{"A", 3}}, "T")).ok());
    EXPECT_EQ(launch("T", "A", "F_TCflag").toInt(), 1);
    // A sales return's approval writes only the approval.
    addLaunch("U", "A", 2, 2, 1);
    saveBill(-5, {{"A", 5}}, "U");
    ASSERT_TRUE(approve(5, saveBill(5, {{"A", 1}}, "U")).ok());
    EXPECT_EQ(launch("U", "A", "F_TCflag").toInt(), 1);
}

TEST_P(LaunchEffectsTest, a_requisition_puts_the_launch_of_its_plan_and_product_under_way_and_reversal_leaves_it)
{
    addGood("M", 100);
    addProduct("A", 0);
    addProduct("B", 0);
    addLaunch("P'1", "A", 10);
    addLaunch("P'1", "B", 10);
    ProductLine product;
    product.code = "A";
    product.amount = 2;
    const QString req = saveBill(-2, {{"M", 1}}, "P'1", product);
    ASSERT_TRUE(approve(-2, req).ok());
    EXPECT_EQ(launch("P'1", "A", "F_TCflag").toInt(), 1);
    EXPECT_EQ(launch("P'1", "B", "F_TCflag").toInt(), 0) << "only the bill's product";
    ASSERT_TRUE(BillStore(dm(), BillKind::byFlag(-2)).reverse(req).ok());
    EXPECT_EQ(launch("P'1", "A", "F_TCflag").toInt(), 1);
    // A return approves plainly.
    ASSERT_TRUE(approve(2, saveBill(2, {{"M", 1}}, "P'1", ProductLine{"B", {}, {}, {}, {}, 0, 1, 0})).ok());
    EXPECT_EQ(launch("P'1", "B", "F_TCflag").toInt(), 0);
}

TEST_P(LaunchEffectsTest, launch_effects_commit_or_roll_back_with_the_approval)
{
    addProduct("A", 100);
    addLaunch("S", "A", 10);
    const QString receipt = saveBill(3, {{"A", 4}}, "S");
    // The launches cannot be written: the approval itself must not stay.
    ASSERT_TRUE(db().exec("ALTER TABLE ProductTC RENAME TO ProductTC_away").ok());
    auto r = approve(3, receipt);
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(checked(receipt)) << "the approval rolled back with its effect";
    ASSERT_TRUE(db().exec("ALTER TABLE ProductTC_away RENAME TO ProductTC").ok());
    auto again = approve(3, receipt);
    ASSERT_TRUE(again.ok()) << again.message().toStdString() << again.error().detail.toStdString();
    EXPECT_TRUE(checked(receipt));
    EXPECT_DOUBLE_EQ(launch("S", "A", "F_WGamount").toDouble(), 4);
}

TEST_P(LaunchEffectsTest, two_workstations_approving_receipts_of_one_launch_at_once_leave_the_whole_completed_quantity)
{
    addProduct("A", 100);
    addLaunch("S", "A", 10);
    const QString first = saveBill(3, {{"A", 4}}, "S");
    const QString second = saveBill(3, {{"A", 6}}, "S");

    // This workstation approves the first receipt and holds its transaction open...
    Transaction held(dm().db());
    ASSERT_TRUE(held.ok());
    {
        auto r = approve(3, first);
        ASSERT_TRUE(r.ok()) << r.message().toStdString() << r.error().detail.toStdString();
    }

    // ...while another approves the second one.
    const QString target = testDb().target();
    std::string otherError;
    std::thread other([&] {
        auto opened = Database::open(target);
        if (!opened) {
            otherError = opened.message().toStdString();
            return;
        }
        TdmData otherDm(std::move(*opened));
        BillStore store(otherDm, BillKind::byFlag(3));
        auto r = store.approve(second, [](const QString &) { return true; });
        if (!r || !*r)
            otherError = r ? "cancelled" : (r.message() + r.error().detail).toStdString();
    });
    QThread::msleep(400);
    ASSERT_TRUE(held.commit().ok());
    other.join();
    ASSERT_EQ(otherError, "");
    EXPECT_DOUBLE_EQ(launch("S", "A", "F_WGamount").toDouble(), 10) << "the later approval counts the earlier one";
    EXPECT_EQ(launch("S", "A", "F_TCflag").toInt(), 3);
}

TARVIK_ENGINE_TESTS(LaunchEffectsTest);
