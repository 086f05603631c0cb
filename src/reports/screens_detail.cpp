// The details by movement kind: one row per bill line of a pair of kinds, joined to its bill,
// quantity and money signed so the footers net them.
//
// The kind conditions are written "+F_flag = ?": the unary plus keeps SQLite (which has no
// statistics of the file) from reaching the bills through the kind's index, which holds a quarter
// of all bills, when the business date or the lines of an item pick far fewer (one month of a
// million lines read 21 ms that way against 1 ms through ix_depotm_makedate).
#include "reports/screendescriptions.h"

namespace tarvik::reports {

namespace {

const QString kCustomColumns = QStringLiteral("d.F_ZF1, d.F_ZF2, d.F_ZF3, d.F_ZF4, d.F_ZF5, d.F_SZ1, d.F_SZ2, d.F_SZ3, "
                                              "d.F_RQ1, d.F_RQ2, d.F_RQ3");
const QStringList kSums{QStringLiteral("F_amount"), QStringLiteral("F_totalPrice")};

QueryDescription detailQuery(const char *className, const char *caption, int command, const char *gridName,
                             const char *exportName, const char *templateBase)
{
    QueryDescription d;
    d.className = QString::fromLatin1(className);
    d.caption = QString::fromUtf8(caption);
    d.command = command;
    d.gridName = QString::fromLatin1(gridName);
    d.exportName = QString::fromUtf8(exportName);
    d.templateBase = QString::fromLatin1(templateBase);
    d.dateCaption = QStringLiteral("发生日期：");
    d.sortGroup = 1;
    d.rowStyle = negativeRows();
    d.formatMode = 1;
    d.priceMode = 1;
    return d;
}

FilterDef dateFrom() { return dateFilter(QStringLiteral("dtpFromDate"), QStringLiteral("自"), QStringLiteral("m.F_MakeDate"), true); }
FilterDef dateTo() { return dateFilter(QStringLiteral("dtpToDate"), QStringLiteral("至"), QStringLiteral("m.F_MakeDate"), false); }
FilterDef text(const char *name, const char *caption, const char *column, FilterMatch match)
{
    return textFilter(QString::fromLatin1(name), QString::fromUtf8(caption), QString::fromLatin1(column), match);
}
FilterDef chooser(const char *name, const char *caption, const char *column, FilterMatch match, ChooserKind kind)
{
    return chooserFilter(QString::fromLatin1(name), QString::fromUtf8(caption), QString::fromLatin1(column), match, kind);
}
FilterDef empName(bool onEntry)
{
    return listFilter(QStringLiteral("cbbempName"), QStringLiteral("经 手 人："), QStringLiteral("m.F_empName"),
                      FilterMatch::Prefix, QStringLiteral("empname"), onEntry);
}
FilterDef depot()
{
    return listFilter(QStringLiteral("cbbDepot"), QStringLiteral("部    门："), QStringLiteral("m.F_Depot"),
                      FilterMatch::Prefix, QStringLiteral("depot"), true);
}

// The lines of a kind pair: bill dates first, then bill numbers (`descending` on the raw
// material screen), then the lines of a bill as they were entered.
QList<OrderTerm> byDateAndNumber(bool descending)
{
    return {{QStringLiteral("F_makeDate"), false, OrderTerm::As::Value},
            {QStringLiteral("F_code"), descending, OrderTerm::As::Value}};
}

} // namespace

const QueryDescription &caiGouDetailTJ()
{
    static const QueryDescription described = [] {
        QueryDescription d = detailQuery("TfrmCaiGouDetailTJ", "原材料出入库明细统计", 402, "caigoudetailtj",
                                         "原材料出入库明细统计", "frCaigouDetailTJ");
        d.customCaptions = true;
        d.valueTexts.insert(QStringLiteral("F_flag"), {{-1, QStringLiteral("原材料出库")}, {1, QStringLiteral("原材料入库")}});
        d.filters = {dateFrom(), dateTo(),
                     text("edtOldcode", "生产单号：", "m.F_OLDcode", FilterMatch::Contains), empName(false),
                     chooser("cbeClient", "供 应 商：", "m.F_client", FilterMatch::Prefix, ChooserKind::Supplier), depot(),
                     chooser("cbeGoodCode", "原料编码：", "d.F_goodCode", FilterMatch::Code, ChooserKind::Material),
                     text("edtGoodName", "原料名称：", "d.F_goodName", FilterMatch::Contains),
                     chooser("cbeType", "类    型：", "d.F_type", FilterMatch::Category, ChooserKind::MaterialCategory),
                     text("edtSpec", "规    格：", "d.F_spec", FilterMatch::Contains)};
        d.result = directQuery(
            QStringLiteral("SELECT m.F_code, m.F_makeDate, m.F_client, m.F_depot, m.F_empName, m.F_OLDcode, m.F_date, m.F_flag, "
                           "d.F_GoodCode, d.F_GoodName, d.F_type, d.F_spec, d.F_address, d.F_unit, "
                           "(d.F_amount * m.F_OperFlag) AS F_amount, d.F_price, (d.F_totalPrice * m.F_OperFlag) AS F_totalPrice, "
                           "d.F_mem, ")
                + kCustomColumns
                + QStringLiteral(", d.F_ID AS F_lineID FROM DepotM m JOIN DepotD d ON d.F_code = m.F_code "
                                 "WHERE (+m.F_Flag = 1 OR +m.F_flag = -1)"),
            byDateAndNumber(true), QStringLiteral("F_lineID"), kSums);
        return d;
    }();
    return described;
}

const QueryDescription &lingyongDetailTJ()
{
    static const QueryDescription described = [] {
        QueryDescription d = detailQuery("TfrmLingyongDetailTJ", "原材料生产领用明细统计", 404, "lingyongdetailtj",
                                         "生产领料出入库明细统计", "frLingyongDetailTJ");
        d.customCaptions = true;
        d.dateCaption = QStringLiteral("领用日期：");
        d.valueTexts.insert(QStringLiteral("F_flag"),
                            {{-2, QStringLiteral("生产领料出库")}, {2, QStringLiteral("领料退回入库")}});
        d.filters = {dateFrom(), dateTo(),
                     text("edtOldcode", "生产单号：", "m.F_OLDcode", FilterMatch::Contains), empName(true), depot(),
                     chooser("cbeGoodCode", "原料编码：", "d.F_goodCode", FilterMatch::Contains, ChooserKind::Material),
                     text("edtGoodName", "原料名称：", "d.F_goodName", FilterMatch::Contains),
                     chooser("cbeGoodType", "原材类型：", "d.F_type", FilterMatch::Category, ChooserKind::MaterialCategory),
                     text("edtGoodSpec", "原料规格：", "d.F_spec", FilterMatch::Contains),
                     chooser("cbeCode", "货    号：", "MD.F_goodcode", FilterMatch::Contains, ChooserKind::Product),
                     text("edtName", "品    名：", "MD.F_goodname", FilterMatch::Contains),
                     chooser("cbeType", "类    型：", "MD.F_type", FilterMatch::Category, ChooserKind::ProductCategory)};
        // The material lines of requisitions and returns, each with its bill's product line (MD):
        // requisitions positive, returns negative. A bill without a product line is not listed.
        // A material line is not unique here (a bill with two product lines gives it twice): the
        // material line with the product line is, and pages are found through that pair.
        d.result = directQuery(
            QStringLiteral("SELECT m.F_code, m.F_makeDate, m.F_depot, m.F_empName, m.F_OLDcode, m.F_date, m.F_flag, "
                           "d.F_GoodCode, d.F_GoodName, d.F_type, d.F_spec, d.F_unit, d.F_address, ")
                + kCustomColumns
                + QStringLiteral(", (d.F_amount * -m.F_OperFlag) AS F_amount, d.F_price, "
                                 "(d.F_totalPrice * -m.F_OperFlag) AS F_totalPrice, d.F_mem, "
                                 "MD.F_GoodCode AS MD_GoodCode, MD.F_goodName AS MD_goodName, MD.F_type AS MD_type, "
                                 "MD.F_spec AS MD_spec, MD.F_amount AS MD_amount, d.F_ID AS F_lineID, "
                                 "MD.F_ID AS F_productLineID "
                                 "FROM DepotM m JOIN DepotD d ON d.F_code = m.F_code JOIN DepotD MD ON MD.F_code = m.F_code "
                                 "WHERE (+m.F_flag = 2 OR +m.F_flag = -2) AND d.F_flag <> 1 AND MD.F_flag = 1"),
            byDateAndNumber(false), QStringLiteral("F_lineID, F_productLineID"), kSums);
        return d;
    }();
    return described;
}

namespace {

// The finished goods and sales details differ in their kinds, sign and a few columns.
QueryDescription productDetail(const char *className, const char *caption, int command, const char *gridName,
                               const char *exportName, const char *templateBase, bool sales)
{
    QueryDescription d = detailQuery(className, caption, command, gridName, exportName, templateBase);
    if (sales) {
        d.valueTexts.insert(QStringLiteral("F_flag"), {{-5, QStringLiteral("产成品出库")}, {5, QStringLiteral("产成品入库")}});
        d.filters = {dateFrom(), dateTo(),
                     chooser("cbeClient", "客    户：", "m.F_client", FilterMatch::Contains, ChooserKind::Customer)};
    } else {
        d.valueTexts.insert(QStringLiteral("F_flag"), {{-3, QStringLiteral("产成品出库")}, {3, QStringLiteral("产成品入库")}});
        d.filters = {dateFrom(), dateTo()};
    }
    d.filters += {text("edtOldcode", "原始单号：", "m.F_OLDcode", FilterMatch::Contains),
                  text("edtSCcode", "生产单号：", "m.F_SCcode", FilterMatch::Contains), empName(false), depot(),
                  chooser("cbeCode", sales ? "货    号：" : "货    品：", "d.F_goodCode", FilterMatch::Code,
                          ChooserKind::Product),
                  text("edtName", "品    名：", "d.F_goodName", FilterMatch::Contains),
                  chooser("cbeType", "类    型：", "d.F_type", FilterMatch::Category, ChooserKind::ProductCategory),
                  text("edtSpec", "规    格：", "d.F_spec", FilterMatch::Contains)};
    // Sales positive and returns negative; finished goods receipts positive, issues negative.
    const QString sign = sales ? QStringLiteral("-m.F_OperFlag") : QStringLiteral("m.F_OperFlag");
    const int first = sales ? 5 : 3;
    d.result = directQuery(
        QStringLiteral("SELECT %1m.F_depot, m.F_code, m.F_makeDate, m.F_empName, m.F_OLDcode, m.F_date, m.F_flag, "
                       "m.F_SCcode, d.F_GoodCode, d.F_GoodName, d.F_type, d.F_spec, d.F_unit, "
                       "(d.F_amount * %2) AS F_amount, d.F_price, (d.F_totalPrice * %2) AS F_totalPrice, d.F_mem, "
                       "d.F_ID AS F_lineID FROM DepotM m JOIN DepotD d ON d.F_code = m.F_code "
                       "WHERE (+m.F_Flag = %3 OR +m.F_flag = %4)")
            .arg(sales ? QStringLiteral("m.F_client, ") : QString(), sign)
            .arg(first)
            .arg(-first),
        byDateAndNumber(false), QStringLiteral("F_lineID"), kSums);
    return d;
}

} // namespace

const QueryDescription &shengChanDetailTJ()
{
    static const QueryDescription d = productDetail("TfrmShengChanDetailTJ", "产成品出入库明细统计", 406,
                                                    "shengchandetailtj", "产成品出入库明细统计", "frShengchanDetailTJ",
                                                    false);
    return d;
}

const QueryDescription &xiaoshouDetailTJ()
{
    static const QueryDescription d = productDetail("TfrmXiaoshouDetailTJ", "客户销售出库明细统计", 412,
                                                    "XiaoShouDetailTJ", "产成品销售出库明细统计", "frXiaoshouDetailTJ",
                                                    true);
    return d;
}

} // namespace tarvik::reports
