/*
 * A dialog that edits code lists, one tab per entry of codeLists(), each shown as a single F_name
 * column in a RowSet that CodeListStore loads for the tab's type. It has two states, held in
 * m_editing. While browsing, new, edit, delete, print, refresh and exit are enabled. While
 * editing, only save and cancel are; the tabs are also locked and the grid becomes writable. Add
 * and edit enter editing, and save writes the whole row set and returns to browsing only when that
 * succeeds, while cancel drops every pending change. Delete writes at once without entering
 * editing. Esc while editing cancels, and closing goes through keepPending() so typed entries are
 * not silently lost.
 */
#include "master/frmcodeman.h"

#include "data/dmdata.h"
#include "data/forms.h"
#include "data/grid/datagrid.h"
#include "data/grid/gridprinter.h"
#include "data/listwindow.h"
#include "data/prompts.h"
#include "data/rowset.h"
#include "data/session.h"
#include "master/codelist.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

// Without a parent the dialog is owned by the main window.
TFrmCodeMan::TFrmCodeMan(QWidget *parent) : QDialog(parent ? parent : mainWindow())
{
    setObjectName(QStringLiteral("FrmCodeMan"));
    setWindowTitle(QStringLiteral("选项设置"));
    resize(800, 480);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Creates a named text button on the tool bar and connects its click to the given slot, which
    // may belong to this class or to QDialog.
    auto button = [this](const char *name, const QString &text, auto slot) {
        QToolButton *b = addToolButton(ToolBar1, QString::fromLatin1(name), text);
        connect(b, &QToolButton::clicked, this, slot);
        return b;
    };
    tbNew = button("tbNew", QStringLiteral("新增"), &TFrmCodeMan::addEntry);
    tbEdit = button("tbEdit", QStringLiteral("修改"), &TFrmCodeMan::editEntry);
    tbDel = button("tbDel", QStringLiteral("删除"), &TFrmCodeMan::deleteEntry);
    ToolBar1->addSeparator();
    tbSave = button("tbSave", QStringLiteral("保存"), &TFrmCodeMan::saveEntries);
    tbCancel = button("tbCancel", QStringLiteral("取消"), &TFrmCodeMan::cancelEntries);
    ToolBar1->addSeparator();
    tbPrint = button("tbPrint", QStringLiteral("打印"), &TFrmCodeMan::printList);
    tbRefresh = button("tbRefresh", QStringLiteral("刷新"), &TFrmCodeMan::reloadList);
    ToolBar1->addSeparator();
    // Exit goes through close(), so closeEvent() and its pending-change check still run.
    tbExit = button("tbExit", QStringLiteral("退出"), &QDialog::close);

    tabs = new QTabBar(this);
    tabs->setObjectName(QStringLiteral("tabs"));
    tabs->setExpanding(false);
    // A tab's index is its index in codeLists(); selectList() and currentCaption() depend on this
    // order.
    for (const CodeListKind &k : codeLists())
        tabs->addTab(k.tabCaption);
    connect(tabs, &QTabBar::currentChanged, this, &TFrmCodeMan::selectList);

    rows = new RowSet(this);
    grid = new DataGrid(this);
    grid->setObjectName(QStringLiteral("DBGridEh1"));
    grid->setRowSet(rows);
    // The one column of the grid; its title is replaced by the tab caption in selectList().
    GridColumn name(QStringLiteral("F_name"), QString(), 360);
    name.maxLength = 255;
    grid->setColumns({name});
    grid->setReadOnly(true);
    // Double-click starts editing only while browsing, and is ignored while editing.
    connect(grid, &DataGrid::doubleClicked, this, [this](int) {
        if (!m_editing)
            editEntry();
    });

    statusBar = new QStatusBar(this);
    statusBar->setSizeGripEnabled(false);
    // panels[2] is the label that shows the record count.
    panels = makeListStatus(statusBar).panels;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(ToolBar1);
    layout->addWidget(tabs);
    layout->addWidget(grid, 1);
    layout->addWidget(statusBar);

    // Ctrl+A, Ctrl+E, Ctrl+S and Delete press their buttons while these may be used; Enter moves on.
    auto *keys = new ListWindowKeys(this);
    keys->bind(QKeySequence(Qt::CTRL | Qt::Key_A), tbNew);
    keys->bind(QKeySequence(Qt::CTRL | Qt::Key_E), tbEdit);
    keys->bind(QKeySequence(Qt::CTRL | Qt::Key_S), tbSave);
    keys->bind(QKeySequence(Qt::Key_Delete), tbDel);

    // Loads the first list; selectList() does nothing if codeLists() is empty.
    selectList(0);
    setEditing(false);
}

QString TFrmCodeMan::currentCaption() const
{
    // value() yields a default entry for an index out of range, such as -1 when there are no tabs,
    // so the caption is then empty.
    return codeLists().value(tabs->currentIndex()).tabCaption;
}

