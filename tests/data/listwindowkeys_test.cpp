// The one key map of the list, query and editor windows: a key tries its targets (buttons or
// actions) in order, lets itself through only when asked, reaches controls made after the
// window, and leaves text boxes and cells their keys as the window says.
#include "data/listwindow.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace tarvik;

namespace {

// A control that notes the keys it was given.
class KeyRecorder : public QWidget {
public:
    // Strong focus lets `setFocus` make this the focused control, so a key the window passes on
    // ends up recorded here.
    KeyRecorder() { setFocusPolicy(Qt::StrongFocus); }
    QList<QKeyCombination> keys;

protected:
    // Records the combination with its modifiers. The base handler is not called, so the event
    // stays accepted and does not go on to the form.
    void keyPressEvent(QKeyEvent *e) override { keys << e->keyCombination(); }
};

// A window with a tool bar of actions and buttons, a text box, a grid and a push button; `fired`
// names the targets that acted.
struct Window {
    // Declared first on purpose: every later member initialiser uses `form` or `bar`, and members
    // are built in declaration order.
    std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
    QToolBar *bar = new QToolBar(form.get());
    QAction *newAction = bar->addAction(QStringLiteral("新增"));
    QAction *cancelAction = bar->addAction(QStringLiteral("取消"));
    QAction *saveAction = bar->addAction(QStringLiteral("保存"));
    QToolButton *exitButton = addToolButton(bar, QStringLiteral("tbExit"), QStringLiteral("退出"));
    QToolButton *delButton = addToolButton(bar, QStringLiteral("tbDel"), QStringLiteral("删除"));
    // Made without a parent; the layout in the constructor makes it a child of `form`, so it is
    // destroyed with the form.
    KeyRecorder *recorder = new KeyRecorder;
    QLineEdit *box = new QLineEdit;
    QTableWidget *table = new QTableWidget(2, 2);
    QPushButton *button = new QPushButton(QStringLiteral("增行"));
    // Target names in the order they acted. The tests compare whole lists, so a target acting
    // twice, or two targets acting, shows up.
    QStringList fired;

