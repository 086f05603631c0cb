#pragma once

#include <QWidget>

class QAction;
class QTabWidget;
class QToolButton;

namespace tarvik::admin {

// "桌面": the command catalogue as large picture buttons on five tabs (tabs on the left). It runs
// nothing of its own: every button runs a command of the main window. A button bound to a
// command takes its caption, visibility and enabled state from it; a button with a click handler
// keeps its caption and stays, and runs its command only if the command is visible at that moment
// (otherwise it does nothing and says nothing). Each tab is shown only while the main window's
// top-level menu of the same caption is shown, as the desktop finds them when it is shown.
class TFrmBtnImage : public QWidget {
    Q_OBJECT
public:
    explicit TFrmBtnImage(QWidget *parent = nullptr);

    // Opens the desktop as a child window of the main window (or brings it to the front).
    static TFrmBtnImage *open();

    QTabWidget *pageControl() const { return m_pages; }
    QToolButton *button(const QString &objectName) const;
    // Shows the tabs whose top-level menu the main window shows, hides the others.
    void followMenus();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QTabWidget *m_pages;
};

// The main window's command with this code (its "Action" + code), nullptr when there is none.
QAction *mainWindowCommand(int code);

} // namespace tarvik::admin
