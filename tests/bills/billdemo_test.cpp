/*
 * Seeds eight materials with no stock (M1 at price 1.5 up to M8 at 12), two handler names and one
 * supplier. It then has addDemoBills generate bills ending on 2024-05-31. The test checks the
 * returned counts against the tables, that the program clock is back off that date, that each bill
 * number carries its own date, and that no material's stock ends below zero.
 */
#include "bills/billdemo.h"
#include "data/session.h"
#include "support/testdb.h"

using namespace tarvik;
using namespace tarvik::bills;
using namespace tarvik::test;

namespace {
class BillDemoTest : public EngineTest {};
} // namespace

TEST_P(BillDemoTest, demo_weeks_of_receipts_and_issues_keep_stock_and_numbers_sound)
{
    for (int i = 1; i <= 8; ++i)
        ASSERT_TRUE(db().exec("INSERT INTO t_goods (F_code, F_name, F_unit, F_amount, F_price, F_flag) VALUES (?, ?, '件', 0, ?, false)",
                              {QStringLiteral("M%1").arg(i), QStringLiteral("材料%1").arg(i), 1.5 * i})
                        .ok());
    for (const char *name : {"张三", "李四"})
        ASSERT_TRUE(db().exec("INSERT INTO t_code (F_type, F_name) VALUES ('empname', ?)", {QString::fromUtf8(name)}).ok());
    ASSERT_TRUE(db().exec("INSERT INTO t_client (F_operFlag, F_Code, F_Name) VALUES (0, 'S1', '甲供应商')").ok());

    auto stats = addDemoBills(dm(), QDate(2024, 5, 31), 2);
    ASSERT_TRUE(stats.ok()) << stats.message().toStdString() << stats.error().detail.toStdString();
    EXPECT_GT(stats->receipts, 8);
    EXPECT_GT(stats->issues, 0);
    EXPECT_GT(stats->approved, 0);
    EXPECT_LT(stats->approved, stats->receipts + stats->issues) << "the last days stay unapproved";
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM DepotD").toInt(), stats->lines);
    EXPECT_FALSE(now().date() == QDate(2024, 5, 31)) << "the program clock is put back";

    // Every number carries its own making day, and no material goes below zero.
    auto q = db().exec("SELECT F_Code, F_date FROM DepotM");
    ASSERT_TRUE(q.ok());
    while (q->next())
        EXPECT_EQ(q->value(0).toString().mid(3, 8), toDate(q->value(1)).toString("yyyyMMdd"));
    for (int i = 1; i <= 8; ++i)
        EXPECT_GE(dm().GetStockAmount(QStringLiteral("M%1").arg(i), "", StockRaw).value(), 0);
}

TARVIK_ENGINE_TESTS(BillDemoTest);
