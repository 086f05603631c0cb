#include "admin/formkeys.h"

#include "data/forms.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>

namespace tarvik::admin {

AdminDialog::AdminDialog(QWidget *parent)
    : QDialog(parent ? parent : mainWindow(), Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                                  | Qt::WindowCloseButtonHint)
{
}

void AdminDialog::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        QWidget *focus = QApplication::focusWidget();
        // A push button is pressed; a check box or radio button keeps its state and Enter moves on,
        // as it does from any other field.
        auto *button = qobject_cast<QAbstractButton *>(focus);
        if (button && isAncestorOf(button) && (qobject_cast<QPushButton *>(button) || qobject_cast<QToolButton *>(button))) {
            button->click();
            return;
        }
        if (!qobject_cast<QPlainTextEdit *>(focus) && !qobject_cast<QTextEdit *>(focus)) {
            setAttribute(Qt::WA_KeyboardFocusChange);
            focusNextChild();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

QIcon listImage(int index)
{
    // A person: blue in use; grey and crossed out in red when disabled.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(index == 0 ? QColor(0x2A, 0x6E, 0xBB) : QColor(0x9A, 0x9A, 0x9A));
    p.drawEllipse(QRectF(5, 1.5, 6, 6));
    p.drawRoundedRect(QRectF(2.5, 8.5, 11, 6.5), 3, 3);
    if (index != 0) {
        p.setPen(QPen(QColor(0xD0, 0x20, 0x20), 2));
        p.drawLine(QPointF(2, 14), QPointF(14, 2));
    }
    p.end();
    return QIcon(pm);
}

} // namespace tarvik::admin
