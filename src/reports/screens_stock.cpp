// The current stock of every raw material and every finished product: the item's opening amount
// and value plus all bills of its store, approved or not, of any date (StockSummary), per item
// code and the texts its rows carry, with the average price and the item's stock limits.
//
// The work table (tempXQgood, tempJDgood) is rebuilt in steps the progress bar follows: the
// opening rows, the store's rows of the kept stock totals (StockTotals, with the filters on the
// lines), then the final rows. A database without the kept totals (not yet upgraded), or a filter
// that picks bills rather than lines, reads the lines instead: the store's lines summed per code
// and texts a range of bills at a time (a few
// thousand bills each: every step a short one, and sorting a part at a time costs less than
// sorting the whole store at once), then the parts summed into the final rows, limited by the
// limit choice, and the parts deleted. With an item code typed, the lines of those items are read
// through the lines' item index in one step instead.
#include "reports/screendescriptions.h"

#include "data/rowsource.h"
#include "data/stocksummary.h"
#include "data/stocktotals.h"

namespace tarvik::reports {

namespace {

// Bills per step of the store's lines (about 100,000 lines on the generated stores).
constexpr qint64 kBillsPerStep = 5000;

// How one of the two screens differs from the other.
struct StockScreen {
    StockKind kind;
    QString table;      // the work table
    QString upper;      // its upper and lower limit columns
    QString lower;
    QString masterUpper; // the master's limit columns
    QString masterLower;
    QStringList texts;  // the texts a row is told apart by, besides the code
    QString codeFilter; // the item code box: with it typed the lines are found by item
    bool activeOnly;    // only items with an active master row are listed
    QString extraColumns; // work-table columns written as constants ("F_SCcode")
    QString extraValues;
    QString billFilter; // a box that picks bills rather than lines: the kept totals cannot answer it
};

const QStringList kCustom{QStringLiteral("F_ZF1"), QStringLiteral("F_ZF2"), QStringLiteral("F_ZF3"),
                          QStringLiteral("F_ZF4"), QStringLiteral("F_ZF5"), QStringLiteral("F_SZ1"),
                          QStringLiteral("F_SZ2"), QStringLiteral("F_SZ3"), QStringLiteral("F_RQ1"),
                          QStringLiteral("F_RQ2"), QStringLiteral("F_RQ3")};

const StockScreen &rawStock()
{
    static const StockScreen s{StockRaw,
                               QStringLiteral("tempXQgood"),
                               QStringLiteral("F_XQamount"),
                               QStringLiteral("F_KCamount"),
                               QStringLiteral("F_Hdepot"),
                               QStringLiteral("F_Ddepot"),
                               QStringList{QStringLiteral("F_name"), QStringLiteral("F_type"), QStringLiteral("F_spec"),
                                           QStringLiteral("F_unit")}
                                   + kCustom,
                               QStringLiteral("cbeGoodCode"),
                               true,
                               QString(),
                               QString(),
                               QString()};
    return s;
}

const StockScreen &productStock()
{
    static const StockScreen s{StockProduct,
                               QStringLiteral("tempJDgood"),
                               QStringLiteral("F_RKamount"),
                               QStringLiteral("F_THamount"),
                               QStringLiteral("F_deptUp"),
                               QStringLiteral("F_deptDown"),
                               {QStringLiteral("F_name"), QStringLiteral("F_type"), QStringLiteral("F_spec"),
                                QStringLiteral("F_unit")},
                               QStringLiteral("cbeCode"),
                               false,
                               QStringLiteral(", F_SCcode"),
                               QStringLiteral(", ''"),
                               QStringLiteral("edtSCcode")};
    return s;
}

// The limit choice ("全    部", "非 正 常", "低于下限", "高于上限") as the rows it keeps. A limit of
// 0 is no limit: an item without limits is kept by none of the three. The normal band lies
// strictly between the limits, so a stock equal to a limit is outside it.
SqlStatement limitCondition(int choice)
{
    switch (choice) {
    case 1:
        return {QStringLiteral(" AND (x.lim_up <> 0 OR x.lim_down <> 0) AND (x.F_amount >= x.lim_up OR x.F_amount <= x.lim_down)")};
    case 2:
        return {QStringLiteral(" AND x.lim_down <> 0 AND x.F_amount <= x.lim_down")};
    case 3:
        return {QStringLiteral(" AND x.lim_up <> 0 AND x.F_amount >= x.lim_up")};
    default:
        return {};
    }
}

QList<SqlStatement> stockSteps(const StockScreen &screen, const QueryInput &in)
{
    const StockSummary summary(in.db, screen.kind);
    const QString texts = screen.texts.join(QStringLiteral(", "));
    const QString into = QStringLiteral("INSERT INTO %1 (F_code, %2, F_amount, F_totalPrice, F_flag) ").arg(screen.table, texts);
    QList<SqlStatement> steps{SqlStatement(QStringLiteral("DELETE FROM ") + screen.table)};

    SqlStatement opening(into + QStringLiteral("SELECT q.*, 0 FROM ("));
    opening.add(summary.openingRows(screen.texts, in.pieces(QStringLiteral("master"))));
    steps << opening.add(QStringLiteral(") q"));

    const SqlStatement lineFilter = in.pieces(QStringLiteral("line"));
    bool keptTotals = screen.billFilter.isEmpty() || in.values.text(screen.billFilter).isEmpty();
    if (keptTotals) {
        // Not known (the look failed): the lines answer all the same.
        const auto kept = StockTotals::kept(in.db);
        keptTotals = kept && *kept;
    }
    auto part = [&](const SqlStatement &bills, bool byBill) {
        SqlStatement s(into + QStringLiteral("SELECT q.*, 0 FROM ("));
        SqlStatement condition = lineFilter;
        condition.add(bills);
        s.add(summary.movementRows(screen.texts, condition, byBill));
        return s.add(QStringLiteral(") q"));
    };
    if (keptTotals) {
        SqlStatement s(into + QStringLiteral("SELECT q.*, 0 FROM ("));
        s.add(StockTotals(in.db).rows(screen.kind, screen.texts, lineFilter));
        steps << s.add(QStringLiteral(") q"));
    } else if (!in.values.text(screen.codeFilter).isEmpty()) {
        steps << part({}, false);
    } else {
        qint64 last = 0;
        if (auto r = in.db.scalar(QStringLiteral("SELECT MAX(F_ID) FROM DepotM")); r)
            last = r->toLongLong();
        for (qint64 from = 0;; from += kBillsPerStep) {
            // The last range is open: a bill saved meanwhile is counted all the same.
            if (from + kBillsPerStep >= last) {
                steps << part({QStringLiteral(" AND m.F_ID > ?"), {from}}, true);
                break;
            }
            steps << part({QStringLiteral(" AND m.F_ID > ? AND m.F_ID <= ?"), {from, from + kBillsPerStep}}, true);
        }
    }

    // The parts summed per code and texts, with the master's limits (and origin), kept by the
    // limit choice. The master row is found by its code without regard to letter case.
    QStringList outer;
    for (const QString &t : screen.texts)
        outer << QStringLiteral("x.") + t;
    const bool raw = screen.kind == StockRaw;
    SqlStatement rows(QStringLiteral("INSERT INTO %1 (F_code, %2%3, %4, %5, F_amount, F_price, F_totalPrice, F_flag%6) ")
                           .arg(screen.table, texts, raw ? QStringLiteral(", F_address") : QString(), screen.upper,
                                screen.lower, screen.extraColumns));
    rows.add(QStringLiteral("SELECT x.F_code, %1%2, x.lim_up, x.lim_down, x.F_amount, %3, x.F_totalPrice, 1%4 FROM (")
                  .arg(outer.join(QStringLiteral(", ")), raw ? QStringLiteral(", x.F_address") : QString(),
                       StockSummary::averagePrice(QStringLiteral("x.F_amount"), QStringLiteral("x.F_totalPrice")),
                       screen.extraValues));
    rows.add(QStringLiteral("SELECT s.*, %1COALESCE(g.%2, 0) AS lim_up, COALESCE(g.%3, 0) AS lim_down FROM (")
                  .arg(raw ? QStringLiteral("g.F_address AS F_address, ") : QString(), screen.masterUpper, screen.masterLower));
    rows.add(QStringLiteral("SELECT F_code, %1, COALESCE(SUM(F_amount), 0) AS F_amount, COALESCE(SUM(F_totalPrice), 0) AS "
                             "F_totalPrice FROM %2 WHERE F_flag = 0 GROUP BY F_code, %1) s")
                  .arg(texts, screen.table));
    rows.add(QStringLiteral(" %1 %2 g ON %3 = %4")
                  .arg(screen.activeOnly ? QStringLiteral("JOIN") : QStringLiteral("LEFT JOIN"), summary.formula().masterTable(),
                       in.db.codeKey(QStringLiteral("g.F_code")), in.db.codeKey(QStringLiteral("s.F_code"))));
    if (screen.activeOnly) {
        rows.add(QStringLiteral(" AND g.F_flag = ?"), {false});
        rows.add(in.pieces(QStringLiteral("master")));
    }
    rows.add(QStringLiteral(") x WHERE 1=1"));
    rows.add(limitCondition(in.values.choice(QStringLiteral("RadioGroup1"))));
    steps << rows << SqlStatement(QStringLiteral("DELETE FROM %1 WHERE F_flag = 0").arg(screen.table));
    return steps;
}

// A filter with its piece on the master rows (alias g) and on the lines (d, m).
FilterDef itemFilter(const char *name, const char *caption, const char *masterColumn, const char *lineColumn,
                     FilterMatch match, ChooserKind chooser = ChooserKind::None)
{
    FilterDef f = chooser == ChooserKind::None
        ? textFilter(QString::fromLatin1(name), QString::fromUtf8(caption), QString::fromLatin1(masterColumn), match)
        : chooserFilter(QString::fromLatin1(name), QString::fromUtf8(caption), QString::fromLatin1(masterColumn), match,
                        chooser);
    f.pieces.insert(QStringLiteral("master"), f.pieces.take(QString()));
    if (lineColumn)
        alsoIn(f, QStringLiteral("line"), QString::fromLatin1(lineColumn), match);
    return f;
}

// A filter of the materials in the bills of materials of the matching products.
FilterDef productFilter(const char *name, const char *caption, const char *column, FilterMatch match,
                        ChooserKind chooser = ChooserKind::None)
{
    FilterDef f = itemFilter(name, caption, column, nullptr, match, chooser);
    f.pieces.insert(QStringLiteral("product"), f.pieces.take(QStringLiteral("master")));
    return f;
}

FilterDef limitFilter()
{
    return radioFilter(QStringLiteral("RadioGroup1"), QStringLiteral("库存状态"),
                       {QStringLiteral("全    部"), QStringLiteral("非 正 常"), QStringLiteral("低于下限"),
                        QStringLiteral("高于上限")},
                       {});
}

FilterDef zeroStockFilter()
{
    // Rows of zero stock are hidden until it is ticked.
    return rowCheckFilter(QStringLiteral("CheckBox1"), QStringLiteral("显示零库存"), false,
                          {QStringLiteral("F_amount <> ?"), {0.0}});
}

// Limit colours of the whole row: above its upper limit red on money green; below its lower
// limit blue on the button face (this one wins when both hold). A limit of 0 is none.
RowStyle limitColours(const QString &upper, const QString &lower)
{
    return [upper, lower](const RowSource &rows, int row) {
        const double amount = rows.valueOf(row, QStringLiteral("F_amount")).toDouble();
        const double up = rows.valueOf(row, upper).toDouble(), down = rows.valueOf(row, lower).toDouble();
        CellStyle s;
        if (up > 0 && amount > up) {
            s.text = Qt::red;
            s.background = QColor(192, 220, 192);
        }
        if (down > 0 && amount < down) {
            s = CellStyle::redOnButtonFace();
            s.text = Qt::blue;
        }
        return s;
    };
}

QueryDescription stockQuery(const StockScreen &screen)
{
    QueryDescription d;
    d.sortGroup = 1;
    d.formatMode = 1;
    d.priceMode = 1;
    d.rowStyle = limitColours(screen.upper, screen.lower);
    // The first guess of the progress bar's length: the steps of a store of 50,000 bills.
    d.stepCount = 14;
    d.steps = [&screen](const QueryInput &in) { return stockSteps(screen, in); };
    return d;
}

PagedQuery stockResult(const QString &table, const SqlStatement &filter)
{
    PagedQuery q;
    q.statement.add(QStringLiteral("SELECT * FROM ") + table);
    q.statement.add(filter);
    q.order = {{QStringLiteral("F_code"), false, OrderTerm::As::Code}};
    q.sums = {QStringLiteral("F_amount"), QStringLiteral("F_totalPrice")};
    return q;
}

} // namespace

const QueryDescription &goodDeptTJ()
{
    static const QueryDescription described = [] {
        QueryDescription d = stockQuery(rawStock());
        d.className = QStringLiteral("TfrmGoodDeptTJ");
        d.caption = QStringLiteral("当前原材料库存查询");
        d.command = 506;
        d.gridName = QStringLiteral("GoodDeptTJ");
        d.exportName = QStringLiteral("当前原材料库存列表");
        d.templateBase = QStringLiteral("frGoodDeptTJ");
        d.customCaptions = true;
        d.filters = {itemFilter("cbeGoodCode", "原料编码：", "g.F_Code", "d.F_goodCode", FilterMatch::Code, ChooserKind::Material),
                     itemFilter("edtGoodName", "原料名称：", "g.F_Name", "d.F_goodName", FilterMatch::Contains),
                     itemFilter("cbeType", "类    型：", "g.F_type", "d.F_Type", FilterMatch::Category,
                                ChooserKind::MaterialCategory),
                     itemFilter("edtSpec", "规    格：", "g.F_spec", "d.F_spec", FilterMatch::Contains),
                     productFilter("cbeCode", "货    号：", "p.F_code", FilterMatch::Code, ChooserKind::Product),
                     productFilter("edtName", "品    名：", "p.F_name", FilterMatch::Contains),
                     productFilter("cbeHPtype", "货品类型：", "p.F_type", FilterMatch::Category, ChooserKind::ProductCategory),
                     limitFilter(), zeroStockFilter()};
        // The product code is one product's whole code (not its beginning).
        FilterDef &product = d.filters[4];
        product.pieces.insert(QStringLiteral("product"), [](const FilterValues &v, Database &db) -> SqlStatement {
            const QString code = v.text(QStringLiteral("cbeCode"));
            if (code.isEmpty())
                return {};
            return {QStringLiteral(" AND ") + db.codeEquals(QStringLiteral("p.F_code")), {Database::foldCode(code)}};
        });
        // Materials of the bills of materials of the matching products only, when a product box is filled.
        d.result = [](const QueryInput &in) {
            SqlStatement filter;
            if (const SqlStatement products = in.pieces(QStringLiteral("product")); !products.isEmpty()) {
                filter.add(QStringLiteral(" WHERE %1 IN (SELECT %2 FROM ProductDetail pd JOIN Product p ON %3 = %4 WHERE 1=1")
                               .arg(in.db.codeKey(QStringLiteral("F_code")), in.db.codeKey(QStringLiteral("pd.F_goodcode")),
                                    in.db.codeKey(QStringLiteral("p.F_code")), in.db.codeKey(QStringLiteral("pd.F_mainCode"))));
                filter.add(products);
                filter.add(QStringLiteral(")"));
            }
            return stockResult(QStringLiteral("tempXQgood"), filter);
        };
        return d;
    }();
    return described;
}

const QueryDescription &productDeptTJ()
{
    static const QueryDescription described = [] {
        QueryDescription d = stockQuery(productStock());
        d.className = QStringLiteral("TfrmProductDeptTJ");
        d.caption = QStringLiteral("当前产成品库存查询");
        d.command = 507;
        d.gridName = QStringLiteral("ProductDeptTJ");
        d.exportName = QStringLiteral("当前产成品库存列表");
        d.templateBase = QStringLiteral("frProductDeptTJ");
        // The production order number picks bills only: the opening stock counts whatever it is.
        FilterDef order = textFilter(QStringLiteral("edtSCcode"), QStringLiteral("生产单号："), QStringLiteral("m.F_SCcode"),
                                     FilterMatch::Prefix);
        order.pieces.insert(QStringLiteral("line"), order.pieces.take(QString()));
        // "规格" filters the finished goods as it does the raw materials: contains, on the master's and the lines' 规格.
        d.filters = {itemFilter("cbeCode", "货    号：", "g.F_Code", "d.F_GoodCode", FilterMatch::Code, ChooserKind::Product),
                     itemFilter("edtName", "品    名：", "g.F_Name", "d.F_GoodName", FilterMatch::Contains),
                     itemFilter("cbeType", "类    型：", "g.F_type", "d.F_Type", FilterMatch::Category,
                                ChooserKind::ProductCategory),
                     itemFilter("edtSpec", "规    格：", "g.F_spec", "d.F_spec", FilterMatch::Contains),
                     order, limitFilter(), zeroStockFilter()};
        d.result = [](const QueryInput &) { return stockResult(QStringLiteral("tempJDgood"), {}); };
        return d;
    }();
    return described;
}

} // namespace tarvik::reports
