/*
 * Decides what may be stored and reads what is typed. Numbers must be finite and below 10^11 after
 * rounding to four places, and text must contain no NUL and no unpaired surrogate. Typed text
 * loses its control characters, and typed numbers are read with full-width forms and grouping
 * commas allowed. The Chinese refusal messages name a field and show the offending value.
 * valueRefusal and fieldRefusal apply the same two storage checks, the first to a single bound
 * value and the second to a list of captioned fields.
 */
#include "data/valuerules.h"

#include "data/grid/displayformat.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringView>
#include <QVariant>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tarvik {

// std::isfinite rejects NaN and the infinities before the multiplication. At four places
// 99,999,999,999.9999 stays below the limit and passes.
bool isStorableNumber(double value)
{
    // Compared at the four places both engines keep: 99,999,999,999.99999 would be stored as 10^11.
    return std::isfinite(value) && std::fabs(std::round(value * 10000.0) / 10000.0) < kNumberLimit;
}

QString storableRangeText()
{
    return QStringLiteral("-99,999,999,999.9999 到 99,999,999,999.9999");
}

bool isStorableText(const QString &text)
{
    // isValidUtf16 fails on a surrogate half that has no partner.
    return !text.contains(QChar(0)) && QStringView(text).isValidUtf16();
}

namespace {

bool isControl(char16_t c)
{
    // Covers C0 (which includes tab, CR and LF), DEL and the C1 range; cleanTypedText decides
    // separately what happens to tab and line breaks.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Plain ASCII "[-+]digits[.digits]" (or ".digits"), the way nearly every number is typed or read
// from a file: what the full reading below would take unchanged.
bool isPlainDecimal(const QString &text)
{
    // "5.", ".5" and "+3" pass because at least one digit was seen, while "." and "-" fail. A
    // second point, an exponent, a comma or a space sends the text to the full reading.
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    bool digits = false, point = false;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9')
            digits = true;
        else if (c == u'.' && !point)
            point = true;
        else
            return false;
    }
    return digits;
}

} // namespace

CleanedText cleanTypedText(const QString &text, bool multiLine)
{
    CleanedText out;
    // Text without any control character comes back unchanged, with both flags false.
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return isControl(c.unicode()); })) {
        out.text = text;
        return out;
    }
    out.text.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (!isControl(c)) {
            out.text += text.at(i);
            continue;
        }
        const bool lineOrTab = c == u'\t' || c == u'\n' || c == u'\r';
        if (lineOrTab && multiLine) {
            out.text += text.at(i);
            continue;
        }
        // changed is set for any alteration, including a break turned into a space; removed is set
        // only for other control characters. For example, a one-line "a\r\nb" skips the \r because
        // \n follows, and turns the \n into a space, giving "a b" with changed true and removed
        // false.
        out.changed = true;
        if (lineOrTab) {
            // "\r\n" is one line break: one space.
            if (!(c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n'))
                out.text += QLatin1Char(' ');
        } else {
            out.removed = true;
        }
    }
    return out;
}

