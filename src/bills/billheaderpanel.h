#pragma once

#include "bills/billkind.h"
#include "bills/billstore.h"

#include <QGroupBox>

class QComboBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace tarvik {
class NumberBox;
class RowSet;
}

namespace tarvik::bills {

// A warning picture with red 13-pixel wrapped text: the notes of the kinds and the legend.
QWidget *warningNote(const QString &text, QWidget *parent);

// The header box of a bill editor: the fields of one bill group, laid out as that group's editors
// show them (raw materials, production with its product, finished goods, sales). Each group is a
// panel of its own; the kind gives captions, lists, the note and the tab order.
class BillHeaderPanel : public QGroupBox {
    Q_OBJECT
public:
    // The panel of the kind's group, built.
    static BillHeaderPanel *create(const BillKind &kind, QWidget *parent);

    const BillKind &kind() const { return m_kind; }

    // A stored bill: the day list's row (production bills: joined with their product line).
    virtual void showBill(const RowSet &dayList, int row);
    // A blank bill: a new one numbered `number`, or an empty day (no number).
    virtual void showBlank(const QString &number);
    void setNumber(const QString &number);
    // The header as the screen shows it (the key is the caller's).
    BillHeader header() const;
    // Entering a code-list box refills it from its list: the t_code type of `box` ("" for none).
    QString codeListOf(const QComboBox *box) const;
    // Puts a stored or handed-over text into a box whole, even when it is longer than what may be typed there.
    static void setWholeText(QLineEdit *edit, const QString &text);

    QLineEdit *edtCode = nullptr;
    QDateEdit *dtpMakeDate = nullptr;
    QComboBox *cbbDepot = nullptr;
    QComboBox *cbbEmpName = nullptr;
    QComboBox *cbbType = nullptr; // "cbbCLtype" (raw) or "cbbCPtype" (finished)
    QPlainTextEdit *mem = nullptr;
    QLineEdit *edtOldCode = nullptr; // production order (raw, production) or source document (finished, sales)
    QLineEdit *edtSCcode = nullptr;
    QLineEdit *cbeClient = nullptr;
    QToolButton *cbeClientButton = nullptr;
    QPushButton *button1 = nullptr; // "增行"
    QPushButton *button2 = nullptr; // "删行"

signals:
    void clientButtonClicked();
    void addLineClicked();
    void deleteLineClicked();

protected:
    BillHeaderPanel(const BillKind &kind, QWidget *parent);
    // Makes the group's own fields and places every field.
    virtual void layOut(QGridLayout *grid) = 0;

    QLabel *caption(const QString &text);
    void put(QGridLayout *grid, int row, int column, const QString &label, QWidget *field, int rowSpan = 1, int columnSpan = 1);
    QWidget *makeClientField();
    QWidget *makeTypeBox();
    QWidget *makeScCode();
    QWidget *lineButtons();

private:
    void build();

    const BillKind &m_kind;
};

// Production requisitions and returns: the product being made is part of the header.
class ProductionHeaderPanel : public BillHeaderPanel {
    Q_OBJECT
public:
    ProductionHeaderPanel(const BillKind &kind, QWidget *parent);

    void showBill(const RowSet &dayList, int row) override;
    void showBlank(const QString &number) override;

    ProductLine product() const;
    void showProduct(const ProductLine &product);
    // A product chosen or looked up: its texts and code, the price, quantity 1 when it had none.
    void fillProduct(const QVariantMap &item, double price);
    // The texts taken for a code that was overtyped.
    void clearProductTexts();

    QLineEdit *cbeGoodCode = nullptr;
    QToolButton *cbeGoodCodeButton = nullptr;
    QLineEdit *edtGoodName = nullptr;
    QLineEdit *edttype = nullptr;
    QLineEdit *edtspec = nullptr;
    QLineEdit *edtUnit = nullptr;
    NumberBox *rceAmount = nullptr;
    NumberBox *cePrice = nullptr;
    NumberBox *ceTotalPrice = nullptr;

signals:
    void productButtonClicked();
    // Enter in the product code box, or the box left with another code than its product's.
    void productCodeEntered();
    // The product quantity or unit price changed by the user (the total follows).
    void quantityOrPriceChanged();

protected:
    void layOut(QGridLayout *grid) override;

private:
    void recomputeTotal();
    QString m_shownCode; // the code whose texts the product fields hold
};

} // namespace tarvik::bills
