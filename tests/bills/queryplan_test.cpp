// The hot statements keep their plans: stock of one item (GetStockAmount) and of a bill's items
// (BillStore::stockAmounts, which the approval stock test runs), the lines the approval reads,
// bill number drawing and the day list. Each must reach its rows through the intended indexes and
// read no table whole, also after an index on DepotD is widened (which once turned the stock
// statement round to drive from every bill of the store: 1.85 s instead of 24 ms).
//
// The data is a small store of 4,000 bills; TARVIK_PLAN_DB names another database to check instead
// (a copy of the benchmark database: it is only read, the widened index is rolled back). On so
// small a store reading a whole table is PostgreSQL's cheapest plan: there sequential scans are
// priced out, so the test sees which indexes and which order each statement leads the planner to.
#include "bills/billstore.h"
#include "data/queryplan.h"
#include "data/stockformula.h"
#include "support/testdb.h"

#include <QDate>

using namespace tarvik;
using namespace tarvik::bills;
using namespace tarvik::test;

namespace {

struct Statement {
    const char *name;
    QString sql;
    QVariantList params;
    std::function<void(const QStringList &plan, const std::string &where)> expect;
};

// Rows bound many to a statement.
void insertRows(Database &db, const QString &head, int columns, const QList<QVariantList> &rows)
{
    const QString one = QStringLiteral("(") + QStringLiteral("?,").repeated(columns - 1) + QStringLiteral("?)");
    for (int from = 0; from < rows.size(); from += 100) {
        const int n = std::min<int>(100, int(rows.size()) - from);
        QVariantList params;
        for (int i = 0; i < n; ++i)
            params += rows[from + i];
        QStringList marks;
        for (int i = 0; i < n; ++i)
            marks << one;
        ASSERT_TRUE(db.exec(head + marks.join(QLatin1Char(',')), params).ok());
    }
}

class QueryPlanTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        const QString external = qEnvironmentVariable("TARVIK_PLAN_DB");
        if (!external.isEmpty() && ConnectionSpec::isUri(external) == isPg()) {
            auto opened = Database::open(external);
            ASSERT_TRUE(opened.ok()) << opened.error().detail.toStdString();
            m_external = std::move(*opened);
        } else {
            fill();
        }
        pickArguments();
    }

    Database &target() { return m_external ? *m_external : db(); }

    // 2,000 materials, 100 products, 4,000 bills of the eight kinds over 200 days, ten lines each.
    void fill()
    {
        static const QList<QPair<QString, int>> kinds = {{"CJD", 1}, {"CCD", -1}, {"LTD", 2}, {"LCD", -2},
                                                         {"PJD", 3}, {"PCD", -3}, {"XTD", 5}, {"XSD", -5}};
        Transaction tx(db());
        ASSERT_TRUE(tx.ok());
        QList<QVariantList> goods, products, heads, lines;
        for (int i = 1; i <= 2000; ++i)
            goods << QVariantList{QStringLiteral("M%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("材料%1").arg(i), 10.0, false};
        for (int i = 1; i <= 100; ++i)
            products << QVariantList{QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("产品%1").arg(i), 5.0, false};
        const QDate first(2024, 1, 1);
        for (int b = 0; b < 4000; ++b) {
            const auto &[prefix, flag] = kinds[b % 8];
            const QDate day = first.addDays(b / 20);
            const QString number = prefix + day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("%1").arg(b / 8 % 3 + 1, 3, 10, QLatin1Char('0'));
            heads << QVariantList{number, flag, flag > 0 ? 1 : -1, day, day, false};
            const bool raw = std::abs(flag) <= 2;
            for (int j = 0; j < 10; ++j) {
                const int item = raw ? (b * 7 + j * 13) % 2000 + 1 : (b * 3 + j * 11) % 100 + 1;
                const QString code = (raw ? QStringLiteral("M") : QStringLiteral("P")) + QStringLiteral("%1").arg(item, 4, 10, QLatin1Char('0'));
                lines << QVariantList{number, code, double(j + 1), 0};
            }
        }
        insertRows(db(), "INSERT INTO t_goods (F_code, F_name, F_amount, F_flag) VALUES ", 4, goods);
        insertRows(db(), "INSERT INTO Product (F_code, F_name, F_amount, F_flag) VALUES ", 4, products);
        insertRows(db(), "INSERT INTO DepotM (F_Code, F_Flag, F_OperFlag, F_date, F_MakeDate, F_CheckFlag) VALUES ", 6, heads);
        insertRows(db(), "INSERT INTO DepotD (F_Code, F_GoodCode, F_amount, F_flag) VALUES ", 4, lines);
        ASSERT_TRUE(tx.commit().ok());
        // A server gathers statistics by itself soon after; an SQLite file never has any.
        if (isPg()) {
            ASSERT_TRUE(db().exec("ANALYZE").ok());
            ASSERT_TRUE(db().exec("SET enable_seqscan = off").ok());
        }
    }

    void pickArguments()
    {
        Database &d = target();
        m_item = scalarOf(d, "SELECT d.F_GoodCode FROM DepotM m JOIN DepotD d ON d.F_Code = m.F_Code WHERE m.F_Flag = -1"
                             " ORDER BY m.F_ID DESC LIMIT 1").toString();
        m_bill = scalarOf(d, "SELECT F_Code FROM DepotM WHERE F_Flag = -1 ORDER BY F_ID DESC LIMIT 1").toString();
        m_day = toDate(scalarOf(d, "SELECT F_date FROM DepotM WHERE F_Flag = 1 ORDER BY F_ID DESC LIMIT 1"));
        // The approval of a 200-line issue tests the stock of 200 materials at once.
        auto q = d.exec("SELECT F_code FROM t_goods ORDER BY F_ID LIMIT 200");
        ASSERT_TRUE(q.ok());
        while (q->next())
            m_billItems << q->value(0).toString();
        ASSERT_FALSE(m_item.isEmpty());
        ASSERT_FALSE(m_billItems.isEmpty());
        ASSERT_TRUE(m_day.isValid());
    }

    std::vector<Statement> statements()
    {
        Database &d = target();
        const StockFormula raw(d, StockRaw);
        QVariantList keys{false}, codes;
        for (const QString &c : m_billItems) {
            keys << Database::foldCode(c);
            codes << c;
        }
        // Lines by item, never by bill. SQLite looks each line's bill up by number; PostgreSQL may
        // also hash the store's bills (its cheapest plan for many items), but never reads DepotD
        // through another index.
        auto stockShape = [this](const QStringList &plan, const std::string &where) {
            EXPECT_TRUE(planUsesIndex(plan, "d", "ix_depotd_goodcode")) << where;
            EXPECT_FALSE(planUsesIndex(plan, "d", "ix_depotd_code") || planUsesIndex(plan, "d", "ix_depotd_wide")) << where;
            EXPECT_FALSE(planScans(plan, "d")) << where;
            if (!isPg()) {
                EXPECT_TRUE(planUsesIndex(plan, "m", "ix_depotm_code_kind")) << where;
                EXPECT_FALSE(planScans(plan, "m")) << where;
            }
        };
        const QString head = QStringLiteral("CJD") + m_day.toString(QStringLiteral("yyyyMMdd"));
        return {
            {"stock of one item (GetStockAmount)", raw.oneItemSql(), StockFormula::oneItemParams(m_item, m_bill),
             [&](const QStringList &plan, const std::string &where) {
                 stockShape(plan, where);
                 EXPECT_TRUE(planUsesIndex(plan, "t_goods", "ux_goods_code_ci")) << where;
                 EXPECT_FALSE(planScans(plan, "t_goods")) << where;
             }},
            {"opening amounts of a bill's items", raw.openingSql(int(m_billItems.size())), keys,
             [this](const QStringList &plan, const std::string &where) {
                 // For 200 of a few thousand materials a server may rightly read the small table whole.
                 if (isPg() && m_external)
                     return;
                 EXPECT_TRUE(planUsesIndex(plan, "t_goods", "ux_goods_code_ci")) << where;
                 EXPECT_FALSE(planScans(plan, "t_goods")) << where;
             }},
            {"movements of a bill's items (approval stock test)", raw.movementSql(int(m_billItems.size())),
             codes + QVariantList{m_bill}, stockShape},
            {"lines the approval tests", BillStore::approvalLinesSql(), {m_bill},
             [](const QStringList &plan, const std::string &where) {
                 EXPECT_TRUE(planUsesIndex(plan, "DepotD", "ix_depotd_code") || planUsesIndex(plan, "DepotD", "ix_depotd_wide"))
                     << where;
                 EXPECT_FALSE(planScans(plan, "DepotD")) << where;
             }},
            {"bill number drawing", BillStore::numberSql(), {1, head, head + QStringLiteral("A")},
             [](const QStringList &plan, const std::string &where) {
                 EXPECT_TRUE(planUsesIndex(plan, "DepotM", "ix_depotm_flag_code") || planUsesIndex(plan, "DepotM", "ux_depotm_code"))
                     << where;
                 EXPECT_FALSE(planScans(plan, "DepotM")) << where;
             }},
            {"day list", BillStore::dayListSql(false), {1, m_day},
             [this](const QStringList &plan, const std::string &where) {
                 EXPECT_TRUE(planUsesIndex(plan, "DepotM", "ix_depotm_flag_date_code")) << where;
                 EXPECT_FALSE(planScans(plan, "DepotM")) << where;
                 if (!isPg()) {
                     EXPECT_FALSE(plan.join('\n').contains("TEMP B-TREE")) << where << " (already in number order)";
                 }
             }},
            {"day list with product lines", BillStore::dayListSql(true), {-2, m_day},
             [](const QStringList &plan, const std::string &where) {
                 EXPECT_TRUE(planUsesIndex(plan, "m", "ix_depotm_flag_date_code")) << where;
                 EXPECT_TRUE(planUsesIndex(plan, "d", "ix_depotd_code") || planUsesIndex(plan, "d", "ix_depotd_wide")) << where;
                 EXPECT_FALSE(planScans(plan, "m")) << where;
                 EXPECT_FALSE(planScans(plan, "d")) << where;
             }},
        };
    }

    void checkPlans(const char *when)
    {
        for (const Statement &s : statements()) {
            for (bool generic : isPg() ? std::vector<bool>{false, true} : std::vector<bool>{false}) {
                auto plan = queryPlan(target(), s.sql, s.params, generic);
                ASSERT_TRUE(plan.ok()) << s.name << ": " << plan.error().detail.toStdString();
                const std::string where = std::string(s.name) + (generic ? " (generic plan)" : "") + ", " + when
                                        + ":\n" + plan->join('\n').toStdString();
                s.expect(*plan, where);
            }
        }
    }

    std::unique_ptr<Database> m_external;
    QString m_item, m_bill;
    QStringList m_billItems;
    QDate m_day;
};

} // namespace

