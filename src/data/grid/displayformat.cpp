/*
 * Turns cell values into the text the grid shows. Numbers go through a picture of up to three
 * sections separated by ";" (positive, negative, zero), booleans become 是/否, dates become day or
 * date-time text, and anything else shows its own text. Numbers are rounded on decimal digit
 * strings: toDecimal takes the 15 significant digits and roundDecimal rounds them half away from
 * zero, so the binary error of a double never decides a digit. parseSection reads one section into
 * literals and digit counts, renderSection prints a magnitude with it, and formatNumber chooses
 * the section and the sign. roundHalfAway uses the same digit rounding but returns a double.
 */
#include "data/grid/displayformat.h"

#include "data/database.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

#include <cmath>
#include <cstdio>

namespace tarvik {

namespace {

// |value| as decimal digits: integer part and fraction part, from its 15
// significant digits (the precision a double holds), so 1.005 rounds as typed.
struct Decimal {
    QString intPart;  // no leading zeros; empty for 0
    QString fracPart; // digits after the point
};

// Example: 1.005 prints as "1.00500000000000e+00", giving the digits "100500000000000" and
// exponent 0. That puts one digit before the point, so intPart is "1" and fracPart is
// "00500000000000". For 0.05 the exponent is -2, so fracPart gets one leading zero and intPart
// stays empty.
Decimal toDecimal(double value)
{
    Decimal d;
    // The sign is dropped here; callers add it back. Zero, infinities and NaN give an empty
    // intPart and an empty fracPart.
    value = std::fabs(value);
    if (value == 0.0 || !std::isfinite(value))
        return d;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", value); // d.dddddddddddddde±XX
    const QString s = QString::fromLatin1(buf);
    const int e = s.indexOf(QLatin1Char('e'));
    QString digits = s.left(e);
    digits.remove(QLatin1Char('.'));
    const int exponent = s.mid(e + 1).toInt();
    const int point = exponent + 1; // digits before the decimal point
    if (point <= 0) {
        d.fracPart = QString(-point, QLatin1Char('0')) + digits;
    } else if (point >= digits.size()) {
        d.intPart = digits + QString(point - digits.size(), QLatin1Char('0'));
    } else {
        d.intPart = digits.left(point);
        d.fracPart = digits.mid(point);
    }
    // Only the branch where point >= digits.size() can leave leading zeros, and only for a value
    // whose digits are all zero.
    while (d.intPart.startsWith(QLatin1Char('0')))
        d.intPart.remove(0, 1);
    return d;
}

// Rounds half away from zero to `decimals` fraction digits (fracPart gets exactly that many).
void roundDecimal(Decimal &d, int decimals)
{
    // When there are fewer digits than wanted, the digits are padded with zeros, so fracPart
    // always ends with exactly `decimals` digits.
    if (d.fracPart.size() <= decimals) {
        d.fracPart += QString(decimals - d.fracPart.size(), QLatin1Char('0'));
        return;
    }
    const bool up = d.fracPart.at(decimals) >= QLatin1Char('5');
    d.fracPart.truncate(decimals);
    if (!up)
        return;
    // The carry runs across the integer and fraction digits as one string. Example: "9" and "996"
    // rounded to 2 decimals becomes "999", the carry turns it to "000", and a 1 is prepended to
    // give "1000". That splits into "10" and "00".
    QString all = d.intPart + d.fracPart;
    int i = all.size() - 1;
    for (; i >= 0; --i) {
        if (all[i] == QLatin1Char('9')) {
            all[i] = QLatin1Char('0');
        } else {
            all[i] = QChar(all[i].unicode() + 1);
            break;
        }
    }
    if (i < 0)
        all.prepend(QLatin1Char('1'));
    d.intPart = all.left(all.size() - decimals);
    d.fracPart = all.right(decimals);
    while (d.intPart.startsWith(QLatin1Char('0')))
        d.intPart.remove(0, 1);
}

// Empty parts count as zero, which covers the empty result toDecimal gives for 0.
bool isZero(const Decimal &d)
{
    for (QChar c : d.intPart)
        if (c != QLatin1Char('0'))
            return false;
    for (QChar c : d.fracPart)
        if (c != QLatin1Char('0'))
            return false;
    return true;
}

struct Section {
    QString prefix; // literals before the first digit placeholder
    QString suffix; // literals after it
    int intZeros = 0;
    int minDecimals = 0;
    int maxDecimals = 0;
    bool grouping = false;
    bool hasDigits = false;
};

// A "0" before the point sets the minimum count of integer digits, while "#" there adds nothing.
// After the point each placeholder raises maxDecimals, and a "0" pulls minDecimals up to its
// position, so "0.0#" gives 1 and 2, and "0.#0" gives 2 and 2. A comma anywhere turns on grouping.
// Any literal met after the first placeholder, quoted or not, goes to the suffix.
Section parseSection(const QString &s)
{
    Section sec;
    bool afterPoint = false;
    QChar quote;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (sec.hasDigits ? sec.suffix : sec.prefix) += c;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            sec.hasDigits = true;
            if (afterPoint) {
                ++sec.maxDecimals;
                if (c == QLatin1Char('0'))
                    sec.minDecimals = sec.maxDecimals;
            } else if (c == QLatin1Char('0')) {
                ++sec.intZeros;
            }
        } else if (c == QLatin1Char('.')) {
            if (!afterPoint)
                afterPoint = true;
            // a second point is ignored
        } else if (c == QLatin1Char(',')) {
            sec.grouping = true;
        } else {
            (sec.hasDigits ? sec.suffix : sec.prefix) += c;
        }
    }
    return sec;
}

