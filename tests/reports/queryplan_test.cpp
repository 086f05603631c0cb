// The statements a query screen sends keep their plans: the first page and the count with the
// sums of one month's lines, a page far from both ends found by its keys, the lines of one
// material and the bill headers of a material through the line sub-query, and the
// production progress work table. Each must reach its rows
// through the indexes of DepotM and DepotD and read no table whole (one month of a million lines
// is a few thousand; a far page is its keys plus one look-up per row).
//
// The data is a small store of 2,000 bills; TARVIK_PLAN_DB names another database to check
// instead (a copy of the benchmark database: it is only read). On so small a store reading a
// whole table is PostgreSQL's cheapest plan: there sequential scans are priced out, so the test
// sees which indexes each statement leads the planner to.
#include "reportsfixture.h"

#include "data/pagedresult.h"
#include "data/queryplan.h"
#include "data/stocktotals.h"
#include "reports/queryrunner.h"
#include "reports/screendescriptions.h"

using namespace tarvik;
using namespace tarvik::reports;
using namespace tarvik::test;

namespace {

class ReportPlanTest : public ReportsTest {
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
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
        Database &d = target();
        m_item = scalarOf(d, "SELECT d.F_GoodCode FROM DepotM m JOIN DepotD d ON d.F_Code = m.F_Code WHERE m.F_Flag = 1"
                             " ORDER BY m.F_ID DESC LIMIT 1").toString();
        m_day = toDate(scalarOf(d, "SELECT MAX(F_MakeDate) FROM DepotM WHERE F_Flag = 1"));
        ASSERT_FALSE(m_item.isEmpty());
        ASSERT_TRUE(m_day.isValid());
    }

    Database &target() { return m_external ? *m_external : db(); }

    // 1,000 materials, 2,000 bills of the raw-material kinds over 400 days, five lines each.
    void fill()
    {
        Transaction tx(db());
        ASSERT_TRUE(tx.ok());
        const QDate first(2024, 1, 1);
        QList<QVariantList> heads, lines;
        for (int b = 0; b < 2000; ++b) {
            const int flag = b % 2 ? -1 : 1;
            const QDate day = first.addDays(b / 5);
            const QString number = (flag > 0 ? QStringLiteral("CJD") : QStringLiteral("CCD")) + day.toString(QStringLiteral("yyyyMMdd"))
                                 + QStringLiteral("%1").arg(b % 5 + 1, 3, 10, QLatin1Char('0'));
            heads << QVariantList{number, flag, flag, day, day, false};
            for (int j = 0; j < 5; ++j)
                lines << QVariantList{number, QStringLiteral("M%1").arg((b * 7 + j * 13) % 1000 + 1, 4, 10, QLatin1Char('0')),
                                      double(j + 1), 0};
        }
        insert("INSERT INTO DepotM (F_Code, F_Flag, F_OperFlag, F_date, F_MakeDate, F_CheckFlag) VALUES ", 6, heads);
        insert("INSERT INTO DepotD (F_Code, F_GoodCode, F_amount, F_flag) VALUES ", 4, lines);
        ASSERT_TRUE(tx.commit().ok());
        if (isPg()) {
            ASSERT_TRUE(db().exec("ANALYZE").ok());
            ASSERT_TRUE(db().exec("SET enable_seqscan = off").ok());
        }
    }

    void insert(const char *head, int columns, const QList<QVariantList> &rows)
    {
        const QString one = QStringLiteral("(") + QStringLiteral("?,").repeated(columns - 1) + QStringLiteral("?)");
        for (int from = 0; from < rows.size(); from += 100) {
            QVariantList params;
            QStringList marks;
            for (int i = from; i < std::min<int>(from + 100, int(rows.size())); ++i) {
                params += rows[i];
                marks << one;
            }
            ASSERT_TRUE(db().exec(QString::fromLatin1(head) + marks.join(QLatin1Char(',')), params).ok());
        }
    }