std::optional<double> parseTypedNumber(const QString &text)
{
    if (isPlainDecimal(text)) {
        // ASCII already: read from its bytes without a locale (the same correctly rounded double).
        char bytes[64];
        // std::from_chars refuses a leading '+', hence the skip. Text of 64 or more characters, an
        // out-of-range result or a partial read falls through to QLocale's C reading, and after
        // that to the full reading.
        if (text.size() < qsizetype(sizeof bytes)) {
            qsizetype n = 0;
            for (QChar c : text)
                bytes[n++] = char(c.unicode());
            const char *begin = bytes[0] == '+' ? bytes + 1 : bytes;
            double v = 0;
            const auto [end, error] = std::from_chars(begin, bytes + n, v);
            if (error == std::errc() && end == bytes + n)
                return v;
        }
        bool ok = false;
        const double v = QLocale::c().toDouble(text, &ok);
        if (ok)
            return v;
    }
    // Full-width digits, point and minus (a Chinese input method's) read as their ASCII forms.
    QString plain;
    plain.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c >= 0xFF10 && c <= 0xFF19)
            plain += QChar(u'0' + (c - 0xFF10));
        else if (c == 0xFF0E)
            plain += QLatin1Char('.');
        else if (c == 0xFF0D || c == 0x2212)
            plain += QLatin1Char('-');
        else if (c == 0xFF0B)
            plain += QLatin1Char('+');
        else if (c == u',' || ch.isSpace())
            continue;
        else
            plain += ch;
    }
    // Admits an exponent; "nan", "inf" and hexadecimal forms fail here and yield no value.
    static const QRegularExpression number(QStringLiteral(R"(^[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$)"));
    const QRegularExpressionMatch m = number.match(plain);
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(plain, &ok);
    if (ok)
        return v;
    // An exponent beyond a double's reach: a number all the same, far too large or next to nothing.
    const double sign = plain.startsWith(QLatin1Char('-')) ? -1.0 : 1.0;
    // Once the pattern has matched, a failed reading is taken as an exponent out of reach.
    // "1e-999" yields 0 (a negative zero for "-1e-999"), and "1e999" yields an infinity that
    // isStorableNumber refuses afterwards.
    return m.captured(2).startsWith(QStringLiteral("e-"), Qt::CaseInsensitive) ? 0.0 * sign : HUGE_VAL * sign;
}

namespace {

QString shownNumber(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("∞") : QStringLiteral("-∞");
    // Below 1e21 the value is shown with grouping and up to six decimals; above that it uses six
    // significant digits, e.g. 1e25 shows as "1e+25".
    if (std::fabs(value) < 1e21)
        return formatNumber(value, QStringLiteral(",0.######"));
    return QString::number(value, 'g', 6);
}

} // namespace

QString numberRefusal(const QString &field, const QString &typed)
{
    return QStringLiteral("“%1”的值“%2”超出范围，只能填写 %3 之间的数！").arg(field, typed, storableRangeText());
}

QString numberRefusal(const QString &field, double value)
{
    return numberRefusal(field, shownNumber(value));
}

QString notANumberRefusal(const QString &field, const QString &typed)
{
    return QStringLiteral("“%1”的值“%2”不是有效的数字，只能填写 %3 之间的数！").arg(field, typed, storableRangeText());
}

QString textRefusal(const QString &field)
{
    return QStringLiteral("“%1”中含有数据库无法保存的控制字符（如 NUL），请删除后再保存！").arg(field);
}

QString controlCharactersRemovedMessage(const QString &field)
{
    if (field.isEmpty())
        return QStringLiteral("输入的文字中含有无法保存的控制字符，已删除！");
    return QStringLiteral("“%1”中输入的文字含有无法保存的控制字符，已删除！").arg(field);
}

QString valueRefusal(const QVariant &value)
{
    // A null value always passes, and so does any type other than double, float or string.
    if (value.isNull())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double v = value.toDouble();
        if (!isStorableNumber(v))
            return QStringLiteral("数值“%1”超出范围，只能保存 %2 之间的数，操作未执行！")
                .arg(shownNumber(v), storableRangeText());
        return {};
    }
    case QMetaType::QString:
        if (!isStorableText(value.toString()))
            return QStringLiteral("文字中含有数据库无法保存的控制字符（如 NUL），操作未执行！");
        return {};
    default:
        return {};
    }
}

QString fieldRefusal(const QList<QPair<QString, QVariant>> &fields)
{
    // The first failing field is returned, so the order of the list decides which field is named.
    for (const auto &[field, value] : fields) {
        if (value.isNull())
            continue;
        const int type = value.metaType().id();
        if ((type == QMetaType::Double || type == QMetaType::Float) && !isStorableNumber(value.toDouble()))
            return numberRefusal(field, value.toDouble());
        if (type == QMetaType::QString && !isStorableText(value.toString()))
            return textRefusal(field);
    }
    return {};
}

QString plainCaption(const QString &caption)
{
    QString out;
    for (const QChar c : caption)
        if (!c.isSpace() && c != QChar(0xFF1A) && c != QLatin1Char(':'))
            out += c;
    return out;
}

} // namespace tarvik
