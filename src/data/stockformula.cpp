#include "data/stockformula.h"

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

} // namespace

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
    return QStringLiteral("SUM(d.F_amount * m.F_OperFlag) FROM DepotD d %1 DepotM m ON m.F_Code = d.F_Code"
                          " WHERE %2 AND m.F_Flag IN (%3) AND d.F_Code <> ?")
        .arg(m_db.isSqlite() ? QStringLiteral("CROSS JOIN") : QStringLiteral("JOIN"), itemCondition, billKinds());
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

QString StockFormula::storeLines(bool materialLinesOnly, bool byItem, bool kindIndex) const
{
    return QStringLiteral(" FROM DepotD d %1 DepotM m ON m.F_Code = d.F_Code WHERE %2m.F_Flag IN (%3)%4")
        .arg(byItem && m_db.isSqlite() ? QStringLiteral("CROSS JOIN") : QStringLiteral("JOIN"),
             kindIndex ? QString() : QStringLiteral("+"), billKinds(),
             materialLinesOnly ? QStringLiteral(" AND d.F_flag <> 1") : QString());
}

} // namespace tarvik
