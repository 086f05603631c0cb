#include "data/stockformula.h"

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
    return m_kind == StockRaw ? QStringLiteral("1, -1, 2, -2") : QStringLiteral("3, -3, 5, -5");
}

QString StockFormula::signedAmount() const
{
    return QStringLiteral("d.F_amount * (SELECT CASE WHEN m.F_Flag IN (%1) THEN m.F_OperFlag END"
                          " FROM DepotM m WHERE m.F_Code = d.F_Code)")
        .arg(billKinds());
}

QString StockFormula::oneItemSql() const
{
    return QStringLiteral("SELECT COALESCE((SELECT SUM(F_amount) FROM %1 WHERE F_flag = false AND %2), 0)"
                          " + COALESCE((SELECT SUM(%3) FROM DepotD d WHERE d.F_GoodCode = ? AND d.F_Code <> ?), 0)")
        .arg(masterTable(), m_db.exactCodeClause(QStringLiteral("F_code")), signedAmount());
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
    return QStringLiteral("SELECT d.F_GoodCode, SUM(%1) FROM DepotD d WHERE d.F_GoodCode IN (%2) AND d.F_Code <> ?"
                          " GROUP BY d.F_GoodCode")
        .arg(signedAmount(), marks(n));
}

} // namespace tarvik