    Window()
    {
        auto *l = new QVBoxLayout(form.get());
        for (QWidget *w : std::initializer_list<QWidget *>{bar, recorder, box, table, button})
            l->addWidget(w);
        connect(newAction, "new");
        connect(cancelAction, "cancel");
        connect(saveAction, "save");
        QObject::connect(exitButton, &QToolButton::clicked, [this] { fired << QStringLiteral("exit"); });
        QObject::connect(delButton, &QToolButton::clicked, [this] { fired << QStringLiteral("delete"); });
        QObject::connect(button, &QPushButton::clicked, [this] { fired << QStringLiteral("button"); });
        // Gives cell (0, 0) an item, so `editItem(item(0, 0))` has something to open an editor on.
        table->setItem(0, 0, new QTableWidgetItem(QStringLiteral("1")));
    }
    void connect(QAction *a, const char *name)
    {
        // The lambda keeps `name` as a pointer, which holds only because every caller passes a
        // string literal.
        QObject::connect(a, &QAction::triggered, [this, name] { fired << QString::fromLatin1(name); });
    }
    void show()
    {
        form->show();
        // An active window lets `setFocus` take effect at once, so `QApplication::focusWidget`
        // names the control the tests read.
        QApplication::setActiveWindow(form.get());
        // A failure here returns from `show` only; the calling test still fails but carries on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
};

TEST(ListWindowKeysTest, a_key_acts_on_the_first_of_its_targets_that_can_and_goes_on_only_when_asked)
{
    struct Case {
        const char *what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool cancelOn, cancelShown, exitOn, exitShown, newOn;
        const char *fired;  // nullptr: nothing acted
        bool recorderGotIt; // the focused control was given the key
    };
    // Every case sets all five flags, so no state from the case before carries over. Each case is
    // one key press on the focused recorder.
    const QList<Case> cases = {
        {"Esc: 取消 while it can", Qt::Key_Escape, Qt::NoModifier, true, true, true, true, true, "cancel", false},
        {"Esc: 退出 when 取消 is off", Qt::Key_Escape, Qt::NoModifier, false, true, true, true, true, "exit", false},
        {"Esc: 退出 when 取消 is hidden", Qt::Key_Escape, Qt::NoModifier, true, false, true, true, true, "exit", false},
        {"Esc: none can act, the key is taken all the same", Qt::Key_Escape, Qt::NoModifier, false, true, false,
         true, true, nullptr, false},
        {"Esc: a hidden button does not act", Qt::Key_Escape, Qt::NoModifier, false, true, true, false, true,
         nullptr, false},
        {"Ctrl+A: 新增", Qt::Key_A, Qt::ControlModifier, true, true, true, true, true, "new", false},
        {"Ctrl+A: 新增 off, the focused control gets the key", Qt::Key_A, Qt::ControlModifier, true, true, true,
         true, false, nullptr, true},
        {"Delete: its button from the keypad as well", Qt::Key_Delete, Qt::KeypadModifier, true, true, true, true,
         true, "delete", false},
    };
    Window w;
    // Built with the default reach, unlike the later tests, which pass `Reach::Window`.
    auto *keys = new ListWindowKeys(w.form.get());
    // Two targets on Esc: the order of binding is the order they are tried, so 取消 acts while it is
    // enabled and visible, and otherwise 退出 acts.
    keys->bind(QKeySequence(Qt::Key_Escape), w.cancelAction);
    keys->bind(QKeySequence(Qt::Key_Escape), w.exitButton);
    // With `PassWhenOff` a disabled 新增 lets Ctrl+A reach the recorder. Without it, as the Esc
    // cases show, the key is taken even when no target acts.
    keys->bind(QKeySequence(Qt::CTRL | Qt::Key_A), w.newAction, ListWindowKeys::PassWhenOff);
    // Bound without the keypad modifier, yet the keypad Delete case still fires it.
    keys->bind(QKeySequence(Qt::Key_Delete), w.delButton);
    w.show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        w.cancelAction->setEnabled(c.cancelOn);
        w.cancelAction->setVisible(c.cancelShown);
        w.exitButton->setEnabled(c.exitOn);
        // Hides or shows the tool button itself, the counterpart of `setVisible` on the action
        // above.
        showToolButton(w.exitButton, c.exitShown);
        w.newAction->setEnabled(c.newOn);
        w.fired.clear();
        w.recorder->keys.clear();
        w.recorder->setFocus();
        QTest::keyClick(w.recorder, c.key, c.modifiers);
        // At most one name per press: a key never makes two targets act.
        EXPECT_EQ(w.fired, c.fired ? QStringList{QString::fromLatin1(c.fired)} : QStringList{});
        // For example, Ctrl+A with 新增 off: the action is disabled and bound with `PassWhenOff`, so
        // the recorder gets Ctrl+A and the expectation is true.
        EXPECT_EQ(w.recorder->keys.contains(QKeyCombination(c.modifiers, c.key)), c.recorderGotIt);
    }
}

TEST(ListWindowKeysTest, caught_through_the_window_keys_reach_controls_made_later_and_cells_where_the_window_says)
{
    Window w;
    auto *keys = new ListWindowKeys(w.form.get(), ListWindowKeys::Reach::Window);
    keys->bind(QKeySequence(Qt::CTRL | Qt::Key_S), w.saveAction);
    keys->bind(QKeySequence(Qt::Key_Escape), w.cancelAction);
    // Made after `keys` and only then put in the layout, so the window-wide reach must cover
    // children added later.
    auto *later = new QLineEdit(w.form.get());
    w.form->layout()->addWidget(later);
    w.show();

    later->setFocus();
    QTest::keyClick(later, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(w.fired, QStringList{"save"}) << "a box made after the keys";

    // Another window's box is not this window's.
    w.fired.clear();
    // A separate top-level box that is never shown. Its key press must not reach this window's
    // map.
    QLineEdit other;
    QTest::keyClick(&other, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(w.fired.isEmpty());

    // Opens the editor on cell (0, 0). The editor becomes the focused widget, which must be inside
    // the table and not the table itself.
    auto editCell = [&] {
        w.table->setCurrentCell(0, 0);
        w.table->setFocus();
        w.table->editItem(w.table->item(0, 0));
        QWidget *cell = QApplication::focusWidget();
        EXPECT_TRUE(cell && w.table->isAncestorOf(cell) && cell != w.table);
        return cell;
    };
    // A cell being edited handles a key first and the window sees what it leaves (Ctrl+S, which a
    // text cell does not use), unless the window's keys come first: then they act even on a key the
    // cell would take (Ctrl+A, where text boxes do not keep it). Esc finishes the cell either way.
    keys->bind(QKeySequence(Qt::CTRL | Qt::Key_A), w.newAction);
    // Text boxes never keep keys here, so in the loop below only `setKeysInCells` decides what
    // happens to Ctrl+A in the cell.
    keys->setTextBoxesKeepKeys([] { return false; });
    for (const bool keysInCells : {false, true}) {
        SCOPED_TRACE(keysInCells ? "the window's keys first" : "the cell's keys first");
        keys->setKeysInCells(keysInCells);
        w.fired.clear();
        QWidget *cell = editCell();
        QTest::keyClick(cell, Qt::Key_S, Qt::ControlModifier);
        QTest::keyClick(cell, Qt::Key_A, Qt::ControlModifier);
        // With the cell first, the editor uses Ctrl+A itself and only Ctrl+S reaches the window.
        // With the window first, both keys fire.
        EXPECT_EQ(w.fired, keysInCells ? QStringList({"save", "new"}) : QStringList{"save"});
        QTest::keyClick(cell, Qt::Key_Escape);
        // Esc closes the editor and returns focus to the table, in both modes, without firing 取消
        // even though it is bound to Esc.
        EXPECT_EQ(QApplication::focusWidget(), w.table) << "the cell closed";
        EXPECT_FALSE(w.fired.contains("cancel"));
    }

    w.form->hide();
    w.fired.clear();
    // `later` still exists, but its window is hidden, so Ctrl+S fires nothing.
    QTest::keyClick(later, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(w.fired.isEmpty()) << "a hidden window takes no keys";
}

TEST(ListWindowKeysTest, text_boxes_keep_their_editing_keys_only_while_the_window_says_and_enter_presses_a_button)
{
    Window w;
    // The lambda reads `typing` on every key, so changing it between loop turns changes the
    // behaviour without binding again.
    bool typing = true;
    auto *keys = new ListWindowKeys(w.form.get(), ListWindowKeys::Reach::Window);
    keys->setTextBoxesKeepKeys([&typing] { return typing; });
    keys->bind(QKeySequence(Qt::CTRL | Qt::Key_A), w.newAction, ListWindowKeys::PassWhenOff);
    keys->bind(QKeySequence(Qt::Key_Delete), w.delButton);
    w.show();

    for (const bool t : {true, false}) {
        SCOPED_TRACE(t ? "typing" : "browsing");
        typing = t;
        w.fired.clear();
        w.box->setText("abc");
        w.box->setFocus();
        w.box->setCursorPosition(0);
        QTest::keyClick(w.box, Qt::Key_Delete);
        QTest::keyClick(w.box, Qt::Key_A, Qt::ControlModifier);
        // Typing: Delete at cursor 0 removes "a", leaving "bc", and Ctrl+A selects all of it.
        // Browsing: the box keeps "abc" with nothing selected.
        EXPECT_EQ(w.box->text(), t ? "bc" : "abc");
        EXPECT_EQ(w.box->selectedText(), t ? "bc" : "");
        // While browsing both keys go to their targets, in the order they were pressed.
        EXPECT_EQ(w.fired, t ? QStringList{} : QStringList({"delete", "new"}));
    }

    w.fired.clear();
    w.button->setFocus();
    QTest::keyClick(w.button, Qt::Key_Return);
    EXPECT_TRUE(w.fired.isEmpty()) << "a list window leaves Enter to the button";
    // With this on, Return on a focused push button clicks it.
    keys->setEnterPressesButtons(true);
    w.button->setFocus();
    QTest::keyClick(w.button, Qt::Key_Return);
    EXPECT_EQ(w.fired, QStringList{"button"});
}

} // namespace
