#pragma once

#include <QString>
#include <QVariantList>

namespace tarvik {

// A statement built from literal pieces, its values kept apart as bound parameters.
struct SqlStatement {
    QString sql;
    QVariantList params;

    SqlStatement() = default;
    SqlStatement(QString text, QVariantList values = {}) : sql(std::move(text)), params(std::move(values)) {}

    SqlStatement &add(const QString &piece, const QVariantList &values = {})
    {
        sql += piece;
        params += values;
        return *this;
    }
    SqlStatement &add(const SqlStatement &other) { return add(other.sql, other.params); }
    bool isEmpty() const { return sql.isEmpty(); }
};

// How a chooser leaves out the codes already on its target (work table tempCode, one column
// F_code): an anti-join, `FROM items i` + tempCodeJoin("i.F_code") + ` WHERE ` + kNotOnTarget.
// Both engines look the codes up through a hash or an automatic index built once per statement;
// a correlated NOT EXISTS would scan the unindexed work table once per item, and a NOT IN is
// tested by SQLite before the search boxes' conditions. A null code in tempCode hides nothing.
// Only F_code is ambiguous after the join: the item's own must be named with its table.
inline QString tempCodeJoin(const QString &codeColumn)
{
    return QStringLiteral(" LEFT JOIN tempCode t ON t.F_code = ") + codeColumn;
}
inline const QString kNotOnTarget = QStringLiteral("t.F_code IS NULL");

} // namespace tarvik
