// The summaries by movement kind: rows per grouping key and item with the enter, out and net sums,
// the grouping switch in the window, the sales summary's red rows, the headless report under
// another grouping, and the plans of the grouped statements.
#include "reportsfixture.h"

#include "data/grid/datagrid.h"
#include "data/pagedresult.h"
#include "data/queryplan.h"
#include "reports/queryexport.h"
#include "reports/queryrunner.h"
#include "reports/screenclasses.h"

#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QToolButton>

using namespace tarvik;
using namespace tarvik::reports;
using namespace tarvik::test;

namespace {

// The shared data, filled first, is extended with four April bills: a second plate receipt from
// 华东钢厂 at another price, an angle issue, screws under a different copied name, and a sale of
// CP009. The cases below read these bills together with the filled ones. SetUp returns before
// writing anything when the base setup has skipped the test.
class TotalsTest : public ReportsTest {
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        if (IsSkipped())
            return;
        fillReportsData(db());
        const QString steel = QStringLiteral("\\\\钢材");
        // Plate is 5 at 6, so it appears in the April rows as amount 5 and money 30. The angle is
        // 5 at 8, giving money 40.
        const Line plate{"YL001", "钢板", 5, 6, 0, steel}, angle{"YL002", "角钢", 5, 8, 0, steel};
        const Line screwNamedOtherwise{"YL003", "螺丝钉", 10, 0.1, 0, QStringLiteral("\\\\五金")};
        const Line stool{"CP009", "凳子", 2, 50, 0, QStringLiteral("\\\\家具")};
        // April: a second receipt of plate from 华东钢厂 at another price, an issue of the five
        // angles received in February, the screws under another copied name, and a sale of a
        // product the master no longer has.
        for (const Bill &b : QList<Bill>{
                 {"CJD20240401001", 1, {2024, 4, 1}, false, "张三", "AP1", "", "", "华东钢厂", "一车间", {plate}},
                 {"CCD20240403001", -1, {2024, 4, 3}, false, "李四", "AP3", "", "", "华北五金", "二车间", {angle}},
                 {"CJD20240404001", 1, {2024, 4, 4}, false, "张三", "AP4", "", "", "华东钢厂", "一车间", {screwNamedOtherwise}},
                 {"XSD20240405001", -5, {2024, 4, 5}, false, "张三", "", "JH007", "", "客户乙", "一车间", {stool}}})
            insertBill(db(), b);
    }
};

// F_OLDcode holds whichever grouping key is chosen: supplier, department, source number and so on.
// The window test below shows its column title following the grouping. The remaining fields give,
// per item, the enter, out and end amounts with their money.
const QStringList kItemFields{"F_OLDcode", "F_code", "F_name", "F_enterAmount", "F_enterPrice", "F_outAmount",
                              "F_outPrice", "F_endAmount", "F_endPrice"};

// One screen run: `what` is printed on failure, and `filters` are set by control name. `fields`
// are the columns read, and `rows` are the expected "a|b|..." texts, in the order runRows returns
// them.
struct TotalsCase {
    const char *what;
    // A function that returns the description, so the cases can name caiGouTotalTJ and the others
    // without calling them.
    const QueryDescription &(*screen)();
    QList<QPair<QString, QVariant>> filters;
    QStringList fields;
    QStringList rows;
};

} // namespace

