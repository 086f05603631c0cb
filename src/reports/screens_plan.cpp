// The plan query and the production progress list.
#include "reports/screendescriptions.h"

#include "data/forms.h"
#include "data/prompts.h"
#include "reports/queryscreen.h"
#include "reports/screenclasses.h"

namespace tarvik::reports {

namespace {

// Used both to test whether the operator may use the plan screen and to open the plan in it.
constexpr int kPlanCommand = 301; // "生产计划管理"

} // namespace

// Builds the plan list directly from jhDepotM headers, with the line filters running through a
// jhDepotD subquery; it is built once and shared, like the movement descriptions.
const QueryDescription &scjhBillCX()
{
    static const QueryDescription described = [] {
        QueryDescription d;
        d.className = QStringLiteral("TfrmSCJHbillCX");
        d.caption = QStringLiteral("生产计划单查询统计列表");
        d.command = 501;
        d.gridName = QStringLiteral("SCJHbillCX");
        d.exportName = QStringLiteral("生产计划查询统计列表");
        d.exportCaption = QStringLiteral("输出");
        d.templateBase = QStringLiteral("frSCJHbillCX");
        d.priceSuffix = false;
        d.dateCaption = QStringLiteral("开单日期：");
        d.sortGroup = 0;
        d.rowStyle = bandedRows();
        d.setRightOnly = true;
        d.formatMode = 0;
        d.priceMode = 0;
        d.checkFields = QStringList{QStringLiteral("F_CheckFlag")};
        // The product line filters are repeated here because productLines lives in an anonymous
        // namespace of screens_movement.cpp and cannot be reached from this file.
        QList<FilterDef> lines{
            chooserFilter(QStringLiteral("cbeCode"), QStringLiteral("货    号："), QStringLiteral("F_goodcode"),
                          FilterMatch::Code, ChooserKind::Product),
            textFilter(QStringLiteral("edtName"), QStringLiteral("品    名："), QStringLiteral("F_goodName"),
                       FilterMatch::Contains),
            chooserFilter(QStringLiteral("cbeType"), QStringLiteral("类    型："), QStringLiteral("F_type"),
                          FilterMatch::Category, ChooserKind::ProductCategory)};
        // Binds by reference, so the flag lands on the list's own elements.
        for (FilterDef &f : lines)
            f.lineGroup = true;
        // The product code finds plans through their lines only (not also by the plan number).
        d.filters = {dateFilter(QStringLiteral("dtpFromDate"), QStringLiteral("自"), QStringLiteral("F_makedate"), true),
                     dateFilter(QStringLiteral("dtpToDate"), QStringLiteral("至"), QStringLiteral("F_makeDate"), false),
                     listFilter(QStringLiteral("cbbDepot"), QStringLiteral("部    门："), QStringLiteral("F_Depot"),
                                FilterMatch::Prefix, QStringLiteral("depot"), false),
                     listFilter(QStringLiteral("cbbEmpName"), QStringLiteral("经 手 人："), QStringLiteral("F_EmpName"),
                                FilterMatch::Contains, QStringLiteral("empname"), false),
                     textFilter(QStringLiteral("edtoldcode"), QStringLiteral("原始单号："), QStringLiteral("f_oldcode"),
                                FilterMatch::Contains)};
        // The line filters come after the header filters, and the approval filter comes last.
        d.filters += lines;
        d.filters += approvalFilter();
        // Only plans with at least one line are listed, whatever the filters.
        d.lineGroupHead = QStringLiteral(" AND F_code IN (SELECT F_code FROM jhDepotD WHERE 1=1");
        // This head matches kLineGroup except for the table, jhDepotD in place of DepotD.
        d.lineGroupAlways = true;
        // WHERE 1=1 lets every filter append its condition as " AND ..." whether or not another
        // came first. The sums list is empty, so no column is summed.
        d.result = directQuery(QStringLiteral("SELECT * FROM jhDepotM WHERE 1=1"),
                               {{QStringLiteral("F_code"), false, OrderTerm::As::Value}}, QStringLiteral("F_ID"), {});
        // The plan in its own modal plan editor, when the operator may use "生产计划管理".
        d.openRow = [](QueryScreen &s, int row) {
            // Without the right, the double click does nothing and shows no message.
            if (!commandVisible(kPlanCommand))
                return;
            // The plan number and date come from the clicked row; kMsgNotAvailable is shown only
            // when openDocument reports false.
            if (!ScreenRegistry::openDocument(kPlanCommand, s.rowValue(row, QStringLiteral("F_code")).toString(),
                                              toDate(s.rowValue(row, QStringLiteral("F_date")))))
                ShowMsg(kMsgNotAvailable, MsgInfo);
        };
        return d;
    }();
    return described;
}

namespace {

// Opens a detail query on the progress row's plan number ("生产单号：" filters the bills' source number).
template <typename Screen>
void openDetailOfPlan(QueryScreen &progress, int command)
{
    // Returns without opening anything when the result is closed or empty, no row is current
    // (current() < 0), or the operator lacks the detail command, so rowValue is only read for a
    // real row.
    PagedResult *rows = progress.result();
    if (!rows->isOpen() || rows->isEmpty() || rows->current() < 0 || !commandVisible(command))
        return;
    // F_SCcode of the progress row is the plan number the temp table was grouped by.
    const QString plan = progress.rowValue(rows->current(), QStringLiteral("F_SCcode")).toString();
    // The detail screen's source-number box gets the plan and its query runs at once, so the
    // screen opens already filtered.
    Screen *detail = ShowChildForm<Screen>();
    detail->setFilterText(QStringLiteral("edtOldcode"), plan);
    detail->runQuery();
}

} // namespace

// Runs in two stages: steps rebuilds tempJDgood from launches and bills, then result pages through
// that table. The filters feed only the steps, through their launch and bill pieces.
const QueryDescription &scJinduList()
{
    static const QueryDescription described = [] {
        QueryDescription d;
        d.className = QStringLiteral("TfrmSCjinduList");
        d.caption = QStringLiteral("生产进度查询统计");
        d.command = 505;
        d.gridName = QStringLiteral("SCjinduList");
        d.exportName = QStringLiteral("生产进度查询统计");
        d.templateBase = QStringLiteral("frSCjinduList");
        d.priceSuffix = false;
        d.memoPrefix = QStringLiteral("投产");
        d.dateCaption = QStringLiteral("投产日期：");
        d.sortGroup = 1;
        d.formatMode = 3;
        d.priceMode = 0;
        // Each filter has a piece for the launches and one for the finished goods bills; the
        // dates are the launch dates only (bills of any date count).
        FilterDef code = chooserFilter(QStringLiteral("cbeCode"), QStringLiteral("货    号："), QStringLiteral("F_Code"),
                                       FilterMatch::Code, ChooserKind::Product);
        // take(QString()) moves the filter's default piece under the key launch. Left under the
        // empty key, it would never be added, since the steps ask only for launch and bill pieces.
        code.pieces.insert(QStringLiteral("launch"), code.pieces.take(QString()));
        // The bill piece names d. and m. columns, which are the aliases of DepotD and DepotM in
        // the bill branches.
        alsoIn(code, QStringLiteral("bill"), QStringLiteral("d.F_GoodCode"), FilterMatch::Code);
        FilterDef name = textFilter(QStringLiteral("edtName"), QStringLiteral("品    名："), QStringLiteral("F_Name"),
                                    FilterMatch::Contains);
        name.pieces.insert(QStringLiteral("launch"), name.pieces.take(QString()));
        alsoIn(name, QStringLiteral("bill"), QStringLiteral("d.F_GoodName"), FilterMatch::Contains);
        FilterDef type = chooserFilter(QStringLiteral("cbeType"), QStringLiteral("类    型："), QStringLiteral("F_type"),
                                       FilterMatch::Category, ChooserKind::ProductCategory);
        type.pieces.insert(QStringLiteral("launch"), type.pieces.take(QString()));
        alsoIn(type, QStringLiteral("bill"), QStringLiteral("d.F_Type"), FilterMatch::Category);
        FilterDef plan = textFilter(QStringLiteral("edtSCcode"), QStringLiteral("生产单号："), QStringLiteral("F_JHcode"),
                                    FilterMatch::Prefix);
        plan.pieces.insert(QStringLiteral("launch"), plan.pieces.take(QString()));
        alsoIn(plan, QStringLiteral("bill"), QStringLiteral("m.F_SCcode"), FilterMatch::Prefix);
        FilterDef from = dateFilter(QStringLiteral("dtpFromDate"), QStringLiteral("自"), QStringLiteral("F_TCdate"), true);
        from.pieces.insert(QStringLiteral("launch"), from.pieces.take(QString()));
        FilterDef to = dateFilter(QStringLiteral("dtpToDate"), QStringLiteral("至"), QStringLiteral("F_TCdate"), false);
        to.pieces.insert(QStringLiteral("launch"), to.pieces.take(QString()));
        d.filters = {code, name, type, plan, from, to};

        // One grouped statement writes the final rows of the connection's own tempJDgood: per plan
        // number and product, the quantity launched (executing launches), received (finished
        // goods receipts, kind 3) and returned (issues, kind -3) against the plan number, bills
        // counted for the products of those launches only, approved or not. The bills' lines are
        // read by bill and tested against the launched products ("(d.F_GoodCode || '') IN", which
        // no index answers): SQLite otherwise looks every bill up once per launched product (66 s
        // instead of 1 s on a million lines).
        d.stepCount = 2;
        // Worked numbers: a plan with 100 launched, 80 received and 5 returned gets F_amount 100 -
        // 80 + 5 = 25 and F_WGrate (80 - 5) * 100.0 / 100 = 75. When nothing is launched the
        // divisor becomes 1, so 10 received gives 1000 instead of dividing by zero.
        d.steps = [](const QueryInput &in) {
            // The same launch set is used three times: as the first branch and inside each bill
            // branch's IN test. Each time it is followed by the launch pieces, so bills count only
            // for launches the filters keep.
            const QString launches = QStringLiteral("FROM ProductTC WHERE F_TCflag = 1");
            SqlStatement fill;
            fill.add(QStringLiteral(
                "INSERT INTO tempJDgood (F_SCcode, F_code, F_name, F_type, F_spec, F_unit, F_TCamount, F_RKamount, "
                "F_THamount, F_amount, F_WGrate, F_flag) "
                "SELECT F_SCcode, F_code, F_name, F_type, F_spec, F_unit, SUM(tc) AS F_TCamount, SUM(rk) AS F_RKamount, "
                "SUM(th) AS F_THamount, SUM(tc - rk + th) AS F_amount, "
                "(SUM(rk) - SUM(th)) * 100.0 / CASE WHEN SUM(tc) = 0 THEN 1 ELSE SUM(tc) END AS F_WGrate, 1 AS F_flag FROM ("
                "SELECT F_JHcode AS F_SCcode, F_code, F_name, F_type, F_spec, F_unit, F_TCamount AS tc, 0 AS rk, 0 AS th "));
            fill.add(launches);
            // The launch pieces follow directly after F_TCflag = 1, as further AND terms.
            fill.add(in.pieces(QStringLiteral("launch")));
            // Kind 3 puts d.F_amount in the received column and 0 in the returned column; kind -3
            // does the reverse. The kind is bound to the m.F_flag placeholder.
            for (int kind : {3, -3}) {
                fill.add(QStringLiteral(" UNION ALL SELECT m.F_SCcode, d.F_GoodCode, d.F_GoodName, d.F_type, d.F_spec, "
                                        "d.F_unit, 0, %1, %2 FROM DepotM m JOIN DepotD d ON d.F_code = m.F_code "
                                        "WHERE m.F_flag = ? AND (d.F_GoodCode || '') IN (SELECT F_code ")
                             .arg(kind > 0 ? QStringLiteral("d.F_amount") : QStringLiteral("0"),
                                  kind > 0 ? QStringLiteral("0") : QStringLiteral("d.F_amount")),
                         {kind});
                fill.add(launches);
                fill.add(in.pieces(QStringLiteral("launch")));
                // Closes the IN subquery, so the bill pieces that follow restrict the bill branch
                // itself, not the launch list.
                fill.add(QStringLiteral(")"));
                fill.add(in.pieces(QStringLiteral("bill")));
            }
            // UNION ALL keeps equal rows from different bills, which GROUP BY then sums. The
            // columns line up by position with the first branch's aliases, so every branch must
            // keep that column order.
            fill.add(QStringLiteral(") x GROUP BY F_SCcode, F_code, F_name, F_type, F_spec, F_unit"));
            // DELETE runs first, so a second query does not add to the rows of the first; there
            // are two statements, matching stepCount.
            return QList<SqlStatement>{SqlStatement{QStringLiteral("DELETE FROM tempJDgood")}, fill};
        };
        // The result only reads the filled table, ordered by F_code as a code, with the four
        // quantity columns summed; the percentage F_WGrate is not summed.
        d.result = [](const QueryInput &) {
            PagedQuery q;
            q.statement.add(QStringLiteral("SELECT * FROM tempJDgood"));
            q.order = {{QStringLiteral("F_code"), false, OrderTerm::As::Code}};
            q.sums = {QStringLiteral("F_TCamount"), QStringLiteral("F_RKamount"), QStringLiteral("F_THamount"),
                      QStringLiteral("F_amount")};
            return q;
        };
        // Each action opens a detail screen for the current row's plan, under its own command
        // number, 402 or 404.
        d.actions = {{QStringLiteral("查看原料采购"),
                      [](QueryScreen &s) { openDetailOfPlan<TfrmCaiGouDetailTJ>(s, 402); }},
                     {QStringLiteral("查看领料进度"),
                      [](QueryScreen &s) { openDetailOfPlan<TfrmLingyongDetailTJ>(s, 404); }}};
        return d;
    }();
    return described;
}

} // namespace tarvik::reports
