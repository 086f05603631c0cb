/*
 * Takes over the typing of digits in a date field. The first digit starts a typing session that
 * collects the year, month and day digits separately, shows them raw in the line edit and checks
 * each part as it is completed. The session remembers the date it started from, and any part not
 * typed is taken from that date. Finishing builds one QDate from the parts and either sets it or
 * refuses it; a refusal restores the old date, shows a warning and pulls the focus back. The key,
 * focus, mouse and wheel handlers finish a running session before the base editor acts, and they
 * swallow their event when the typed date is refused.
 */
#include "data/widgets/dateedit.h"

#include "data/prompts.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

namespace tarvik {

namespace {

const QString kFormat = QStringLiteral("yyyy-MM-dd");

// Any of the three ends the current part in the same way; typedText always shows '-' whatever was
// typed.
bool isSeparator(QChar c)
{
    return c == QLatin1Char('-') || c == QLatin1Char('/') || c == QLatin1Char('.');
}

int maxDigits(int part)
{
    return part == 0 ? 4 : 2;
}

// Zero-padded as in the display format, e.g. (2026, 2, 30) gives "2026-02-30"; used for a date
// whose parts each passed but which does not exist.
QString dateText(int year, int month, int day)
{
    return QStringLiteral("%1-%2-%3")
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'));
}

QString invalidDateMessage(const QString &text)
{
    return QStringLiteral("“%1”不是正确的日期，请重新输入（年-月-日，例如 2026-03-15）！").arg(text);
}

} // namespace

DateEdit::DateEdit(QWidget *parent) : DateEdit(QDate(2000, 1, 1), parent) {}

DateEdit::DateEdit(const QDate &date, QWidget *parent) : QDateEdit(parent)
{
    setDisplayFormat(kFormat);
    setCalendarPopup(true);
    setMinimumDate(QDate(1900, 1, 1));
    setMaximumDate(QDate(3001, 12, 31));
    setDate(date);
}

// A selection that covers the whole text or contains a '-' (say "03-15") means the typing replaces
// from the year; otherwise the base editor's current section decides, and any section other than
// month or day counts as the year.
DateEdit::Part DateEdit::partUnderCursor() const
{
    const QLineEdit *edit = lineEdit();
    const QString selected = edit->selectedText();
    if (!selected.isEmpty() && (selected.size() >= edit->text().size() || selected.contains(QLatin1Char('-'))))
        return Year;
    switch (currentSection()) {
    case QDateTimeEdit::MonthSection: return Month;
    case QDateTimeEdit::DaySection: return Day;
    default: return Year;
    }
}

// m_before is the date restored on refusal or Esc and the source of every part not typed; the
// typed digits and done flags start empty for each session.
void DateEdit::startTyping(Part from)
{
    m_typing = true;
    m_before = date();
    m_from = m_part = from;
    m_parts = QStringList{QString(), QString(), QString()};
    m_done[0] = m_done[1] = m_done[2] = false;
}

bool DateEdit::partDone(int part) const
{
    return m_done[part];
}

// A part ends without a separator when it holds its full count of digits or when its first digit
// rules out a second, e.g. month "1" waits for another digit.
bool DateEdit::partCompletes(int part) const
{
    const QString &t = m_parts[part];
    if (t.size() >= maxDigits(part))
        return true;
    // A month that starts with 2..9 or a day that starts with 4..9 can have no second digit.
    if (t.size() == 1 && part == Month)
        return t[0].digitValue() > 1;
    if (t.size() == 1 && part == Day)
        return t[0].digitValue() > 3;
    return false;
}

int DateEdit::valueOf(int part) const
{
    if (!m_parts[part].isEmpty())
        return m_parts[part].toInt();
    return part == Year ? m_before.year() : part == Month ? m_before.month() : m_before.day();
}

// Parts before the first typed one come from m_before, then the typed digits as they stand, each
// done part except the day followed by '-'. E.g. from 2025-07-09, typing "3" then "1" with the
// month selected shows "2025-3-1".
QString DateEdit::typedText() const
{
    QString text;
    for (int p = Year; p < m_from; ++p)
        text += (p == Year ? m_before.toString(QStringLiteral("yyyy")) : m_before.toString(QStringLiteral("MM")))
            + QLatin1Char('-');
    for (int p = m_from; p <= m_part; ++p) {
        text += m_parts[p];
        if (m_done[p] && p < Day)
            text += QLatin1Char('-');
    }
    return text;
}

// The day bound uses valueOf, so a typed year and month count and untyped ones come from m_before:
// in February 2026 a day of "30" fails against 28 days. A failure shows the typed text without its
// trailing '-'.
bool DateEdit::checkPart(int part)
{
    const QString &t = m_parts[part];
    const int v = t.toInt();
    bool ok = !t.isEmpty();
    switch (part) {
    case Year: ok = ok && t.size() == 4 && v > 0; break;
    case Month: ok = ok && v >= 1 && v <= 12; break;
    default: ok = ok && v >= 1 && v <= QDate(valueOf(Year), valueOf(Month), 1).daysInMonth(); break;
    }
    if (ok)
        return true;
    QString shown = typedText();
    if (shown.endsWith(QLatin1Char('-')))
        shown.chop(1);
    return refuse(invalidDateMessage(shown));
}

// E.g. "20260315": four digits complete the year, "0" opens the month and "3" completes it, "1"
// opens the day and "5" completes it, which finishes the typing.
void DateEdit::typeDigit(QChar digit)
{
    if (!m_typing)
        startTyping(partUnderCursor());
    // A digit after a done or full part goes to the next part; past the day there is none, so the
    // digit is dropped.
    if (partDone(m_part) || m_parts[m_part].size() >= maxDigits(m_part)) {
        if (m_part == Day)
            return;
        m_done[m_part] = true;
        m_part = Part(m_part + 1);
    }
    m_parts[m_part] += digit;
    if (partCompletes(m_part))
        completePart();
    else
        showTyped();
}

void DateEdit::completePart()
{
    m_done[m_part] = true;
    if (!checkPart(m_part))
        return;
    if (m_part == Day)
        finishTyping();
    else
        showTyped();
}

// Ends a part shorter than its digit count, e.g. the "3" of "2026/3/15".
void DateEdit::typeSeparator()
{
    if (m_parts[m_part].isEmpty() || partDone(m_part))
        return; // the separator after a completed part is already there
    // One or two digits and then a separator at the start are taken as a month; m_from moves with
    // them, so the year stays m_before's.
    if (m_part == Year && m_from == Year && m_parts[Year].size() <= 2) {
        // "3-15": a month and a day of the date's year.
        m_parts[Month] = m_parts[Year];
        m_parts[Year].clear();
        m_from = m_part = Month;
    }
    completePart();
}

// Undoes what typedText shows last: first a part's trailing '-' (its done flag), then its digits
// one by one; an emptied part steps back to the previous one. Emptying the first typed part ends
// the session as Esc does.
void DateEdit::backspace()
{
    if (partDone(m_part)) {
        m_done[m_part] = false; // the separator after the part
    } else {
        m_parts[m_part].chop(1);
        if (m_parts[m_part].isEmpty()) {
            if (m_part == m_from) {
                cancelTyping();
                return;
            }
            m_part = Part(m_part - 1);
        }
    }
    showTyped();
}

void DateEdit::cancelTyping()
{
    m_typing = false;
    showDate(m_before, m_from);
}

bool DateEdit::finishTyping()
{
    if (!m_typing || m_finishing)
        return !m_typing;
    // The part being typed counts as it stands.
    for (int p = m_from; p <= m_part; ++p)
        if (!m_parts[p].isEmpty() && !m_done[p]) {
            m_done[p] = true;
            if (!checkPart(p))
                return false;
        }
    // The parts passed one by one, but the whole can still fail through an untyped part: from
    // 2026-01-31, typing month "2" and then Tab gives 2026-02-31, which is refused.
    const int y = valueOf(Year), m = valueOf(Month), d = valueOf(Day);
    const QDate typed(y, m, d);
    if (!typed.isValid())
        return refuse(invalidDateMessage(dateText(y, m, d)));
    if (typed < minimumDate() || typed > maximumDate())
        return refuse(QStringLiteral("日期“%1”超出范围，请输入 %2 至 %3 之间的日期！")
                          .arg(typed.toString(kFormat), minimumDate().toString(kFormat),
                               maximumDate().toString(kFormat)));
    m_typing = false;
    showDate(typed, m_part);
    return true;
}

void DateEdit::finishQuietly()
{
    m_quiet = true;
    finishTyping();
    m_quiet = false;
}

bool DateEdit::refuse(const QString &message)
{
    m_typing = false;
    showDate(m_before, m_from);
    if (m_quiet)
        return false;
    // While the message box is up the field loses focus; m_finishing makes focusOutEvent leave
    // that loss alone.
    m_finishing = true;
    ShowMsg(message, MsgWarning);
    m_finishing = false;
    // The date is to be typed again here, also when the focus was on its way out.
    if (!hasFocus())
        QMetaObject::invokeMethod(this, [this] { setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
    return false;
}

// With the line edit's signals blocked, the partial text goes out with no change signal; the
// cursor goes to the end, where the next digit lands.
void DateEdit::showTyped()
{
    const QSignalBlocker block(lineEdit());
    const QString text = typedText();
    lineEdit()->setText(text);
    lineEdit()->setCursorPosition(int(text.size()));
}

void DateEdit::showDate(const QDate &date, Part select)
{
    {
        const QSignalBlocker block(lineEdit());
        lineEdit()->setText(date.toString(kFormat));
    }
    setDate(date);
    setSelectedSection(select == Year ? YearSection : select == Month ? MonthSection : DaySection);
}

void DateEdit::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    // Keypad and Shift are ignored, so keypad digits and separators typed with Shift count as
    // plain keys.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    const bool plain = mods == Qt::NoModifier && text.size() == 1;
    if (plain && !isReadOnly() && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9')) {
        typeDigit(text[0]);
        event->accept();
        return;
    }
    if (m_typing) {
        if (plain && isSeparator(text[0])) {
            typeSeparator();
            event->accept();
            return;
        }
        if (mods == Qt::NoModifier && event->key() == Qt::Key_Backspace) {
            backspace();
            event->accept();
            return;
        }
        if (mods == Qt::NoModifier && event->key() == Qt::Key_Escape) {
            cancelTyping();
            event->accept();
            return;
        }
        // Any other key (Enter, arrows, the calendar) first takes what was typed.
        if (!finishTyping()) {
            event->accept();
            return;
        }
        // The base handler is not called for Enter, so editingFinished is emitted here; ignoring
        // the event lets the parent widget receive the key.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // The date is taken: Enter goes on to the form (which moves to the next field).
            event->ignore();
            emit editingFinished();
            return;
        }
    }
    QDateEdit::keyPressEvent(event);
}

bool DateEdit::focusNextPrevChild(bool next)
{
    // Returning true reports the focus move as handled, so Tab after a refused date leaves the
    // focus here.
    if (m_typing && !finishTyping())
        return true;
    return QDateEdit::focusNextPrevChild(next);
}

void DateEdit::focusOutEvent(QFocusEvent *event)
{
    if (m_typing && !m_finishing) {
        // Leaving the window, opening a menu or the window closing says nothing; leaving the
        // field for another one does.
        const bool quiet = event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason
            || !isVisible();
        if (quiet)
            finishQuietly();
        else
            finishTyping();
    }
    QDateEdit::focusOutEvent(event);
}

void DateEdit::mousePressEvent(QMouseEvent *event)
{
    // A refused date swallows the click, so it does not act on the restored date.
    if (m_typing && !finishTyping()) {
        event->accept();
        return;
    }
    QDateEdit::mousePressEvent(event);
}

void DateEdit::wheelEvent(QWheelEvent *event)
{
    if (m_typing && !finishTyping()) {
        event->accept();
        return;
    }
    QDateEdit::wheelEvent(event);
}

QValidator::State DateEdit::validate(QString &input, int &pos) const
{
    // While digits are typed the field shows them as they come; the date is checked when the typing ends.
    if (m_typing)
        return QValidator::Intermediate;
    return QDateEdit::validate(input, pos);
}

} // namespace tarvik
