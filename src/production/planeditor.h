#pragma once

#include "bills/documentcontroller.h"
#include "data/rowset.h"
#include "master/choosertarget.h"
#include "production/planstore.h"

#include <QDate>
#include <QHash>
#include <QWidget>

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolBar;
class QToolButton;

namespace tarvik {
class DataGrid;
}

namespace tarvik::production {

// "生产计划管理": the production plans of one day, shown one at a time, entered, changed, approved,
// reversed and deleted. The browse / entry states are a DocumentController's over PlanStore, as
// the stock bill editors run over BillStore. A new plan's lines stay on the screen until the save.
class TFrmSCJHbillGL : public QWidget, public ChooserTarget, protected bills::DocumentView {
    Q_OBJECT
public:
    explicit TFrmSCJHbillGL(QWidget *parent = nullptr);
    ~TFrmSCJHbillGL() override;

    // Opens on one plan (the plan query): the day list of its plan date stands on it.
    void openPlan(const QString &number, const QDate &planDate);

    void tbNewClick() { m_controller.startNew(); }
    void tbEditClick() { m_controller.startChange(); }
    void tbDelClick() { m_controller.remove(); }
    void tbSaveClick() { m_controller.save(); }
    void tbCancelClick() { m_controller.cancel(); }
    void tbCheckClick() { m_controller.approve(); }
    void tbFcheckClick() { m_controller.reverse(); }
    void printPlan();
    void designPlan();
    void actAddExecute();
    void actDelExecute();
    void cbeClientButtonClick();

    bills::DocumentController &controller() { return m_controller; }
    PlanStore &store() { return m_store; }
    RowSet &lines() { return m_controller.lines(); }
    RowSet &dayList() { return m_controller.dayList(); }
    bool inEntry() const { return m_controller.inEntry(); }
    QAction *action(const QString &name) const { return m_actions.value(name); }
    DataGrid *grid() const { return m_grid; }
    void setBrowseDate(const QDate &day);

    QLineEdit *edtCode = nullptr;
    QDateEdit *dtpMakeDate = nullptr;
    QComboBox *cbbEmpName = nullptr;
    QLineEdit *edtOldCode = nullptr;
    QComboBox *cbbDepot = nullptr;
    QLineEdit *cbeClient = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QLineEdit *edtMaker = nullptr;
    QLineEdit *edtAuditer = nullptr;
    QLabel *Label22 = nullptr;
    QDateEdit *dtpXzDate = nullptr;

    // ChooserTarget: the product chooser (target 12) appends plan lines here.
    QStringList itemCodes() const override;
    QString ownerColumn() const override { return QStringLiteral("F_Code"); }
    QString ownerValue() const override;
    int priceKind() const override { return 0; } // the product's own price
    QString excludedBill() const override { return ownerValue(); }
    bool appendLine(const QVariantMap &line) override;

    // Enter in the code column: the product's texts and price filled in; false when the master lacks it.
    bool enterProductCode(int row);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    void showDocument(int row) override;
    void enterEntry(bool isNew) override;
    void leaveEntry() override;
    bool readyToSave() override;
    Result<bills::SavedDocument> saveDocument(qint64 id) override;

private:
    void buildActions();
    void buildUi();
    void setupGrid();
    void applyState();
    void onEnterInGrid(int row, int column, bool *handled);
    void onLineValueChanged(int row, int field);
    int lineToTypeInto();

    PlanStore m_store;
    bills::DocumentController m_controller;
    bool m_shown = false;
    bool m_filling = false;
    QHash<QString, QAction *> m_actions;
    QToolBar *m_toolBar = nullptr;
    QWidget *m_headerBox = nullptr;
    QMenu *m_gridMenu = nullptr;
    DataGrid *m_grid = nullptr;
};

// The plan editor as the main window's command opens it (one child window).
TFrmSCJHbillGL *showPlanEditor();
// The plan editor on one plan in a modal window of its own (the plan query); returns when it closes.
int execPlanInEditor(const QString &number, const QDate &planDate);

} // namespace tarvik::production
