#pragma once

#include "bills/documentstore.h"
#include "data/rowset.h"

#include <QDate>
#include <QHash>
#include <QObject>

#include <functional>

class QAction;
class QWidget;

namespace tarvik {
class ListNavigator;
class ListWindowKeys;
}

namespace tarvik::bills {

// What a save hands back: the stored document and the day whose list holds it.
struct SavedDocument {
    qint64 id = 0;
    QString number;
    QDate listDay; // invalid: the day browsed
};

// The window side of a document window: it draws what the controller says and stores the
// document it shows. Messages go through ShowMsg.
class DocumentView {
public:
    virtual ~DocumentView() = default;

    // Shows the day list's row `row` with its header fields (the lines are loaded), or, for -1, a
    // blank document (a new one, or an empty day) numbered DocumentController::currentNumber().
    virtual void showDocument(int row) = 0;
    // Entry begins for a new document or a change of the one shown: fields and grid made editable,
    // the focus placed. The lines are loaded.
    virtual void enterEntry(bool isNew) = 0;
    // Entry ends (saved, cancelled, or browse state at start): the cell being typed is dropped and the grid read-only.
    virtual void leaveEntry() = 0;
    // Before a save: commits the cell being typed and checks what is shown; false stops the save
    // (the view has told the user why).
    virtual bool readyToSave() = 0;
    // Stores what is shown: a new document when `id` is 0, else the one with that key. The view
    // shows a number the store had to change even when the save fails.
    virtual Result<SavedDocument> saveDocument(qint64 id) = 0;
};

// The browse / entry state machine of a window that shows the documents of one day and enters
// one at a time (the stock bill editors, the production plan editor): new, change, delete, save,
// cancel, approve, reverse over a DocumentStore; moving in the day list is the window's
// ListNavigator over dayList(). No widgets: the view draws, the controller decides and keeps the
// day list, the lines and the current number.
class DocumentController : public QObject {
    Q_OBJECT
public:
    DocumentController(DocumentStore &store, DocumentView &view, QObject *parent = nullptr);

    DocumentStore &store() { return m_store; }
    // The window's 首项/前项/后项/末项 move over the day list and show the row they reach; they
    // are off during entry and all on again when it ends.
    void setNavigator(ListNavigator *navigator);
    RowSet &dayList() { return m_dayList; }
    RowSet &lines() { return m_lines; }
    const RowSet &dayList() const { return m_dayList; }
    const RowSet &lines() const { return m_lines; }

    bool started() const { return m_started; }
    bool inEntry() const { return m_entry; }
    bool editMode() const { return m_editMode; }
    QString currentNumber() const { return m_number; }
    // A number the store changed while saving (another workstation took it).
    void setCurrentNumber(const QString &number);
    QDate browseDate() const { return m_browseDate; }
    bool hasDocument() const { return !m_dayList.isEmpty() && m_dayList.current() >= 0; }
    bool shownApproved() const;
    qint64 currentId() const;

    // The first show: browse state and the day list.
    void start();
    // The date picker moved: the day's list is loaded, outside entry.
    void setBrowseDate(const QDate &day);
    // Opens on one document (its number and listing day); refused while a document is being entered.
    bool openOn(const QString &number, const QDate &day);
    void loadDayList();
    // Reads the day list again and stands on `number` (else the first document).
    void reloadOn(const QString &number);

    bool startNew();
    bool startChange();
    void remove();
    bool save();
    void cancel();
    void approve();
    void reverse();

signals:
    void stateChanged();
    void numberChanged(const QString &number);
    void browseDateChanged(const QDate &day); // set by the controller (a caller's or the saved document's day)

private:
    void setEntry(bool entry);
    void showCurrent();
    void showBlank();
    void loadLines(const QString &number);
    void reportError(const Error &error);

    DocumentStore &m_store;
    DocumentView &m_view;
    RowSet m_dayList;
    RowSet m_lines;
    QString m_number;
    QString m_toShow; // a caller's document: stays set for the life of the window
    QDate m_browseDate;
    bool m_started = false;
    bool m_entry = false;
    bool m_editMode = false;
    ListNavigator *m_navigator = nullptr;
};

// The keys of a document window (a stock bill, a production plan) over its tool bar's actions by
// name: Ctrl+A "新增", Ctrl+E "修改", Ctrl+S "保存", Esc "取消" or else "退出", Delete "删除"
// (browsing; in entry it edits), the lines' actions by their own shortcuts (F9 "增行", …), from
// any control of the window, the cells being typed included. Text boxes keep their editing keys
// only while a document is typed; Enter moves on, or presses a focused button.
ListWindowKeys *makeDocumentKeys(QWidget *window, const QHash<QString, QAction *> &actions,
                                 std::function<bool()> inEntry);

} // namespace tarvik::bills