TEST_P(TotalsTest, rows_per_key_and_item_with_enter_out_and_net)
{
    const QDate april1(2024, 4, 1), april30(2024, 4, 30);
    const QStringList requisitionFields{"F_OLDcode", "F_code", "F_enterAmount", "F_enterPrice", "F_outAmount",
                                        "F_outPrice", "F_endAmount", "F_endPrice", "MD_GoodCode", "MD_goodName"};
    const QStringList salesFields{"F_empName", "F_OLDcode", "F_code", "F_name", "F_outAmount", "F_outPrice",
                                  "F_enterAmount", "F_enterPrice", "F_endAmount", "F_endPrice"};
    // The end columns are enter minus out. For plate over all dates: 10 at 5 (50) plus 5 at 6 (30)
    // gives 15 and 80. The issue with no supplier gives 0 − 2.5 = −2.5 and −12.5.
    const QList<TotalsCase> cases{
        {"by supplier, April: two receipts of plate from one supplier at two prices are one row (its January one "
         "outside the dates); screws under another copied name are a row of their own",
         caiGouTotalTJ,
         {{"dtpFromDate", april1}, {"dtpToDate", april30}},
         kItemFields,
         {"华东钢厂|YL001|钢板|5|30|0|0|5|30", "华北五金|YL002|角钢|0|0|5|40|-5|-40", "华东钢厂|YL003|螺丝钉|10|1|0|0|10|1"}},
        {"by supplier, all dates, plate: the receipts of 10 at 5 and 5 at 6 sum their money; the issue without a "
         "supplier is a row of its own",
         caiGouTotalTJ,
         {{"cbeGoodCode", "yl001"}},
         kItemFields,
         {"|YL001|钢板|0|0|2.5|12.5|-2.5|-12.5", "华东钢厂|YL001|钢板|15|80|0|0|15|80"}},
        {"a receipt and an issue of 5 net 0", caiGouTotalTJ, {{"cbeClient", "华北"}}, kItemFields,
         {"华北五金|YL002|角钢|5|40|5|40|0|0"}},
        {"by department, February", caiGouTotalTJ,
         {{"RadioGroup1", 1}, {"dtpFromDate", QDate(2024, 2, 1)}, {"dtpToDate", QDate(2024, 2, 29)}},
         kItemFields,
         {"一车间|YL001|钢板|0|0|2.5|12.5|-2.5|-12.5", "二车间|YL002|角钢|5|40|0|0|5|40",
          "二车间|YL003|螺丝|0|0|0.5|0.05|-0.5|-0.05"}},
        {"by source number: quotes, % and _ in a filter are plain text", caiGouTotalTJ,
         {{"RadioGroup1", 2}, {"edtOldcode", "%_\\'"}},
         kItemFields,
         {"%_\\'|YL001|钢板|0|0|2.5|12.5|-2.5|-12.5"}},
        {"by person in charge, a % alone matches no source number without one", caiGouTotalTJ,
         {{"RadioGroup1", 3}, {"edtOldcode", "B%"}},
         kItemFields,
         {}},
        {"requisitions by product: each material line tied to its bill's product line; the bill without a product "
         "line counts nothing",
         lingyongTotalTJ,
         {{"RadioGroup1", 3}},
         requisitionFields,
         {"CP001|YL001|3|15|1|5|2|10|CP001|桌子", "CP001|YL002|2|16|0|0|2|16|CP001|桌子"}},
        {"requisitions by department: no row of 二车间, whose requisition has no product line", lingyongTotalTJ, {},
         requisitionFields,
         {"一车间|YL001|3|15|1|5|2|10|CP001|桌子", "一车间|YL002|2|16|0|0|2|16|CP001|桌子"}},
        {"finished goods by production order", shengchanTotalTJ,
         {{"RadioGroup1", 3}},
         kItemFields,
         {"JH001|CP001|桌子|60|6000|10|1000|50|5000", "JH002|CP001|桌子|5|500|0|0|5|500"}},
        {"sales by production order: sales in the out columns, returns in the enter columns, net out - enter; a "
         "product the master no longer has keeps its code",
         xiaoShouTotalTJ,
         {{"RadioGroup1", 1}},
         salesFields,
         {"客户乙|JH007|CP009||2|100|0|0|2|100", "客户甲||CP001|桌子|0|0|3|300|-3|-300",
          "客户甲|JH001|CP001|桌子|10|1000|0|0|10|1000"}},
    };
    for (const TotalsCase &c : cases) {
        FilterValues v;
        for (const auto &[name, value] : c.filters)
            v.set(name, value);
        // The rows are compared as one joined text, so a failure shows every row, and any
        // difference in order also fails.
        EXPECT_EQ(runRows(db(), c.screen(), v, c.fields).join('\n').toStdString(), c.rows.join('\n').toStdString()) << c.what;
    }
}

