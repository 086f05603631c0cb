#include "bills/documentkeys.h"

#include "data/grid/datagrid.h"
#include "data/listwindow.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace tarvik::bills {

namespace {

bool insideOf(QObject *o, const QMetaObject &kind)
{
    for (; o; o = o->parent())
        if (o->metaObject()->inherits(&kind))
            return true;
    return false;
}

bool dropDownOpen(QObject *watched)
{
    auto *combo = qobject_cast<QComboBox *>(watched);
    return combo && combo->view()->isVisible();
}

} // namespace

bool triggerAction(QAction *a)
{
    if (!a || !a->isEnabled() || !a->isVisible())
        return false;
    a->trigger();
    return true;
}

bool handleDocumentKey(QKeyEvent *key, QObject *watched, const DocumentKeyTargets &t)
{
    // While a document is typed, a text box keeps its editing keys (Ctrl+A selects its text). Browsing,
    // nothing is typed: Ctrl+A is "新增" wherever the focus is, the browse date box included (a whole
    // date is typed over its selected part without Ctrl+A).
    if (t.inEntry() && textBoxKeepsKey(watched, key))
        return false;
    auto action = [&](const char *name) { return t.actions->value(QString::fromLatin1(name)); };
    const auto mods = key->modifiers() & ~Qt::KeypadModifier;
    const int k = key->key();
    if (mods == Qt::ControlModifier) {
        if (k == Qt::Key_A)
            return triggerAction(action("tbNew"));
        if (k == Qt::Key_E)
            return triggerAction(action("tbEdit"));
        if (k == Qt::Key_S) {
            triggerAction(action("tbSave"));
            return true;
        }
        return false;
    }
    if (mods != Qt::NoModifier)
        return false;
    if (auto f = t.functionKeys.find(k); f != t.functionKeys.end()) {
        f->second();
        return true;
    }
    switch (k) {
    case Qt::Key_Escape:
        // An open drop-down or a cell being edited takes its own Esc first.
        if (dropDownOpen(watched) || t.gridEditing())
            return false;
        if (!triggerAction(action("tbCancel")))
            triggerAction(action("tbExit"));
        return true;
    case Qt::Key_Delete:
        // Only in browse state: in entry the key edits the field it is typed in.
        return triggerAction(action("tbDel"));
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (t.takesEnter && t.takesEnter(watched))
            return true;
        if (insideOf(watched, QPlainTextEdit::staticMetaObject) || insideOf(watched, QTextEdit::staticMetaObject)
            || insideOf(watched, DataGrid::staticMetaObject))
            return false;
        if (dropDownOpen(watched))
            return false;
        // A focused button is pressed, as Space would ("增行" from the memo's Tab leads into the lines).
        if (auto *button = qobject_cast<QAbstractButton *>(watched)) {
            if (button->isEnabled())
                button->click();
            return true;
        }
        focusNextControl(static_cast<QWidget *>(watched));
        return true;
    default:
        return false;
    }
}

} // namespace tarvik::bills
