/*
 * Holds the rows of one query in memory and keeps every edit, append and removal pending until
 * applyUpdates writes them or cancelUpdates undoes them. Each row carries its current values, the
 * values it was loaded with, a flag for rows appended since loading, and a uid that follows it
 * through sorts. Removed rows move to m_removed together with the position they left. load fills
 * the rows and the case-insensitive name index; after that, value, setValue, append and remove
 * work on row positions and announce each change through the RowSource signals. applyUpdates turns
 * the difference between values and originals into DELETE, INSERT and UPDATE statements inside one
 * transaction, and only a commit hook folds them into the loaded state, guarded by m_generation.
 */
#include "data/rowset.h"

#include "data/grid/displayformat.h"
#include "data/textorder.h"
#include "data/valuerules.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <QSqlField>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

namespace tarvik {

RowSet::RowSet(QObject *parent) : RowSource(parent) {}

// If the query fails, the set keeps its previous rows and statement, because m_sql and the
// parameters are replaced only after exec succeeds.
Result<void> RowSet::open(Database &db, const QString &sql, const QVariantList &params)
{
    auto q = db.exec(sql, params);
    if (!q)
        return q.error();
    m_sql = sql;
    m_params = params;
    m_useNamed = false;
    return load(*q);
}

// Same as the positional overload, except that m_useNamed makes reopen replay the named
// parameters.
Result<void> RowSet::open(Database &db, const QString &sql, const QVariantMap &params)
{
    auto q = db.exec(sql, params);
    if (!q)
        return q.error();
    m_sql = sql;
    m_named = params;
    m_useNamed = true;
    return load(*q);
}

// The key and position are read before open, because load replaces every row and resets the
// current row to 0. Example: the current row is 7 with F_ID 42. After the reload, locate finds 42
// wherever it now sits; if 42 is gone, row 7 stays current, or the last row does when fewer than 8
// remain.
Result<void> RowSet::reopen(Database &db)
{
    const int keyField = fieldIndex(QStringLiteral("F_ID"));
    const QVariant key = keyField >= 0 ? value(m_current, keyField) : QVariant();
    const int oldCurrent = m_current;
    const QString sortBy = m_sortField;
    const Qt::SortOrder order = m_sortOrder;
    auto r = m_useNamed ? open(db, m_sql, m_named) : open(db, m_sql, m_params);
    if (!r)
        return r;
    // load clears m_sortField, so this saved copy is what brings the previous order back before
    // the key is searched.
    if (!sortBy.isEmpty())
        sort(sortBy, order);
    // locate compares values as text, so an integer key still matches whatever integer type the
    // new query returns.
    if (!key.isNull() && locate(QStringLiteral("F_ID"), key))
        return {};
    if (!m_rows.empty())
        setCurrent(std::clamp(oldCurrent, 0, count() - 1));
    return {};
}

// Every loaded row starts with original equal to values, so nothing counts as changed, and the
// list of removals is emptied.
Result<void> RowSet::load(QSqlQuery &q)
{
    const QSqlRecord rec = q.record();
    m_fields.clear();
    m_numeric.clear();
    for (int i = 0; i < rec.count(); ++i) {
        m_fields << rec.fieldName(i);
        // The declared type (SQLite: the column's; PostgreSQL: the result's), known even without rows.
        if (isNumericValue(QVariant(rec.field(i).metaType())))
            m_numeric.insert(i);
    }
    // The index must follow m_fields before any lookup by name.
    rebuildIndex();
    m_rows.clear();
    m_removed.clear();
    // Bumping the generation makes a commit hook left from an earlier applyUpdates see a mismatch
    // and leave these new rows alone.
    ++m_generation;
    const int n = int(m_fields.size());
    while (q.next()) {
        Row r;
        r.values.resize(n);
        for (int i = 0; i < n; ++i)
            r.values[i] = q.value(i);
        r.original = r.values;
        // m_nextUid only grows and is not reset by a reload, so a uid taken before the reload
        // cannot match a new row.
        r.uid = m_nextUid++;
        m_rows.push_back(std::move(r));
    }
    m_open = true;
    // Rows arrive in the statement's own order, so no sort field is claimed; reopen reapplies one
    // itself.
    m_sortField.clear();
    m_current = m_rows.empty() ? -1 : 0;
    emit reset();
    emit currentChanged(m_current);
    return {};
}

// Starts an empty set with the given fields and no statement. No field counts as numeric, since no
// declared type is known.
void RowSet::setFields(const QStringList &fields)
{
    m_fields = fields;
    m_numeric.clear();
    rebuildIndex();
    m_rows.clear();
    m_removed.clear();
    ++m_generation;
    m_open = true;
    m_sql.clear();
    m_current = -1;
    emit reset();
    emit currentChanged(m_current);
}

// Bumping the generation keeps a pending commit hook from touching the emptied set.
void RowSet::close()
{
    m_fields.clear();
    m_numeric.clear();
    m_index.clear();
    m_rows.clear();
    m_removed.clear();
    ++m_generation;
    m_open = false;
    m_current = -1;
    emit reset();
    emit currentChanged(m_current);
}

// Maps lower-cased names to positions. When two fields differ only in case, the first one keeps
// the entry, so fieldIndex finds the earlier column.
void RowSet::rebuildIndex()
{
    m_index.clear();
    for (int i = 0; i < m_fields.size(); ++i) {
        const QString k = m_fields[i].toLower();
        if (!m_index.contains(k))
            m_index.insert(k, i);
    }
}

int RowSet::fieldIndex(const QString &name) const
{
    return m_index.value(name.toLower(), -1);
}

// A name known in any case returns its existing position. Otherwise the field is appended as null
// in both values and originals, so it does not count as a change. Removed rows get it too, so a
// row restored by cancelUpdates has the right width.
int RowSet::addField(const QString &name)
{
    if (int i = fieldIndex(name); i >= 0)
        return i;
    m_fields << name;
    rebuildIndex();
    for (auto &r : m_rows) {
        r.values.append(QVariant());
        r.original.append(QVariant());
    }
    for (auto &d : m_removed) {
        d.row.values.append(QVariant());
        d.row.original.append(QVariant());
    }
    // Emits reset, because RowSource has no signal for a new field.
    emit reset();
    return int(m_fields.size()) - 1;
}

// An out-of-range row or field, including row -1 on an empty set, gives a null variant rather than
// failing.
QVariant RowSet::value(int row, int field) const
{
    if (row < 0 || row >= count() || field < 0 || field >= fieldCount())
        return {};
    return m_rows[size_t(row)].values[field];
}

double RowSet::sum(int field) const
{
    double total = 0.0;
    if (field < 0 || field >= fieldCount())
        return total;
    for (const Row &r : m_rows)
        if (const QVariant &v = r.values[field]; !v.isNull())
            total += v.toDouble();
    return total;
}

namespace {

// The rows in memory, read in place.
class MemoryCursor : public RowCursor {
public:
    // Holds a reference to the set, so the cursor must not outlive it. Rows added or removed
    // during the walk change what next sees.
    explicit MemoryCursor(const RowSet &set) : m_set(set) {}
    // m_row starts at -1, so the first next moves to row 0; on an empty set it returns false at
    // once.
    bool next() override { return ++m_row < m_set.count(); }
    QVariant value(int field) const override { return m_set.value(m_row, field); }

private:
    const RowSet &m_set;
    int m_row = -1;
};

} // namespace

std::unique_ptr<RowCursor> RowSet::cursor() const
{
    return std::make_unique<MemoryCursor>(*this);
}

// A new row counts as changed whatever its values hold. For loaded rows only the named fields are
// compared, by sameValue, so 5 and 5.0 count as equal.
bool RowSet::changedSinceLoaded(int row, const QStringList &fields) const
{
    if (row < 0 || row >= count())
        return false;
    const Row &r = m_rows[size_t(row)];
    if (r.inserted)
        return true;
    for (const QString &field : fields)
        if (const int f = fieldIndex(field); f >= 0 && !sameValue(r.values[f], r.original[f]))
            return true;
    return false;
}

QVariantMap RowSet::rowMap(int row) const
{
    QVariantMap m;
    for (int i = 0; i < fieldCount(); ++i)
        m.insert(m_fields[i], value(row, i));
    return m;
}

// A write that sameValue counts as equal, such as 5.0 over 5, changes nothing and emits no signal.
void RowSet::setValue(int row, int field, const QVariant &v)
{
    if (row < 0 || row >= count() || field < 0 || field >= fieldCount())
        return;
    QVariant &slot = m_rows[size_t(row)].values[field];
    if (sameValue(slot, v) && slot.isNull() == v.isNull())
        return;
    slot = v;
    emit valueChanged(row, field);
}

bool RowSet::isNumericField(int field) const
{
    return m_numeric.contains(field);
}

// Keys are lower-cased, so fieldCaption and applyUpdates find the caption whatever case the grid
// used.
void RowSet::setFieldCaption(const QString &field, const QString &caption)
{
    m_captions.insert(field.toLower(), caption);
}

QString RowSet::fieldCaption(int field) const
{
    const QString name = fieldName(field);
    return m_captions.value(name.toLower(), name);
}

// An unknown name asserts in debug builds. Otherwise it gives -1, which the int overload ignores.
void RowSet::setValue(int row, const QString &field, const QVariant &v)
{
    int f = fieldIndex(field);
    Q_ASSERT_X(f >= 0, "RowSet::setValue", qPrintable(field));
    setValue(row, f, v);
}

// The new row has null values and null originals and is flagged inserted, so it stays pending
// until a commit hook clears the flag. rowInserted comes before setCurrent, so views already hold
// the row when they follow currentChanged.
int RowSet::append()
{
    Row r;
    r.values.resize(fieldCount());
    r.original.resize(fieldCount());
    r.inserted = true;
    r.uid = m_nextUid++;
    m_rows.push_back(std::move(r));
    const int row = count() - 1;
    emit rowInserted(row);
    setCurrent(row);
    return row;
}

// Keys the set lacks become new fields instead of being dropped. Each value goes through setValue
// and emits valueChanged.
int RowSet::appendRow(const QVariantMap &values)
{
    const int row = append();
    for (auto it = values.begin(); it != values.end(); ++it) {
        int f = fieldIndex(it.key());
        if (f < 0)
            f = addField(it.key());
        setValue(row, f, it.value());
    }
    return row;
}

// The current index stays where it was, which now points at the next row, or moves to the new last
// row (-1 when none is left). currentChanged is emitted even when the index is unchanged, since a
// different row now sits under it.
void RowSet::remove(int row)
{
    if (row < 0 || row >= count())
        return;
    Row r = std::move(m_rows[size_t(row)]);
    m_rows.erase(m_rows.begin() + row);
    // New rows are kept too, so cancelUpdates can replay every removal at its place.
    m_removed.push_back({row, std::move(r)});
    emit rowRemoved(row);
    if (m_current >= count())
        m_current = count() - 1;
    emit currentChanged(m_current);
}

bool RowSet::isNew(int row) const
{
    return row >= 0 && row < count() && m_rows[size_t(row)].inserted;
}

// Compares every field by sameValue. Callers use it for loaded rows; new rows are judged by their
// flag.
bool RowSet::rowChanged(const Row &r) const
{
    for (int i = 0; i < r.values.size(); ++i)
        if (!sameValue(r.values[i], r.original[i]))
            return true;
    return false;
}

// New rows are not reported as modified; isNew covers them.
bool RowSet::isModified(int row) const
{
    return row >= 0 && row < count() && !m_rows[size_t(row)].inserted && rowChanged(m_rows[size_t(row)]);
}

// Removals of new rows are left out, because those rows were never stored. Any other removal, any
// new row, or any changed value counts as pending.
bool RowSet::hasPendingChanges() const
{
    for (const auto &d : m_removed)
        if (!d.row.inserted)
            return true;
    for (const auto &r : m_rows)
        if (r.inserted || rowChanged(r))
            return true;
    return false;
}

// Any request is clamped to a real row: -5 gives row 0, and 99 on a 10-row set gives 9. An empty
// set has -1. Nothing is emitted when the row does not change.
void RowSet::setCurrent(int row)
{
    if (m_rows.empty())
        row = -1;
    else
        row = std::clamp(row, 0, count() - 1);
    if (row == m_current)
        return;
    m_current = row;
    emit currentChanged(m_current);
}

// Finds the first row whose value has the same text as v, so the integer 42 matches the text "42".
// A null v has empty text and matches the first empty or null value.
bool RowSet::locate(const QString &field, const QVariant &v)
{
    const int f = fieldIndex(field);
    if (f < 0)
        return false;
    const QString wanted = v.toString();
    for (int i = 0; i < count(); ++i)
        if (m_rows[size_t(i)].values[f].toString() == wanted) {
            setCurrent(i);
            return true;
        }
    return false;
}

namespace {

// Bool counts as a number, so true compares and sorts as 1.
bool isNumber(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// What a value sorts as. Numbers by value, day dates by their "yyyy-MM-dd"
// text (QDate from PostgreSQL, text from SQLite), other text as Chinese users
// read it: pinyin order without case distinction (textSortKey, the key the
// database sorts by too), made once per row instead of a comparison of texts each time.
struct SortKey {
    enum Class { Null, Number, Date, Text } cls = Null;
    double number = 0;
    QString date;
    QByteArray text;
};

// The value is tested in the order number, date, text; a value that is neither a number nor a date
// sorts as text.
SortKey sortKeyOf(const QVariant &v)
{
    SortKey k;
    if (v.isNull())
        return k;
    if (isNumber(v)) {
        k.cls = SortKey::Number;
        k.number = v.toDouble();
    } else if (isDateValue(v)) {
        k.cls = SortKey::Date;
        const int type = v.metaType().id();
        // Text dates are kept as stored, and date-times get a fixed-width form, so comparing the
        // texts follows time order.
        k.date = type == QMetaType::QString     ? v.toString()
            : type == QMetaType::QDateTime ? v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"))
                                            : dateText(v);
    } else {
        k.cls = SortKey::Text;
        k.text = textSortKey(v.toString());
    }
    return k;
}

// Keys of different classes order by their enum position: null, number, date, text. Ascending puts
// nulls first; descending puts them last.
int compareKeys(const SortKey &a, const SortKey &b)
{
    if (a.cls != b.cls)
        return a.cls < b.cls ? -1 : 1; // nulls first; a column rarely mixes kinds
    switch (a.cls) {
    case SortKey::Null:
        return 0;
    case SortKey::Number:
        return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    case SortKey::Date:
        return QString::compare(a.date, b.date);
    case SortKey::Text:
        return a.text < b.text ? -1 : (b.text < a.text ? 1 : 0);
    }
    return 0;
}

} // namespace

// Equality for change tracking. Null equals only null. Two numbers compare by value, so int 5
// equals double 5.0. If either side is a QDate, both sides are compared by their dateText.
// Everything else compares as text.
bool RowSet::sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    if (isNumber(a) && isNumber(b))
        return a.toDouble() == b.toDouble();
    if (a.metaType().id() == QMetaType::QDate || b.metaType().id() == QMetaType::QDate)
        return dateText(a) == dateText(b);
    return a.toString() == b.toString();
}

// Sorts a vector of positions, so each key is built once and each Row is moved once. stable_sort
// keeps tied rows in their previous order.
void RowSet::sortRows(int field, Qt::SortOrder order)
{
    std::vector<SortKey> keys;
    keys.reserve(m_rows.size());
    for (const Row &r : m_rows)
        keys.push_back(sortKeyOf(r.values[field]));
    std::vector<size_t> positions(m_rows.size());
    for (size_t i = 0; i < positions.size(); ++i)
        positions[i] = i;
    std::stable_sort(positions.begin(), positions.end(), [&](size_t x, size_t y) {
        const int c = compareKeys(keys[x], keys[y]);
        // Descending flips the test instead of reversing the result, so ties still keep their
        // previous order.
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    std::vector<Row> sorted;
    sorted.reserve(m_rows.size());
    for (size_t i : positions)
        sorted.push_back(std::move(m_rows[i]));
    m_rows = std::move(sorted);
}

// An unknown field name is ignored. The current row is followed by its uid. No row has uid 0,
// since m_nextUid starts at 1, so when there is no current row nothing matches and m_current stays
// -1.
void RowSet::sort(const QString &field, Qt::SortOrder order)
{
    const int f = fieldIndex(field);
    if (f < 0)
        return;
    const quint64 currentUid = m_current >= 0 ? m_rows[size_t(m_current)].uid : 0;
    sortRows(f, order);
    // Stores the field in its loaded spelling, not as the caller passed it.
    m_sortField = m_fields[f];
    m_sortOrder = order;
    emit reset();
    for (int i = 0; i < count(); ++i)
        if (m_rows[size_t(i)].uid == currentUid) {
            m_current = i;
            break;
        }
    emit currentChanged(m_current);
}

namespace {

// The value as the column stores it, or the refusal of a value it cannot hold alike on both
// engines: a number out of range (or text that is no number: PostgreSQL would read "NaN" from it),
// a whole number that is not one, a text with a NUL.
QVariant columnValue(const ColumnDef &col, const QString &label, const QVariant &v, Engine engine, QString *refusal)
{
    // Null passes through, so the column is left out of an insert or set to NULL by an update.
    if (v.isNull())
        return v;
    auto number = [&]() -> std::optional<double> {
        if (v.metaType().id() == QMetaType::QString || v.metaType().id() == QMetaType::QByteArray) {
            const QString text = v.toString();
            auto parsed = parseTypedNumber(text);
            if (!parsed) {
                *refusal = notANumberRefusal(label, text);
                return std::nullopt;
            }
            return *parsed;
        }
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok) {
            *refusal = notANumberRefusal(label, v.toString());
            return std::nullopt;
        }
        return d;
    };
    switch (col.type) {
    case ColType::Currency:
    case ColType::Double:
    case ColType::Long: {
        // Blank text in a number column means no value, not a refusal.
        if (v.metaType().id() == QMetaType::QString && v.toString().trimmed().isEmpty())
            return QVariant();
        const auto d = number();
        if (!d)
            return {};
        if (!isStorableNumber(*d)) {
            *refusal = numberRefusal(label, *d);
            return {};
        }
        // Only whole numbers within 32-bit range pass: 3.5 and 3000000000 are refused, while 7.0
        // becomes 7.
        if (col.type == ColType::Long) {
            // INTEGER is 32 bits on PostgreSQL.
            if (*d != std::trunc(*d) || std::fabs(*d) > 2147483647.0) {
                *refusal = notANumberRefusal(label, v.toString());
                return {};
            }
            return QVariant(qint64(*d));
        }
        // Money is rounded only for SQLite; other engines get the double as it is.
        if (col.type == ColType::Currency && engine == Engine::SQLite)
            return QVariant(roundMoney(*d));
        return QVariant(*d);
    }
    // A value toDate cannot read becomes null instead of a refusal.
    case ColType::Date: {
        const QDate d = toDate(v);
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case ColType::Bool:
        return QVariant(v.toBool());
    case ColType::Text:
    case ColType::Memo:
        if (!isStorableText(v.toString())) {
            *refusal = textRefusal(label);
            return {};
        }
        return v;
    // Other column types take the value unchanged.
    default:
        return v;
    }
}

} // namespace

// Checks the table and key first, then returns at once when nothing is pending. Otherwise deletes
// run first, then inserts and updates in row order. Any failure returns before tx.commit, with
// rows, flags and m_removed untouched, because only the afterCommit hook marks them stored.
Result<void> RowSet::applyUpdates(Database &db, const QString &table, const QString &key)
{
    const TableDef *def = findTable(table);
    Q_ASSERT_X(def, "RowSet::applyUpdates", qPrintable(table));
    if (!def)
        return makeError(QStringLiteral("保存失败，请检测数据库连接！"), QStringLiteral("unknown table ") + table);
    // The key names a column of the table (it is part of the statement's text, not a value).
    const ColumnDef *keyColumn = def->column(key);
    if (!keyColumn)
        return makeError(QStringLiteral("保存失败，请检测数据库连接！"),
                         QStringLiteral("%1 is no column of %2").arg(key, def->name));
    // When the set lacks the key field this is -1. loadedKey then gives null, and any removed or
    // changed loaded row fails the save.
    const int keyField = fieldIndex(key);
    if (!hasPendingChanges())
        return {};
    // Rows are found by the key they were loaded with: an edited key (a code
    // used as key) still finds its row, and the change is written.
    auto loadedKey = [keyField](const Row &row) { return keyField >= 0 ? row.original[keyField] : QVariant(); };
    // New rows learn the automatic F_ID the database gives them; any other key
    // is a value of the row and is written with it.
    const ColumnDef *idColumn = def->column(QStringLiteral("F_ID"));
    const bool automaticId = idColumn && idColumn->type == ColType::Auto;
    const int idField = fieldIndex(QStringLiteral("F_ID"));

    // A value no engine may be sent is refused naming its row and field (the caption a grid gave it).
    auto fieldLabel = [this](int field) {
        const QString caption = m_captions.value(m_fields[field].toLower());
        return caption.isEmpty() ? m_fields[field] : caption;
    };
    // The row number in the message is the row's position in m_rows plus one, taken from its
    // address, so it counts from 1 as a grid does.
    auto refuseRow = [this](const Row &row, const QString &refusal) -> Result<void> {
        const qsizetype at = &row - m_rows.data();
        return makeError(QStringLiteral("第 %1 行：").arg(at + 1) + refusal);
    };

    Transaction tx(db);
    if (!tx.ok())
        return tx.error();

    for (const auto &d : m_removed) {
        if (d.row.inserted)
            continue; // never stored
        const QVariant k = loadedKey(d.row);
        if (k.isNull()) // a delete that cannot find its row must not pass for saved
            return makeError(QStringLiteral("保存失败，请检测数据库连接！"),
                             QStringLiteral("a deleted row of %1 has no %2").arg(def->name, key));
        // Table and column names come from the table definition rather than the caller's text;
        // only the key value is bound.
        auto r = db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(def->name, keyColumn->name), {k});
        if (!r)
            return r.error();
    }

    // Maps a new row's uid to the F_ID the database generated, for the commit hook.
    std::unordered_map<quint64, qint64> newKeys;
    for (const auto &row : m_rows) {
        if (row.inserted) {
            QStringList cols, marks;
            QVariantList vals;
            // Only non-null values of columns the table has, and does not generate itself, are
            // sent. Fields from joins or from addField are passed over.
            for (int i = 0; i < fieldCount(); ++i) {
                if (row.values[i].isNull())
                    continue;
                const ColumnDef *col = def->column(m_fields[i]);
                if (!col || col->type == ColType::Auto)
                    continue;
                QString refusal;
                const QVariant v = columnValue(*col, fieldLabel(i), row.values[i], db.engine(), &refusal);
                if (!refusal.isEmpty())
                    return refuseRow(row, refusal);
                // A value that columnValue turns to null, such as blank text in a number column,
                // is left out, so the column default applies.
                if (v.isNull())
                    continue;
                cols << col->name;
                marks << QStringLiteral("?");
                vals << v;
            }
            // With no column to send, DEFAULT VALUES still creates the row.
            QString sql = cols.isEmpty()
                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(def->name)
                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(def->name, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
            if (automaticId) {
                auto id = db.insert(sql, vals);
                if (!id)
                    return id.error();
                newKeys[row.uid] = *id;
            } else if (auto r = db.exec(sql, vals); !r) {
                return r.error();
            }
        } else if (rowChanged(row)) {
            const QVariant k = loadedKey(row);
            if (k.isNull())
                return makeError(QStringLiteral("保存失败，请检测数据库连接！"),
                                 QStringLiteral("a changed row of %1 has no %2").arg(def->name, key));
            QStringList sets;
            QVariantList vals;
            for (int i = 0; i < fieldCount(); ++i) {
                if (sameValue(row.values[i], row.original[i]))
                    continue;
                const ColumnDef *col = def->column(m_fields[i]);
                if (!col || col->type == ColType::Auto)
                    continue;
                QString refusal;
                const QVariant v = columnValue(*col, fieldLabel(i), row.values[i], db.engine(), &refusal);
                if (!refusal.isEmpty())
                    return refuseRow(row, refusal);
                sets << col->name + QStringLiteral(" = ?");
                vals << v;
            }
            // Every difference may lie in fields the table lacks; then no statement is sent.
            if (sets.isEmpty())
                continue;
            vals << k;
            auto r = db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(def->name, sets.join(QLatin1Char(',')), keyColumn->name), vals);
            if (!r)
                return r.error();
        }
    }

    // The rows count as stored only once the outermost transaction commits.
    QPointer<RowSet> self(this);
    // The hook captures the generation and a QPointer, so it does nothing if the set was deleted
    // or reloaded before the commit.
    const quint64 generation = m_generation;
    db.afterCommit([self, generation, idField, newKeys = std::move(newKeys)]() {
        if (!self || self->m_generation != generation)
            return;
        // New rows take their generated F_ID when the set has that field. Every row's originals
        // become its values, so nothing is pending afterwards.
        for (auto &row : self->m_rows) {
            if (row.inserted) {
                auto it = newKeys.find(row.uid);
                if (it != newKeys.end() && idField >= 0)
                    row.values[idField] = it->second;
                row.inserted = false;
            }
            row.original = row.values;
        }
        self->m_removed.clear();
    });
    return tx.commit();
}

void RowSet::cancelUpdates()
{
    // The current row is remembered by uid, since restoring and dropping rows shifts positions.
    const quint64 currentUid = m_current >= 0 ? m_rows[size_t(m_current)].uid : 0;
    // Undo the removals, latest first, on the rows as they are now (new rows
    // included, since positions were taken with them), then drop the new rows.
    for (auto it = m_removed.rbegin(); it != m_removed.rend(); ++it) {
        // Out-of-range positions are clamped to the list's ends. Example: rows A B C D; remove B
        // (position 1) gives A C D; remove D (position 2) gives A C. Replaying latest first puts D
        // back at 2 (A C D), then B at 1 (A B C D).
        const size_t at = std::min(size_t(std::max(it->position, 0)), m_rows.size());
        m_rows.insert(m_rows.begin() + qsizetype(at), std::move(it->row));
    }
    m_removed.clear();
    // Drops new rows, including any new row that was just restored from m_removed.
    std::erase_if(m_rows, [](const Row &r) { return r.inserted; });
    for (auto &r : m_rows)
        r.values = r.original;
    // A sort since a removal makes its position stale, and reverted values may
    // sort elsewhere: the rows take the order the grid's title marker shows.
    if (const int f = fieldIndex(m_sortField); f >= 0)
        sortRows(f, m_sortOrder);
    // Falls back to row 0 when the remembered row was a new one and is gone.
    m_current = m_rows.empty() ? -1 : 0;
    for (int i = 0; i < count(); ++i)
        if (m_rows[size_t(i)].uid == currentUid)
            m_current = i;
    emit reset();
    emit currentChanged(m_current);
}

} // namespace tarvik