    FilterValues oneMonth() const
    {
        FilterValues v;
        v.set(QStringLiteral("dtpFromDate"), QDate(m_day.year(), m_day.month(), 1));
        v.set(QStringLiteral("dtpToDate"), m_day);
        return v;
    }

    // The plan of a statement, told with the statement when an expectation fails.
    QStringList planOf(const char *what, const SqlStatement &s, std::string &where)
    {
        auto plan = queryPlan(target(), s.sql, s.params);
        EXPECT_TRUE(plan.ok()) << what << ": " << plan.error().detail.toStdString();
        where = std::string(what) + ":\n" + s.sql.toStdString() + "\n" + plan.valueOr({}).join('\n').toStdString();
        return plan.valueOr({});
    }

    std::unique_ptr<Database> m_external;
    QString m_item;
    QDate m_day;
};

} // namespace

TEST_P(ReportPlanTest, the_line_details_of_a_month_or_a_material_read_only_their_rows)
{
    PagedResult month;
    ASSERT_TRUE(QueryRunner(caiGouDetailTJ(), target()).run(oneMonth(), month).ok());
    ASSERT_GT(month.count(), 0);
    std::string where;
    // One month: its bills by date, their lines by bill number; a far page the same, its rows by key.
    for (const auto &[what, statement] :
         {std::pair{"the first page of a month", month.pageStatement(0, month.pageSize(), false)},
          std::pair{"the count and sums of a month", month.countStatement()},
          std::pair{"a page of a month read from the end", month.pageStatement(month.count() / 2, 10, true)}}) {
        const QStringList plan = planOf(what, statement, where);
        // PostgreSQL names the second reading of a table in one statement "m_1" (the keys of a page).
        EXPECT_TRUE(planUsesIndex(plan, "m", "ix_depotm_makedate") || planUsesIndex(plan, "m_1", "ix_depotm_makedate")) << where;
        EXPECT_TRUE(planUsesIndex(plan, "d", "ix_depotd_code") || planUsesIndex(plan, "d_1", "ix_depotd_code")) << where;
        EXPECT_FALSE(planScans(plan, "m")) << where;
        EXPECT_FALSE(planScans(plan, "d")) << where;
    }

    // The lines of one material: through the lines' index of item codes (SQLite, once per spelling
    // of the letters) or of their codes without case (PostgreSQL), not every line of the kind.
    const QString codeIndex = isPg() ? QStringLiteral("ix_depotd_goodcode_ci") : QStringLiteral("ix_depotd_goodcode");
    FilterValues material;
    material.set(QStringLiteral("cbeGoodCode"), m_item.toLower());
    PagedResult lines;
    ASSERT_TRUE(QueryRunner(caiGouDetailTJ(), target()).run(material, lines).ok());
    ASSERT_GT(lines.count(), 0);
    for (const auto &[what, statement] : {std::pair{"the first page of a material", lines.pageStatement(0, lines.pageSize(), false)},
                                          std::pair{"the count and sums of a material", lines.countStatement()}}) {
        const QStringList plan = planOf(what, statement, where);
        EXPECT_TRUE(planUsesIndex(plan, "d", codeIndex)) << where;
        EXPECT_FALSE(planScans(plan, "m")) << where;
        EXPECT_FALSE(planScans(plan, "d")) << where;
    }
}

TEST_P(ReportPlanTest, the_bills_of_a_material_come_through_its_lines)
{
    FilterValues material;
    material.set(QStringLiteral("cbeGoodCode"), m_item);
    const QString codeIndex = isPg() ? QStringLiteral("ix_depotd_goodcode_ci") : QStringLiteral("ix_depotd_goodcode");
    PagedResult bills;
    ASSERT_TRUE(QueryRunner(goodDeptCX(), target()).run(material, bills).ok());
    ASSERT_GT(bills.count(), 0);
    std::string where;
    for (const auto &[what, statement] : {std::pair{"the bills of a material", bills.pageStatement(0, bills.pageSize(), false)},
                                          std::pair{"their count and sums", bills.countStatement()}}) {
        const QStringList plan = planOf(what, statement, where);
        EXPECT_TRUE(planUsesIndex(plan, "DepotD", codeIndex)) << where;
        EXPECT_FALSE(planScans(plan, "DepotD")) << where;
        EXPECT_FALSE(planScans(plan, "DepotM")) << where;
    }
}

