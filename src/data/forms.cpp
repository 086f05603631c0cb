#include "data/forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>

namespace tarvik {

namespace {
QPointer<QMdiArea> &hostRef()
{
    static QPointer<QMdiArea> area;
    return area;
}
QPointer<QWidget> &mainRef()
{
    static QPointer<QWidget> w;
    return w;
}
std::map<int, ScreenRegistry::Opener> &openers()
{
    static std::map<int, ScreenRegistry::Opener> map;
    return map;
}
// The frame of a child window in the MDI area. However the form inside closes (its own
// "退出", Esc, close() from code) the frame closes with it, so no empty frame is left
// behind; the frame's own close button asks the form first, as every frame does.
class ChildFrame : public QMdiSubWindow {
public:
    explicit ChildFrame(QWidget *form)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setWidget(form);
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        m_frameClosing = true;
        QMdiSubWindow::closeEvent(event); // asks the form
        m_frameClosing = false;
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Close || watched != widget() || m_frameClosing || m_formDeciding)
            return QMdiSubWindow::eventFilter(watched, event);
        // The form closes itself. It decides (unsaved work may keep it open), and when it
        // goes, it leaves the frame first (the frame cannot ask a form that is already
        // closing), then the frame closes.
        QCloseEvent ask;
        m_formDeciding = true;
        QCoreApplication::sendEvent(watched, &ask);
        m_formDeciding = false;
        event->setAccepted(ask.isAccepted());
        if (ask.isAccepted()) {
            setWidget(nullptr);
            close();
        }
        return true;
    }

private:
    bool m_frameClosing = false;
    bool m_formDeciding = false;
};

} // namespace

void setChildHost(QMdiArea *area) { hostRef() = area; }
QMdiArea *childHost() { return hostRef(); }
void setMainWindow(QWidget *window) { mainRef() = window; }

QWidget *mainWindow()
{
    if (mainRef())
        return mainRef();
    return QApplication::activeWindow();
}

void showAsChild(QWidget *form)
{
    form->setAttribute(Qt::WA_DeleteOnClose);
    if (QMdiArea *area = childHost()) {
        QMdiSubWindow *sub = area->addSubWindow(new ChildFrame(form));
        sub->setWindowIcon(form->windowIcon());
        // A fixed-size form keeps its size inside the frame.
        sub->resize(sub->sizeHint().expandedTo(form->size() + QSize(16, 40)));
        if (QWidget *host = area->viewport()) {
            const QPoint at((host->width() - sub->width()) / 2, (host->height() - sub->height()) / 2);
            sub->move(QPoint(std::max(0, at.x()), std::max(0, at.y())));
        }
        sub->show();
        area->setActiveSubWindow(sub);
        form->setFocus();
        return;
    }
    form->show();
    form->activateWindow();
}

void bringToFront(QWidget *form)
{
    QWidget *frame = form;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget()))
        frame = sub;
    if (frame->isMinimized())
        frame->showNormal();
    frame->show();
    frame->raise();
    if (auto *sub = qobject_cast<QMdiSubWindow *>(frame); sub && childHost())
        childHost()->setActiveSubWindow(sub);
    else
        frame->activateWindow();
    form->setFocus();
}

void SetFormPlacement(QWidget *form, int mode)
{
    QScreen *screen = form->screen() ? form->screen() : QApplication::primaryScreen();
    const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 1024);
    const bool wide = avail.width() > 1024;
    QWidget *main = mainWindow();
    const QRect around = (main && main != form) ? main->frameGeometry() : avail;
    auto centreOn = [&](const QRect &r) {
        form->move(r.x() + (r.width() - form->width()) / 2, r.y() + (r.height() - form->height()) / 2);
    };
    switch (mode) {
    case 0:
        form->resize(798, 572);
        wide ? centreOn(around) : form->move(avail.topLeft());
        break;
    case 1:
        centreOn(around);
        break;
    case 2:
        form->resize(1024, 738);
        wide ? centreOn(avail) : form->move(avail.topLeft());
        break;
    case 3:
        form->resize(1024, 737);
        wide ? centreOn(around) : form->move(avail.topLeft());
        break;
    default:
        break;
    }
}

namespace {
std::map<int, ScreenRegistry::DocumentOpener> &documentOpeners()
{
    static std::map<int, ScreenRegistry::DocumentOpener> map;
    return map;
}
} // namespace

void ScreenRegistry::setDocumentOpener(int code, DocumentOpener opener) { documentOpeners()[code] = std::move(opener); }

bool ScreenRegistry::openDocument(int code, const QString &number, const QDate &date)
{
    auto it = documentOpeners().find(code);
    if (it == documentOpeners().end() || !it->second)
        return false;
    it->second(number, date);
    return true;
}

void ScreenRegistry::setOpener(int code, Opener opener) { openers()[code] = std::move(opener); }
bool ScreenRegistry::has(int code) { return openers().count(code) > 0; }
void ScreenRegistry::clear()
{
    openers().clear();
    documentOpeners().clear();
}

bool ScreenRegistry::open(int code)
{
    auto it = openers().find(code);
    if (it == openers().end() || !it->second)
        return false;
    it->second();
    return true;
}

} // namespace tarvik
