/*
 * Builds the keyboard and tool-bar behaviour shared by list, query and editor windows. EditorKeys
 * and ListWindowKeys are event filters that see key presses on the form's controls, or on every
 * control through the application for Reach::Window, before the controls do. Both use insideOf,
 * focusNextControl and textBoxKeepsKey to decide when a control keeps a key, and ListWindowKeys
 * forwards the rest to bound buttons or actions. ListNavigator moves a RowSource's current row and
 * enables its four buttons or actions in pairs. The remaining helpers make caption tool buttons,
 * show or hide them through their tool-bar action, and lay out the status bar panels.
 */
#include "data/listwindow.h"

#include "data/rowsource.h"
#include "data/session.h"

#include <QAbstractButton>
#include <QAction>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

namespace tarvik {

// Parented to the form, so the filter lives as long as the form does.
EditorKeys::EditorKeys(QWidget *form, std::function<void()> save, std::function<void()> cancel)
    : QObject(form), m_form(form), m_save(std::move(save)), m_cancel(std::move(cancel))
{
    watch(form);
}

void EditorKeys::watch(QWidget *widget)
{
    // findChildren is recursive, but it covers only the controls that exist now.
    widget->installEventFilter(this);
    for (QWidget *child : widget->findChildren<QWidget *>())
        child->installEventFilter(this);
}

namespace {

bool insideOf(QObject *o, const QMetaObject &kind)
{
    // The object itself is checked too, so a grid, its viewport and a cell editor inside it all
    // count.
    for (; o; o = o->parent())
        if (o->metaObject()->inherits(&kind))
            return true;
    return false;
}

} // namespace

void focusNextControl(QWidget *from)
{
    QWidget *form = from->window();
    // Walks the focus chain once around and stops on returning to the start. If no candidate is
    // found, the focus stays where it is.
    for (QWidget *w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain()) {
        if (w->window() == form && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(form) && w->isEnabled()
            && !w->focusProxy()) {
            // The keyboard moved the focus: buttons and boxes draw their focus mark.
            form->setAttribute(Qt::WA_KeyboardFocusChange);
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

bool textBoxKeepsKey(QObject *watched, const QKeyEvent *key)
{
    bool textBox = qobject_cast<QLineEdit *>(watched) || qobject_cast<QAbstractSpinBox *>(watched)
        || insideOf(watched, QPlainTextEdit::staticMetaObject) || insideOf(watched, QTextEdit::staticMetaObject);
    // An editable combo counts as a text box and a fixed one does not, overriding the test above.
    if (auto *combo = qobject_cast<QComboBox *>(watched))
        textBox = combo->isEditable();
    if (!textBox)
        return false;
    for (QKeySequence::StandardKey k : {QKeySequence::SelectAll, QKeySequence::Copy, QKeySequence::Cut,
                                        QKeySequence::Paste, QKeySequence::Undo, QKeySequence::Redo})
        if (key->matches(k))
            return true;
    return false;
}

bool EditorKeys::eventFilter(QObject *watched, QEvent *event)
{
    // Only presses are taken; key releases always reach the control.
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // Only plain Ctrl+S is taken (Ctrl+Shift+S is not); it is swallowed even when no save callback
    // is set.
    if (key->key() == Qt::Key_S && key->modifiers() == Qt::ControlModifier) {
        if (m_save)
            m_save();
        return true;
    }
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
        // An open drop-down or a cell being edited takes its own Esc first.
        if (auto *combo = qobject_cast<QComboBox *>(watched); combo && combo->view()->isVisible())
            return false;
        if (insideOf(watched, QAbstractItemView::staticMetaObject))
            return false;
        if (m_cancel)
            m_cancel();
        return true;
    }
    // The Enter on the keypad carries KeypadModifier, which is accepted as well.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        && (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier)) {
        if (insideOf(watched, QPlainTextEdit::staticMetaObject) || insideOf(watched, QTextEdit::staticMetaObject)
            || insideOf(watched, QAbstractItemView::staticMetaObject))
            return false;
        if (auto *combo = qobject_cast<QComboBox *>(watched); combo && combo->view()->isVisible())
            return false;
        // Enter on the form itself or on a button is left alone, so the button gets it.
        if (watched != m_form && qobject_cast<QWidget *>(watched) && !qobject_cast<QAbstractButton *>(watched)) {
            QWidget *w = static_cast<QWidget *>(watched);
            // The typed text is committed before the focus leaves, so the new value is kept.
            if (auto *spin = qobject_cast<QAbstractSpinBox *>(w))
                spin->interpretText();
            focusNextControl(w);
            return true;
        }
    }
    return false;
}

ListNavigator::ListNavigator(QAbstractButton *first, QAbstractButton *prior, QAbstractButton *next,
                             QAbstractButton *last, QObject *parent)
    : QObject(parent), m_first(first), m_prior(prior), m_next(next), m_last(last)
{
    // Each click runs the same slot as the action variant, and each move emits moved.
    connect(first, &QAbstractButton::clicked, this, &ListNavigator::moveFirst);
    connect(prior, &QAbstractButton::clicked, this, &ListNavigator::movePrior);
    connect(next, &QAbstractButton::clicked, this, &ListNavigator::moveNext);
    connect(last, &QAbstractButton::clicked, this, &ListNavigator::moveLast);
}

ListNavigator::ListNavigator(QAction *first, QAction *prior, QAction *next, QAction *last, QObject *parent)
    : QObject(parent), m_first(first), m_prior(prior), m_next(next), m_last(last)
{
    connect(first, &QAction::triggered, this, &ListNavigator::moveFirst);
    connect(prior, &QAction::triggered, this, &ListNavigator::movePrior);
    connect(next, &QAction::triggered, this, &ListNavigator::moveNext);
    connect(last, &QAction::triggered, this, &ListNavigator::moveLast);
}

namespace {
void setEnabledOf(QObject *buttonOrAction, bool enabled)
{
    // Anything that is not an action is taken for a widget.
    if (auto *a = qobject_cast<QAction *>(buttonOrAction))
        a->setEnabled(enabled);
    else
        static_cast<QWidget *>(buttonOrAction)->setEnabled(enabled);
}
} // namespace

void ListNavigator::enableAll()
{
    enable(true);
}

void ListNavigator::enable(bool enabled)
{
    for (QObject *b : {m_first, m_prior, m_next, m_last})
        setEnabledOf(b, enabled);
}

void ListNavigator::followCurrent()
{
    const int row = m_set ? m_set->current() : -1;
    const int count = m_set ? m_set->count() : 0;
    // Example: with 3 rows and row 0, first/prior go off and next/last on; at row 2 it is the
    // reverse; with no rows all four go off; with row -1 and rows present, only next/last are on.
    setPair(true, count > 0 && row > 0);
    setPair(false, count > 0 && row < count - 1);
}

void ListNavigator::setPair(bool firstPair, bool enabled)
{
    setEnabledOf(firstPair ? m_first : m_next, enabled);
    setEnabledOf(firstPair ? m_prior : m_last, enabled);
}

void ListNavigator::moveFirst()
{
    // The buttons are set and moved is emitted even on an empty set; with no set at all the row
    // reported is -1.
    if (m_set && !m_set->isEmpty())
        m_set->setCurrent(0);
    setPair(true, false);
    setPair(false, true);
    emit moved(m_set ? m_set->current() : -1);
}

void ListNavigator::moveLast()
{
    if (m_set && !m_set->isEmpty())
        m_set->setCurrent(m_set->count() - 1);
    setPair(false, false);
    setPair(true, true);
    emit moved(m_set ? m_set->current() : -1);
}

void ListNavigator::movePrior()
{
    // Before the first row only first/prior turn off, and nothing is emitted.
    if (!m_set || m_set->current() <= 0) {
        setPair(true, false);
        return;
    }
    m_set->setCurrent(m_set->current() - 1);
    // First/prior stay as they were after a move to row 0, and the next press turns them off.
    setPair(false, true);
    emit moved(m_set->current());
}

void ListNavigator::moveNext()
{
    // A current row of -1 counts as nothing to move from.
    if (!m_set || m_set->current() < 0 || m_set->current() >= m_set->count() - 1) {
        setPair(false, false);
        return;
    }
    m_set->setCurrent(m_set->current() + 1);
    setPair(true, true);
    emit moved(m_set->current());
}

ListWindowKeys::ListWindowKeys(QWidget *form, Reach reach) : QObject(form), m_form(form), m_reach(reach)
{
    // The application-wide filter sees every widget; the destructor removes it.
    if (reach == Reach::Window)
        QCoreApplication::instance()->installEventFilter(this);
    else
        watch(form);
}

ListWindowKeys::~ListWindowKeys()
{
    if (m_reach == Reach::Window)
        QCoreApplication::instance()->removeEventFilter(this);
}

void ListWindowKeys::watch(QWidget *widget)
{
    if (m_reach == Reach::Window)
        return; // every control of the window is seen already
    widget->installEventFilter(this);
    for (QWidget *child : widget->findChildren<QWidget *>())
        child->installEventFilter(this);
}

void ListWindowKeys::bindTarget(const QKeySequence &key, QObject *target, Options options)
{
    if (key.isEmpty() || !target)
        return;
    // Only the first chord of a sequence is used. Appending keeps the binding order in which
    // targets are tried.
    m_keys[key[0]].append(Target{target, options});
}

void ListWindowKeys::bind(const QKeySequence &key, QAbstractButton *button, Options options)
{
    bindTarget(key, button, options);
}

void ListWindowKeys::bind(const QKeySequence &key, QAction *action, Options options)
{
    options.setFlag(ShowPressed, false); // only a button is drawn pressed
    bindTarget(key, action, options);
}

void ListWindowKeys::bindEnter(QWidget *box, std::function<void()> action)
{
    // Enter in the box or in any widget inside it runs the action.
    m_enter.insert(box, std::move(action));
}

bool ListWindowKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w)
        return false;
    if (m_reach == Reach::Window) {
        // Reach::Window acts only for widgets inside the form while it is shown. Reach::Controls
        // acts for any watched widget whose top-level window is the form's.
        if (!(w == m_form || m_form->isAncestorOf(w)) || !m_form->isVisible())
            return false;
    } else if (w->window() != m_form->window()) {
        return false;
    }
    return handleKey(static_cast<QKeyEvent *>(event), w);
}

