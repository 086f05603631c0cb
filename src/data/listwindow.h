#pragma once

#include <QHash>
#include <QKeySequence>
#include <QObject>
#include <QString>

#include <array>
#include <functional>

class QAbstractButton;
class QAction;
class QKeyEvent;
class QLabel;
class QStatusBar;
class QToolBar;
class QToolButton;
class QWidget;

namespace tarvik {

class RowSource;

// The pieces every list, query and editor window is made of: its keys, its tool buttons, the
// navigation of its rows and its status bar.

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

// "首项", "前项", "后项", "末项" of a list window over its rows: "首项" disables
// itself and "前项" and enables the other two, "末项" the reverse; "前项" on the
// first row and "后项" on the last row only disable their pair. The four are tool buttons or, in
// the document editors' tool bars, actions.
class ListNavigator : public QObject {
    Q_OBJECT
public:
    ListNavigator(QAbstractButton *first, QAbstractButton *prior, QAbstractButton *next, QAbstractButton *last,
                  QObject *parent);
    ListNavigator(QAction *first, QAction *prior, QAction *next, QAction *last, QObject *parent);
    void setRowSet(RowSource *set) { m_set = set; }
    RowSource *rowSource() const { return m_set; }
    void enableAll();
    void enable(bool enabled); // all four alike (before a first query they stay off)
    // The four as the current row stands: nothing before the first row, nothing after the last.
    void followCurrent();

public slots:
    void moveFirst();
    void movePrior();
    void moveNext();
    void moveLast();

signals:
    void moved(int row);

private:
    void setPair(bool firstPair, bool enabled);
    QObject *m_first, *m_prior, *m_next, *m_last; // buttons or actions

    RowSource *m_set = nullptr;
};

// The list windows' keys: each shortcut presses its button while the button is
// enabled. The window sees the keys before its controls, but keys that edit
// text (Home, End, Delete, Page Up/Down) stay with a text box that has the focus.
class ListWindowKeys : public QObject {
    Q_OBJECT
public:
    explicit ListWindowKeys(QWidget *form);
    // `pressed`: the button is shown pressed a moment before it acts (Ctrl+Q of the query screens).
    void bind(const QKeySequence &key, QAbstractButton *button, bool pressed = false);
    // Enter in this box runs `action` instead of moving on.
    void bindEnter(QWidget *box, std::function<void()> action);
    void watch(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_form;
    QHash<QKeyCombination, QAbstractButton *> m_keys;
    QHash<QKeyCombination, bool> m_pressed;
    QHash<QWidget *, std::function<void()>> m_enter;
};

// A list window's tool button with a caption.
QToolButton *addToolButton(QToolBar *bar, const QString &objectName, const QString &text);
// Shows or hides a tool button (in a tool bar through its action, which the bar lays out by);
// whether it is shown, also before its window is.
void showToolButton(QAbstractButton *button, bool shown);
bool toolButtonShown(const QAbstractButton *button);

// The four panels of a list window's status bar. The list windows show "记录数：" and the
// count in the third and the user's company in the fourth; the query screens "记录数/" and
// the count in the third and the maker "Tarvik软件" in the fourth.
struct ListStatus {
    std::array<QLabel *, 4> panels{};
    QLabel *count = nullptr;   // the third panel
    QLabel *company = nullptr; // the fourth panel
};
// Panel widths of 0 stretch; the company text is followed by two blanks.
ListStatus makeListStatus(QStatusBar *bar, const QString &company, const std::array<int, 4> &widths = {80, 80, 140, 0});
// The user's company name (the list windows).
ListStatus makeListStatus(QStatusBar *bar);

} // namespace tarvik
