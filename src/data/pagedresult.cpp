/*
 * Serves the rows of a SQL statement to grids a page at a time. Each page is read on demand with
 * LIMIT/OFFSET, and at most eight pages are held, evicted by least recent use. open probes the
 * columns with a LIMIT 0 query, then reads the first page, the count and the sums into a scratch
 * result, and copies them over only when all of these succeed. Every page statement wraps the base
 * statement with the row filter and an ORDER BY made of the title sort, the statement's own order
 * and a tie-break, so pages neither overlap nor skip rows. Sorting, filtering and reopening drop
 * the held pages.
 */
#include "data/pagedresult.h"

#include "data/grid/displayformat.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

#include <algorithm>

namespace tarvik {

namespace {

// page() evicts the least recently used page before inserting once this many are held.
constexpr int kPagesHeld = 8;

// Every row of an ordered statement, stepped through once.
class QueryCursor : public RowCursor {
public:
    // Runs the statement at once. On failure it keeps the error's detail, or its message when the
    // detail is empty, and stays closed, so next() returns false straight away.
    QueryCursor(Database &db, const SqlStatement &statement)
    {
        auto q = db.exec(statement.sql, statement.params);
        if (!q) {
            m_failure = q.error().detail.isEmpty() ? q.error().message : q.error().detail;
            return;
        }
        m_query = std::move(*q);
        m_open = true;
    }
    // When the query runs out, this records any driver error, finishes the query and marks the
    // cursor closed, so later calls return false without touching the query.
    bool next() override
    {
        if (!m_open)
            return false;
        if (m_query.next())
            return true;
        if (m_query.lastError().isValid())
            m_failure = m_query.lastError().text();
        m_open = false;
        m_query.finish();
        return false;
    }
    QVariant value(int field) const override { return m_query.value(field); }
    // The cursor counts as failed only when a failure message was recorded.
    bool failed() const override { return !m_failure.isEmpty(); }
    QString failure() const override { return m_failure; }

private:
    QSqlQuery m_query;
    bool m_open = false;
    QString m_failure;
};

// The cursor handed out when the result is not open: it yields no rows.
class NoRows : public RowCursor {
public:
    bool next() override { return false; }
    QVariant value(int) const override { return {}; }
};

} // namespace

PagedResult::PagedResult(QObject *parent) : RowSource(parent) {}

PagedResult::~PagedResult() = default;

// Clamps to at least one row, because row indices and offsets are divided by it. Held pages were
// cut at the old size, so they are dropped.
void PagedResult::setPageSize(int rows)
{
    m_pageSize = std::max(rows, 1);
    m_pages.clear();
}

// Matches names case-insensitively through the lower-cased index built in open; an unknown name
// gives -1.
int PagedResult::fieldIndex(const QString &name) const
{
    return m_index.value(name.toLower(), -1);
}

// A title sort comes first, so the statement's own order only breaks its ties.
QList<OrderTerm> PagedResult::effectiveOrder() const
{
    return m_sortTerms + m_query.order;
}

// Splits the comma-separated key, trimming each name and skipping blanks, so "a, b," gives [a, b]
// and an empty key gives an empty list.
QStringList PagedResult::keyColumns() const
{
    QStringList columns;
    for (const QString &c : m_query.key.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (const QString t = c.trimmed(); !t.isEmpty())
            columns << t;
    return columns;
}

QString PagedResult::termSql(const OrderTerm &term, bool reversed, const QString &alias) const
{
    const QString column = alias + QLatin1Char('.') + term.column;
    // Reversal flips each term's own direction: a descending term read reversed becomes ascending.
    const bool descending = term.descending != reversed;
    switch (term.as) {
    case OrderTerm::As::Value:
        return column + (descending ? QStringLiteral(" DESC") : QString());
    case OrderTerm::As::Code:
        // The column is ordered through the database's code key expression rather than as stored.
        return m_db->codeKey(column) + (descending ? QStringLiteral(" DESC") : QString());
    case OrderTerm::As::Text:
        // Empty values first going up, last going down, on both engines (as the grids sort).
        return m_db->textOrder(column)
            + (descending ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" ASC NULLS FIRST"));
    }
    // Reached only for an As value outside the enumerators; the bare column then orders ascending.
    return column;
}

QString PagedResult::orderClause(const QList<OrderTerm> &terms, bool reversed, const QString &alias) const
{
    QStringList parts;
    for (const OrderTerm &t : terms)
        parts << termSql(t, reversed, alias);
    // Ties are broken by the key, or by every column: then only rows alike in every column tie,
    // and which of them comes first cannot be seen.
    const QString down = reversed ? QStringLiteral(" DESC") : QString();
    // The tie-break columns take the same reversal as the terms, so a reversed read is the exact
    // mirror of the forward order.
    if (const QStringList key = keyColumns(); !key.isEmpty()) {
        for (const QString &k : key)
            parts << alias + QLatin1Char('.') + k + down;
    } else {
        // Positional numbers 1..n name the output columns, which is why open must read the field
        // names before any page is read.
        for (int f = 1; f <= m_fields.size(); ++f)
            parts << QString::number(f) + down;
    }
    return QStringLiteral(" ORDER BY ") + parts.join(QStringLiteral(", "));
}

// Makes the base statement a derived table under alias and selects from it, adding the row filter
// as a WHERE. The filter can therefore name only output columns. Parameters of both pieces travel
// in order inside the SqlStatement.
SqlStatement PagedResult::filtered(const QString &select, const QString &alias) const
{
    SqlStatement s;
    s.add(QStringLiteral("SELECT ") + select + QStringLiteral(" FROM ("));
    s.add(m_query.statement);
    s.add(QStringLiteral(") ") + alias);
    if (!m_query.rowFilter.isEmpty()) {
        s.add(QStringLiteral(" WHERE "));
        s.add(m_query.rowFilter);
    }
    return s;
}

SqlStatement PagedResult::orderedStatement() const
{
    // This is the same forward order a page read uses, with no limit, so a cursor meets rows in
    // the order the grid shows them.
    SqlStatement s = filtered(QStringLiteral("q.*"), QStringLiteral("q"));
    s.add(orderClause(effectiveOrder(), false, QStringLiteral("q")));
    return s;
}

// Copies every column of every row, and reports a driver error met while stepping. A reversed read
// is turned back into forward order, so callers always get rows top to bottom.
Result<std::vector<QVector<QVariant>>> PagedResult::readRows(int offset, int limit, bool reversed) const
{
    const SqlStatement s = pageStatement(offset, limit, reversed);
    // Counted before the statement runs, so a read that fails is counted too.
    ++m_pageReads;
    auto q = m_db->exec(s.sql, s.params);
    if (!q)
        return q.error();
    std::vector<QVector<QVariant>> rows;
    const int n = q->record().count();
    while (q->next()) {
        QVector<QVariant> r(n);
        for (int i = 0; i < n; ++i)
            r[i] = q->value(i);
        rows.push_back(std::move(r));
    }
    if (q->lastError().isValid())
        return makeError(QStringLiteral("数据库操作失败"), q->lastError().text());
    // Reading rows 90..99 of 100 reversed asks for offset 0 and limit 10 in descending order,
    // which gives 99..90; reversing here yields 90..99.
    if (reversed)
        std::reverse(rows.begin(), rows.end());
    return rows;
}

SqlStatement PagedResult::pageStatement(int offset, int limit, bool reversed) const
{
    const QList<OrderTerm> terms = effectiveOrder();
    SqlStatement s;
    const QStringList key = keyColumns();
    // Without a key, whole rows are sorted and cut. The two bound values follow any filter
    // parameters.
    if (key.isEmpty()) {
        s = filtered(QStringLiteral("q.*"), QStringLiteral("q"));
        s.add(orderClause(terms, reversed, QStringLiteral("q")));
        s.add(QStringLiteral(" LIMIT ? OFFSET ?"), {limit, offset});
    } else {
        // The far rows are found by their keys alone (a narrow sort), then read whole by key: the
        // keys drive the join (CROSS JOIN keeps them the outer loop on SQLite).
        QStringList picked, match;
        // Each key column is aliased tarvik_keyN, so the outer join can compare it with the same
        // column of a second run of the base statement.
        for (int i = 0; i < key.size(); ++i) {
            picked << QStringLiteral("q.%1 AS tarvik_key%2").arg(key[i]).arg(i);
            match << QStringLiteral("p.%1 = k.tarvik_key%2").arg(key[i]).arg(i);
        }
        SqlStatement keys = filtered(picked.join(QStringLiteral(", ")), QStringLiteral("q"));
        keys.add(orderClause(terms, reversed, QStringLiteral("q")));
        keys.add(QStringLiteral(" LIMIT ? OFFSET ?"), {limit, offset});
        s.add(QStringLiteral("SELECT p.* FROM ("));
        s.add(keys);
        s.add(QStringLiteral(") k CROSS JOIN ("));
        s.add(m_query.statement);
        // The rejoined base statement carries no row filter: the filtered and limited key list
        // alone decides which rows come back.
        s.add(QStringLiteral(") p WHERE ") + match.join(QStringLiteral(" AND ")));
        // The join does not keep the key list's order, so the full order is applied again on alias
        // p.
        s.add(orderClause(terms, reversed, QStringLiteral("p")));
    }
    return s;
}

// One pass yields count(*) and then a sum for each footer column that exists. Unknown sum names
// are skipped, so the sums follow the resolved names in order.
SqlStatement PagedResult::countStatement() const
{
    QStringList parts{QStringLiteral("count(*)")};
    for (const QString &c : m_query.sums)
        if (const int f = fieldIndex(c); f >= 0)
            parts << QStringLiteral("sum(q.%1)").arg(m_fields[f]);
    return filtered(parts.join(QStringLiteral(", ")), QStringLiteral("q"));
}

Result<void> PagedResult::countAndSum()
{
    // Rebuilds the same resolved list as countStatement, so result column i+1 belongs to the i-th
    // found field.
    QList<int> sumFields;
    for (const QString &c : m_query.sums)
        if (const int f = fieldIndex(c); f >= 0)
            sumFields << f;
    const SqlStatement s = countStatement();
    auto q = m_db->exec(s.sql, s.params);
    if (!q)
        return q.error();
    if (!q->next())
        return makeError(QStringLiteral("数据库操作失败"), QStringLiteral("no count"));
    // The count and sums are replaced only after the query returned a row; on an error the old
    // values stand.
    m_count = q->value(0).toInt();
    m_sums.clear();
    for (int i = 0; i < sumFields.size(); ++i)
        m_sums.insert(sumFields[i], q->value(i + 1).toDouble());
    return {};
}

Result<void> PagedResult::open(Database &db, const PagedQuery &query)
{
    // Everything is read into a second result first: a failure leaves this one as it was.
    PagedResult next;
    next.m_db = &db;
    next.m_query = query;
    // The page size carries over, so the first page matches the size that later page reads use.
    next.m_pageSize = m_pageSize;
    // The columns: needed first when every column breaks ties.
    {
        SqlStatement probe = next.filtered(QStringLiteral("q.*"), QStringLiteral("q"));
        // LIMIT 0 returns no rows but still gives the output columns and their types.
        probe.add(QStringLiteral(" LIMIT 0"));
        auto q = db.exec(probe.sql, probe.params);
        if (!q)
            return q.error();
        const QSqlRecord rec = q->record();
        for (int i = 0; i < rec.count(); ++i) {
            next.m_fields << rec.fieldName(i);
            next.m_index.insert(rec.fieldName(i).toLower(), i);
            // A field counts as numeric by its column's declared type, tested on a null QVariant
            // of that type.
            if (isNumericValue(QVariant(rec.field(i).metaType())))
                next.m_numeric.insert(i);
        }
    }
    // Every key column must be an output column, or the key-driven page statement could not be
    // built; this is checked before any page is read.
    for (const QString &k : next.keyColumns())
        if (next.fieldIndex(k) < 0)
            return makeError(QStringLiteral("数据库操作失败"), QStringLiteral("no column ") + k);
    auto first = next.readRows(0, m_pageSize, false);
    if (!first)
        return first.error();
    if (auto r = next.countAndSum(); !r)
        return r;
    // Which fields sort as text (in pinyin): text values that are not day dates.
    for (int f = 0; f < next.m_fields.size(); ++f) {
        if (next.m_numeric.contains(f))
            continue;
        // Only the first non-null value in the first page decides. A string that is neither a date
        // nor a number marks the field as text. A column that is null throughout the first page
        // stays non-text.
        for (const auto &row : *first) {
            const QVariant &v = row.value(f);
            if (v.isNull())
                continue;
            if (v.metaType().id() == QMetaType::QString && !isDateValue(v) && !isNumericValue(v))
                next.m_text.insert(f);
            break;
        }
    }

    // Nothing above touched this object. From here the scratch state is copied in, and any earlier
    // sort and pages are dropped.
    m_db = &db;
    m_query = query;
    m_fields = next.m_fields;
    m_index = next.m_index;
    m_numeric = next.m_numeric;
    m_text = next.m_text;
    m_count = next.m_count;
    m_sums = next.m_sums;
    m_sortTerms.clear();
    m_sortField.clear();
    m_sortOrder = Qt::AscendingOrder;
    m_pages.clear();
    // Adds the scratch result's reads, so pageReads includes the first page.
    m_pageReads += next.m_pageReads;
    m_pages.insert(0, Page{std::move(*first), ++m_clock});
    m_failedTold = false;
    m_open = true;
    // An empty result has no current row (-1).
    m_current = m_count > 0 ? 0 : -1;
    emit reset();
    emit currentChanged(m_current);
    return {};
}

void PagedResult::close()
{
    m_open = false;
    m_fields.clear();
    m_index.clear();
    m_numeric.clear();
    m_text.clear();
    m_count = 0;
    m_sums.clear();
    m_pages.clear();
    m_sortTerms.clear();
    m_sortField.clear();
    m_current = -1;
    emit reset();
    emit currentChanged(m_current);
}

// Counts and sums under the new filter first. If that fails, the old filter, count and sums are
// put back. Only on success are the held pages dropped and the current row moved to the top.
Result<void> PagedResult::setRowFilter(const SqlStatement &filter)
{
    // A closed result ignores the filter and reports success.
    if (!m_open)
        return {};
    const SqlStatement before = m_query.rowFilter;
    const int count = m_count;
    const QHash<int, double> sums = m_sums;
    m_query.rowFilter = filter;
    if (auto r = countAndSum(); !r) {
        m_query.rowFilter = before;
        m_count = count;
        m_sums = sums;
        return r;
    }
    m_pages.clear();
    m_failedTold = false;
    m_current = m_count > 0 ? 0 : -1;
    emit reset();
    emit currentChanged(m_current);
    return {};
}

const PagedResult::Page *PagedResult::page(int number) const
{
    if (auto it = m_pages.find(number); it != m_pages.end()) {
        // Stamping the page with the clock marks it as most recently used for eviction.
        it->used = ++m_clock;
        return &*it;
    }
    // While the result is held, or before it is opened, a missing page stays missing and its rows
    // paint blank.
    if (m_held || !m_db)
        return nullptr;
    if (m_db->isBusy()) {
        // Another statement of the connection is in flight: blank until it is done.
        if (!m_refreshAsked) {
            m_refreshAsked = true;
            auto *self = const_cast<PagedResult *>(this);
            m_db->whenFree(self, [self] {
                self->m_refreshAsked = false;
                emit self->refreshed();
            });
        }
        return nullptr;
    }
    const int offset = number * m_pageSize;
    // With 256 rows per page and 600 rows, page 2 starts at 512 and holds min(256, 88) = 88 rows;
    // page 3 gets a negative limit and null.
    const int limit = std::min(m_pageSize, m_count - offset);
    if (limit <= 0)
        return nullptr;
    // A page in the second half is read from the end, with the order turned round.
    const bool fromEnd = offset + limit / 2 > m_count / 2;
    auto rows = fromEnd ? readRows(m_count - offset - limit, limit, true) : readRows(offset, limit, false);
    if (!rows) {
        // Only the first failed read since open, a filter or a sort emits failed, so repainting
        // blank rows does not raise it again.
        if (!m_failedTold) {
            m_failedTold = true;
            emit const_cast<PagedResult *>(this)->failed(rows.error());
        }
        return nullptr;
    }
    // Evicts the page with the smallest used stamp before adding, so no more than kPagesHeld pages
    // are held.
    if (m_pages.size() >= kPagesHeld) {
        auto oldest = m_pages.begin();
        for (auto it = m_pages.begin(); it != m_pages.end(); ++it)
            if (it->used < oldest->used)
                oldest = it;
        m_pages.erase(oldest);
    }
    return &*m_pages.insert(number, Page{std::move(*rows), ++m_clock});
}

QVariant PagedResult::value(int row, int field) const
{
    // Out-of-range rows or fields, and pages that cannot be read, give a null QVariant.
    if (row < 0 || row >= m_count || field < 0 || field >= m_fields.size())
        return {};
    const Page *p = page(row / m_pageSize);
    if (!p)
        return {};
    // Row 600 with a page size of 256 lies on page 2 at position 88.
    const size_t at = size_t(row % m_pageSize);
    return at < p->rows.size() ? p->rows[at].value(field) : QVariant();
}

void PagedResult::hold(bool held)
{
    // Only a change from held to released emits refreshed.
    const bool released = m_held && !held;
    m_held = held;
    if (released)
        emit refreshed(); // rows a paint found blank meanwhile
}

// Reads every page covering the rows within a screenful of row at once. It does so only in
// reads-wait mode, on an open and unheld result, with an idle database and a row in range.
void PagedResult::readAround(int row)
{
    // The rows a grid shows around its current row: a screenful either side.
    const int near = std::max(m_rowsShown ? m_rowsShown() : 64, 1);
    if (!m_readsWait || !m_open || !m_db || m_held || m_db->isBusy() || row < 0 || row >= m_count)
        return;
    // For row 300, near 64 and a page size of 256, this reads pages 236/256 = 0 through 364/256 =
    // 1.
    const int first = std::max(row - near, 0) / m_pageSize;
    const int last = std::min(row + near, m_count - 1) / m_pageSize;
    bool missing = false;
    for (int p = first; p <= last; ++p)
        missing = missing || !m_pages.contains(p);
    // When every needed page is already held, no wait scope or cursor is shown.
    if (!missing)
        return;
    Database::WaitScope wait(*m_db);
    // The wait cursor is set only when the application is a GUI one.
    const bool cursor = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    if (cursor)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    for (int p = first; p <= last; ++p)
        if (!page(p))
            break;
    if (cursor)
        QGuiApplication::restoreOverrideCursor();
}

void PagedResult::setCurrent(int row)
{
    // Out-of-range rows clamp to the nearest row, and with no rows the current row is -1; with 10
    // rows, setCurrent(15) gives 9.
    const int r = (row < 0 || row >= m_count) ? (m_count > 0 ? std::clamp(row, 0, m_count - 1) : -1) : row;
    if (r == m_current)
        return;
    // Pages around the new row are read before currentChanged is emitted, so listeners find them
    // held.
    readAround(r);
    m_current = r;
    emit currentChanged(m_current);
}

double PagedResult::sum(int field) const
{
    // Fields without a sum give 0.
    return m_sums.value(field, 0.0);
}

// Replaces any earlier title sort with one term on the field. The field sorts as text when open
// judged its values to be text.
void PagedResult::sort(const QString &field, Qt::SortOrder order)
{
    const int f = fieldIndex(field);
    // An unknown field or a closed result leaves the order unchanged.
    if (!m_open || f < 0)
        return;
    OrderTerm t;
    t.column = m_fields[f];
    t.descending = order == Qt::DescendingOrder;
    t.as = m_text.contains(f) ? OrderTerm::As::Text : OrderTerm::As::Value;
    m_sortTerms = {t};
    m_sortField = m_fields[f];
    m_sortOrder = order;
    // Held pages are in the old order and are dropped; the count and sums do not depend on order,
    // so they stay.
    m_pages.clear();
    m_failedTold = false;
    m_current = m_count > 0 ? 0 : -1;
    readAround(m_current);
    emit reset();
    emit currentChanged(m_current);
}

// Gives an empty cursor when closed. Otherwise it gives a cursor that runs the ordered statement
// once and steps through every row.
std::unique_ptr<RowCursor> PagedResult::cursor() const
{
    if (!m_open || !m_db)
        return std::make_unique<NoRows>();
    return std::make_unique<QueryCursor>(*m_db, orderedStatement());
}

} // namespace tarvik