bool ListWindowKeys::press(const Target &t) const
{
    // A target that has been destroyed casts to null and cannot act.
    if (auto *a = qobject_cast<QAction *>(t.target)) {
        if (!a->isEnabled() || !a->isVisible())
            return false;
        a->trigger();
        return true;
    }
    auto *button = qobject_cast<QAbstractButton *>(t.target);
    // toolButtonShown asks the tool-bar action, so a hidden button counts as off even before its
    // window is shown.
    if (!button || !button->isEnabled() || !toolButtonShown(button))
        return false;
    if (t.options.testFlag(ShowPressed)) {
        // Shown down for a moment first, as a click by the mouse is.
        button->setDown(true);
        // repaint draws at once, so the down state is seen before the click.
        button->repaint();
        button->setDown(false);
    }
    button->click();
    return true;
}

bool ListWindowKeys::handleKey(QKeyEvent *key, QWidget *w)
{
    // An open drop-down keeps its keys; a cell being edited takes them first (the window sees those
    // it leaves, coming back through the grid) unless the window's keys come first, and keeps Esc
    // and Enter, which finish its editing, either way.
    if (auto *combo = qobject_cast<QComboBox *>(w); combo && combo->view()->isVisible())
        return false;
    const int k = key->key();
    // Dropping the keypad flag lets keypad Enter and keypad keys match their plain bindings.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const bool enter = (k == Qt::Key_Return || k == Qt::Key_Enter) && mods == Qt::NoModifier;
    // A cell is any widget inside a grid other than the grid itself, such as the editor open in a
    // cell.
    const bool inCell = insideOf(w, QAbstractItemView::staticMetaObject) && !qobject_cast<QAbstractItemView *>(w);
    if (inCell && (!m_keysInCells || enter || (k == Qt::Key_Escape && mods == Qt::NoModifier)))
        return false;
    const bool memo = insideOf(w, QPlainTextEdit::staticMetaObject) || insideOf(w, QTextEdit::staticMetaObject);
    if (enter) {
        // Enter bindings come first, ahead of the cell, memo and button rules below.
        for (auto it = m_enter.begin(); it != m_enter.end(); ++it)
            if (it.key() == w || it.key()->isAncestorOf(w)) {
                it.value()();
                return true;
            }
        if (memo || insideOf(w, QAbstractItemView::staticMetaObject))
            return false;
        if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            // Without setEnterPressesButtons the button gets Enter itself; with it, a disabled
            // button still swallows Enter.
            if (!m_enterPresses)
                return false;
            if (button->isEnabled())
                button->click();
            return true;
        }
        focusNextControl(w);
        return true;
    }
    // With no callback set, text boxes always keep their editing keys.
    if (!m_textBoxesKeep || m_textBoxesKeep()) {
        if (textBoxKeepsKey(w, key))
            return false;
        const bool textBox = qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractSpinBox *>(w) || memo;
        // Only unmodified navigation keys stay with the box; Shift+Home, for example, goes on to
        // the bindings.
        if (textBox && key->modifiers() == Qt::NoModifier
            && (k == Qt::Key_Home || k == Qt::Key_End || k == Qt::Key_Delete || k == Qt::Key_PageUp
                || k == Qt::Key_PageDown))
            return false;
    }
    // The exact combination is tried first, then the same key without the keypad flag, so Ctrl
    // with keypad 1 finds a Ctrl+1 binding.
    auto it = m_keys.constFind(key->keyCombination());
    if (it == m_keys.constEnd() && mods != key->modifiers())
        it = m_keys.constFind(QKeyCombination(mods, Qt::Key(k)));
    if (it == m_keys.constEnd())
        return false;
    bool passWhenOff = false;
    for (const Target &t : *it) {
        if (press(t))
            return true;
        passWhenOff = passWhenOff || t.options.testFlag(PassWhenOff);
    }
    // When no target can act, the key is still swallowed unless one of its targets allows
    // PassWhenOff.
    return !passWhenOff;
}

