#include "data/queryplan.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlField>

namespace tarvik {

namespace {

// "?" markers outside quoted text become $1, $2, ...
QString numberedMarkers(const QString &sql)
{
    QString out;
    int n = 0;
    QChar quote;
    for (QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('?')) {
            out += QLatin1Char('$') + QString::number(++n);
            continue;
        }
        out += c;
    }
    return out;
}

Result<QStringList> rows(Result<QSqlQuery> q, int column)
{
    if (!q)
        return q.error();
    QStringList lines;
    while (q->next())
        lines << q->value(column).toString();
    return lines;
}

} // namespace

Result<QStringList> queryPlan(Database &db, const QString &sql, const QVariantList &params, bool generic)
{
    if (db.isSqlite())
        return rows(db.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, params), 3);

    // EXPLAIN cannot be prepared: the statement is, and EXPLAIN EXECUTE runs it with its values
    // written out by the driver's own quoting (what Qt's driver does with every bound value).
    // The generic plan is planned without values, so it is given nulls.
    const QString name = QStringLiteral("tarvik_plan");
    QStringList values;
    for (const QVariant &v : params) {
        QSqlField field(QString(), v.metaType());
        field.setValue(generic ? QVariant() : Database::bindValue(v, db.engine()));
        values << db.handle().driver()->formatValue(field);
    }
    // One left by a failed call (a failing DEALLOCATE would doom an open transaction).
    if (db.scalar(QStringLiteral("SELECT count(*) FROM pg_prepared_statements WHERE name = ?"), {name}).valueOr(0).toInt() > 0)
        (void)db.exec(QStringLiteral("DEALLOCATE ") + name);
    if (auto r = db.exec(QStringLiteral("PREPARE %1 AS %2").arg(name, numberedMarkers(sql))); !r)
        return r.error();
    Result<QStringList> plan = makeError(QString());
    if (auto r = db.exec(QStringLiteral("SET plan_cache_mode = %1")
                             .arg(generic ? QStringLiteral("force_generic_plan") : QStringLiteral("force_custom_plan")));
        !r)
        plan = r.error();
    else
        plan = rows(db.exec(QStringLiteral("EXPLAIN EXECUTE %1%2")
                                .arg(name, values.isEmpty() ? QString() : QLatin1Char('(') + values.join(QLatin1Char(',')) + QLatin1Char(')'))),
                    0);
    (void)db.exec(QStringLiteral("RESET plan_cache_mode"));
    (void)db.exec(QStringLiteral("DEALLOCATE ") + name);
    return plan;
}

bool planScans(const QStringList &plan, const QString &table)
{
    const QRegularExpression scan(QStringLiteral("^\\s*(->\\s*)?(SCAN %1( |$)|(Parallel )?Seq Scan on \\w+ %1( |$)|(Parallel )?Seq Scan on %1( |$))")
                                      .arg(QRegularExpression::escape(table)),
                                  QRegularExpression::CaseInsensitiveOption);
    for (const QString &line : plan)
        if (scan.match(line).hasMatch())
            return true;
    return false;
}

bool planUsesIndex(const QStringList &plan, const QString &table, const QString &index)
{
    const QString t = QRegularExpression::escape(table), i = QRegularExpression::escape(index);
    // SQLite: "SEARCH t USING [COVERING ]INDEX i (...)"; PostgreSQL: "Index [Only ]Scan [Backward ]using i on
    // table [alias]" or "Bitmap Index Scan on i" (its table on the heap scan line above).
    const QRegularExpression used(
        QStringLiteral("(SEARCH %1 USING (COVERING )?INDEX %2( |$))|(Index (Only )?Scan (Backward )?using %2 on (\\w+ )?%1( |$))")
            .arg(t, i),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression heap(QStringLiteral("Bitmap Heap Scan on (\\w+ )?%1( |$)").arg(t), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression bitmap(QStringLiteral("Bitmap Index Scan on %1( |$)").arg(i), QRegularExpression::CaseInsensitiveOption);
    bool heapScan = false, bitmapIndex = false;
    for (const QString &line : plan) {
        if (used.match(line).hasMatch())
            return true;
        heapScan = heapScan || heap.match(line).hasMatch();
        bitmapIndex = bitmapIndex || bitmap.match(line).hasMatch();
    }
    return heapScan && bitmapIndex;
}

} // namespace tarvik
