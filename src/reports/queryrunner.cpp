/*
 * Puts a description's statements together for the given filter values and runs them, attaching
 * the "rows" filter to the result statement and running any work-table steps first.
 */
#include "reports/queryrunner.h"

namespace tarvik::reports {

PagedQuery QueryRunner::resultQuery(const FilterValues &values) const
{
    const QueryInput in{m_description, values, m_db};
    PagedQuery q = m_description.result ? m_description.result(in) : PagedQuery{};
    // The row filter is set only when some tick box adds a piece.
    if (const SqlStatement rows = rowFilter(values); !rows.isEmpty())
        q.rowFilter = rows;
    return q;
}

SqlStatement QueryRunner::rowFilter(const FilterValues &values) const
{
    const QueryInput in{m_description, values, m_db};
    const SqlStatement pieces = in.pieces(QStringLiteral("rows"));
    if (pieces.isEmpty())
        return {};
    // The 1=1 lets the pieces, each starting with " AND ", stand as a whole condition, as in "1=1
    // AND F_amount <> 0".
    SqlStatement all{QStringLiteral("1=1")};
    return all.add(pieces);
}

QList<QList<SqlStatement>> QueryRunner::stepStatements(const FilterValues &values) const
{
    QList<QList<SqlStatement>> out;
    if (!m_description.steps)
        return out;
    const QueryInput in{m_description, values, m_db};
    // A step is a group of statements; the description gives them as one list, one step each.
    for (const SqlStatement &s : m_description.steps(in))
        out << QList<SqlStatement>{s};
    return out;
}

Result<void> QueryRunner::run(const FilterValues &values, PagedResult &into, const Progress &progress) const
{
    if (!m_description.steps)
        return into.open(m_db, resultQuery(values));
    const QList<QList<SqlStatement>> steps = stepStatements(values);
    // Opening the result counts as one more step: three steps report 1/4, 2/4 and 3/4, then 4/4
    // after the commit.
    const int total = int(steps.size()) + 1;
    Transaction tx(m_db, Transaction::WorkTablesOnly);
    if (!tx.ok())
        return tx.error();
    int done = 0;
    for (const QList<SqlStatement> &step : steps) {
        for (const SqlStatement &s : step)
            if (auto r = m_db.exec(s.sql, s.params); !r)
                return r.error(); // rolled back: the work tables hold the previous result
        if (progress)
            progress(++done, total);
    }
    // The result is opened before the commit, so it reads the work tables inside the transaction.
    if (auto r = into.open(m_db, resultQuery(values)); !r)
        return r;
    if (auto r = tx.commit(); !r) {
        into.close(); // it read rows the rollback took back
        return r;
    }
    if (progress)
        progress(total, total);
    return {};
}

} // namespace tarvik::reports
