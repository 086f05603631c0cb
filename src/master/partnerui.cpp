#include "master/partnerui.h"

#include "data/schema.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace tarvik {

EditorKeys::EditorKeys(QWidget *form, std::function<void()> save, std::function<void()> cancel)
    : QObject(form), m_form(form), m_save(std::move(save)), m_cancel(std::move(cancel))
{
    watch(form);
}

void EditorKeys::watch(QWidget *widget)
{
    widget->installEventFilter(this);
    for (QWidget *child : widget->findChildren<QWidget *>())
        child->installEventFilter(this);
}

namespace {

bool insideOf(QObject *o, const QMetaObject &kind)
{
    for (; o; o = o->parent())
        if (o->metaObject()->inherits(&kind))
            return true;
    return false;
}

} // namespace

void focusNextControl(QWidget *from)
{
    QWidget *form = from->window();
    for (QWidget *w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain()) {
        if (w->window() == form && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(form) && w->isEnabled()
            && !w->focusProxy()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

bool EditorKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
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
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        && (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier)) {
        if (insideOf(watched, QPlainTextEdit::staticMetaObject) || insideOf(watched, QTextEdit::staticMetaObject)
            || insideOf(watched, QAbstractItemView::staticMetaObject))
            return false;
        if (auto *combo = qobject_cast<QComboBox *>(watched); combo && combo->view()->isVisible())
            return false;
        if (watched != m_form && qobject_cast<QWidget *>(watched) && !qobject_cast<QAbstractButton *>(watched)) {
            QWidget *w = static_cast<QWidget *>(watched);
            if (auto *spin = qobject_cast<QAbstractSpinBox *>(w))
                spin->interpretText();
            focusNextControl(w);
            return true;
        }
    }
    return false;
}

void limitToColumn(QLineEdit *edit, const QString &table, const QString &column)
{
    if (const TableDef *t = findTable(table))
        if (const ColumnDef *c = t->column(column); c && c->length > 0)
            edit->setMaxLength(c->length);
}

void setBoxLocked(QLineEdit *edit, bool locked)
{
    edit->setReadOnly(locked);
    edit->setFocusPolicy(locked ? Qt::NoFocus : Qt::StrongFocus);
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Base, locked ? kReadOnlyShade : QPalette().color(QPalette::Base));
    edit->setPalette(pal);
}

} // namespace tarvik
