#include "bills/screens.h"

#include "bills/billeditor.h"
#include "data/forms.h"
#include "data/prompts.h"

#include <QAction>
#include <QDialog>
#include <QVBoxLayout>

namespace tarvik::bills {

void registerScreens()
{
    for (const BillKind &kind : BillKind::all()) {
        const int flag = kind.flag;
        // Only kinds whose editor exists get a command; the others stay without a screen.
        if (flag != 1 && flag != -1)
            continue;
        ScreenRegistry::setOpener(kind.commandCode, [flag] {
            if (BillEditor *e = showBillEditor(flag))
                SetFormPlacement(e, 1);
        });
    }
}

// The editors as the main window's commands and the callers open them.

namespace {

template <typename T>
BillEditor *showEditor()
{
    return ShowChildForm<T>();
}

} // namespace

BillEditor *showBillEditor(int billFlag)
{
    switch (billFlag) {
    case 1: return showEditor<TfrmInGoodDeptGL>();
    case -1: return showEditor<TfrmOutGoodDeptGL>();
    default: return nullptr;
    }
}

BillEditor *showBillInEditor(int billFlag, const QString &number, const QDate &madeDate)
{
    BillEditor *e = showBillEditor(billFlag);
    if (e) {
        SetFormPlacement(e, 1);
        e->openBill(number, madeDate);
    }
    return e;
}

int execBillInEditor(int billFlag, const QString &number, const QDate &madeDate)
{
    BillEditor *e = nullptr;
    switch (billFlag) {
    case 1: e = new TfrmInGoodDeptGL; break;
    case -1: e = new TfrmOutGoodDeptGL; break;
    default: return QDialog::Rejected;
    }
    QDialog window(mainWindow());
    window.setWindowTitle(e->windowTitle());
    auto *l = new QVBoxLayout(&window);
    l->setContentsMargins(0, 0, 0, 0);
    e->setParent(&window);
    l->addWidget(e);
    window.resize(e->size());
    e->openBill(number, madeDate);
    // "退出" closes the window around the editor.
    QObject::connect(e->action(QStringLiteral("tbExit")), &QAction::triggered, &window, &QDialog::accept);
    return prompts().execDialog(window);
}

} // namespace tarvik::bills
