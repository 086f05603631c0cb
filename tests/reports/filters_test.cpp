// The filters of the screens as tables of cases: prefix against contains, dates ticked or not,
// radio pieces, sub-types, codes and categories, the line sub-query only when an item box is
// filled, and texts with ', %, _ and \ found literally.
#include "reportsfixture.h"

#include "reports/queryrunner.h"
#include "reports/screendescriptions.h"

using namespace tarvik;
using namespace tarvik::reports;
using namespace tarvik::test;

namespace {

// One row of a screen's table: filter values by control name, and the F_code values the result
// must give.
struct FilterCase {
    const char *what;
    QList<QPair<QString, QVariant>> set;
    QStringList codes; // F_code of the rows, in the result's order
};

class FilterTest : public ReportsTest {
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        if (IsSkipped())
            return;
        fillReportsData(db());
    }
    // Runs each case on fresh FilterValues under a trace that names the screen and the case. Every
    // control name must exist on the description, so a misspelt name fails instead of silently
    // adding no condition.
    void check(const QueryDescription &d, const QList<FilterCase> &cases)
    {
        for (const FilterCase &c : cases) {
            SCOPED_TRACE(d.className.toStdString() + ": " + c.what);
            FilterValues v;
            for (const auto &[name, value] : c.set) {
                // An ASSERT returns from check, so the cases after a missing name are not run.
                ASSERT_NE(d.filter(name), nullptr) << name.toStdString();
                v.set(name, value);
            }
            // Only F_code is compared, so a bill appears once for each row the screen gives for
            // it.
            EXPECT_EQ(runRows(db(), d, v, {"F_code"}), c.codes);
        }
    }
};

// These are the receipts (CJD) and issues (CCD) from fillReportsData. Sorted by number, all issues
// come before all receipts, as the first case shows.
const QString r105 = "CJD20240105001", r210 = "CJD20240210001", i215 = "CCD20240215001", i220 = "CCD20240220001";

} // namespace

TEST_P(FilterTest, movement_query_of_raw_materials)
{
    // Wildcards are matched literally: % matches only i215, _ matches nothing, and a lone quote
    // neither breaks the statement nor matches. Both date bounds are inclusive, so 5 January to 15
    // February keeps r105 and i215 but drops i220 of the 20th.
    check(goodDeptCX(),
          {{"nothing set: every bill of the two kinds, by number", {}, {i215, i220, r105, r210}},
           {"a source number is a prefix", {{"edtoldcode", "AB"}}, {i220, r105}},
           {"without regard to letter case", {{"edtoldcode", "ab"}}, {i220, r105}},
           {"% is a plain character", {{"edtoldcode", "%"}}, {i215}},
           {"_ is a plain character", {{"edtoldcode", "_"}}, {}},
           {"', %, _ and \\ together", {{"edtoldcode", "%_\\'"}}, {i215}},
           {"a lone quote fails nothing", {{"edtoldcode", "'"}}, {}},
           {"blanks add nothing", {{"edtoldcode", "   "}}, {i215, i220, r105, r210}},
           {"only the upper date ticked", {{"dtpToDate", QDate(2024, 2, 12)}}, {r105, r210}},
           {"only the lower date ticked", {{"dtpFromDate", QDate(2024, 2, 12)}}, {i215, i220}},
           {"both dates, bounds included", {{"dtpFromDate", QDate(2024, 1, 5)}, {"dtpToDate", QDate(2024, 2, 15)}},
            {i215, r105, r210}},
           {"入库", {{"RadioGroup2", 1}}, {r105, r210}},
           {"出库", {{"RadioGroup2", 2}}, {i215, i220}},
           {"已审核", {{"RadioGroup1", 1}}, {i215, r105}},
           {"未审核", {{"RadioGroup1", 2}}, {i220, r210}},
           {"the person in charge is contained", {{"cbbEmpName", "三"}}, {i215, r105}},
           {"the supplier is a prefix", {{"cbeClient", "华"}}, {r105, r210}},
           {"not contained", {{"cbeClient", "钢厂"}}, {}},
           {"the department is a prefix", {{"cbbDepot", "一"}}, {i215, r105}},
           {"a sub-type", {{"cbbCLtype", "采购"}}, {r105, r210}},
           {"==全部== clears the sub-type", {{"cbbCLtype", "==全部=="}}, {i215, i220, r105, r210}},
           {"a material code without case, through the lines", {{"cbeGoodCode", "yl003"}}, {i220, r105}},
           {"in mixed case", {{"cbeGoodCode", "Yl00"}}, {i215, i220, r105, r210}},
           {"a material name is contained", {{"edtGoodName", "角"}}, {r210}},
           {"a category and those below it", {{"cbeType", "钢材"}}, {i215, r105, r210}},
           {"item boxes together", {{"cbeType", "\\\\五金"}, {"RadioGroup2", 2}}, {i220}}});
}

