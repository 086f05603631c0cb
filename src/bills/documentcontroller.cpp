/*
 * Drives a document window between browsing one day's list and entering a single document: the
 * store reads and writes, the view draws, and the controller keeps the day list, the lines, the
 * current number and the entry flags. Most actions end by reading the day list again, choosing its
 * current row and calling showCurrent, which takes the number from that row, loads its lines and
 * has the view draw it. Entry begins with startNew or startChange and ends with save or cancel.
 * While it lasts, the navigator is off and delete, approve, reverse, openOn and new starts are
 * refused. Store failures reach the user through ShowMsg.
 */
#include "bills/documentcontroller.h"

#include "data/dmdata.h"
#include "data/listwindow.h"
#include "data/prompts.h"
#include "data/session.h"

#include <QAction>
#include <QKeySequence>

namespace tarvik::bills {

int messageKindOf(const Error &error)
{
    // A failure without detail counts as a warning, such as a bill changed elsewhere, which
    // approve answers by reloading. A failure with detail counts as an error.
    return error.detail.isEmpty() ? MsgWarning : MsgError;
}

DocumentController::DocumentController(DocumentStore &store, DocumentView &view, QObject *parent)
    : QObject(parent), m_store(store), m_view(view), m_browseDate(today())
{
}

void DocumentController::reportError(const Error &error)
{
    ShowMsg(error.message, messageKindOf(error), error.detail);
}

void DocumentController::setNavigator(ListNavigator *navigator)
{
    m_navigator = navigator;
    // The navigator moves over the controller's own day list, and each move shows the row it
    // reaches. Attached during entry, it starts off.
    navigator->setRowSet(&m_dayList);
    navigator->enable(!m_entry);
    connect(navigator, &ListNavigator::moved, this, &DocumentController::showCurrent);
}

void DocumentController::setCurrentNumber(const QString &number)
{
    // Setting the same number again emits nothing, so numberChanged fires only on a real change.
    if (number == m_number)
        return;
    m_number = number;
    emit numberChanged(number);
}

bool DocumentController::shownApproved() const
{
    // hasDocument is checked first, so fields are read only from a current row (current >= 0).
    return hasDocument() && m_dayList.value(m_store.approvedField()).toBool();
}

qint64 DocumentController::currentId() const
{
    return hasDocument() ? m_dayList.value(m_store.idField()).toLongLong() : 0;
}

void DocumentController::setEntry(bool entry)
{
    m_entry = entry;
    if (m_navigator)
        m_navigator->enable(!entry);
    // Only leaving entry is passed to the view here. Callers call enterEntry themselves, after the
    // lines are loaded.
    if (!entry)
        m_view.leaveEntry();
    emit stateChanged();
}

void DocumentController::start()
{
    // Only the first call loads the list; later calls do nothing.
    if (m_started)
        return;
    m_started = true;
    setEntry(false);
    loadDayList();
}

void DocumentController::setBrowseDate(const QDate &day)
{
    // An invalid or unchanged day is ignored. Before start or during entry only the day is kept,
    // and the next list read uses it.
    if (!day.isValid() || day == m_browseDate)
        return;
    m_browseDate = day;
    if (m_started && !m_entry)
        loadDayList();
}

bool DocumentController::openOn(const QString &number, const QDate &day)
{
    if (m_entry) {
        // A document being typed is never dropped to show another.
        ShowMsg(kMsgFinishEntryFirst, MsgWarning);
        return false;
    }
    m_toShow = number;
    // An invalid day falls back to today, and listeners hear the new day before the list is read.
    m_browseDate = day.isValid() ? day : today();
    emit browseDateChanged(m_browseDate);
    if (m_started)
        loadDayList();
    else
        start();
    return true;
}

void DocumentController::loadDayList()
{
    if (auto r = m_store.openDayList(m_browseDate, m_dayList); !r) {
        ShowMsg(kMsgOpenFailed, MsgError, r.error().detail);
        // After a failed read the list is closed, so rows of an earlier read are not shown under
        // this day.
        m_dayList.close();
    }
    if (m_dayList.isEmpty()) {
        showBlank();
        return;
    }
    // A caller's document stays the one to show; on a day without it the list stands on its first.
    const bool preset = !m_toShow.trimmed().isEmpty();
    // With m_toShow set but absent from a 5-row list, row 0 becomes current. Without m_toShow, row
    // 4, the last, is current.
    if (!preset || !m_dayList.locate(m_store.numberField(), m_toShow))
        m_dayList.setCurrent(preset ? 0 : m_dayList.count() - 1);
    showCurrent();
}

void DocumentController::reloadOn(const QString &number)
{
    if (auto r = m_store.openDayList(m_browseDate, m_dayList); !r)
        ShowMsg(kMsgOpenFailed, MsgError, r.error().detail);
    if (!m_dayList.isEmpty() && !m_dayList.locate(m_store.numberField(), number))
        m_dayList.setCurrent(0);
    showCurrent();
}

void DocumentController::loadLines(const QString &number)
{
    if (auto r = m_store.openLines(number, m_lines); !r) {
        ShowMsg(kMsgOpenFailed, MsgError, r.error().detail);
        // After a failed read, pending changes to the lines are discarded.
        m_lines.cancelUpdates();
    }
}

void DocumentController::showBlank()
{
    setCurrentNumber(QString());
    // An empty number loads the lines of no document, which clears the grid.
    loadLines(QString());
    m_view.showDocument(-1);
}

void DocumentController::showCurrent()
{
    if (!hasDocument()) {
        showBlank();
        return;
    }
    setCurrentNumber(m_dayList.text(m_dayList.current(), m_store.numberField()));
    loadLines(m_number);
    m_view.showDocument(m_dayList.current());
}

bool DocumentController::startNew()
{
    if (m_entry)
        return false;
    // The number is drawn before entry starts, so a failure leaves the window browsing.
    auto number = m_store.newNumber();
    if (!number) {
        reportError(number.error());
        return false;
    }
    // editMode false makes save pass id 0, which stores a new document.
    m_editMode = false;
    setEntry(true);
    setCurrentNumber(*number);
    if (auto r = m_store.openNewLines(m_lines); !r)
        ShowMsg(kMsgOpenFailed, MsgError, r.error().detail);
    m_view.showDocument(-1);
    m_view.enterEntry(true);
    return true;
}

bool DocumentController::startChange()
{
    if (m_entry)
        return false;
    if (!hasDocument()) {
        ShowMsg(kMsgNothingToChange, MsgError);
        return false;
    }
    if (shownApproved()) {
        ShowMsg(kMsgApprovedNoChange, MsgWarning);
        return false;
    }
    // The list may be older than the document: another workstation may have approved or deleted it.
    const QString number = m_number;
    auto st = m_store.state(number);
    if (!st) {
        reportError(st.error());
        return false;
    }
    if (*st != DocumentState::Open) {
        // Any state but Open refuses the change. Approved gets its own message and every other
        // state the gone message. The list is then read again, standing on the number if it is
        // still there.
        ShowMsg(*st == DocumentState::Approved ? kMsgApprovedNoChange : kMsgBillGone, MsgWarning);
        reloadOn(number);
        return false;
    }
    // Entry is set before showCurrent, so the navigator is already off. The lines reloaded here
    // are the latest stored ones.
    setEntry(true);
    showCurrent();
    m_editMode = true;
    m_view.enterEntry(false);
    return true;
}

void DocumentController::remove()
{
    if (m_entry || !hasDocument())
        return;
    if (shownApproved()) {
        ShowMsg(kMsgApprovedNoChange, MsgWarning);
        return;
    }
    const QString number = m_number;
    if (ShowMsg(m_store.deleteQuestion(number), MsgQuestion) != MsgOk)
        return;
    // The bill is deleted only after an Ok answer. On failure the list is read again, so the
    // window shows the bill as it is now.
    if (auto r = m_store.remove(number); !r) {
        reportError(r.error());
        reloadOn(number);
        return;
    }
    if (auto r = m_store.openDayList(m_browseDate, m_dayList); !r)
        ShowMsg(kMsgOpenFailed, MsgError, r.error().detail);
    // The last row is made current only when the store asks for it. Otherwise the current row is
    // whatever the fresh read left.
    if (m_store.showsLastAfterDelete() && !m_dayList.isEmpty())
        m_dayList.setCurrent(m_dayList.count() - 1);
    showCurrent();
}

bool DocumentController::save()
{
    if (!m_entry)
        return false;
    if (!m_view.readyToSave())
        return false;
    // In edit mode the key of the row shown is passed.
    auto saved = m_view.saveDocument(m_editMode ? currentId() : 0);
    if (!saved) {
        // On failure entry stays on, so the user can correct and save again.
        reportError(saved.error());
        return false;
    }
    m_editMode = false;
    setEntry(false);
    // The document just saved is shown: when its list is another day's, the window turns to that day.
    if (saved->listDay.isValid() && saved->listDay != m_browseDate) {
        m_browseDate = saved->listDay;
        emit browseDateChanged(m_browseDate);
    }
    if (auto r = m_store.openDayList(m_browseDate, m_dayList); !r)
        ShowMsg(kMsgOpenFailed, MsgError, r.error().detail);
    // The saved document is found by its key. When it isn't on that day's list, the last row is
    // shown.
    if (!m_dayList.locate(m_store.idField(), saved->id) && !m_dayList.isEmpty())
        m_dayList.setCurrent(m_dayList.count() - 1);
    showCurrent();
    return true;
}

void DocumentController::cancel()
{
    if (!m_entry)
        return;
    m_editMode = false;
    setEntry(false);
    // Line edits are dropped, and showCurrent shows the stored document again.
    m_lines.cancelUpdates();
    showCurrent();
}

void DocumentController::approve()
{
    if (m_entry || !hasDocument())
        return;
    if (shownApproved()) {
        ShowMsg(kMsgAlreadyApproved, MsgWarning);
        return;
    }
    const QString number = m_number;
    // The store asks each question through this callback. Any answer but Ok cancels the approval.
    auto r = m_store.approve(number, [](const QString &question) { return ShowMsg(question, MsgQuestion) == MsgOk; });
    if (!r) {
        reportError(r.error());
        // Only warnings reload the list. Errors leave the display as it was.
        if (messageKindOf(r.error()) == MsgWarning)
            reloadOn(number); // approved or deleted elsewhere: shown as it is now
        return;
    }
    // false means a question was cancelled and nothing was written, so no reload.
    if (*r)
        reloadOn(number);
}

void DocumentController::reverse()
{
    // For a user who is not the super user the request is ignored without a message.
    if (m_entry || !hasDocument() || !loginContext().isSuper())
        return;
    if (ShowMsg(kMsgReverseQuestion, MsgQuestion) != MsgOk)
        return;
    const QString number = m_number;
    if (auto r = m_store.reverse(number); !r) {
        reportError(r.error());
        return;
    }
    reloadOn(number);
}

ListWindowKeys *makeDocumentKeys(QWidget *window, const QHash<QString, QAction *> &actions,
                                 std::function<bool()> inEntry)
{
    auto *keys = new ListWindowKeys(window, ListWindowKeys::Reach::Window);
    // inEntry is asked at key time, so text boxes keep their editing keys only while a document is
    // typed.
    keys->setTextBoxesKeepKeys(std::move(inEntry));
    keys->setKeysInCells(true);
    keys->setEnterPressesButtons(true);
    auto action = [&](const char *name) { return actions.value(QString::fromLatin1(name)); };
    keys->bind(QKeySequence(Qt::CTRL | Qt::Key_A), action("tbNew"), ListWindowKeys::PassWhenOff);
    keys->bind(QKeySequence(Qt::CTRL | Qt::Key_E), action("tbEdit"), ListWindowKeys::PassWhenOff);
    keys->bind(QKeySequence(Qt::CTRL | Qt::Key_S), action("tbSave"));
    // Both actions share Escape. Which one acts is decided inside ListWindowKeys.
    keys->bind(QKeySequence(Qt::Key_Escape), action("tbCancel"));
    keys->bind(QKeySequence(Qt::Key_Escape), action("tbExit"));
    keys->bind(QKeySequence(Qt::Key_Delete), action("tbDel"), ListWindowKeys::PassWhenOff);
    // Every action that has its own shortcut is also bound, so the line actions work from any
    // control of the window.
    for (QAction *a : actions)
        if (!a->shortcut().isEmpty())
            keys->bind(a->shortcut(), a);
    return keys;
}

} // namespace tarvik::bills