TEST_P(TotalsTest, another_grouping_empties_the_grid_until_the_next_query_and_names_the_key)
{
    TfrmCaiGouTotalTJ s;
    // The key column is looked up by field name; its title is then read before and after the
    // grouping changes.
    const int key = s.grid()->columnIndex("F_OLDcode");
    ASSERT_GE(key, 0);
    EXPECT_EQ(s.grid()->column(key).title, "供 应 商") << "the key chosen at open";
    EXPECT_EQ(s.reportVariable("memoCaption").toString(), "供 应 商");
    ASSERT_TRUE(s.runQuery());
    ASSERT_GT(s.result()->count(), 0);

    // The button named RadioGroup11 selects the department grouping. The title "部    门" and the
    // department keys checked later confirm it.
    auto *byDepot = s.findChild<QRadioButton *>("RadioGroup11");
    ASSERT_NE(byDepot, nullptr);
    byDepot->click();
    // Changing the grouping closes the result instead of re-running it. The count, the record
    // panel and every navigation, print, set and export button then wait for runQuery.
    EXPECT_FALSE(s.result()->isOpen());
    EXPECT_EQ(s.result()->count(), 0);
    EXPECT_EQ(s.panels[2]->text(), "记录数/0");
    for (QToolButton *b : {s.tbFirst, s.tbPrior, s.tbNext, s.tbLast, s.tbPrint, s.tbSet, s.tbExport})
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString() << " waits for the next query";
    EXPECT_EQ(s.grid()->column(key).title, "部    门");
    EXPECT_EQ(s.reportVariable("memoCaption").toString(), "部    门");

    // After the query runs again, the F_OLDcode values are the departments. Duplicates are dropped
    // and the list sorted, so the check ignores how many items each department has.
    ASSERT_TRUE(s.runQuery());
    EXPECT_TRUE(s.tbPrint->isEnabled());
    QStringList keys;
    for (int r = 0; r < s.result()->count(); ++r)
        keys << s.rowValue(r, "F_OLDcode").toString();
    keys.removeDuplicates();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"一车间", "二车间"})) << "grouped by department now";
}

TEST_P(TotalsTest, returns_beyond_sales_are_red_and_the_headless_report_groups_alike)
{
    TfrmXiaoShouTotalTJ s;
    s.setFilterChoice("RadioGroup1", 1);
    ASSERT_TRUE(s.runQuery());
    int red = 0;
    for (int r = 0; r < s.result()->count(); ++r) {
        // Column 2's text is red exactly when a row's end amount is below zero. With the sales
        // grouping at choice 1, only 客户甲's return of 3 without a sale (0 − 3 = −3) is red.
        const bool negative = s.rowValue(r, "F_endAmount").toDouble() < 0;
        EXPECT_EQ(s.grid()->cellStyle(r, 2).text == QColor(Qt::red), negative) << r;
        red += negative;
    }
    EXPECT_EQ(red, 1) << "客户甲's return of 3 without a sale under its production order";

    // The headless report of the same grouping writes the window's rows and key title.
    QTemporaryDir dir;
    const QString file = dir.filePath("sales.csv");
    // The headless report is written from the same description and filter values as the window. It
    // returns the number of rows written, which must equal the window's count.
    auto written = writeQueryReport(s.description(), db(), s.filterValues(), file);
    ASSERT_TRUE(written.ok()) << written.error().detail.toStdString();
    EXPECT_EQ(*written, s.result()->count());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The first three bytes are skipped before decoding as UTF-8. Lines are split on CRLF, with
    // empty ones dropped.
    const QStringList lines = QString::fromUtf8(f.readAll().mid(3)).split("\r\n", Qt::SkipEmptyParts);
    // The file holds two lines beyond the data rows; the first of them is the titles. The titles
    // begin with the window's key title "客    户", and the next line is the window's first row.
    ASSERT_EQ(lines.size(), s.result()->count() + 2);
    EXPECT_TRUE(lines[0].startsWith("客    户,生产单号,货号")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("客户乙,JH007,CP009")) << lines[1].toStdString();
}