TEST_P(QueryPlanTest, hot_statements_use_their_indexes_even_beside_a_widened_depotd_index)
{
    checkPlans("with the schema's indexes");

    // Another index on DepotD that could serve the join from the other side: the plans stay.
    Transaction tx(target());
    ASSERT_TRUE(tx.ok());
    ASSERT_TRUE(target().exec("CREATE INDEX ix_depotd_wide ON DepotD (F_Code, F_GoodCode, F_amount)").ok());
    if (isPg()) {
        ASSERT_TRUE(target().exec("ANALYZE DepotD").ok());
    }
    checkPlans("beside ix_depotd_wide (F_Code, F_GoodCode, F_amount)");
    tx.rollback();
}

TEST_P(QueryPlanTest, stock_statements_give_the_stock_formula)
{
    // The fixed forms still compute the formula: opening amount plus signed lines of the store's
    // bills, leaving out one bill, for one item and for a bill's items at once.
    if (m_external)
        GTEST_SKIP() << "checked on the test's own data";
    BillStore issues(dm(), BillKind::byFlag(-1));
    auto all = issues.stockAmounts(m_billItems, m_bill);
    ASSERT_TRUE(all.ok()) << all.error().detail.toStdString();
    for (const QString &code : m_billItems) {
        const double expected =
            scalarOf(db(), "SELECT SUM(F_amount) FROM t_goods WHERE F_code = ? AND F_flag = ?", {code, false}).toDouble()
            + scalarOf(db(), "SELECT COALESCE(SUM(d.F_amount * m.F_OperFlag), 0) FROM DepotD d, DepotM m"
                             " WHERE d.F_Code = m.F_Code AND d.F_GoodCode = ? AND m.F_Flag IN (1, -1, 2, -2) AND d.F_Code <> ?",
                       {code, m_bill})
                  .toDouble();
        EXPECT_DOUBLE_EQ(all->value(code), expected) << code.toStdString();
        EXPECT_DOUBLE_EQ(dm().GetStockAmount(code, m_bill, StockRaw).valueOr(-1), expected) << code.toStdString();
    }
}

TARVIK_ENGINE_TESTS(QueryPlanTest);
