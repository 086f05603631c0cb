#pragma once

#include "bills/billkind.h"
#include "bills/billlines.h"
#include "bills/billstore.h"
#include "bills/documentcontroller.h"
#include "data/rowset.h"
#include "master/choosertarget.h"

#include <QDate>
#include <QHash>
#include <QWidget>

class QAction;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolBar;
class QToolButton;

namespace tarvik {
class DataGrid;
}

namespace tarvik::bills {

class BillHeaderPanel;
class ProductionHeaderPanel;

// The one bill editor: the child window in which a store keeper browses the
// bills of one kind day by day, enters and changes them line by line, and
// approves, reverses, deletes and prints them. Everything that differs between
// kinds comes from its BillKind (the header panel of its group, notes, legend,
// choosers, templates); the named editor classes are thin kinds of it. The
// browse / entry states are a DocumentController's, the line logic BillLines'.
class BillEditor : public QWidget, public ChooserTarget, protected DocumentView {
    Q_OBJECT
public:
    explicit BillEditor(const BillKind &kind, QWidget *parent = nullptr);
    ~BillEditor() override;

    const BillKind &kind() const { return m_kind; }
    bool inEntry() const { return m_controller.inEntry(); }

    // Opens on one bill: its number and its making date (F_date). The day list
    // of that date is loaded and stands on the bill.
    void openBill(const QString &number, const QDate &madeDate);
    // A caller's new bill: "新增", then lines and header texts filled by the caller; the user saves.
    bool startNewBill();
    // A line handed over by a caller (requirement lists, the spreadsheet import): item fields by
    // column name; the empty line "新增" started with is used first.
    void appendBillLine(const QVariantMap &fields);
    void setOldCode(const QString &text);
    void setEmpName(const QString &text);

    // The toolbar commands (also the keyboard's).
    void tbNewClick();
    void tbEditClick();
    void tbDelClick();
    void tbFirstClick();
    void tbPriorClick();
    void tbNextClick();
    void tbLastClick();
    void tbSaveClick();
    void tbCancelClick();
    void tbCheckClick();
    void tbFcheckClick();
    void printBill(int variant);
    void designBill(int variant);
    void tbExitClick();
    // The partner field's chooser button: suppliers or customers, starting from the field's text.
    void cbeClientButtonClick();
    // Production bills: the product chooser of the header.
    void cbeGoodCodeButtonClick();

    // Grid actions.
    void actAddExecute();
    void actDelExecute();
    void actDispExecute();
    void actSaveExecute();

    // The parts tests and callers reach.
    DocumentController &controller() { return m_controller; }
    BillLines &billLines() { return m_billLines; }
    BillHeaderPanel *headerPanel() const { return m_header; }
    ProductionHeaderPanel *productPanel() const; // production kinds, else nullptr
    QAction *action(const QString &name) const; // "tbNew", "tbSave", ...
    DataGrid *grid() const { return m_grid; }
    RowSet &dayList() { return m_controller.dayList(); }
    RowSet &lines() { return m_controller.lines(); }
    QString currentNumber() const { return m_controller.currentNumber(); }
    QDate browseDate() const;
    void setBrowseDate(const QDate &day);
    QLineEdit *barcodeEdit() const { return m_edtTM; }
    QDoubleSpinBox *barcodeAmount() const { return m_rceAmount; }
    QToolButton *barcodeButton() const { return m_sbTM; }
    QWidget *barcodeBand() const { return m_pTM; }
    QWidget *legend() const { return m_legend; }
    QWidget *note() const { return m_note; }
    QLabel *statusLabel() const { return m_status; }
    QWidget *headerBox() const;

    // Short stock of a line (kinds with a stock test): stock without this bill less the line's quantity below 0.
    bool isShort(int row) const { return m_billLines.isShort(row); }
    // How many times stock was read since the lines were last loaded (one read per distinct item).
    int stockReads() const { return m_billLines.stockReads(); }

    // ChooserTarget: the item chooser appends lines here.
    QStringList itemCodes() const override;
    QString ownerColumn() const override { return QStringLiteral("F_code"); }
    QString ownerValue() const override { return currentNumber(); }
    int priceKind() const override { return m_kind.priceKind; }
    QString excludedBill() const override { return currentNumber(); }
    // As typing and bar codes: stopped materials are not taken; stopped products are.
    bool takesStoppedItems() const override { return m_kind.productStore(); }
    bool appendLine(const QVariantMap &line) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    // DocumentView
    void showDocument(int row) override;
    void enterEntry(bool isNew) override;
    void leaveEntry() override;
    bool readyToSave() override;
    Result<SavedDocument> saveDocument(qint64 id) override;

private:
    // The product chooser's target on a production bill: it fills the header, not lines.
    class ProductTarget : public ChooserTarget {
    public:
        explicit ProductTarget(BillEditor &editor) : m_editor(editor) {}
        QStringList itemCodes() const override { return {}; }
        QString ownerColumn() const override { return {}; }
        QString ownerValue() const override { return {}; }
        int priceKind() const override { return kProductPriceKind; }
        QString excludedBill() const override { return m_editor.currentNumber(); }
        bool appendLine(const QVariantMap &) override { return false; }
        bool fillsHeader() const override { return true; }
        bool fillHeader(const QVariantMap &item) override;

    private:
        BillEditor &m_editor;
    };

