#pragma once

#include "bills/billkind.h"
#include "bills/billstore.h"
#include "data/rowset.h"
#include "master/choosertarget.h"

#include <QDate>
#include <QHash>
#include <QWidget>

class QAction;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QGroupBox;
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

namespace tarvik::bills {

// The one bill editor: the child window in which a store keeper browses the
// bills of one kind day by day, enters and changes them line by line, and
// approves, reverses, deletes and prints them. Everything that differs between
// kinds comes from its BillKind; the named editor classes are thin kinds of it.
class BillEditor : public QWidget, public ChooserTarget {
    Q_OBJECT
public:
    explicit BillEditor(const BillKind &kind, QWidget *parent = nullptr);
    ~BillEditor() override;

    const BillKind &kind() const { return m_kind; }
    bool inEntry() const { return m_entry; }

    // Opens on one bill: its number and its making date (F_date). The day list
    // of that date is loaded and stands on the bill.
    void openBill(const QString &number, const QDate &madeDate);
    // A caller's new bill: "新增", then lines and header texts filled by the caller; the user saves.
    bool startNewBill();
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

    // Grid actions.
    void actAddExecute();
    void actDelExecute();
    void actDispExecute();
    void actSaveExecute();

    // The widgets tests and callers reach.
    QAction *action(const QString &name) const; // "tbNew", "tbSave", ...
    DataGrid *grid() const { return m_grid; }
    RowSet &dayList() { return m_dayList; }
    RowSet &lines() { return m_lines; }
    QString currentNumber() const { return m_currentNumber; }
    QDate browseDate() const;
    void setBrowseDate(const QDate &day);
    QLineEdit *barcodeEdit() const { return m_edtTM; }
    QDoubleSpinBox *barcodeAmount() const { return m_rceAmount; }
    QToolButton *barcodeButton() const { return m_sbTM; }
    QWidget *barcodeBand() const { return m_pTM; }
    QWidget *legend() const { return m_legend; }
    QLabel *statusLabel() const { return m_status; }
    QWidget *headerBox() const;

    // Short stock of a line (issue kinds): stock without this bill less the line's quantity below 0.
    bool isShort(int row) const;
    // How many times stock was read since the lines were last loaded (one read per distinct item).
    int stockReads() const { return m_stockReads; }

    // ChooserTarget: the item chooser appends lines here.
    QStringList itemCodes() const override;
    QString ownerColumn() const override { return QStringLiteral("F_code"); }
    QString ownerValue() const override { return m_currentNumber; }
    int priceKind() const override { return m_kind.productStore() ? 3 : m_kind.priceKind; }
    QString excludedBill() const override { return m_currentNumber; }
    // As typing and bar codes: stopped materials are not taken; stopped products are.
    bool takesStoppedItems() const override { return m_kind.productStore(); }
    bool appendLine(const QVariantMap &line) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void firstShow(); // the work of the first show: rights, options, the day list
    void buildUi();
    QWidget *buildHeaderBox();
    QWidget *buildBarcodeBand();
    QWidget *buildLegend();
    QWidget *buildBottomBand();
    void buildActions();
    void setDesignedColumns();
    void setupGrid();
    void keepBrowseTextsReadable(QWidget *band);
    int initialWidth() const;

    void applyState();
    void setEntry(bool entry);
    void loadDayList();
    void showCurrentBill();
    void showBlankBill();
    void loadLines(const QString &number);
    void prepareLineGrid();
    void endLineEditing();
    BillHeader headerFromScreen() const;
    void reloadOn(const QString &number);
    void showError(const Error &error);
    // Puts a stored or handed-over text into a box whole, even when it is longer than what may be typed there.
    static void setWholeText(QLineEdit *edit, const QString &text);
    bool requireBill() const { return !m_dayList.isEmpty() && m_dayList.current() >= 0; }
    bool shownApproved() const;

