#pragma once

#include "data/rowset.h"
#include "master/rowbutton.h"
#include "production/launchstore.h"

#include <QDialog>
#include <QWidget>

#include <array>

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QStatusBar;
class QToolBar;
class QToolButton;
class QTreeWidget;

namespace tarvik {
class CheckedDateEdit;
class DataGrid;
class ListNavigator;
class ListWindowKeys;
class NumberBox;
} // namespace tarvik

namespace tarvik::production {

// The texts of the launch states (0 "待定" … 3 "完工").
QString launchStateText(int state);

// "产品投产记录 - 编辑": launching a product (mode 0) or a remaining plan line (mode 1) from the
// chooser, or changing a launch of the list (mode 2).
class TfrmProductTCedit : public QDialog {
    Q_OBJECT
public:
    enum Mode { LaunchProduct = 0, LaunchPlanLine = 1, ChangeLaunch = 2 };

    // `source`: the chooser's current product or plan line (modes 0 and 1), or the launch (mode 2).
    TfrmProductTCedit(Mode mode, const QVariantMap &source, QWidget *parent = nullptr);

    // "确定": stores the launch; false keeps the editor open (refused, failed or not confirmed).
    bool confirm();
    qint64 storedId() const { return m_storedId; }

    QDateEdit *dtpTCdate = nullptr;
    QComboBox *cbbJHcode = nullptr;
    NumberBox *rceAmount = nullptr;
    QPlainTextEdit *memo1 = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    Mode m_mode;
    QVariantMap m_source;
    qint64 m_storedId = 0;
};

// "产成品选择": the launch chooser, products or the plan lines not yet launched.
class TDLGproductJHXZ : public QDialog {
    Q_OBJECT
public:
    explicit TDLGproductJHXZ(QWidget *parent = nullptr);

    // Opening: the remaining plan lines rebuilt, tempCode emptied, the product page searched.
    bool prepare();
    void setPlanPage(bool plans);
    bool planPage() const;
    void search();
    // "选择": the editor on the current row (mode 0 on the product page, 1 on the plan page).
    void choose();
    // What the editor does after a launch from the current row was stored.
    void launched(int mode);

    // Runs the chooser (modal) for the list window.
    static void run(QWidget *parent);

    QTreeWidget *tvTree = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QLineEdit *edtValue = nullptr;
    QRadioButton *rbProducts = nullptr;
    QRadioButton *rbPlans = nullptr;
    DataGrid *gridProducts = nullptr;
    DataGrid *gridPlans = nullptr;
    RowSet products;
    RowSet plans;
    QLabel *lblCount = nullptr;
    QPushButton *btnChoose = nullptr; // "选择"
    QPushButton *btnClose = nullptr;
    RowButton *btnSelectProduct = nullptr; // the floating "选择(F2)" of each page
    RowButton *btnSelectPlan = nullptr;
    RowButton *selectButton() const { return planPage() ? btnSelectPlan : btnSelectProduct; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString selectedPath() const;
    QStackedWidget *m_pages = nullptr;
};

// "产品投产管理": the launches, filtered, with their states set from the list.
class TfrmProductTCgl : public QWidget {
    Q_OBJECT
public:
    explicit TfrmProductTCgl(QWidget *parent = nullptr);

    void search();
    void newLaunch();
    void editLaunch();
    void deleteLaunch();
    // "执行" / "暂停" / "完工" on the current launch.
    void setState(int state);
    void print();
    void design();
    void exportList();

    RowSet rows;
    DataGrid *grid = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    CheckedDateEdit *dtpFromDate = nullptr;
    CheckedDateEdit *dtpToDate = nullptr;
    QButtonGroup *RadioGroup1 = nullptr;
    QLabel *lblCount = nullptr;
    QToolButton *tbNew = nullptr, *tbEdit = nullptr, *tbDel = nullptr, *tbFirst = nullptr, *tbPrior = nullptr,
                *tbNext = nullptr, *tbLast = nullptr, *tbPause = nullptr, *tbFinish = nullptr, *tbRun = nullptr,
                *tbPrint = nullptr, *tbSet = nullptr, *tbExport = nullptr, *tbExit = nullptr;

private:
    void updateStateButtons();
    LaunchFilter filter() const;
    ListNavigator *m_nav = nullptr;
    ListWindowKeys *m_keys = nullptr;
};

TfrmProductTCgl *showLaunchList();

} // namespace tarvik::production
