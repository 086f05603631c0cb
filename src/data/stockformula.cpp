#include "data/stockformula.h"

#include "data/stocksummary.h"

#include "data/billkind.h"

namespace tarvik {

namespace {

QString marks(int n)
{
    QStringList m;
    m.reserve(n);
    for (int i = 0; i < n; ++i)
        m << QStringLiteral("?");
    return m.join(QLatin1Char(','));
}

// A null text binds as SQL NULL and "F_Code <> NULL" is never true: no bill to leave out must
// still count every bill.
QString notNull(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// A text of a stock row: the master's column (alias g) or the line's copy of it (alias d). The
// user-defined dates are absent when null or before 1901-08-14: the master keeps "1900-08-14"
// there and a bill line null, which must not tell two rows of one item apart.
QString stockText(const QString &masterColumn, bool line)
{
    const QString column = line ? QStringLiteral("d.") + StockSummary::lineColumn(masterColumn) : QStringLiteral("g.") + masterColumn;
    if (masterColumn.startsWith(QLatin1String("F_RQ"), Qt::CaseInsensitive))
        return QStringLiteral("CASE WHEN %1 >= '1901-08-14' THEN %1 END").arg(column);
    return column;
}

} // namespace

QString StockSummary::signedLine(const QString &column)
{
    return QStringLiteral("d.%1 * m.F_OperFlag").arg(column);
}

QString StockSummary::lineColumn(const QString &masterColumn)
{
    if (masterColumn.compare(QLatin1String("F_code"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("F_GoodCode");
    if (masterColumn.compare(QLatin1String("F_name"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("F_GoodName");
    return masterColumn;
}

QString StockSummary::lineText(const QString &masterColumn)
{
    return stockText(masterColumn, true);
}

QString StockSummary::countedLines(bool kindIndex) const
{
    return QStringLiteral("%1m.F_Flag IN (%2)%3")
        .arg(kindIndex ? QString() : QStringLiteral("+"), m_formula.billKinds(),
             m_kind == StockRaw ? QStringLiteral(" AND d.F_flag <> 1") : QString());
}

QString StockFormula::masterTable() const
{
    return m_kind == StockRaw ? QStringLiteral("t_goods") : QStringLiteral("Product");
}

QString StockFormula::billKinds() const
{
    static const QString raw = BillKind::flagsSql(StockRaw), products = BillKind::flagsSql(StockProduct);
    return m_kind == StockRaw ? raw : products;
}

QString StockFormula::movements(const QString &itemCondition) const
{
    // SQLite keeps the order a CROSS JOIN names: the item's lines, then each line's bill from
    // ix_depotm_code_kind. PostgreSQL plans the join from its statistics: by an item's lines and
    // their bills' numbers for one item, hashing the store's bills for many (a correlated subquery
    // would fix the order there too, but costs twice the hash join and wakes the JIT compiler).
    return QStringLiteral("SUM(%4) FROM DepotD d %1 DepotM m ON m.F_Code = d.F_Code"
                          " WHERE %2 AND m.F_Flag IN (%3) AND d.F_Code <> ?")
        .arg(m_db.isSqlite() ? QStringLiteral("CROSS JOIN") : QStringLiteral("JOIN"), itemCondition, billKinds(),
             StockSummary::signedLine(QStringLiteral("F_amount")));
}

QString StockFormula::oneItemSql() const
{
    return QStringLiteral("SELECT COALESCE((SELECT SUM(F_amount) FROM %1 WHERE F_flag = false AND %2), 0)"
                          " + COALESCE((SELECT %3), 0)")
        .arg(masterTable(), m_db.exactCodeClause(QStringLiteral("F_code")), movements(QStringLiteral("d.F_GoodCode = ?")));
}

QVariantList StockFormula::oneItemParams(const QString &itemCode, const QString &excludedBill)
{
    return Database::exactCodeParams(itemCode) + QVariantList{itemCode, notNull(excludedBill)};
}

QString StockFormula::openingSql(int n) const
{
    return QStringLiteral("SELECT F_code, SUM(F_amount) FROM %1 WHERE F_flag = ? AND %2 IN (%3) GROUP BY F_code")
        .arg(masterTable(), m_db.codeKey(QStringLiteral("F_code")), marks(n));
}

QString StockFormula::movementSql(int n) const
{
    return QStringLiteral("SELECT d.F_GoodCode, %1 GROUP BY d.F_GoodCode")
        .arg(movements(QStringLiteral("d.F_GoodCode IN (%1)").arg(marks(n))));
}

SqlStatement StockSummary::openingRows(const QStringList &texts, const SqlStatement &condition) const
{
    SqlStatement s(QStringLiteral("SELECT g.F_code AS F_code"));
    for (const QString &t : texts)
        s.add(QStringLiteral(", %1 AS %2").arg(stockText(t, false), t));
    s.add(QStringLiteral(", g.F_amount AS F_amount, g.F_totalPrice AS F_totalPrice FROM %1 g WHERE g.F_flag = ?").arg(m_formula.masterTable()),
          {false});
    return s.add(condition);
}

SqlStatement StockSummary::movementRows(const QStringList &texts, const SqlStatement &condition, bool byBill) const
{
    QStringList copies{stockText(QStringLiteral("F_code"), true)};
    for (const QString &t : texts)
        copies << stockText(t, true);
    SqlStatement s(QStringLiteral("SELECT d.F_GoodCode AS F_code"));
    for (int i = 0; i < texts.size(); ++i)
        s.add(QStringLiteral(", %1 AS %2").arg(copies[i + 1], texts[i]));
    // SQLite keeps the order a CROSS JOIN names. Bill by bill, the lines of a bill stand together
    // in the file and the bills' kinds are read from their own rows (the unary plus keeps the
    // kinds' index from driving): the whole store reads the lines once in their order, 5 to 10
    // times faster than item by item through the lines' item index, which reads each line's row
    // from another place. A few items are found through that index all the same.
    QString from;
    if (!m_db.isSqlite())
        from = QStringLiteral("DepotM m JOIN DepotD d ON d.F_Code = m.F_Code");
    else if (byBill)
        from = QStringLiteral("DepotM m CROSS JOIN DepotD d ON d.F_Code = m.F_Code");
    else
        from = QStringLiteral("DepotD d CROSS JOIN DepotM m ON m.F_Code = d.F_Code");
    s.add(QStringLiteral(", SUM(%1) AS F_amount, SUM(%2) AS F_totalPrice FROM %3 WHERE %4")
              .arg(signedLine(QStringLiteral("F_amount")), signedLine(QStringLiteral("F_totalPrice")), from, countedLines(!byBill)));
    s.add(condition);
    return s.add(QStringLiteral(" GROUP BY ") + copies.join(QStringLiteral(", ")));
}

QString StockSummary::averagePrice(const QString &amount, const QString &money)
{
    return QStringLiteral("%2 / CASE WHEN %1 = 0 THEN 1 ELSE %1 END").arg(amount, money);
}

QString StockFormula::storeLines(bool materialLinesOnly, bool byItem, bool kindIndex) const
{
    return QStringLiteral(" FROM DepotD d %1 DepotM m ON m.F_Code = d.F_Code WHERE %2m.F_Flag IN (%3)%4")
        .arg(byItem && m_db.isSqlite() ? QStringLiteral("CROSS JOIN") : QStringLiteral("JOIN"),
             kindIndex ? QString() : QStringLiteral("+"), billKinds(),
             materialLinesOnly ? QStringLiteral(" AND d.F_flag <> 1") : QString());
}

} // namespace tarvik