void TFrmCodeMan::selectList(int index)
{
    // Guards against -1, which QTabBar reports when no tab is current, and against an empty
    // code-list table.
    if (index < 0 || index >= codeLists().size())
        return;
    m_type = codeLists()[index].type;
    grid->setColumnTitle(0, codeLists()[index].tabCaption.trimmed());
    // If opening fails, the error is shown and the count below reflects whatever the row set still
    // holds.
    if (auto r = CodeListStore(dmData->db()).open(*rows, m_type); !r)
        ShowMsg(kMsgOpenFailed, MsgError, r.error().detail);
    panels[2]->setText(QStringLiteral("记录数：%1").arg(rows->count()));
}

void TFrmCodeMan::setEditing(bool editing)
{
    m_editing = editing;
    // Exit is disabled while editing, so leaving the window then goes through reject() or
    // closeEvent(), and both of these deal with pending entries.
    for (QToolButton *a : {tbNew, tbEdit, tbDel, tbExit, tbRefresh, tbPrint})
        a->setEnabled(!editing);
    tbSave->setEnabled(editing);
    tbCancel->setEnabled(editing);
    tabs->setEnabled(!editing);
    grid->setReadOnly(!editing);
}

void TFrmCodeMan::addEntry()
{
    if (m_editing)
        return;
    setEditing(true);
    // The appended row stays pending until saveEntries() writes it or cancelEntries() drops it.
    rows->append();
    grid->focusField(QStringLiteral("F_name"));
    grid->editCurrentCell();
}

void TFrmCodeMan::editEntry()
{
    if (m_editing)
        return;
    if (rows->isEmpty()) {
        ShowMsg(QStringLiteral("此表为空，没有记录需要修改！"), MsgError);
        return;
    }
    setEditing(true);
    grid->focusField(QStringLiteral("F_name"));
}

void TFrmCodeMan::deleteEntry()
{
    if (m_editing)
        return;
    if (rows->isEmpty()) {
        ShowMsg(QStringLiteral("此表是空表，不需要删除！"), MsgInfo);
        return;
    }
    // When no row is current, current() is -1 and the first row is taken; for example, -1 becomes
    // row 0.
    const int row = std::max(0, rows->current());
    const QString question = QStringLiteral("真的要删除 \"") + currentCaption() + QStringLiteral("\"")
        + rows->text(row, QStringLiteral("F_name")) + QStringLiteral("吗？");
    if (ShowMsg(question, MsgQuestion) != MsgOk)
        return;
    // The removal is written straight away through a full save of the list, without entering
    // editing.
    rows->remove(row);
    if (auto r = CodeListStore(dmData->db()).save(*rows, m_type); !r) {
        showFailure(kMsgSaveFailed, r.error());
        rows->cancelUpdates(); // the entry is still stored: show it again
    }
    panels[2]->setText(QStringLiteral("记录数：%1").arg(rows->count()));
}

bool TFrmCodeMan::saveEntries()
{
    if (!m_editing)
        return false;
    // Commits the cell still being typed so that it is part of what is saved.
    grid->commitEdit();
    if (auto r = CodeListStore(dmData->db()).save(*rows, m_type); !r) {
        // Nothing was written: the typed entries stay on screen for another try.
        showFailure(kMsgSaveFailed, r.error());
        return false;
    }
    // Browsing resumes only after a successful write.
    setEditing(false);
    panels[2]->setText(QStringLiteral("记录数：%1").arg(rows->count()));
    return true;
}

void TFrmCodeMan::cancelEntries()
{
    if (!m_editing)
        return;
    // The open cell editor is closed first, then cancelUpdates() drops every pending change,
    // appended rows included.
    grid->cancelEdit();
    rows->cancelUpdates();
    setEditing(false);
    panels[2]->setText(QStringLiteral("记录数：%1").arg(rows->count()));
}

void TFrmCodeMan::printList()
{
    // The printed title is the column title, which is the current tab caption, followed by a fixed
    // suffix.
    PrintGrid(grid, grid->column(0).title + QStringLiteral("设置"), 1, QStringLiteral("date"), QString());
}

void TFrmCodeMan::reloadList()
{
    // tbRefresh, the only caller here, is disabled while editing, so reloading never drops typed
    // entries.
    selectList(tabs->currentIndex());
}

// Returns true only when the close must be stopped. For example, if the user is editing, has
// changes and agrees to save, but the save fails, the result is true and the window stays open.
bool TFrmCodeMan::keepPending()
{
    // Closing while entries are being typed: ask instead of dropping them.
    if (!m_editing)
        return false;
    grid->commitEdit();
    // If there are no real changes, editing ends without asking.
    if (!rows->hasPendingChanges()) {
        cancelEntries();
        return false;
    }
    if (ShowMsg(QStringLiteral("当前列表有未保存的修改，要保存吗？"), MsgQuestion) == MsgOk)
        return !saveEntries();
    cancelEntries();
    return false;
}

void TFrmCodeMan::reject()
{
    // Esc cancels the editing; while browsing it closes the window.
    if (m_editing) {
        // While editing, Esc only leaves editing and the dialog stays open.
        cancelEntries();
        return;
    }
    QDialog::reject();
}

void TFrmCodeMan::closeEvent(QCloseEvent *event)
{
    if (keepPending()) {
        // Ignoring the event keeps the window open with the unsaved entries still on screen.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace tarvik