TEST_P(FilterTest, the_line_sub_query_is_there_only_when_an_item_box_is_filled)
{
    // With no item box filled, the movement query reads the bills alone; filling edtGoodName adds
    // the sub-query over the DepotD lines.
    FilterValues none;
    const QueryRunner runner(goodDeptCX(), db());
    EXPECT_FALSE(runner.resultQuery(none).statement.sql.contains("DepotD")) << runner.resultQuery(none).statement.sql.toStdString();
    FilterValues name;
    name.set("edtGoodName", "钢");
    EXPECT_TRUE(runner.resultQuery(name).statement.sql.contains("DepotD"));
    // The plan query's line sub-query is always there: a plan without lines is never listed.
    const QueryRunner plans(scjhBillCX(), db());
    // The plan screen needs jhDepotD even with no filter set.
    EXPECT_TRUE(plans.resultQuery(none).statement.sql.contains("jhDepotD"));
    // The filter text 钢 must not appear in the text of either statement, only among its bound
    // values.
    for (const SqlStatement &s : {runner.resultQuery(name).statement, plans.resultQuery(none).statement})
        EXPECT_FALSE(s.sql.contains(QStringLiteral("钢"))) << "every value bound: " << s.sql.toStdString();
}

TEST_P(FilterTest, other_movement_queries_and_details)
{
    // Each screen's first case is its unfiltered list, which fixes the order the later cases keep.
    check(xiaoshouDeptCX(),
          {{"sales and returns", {}, {"XSD20240315001", "XTD20240316001"}},
           {"the customer is contained", {{"cbeClient", "户甲"}}, {"XSD20240315001", "XTD20240316001"}},
           {"the production number is contained", {{"edtSCcode", "H00"}}, {"XSD20240315001"}},
           {"a department from the list", {{"cbbDepot", "二"}}, {"XTD20240316001"}}});
    check(lingYouDeptCX(),
          {{"requisitions and returns", {}, {"LCD20240301001", "LCD20240306001", "LTD20240305001"}},
           {"出库 is the requisition", {{"RadioGroup2", 1}}, {"LCD20240301001", "LCD20240306001"}},
           {"退回 the return", {{"RadioGroup2", 2}}, {"LTD20240305001"}}});
    check(productDeptCX(),
          {{"receipts and issues", {}, {"PCD20240312001", "PJD20240310001", "PJD20240313001"}},
           {"the production number is a prefix", {{"edtSCcode", "JH001"}}, {"PCD20240312001", "PJD20240310001"}},
           {"a product through the lines", {{"cbeCode", "cp0"}}, {"PCD20240312001", "PJD20240310001", "PJD20240313001"}},
           {"入库", {{"RadioGroup2", 1}}, {"PJD20240310001", "PJD20240313001"}}});
    // The detail screens list lines, not bills, so r105 appears twice for its two lines.
    check(caiGouDetailTJ(),
          {{"lines by date, the higher number first within a day", {}, {r105, r105, r210, i215, i220}},
           {"the production number box is contained", {{"edtOldcode", "AB"}}, {r105, r105, r210, i220}},
           {"the person in charge is a prefix", {{"cbbempName", "张"}}, {r105, r105, i215}},
           {"the item's 规格 text is contained", {{"edtSpec", "L002"}}, {r210}}});
    // A product that matches no bill's product line gives no rows at all.
    check(lingyongDetailTJ(),
          {{"material lines of bills with a product line", {}, {"LCD20240301001", "LCD20240301001", "LTD20240305001"}},
           {"the product is contained", {{"cbeCode", "P001"}}, {"LCD20240301001", "LCD20240301001", "LTD20240305001"}},
           {"another product", {{"cbeCode", "CP002"}}, {}},
           {"a material code is contained", {{"cbeGoodCode", "L002"}}, {"LCD20240301001"}}});
    check(shengChanDetailTJ(), {{"lines by date", {}, {"PJD20240310001", "PCD20240312001", "PJD20240313001"}},
                                {"the production number is contained", {{"edtSCcode", "H002"}}, {"PJD20240313001"}}});
    // cbeCode filters the plan's product lines: CP002 finds JH005 although the plan number does
    // not contain that text.
    check(scjhBillCX(),
          {{"plans with lines only", {}, {"JH001", "JH005"}},
           {"a product of the plan's lines (not the plan number)", {{"cbeCode", "CP002"}}, {"JH005"}},
           {"已审核", {{"RadioGroup1", 1}}, {"JH001"}},
           {"the lower date", {{"dtpFromDate", QDate(2024, 3, 1)}}, {"JH005"}}});
}

TARVIK_ENGINE_TESTS(FilterTest);