QString renderSection(const Section &sec, double value)
{
    // A section without placeholders prints only its literals, whatever the value.
    if (!sec.hasDigits)
        return sec.prefix + sec.suffix;
    Decimal d = toDecimal(value);
    roundDecimal(d, sec.maxDecimals);
    QString intText = d.intPart;
    if (intText.size() < sec.intZeros)
        intText.prepend(QString(sec.intZeros - intText.size(), QLatin1Char('0')));
    // Commas are inserted from the right so the earlier positions stay valid: "1234567" gets a
    // comma at 4, then at 1, giving "1,234,567".
    if (sec.grouping && intText.size() > 3) {
        for (int i = intText.size() - 3; i > 0; i -= 3)
            intText.insert(i, QLatin1Char(','));
    }
    QString frac = d.fracPart;
    // Trailing zeros beyond minDecimals are dropped, and the point goes too when no fraction digit
    // is left. With "0.##", 2.5 shows as "2.5" and 2.0 shows as "2".
    while (frac.size() > sec.minDecimals && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    QString out = sec.prefix + intText;
    if (!frac.isEmpty())
        out += QLatin1Char('.') + frac;
    return out + sec.suffix;
}

QString generalNumber(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toString();
    default: {
        const double d = v.toDouble();
        // This also catches -0.0, which compares equal to 0.0.
        if (d == 0.0)
            return QStringLiteral("0");
        return QString::number(d, 'g', 15);
    }
    }
}

// Only text that is wholly a day date or a date-time ("yyyy-MM-dd", then
// optionally " hh:mm", ":ss" and fractions, or "T" for the blank): a remark
// such as "2024-05-06 到货" is text, and stays whole wherever it goes.
bool looksLikeDateText(const QString &s)
{
    static const QRegularExpression dateTime(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}(?:[ T]\\d{2}:\\d{2}(?::\\d{2}(?:\\.\\d{1,9})?)?)?$"));
    // The length and position checks run before the regex. 29 is "yyyy-MM-dd hh:mm:ss" plus a
    // point and nine fraction digits.
    return s.size() >= 10 && s.size() <= 29 && s.at(4) == QLatin1Char('-') && dateTime.match(s).hasMatch();
}

} // namespace

