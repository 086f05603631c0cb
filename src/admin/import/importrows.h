#pragma once

#include "data/result.h"

#include <QDate>
#include <QHash>
#include <QVariantMap>

#include <optional>

namespace tarvik {
class RowSet;
struct ColumnDef;
struct TableDef;
}

namespace tarvik::admin {

// Where a preview row was refused: the row (from 0) and its field, for the wizard to show.
struct RowRefusal {
    int row = -1;
    QString field;
};

// "第3行" for row 2: rows are named as the preview grid numbers them.
QString rowName(int row);

// A date as spreadsheets and people write it: "2026-03-15", "2026/3/15", "2026.3.15",
// "20260315" or "2026年3月15日", with or without a time of day after it.
std::optional<QDate> parseImportDate(const QString &text);

// The values of one preview row as the target table's columns take them: texts without the
// control characters a typed text loses (line breaks kept in remarks), numbers (an empty cell
// is 0) finite and within the stored range, dates (an empty cell is no date). The first value
// that cannot be taken refuses the row with a message naming the row, the column and the value;
// `refusal` is told the field. Keys are the table's column names in lower case.
Result<QVariantMap> typedRow(const RowSet &preview, int row, const TableDef &table, RowRefusal *refusal = nullptr);

// The preview's fields the table has, found once for every row of an import.
struct TypedFields {
    struct Field {
        int index;                // in the preview
        const ColumnDef *column;  // of the table
        QString key;              // the column's name in lower case
    };
    QList<Field> list;
    QHash<QString, int> positions; // key -> its place in `list`

    // The place of a column in the values of a row, given one (without a value from the preview)
    // when the preview lacks it: for values an import sets itself.
    int slot(const QString &key);
};
TypedFields typedFields(const RowSet &preview, const TableDef &table);
Result<QVariantMap> typedRow(const RowSet &preview, int row, const TypedFields &fields, RowRefusal *refusal = nullptr);

// One preview row's values as typedRow() takes them, kept in the order of the fields (no map per
// row): what an import of many rows reads them through.
class TypedValues {
public:
    TypedValues() = default;
    TypedValues(const TypedFields &fields, QVariantList values) : m_fields(&fields), m_values(std::move(values)) {}
    // The value of a column by its name in lower case; null when the preview lacks it.
    QVariant value(const QString &key) const;
    // The value at a place of TypedFields (its positions, or slot()).
    const QVariant &at(int position) const { return m_values.at(position); }
    // Sets a column's value, also one the preview lacks.
    void set(const QString &key, const QVariant &value);
    void set(int position, const QVariant &value) { m_values[position] = value; }

private:
    const TypedFields *m_fields = nullptr;
    QVariantList m_values;
    QVariantMap m_extra; // columns the preview lacks, given a value
};
Result<TypedValues> typedValues(const RowSet &preview, int row, const TypedFields &fields, RowRefusal *refusal = nullptr);

} // namespace tarvik::admin
