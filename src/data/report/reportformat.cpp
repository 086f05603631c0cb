/*
 * Turns field values into report text and numbers. fieldKindOf decides whether a value is a date,
 * yes/no, number or text, using the value's runtime type together with every schema type its
 * column name has. reportDisplayText and reportRawText then format each kind. Numbers go through
 * formatNumberPicture, which falls back to shortestText when the picture is blank, and
 * reportNumber recovers a double from numeric or textual values. The schema type map is built
 * once, on first use, and then shared by every call.
 */
#include "data/report/reportformat.h"

#include "data/database.h"
#include "data/grid/displayformat.h"
#include "data/schema.h"
#include "data/session.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QLocale>

#include <cmath>

namespace tarvik {

namespace {

// Gives the shortest round-trip text in fixed notation. QString::number ignores the locale, so the
// decimal point is always "." with no grouping. A negative zero such as -0.0 would print as "-0"
// and is turned into "0".
QString shortestText(double v)
{
    QString s = QString::number(v, 'f', QLocale::FloatingPointShortest);
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

// Every type a column name has anywhere in the schema (a name may mean
// different things in different tables: OperList.F_price is a right, DepotD.F_price money).
const QHash<QString, QSet<ColType>> &columnTypes()
{
    // The static initialiser runs once and reads all schema tables. Keys are lowercased so a
    // column name in any case finds its entry. A name typed differently in two tables keeps both
    // types in its set.
    static const QHash<QString, QSet<ColType>> types = [] {
        QHash<QString, QSet<ColType>> t;
        for (const TableDef &table : schemaTables())
            for (const ColumnDef &c : table.columns)
                t[c.name.toLower()].insert(c.type);
        return t;
    }();
    return types;
}

// Only these integer and floating types count as numbers. QString, Bool and date values give
// false, so fieldKindOf handles text that holds digits separately.
bool isNumericType(int id)
{
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

} // namespace

QString formatNumberPicture(double value, const QString &picture)
{
    // NaN and infinities print as 0, never as "nan" or "inf".
    if (!std::isfinite(value))
        value = 0;
    // A picture made only of spaces counts as empty.
    if (picture.trimmed().isEmpty())
        return shortestText(value);
    return formatNumber(value, picture);
}

FieldKind fieldKindOf(const QString &field, const QVariant &value)
{
    // Real date and bool values are settled by their runtime type, with no schema lookup.
    const int id = value.metaType().id();
    if (id == QMetaType::QDate || id == QMetaType::QDateTime)
        return FieldKind::Date;
    if (id == QMetaType::Bool)
        return FieldKind::Bool;
    // A column name unknown to the schema gives an empty set, so below only the value's own type
    // decides.
    const QSet<ColType> types = columnTypes().value(field.toLower());
    const bool numericValue = isNumericType(id);
    const bool textValue = id == QMetaType::QString;
    // A name is yes/no only when Bool is its sole type across all tables. A name that is also
    // numeric elsewhere gives a set of size 2 and stays a number.
    if (types.size() == 1 && types.contains(ColType::Bool) && (numericValue || value.isNull()))
        return FieldKind::Bool; // SQLite gives yes/no as 0 and 1
    if (types.contains(ColType::Date) && !numericValue) {
        // A text value in a date column is a date only when it starts with four digits, hyphen,
        // two digits, hyphen, two digits.
        static const QRegularExpression day(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}"));
        if (value.isNull() || (textValue && day.match(value.toString()).hasMatch()))
            return FieldKind::Date;
    }
    if (numericValue)
        return FieldKind::Number;
    const bool numericColumn = types.contains(ColType::Double) || types.contains(ColType::Currency)
        || types.contains(ColType::Long) || types.contains(ColType::Auto);
    if (numericColumn && value.isNull())
        return FieldKind::Number;
    // Text in a numeric column is a number only if the trimmed text parses whole as a double: "
    // 12.5 " gives Number, "12a" gives Text.
    if (numericColumn && textValue) {
        bool ok = false;
        value.toString().trimmed().toDouble(&ok);
        if (ok)
            return FieldKind::Number; // NUMERIC read back as text
    }
    return FieldKind::Text;
}

QString defaultPictureFor(const QString &field)
{
    // Later matches overwrite earlier ones, so "amount" beats the totals, which beat "_price",
    // which beats "_rate". For example, "amount_price" first takes PriceFormat and ends with
    // AmountFormat. A name matching none of these gives an empty picture, which prints as shortest
    // text.
    const SystemOptions &o = systemOptions();
    const QString f = field.toLower();
    QString picture;
    if (f.contains(QLatin1String("_rate")))
        picture = o.AmountFormat;
    if (f.contains(QLatin1String("_price")))
        picture = o.PriceFormat;
    if (f.contains(QLatin1String("totalprice")) || f.contains(QLatin1String("cbprice")))
        picture = o.TotalFormat;
    if (f.contains(QLatin1String("amount")))
        picture = o.AmountFormat;
    return picture;
}

double reportNumber(const QVariant &value)
{
    if (value.isNull())
        return 0;
    bool ok = false;
    // When the direct conversion fails or gives a non-finite value, the trimmed text form is
    // parsed again. Any remaining failure, infinity or NaN gives 0.
    const double d = value.toDouble(&ok);
    if (ok && std::isfinite(d))
        return d;
    const double t = value.toString().trimmed().toDouble(&ok);
    return ok && std::isfinite(t) ? t : 0;
}

QString reportDisplayText(const QString &field, const QVariant &value, const QString &picture)
{
    // Null prints nothing for every kind, before any kind is worked out.
    if (value.isNull())
        return {};
    switch (fieldKindOf(field, value)) {
    case FieldKind::Date:
        // Dates that isSentinelDate flags print empty, so absent dates leave a blank cell.
        return isSentinelDate(value) ? QString() : dateText(value);
    case FieldKind::Bool:
        return value.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    case FieldKind::Number: {
        if (value.metaType().id() == QMetaType::QString && value.toString().trimmed().isEmpty())
            return {};
        // A picture from the caller wins; otherwise the name-based default is used, which may
        // itself be empty and then gives shortest text.
        return formatNumberPicture(reportNumber(value), picture.isEmpty() ? defaultPictureFor(field) : picture);
    }
    case FieldKind::Text:
        break;
    }
    if (!picture.isEmpty() && isNumericType(value.metaType().id()))
        return formatNumberPicture(reportNumber(value), picture);
    return value.toString();
}

QString reportRawText(const QString &field, const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (fieldKindOf(field, value)) {
    case FieldKind::Date:
        // Unlike the display text, sentinel dates are not blanked here and keep their date text.
        return dateText(value);
    case FieldKind::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case FieldKind::Number:
        if (value.metaType().id() == QMetaType::QString && value.toString().trimmed().isEmpty())
            return {};
        return shortestText(reportNumber(value));
    case FieldKind::Text:
        break;
    }
    return value.toString();
}

} // namespace tarvik
