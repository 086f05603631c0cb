// The bill movement queries: one row per bill header of a pair of kinds, amounts signed so the
// footers net them, the bill opened in its editor by a double click.
//
// The kind conditions are written "+F_flag = ?": the unary plus keeps SQLite (which has no
// statistics of the file) from reaching the bills through the kind's index, which holds a quarter
// of all bills, when the business date or the lines of an item pick far fewer (one month of a
// million lines read 21 ms that way against 1 ms through ix_depotm_makedate).
#include "reports/screendescriptions.h"

namespace tarvik::reports {

namespace {

// Opens the IN subquery over DepotD and leaves it and its parenthesis unclosed after WHERE 1=1, so
// whatever uses it as lineGroupHead has to append the line conditions as AND terms and then close
// the parenthesis itself.
const QString kLineGroup = QStringLiteral(" AND F_code IN (SELECT F_code FROM DepotD WHERE 1=1");

// Builds the material item filters (code, name and category) and flags each as lineGroup, so it
// goes with the DepotD subquery that movementQuery sets as lineGroupHead.
QList<FilterDef> materialLines()
{
    QList<FilterDef> lines{
        chooserFilter(QStringLiteral("cbeGoodCode"), QStringLiteral("原料编码："), QStringLiteral("F_goodcode"),
                      FilterMatch::Code, ChooserKind::Material),
        textFilter(QStringLiteral("edtGoodName"), QStringLiteral("原料名称："), QStringLiteral("F_goodName"),
                   FilterMatch::Contains),
        chooserFilter(QStringLiteral("cbeType"), QStringLiteral("类    型："), QStringLiteral("F_type"),
                      FilterMatch::Category, ChooserKind::MaterialCategory),
    };
    // The loop binds by reference; iterating by value would set lineGroup on copies and return the
    // filters unflagged.
    for (FilterDef &f : lines)
        f.lineGroup = true;
    return lines;
}

// Builds the same three line filters as materialLines, but with the product widgets and choosers,
// for the two product screens.
QList<FilterDef> productLines()
{
    QList<FilterDef> lines{
        chooserFilter(QStringLiteral("cbeCode"), QStringLiteral("货    号："), QStringLiteral("F_goodcode"),
                      FilterMatch::Code, ChooserKind::Product),
        textFilter(QStringLiteral("edtName"), QStringLiteral("品    名："), QStringLiteral("F_goodName"),
                   FilterMatch::Contains),
        chooserFilter(QStringLiteral("cbeType"), QStringLiteral("类    型："), QStringLiteral("F_type"),
                      FilterMatch::Category, ChooserKind::ProductCategory),
    };
    for (FilterDef &f : lines)
        f.lineGroup = true;
    return lines;
}

// Both date bounds work on F_MakeDate, and only the start box passes true as the boolean, so the
// pair must be changed together if the column changes.
FilterDef dateFrom() { return dateFilter(QStringLiteral("dtpFromDate"), QStringLiteral("自"), QStringLiteral("F_MakeDate"), true); }
FilterDef dateTo() { return dateFilter(QStringLiteral("dtpToDate"), QStringLiteral("至"), QStringLiteral("F_MakeDate"), false); }
// The match mode is a parameter because the sales screen searches source and production numbers by
// Contains, while the other screens use Prefix.
FilterDef oldCode(FilterMatch match)
{
    return textFilter(QStringLiteral("edtoldcode"), QStringLiteral("原始单号："), QStringLiteral("F_OLDcode"), match);
}
FilterDef scCode(FilterMatch match)
{
    return textFilter(QStringLiteral("edtSCcode"), QStringLiteral("生产单号："), QStringLiteral("F_SCcode"), match);
}
// The trailing boolean is false here and true in depot(); the list name (empname or depot) picks
// the list the box offers.
FilterDef empName()
{
    return listFilter(QStringLiteral("cbbEmpName"), QStringLiteral("经 手 人："), QStringLiteral("F_EmpName"),
                      FilterMatch::Contains, QStringLiteral("empname"), false);
}
FilterDef depot()
{
    return listFilter(QStringLiteral("cbbDepot"), QStringLiteral("部    门："), QStringLiteral("F_Depot"), FilterMatch::Prefix,
                      QStringLiteral("depot"), true);
}
// The options map by position to the three statements. The first adds no condition, the second
// binds firstFlag and the third binds secondFlag. In goodDeptCX, options 全部/入库/出库 with 1 and -1
// make 入库 append " AND +F_flag = ?" bound to 1, so the options and flags must stay in the same
// order.
FilterDef direction(const QStringList &options, int firstFlag, int secondFlag)
{
    return radioFilter(QStringLiteral("RadioGroup2"), QStringLiteral("出入方向"), options,
                       {SqlStatement{}, SqlStatement{QStringLiteral(" AND +F_flag = ?"), {firstFlag}},
                        SqlStatement{QStringLiteral(" AND +F_flag = ?"), {secondFlag}}});
}

// F_flag as the finished-goods and sales queries show it.
QMap<int, QString> productKindTexts()
{
    // Holds all three kind pairs the four queries read (±2, ±3, ±5), so any F_flag they list has a
    // text; both product screens share this one map.
    return {{2, QStringLiteral("领用退料")}, {3, QStringLiteral("成品入库")}, {5, QStringLiteral("销售退货")},
            {-5, QStringLiteral("产品销售")}, {-3, QStringLiteral("成品出库")}, {-2, QStringLiteral("生产领用")}};
}

// Gathers the settings the four movement screens share. Identifiers (class, grid and template
// names) go through fromLatin1, while the Chinese caption and export name go through fromUtf8;
// passing Chinese text to fromLatin1 would garble it.
QueryDescription movementQuery(const char *className, const char *caption, int command, const char *gridName,
                               const char *exportName, const char *templateBase)
{
    QueryDescription d;
    d.className = QString::fromLatin1(className);
    d.caption = QString::fromUtf8(caption);
    d.command = command;
    d.gridName = QString::fromLatin1(gridName);
    d.exportName = QString::fromUtf8(exportName);
    d.exportCaption = QStringLiteral("输出");
    d.templateBase = QString::fromLatin1(templateBase);
    d.dateCaption = QStringLiteral("开单日期：");
    d.sortGroup = 0;
    d.setRightOnly = true;
    d.formatMode = 2;
    d.priceMode = 1;
    d.checkFields = QStringList{QStringLiteral("F_checkFlag")};
    // Every movement screen gets the DepotD subquery head, so its line filters select bills by
    // their lines.
    d.lineGroupHead = kLineGroup;
    return d;
}

// The header columns of a kind pair, amounts signed by `sign` (F_operFlag or -F_operFlag).
QString headerSelect(const QString &columns, const QString &sign, int first, int second)
{
    // The first arg call fills %1 with the columns and both %2 markers with the sign; each integer
    // arg then replaces the lowest marker left, first %3 and then %4. For example,
    // headerSelect(cols, "-F_operFlag", 5, -5) gives "(-F_operFlag * F_amount) AS F_amount ...
    // WHERE (+F_flag = 5 OR +F_flag = -5)", so a row with F_operFlag -1 and F_amount 10 lists 10.
    // The kinds are written into the text, not bound.
    return QStringLiteral("SELECT F_ID, %1, (%2 * F_amount) AS F_amount, (%2 * F_totalprice) AS F_totalprice "
                          "FROM DepotM WHERE (+F_flag = %3 OR +F_flag = %4)")
        .arg(columns, sign)
        .arg(first)
        .arg(second);
}

// This order is shared by all four results: F_code, compared as a value.
const QList<OrderTerm> kByNumber{{QStringLiteral("F_code"), false, OrderTerm::As::Value}};
// These footer sums name the aliases of the signed products in headerSelect, so they add the
// signed amounts.
const QStringList kSums{QStringLiteral("F_amount"), QStringLiteral("F_totalprice")};
// These are the header columns of both material screens; the product screens pass their own lists.
const QString kRawColumns = QStringLiteral("F_code, F_makeDate, F_date, F_empName, F_OLDcode, F_mem, F_maker, F_Auditer, "
                                           "F_checkFlag, F_flag, F_CLtype, F_client, F_depot");

} // namespace

// The description is built once, by the lambda in the static initialiser on the first call; later
// calls return a reference to that same object.
const QueryDescription &goodDeptCX()
{
    static const QueryDescription described = [] {
        QueryDescription d = movementQuery("TfrmGoodDeptCX", "材料出入库查询统计", 502, "GoodDeptCX",
                                           "材料出入库查询统计列表", "frGoodDeptCX");
        d.rowStyle = negativeRows();
        // The direction flags 1 and -1 are the same pair headerSelect reads, so the radio only
        // narrows the result within the listed kinds. The sub-type box names RadioGroup2 and gets
        // three codes, the first of them empty, alongside the radio's three options.
        d.filters = {dateFrom(), dateTo(),
                     direction({QStringLiteral("全部"), QStringLiteral("入库"), QStringLiteral("出库")}, 1, -1),
                     oldCode(FilterMatch::Prefix), empName(),
                     chooserFilter(QStringLiteral("cbeClient"), QStringLiteral("供 应 商："), QStringLiteral("F_client"),
                                   FilterMatch::Prefix, ChooserKind::Supplier),
                     depot(),
                     subTypeFilter(QStringLiteral("cbbCLtype"), QStringLiteral("F_CLtype"),
                                   {QStringLiteral("==全部=="), QStringLiteral("原料入库"), QStringLiteral("原料出库"),
                                    QStringLiteral("生产领料"), QStringLiteral("领用退料")},
                                   QStringLiteral("RadioGroup2"), {QString(), QStringLiteral("clrk"), QStringLiteral("clck")}),
                     approvalFilter()};
        // The line filters are appended after all header filters.
        d.filters += materialLines();
        d.result = directQuery(headerSelect(kRawColumns, QStringLiteral("F_operFlag"), 1, -1), kByNumber,
                               QStringLiteral("F_ID"), kSums);
        // The boolean passed to openBillOfRow is false here and in sales, and true for issues and
        // finished goods.
        d.openRow = [](QueryScreen &s, int row) { openBillOfRow(s, row, false); };
        return d;
    }();
    return described;
}

// Lists issues and their returns, kinds -2 and 2. direction passes -2 first, so 出库 picks -2 and 退回
// picks 2; the order given to headerSelect only changes the WHERE text.
const QueryDescription &lingYouDeptCX()
{
    static const QueryDescription described = [] {
        QueryDescription d = movementQuery("TfrmLingYouDeptCX", "材料领用查询统计", 509, "LingYouDeptCX",
                                           "材料领用查询统计列表", "frLingYouDeptCX");
        d.memoPrefix = QStringLiteral("领用");
        d.rowStyle = negativeRows();
        d.filters = {dateFrom(), dateTo(),
                     direction({QStringLiteral("全部"), QStringLiteral("出库"), QStringLiteral("退回")}, -2, 2),
                     oldCode(FilterMatch::Prefix), empName(), depot(), approvalFilter()};
        d.filters += materialLines();
        d.result = directQuery(headerSelect(kRawColumns, QStringLiteral("F_operFlag"), 2, -2), kByNumber,
                               QStringLiteral("F_ID"), kSums);
        d.openRow = [](QueryScreen &s, int row) { openBillOfRow(s, row, true); };
        return d;
    }();
    return described;
}

// Lists finished goods receipts and issues, kinds 3 and -3, with F_SCcode first. The direction
// radio sits last in the filter list but binds 3 for 入库 and -3 for 出库, like the other screens.
const QueryDescription &productDeptCX()
{
    static const QueryDescription described = [] {
        QueryDescription d = movementQuery("TfrmProductDeptCX", "成品出入库查询", 503, "ProductDeptCX",
                                           "成品出入库查询统计列表", "frProductDeptCX");
        d.rowStyle = bandedRows();
        // F_flag is shown through productKindTexts instead of as its number.
        d.valueTexts.insert(QStringLiteral("F_flag"), productKindTexts());
        d.filters = {dateFrom(), dateTo(), scCode(FilterMatch::Prefix), oldCode(FilterMatch::Prefix), empName(), depot(),
                     subTypeFilter(QStringLiteral("cbbCPtype"), QStringLiteral("F_CLtype"),
                                   {QStringLiteral("==全部=="), QStringLiteral("成品入库"), QStringLiteral("成品出库")},
                                   QStringLiteral("RadioGroup2"), {QString(), QStringLiteral("cprk"), QStringLiteral("cpck")}),
                     approvalFilter(),
                     direction({QStringLiteral("全部"), QStringLiteral("入库"), QStringLiteral("出库")}, 3, -3)};
        d.filters += productLines();
        d.result = directQuery(
            headerSelect(QStringLiteral("F_SCcode, F_code, F_makeDate, F_date, F_empName, F_OLDcode, F_mem, F_maker, "
                                        "F_Auditer, F_checkFlag, F_flag, F_depot, F_CLtype"),
                         QStringLiteral("F_operFlag"), 3, -3),
            kByNumber, QStringLiteral("F_ID"), kSums);
        d.openRow = [](QueryScreen &s, int row) { openBillOfRow(s, row, true); };
        return d;
    }();
    return described;
}

// Lists sales and sales returns, kinds -5 and 5. There is no direction radio, so both kinds are
// always listed; customer, production and source numbers match anywhere in the text.
const QueryDescription &xiaoshouDeptCX()
{
    static const QueryDescription described = [] {
        QueryDescription d = movementQuery("TfrmXiaoshouDeptCX", "产成品销售查询", 508, "XiaoshouDeptCX",
                                           "产成品销售查询统计列表", "frXiaoshouDeptCX");
        d.memoPrefix = QStringLiteral("销售");
        d.rowStyle = bandedRows();
        d.valueTexts.insert(QStringLiteral("F_flag"), productKindTexts());
        // The department box offers the department list, as on the other three.
        d.filters = {dateFrom(), dateTo(),
                     chooserFilter(QStringLiteral("cbeClient"), QStringLiteral("客    户："), QStringLiteral("F_client"),
                                   FilterMatch::Contains, ChooserKind::Customer),
                     scCode(FilterMatch::Contains), oldCode(FilterMatch::Contains), empName(), depot(), approvalFilter()};
        d.filters += productLines();
        // Sales count positive, returns negative.
        d.result = directQuery(
            headerSelect(QStringLiteral("F_client, F_SCcode, F_code, F_makeDate, F_date, F_empName, F_OLDcode, F_mem, "
                                        "F_maker, F_Auditer, F_checkFlag, F_flag, F_depot"),
                         QStringLiteral("-F_operFlag"), 5, -5),
            kByNumber, QStringLiteral("F_ID"), kSums);
        d.openRow = [](QueryScreen &s, int row) { openBillOfRow(s, row, false); };
        return d;
    }();
    return described;
}

} // namespace tarvik::reports
