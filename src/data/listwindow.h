#pragma once

#include <QHash>
#include <QList>
#include <QKeySequence>
#include <QObject>
#include <QPointer>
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

// The keys of a list, query or editor window: each key acts on the first of its targets (buttons
// or tool-bar actions, tried in the order bound) that is enabled and shown. The window sees the
// keys before its controls, but keys that edit text (Ctrl+A/C/X/V/Z, Home, End, Delete, Page
// Up/Down) stay with a text box that has the focus, a cell being edited and an open drop-down
// keep their keys, and Enter moves on to the next control.
class ListWindowKeys : public QObject {
    Q_OBJECT
public:
    // How the keys are caught: on the window's controls there when it is made (and those given to
    // watch()), or on every control inside the window, however late it was made (the line grid's
    // cells, boxes made on demand) through the application.
    enum class Reach { Controls, Window };
    enum Option {
        Plain = 0,
        // The button is shown pressed a moment before it acts (Ctrl+Q of the query screens).
        ShowPressed = 1,
        // When no target of the key can act, the key goes on to the focused control instead of
        // being taken (Ctrl+A in a box while "新增" is off).
        PassWhenOff = 2,
    };
    Q_DECLARE_FLAGS(Options, Option)

    explicit ListWindowKeys(QWidget *form, Reach reach = Reach::Controls);
    ~ListWindowKeys() override;
    // Binding a key again adds a further target, tried when the earlier ones cannot act (Esc:
    // "取消" while a document is typed, else "退出").
    void bind(const QKeySequence &key, QAbstractButton *button, Options options = Plain);
    void bind(const QKeySequence &key, QAction *action, Options options = Plain);
    // Enter in this box runs `action` instead of moving on.
    void bindEnter(QWidget *box, std::function<void()> action);
    void watch(QWidget *widget);

    // Text boxes keep their editing keys only while `when` says so (a document editor: while a
    // document is typed; browsing, Ctrl+A is "新增" and Delete "删除" wherever the focus is).
    // Without it they always keep them.
    void setTextBoxesKeepKeys(std::function<bool()> when) { m_textBoxesKeep = std::move(when); }
    // The window's keys come before those of a cell being edited, as before any other control (a
    // document editor's keys act from the cell being typed as from anywhere else); Esc and Enter
    // stay with the cell, which they finish. Without it the cell takes a key first and the window
    // sees only the keys the cell leaves.
    void setKeysInCells(bool on) { m_keysInCells = on; }
    // Enter on a focused button presses it, as Space would.
    void setEnterPressesButtons(bool on) { m_enterPresses = on; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Target {
        QPointer<QObject> target; // a button or an action
        Options options;
    };
    bool handleKey(QKeyEvent *key, QWidget *w);
    bool press(const Target &t) const;
    void bindTarget(const QKeySequence &key, QObject *target, Options options);

    QWidget *m_form;
    Reach m_reach;
    QHash<QKeyCombination, QList<Target>> m_keys;
    QHash<QWidget *, std::function<void()>> m_enter;
    std::function<bool()> m_textBoxesKeep;
    bool m_keysInCells = false;
    bool m_enterPresses = false;
};
Q_DECLARE_OPERATORS_FOR_FLAGS(ListWindowKeys::Options)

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
