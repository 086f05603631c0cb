#include "master/numberbox.h"

#include "data/grid/displayformat.h"
#include "data/prompts.h"
#include "data/valuerules.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>

namespace tarvik {

NumberBox::NumberBox(QWidget *parent, int places, const QString &picture)
    : QDoubleSpinBox(parent), m_picture(picture.isEmpty() ? NumberBox::picture(0, places) : picture)
{
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    // Wide enough that a computed value (price × quantity) is held as it is, not cut at a bound;
    // what is typed is held to the stored range by validate().
    setRange(-1e30, 1e30);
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

// What is typed, without the currency signs a picture shows.
QString typedNumber(const QString &text)
{
    QString t = text;
    t.remove(QChar(0xFFE5)).remove(QChar(0x00A5)).remove(QLatin1Char('$'));
    return t.trimmed();
}

} // namespace

double NumberBox::valueFromText(const QString &text) const
{
    if (const auto typed = parseTypedNumber(typedNumber(text)))
        return *typed;
    return QLocale::c().toDouble(plainNumber(text));
}

QValidator::State NumberBox::validate(QString &input, int &) const
{
    if (!m_editing) {
        // The text drawn by the picture (literals included) while the box is not being edited.
        const QString plain = plainNumber(input);
        bool ok = false;
        QLocale::c().toDouble(plain, &ok);
        return ok ? QValidator::Acceptable : QValidator::Intermediate;
    }
    // Typing: a number in the making. Letters other than an exponent's "e" are never taken, so "nan"
    // and "inf" cannot be typed; grouping commas and blanks are ignored.
    QString typed = typedNumber(input);
    typed.remove(QLatin1Char(',')).remove(QLatin1Char(' '));
    static const QRegularExpression partial(QStringLiteral(R"(^[-+]?\d*\.?\d*([eE][-+]?\d*)?$)"));
    if (!partial.match(typed).hasMatch())
        return QValidator::Invalid;
    const qsizetype dot = typed.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        qsizetype end = typed.indexOf(QLatin1Char('e'), dot, Qt::CaseInsensitive);
        if (end < 0)
            end = typed.size();
        if (end - dot - 1 > decimals())
            return QValidator::Invalid;
    }
    const auto number = parseTypedNumber(typed);
    if (!number)
        return QValidator::Intermediate;
    // Beyond the stored range: kept in the box so the refusal can name it; the box keeps its value.
    return isStorableNumber(*number) ? QValidator::Acceptable : QValidator::Intermediate;
}

QString NumberBox::typedRefusal() const
{
    // Only what was typed and not yet taken: a box showing its own value (a computed total it
    // has the focus of) has nothing pending, and its value is judged as a value.
    if (!m_editing || lineEdit()->text() == textFromValue(value()))
        return {};
    const QString text = typedNumber(lineEdit()->text());
    const auto number = parseTypedNumber(text);
    if (!number || isStorableNumber(*number))
        return {};
    return numberRefusal(caption(), text);
}

QString NumberBox::caption() const
{
    if (!m_caption.isEmpty())
        return m_caption;
    if (const QWidget *w = window())
        for (const QLabel *label : w->findChildren<QLabel *>())
            if (label->buddy() == this && !plainCaption(label->text()).isEmpty())
                return plainCaption(label->text());
    return objectName();
}

NumberBox *NumberBox::firstRefusal(const QList<NumberBox *> &boxes, QString *message)
{
    for (NumberBox *box : boxes) {
        if (!box)
            continue;
        // A box still being edited may show a refused number while it holds another.
        QString refused = box->typedRefusal();
        if (!refused.isEmpty())
            box->restore();
        else if (!isStorableNumber(box->value()))
            refused = numberRefusal(box->caption(), box->value());
        if (!refused.isEmpty()) {
            if (message)
                *message = refused;
            return box;
        }
    }
    return nullptr;
}

void NumberBox::restore()
{
    // The value the box held when it got the focus: while typing, the box takes every number the
    // text passes through ("1e1" on the way to "1e15"), and that is none the user meant.
    setValue(m_valueAtFocusIn);
    if (m_editing)
        lineEdit()->selectAll();
}

void NumberBox::focusInEvent(QFocusEvent *event)
{
    m_editing = true;
    m_valueAtFocusIn = value();
    redraw();
    QDoubleSpinBox::focusInEvent(event);
}

void NumberBox::focusOutEvent(QFocusEvent *event)
{
    // A number beyond the stored range is not taken: the box goes back to its value, and says so
    // once the focus has settled.
    if (const QString refused = typedRefusal(); !refused.isEmpty()) {
        restore();
        QMetaObject::invokeMethod(this, [refused] { ShowMsg(refused, MsgWarning); }, Qt::QueuedConnection);
    }
    QDoubleSpinBox::focusOutEvent(event); // takes what was typed
    m_editing = false;
    redraw();
}

void NumberBox::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter) {
        if (const QString refused = typedRefusal(); !refused.isEmpty()) {
            // The box goes back to its value (before the message box takes the focus, so leaving
            // the box for it takes nothing) and keeps the focus for another try.
            restore();
            QPointer<NumberBox> self(this);
            ShowMsg(refused, MsgWarning);
            if (self) {
                self->setFocus();
                self->lineEdit()->selectAll();
            }
            return;
        }
    }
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
