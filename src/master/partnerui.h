#pragma once

#include <QColor>
#include <QObject>
#include <QString>

#include <functional>

class QLineEdit;
class QWidget;

namespace tarvik {

// Shading of read-only boxes and of the fixed grid cells of the master screens.
inline const QColor kReadOnlyShade{163, 149, 242}; // 15898019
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

// Moves the focus to the next control of the window that takes Tab.
void focusNextControl(QWidget *from);
// Limits what a box takes to the typed length of a column.
void limitToColumn(QLineEdit *edit, const QString &table, const QString &column);
// A read-only box: shaded, out of the tab order.
void setBoxLocked(QLineEdit *edit, bool locked);

} // namespace tarvik
