#include "master/numberbox.h"

#include "data/grid/displayformat.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

namespace tarvik {

NumberBox::NumberBox(QWidget *parent, int places, const QString &picture)
    : QDoubleSpinBox(parent), m_picture(picture.isEmpty() ? NumberBox::picture(0, places) : picture)
{
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setRange(-1e12, 1e12);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setDecimals(std::max(0, places));
}

QString NumberBox::picture(int minDecimals, int maxDecimals)
{
    minDecimals = std::max(0, minDecimals);
    maxDecimals = std::max(minDecimals, maxDecimals);
    if (maxDecimals == 0)
        return QStringLiteral(",0");
    return QStringLiteral(",0.") + QString(minDecimals, QLatin1Char('0'))
         + QString(maxDecimals - minDecimals, QLatin1Char('#'));
}

void NumberBox::setPlaces(int places)
{
    // Widening keeps the value; narrowing is for boxes whose column keeps fewer places.
    setDecimals(std::max(0, places));
}

void NumberBox::setDisplayFormat(const QString &picture)
{
    m_picture = picture;
    redraw();
}

void NumberBox::redraw()
{
    // setValue() with the value held redraws the text without changing or signalling anything.
    const QSignalBlocker block(this);
    setValue(value());
}

QString NumberBox::textFromValue(double v) const
{
    if (!m_editing)
        return formatNumber(v, m_picture);
    // Editing: every place held, no grouping, no trailing zeros.
    QString text = QLocale::c().toString(v, 'f', decimals());
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

namespace {
// The digits, sign and point of a box's text: grouping, currency signs and spaces removed.
QString plainNumber(const QString &text)
{
    QString plain;
    for (const QChar c : text)
        if (c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('.'))
            plain += c;
    return plain;
}
} // namespace

double NumberBox::valueFromText(const QString &text) const
{
    return QLocale::c().toDouble(plainNumber(text));
}

QValidator::State NumberBox::validate(QString &input, int &) const
{
    const QString plain = plainNumber(input);
    if (plain.isEmpty() || plain == QLatin1String("-") || plain == QLatin1String(".") || plain == QLatin1String("-."))
        return QValidator::Intermediate;
    bool ok = false;
    const double v = QLocale::c().toDouble(plain, &ok);
    if (!ok)
        return QValidator::Invalid;
    const qsizetype dot = plain.indexOf(QLatin1Char('.'));
    if (dot >= 0 && plain.size() - dot - 1 > decimals())
        return QValidator::Invalid;
    return (v >= minimum() && v <= maximum()) ? QValidator::Acceptable : QValidator::Invalid;
}

void NumberBox::focusInEvent(QFocusEvent *event)
{
    m_editing = true;
    redraw();
    QDoubleSpinBox::focusInEvent(event);
}

void NumberBox::focusOutEvent(QFocusEvent *event)
{
    QDoubleSpinBox::focusOutEvent(event); // takes what was typed
    m_editing = false;
    redraw();
}

void NumberBox::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    QString text = lineEdit()->displayText();
    int pos = 0;
    if (enter && validate(text, pos) == QValidator::Acceptable && valueFromText(text) == value()) {
        // The spin box signals every Enter as a change; totals computed from this box must not
        // be recomputed (and so overwrite a stored total) when nothing changed.
        {
            const QSignalBlocker block(this);
            QDoubleSpinBox::keyPressEvent(event);
        }
        emit editingFinished();
        return;
    }
    QDoubleSpinBox::keyPressEvent(event);
}

} // namespace tarvik