TEST_P(TotalsTest, the_grouped_statements_read_bills_by_date_and_lines_by_bill)
{
    if (isPg())
        ASSERT_TRUE(db().exec("SET enable_seqscan = off").ok()); // so small a store: see which indexes serve
    FilterValues month;
    month.set("dtpFromDate", QDate(2024, 3, 1));
    month.set("dtpToDate", QDate(2024, 3, 31));
    for (const QueryDescription *d : {&caiGouTotalTJ(), &lingyongTotalTJ(), &shengchanTotalTJ(), &xiaoShouTotalTJ()}) {
        for (const bool oneMonth : {false, true}) {
            // The first statement of the last step is the grouped fill statement whose plan is
            // checked. Each description is run twice: once without filters and once limited to
            // March.
            const SqlStatement fill = QueryRunner(*d, db()).stepStatements(oneMonth ? month : FilterValues{}).last().first();
            auto plan = queryPlan(db(), fill.sql, fill.params);
            ASSERT_TRUE(plan.ok()) << plan.error().detail.toStdString();
            // The failure text carries the screen's class name, the SQL and the whole plan, so a
            // wrong plan can be read directly from the output.
            const std::string where = d->className.toStdString() + (oneMonth ? " one month:\n" : " all:\n")
                                    + fill.sql.toStdString() + "\n" + plan->join('\n').toStdString();
            // The lines (and a requisition's product line) by their bill's number, never read whole.
            EXPECT_TRUE(planUsesIndex(*plan, "d", "ix_depotd_code")) << where;
            EXPECT_FALSE(planScans(*plan, "d")) << where;
            EXPECT_FALSE(planScans(*plan, "MD")) << where;
            // The bills' date index is expected only when a date range is set. Without dates, the
            // bills may be read whole, but the lines may not.
            if (oneMonth) {
                EXPECT_TRUE(planUsesIndex(*plan, "m", "ix_depotm_makedate")) << where;
                EXPECT_FALSE(planScans(*plan, "m")) << where;
            }
        }
    }
    // One material: its lines through the lines' index of item codes (SQLite; PostgreSQL has no
    // index of the lines' codes without case), their bills by number.
    if (isPg())
        return;
    FilterValues material;
    material.set("cbeGoodCode", "yl001");
    // cbeGoodCode "yl001" is given in lower case. The plan must still reach the lines through
    // ix_depotd_goodcode and reach their bills by number, without a scan of either.
    const SqlStatement fill = QueryRunner(caiGouTotalTJ(), db()).stepStatements(material).last().first();
    auto plan = queryPlan(db(), fill.sql, fill.params);
    ASSERT_TRUE(plan.ok()) << plan.error().detail.toStdString();
    const std::string where = fill.sql.toStdString() + "\n" + plan->join('\n').toStdString();
    EXPECT_TRUE(planUsesIndex(*plan, "d", "ix_depotd_goodcode")) << where;
    EXPECT_FALSE(planScans(*plan, "m")) << where;
    EXPECT_FALSE(planScans(*plan, "d")) << where;
}

TARVIK_ENGINE_TESTS(TotalsTest);

TEST_P(TotalsTest, while_work_tables_are_rebuilt_a_table_of_the_file_cannot_be_truncated)
{
    const int bills = scalarOf(db(), "SELECT count(*) FROM DepotM").toInt();
    {
        // The block scope ends the transaction before the bill count at the end is taken. Under
        // WorkTablesOnly, a work table may be truncated on PostgreSQL, but DepotM may not, in
        // either form of the statement.
        Transaction tx(db(), Transaction::WorkTablesOnly);
        ASSERT_TRUE(tx.ok());
        if (isPg())
            EXPECT_TRUE(db().exec("TRUNCATE tempHZgood").ok());
        for (const char *sql : {"TRUNCATE DepotM", "TRUNCATE TABLE DepotM"})
            EXPECT_FALSE(db().exec(sql).ok()) << sql;
    }
    // Unchanged count: neither refused TRUNCATE removed any bill, even after the transaction
    // ended.
    EXPECT_EQ(scalarOf(db(), "SELECT count(*) FROM DepotM").toInt(), bills);
}
