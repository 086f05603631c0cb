/*
 * Declares the code-list dialog. Its widgets are public members, while the editing flag, the list
 * type and the close-time check stay private. saveEntries() returns whether the rows were written,
 * and keepPending() serves closeEvent() and reports whether the close must be refused. The four
 * status-bar labels in panels come from makeListStatus(), and the record count is written to the
 * third.
 */
#pragma once

#include <QDialog>

#include <array>

class QLabel;
class QStatusBar;
class QTabBar;
class QToolBar;
class QToolButton;

namespace tarvik {

class DataGrid;
class RowSet;

// "选项设置": the code lists of t_code, one tab per list, edited in memory and written by "保存".
class TFrmCodeMan : public QDialog {
    Q_OBJECT
public:
    explicit TFrmCodeMan(QWidget *parent = nullptr);

    QString currentType() const { return m_type; }
    QString currentCaption() const;
    bool editing() const { return m_editing; }

    void selectList(int index);
    void addEntry();
    void editEntry();
    void deleteEntry();
    bool saveEntries();
    void cancelEntries();
    void printList();
    void reloadList();

    QToolBar *ToolBar1 = nullptr;
    QToolButton *tbNew = nullptr;
    QToolButton *tbEdit = nullptr;
    QToolButton *tbDel = nullptr;
    QToolButton *tbSave = nullptr;
    QToolButton *tbCancel = nullptr;
    QToolButton *tbPrint = nullptr;
    QToolButton *tbRefresh = nullptr;
    QToolButton *tbExit = nullptr;
    QTabBar *tabs = nullptr;
    DataGrid *grid = nullptr;
    RowSet *rows = nullptr;
    QStatusBar *statusBar = nullptr;
    std::array<QLabel *, 4> panels{};

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setEditing(bool editing);
    // True means the window must stay open because the user chose to save and the save failed.
    bool keepPending();

    // The type of the list on the current tab; selectList() sets it and every CodeListStore open
    // and save uses it.
    QString m_type;
    // Decides which buttons are enabled and whether the grid is writable; only setEditing()
    // changes it.
    bool m_editing = false;
};

} // namespace tarvik