TARVIK_ENGINE_TESTS(ReportPlanTest);

TEST_P(ReportPlanTest, production_progress_reads_the_lines_of_the_finished_goods_bills_by_bill)
{
    // The work-table fill: the lines of the receipts and issues of finished goods are read bill by
    // bill and tested against the launched products; looking each bill up once per launched
    // product through the lines' code index cost a minute on a million lines.
    const QList<QList<SqlStatement>> steps = QueryRunner(scJinduList(), target()).stepStatements(FilterValues{});
    ASSERT_FALSE(steps.isEmpty());
    const SqlStatement &fill = steps.last().first();
    ASSERT_TRUE(fill.sql.startsWith(QStringLiteral("INSERT INTO tempJDgood")));
    std::string where;
    const QStringList plan = planOf("the progress work table", fill, where);
    EXPECT_FALSE(planScans(plan, "d")) << where;
    EXPECT_FALSE(planScans(plan, "m")) << where;
    if (!isPg()) {
        EXPECT_TRUE(planUsesIndex(plan, "d", "ix_depotd_code")) << where;
        EXPECT_FALSE(planUsesIndex(plan, "d", "ix_depotd_goodcode")) << where;
    }
}

TEST_P(ReportPlanTest, the_period_analysis_reads_a_months_bills_by_date_and_their_lines_by_bill)
{
    // The one grouped statement of the month analysis: one month comes through the business dates,
    // and the lines of every bill through its number, with or without a month.
    std::string where;
    FilterValues byMonth = oneMonth();
    byMonth.set(QStringLiteral("RadioGroup1"), 2);
    FilterValues allByMonth;
    allByMonth.set(QStringLiteral("RadioGroup1"), 2);
    for (const auto &[what, values, month] : {std::tuple{"one month", byMonth, true}, std::tuple{"all months", allByMonth, false}}) {
        const QList<QList<SqlStatement>> steps = QueryRunner(goodLiuTongLLfx(), target()).stepStatements(values);
        ASSERT_EQ(steps.size(), 2);
        const SqlStatement &fill = steps.last().first();
        ASSERT_TRUE(fill.sql.startsWith(QStringLiteral("INSERT INTO tempNLfx"))) << fill.sql.toStdString();
        const QStringList plan = planOf(what, fill, where);
        EXPECT_FALSE(planScans(plan, "d")) << where;
        if (!isPg()) {
            EXPECT_TRUE(planUsesIndex(plan, "d", "ix_depotd_code")) << where;
        }
        if (month) {
            EXPECT_FALSE(planScans(plan, "m")) << where;
            EXPECT_TRUE(planUsesIndex(plan, "m", "ix_depotm_makedate")) << where;
        }
    }
}

