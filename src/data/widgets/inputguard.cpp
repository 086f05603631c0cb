/*
 * Cleans control characters out of every editable line edit and text edit of the application. An
 * event filter on the application sees each widget's Polish event and attaches once to each box,
 * marking it with a dynamic property. From then on, every textChanged of the box runs a cleaning
 * pass. A line edit has its whole text replaced by the cleaned text, while a text document loses
 * the characters in place; either way, tell queues one warning per box for a burst of changes.
 */
#include "data/widgets/inputguard.h"

#include "data/grid/datagrid.h"
#include "data/prompts.h"
#include "data/valuerules.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace tarvik {

namespace {

// Dynamic properties on a box: already attached, and a warning queued but not yet shown.
const char *const kGuarded = "tarvikInputGuarded";
const char *const kTelling = "tarvikInputGuardTelling";

} // namespace

void InputGuard::install()
{
    // The guard is parented to qApp; the static pointer turns a second install into a no-op.
    static QPointer<InputGuard> guard;
    if (guard || !qApp)
        return;
    guard = new InputGuard(qApp);
    qApp->installEventFilter(guard);
}

bool InputGuard::eventFilter(QObject *watched, QEvent *event)
{
    // Polish reaches widgets created at any time, before they are first shown; the filter never
    // stops an event.
    if (event->type() == QEvent::Polish && watched->isWidgetType())
        attach(static_cast<QWidget *>(watched));
    return false;
}

void InputGuard::attach(QWidget *box)
{
    if (box->property(kGuarded).toBool())
        return;
    if (auto *edit = qobject_cast<QLineEdit *>(box)) {
        if (qobject_cast<QAbstractSpinBox *>(edit->parentWidget()))
            return; // numbers and dates: their validators take no control character
        box->setProperty(kGuarded, true);
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { cleanLine(edit); });
        cleanLine(edit);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(box)) {
        box->setProperty(kGuarded, true);
        connect(plain, &QPlainTextEdit::textChanged, this, [this, plain] { cleanDocument(plain, plain->document()); });
        cleanDocument(plain, plain->document());
    } else if (auto *rich = qobject_cast<QTextEdit *>(box)) {
        box->setProperty(kGuarded, true);
        connect(rich, &QTextEdit::textChanged, this, [this, rich] { cleanDocument(rich, rich->document()); });
        cleanDocument(rich, rich->document());
    }
}

void InputGuard::cleanLine(QLineEdit *edit)
{
    if (edit->isReadOnly())
        return;
    const QString text = edit->text();
    const CleanedText clean = cleanTypedText(text, false);
    if (!clean.changed)
        return;
    // The cursor keeps its place because the text left of it is cleaned the same way: in "a",
    // U+0001, "bc" with the cursor at 3, the cleaned left part "ab" puts it at 2. setText fires
    // textChanged again, and that pass finds nothing more to change.
    const int cursor = int(cleanTypedText(text.left(edit->cursorPosition()), false).text.size());
    edit->setText(clean.text);
    edit->setCursorPosition(cursor);
    // A change that is not a removal is made without a message.
    if (clean.removed)
        tell(edit);
}

void InputGuard::cleanDocument(QWidget *box, QTextDocument *document)
{
    const bool readOnly = qobject_cast<QPlainTextEdit *>(box) ? static_cast<QPlainTextEdit *>(box)->isReadOnly()
                                                              : static_cast<QTextEdit *>(box)->isReadOnly();
    if (readOnly)
        return;
    const QString text = document->toPlainText();
    if (!cleanTypedText(text, true).changed)
        return;
    // Removed in place, last first, so the rest of the text, its cursor and its undo stay.
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const char16_t c = text.at(i).unicode();
        // Removed here: codes below 0x20 and 0x7F to 0x9F, except tab, line feed and carriage
        // return; the edit block makes the whole pass one undo step.
        const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
        if (!control || c == u'\t' || c == u'\n' || c == u'\r')
            continue;
        cursor.setPosition(int(i));
        cursor.setPosition(int(i) + 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    cursor.endEditBlock();
    tell(box);
}

void InputGuard::tell(QWidget *box)
{
    // One message for a burst of changes (a paste may arrive as several), after the change is done:
    // a message box opened in the middle of an edit would take the focus from it.
    if (box->property(kTelling).toBool())
        return;
    // The flag is cleared only when the queued call runs, so later changes add no second message;
    // the box may be gone by then, hence the QPointer, and the message still shows.
    box->setProperty(kTelling, true);
    const QString message = controlCharactersRemovedMessage(fieldCaptionOf(box));
    QPointer<QWidget> guard(box);
    QMetaObject::invokeMethod(
        this,
        [guard, message] {
            if (guard)
                guard->setProperty(kTelling, false);
            ShowMsg(message, MsgWarning);
        },
        Qt::QueuedConnection);
}

QString fieldCaptionOf(QWidget *box)
{
    if (!box)
        return {};
    QWidget *field = box;
    // The line edit of a combo box is named after the combo, which is what the label or grid cell
    // belongs to.
    if (auto *combo = qobject_cast<QComboBox *>(box->parentWidget()))
        field = combo;
    // A grid ancestor wins: the box is a cell editor and takes the current column's title.
    for (QWidget *w = field->parentWidget(); w; w = w->parentWidget())
        if (auto *grid = qobject_cast<DataGrid *>(w))
            return plainCaption(grid->column(grid->currentColumn()).title);
    if (QWidget *window = field->window())
        for (const QLabel *label : window->findChildren<QLabel *>())
            if (label->buddy() == field && !plainCaption(label->text()).isEmpty())
                return plainCaption(label->text());
    return field->accessibleName();
}

} // namespace tarvik
