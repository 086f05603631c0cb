// The summaries by movement kind: per grouping key (supplier, department, source number, ...) and
// item, the quantity and money of a pair of bill kinds, one in the "enter" columns and one in the
// "out" columns, and their net. Every bill counts, approved or not.
//
// One grouped statement writes the final rows of the connection's own tempHZgood: the detail rows
// are never written (a quarter of a million lines of the raw-material kinds on a large store), each
// line goes into the enter or out sums by its bill's kind, and the net is summed with the line's
// sign. The kind conditions are written "+F_flag = ?" as on the detail screens, so the business
// date's index picks the bills of a month.
#include "reports/screendescriptions.h"

#include "reports/queryscreen.h"

namespace tarvik::reports {

namespace {

const QString kGrouping = QStringLiteral("RadioGroup1");

// What tells one summary from another.
struct Totals {
    const char *className;
    const char *caption;
    int command;
    const char *gridName;
    const char *exportName;
    const char *templateBase;
    int enterKind; // bills whose lines fill the "enter" columns
    int outKind;   // bills whose lines fill the "out" columns
    // The grouping options and the column each groups by, in the radio group's order.
    QList<QPair<const char *, const char *>> keys;
    QList<FilterDef> filters;
    const char *codeFilter; // the filter of the lines' item codes from their beginning (none: "")
    enum class Shape {
        Items,        // key and the item as copied on the line, with its origin
        ItemsNoOrigin, // the same without the origin
        Requisition,  // key, the material as copied, and the product of the bill's product line
        Sales,        // customer, key and product code; the item's texts from the product master
    } shape = Shape::Items;
};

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
FilterDef empName()
{
    return listFilter(QStringLiteral("cbbempName"), QStringLiteral("经 手 人："), QStringLiteral("m.F_empName"),
                      FilterMatch::Prefix, QStringLiteral("empname"), false);
}
FilterDef depot()
{
    return listFilter(QStringLiteral("cbbDepot"), QStringLiteral("部    门："), QStringLiteral("m.F_Depot"),
                      FilterMatch::Prefix, QStringLiteral("depot"), true);
}

const QStringList kSums{QStringLiteral("F_enterAmount"), QStringLiteral("F_enterPrice"), QStringLiteral("F_outAmount"),
                        QStringLiteral("F_outPrice"),    QStringLiteral("F_endAmount"),  QStringLiteral("F_endPrice")};

// The grouped statement that writes the final rows.
SqlStatement fillStatement(const Totals &t, const QueryInput &in)
{
    const int choice = in.values.choice(kGrouping);
    const QString key = QString::fromLatin1(t.keys.value(choice < 0 || choice >= t.keys.size() ? 0 : choice).second);
    // Line by line: +1 for the enter kind, -1 for the out kind (the sales net is out - enter).
    const QString sign = QStringLiteral("CASE WHEN m.F_flag = %1 THEN %2 ELSE %3 END")
                             .arg(t.enterKind)
                             .arg(t.shape == Totals::Shape::Sales ? -1 : 1)
                             .arg(t.shape == Totals::Shape::Sales ? 1 : -1);
    const QString sums =
        QStringLiteral("SUM(CASE WHEN m.F_flag = %1 THEN d.F_amount ELSE 0 END), "
                       "SUM(CASE WHEN m.F_flag = %1 THEN d.F_totalPrice ELSE 0 END), "
                       "SUM(CASE WHEN m.F_flag = %2 THEN d.F_amount ELSE 0 END), "
                       "SUM(CASE WHEN m.F_flag = %2 THEN d.F_totalPrice ELSE 0 END), "
                       "SUM(d.F_amount * %3), SUM(d.F_totalPrice * %3), 1")
            .arg(t.enterKind)
            .arg(t.outKind)
            .arg(sign);
    QString columns, groups;
    switch (t.shape) {
    case Totals::Shape::Items:
        columns = QStringLiteral("F_OLDcode, F_code, F_name, F_type, F_spec, F_unit, F_address");
        groups = key + QStringLiteral(", d.F_GoodCode, d.F_GoodName, d.F_type, d.F_spec, d.F_unit, d.F_address");
        break;
    case Totals::Shape::ItemsNoOrigin:
        columns = QStringLiteral("F_OLDcode, F_code, F_name, F_type, F_spec, F_unit");
        groups = key + QStringLiteral(", d.F_GoodCode, d.F_GoodName, d.F_type, d.F_spec, d.F_unit");
        break;
    case Totals::Shape::Requisition:
        columns = QStringLiteral("F_OLDcode, F_code, F_name, F_type, F_spec, F_unit, F_address, F_SCcode");
        groups = key + QStringLiteral(", d.F_GoodCode, d.F_GoodName, d.F_type, d.F_spec, d.F_unit, d.F_address, MD.F_GoodCode");
        break;
    case Totals::Shape::Sales:
        columns = QStringLiteral("F_empName, F_OLDcode, F_code");
        groups = QStringLiteral("m.F_client, ") + key + QStringLiteral(", d.F_GoodCode");
        break;
    }
    // The bills first, their lines by bill number: SQLite (without statistics of the file) would
    // otherwise walk every line of the store in item order and look its bill up (2.8 s of work
    // against 1.0 s on a million lines). The lines of one item code come through their own index.
    const bool byItem = *t.codeFilter && !in.values.text(QString::fromLatin1(t.codeFilter)).isEmpty();
    const QString join = byItem ? QStringLiteral(", ") : QStringLiteral(" CROSS JOIN ");
    SqlStatement s;
    s.add(QStringLiteral("INSERT INTO tempHZgood (") + columns
          + QStringLiteral(", F_enterAmount, F_enterPrice, F_outAmount, F_outPrice, F_endAmount, F_endPrice, F_flag) "
                           "SELECT ")
          + groups + QStringLiteral(", ") + sums + QStringLiteral(" FROM DepotM m"));
    // A requisition's material lines each with their bill's product line: a bill without one counts
    // nothing. The product line is found once per bill, before the bill's material lines.
    if (t.shape == Totals::Shape::Requisition)
        s.add(join + QStringLiteral("DepotD MD"));
    s.add(join + QStringLiteral("DepotD d"));
    s.add(QStringLiteral(" WHERE d.F_code = m.F_code AND (+m.F_flag = %1 OR +m.F_flag = %2)").arg(t.enterKind).arg(t.outKind));
    if (t.shape == Totals::Shape::Requisition)
        s.add(QStringLiteral(" AND MD.F_code = m.F_code AND d.F_flag <> 1 AND MD.F_flag = 1"));
    s.add(in.pieces());
    s.add(QStringLiteral(" GROUP BY ") + groups);
    return s;
}

PagedQuery resultOf(const Totals &t, const QueryInput &in)
{
    PagedQuery q;
    q.sums = kSums;
    q.order = {{QStringLiteral("F_code"), false, OrderTerm::As::Code}};
    switch (t.shape) {
    case Totals::Shape::Items:
    case Totals::Shape::ItemsNoOrigin:
        q.statement.add(QStringLiteral("SELECT * FROM tempHZgood"));
        break;
    case Totals::Shape::Requisition:
        // The product from the master; its code stays shown when the master no longer has it.
        q.statement.add(QStringLiteral("SELECT HZ.F_OLDcode, HZ.F_code, HZ.F_name, HZ.F_type, HZ.F_spec, HZ.F_unit, "
                                       "HZ.F_address, HZ.F_enterAmount, HZ.F_enterPrice, HZ.F_outAmount, HZ.F_outPrice, "
                                       "HZ.F_endAmount, HZ.F_endPrice, HZ.F_flag, COALESCE(MD.F_code, HZ.F_SCcode) AS MD_GoodCode, "
                                       "MD.F_name AS MD_goodName, MD.F_type AS MD_type, MD.F_spec AS MD_spec "
                                       "FROM tempHZgood HZ LEFT JOIN Product MD ON ")
                        + in.db.codeKey(QStringLiteral("MD.F_code")) + QStringLiteral(" = ")
                        + in.db.codeKey(QStringLiteral("HZ.F_SCcode")));
        break;
    case Totals::Shape::Sales:
        // The product's texts from the master; the code stays shown when the master no longer has it.
        q.statement.add(QStringLiteral("SELECT hz.F_empName, hz.F_OLDcode, hz.F_outAmount, hz.F_outPrice, hz.F_enterAmount, "
                                       "hz.F_enterPrice, hz.F_endAmount, hz.F_endPrice, COALESCE(g.F_code, hz.F_code) AS F_code, "
                                       "g.F_name, g.F_type, g.F_spec, g.F_unit FROM tempHZgood hz LEFT JOIN Product g ON ")
                        + in.db.codeKey(QStringLiteral("g.F_code")) + QStringLiteral(" = ")
                        + in.db.codeKey(QStringLiteral("hz.F_code")));
        q.order.prepend({QStringLiteral("F_empName"), false, OrderTerm::As::Value});
        break;
    }
    return q;
}

QueryDescription totalsScreen(const Totals &t)
{
    QueryDescription d;
    d.className = QString::fromLatin1(t.className);
    d.caption = QString::fromUtf8(t.caption);
    d.command = t.command;
    d.gridName = QString::fromLatin1(t.gridName);
    d.exportName = QString::fromUtf8(t.exportName);
    d.templateBase = QString::fromLatin1(t.templateBase);
    d.sortGroup = 1;
    d.formatMode = 3;
    d.priceMode = 1;
    if (t.shape == Totals::Shape::Sales)
        d.rowStyle = negativeRows(QStringLiteral("F_endAmount")); // returns exceed sales
    QStringList options;
    for (const auto &k : t.keys)
        options << QString::fromUtf8(k.first);
    d.filters = t.filters;
    d.filters << groupingFilter(kGrouping, QStringLiteral("汇总依据"), options, QStringLiteral("F_OLDcode"));
    d.stepCount = 2;
    d.steps = [t](const QueryInput &in) {
        // On PostgreSQL TRUNCATE: the rows a DELETE leaves behind are never vacuumed in a temporary
        // table, and every later read of it (the count, each page) would wade through them.
        const QString empty = in.db.isSqlite() ? QStringLiteral("DELETE FROM tempHZgood") : QStringLiteral("TRUNCATE tempHZgood");
        return QList<SqlStatement>{SqlStatement{empty}, fillStatement(t, in)};
    };
    d.result = [t](const QueryInput &in) { return resultOf(t, in); };
    // "memoCaption": the grouping chosen.
    d.variable = [options](const QueryScreen &s, const QString &name) -> QVariant {
        if (name.compare(QLatin1String("memoCaption"), Qt::CaseInsensitive) != 0)
            return {};
        return options.value(s.filterValues().choice(kGrouping));
    };
    return d;
}

} // namespace

const QueryDescription &caiGouTotalTJ()
{
    static const QueryDescription described = totalsScreen(
        {"TfrmCaiGouTotalTJ", "原材料出入库汇总统计", 401, "caigoutotaltj", "原材料出入库汇总统计", "frCaigouTotalTJ", 1, -1,
         {{"供 应 商", "m.F_client"}, {"部    门", "m.F_depot"}, {"原始单号", "m.F_OLDcode"}, {"经 手 人", "m.F_empName"}},
         {dateFrom(), dateTo(), text("edtOldcode", "生产单号：", "m.F_OLDcode", FilterMatch::Contains), empName(),
          chooser("cbeClient", "供 应 商：", "m.F_client", FilterMatch::Prefix, ChooserKind::Supplier), depot(),
          chooser("cbeGoodCode", "原料编码：", "d.F_goodCode", FilterMatch::Code, ChooserKind::Material),
          text("edtGoodName", "原料名称：", "d.F_goodName", FilterMatch::Contains),
          chooser("cbeType", "类    型：", "d.F_type", FilterMatch::Category, ChooserKind::MaterialCategory),
          text("edtSpec", "规    格：", "d.F_spec", FilterMatch::Contains)},
         "cbeGoodCode", Totals::Shape::Items});
    return described;
}

const QueryDescription &lingyongTotalTJ()
{
    static const QueryDescription described = totalsScreen(
        {"TfrmLingyongTotalTJ", "生产领用出入库汇总统计", 403, "lingyongtotaltj", "生产领用出入库汇总统计",
         "frLingyongTotalTJ", -2, 2,
         {{"部    门", "m.F_depot"}, {"原始单号", "m.F_OLDcode"}, {"经 手 人", "m.F_empName"}, {"品    名", "MD.F_GoodCode"}},
         {dateFrom(), dateTo(), text("edtOldcode", "生产单号：", "m.F_OLDcode", FilterMatch::Contains), empName(), depot(),
          chooser("cbeGoodCode", "原料编码：", "d.F_goodCode", FilterMatch::Contains, ChooserKind::Material),
          text("edtGoodName", "原料名称：", "d.F_goodName", FilterMatch::Contains),
          chooser("cbeGoodType", "原材类型：", "d.F_type", FilterMatch::Category, ChooserKind::MaterialCategory),
          text("edtGoodSpec", "原料规格：", "d.F_spec", FilterMatch::Contains),
          chooser("cbeCode", "货    号：", "MD.F_goodcode", FilterMatch::Contains, ChooserKind::Product),
          text("edtName", "品    名：", "MD.F_goodname", FilterMatch::Contains),
          chooser("cbeType", "类    型：", "MD.F_type", FilterMatch::Category, ChooserKind::ProductCategory)},
         "", Totals::Shape::Requisition});
    return described;
}

const QueryDescription &shengchanTotalTJ()
{
    static const QueryDescription described = totalsScreen(
        {"TfrmShengchanTotalTJ", "产成品出入库汇总统计", 405, "shengchanTotaltj", "产成品出入库汇总统计",
         "frShengChanTotalTJ", 3, -3,
         {{"部    门", "m.F_depot"}, {"原始单号", "m.F_OLDcode"}, {"经 手 人", "m.F_empName"}, {"生产单号", "m.F_SCcode"}},
         {dateFrom(), dateTo(), text("edtOldcode", "原始单号：", "m.F_OLDcode", FilterMatch::Contains),
          text("edtSCcode", "生产单号：", "m.F_SCcode", FilterMatch::Contains), empName(), depot(),
          chooser("cbeCode", "货    号：", "d.F_goodCode", FilterMatch::Code, ChooserKind::Product),
          text("edtName", "品    名：", "d.F_goodName", FilterMatch::Contains),
          chooser("cbeType", "类    型：", "d.F_type", FilterMatch::Category, ChooserKind::ProductCategory),
          text("edtSpec", "规    格：", "d.F_spec", FilterMatch::Contains)},
         "cbeCode", Totals::Shape::ItemsNoOrigin});
    return described;
}

const QueryDescription &xiaoShouTotalTJ()
{
    static const QueryDescription described = totalsScreen(
        {"TfrmXiaoShouTotalTJ", "客户销售出库汇总统计", 411, "xiaoshouTotaltj", "产成品销售出库汇总统计",
         "frXiaoshouTotalTJ", 5, -5,
         {{"部    门", "m.F_depot"}, {"生产单号", "m.F_SCcode"}, {"经 手 人", "m.F_empName"}, {"原始单号", "m.F_OLDcode"}},
         {dateFrom(), dateTo(), chooser("cbeClient", "客    户：", "m.F_client", FilterMatch::Contains, ChooserKind::Customer),
          text("edtOldcode", "原始单号：", "m.F_OLDcode", FilterMatch::Contains), empName(),
          chooser("cbeCode", "货    号：", "d.F_goodCode", FilterMatch::Code, ChooserKind::Product),
          text("edtName", "品    名：", "d.F_goodName", FilterMatch::Contains),
          chooser("cbeType", "类    型：", "d.F_type", FilterMatch::Category, ChooserKind::ProductCategory),
          text("edtSpec", "规    格：", "d.F_spec", FilterMatch::Contains),
          text("edtSCcode", "生产单号：", "m.F_SCcode", FilterMatch::Contains), depot()},
         "cbeCode", Totals::Shape::Sales});
    return described;
}

} // namespace tarvik::reports
