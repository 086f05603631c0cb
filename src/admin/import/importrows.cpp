/*
 * Turns one preview row into values typed for the target table's columns. typedFields matches
 * preview fields to table columns once per import. typedValues then parses each row into a list in
 * that same order and wraps it in TypedValues, which answers by lowercase column name through the
 * shared positions hash. typedRow flattens that into a map. TypedFields::slot adds places that
 * have no preview field, for values set later; typedValues leaves those null. A TypedValues keeps
 * only a pointer to its TypedFields, which must therefore outlive it.
 */
#include "admin/import/importrows.h"

#include "data/rowset.h"
#include "data/schema.h"
#include "data/valuerules.h"

#include <QRegularExpression>

namespace tarvik::admin {

QString rowName(int row)
{
    // Rows are counted from 0 but named from 1: row 2 is named as the third row.
    return QStringLiteral("第%1行").arg(row + 1);
}

std::optional<QDate> parseImportDate(const QString &input)
{
    // Accepts a four-digit year, then a month and day of one or two digits. Each separator is -,
    // /, . or the year or month mark, with optional blanks, and an optional day mark may follow. A
    // trailing time after blanks or T is matched and then ignored. The compact form is exactly
    // eight digits, read as yyyyMMdd.
    static const QRegularExpression separated(
        QStringLiteral("^(\\d{4})\\s*[-/.年]\\s*(\\d{1,2})\\s*[-/.月]\\s*(\\d{1,2})\\s*日?(?:[\\sT]+\\d{1,2}:\\d{2}(?::\\d{2}(?:\\.\\d+)?)?)?$"));
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    const QString text = input.trimmed();
    QRegularExpressionMatch m = separated.match(text);
    if (!m.hasMatch())
        m = compact.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // The patterns only check the shape; QDate rejects impossible days, so "2026-02-30" or
    // "20261301" give nullopt.
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid())
        return std::nullopt;
    return d;
}

TypedFields typedFields(const RowSet &preview, const TableDef &table)
{
    TypedFields fields;
    for (int f = 0; f < preview.fieldCount(); ++f)
        if (const ColumnDef *column = table.column(preview.fieldName(f))) {
            fields.positions.insert(column->name.toLower(), int(fields.list.size()));
            fields.list.append({f, column, column->name.toLower()});
        }
    return fields;
}

Result<QVariantMap> typedRow(const RowSet &preview, int row, const TableDef &table, RowRefusal *refusal)
{
    return typedRow(preview, row, typedFields(preview, table), refusal);
}

int TypedFields::slot(const QString &key)
{
    // An existing key returns its place, so asking twice for the same column never adds a second
    // entry. A new key gets index -1 and no column, and typedValues skips it.
    if (const auto it = positions.constFind(key); it != positions.cend())
        return *it;
    positions.insert(key, int(list.size()));
    list.append({-1, nullptr, key});
    return int(list.size()) - 1;
}

Result<QVariantMap> typedRow(const RowSet &preview, int row, const TypedFields &fields, RowRefusal *refusal)
{
    auto values = typedValues(preview, row, fields, refusal);
    if (!values)
        return values.error();
    QVariantMap map;
    // Values that stayed invalid (slots never set, Bool and Auto columns) are left out of the map.
    // An empty date is a null QDate, which is still a valid QVariant, so it stays in the map.
    for (const TypedFields::Field &field : fields.list)
        if (const QVariant v = values->value(field.key); v.isValid())
            map.insert(field.key, v);
    return map;
}

QVariant TypedValues::value(const QString &key) const
{
    // m_extra only ever holds keys that positions lacks, because set() routes every other key into
    // m_values. So checking it first cannot hide a placed value.
    if (!m_extra.isEmpty())
        if (const auto it = m_extra.constFind(key); it != m_extra.cend())
            return *it;
    // A default-constructed TypedValues has no fields and answers null for every key.
    const int at = m_fields ? m_fields->positions.value(key, -1) : -1;
    return at < 0 ? QVariant() : m_values.at(at);
}

void TypedValues::set(const QString &key, const QVariant &value)
{
    if (const int at = m_fields ? m_fields->positions.value(key, -1) : -1; at >= 0)
        m_values[at] = value;
    else
        m_extra.insert(key, value);
}

Result<TypedValues> typedValues(const RowSet &preview, int row, const TypedFields &fields, RowRefusal *refusal)
{
    // values starts with one invalid entry per field. at is incremented before any continue, so it
    // stays in step with list even for slots that are skipped.
    QVariantList values(fields.list.size());
    qsizetype at = -1;
    for (const TypedFields::Field &field : fields.list) {
        ++at;
        const ColumnDef *column = field.column;
        if (!column)
            continue; // a slot for a value the import sets itself
        const QString text = preview.value(row, field.index).toString();
        // Records the row and column name in refusal when one is given, and builds the error
        // prefixed with the row's name. The first bad cell thus ends the whole row.
        auto refuse = [&](const QString &message) -> Error {
            if (refusal)
                *refusal = {row, column->name};
            return makeError(rowName(row) + QStringLiteral("：") + message);
        };
        // The column's name as the preview shows it (only a refusal needs it).
        const auto shown = [&] { return preview.fieldCaption(field.index); };
        switch (column->type) {
        case ColType::Text:
        case ColType::Memo: {
            const CleanedText cleaned = cleanTypedText(text, column->type == ColType::Memo);
            if (!isStorableText(cleaned.text))
                return refuse(textRefusal(shown()));
            // Text is cleaned first, keeping line breaks only for Memo, then checked for
            // storability, and only then trimmed.
            values[at] = cleaned.text.trimmed();
            break;
        }
        case ColType::Long:
        case ColType::Double:
        case ColType::Currency: {
            // A blank numeric cell becomes 0.0, even for a Long column. A parse failure and an
            // out-of-range value are refused with different messages.
            if (text.trimmed().isEmpty()) {
                values[at] = 0.0;
                break;
            }
            const auto number = parseTypedNumber(text);
            if (!number)
                return refuse(notANumberRefusal(shown(), text.trimmed()));
            if (!isStorableNumber(*number))
                return refuse(numberRefusal(shown(), text.trimmed()));
            values[at] = *number;
            break;
        }
        case ColType::Date: {
            if (text.trimmed().isEmpty()) {
                // A blank date cell stores a null QDate rather than leaving the value invalid.
                values[at] = QDate();
                break;
            }
            const auto date = parseImportDate(text);
            if (!date)
                return refuse(QStringLiteral("“%1”的值“%2”不是有效的日期，请写成 yyyy-MM-dd 的样子！").arg(shown(), text.trimmed()));
            values[at] = *date;
            break;
        }
        case ColType::Bool:
        // Bool and Auto columns take nothing from the preview, so their values stay invalid.
        case ColType::Auto:
            break;
        }
    }
    return TypedValues(fields, std::move(values));
}

} // namespace tarvik::admin
