#pragma once

#include <QColor>
#include <QHash>
#include <QKeySequence>
#include <QObject>
#include <QString>

#include <functional>

class QAbstractButton;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QStatusBar;
class QToolBar;
class QToolButton;
class QWidget;

namespace tarvik {

// Shading of read-only boxes and of the fixed grid cells of the master screens.
inline const QColor kReadOnlyShade{163, 150, 242}; // TColor 15898019 ($F296A3)
inline const QColor kFixedCellShade{255, 205, 155}; // 10210815

// The editors' keyboard: Enter outside a memo or a grid moves to the next
// control, Ctrl+S saves, Esc cancels. The form sees the keys before its controls.
class EditorKeys : public QObject {
    Q_OBJECT
public:
    EditorKeys(QWidget *form, std::function<void()> save, std::function<void()> cancel);
    // Watches controls created after the constructor ran.
    void watch(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_form;
    std::function<void()> m_save;
    std::function<void()> m_cancel;
};

// Moves the focus to the next control of the window that takes Tab (shown with its focus
// mark, as after Tab).
void focusNextControl(QWidget *from);
// True for the keys a focused text box edits with (select all, copy, cut, paste, undo,
// redo): a window's shortcuts leave them to the box, so Ctrl+A in a search box selects
// its text instead of starting "新增".
bool textBoxKeepsKey(QObject *watched, const QKeyEvent *key);
// Limits what a box takes to the typed length of a column.
void limitToColumn(QLineEdit *edit, const QString &table, const QString &column);
// A read-only box: shaded, out of the tab order.
void setBoxLocked(QLineEdit *edit, bool locked);

class RowSet;

// "首项", "前项", "后项", "末项" of a list window over a RowSet: "首项" disables
// itself and "前项" and enables the other two, "末项" the reverse; "前项" on the
// first row and "后项" on the last row only disable their pair.
class ListNavigator : public QObject {
    Q_OBJECT
public:
    ListNavigator(QToolButton *first, QToolButton *prior, QToolButton *next, QToolButton *last, QObject *parent);
    void setRowSet(RowSet *set) { m_set = set; }
    void enableAll();

public slots:
    void moveFirst();
    void movePrior();
    void moveNext();
    void moveLast();

signals:
    void moved(int row);

private:
    void setPair(bool firstPair, bool enabled);
    QToolButton *m_first, *m_prior, *m_next, *m_last;
    RowSet *m_set = nullptr;
};

// The list windows' keys: each shortcut presses its button while the button is
// enabled. The window sees the keys before its controls, but keys that edit
// text (Home, End, Delete, Page Up/Down) stay with a text box that has the focus.
class ListWindowKeys : public QObject {
    Q_OBJECT
public:
    explicit ListWindowKeys(QWidget *form);
    void bind(const QKeySequence &key, QAbstractButton *button);
    // Enter in this box runs `action` instead of moving on.
    void bindEnter(QWidget *box, std::function<void()> action);
    void watch(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_form;
    QHash<QKeyCombination, QAbstractButton *> m_keys;
    QHash<QWidget *, std::function<void()>> m_enter;
};

// A list window's tool button with a caption.
QToolButton *addToolButton(QToolBar *bar, const QString &objectName, const QString &text);
// The four panels of a list window's status bar; the third and fourth are returned.
struct ListStatus {
    QLabel *count = nullptr;   // "记录数：" + count
    QLabel *company = nullptr; // company name and two spaces
};
ListStatus makeListStatus(QStatusBar *bar);

} // namespace tarvik
