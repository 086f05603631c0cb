#pragma once

#include "data/database.h"
#include "data/rowsource.h"

#include <QHash>
#include <QSet>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <vector>

namespace tarvik {

// Rows read from one statement and held in memory. Edits, appends and deletes
// stay pending until applyUpdates writes them in one transaction (or
// cancelUpdates drops them). A write that fails leaves every row and every
// pending change as it was, so the next write stores exactly what is shown.
class RowSet : public RowSource {
    Q_OBJECT
public:
    explicit RowSet(QObject *parent = nullptr);

    Result<void> open(Database &db, const QString &sql, const QVariantList &params = {});
    Result<void> open(Database &db, const QString &sql, const QVariantMap &params);
    // Re-runs the last statement; the current row moves to the row with the same key when there is one.
    Result<void> reopen(Database &db);
    void setFields(const QStringList &fields); // an empty in-memory set
    void close();
    bool isOpen() const override { return m_open; }
    QString sql() const { return m_sql; }

    int fieldCount() const override { return int(m_fields.size()); }
    QString fieldName(int field) const override { return m_fields.value(field); }
    const QStringList &fieldNames() const { return m_fields; }
    int fieldIndex(const QString &name) const override; // case-insensitive, -1 when absent
    bool hasField(const QString &name) const { return fieldIndex(name) >= 0; }
    int addField(const QString &name); // an extra field, null in every row
    // A field the statement declares a number (known without any row).
    bool isNumericField(int field) const override;
    // The name a message gives a field ("数量" for F_Amount); grids set their column titles.
    void setFieldCaption(const QString &field, const QString &caption) override;
    QString fieldCaption(int field) const; // the caption set for it, else its name

    int count() const override { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }

    QVariant value(int row, int field) const override;
    QVariant value(int row, const QString &field) const { return value(row, fieldIndex(field)); }
    QVariant value(const QString &field) const { return value(m_current, fieldIndex(field)); }
    QString text(int row, const QString &field) const { return value(row, field).toString(); }
    QString text(const QString &field) const { return value(field).toString(); }
    QVariantMap rowMap(int row) const;
    // A new row, or one whose value in one of `fields` differs from what it was loaded with (fields
    // the set lacks are passed over).
    bool changedSinceLoaded(int row, const QStringList &fields) const;

    void setValue(int row, int field, const QVariant &v);
    void setValue(int row, const QString &field, const QVariant &v);
    void setValue(const QString &field, const QVariant &v) { setValue(m_current, field, v); }

    int append(); // a new empty row, made current
    int appendRow(const QVariantMap &values);
    void remove(int row);
    bool isNew(int row) const;
    bool isModified(int row) const;
    bool hasPendingChanges() const;

    int current() const override { return m_current; }
    void setCurrent(int row) override;
    bool locate(const QString &field, const QVariant &value); // exact match on the value's text

    void sort(const QString &field, Qt::SortOrder order) override;
    QString sortField() const override { return m_sortField; }
    Qt::SortOrder sortOrder() const override { return m_sortOrder; }
    double sum(int field) const override;
    std::unique_ptr<RowCursor> cursor() const override;

    // Writes pending changes to `table` (only its own columns), keyed by `key`
    // (changed and deleted rows are found by the key they were loaded with; a
    // row without one fails the save). New rows keep a key they carry unless it
    // is the automatic F_ID, which they learn from the database.
    // Joins an open transaction: the rows count as stored once it commits.
    Result<void> applyUpdates(Database &db, const QString &table, const QString &key = QStringLiteral("F_ID"));
    // Drops every pending change: edited rows get their loaded values back, new
    // rows go, removed rows return to their places (in the current sort order).
    void cancelUpdates();

    static bool sameValue(const QVariant &a, const QVariant &b);

private:
    struct Row {
        QVector<QVariant> values;
        QVector<QVariant> original;
        bool inserted = false;
        quint64 uid = 0;
    };
    struct Removed {
        int position;
        Row row;
    };

    Result<void> load(QSqlQuery &q);
    void rebuildIndex();
    void sortRows(int field, Qt::SortOrder order);
    bool rowChanged(const Row &r) const;

    bool m_open = false;
    QString m_sql;
    QVariantList m_params;
    QVariantMap m_named;
    bool m_useNamed = false;
    QStringList m_fields;
    QHash<QString, int> m_index;
    QHash<QString, QString> m_captions; // lower-case field -> caption
    QSet<int> m_numeric;
    std::vector<Row> m_rows;
    std::vector<Removed> m_removed;
    int m_current = -1;
    quint64 m_nextUid = 1;
    quint64 m_generation = 0; // bumped when the rows are replaced, so late commit hooks leave new rows alone
    QString m_sortField;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

} // namespace tarvik
