#pragma once

#include <QDialog>
#include <QIcon>

namespace tarvik::admin {

// The administration dialogs: Enter on a push button presses the button, inside a memo it stays
// a line break, anywhere else (a check box too) it moves the focus to the next control (with the
// focus mark Tab gives). Fixed size, a title and a system menu.
class AdminDialog : public QDialog {
    Q_OBJECT
public:
    explicit AdminDialog(QWidget *parent);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// The two images of the operator and role lists: 0 in use, 1 disabled.
QIcon listImage(int index);

// The light blue of a code box that can no longer change (the colour value 16246442).
inline constexpr unsigned kLockedCodeColour = 0xAAE5F7;

} // namespace tarvik::admin