    void firstShow(); // the work of the first show: rights, options, the day list
    void buildUi();
    QWidget *buildTitleBand();
    QWidget *buildBarcodeBand();
    QWidget *buildBottomBand();
    void buildActions();
    void connectHeader();
    void setDesignedColumns();
    void setupGrid();
    void keepBrowseTextsReadable(QWidget *band);
    int initialWidth() const;

    void applyState();
    void prepareLineGrid();
    void endLineEditing();
    void showError(const Error &error);
    bool productAcceptedForSave();

    // Lines.
    void onEnterInGrid(int row, int column, bool *handled);
    void onBarcodeEnter();
    void onBarcodeToggled(bool down);
    void onEditButton(int row, const QString &field);
    void openItemChooser();
    int firstColumn() const;
    void refillCodeList(QComboBox *box);

    // The product of a production bill.
    void productChosen(const QVariantMap &item, double price);
    void onProductCodeEntered();
    void onProductQuantityOrPrice();

    void buildKeys();

    const BillKind &m_kind;
    BillStore m_store;
    DocumentController m_controller;
    ListNavigator *m_navigator = nullptr; // 首项/前项/后项/末项 over the day list
    BillLines m_billLines;
    ProductTarget m_productTarget;
    bool m_shown = false;

    QHash<QString, QAction *> m_actions;
    QToolBar *m_toolBar = nullptr;
    QMenu *m_printMenu = nullptr;
    QMenu *m_setMenu = nullptr;
    QList<QAction *> m_printItems;
    QList<QAction *> m_setItems;
    QMenu *m_gridMenu = nullptr;
    QLabel *m_title = nullptr;
    QDateEdit *m_dtpXzDate = nullptr;
    QLabel *m_status = nullptr;
    BillHeaderPanel *m_header = nullptr;
    QWidget *m_pTM = nullptr;
    QLineEdit *m_edtTM = nullptr;
    QDoubleSpinBox *m_rceAmount = nullptr;
    DataGrid *m_grid = nullptr;
    QWidget *m_legend = nullptr;
    QWidget *m_note = nullptr;
    QWidget *m_pZD = nullptr;
    QToolButton *m_sbTM = nullptr;
    QPushButton *m_sbExcel = nullptr;
    QLineEdit *m_edtMaker = nullptr;
    QLineEdit *m_edtAuditer = nullptr;
    QLineEdit *m_edtDate = nullptr;
};

// The eight editors, one per kind (the main window's commands 303 to 310).

// Raw material receipt (303).
class TfrmInGoodDeptGL : public BillEditor {
    Q_OBJECT
public:
    static constexpr int kFlag = 1;
    explicit TfrmInGoodDeptGL(QWidget *parent = nullptr) : BillEditor(BillKind::byFlag(kFlag), parent) {}
};

// Raw material issue (304).
class TfrmOutGoodDeptGL : public BillEditor {
    Q_OBJECT
public:
    static constexpr int kFlag = -1;
    explicit TfrmOutGoodDeptGL(QWidget *parent = nullptr) : BillEditor(BillKind::byFlag(kFlag), parent) {}
};

// Production requisition (305).
class TfrmOutGoodLYGL : public BillEditor {
    Q_OBJECT
public:
    static constexpr int kFlag = -2;
    explicit TfrmOutGoodLYGL(QWidget *parent = nullptr) : BillEditor(BillKind::byFlag(kFlag), parent) {}
};

// Production return (306).
class TfrmInGoodLYgl : public BillEditor {
    Q_OBJECT
public:
    static constexpr int kFlag = 2;
    explicit TfrmInGoodLYgl(QWidget *parent = nullptr) : BillEditor(BillKind::byFlag(kFlag), parent) {}
};

// Finished goods receipt (307).
class TfrmInProductDeptGL : public BillEditor {
    Q_OBJECT
public:
    static constexpr int kFlag = 3;
    explicit TfrmInProductDeptGL(QWidget *parent = nullptr) : BillEditor(BillKind::byFlag(kFlag), parent) {}
};

// Finished goods issue (308).
class TfrmOutProductDeptGL : public BillEditor {
    Q_OBJECT
public:
    static constexpr int kFlag = -3;
    explicit TfrmOutProductDeptGL(QWidget *parent = nullptr) : BillEditor(BillKind::byFlag(kFlag), parent) {}
};

// Sale (309).
class TfrmOutXiaoshouDeptGL : public BillEditor {
    Q_OBJECT
public:
    static constexpr int kFlag = -5;
    explicit TfrmOutXiaoshouDeptGL(QWidget *parent = nullptr) : BillEditor(BillKind::byFlag(kFlag), parent) {}
};

// Sales return (310).
class TfrmInXiaoshouDeptGL : public BillEditor {
    Q_OBJECT
public:
    static constexpr int kFlag = 5;
    explicit TfrmInXiaoshouDeptGL(QWidget *parent = nullptr) : BillEditor(BillKind::byFlag(kFlag), parent) {}
};

// The open (or a new) editor of a bill kind as a child window of the main window.
BillEditor *showBillEditor(int billFlag);
// Opens the editor of the bill's kind on that bill (queries and ledgers).
BillEditor *showBillInEditor(int billFlag, const QString &number, const QDate &madeDate);
// The same in a modal window of its own; returns when the user closes it.
int execBillInEditor(int billFlag, const QString &number, const QDate &madeDate);
// A new editor of a kind, not shown (nullptr for an unknown kind).
BillEditor *makeBillEditor(int billFlag);

} // namespace tarvik::bills
