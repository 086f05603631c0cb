#include "admin/import/importrows.h"

#include "data/rowset.h"
#include "data/schema.h"
#include "data/valuerules.h"

#include <QRegularExpression>

namespace tarvik::admin {

QString rowName(int row)
{
    return QStringLiteral("第%1行").arg(row + 1);
}

std::optional<QDate> parseImportDate(const QString &input)
{
    static const QRegularExpression separated(
        QStringLiteral("^(\\d{4})\\s*[-/.年]\\s*(\\d{1,2})\\s*[-/.月]\\s*(\\d{1,2})\\s*日?(?:[\\sT]+\\d{1,2}:\\d{2}(?::\\d{2}(?:\\.\\d+)?)?)?$"));
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    const QString text = input.trimmed();
    QRegularExpressionMatch m = separated.match(text);
    if (!m.hasMatch())
        m = compact.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid())
        return std::nullopt;
    return d;
}

TypedFields typedFields(const RowSet &preview, const TableDef &table)
{
    TypedFields fields;
    for (int f = 0; f < preview.fieldCount(); ++f)
        if (const ColumnDef *column = table.column(preview.fieldName(f)))
            fields.list.append({f, column, column->name.toLower()});
    return fields;
}

Result<QVariantMap> typedRow(const RowSet &preview, int row, const TableDef &table, RowRefusal *refusal)
{
    return typedRow(preview, row, typedFields(preview, table), refusal);
}

Result<QVariantMap> typedRow(const RowSet &preview, int row, const TypedFields &fields, RowRefusal *refusal)
{
    QVariantMap values;
    for (const TypedFields::Field &field : fields.list) {
        const ColumnDef *column = field.column;
        const QString text = preview.value(row, field.index).toString();
        auto refuse = [&](const QString &message) -> Error {
            if (refusal)
                *refusal = {row, column->name};
            return makeError(rowName(row) + QStringLiteral("：") + message);
        };
        const QString &key = field.key;
        // The column's name as the preview shows it (only a refusal needs it).
        const auto shown = [&] { return preview.fieldCaption(field.index); };
        switch (column->type) {
        case ColType::Text:
        case ColType::Memo: {
            const CleanedText cleaned = cleanTypedText(text, column->type == ColType::Memo);
            if (!isStorableText(cleaned.text))
                return refuse(textRefusal(shown()));
            values.insert(key, cleaned.text.trimmed());
            break;
        }
        case ColType::Long:
        case ColType::Double:
        case ColType::Currency: {
            if (text.trimmed().isEmpty()) {
                values.insert(key, 0.0);
                break;
            }
            const auto number = parseTypedNumber(text);
            if (!number)
                return refuse(notANumberRefusal(shown(), text.trimmed()));
            if (!isStorableNumber(*number))
                return refuse(numberRefusal(shown(), text.trimmed()));
            values.insert(key, *number);
            break;
        }
        case ColType::Date: {
            if (text.trimmed().isEmpty()) {
                values.insert(key, QDate());
                break;
            }
            const auto date = parseImportDate(text);
            if (!date)
                return refuse(QStringLiteral("“%1”的值“%2”不是有效的日期，请写成 yyyy-MM-dd 的样子！").arg(shown(), text.trimmed()));
            values.insert(key, *date);
            break;
        }
        case ColType::Bool:
        case ColType::Auto:
            break;
        }
    }
    return values;
}

} // namespace tarvik::admin
