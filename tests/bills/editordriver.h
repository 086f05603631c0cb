// Driving a bill editor as a store keeper does: opening it, typing into the line grid.
#pragma once

#include "bills/billeditor.h"
#include "data/grid/datagrid.h"

#include <QApplication>
#include <QTableView>
#include <QTest>

#include <memory>

namespace tarvik::test {

template <typename T>
std::unique_ptr<T> openBillEditor()
{
    auto e = std::make_unique<T>();
    e->show();
    QApplication::setActiveWindow(e.get());
    QApplication::processEvents();
    return e;
}

inline bool actionEnabled(bills::BillEditor &e, const char *name)
{
    return e.action(QString::fromLatin1(name))->isEnabled();
}

// Types into the current cell of the grid and presses Enter.
inline void typeIntoCell(bills::BillEditor &e, const QString &text)
{
    QTableView *view = e.grid()->view();
    view->setFocus();
    // The first key opens the cell editor; the others go to it.
    for (QChar c : text) {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : view;
        QTest::keyClick(target, c.toLatin1());
    }
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : view;
    QTest::keyClick(target, Qt::Key_Return);
    QApplication::processEvents();
}

// Types into a header field (its text replaced) and presses Enter, which moves on to the next field.
inline void typeIntoField(QWidget *field, const QString &text)
{
    field->setFocus();
    QApplication::processEvents();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    for (QChar c : text) {
        // QTest maps only ASCII characters to keys; others arrive as text, as an input method sends them.
        if (c.unicode() < 0x80)
            QTest::keyClick(field, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    QTest::keyClick(field, Qt::Key_Return);
    QApplication::processEvents();
}

inline QString currentGridField(bills::BillEditor &e)
{
    return e.grid()->column(e.grid()->currentColumn()).field;
}

} // namespace tarvik::test