TEST_P(ReportPlanTest, current_stock_reads_the_store_bill_by_bill_and_a_few_items_through_their_lines)
{
    // A database without the kept stock totals reads the lines (the small store is made without
    // them; another database to check is only read, and one that keeps them has no such steps).
    if (!m_external)
        ASSERT_TRUE(StockTotals::suspend(db()).ok());
    else if (StockTotals::kept(target()).valueOr(false))
        GTEST_SKIP() << "the database keeps the stock totals";
    // The whole store: each range of bills through the bills' own numbers, their lines by bill
    // number, in the order they stand in the file; never the lines of each item one by one.
    const QList<QList<SqlStatement>> steps = QueryRunner(goodDeptTJ(), target()).stepStatements(FilterValues{});
    ASSERT_GE(steps.size(), 5);
    std::string where;
    for (int i = 2; i < steps.size() - 2; ++i) {
        const QStringList plan = planOf("a range of bills", steps[i].first(), where);
        EXPECT_FALSE(planScans(plan, "d")) << where;
        EXPECT_FALSE(planUsesIndex(plan, "d", "ix_depotd_goodcode")) << where;
        if (!isPg()) {
            EXPECT_TRUE(planUsesIndex(plan, "d", "ix_depotd_code")) << where;
            EXPECT_TRUE(plan.join(QLatin1Char('\n')).contains(QStringLiteral("SEARCH m USING INTEGER PRIMARY KEY"))) << where;
        }
    }
    // The final rows find each item's master row through its caseless code index.
    if (!isPg()) {
        const QStringList plan = planOf("the final rows", steps[steps.size() - 2].first(), where);
        EXPECT_TRUE(planUsesIndex(plan, "g", "ux_goods_code_ci")) << where;
        EXPECT_FALSE(planScans(plan, "g")) << where;
    }

    // One material: its lines through the lines' item index (SQLite: see above for PostgreSQL).
    if (isPg())
        return;
    FilterValues material;
    material.set(QStringLiteral("cbeGoodCode"), m_item);
    const QList<QList<SqlStatement>> one = QueryRunner(goodDeptTJ(), target()).stepStatements(material);
    ASSERT_EQ(one.size(), 5);
    const QStringList plan = planOf("the lines of one material", one[2].first(), where);
    EXPECT_TRUE(planUsesIndex(plan, "d", "ix_depotd_goodcode")) << where;
    EXPECT_FALSE(planScans(plan, "d")) << where;
    EXPECT_FALSE(planScans(plan, "m")) << where;
}

TEST_P(ReportPlanTest, the_stock_ledger_reads_the_lines_of_a_material_by_item_and_a_month_by_date)
{
    // One material over a year: its lines through the lines' code index, their bills by number
    // (reading the store's bills by kind and probing their lines cost a whole pass over the lines).
    // PostgreSQL has no index of the lines' codes without case, so only the month is asked there.
    struct Case {
        const char *what;
        bool material;
        const char *billIndex; // the index the movements reach the bills through (SQLite)
    };
    for (const Case &c : {Case{"one material, one year", true, nullptr}, Case{"one month", false, "ix_depotm_makedate"}}) {
        if (c.material && isPg())
            continue;
        FilterValues v;
        if (c.material) {
            v.set(QStringLiteral("cbeGoodCode"), m_item);
            v.set(QStringLiteral("dtpFromDate"), m_day.addYears(-1));
            v.set(QStringLiteral("dtpToDate"), m_day);
        } else {
            v = oneMonth();
        }
        const QList<QList<SqlStatement>> steps = QueryRunner(goodDetailTJ(), target()).stepStatements(v);
        ASSERT_EQ(steps.size(), 3);
        std::string where;
        const QStringList balances = planOf("the balances", steps[1].first(), where);
        EXPECT_FALSE(planScans(balances, "d")) << where;
        EXPECT_FALSE(planScans(balances, "m")) << where;
        if (c.material)
            EXPECT_TRUE(planUsesIndex(balances, "d", "ix_depotd_goodcode")) << where;
        const QStringList movements = planOf("the movements", steps[2].first(), where);
        EXPECT_FALSE(planScans(movements, "d")) << where;
        EXPECT_FALSE(planScans(movements, "m")) << where;
        if (c.material)
            EXPECT_TRUE(planUsesIndex(movements, "d", "ix_depotd_goodcode")) << where;
        else
            EXPECT_TRUE(planUsesIndex(movements, "m", c.billIndex)) << where;
    }
    // The rows shown find their master row through its caseless code index.
    PagedResult shown;
    ASSERT_TRUE(QueryRunner(goodDetailTJ(), target()).run(oneMonth(), shown).ok());
    std::string where;
    const QStringList page = planOf("the first page", shown.pageStatement(0, shown.pageSize(), false), where);
    EXPECT_TRUE(planUsesIndex(page, "g", "ux_goods_code_ci")) << where;
}