// Splits on ";" only outside quotes and keeps the quote characters so parseSection still sees
// them. The result always has at least one element, which is "" for an empty picture.
QStringList pictureSections(const QString &picture)
{
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : picture) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    out << cur;
    return out;
}

QString formatNumber(double value, const QString &picture)
{
    if (!std::isfinite(value))
        return QString::number(value);
    if (picture.isEmpty())
        return generalNumber(QVariant(value));
    const QStringList sections = pictureSections(picture);
    const Section positive = parseSection(sections[0]);

    // Which section applies is decided on the value as the positive section rounds it.
    Decimal rounded = toDecimal(value);
    roundDecimal(rounded, positive.maxDecimals);
    // With "0.00", -0.004 rounds to zero and takes the zero path, so it never shows as "-0.00".
    // This path is taken only when the positive section has placeholders.
    if (positive.hasDigits && isZero(rounded)) {
        if (sections.size() > 2 && !sections[2].isEmpty())
            return renderSection(parseSection(sections[2]), 0.0);
        return renderSection(positive, 0.0);
    }
    if (value < 0) {
        if (sections.size() > 1 && !sections[1].isEmpty())
            return renderSection(parseSection(sections[1]), -value);
        // A missing or empty negative section falls back to the positive one with "-" in front.
        return QLatin1Char('-') + renderSection(positive, -value);
    }
    return renderSection(positive, value);
}

// Only the first (positive) section is read.
PictureDigits pictureDigits(const QString &picture)
{
    const Section s = parseSection(pictureSections(picture).value(0));
    return {s.minDecimals, s.maxDecimals, s.grouping, s.hasDigits};
}

// The rounded digits are rebuilt as text and parsed back, and a negative decimals count is treated
// as 0. Example: 2.675 to 2 decimals gives "2.68" and so 2.68, although the nearest double to
// 2.675 lies just below it.
double roundHalfAway(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    Decimal d = toDecimal(value);
    roundDecimal(d, std::max(decimals, 0));
    QString text = (d.intPart.isEmpty() ? QStringLiteral("0") : d.intPart);
    if (!d.fracPart.isEmpty())
        text += QLatin1Char('.') + d.fracPart;
    const double r = text.toDouble();
    return value < 0 ? -r : r;
}

// Bool and numeric text are not counted as numbers.
bool isNumericValue(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isDateValue(const QVariant &v)
{
    const int t = v.metaType().id();
    if (t == QMetaType::QDate || t == QMetaType::QDateTime)
        return true;
    return t == QMetaType::QString && looksLikeDateText(v.toString());
}

// Date types that isSentinelDate accepts show empty. A QDateTime at exactly midnight shows as a
// day through dateText. Text that is wholly a date is compared as a string on its first 10
// characters; fixed-width yyyy-MM-dd orders the same way the dates do. Other text goes through the
// picture only when, once trimmed, it parses as a number.
QString formatDisplay(const QVariant &value, const QString &picture)
{
    if (!value.isValid() || value.isNull())
        return {};
    const int t = value.metaType().id();
    if (t == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    if (isNumericValue(value))
        return picture.isEmpty() ? generalNumber(value) : formatNumber(value.toDouble(), picture);
    if (t == QMetaType::QDate || t == QMetaType::QDateTime) {
        if (isSentinelDate(value))
            return {};
        if (t == QMetaType::QDateTime) {
            const QDateTime dt = value.toDateTime();
            if (dt.time() != QTime(0, 0))
                return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        }
        return dateText(value);
    }
    const QString text = value.toString();
    if (looksLikeDateText(text)) {
        // Absent dates are stored as "1900-08-14" and shown empty.
        if (text.left(10) < QLatin1String("1901-08-14"))
            return {};
        return text;
    }
    if (!picture.isEmpty()) {
        bool ok = false;
        const double d = text.trimmed().toDouble(&ok);
        if (ok)
            return formatNumber(d, picture);
    }
    return text;
}

} // namespace tarvik
