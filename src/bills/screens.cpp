/*
 * Maps each bill flag to the editor class that shows it, through a table of eight entries built
 * once from each editor type's kFlag, a function that shows it as a child window and a function
 * that constructs a bare instance. registerScreens gives every BillKind's command code an opener
 * that shows and places the editor for that flag. showBillInEditor and execBillInEditor also open
 * one document, the latter inside a modal dialog that closes when the editor's exit action fires.
 * An unknown flag yields no editor and no window.
 */
#include "bills/screens.h"

#include "bills/billeditor.h"
#include "data/forms.h"
#include "data/prompts.h"

#include <QAction>
#include <QDialog>
#include <QVBoxLayout>

namespace tarvik::bills {

namespace {

// The eight editor classes: how each is shown as the one child window of its class, and made.
struct EditorClass {
    // Matched against the flag callers pass in; the lookup takes the first entry with this value.
    int flag;
    BillEditor *(*show)();
    BillEditor *(*make)();
};

// Both lambdas capture nothing, so they convert to the plain function pointers the struct holds.
template <typename T>
EditorClass editorClass()
{
    return {T::kFlag, [] { return static_cast<BillEditor *>(ShowChildForm<T>()); },
            [] { return static_cast<BillEditor *>(new T); }};
}

// Built on the first call as a function-local static and shared by every later lookup.
const std::array<EditorClass, 8> &editorClasses()
{
    static const std::array<EditorClass, 8> classes = {
        editorClass<TfrmInGoodDeptGL>(),      editorClass<TfrmOutGoodDeptGL>(),   editorClass<TfrmOutGoodLYGL>(),
        editorClass<TfrmInGoodLYgl>(),        editorClass<TfrmInProductDeptGL>(), editorClass<TfrmOutProductDeptGL>(),
        editorClass<TfrmOutXiaoshouDeptGL>(), editorClass<TfrmInXiaoshouDeptGL>()};
    return classes;
}

// Linear search over the eight entries; nullptr for a flag no editor class declares, which every
// caller below treats as no editor.
const EditorClass *editorClassOf(int billFlag)
{
    for (const EditorClass &c : editorClasses())
        if (c.flag == billFlag)
            return &c;
    return nullptr;
}

} // namespace

void registerScreens()
{
    for (const BillKind &kind : BillKind::all()) {
        const int flag = kind.flag;
        // The flag is captured by value, so each command keeps its own kind after the loop
        // variable is gone.
        ScreenRegistry::setOpener(kind.commandCode, [flag] {
            if (BillEditor *e = showBillEditor(flag))
                SetFormPlacement(e, 1);
        });
    }
}

// The editors as the main window's commands and the callers open them.

BillEditor *showBillEditor(int billFlag)
{
    // Returns nullptr rather than asserting when no editor class has this flag.
    const EditorClass *c = editorClassOf(billFlag);
    return c ? c->show() : nullptr;
}

BillEditor *makeBillEditor(int billFlag)
{
    const EditorClass *c = editorClassOf(billFlag);
    return c ? c->make() : nullptr;
}

BillEditor *showBillInEditor(int billFlag, const QString &number, const QDate &madeDate)
{
    // The editor is placed before openBill, so the document loads into a window that already has
    // its placement.
    BillEditor *e = showBillEditor(billFlag);
    if (e) {
        SetFormPlacement(e, 1);
        e->openBill(number, madeDate);
    }
    return e;
}

int execBillInEditor(int billFlag, const QString &number, const QDate &madeDate)
{
    // A freshly constructed editor, not the shared child window, so this modal view never disturbs
    // an editor already open.
    BillEditor *e = makeBillEditor(billFlag);
    if (!e)
        return QDialog::Rejected;
    QDialog window(mainWindow());
    window.setWindowTitle(e->windowTitle());
    auto *l = new QVBoxLayout(&window);
    l->setContentsMargins(0, 0, 0, 0);
    // Reparenting makes the dialog own the editor, so the editor is destroyed with the stack
    // dialog when this function returns.
    e->setParent(&window);
    l->addWidget(e);
    window.resize(e->size());
    e->openBill(number, madeDate);
    // "退出" closes the window around the editor.
    QObject::connect(e->action(QStringLiteral("tbExit")), &QAction::triggered, &window, &QDialog::accept);
    // The dialog's result is returned as given; QDialog::Accepted when the exit action closed it.
    return prompts().execDialog(window);
}

} // namespace tarvik::bills
