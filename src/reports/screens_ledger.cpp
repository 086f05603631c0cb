// The stock ledgers: per item, its opening balance at the start of the range, each bill that
// moved it inside the range (the lines of one item in one bill merged), its closing balance and a
// separator, in the connection's own tempDepot, shown joined to the item master.
//
// Two grouped statements write only final rows. The balances read every counted line up to the end
// of the range once, with the master's starting stock (StockFormula: active items only, bills of
// the store approved or not, signed by their direction), and give each item its three rows from a
// table of three constant rows; the movements group the lines inside the range by bill. Rows are
// sorted by sentinel dates: 1900-08-14 opening, 3000-08-14 closing, 3001-08-14 separator; the
// result shows those dates, and the master's texts on the special rows, empty.
#include "reports/screendescriptions.h"

#include "data/stockformula.h"

namespace tarvik::reports {

namespace {

constexpr int kOpening = -100, kClosing = 100, kSeparator = 101;

const QString kCustom = QStringLiteral("F_ZF1, F_ZF2, F_ZF3, F_ZF4, F_ZF5, F_SZ1, F_SZ2, F_SZ3, F_RQ1, F_RQ2, F_RQ3");

QString withPrefix(const QString &columns, const QString &prefix)
{
    QStringList out;
    for (const QString &c : columns.split(QStringLiteral(", ")))
        out << prefix + c;
    return out.join(QStringLiteral(", "));
}

// A constant day as each engine takes it into a DATE column.
QString dayLiteral(const Database &db, int year, int month, int day)
{
    const QString text = QDate(year, month, day).toString(Qt::ISODate);
    return db.isSqlite() ? QStringLiteral("'%1'").arg(text) : QStringLiteral("DATE '%1'").arg(text);
}

// money / quantity, with 1 in place of a zero quantity, in floating point on both engines and to
// the 4 decimals money keeps (PostgreSQL's NUMERIC(19,4) column rounds it there).
QString average(const Database &db, const QString &money, const QString &amount)
{
    const QString ratio = QStringLiteral("(%1) * 1.0 / CASE WHEN (%2) = 0 THEN 1 ELSE (%2) END").arg(money, amount);
    return db.isSqlite() ? QStringLiteral("ROUND(%1, 4)").arg(ratio) : ratio;
}

struct LedgerKind {
    int store = StockRaw;
    QString codeBox, nameBox;
};

// A filter with a piece for the bill lines ("line") and one for the master ("master").
FilterDef itemFilter(FilterDef f, const QString &lineColumn, const QString &masterColumn, FilterMatch match)
{
    f.pieces.clear();
    alsoIn(f, QStringLiteral("line"), lineColumn, match);
    if (match == FilterMatch::Code) {
        // The master's codes through their caseless index.
        const QString name = f.name;
        f.pieces.insert(QStringLiteral("master"), [name, masterColumn](const FilterValues &v, Database &db) {
            const QString text = v.text(name);
            if (text.isEmpty())
                return SqlStatement{};
            return SqlStatement{QStringLiteral(" AND ") + db.codePrefixClause(masterColumn), Database::codePrefixBounds(text)};
        });
    } else {
        alsoIn(f, QStringLiteral("master"), masterColumn, match);
    }
    return f;
}

QList<FilterDef> ledgerFilters(bool raw)
{
    FilterDef from = dateFilter(QStringLiteral("dtpFromDate"), QStringLiteral("自"), QStringLiteral("m.F_MakeDate"), true);
    FilterDef to = dateFilter(QStringLiteral("dtpToDate"), QStringLiteral("至"), QStringLiteral("m.F_MakeDate"), false);
    from.pieces.clear(); // the statements read the dates themselves
    to.pieces.clear();
    FilterDef zero;
    zero.name = QStringLiteral("CheckBox1");
    zero.caption = QStringLiteral("显示零发生");
    zero.kind = FilterKind::Check;
    const ChooserKind items = raw ? ChooserKind::Material : ChooserKind::Product;
    const ChooserKind types = raw ? ChooserKind::MaterialCategory : ChooserKind::ProductCategory;
    return {from,
            to,
            itemFilter(chooserFilter(raw ? QStringLiteral("cbeGoodCode") : QStringLiteral("cbeCode"),
                                     raw ? QStringLiteral("原料编码：") : QStringLiteral("货    号："), {}, FilterMatch::Code, items),
                       QStringLiteral("d.F_GoodCode"), QStringLiteral("F_code"), FilterMatch::Code),
            itemFilter(textFilter(raw ? QStringLiteral("edtGoodName") : QStringLiteral("edtName"),
                                  raw ? QStringLiteral("原料名称：") : QStringLiteral("品    名："), {}, FilterMatch::Contains),
                       QStringLiteral("d.F_GoodName"), QStringLiteral("F_name"), FilterMatch::Contains),
            itemFilter(chooserFilter(QStringLiteral("cbeType"), QStringLiteral("类    型："), {}, FilterMatch::Category, types),
                       QStringLiteral("d.F_type"), QStringLiteral("F_type"), FilterMatch::Category),
            itemFilter(textFilter(QStringLiteral("edtSpec"), QStringLiteral("规    格："), {}, FilterMatch::Contains),
                       QStringLiteral("d.F_spec"), QStringLiteral("F_spec"), FilterMatch::Contains),
            zero};
}

// Opening, closing and separator rows of every item listed: items of the master matching the
// filters with a starting stock (every one, stopped ones too, when "显示零发生" is ticked) and items
// with counted lines up to the end of the range.
SqlStatement balances(const QueryInput &in, bool raw)
{
    Database &db = in.db;
    const StockFormula formula(db, raw ? StockRaw : StockProduct);
    const QDate from = in.values.date(QStringLiteral("dtpFromDate"));
    const QDate to = in.values.date(QStringLiteral("dtpToDate"));
    const bool zero = in.values.ticked(QStringLiteral("CheckBox1"));
    const bool byItem = !in.values.text(raw ? QStringLiteral("cbeGoodCode") : QStringLiteral("cbeCode")).isEmpty();

    SqlStatement s{QStringLiteral(
        "INSERT INTO tempDepot (F_goodCode, F_code, F_makeDate, F_type, F_amount, F_price, F_totalPrice, F_flag, F_date) "
        "SELECT b.F_goodCode, '', k.F_day, k.F_type, "
        "CASE k.F_type WHEN %1 THEN b.oa WHEN %2 THEN b.ca ELSE 0 END, "
        "CASE k.F_type WHEN %1 THEN %3 WHEN %2 THEN %4 ELSE 0 END, "
        "CASE k.F_type WHEN %1 THEN b.om WHEN %2 THEN b.cm ELSE 0 END, 1, k.F_day "
        "FROM (SELECT F_goodCode, SUM(oa) AS oa, SUM(om) AS om, SUM(ca) AS ca, SUM(cm) AS cm FROM (")
                       .arg(kOpening)
                       .arg(kClosing)
                       .arg(average(db, QStringLiteral("b.om"), QStringLiteral("b.oa")),
                            average(db, QStringLiteral("b.cm"), QStringLiteral("b.ca")))};
    // The master's starting stock and value, of active items only. Without "显示零发生" an item
    // is listed for its master row only when that stock is not zero.
    s.add(QStringLiteral("SELECT F_code AS F_goodCode, CASE WHEN F_flag = ? THEN F_amount ELSE 0 END AS oa, "
                         "CASE WHEN F_flag = ? THEN F_totalPrice ELSE 0 END AS om, "
                         "CASE WHEN F_flag = ? THEN F_amount ELSE 0 END AS ca, "
                         "CASE WHEN F_flag = ? THEN F_totalPrice ELSE 0 END AS cm, "),
          {false, false, false, false});
    if (zero)
        s.add(QStringLiteral("1 AS listed"));
    else
        s.add(QStringLiteral("CASE WHEN F_amount <> 0 THEN 1 ELSE 0 END AS listed"));
    s.add(QStringLiteral(" FROM %1 WHERE ").arg(formula.masterTable()));
    if (zero)
        s.add(QStringLiteral("1=1"));
    else
        s.add(QStringLiteral("F_flag = ?"), {false});
    s.add(in.pieces(QStringLiteral("master")));
    // Every counted line up to the end, before the start also into the opening.
    const QString amount = QStringLiteral("d.F_amount * m.F_OperFlag"), money = QStringLiteral("d.F_totalPrice * m.F_OperFlag");
    s.add(QStringLiteral(" UNION ALL SELECT d.F_GoodCode, "));
    if (from.isValid()) {
        s.add(QStringLiteral("CASE WHEN m.F_MakeDate < ? THEN %1 ELSE 0 END, ").arg(amount), {from});
        s.add(QStringLiteral("CASE WHEN m.F_MakeDate < ? THEN %1 ELSE 0 END, ").arg(money), {from});
    } else {
        s.add(QStringLiteral("0, 0, "));
    }
    s.add(QStringLiteral("%1, %2, 1").arg(amount, money));
    s.add(formula.storeLines(raw, byItem, true));
    if (to.isValid())
        s.add(QStringLiteral(" AND m.F_MakeDate <= ?"), {to});
    s.add(in.pieces(QStringLiteral("line")));
    s.add(QStringLiteral(
              ") x GROUP BY F_goodCode HAVING SUM(listed) > 0) b CROSS JOIN ("
              "SELECT %1 AS F_type, %4 AS F_day UNION ALL SELECT %2, %5 UNION ALL SELECT %3, %6) k")
              .arg(kOpening)
              .arg(kClosing)
              .arg(kSeparator)
              .arg(dayLiteral(db, 1900, 8, 14), dayLiteral(db, 3000, 8, 14), dayLiteral(db, 3001, 8, 14)));
    return s;
}

// One row per item and bill inside the range (and, on the raw-material ledger, per set of
// user-defined values): quantity and money summed, the price that of the line, or money ÷
// quantity where lines were merged.
SqlStatement movements(const QueryInput &in, bool raw)
{
    const StockFormula formula(in.db, raw ? StockRaw : StockProduct);
    const QDate from = in.values.date(QStringLiteral("dtpFromDate"));
    const QDate to = in.values.date(QStringLiteral("dtpToDate"));
    const bool byItem = !in.values.text(raw ? QStringLiteral("cbeGoodCode") : QStringLiteral("cbeCode")).isEmpty();
    const QString custom = raw ? QStringLiteral(", ") + kCustom : QString();
    const QString lineCustom = raw ? QStringLiteral(", ") + withPrefix(kCustom, QStringLiteral("d.")) : QString();
    const QString amount = QStringLiteral("SUM(d.F_amount * m.F_OperFlag)"), money = QStringLiteral("SUM(d.F_totalPrice * m.F_OperFlag)");
    SqlStatement s{QStringLiteral("INSERT INTO tempDepot (F_goodCode, F_code, F_makeDate, F_type, F_amount, F_price, "
                                  "F_totalPrice, F_flag, F_date%1) "
                                  "SELECT d.F_GoodCode, d.F_Code, m.F_MakeDate, m.F_Flag, %2, "
                                  "CASE WHEN COUNT(*) = 1 THEN SUM(d.F_price) ELSE %4 END, %3, 1, m.F_date%5")
                       .arg(custom, amount, money, average(in.db, money, amount), lineCustom)};
    // A range leaves the kinds' index (a quarter of all bills) to the dates'.
    s.add(formula.storeLines(raw, byItem, !from.isValid() && !to.isValid()));
    if (from.isValid())
        s.add(QStringLiteral(" AND m.F_MakeDate >= ?"), {from});
    if (to.isValid())
        s.add(QStringLiteral(" AND m.F_MakeDate <= ?"), {to});
    s.add(in.pieces(QStringLiteral("line")));
    s.add(QStringLiteral(" GROUP BY d.F_GoodCode, d.F_Code, m.F_MakeDate, m.F_Flag, m.F_date%1").arg(lineCustom));
    return s;
}

// The work table joined to the master: the special rows without dates and master texts, the
// separator without code and name. F_item and F_day keep the order.
PagedQuery ledgerResult(const QueryInput &in, bool raw)
{
    Database &db = in.db;
    const QString special = QStringLiteral("td.F_type IN (%1, %2, %3)").arg(kOpening).arg(kClosing).arg(kSeparator);
    const QString separator = QStringLiteral("td.F_type = %1").arg(kSeparator);
    auto unless = [](const QString &condition, const QString &column, const QString &as) {
        return QStringLiteral("CASE WHEN %1 THEN NULL ELSE %2 END AS %3").arg(condition, column, as);
    };
    QStringList columns{QStringLiteral("td.F_goodCode AS F_item"), QStringLiteral("td.F_makeDate AS F_day"),
                        unless(separator, QStringLiteral("td.F_goodCode"), QStringLiteral("F_goodCode")),
                        unless(separator, QStringLiteral("g.F_name"), QStringLiteral("F_name")),
                        unless(special, QStringLiteral("g.F_type"), QStringLiteral("g_type")),
                        unless(special, QStringLiteral("g.F_spec"), QStringLiteral("F_spec"))};
    if (raw)
        columns << unless(special, QStringLiteral("g.F_address"), QStringLiteral("F_address"));
    columns << unless(special, QStringLiteral("g.F_unit"), QStringLiteral("F_unit")) << QStringLiteral("td.F_code")
            << QStringLiteral("td.F_type") << unless(special, QStringLiteral("td.F_makeDate"), QStringLiteral("F_makeDate"))
            << QStringLiteral("td.F_amount") << QStringLiteral("td.F_price") << QStringLiteral("td.F_totalPrice")
            << unless(special, QStringLiteral("td.F_date"), QStringLiteral("F_date"));
    if (raw)
        columns << withPrefix(kCustom, QStringLiteral("td."));
    PagedQuery q;
    q.statement.add(QStringLiteral("SELECT %1 FROM tempDepot td LEFT JOIN %2 g ON %3 = %4")
                        .arg(columns.join(QStringLiteral(", ")), StockFormula(db, raw ? StockRaw : StockProduct).masterTable(),
                             db.codeKey(QStringLiteral("g.F_code")), db.codeKey(QStringLiteral("td.F_goodCode"))));
    q.order = {{QStringLiteral("F_item"), false, OrderTerm::As::Code},
               {QStringLiteral("F_day"), false, OrderTerm::As::Value},
               {QStringLiteral("F_code"), false, OrderTerm::As::Value}};
    return q;
}

// Closing rows blue on the button face, separators on blue, rows of outgoing kinds red.
RowStyle ledgerRows()
{
    return [](const RowSource &rows, int row) {
        const int kind = rows.valueOf(row, QStringLiteral("F_type")).toInt();
        CellStyle s;
        if (kind == kClosing) {
            s.text = QColor(Qt::blue);
            s.background = CellStyle::redOnButtonFace().background;
        } else if (kind == kSeparator) {
            s.background = QColor(Qt::blue);
        } else if (kind == -1 || kind == -2 || kind == -3 || kind == -5 || kind == -6 || kind == 50) {
            s.text = QColor(Qt::red);
        }
        return s;
    };
}

QueryDescription ledger(bool raw)
{
    QueryDescription d;
    d.className = raw ? QStringLiteral("TfrmGoodDetailTJ") : QStringLiteral("TfrmProductDetailTJ");
    d.caption = raw ? QStringLiteral("原材料发生明细对帐统计") : QStringLiteral("产成品发生明细对帐统计");
    d.command = raw ? 407 : 408;
    d.gridName = raw ? QStringLiteral("GoodDetailTJ") : QStringLiteral("ProductDetailTJ");
    d.exportName = d.caption;
    d.templateBase = raw ? QStringLiteral("frGoodDetailTJ") : QStringLiteral("frProductDetailTJ");
    d.dateCaption = QStringLiteral("发生日期：");
    if (!raw)
        d.sortGroup = 0;
    d.rowStyle = ledgerRows();
    d.formatMode = 1;
    d.priceMode = 1;
    d.customCaptions = raw;
    QMap<int, QString> kinds{{kOpening, QStringLiteral("期初结存")}, {kClosing, QStringLiteral("期末结存")},
                             {1, QStringLiteral("原料入库")},       {-1, QStringLiteral("原料出库")},
                             {-2, QStringLiteral("生产领用")},      {2, QStringLiteral("领用退料")}};
    if (!raw) {
        kinds.insert(3, QStringLiteral("成品入库"));
        kinds.insert(-3, QStringLiteral("成品出库"));
        kinds.insert(-5, QStringLiteral("产品销售"));
        kinds.insert(5, QStringLiteral("销售退货"));
    }
    d.valueTexts.insert(QStringLiteral("F_type"), kinds);
    d.filters = ledgerFilters(raw);
    d.stepCount = 3;
    d.steps = [raw](const QueryInput &in) {
        // PostgreSQL's autovacuum never visits temporary tables: rows deleted run after run would
        // stay in every later scan of the work table. TRUNCATE starts it afresh (and is undone
        // with the transaction); SQLite empties a table the same way for a DELETE without WHERE.
        const QString empty = in.db.isSqlite() ? QStringLiteral("DELETE FROM tempDepot") : QStringLiteral("TRUNCATE tempDepot");
        return QList<SqlStatement>{SqlStatement{empty}, balances(in, raw), movements(in, raw)};
    };
    d.result = [raw](const QueryInput &in) { return ledgerResult(in, raw); };
    d.openRow = [](QueryScreen &s, int row) { openBillOfRow(s, row, false, QStringLiteral("F_type")); };
    return d;
}

} // namespace

const QueryDescription &goodDetailTJ()
{
    static const QueryDescription d = ledger(true);
    return d;
}

const QueryDescription &productDetailTJ()
{
    static const QueryDescription d = ledger(false);
    return d;
}

} // namespace tarvik::reports