QToolButton *addToolButton(QToolBar *bar, const QString &objectName, const QString &text)
{
    auto *b = new QToolButton(bar);
    b->setObjectName(objectName);
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // NoFocus keeps a click from taking the focus away from the grid or box.
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumWidth(44);
    bar->addWidget(b);
    return b;
}

namespace {
QAction *barActionOf(const QAbstractButton *button)
{
    // A widget added to a tool bar is laid out through an action, which widgetForAction maps back.
    if (auto *bar = qobject_cast<QToolBar *>(button->parentWidget()))
        for (QAction *a : bar->actions())
            if (bar->widgetForAction(a) == button)
                return a;
    return nullptr;
}
} // namespace

void showToolButton(QAbstractButton *button, bool shown)
{
    if (QAction *a = barActionOf(button))
        a->setVisible(shown);
    else
        button->setVisible(shown);
}

bool toolButtonShown(const QAbstractButton *button)
{
    if (QAction *a = barActionOf(button))
        return a->isVisible();
    return !button->isHidden();
}

ListStatus makeListStatus(QStatusBar *bar, const QString &company, const std::array<int, 4> &widths)
{
    ListStatus s;
    for (size_t i = 0; i < s.panels.size(); ++i) {
        s.panels[i] = new QLabel(bar);
        if (widths[i] > 0)
            s.panels[i]->setMinimumWidth(widths[i]);
        // A panel width of 0 gets stretch 1 and takes the spare room; positive widths are minimums
        // with no stretch.
        bar->addWidget(s.panels[i], widths[i] > 0 ? 0 : 1);
    }
    s.count = s.panels[2];
    s.company = s.panels[3];
    s.company->setText(company + QStringLiteral("  "));
    return s;
}

ListStatus makeListStatus(QStatusBar *bar)
{
    // The company name comes from the session's system options.
    return makeListStatus(bar, systemOptions().CompanyName);
}

} // namespace tarvik