    // Lines.
    void onEnterInGrid(int row, int column, bool *handled);
    // Copies the item's code and texts into the line. As entered (Enter, a scan), the line also gets
    // the default price (products: quantity 1); checked at save, it keeps what was typed.
    void fillFromItem(int row, const QVariantMap &item, bool asEntered = true);
    QStringList itemTextFields() const; // the texts a line copies from its item
    void clearItemTexts(int row);       // and the price: what was taken for the code before
    bool itemChanged(int row) const;    // a new line, or its code or item texts differ from the stored line
    bool checkLinesBeforeSave();
    void onLineValueChanged(int row, int field);
    void onBarcodeEnter();
    void lookedUp(int row); // the line's item was looked up or filled: it is no longer the line being typed
    void onBarcodeToggled(bool down);
    void onEditButton(int row, const QString &field);
    void openItemChooser();
    void refreshStock();
    void readStockFor(const QStringList &codes);
    int firstColumn() const;
    void refillCodeList(QComboBox *box);

    bool handleKey(QKeyEvent *key, QObject *watched);

    const BillKind &m_kind;
    BillStore m_store;
    RowSet m_dayList;
    RowSet m_lines;
    QString m_currentNumber;
    QString m_billToShow;
    bool m_entry = false;
    bool m_editMode = false;
    bool m_atBegin = false;
    bool m_atEnd = false;
    bool m_shown = false;
    bool m_settingTotal = false;
    bool m_fillingLine = false; // the program, not the keeper, is writing a line's item
    // The line being typed: a new line whose code has not been looked up yet (-1: none). A scanned bar
    // code takes its place; every other line stays.
    int m_typingRow = -1;
    QHash<QString, double> m_stock; // stock without the current bill, per item
    int m_stockReads = 0;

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
    QGroupBox *m_groupBox = nullptr;
    QLineEdit *m_edtCode = nullptr;
    QDateEdit *m_dtpMakeDate = nullptr;
    QComboBox *m_cbbCLtype = nullptr;
    QLineEdit *m_cbeClient = nullptr;
    QToolButton *m_cbeClientButton = nullptr;
    QComboBox *m_cbbDepot = nullptr;
    QComboBox *m_cbbEmpName = nullptr;
    QPlainTextEdit *m_mem = nullptr;
    QLineEdit *m_edtOldCode = nullptr;
    QLineEdit *m_edtSCcode = nullptr;
    QPushButton *m_button1 = nullptr;
    QPushButton *m_button2 = nullptr;
    QWidget *m_pTM = nullptr;
    QLineEdit *m_edtTM = nullptr;
    QDoubleSpinBox *m_rceAmount = nullptr;
    DataGrid *m_grid = nullptr;
    QWidget *m_legend = nullptr;
    QWidget *m_pZD = nullptr;
    QToolButton *m_sbTM = nullptr;
    QPushButton *m_sbExcel = nullptr;
    QLineEdit *m_edtMaker = nullptr;
    QLineEdit *m_edtAuditer = nullptr;
    QLineEdit *m_edtDate = nullptr;
};

// Raw material receipt (command 303).
class TfrmInGoodDeptGL : public BillEditor {
    Q_OBJECT
public:
    explicit TfrmInGoodDeptGL(QWidget *parent = nullptr) : BillEditor(BillKind::byFlag(1), parent) {}
};

// Raw material issue (command 304).
class TfrmOutGoodDeptGL : public BillEditor {
    Q_OBJECT
public:
    explicit TfrmOutGoodDeptGL(QWidget *parent = nullptr) : BillEditor(BillKind::byFlag(-1), parent) {}
};

// The open (or a new) editor of a bill kind as a child window of the main window;
// nullptr for a kind whose editor is not built yet.
BillEditor *showBillEditor(int billFlag);
// Opens the editor of the bill's kind on that bill (queries and ledgers).
BillEditor *showBillInEditor(int billFlag, const QString &number, const QDate &madeDate);
// The same in a modal window of its own; returns when the user closes it.
int execBillInEditor(int billFlag, const QString &number, const QDate &madeDate);

} // namespace tarvik::bills
