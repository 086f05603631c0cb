#pragma once

#include "bills/billstore.h"

#include <QHash>
#include <QObject>
#include <QVariantMap>

#include <optional>

namespace tarvik {
class RowSet;
}

namespace tarvik::bills {

// The lines of the bill a window shows or enters, without widgets: what an item fills into a
// line, the amount of each line and the totals, the short-stock marks, material lines from a
// product's bill of materials, and the checks before a save. The editor draws them; tests drive
// this class directly.
class BillLines : public QObject {
    Q_OBJECT
public:
    BillLines(BillStore &store, RowSet &lines, QObject *parent = nullptr);

    RowSet &rows() { return m_lines; }
    const BillKind &kind() const { return m_store.kind(); }

    // The bill's number: lines take it, and stock and default prices leave that bill out.
    void setNumber(const QString &number);
    QString number() const { return m_number; }

    // ---- filling lines from items
    // Copies the item's code and texts into the line. As entered (Enter, a scan, a chooser), the line
    // also gets the default price (products: quantity 1 when it has none); checked at save, it keeps
    // what was typed.
    void fillFromItem(int row, const QVariantMap &item, bool asEntered = true);
    QStringList itemTextFields() const; // the texts a line copies from its item
    void clearItemTexts(int row);       // and the price: what was taken for the code before
    bool itemChanged(int row) const;    // a new line, or its code or item texts differ from the stored line

    // ---- typing
    // Appends an empty line to type into (it is "the line being typed" until its code is looked up).
    int appendEmpty();
    // The line "增行" leads into: a last line still without a code, else a new empty one.
    int lineToTypeInto();
    int typingRow() const { return m_typingRow; }
    void lookedUp(int row); // the line's item was looked up or filled
    // Enter on the code column: the item of the typed code, filled into the line as entered.
    // False when the master lacks it (the line stays as typed).
    Result<bool> enterCode(int row);
    // A scanned bar code: the line being typed (`current`, when it is new and still without an item
    // or never entered) is dropped, and the item of the bar code appended with `quantity`.
    // Returns the new line, or -1 when no item has that bar code.
    Result<int> appendByBarcode(const QString &barcode, double quantity, int current);
    // A line handed over whole (a chooser, a caller): it takes the empty new line `preferRow` when
    // there is one, else it is appended. Returns its row.
    int appendLine(const QVariantMap &line, int preferRow = -1);

    // ---- bill of materials (production kinds)
    // Material lines for `quantity` of a product: one per bill-of-materials row, quantity × the row's
    // quantity, at the row's price. With `replace` every line shown goes first, else only blank new
    // lines (the save drops them anyway); a product without rows leaves the lines as they are.
    // Returns the number of lines made.
    Result<int> linesFromBom(const QString &productCode, double quantity, bool replace);

    // ---- totals and checks
    struct Totals {
        double amount = 0; // the quantity column's footer
        double money = 0;  // the amount column's footer
    };
    Totals totals() const;

    // The first line a save must not store: a new or changed line whose code the master lacks (its
    // copied texts are taken away), or a line without a quantity. Lines are looked up again on the
    // way (a code left with Tab never was). Blank lines are skipped: the save drops them.
    struct Problem {
        int row = -1;
        QString field;
        QString message;
        int kind = 0;   // message box kind
        QString detail; // a database failure's text
    };
    std::optional<Problem> checkBeforeSave();

    // ---- short stock (kinds with a stock test)
    // Reads the stock of every item on the lines (one statement per 500 items), leaving out this bill.
    void refreshStock();
    bool isShort(int row) const;
    int stockReads() const { return m_stockReads; }

signals:
    void stockRead(); // the marks may have changed

private:
    void onValueChanged(int row, int field);
    void readStockFor(const QStringList &codes);
    void report(const Error &error) const;

    BillStore &m_store;
    RowSet &m_lines;
    QString m_number;
    bool m_settingTotal = false;
    bool m_filling = false; // the program, not the keeper, is writing a line's item
    int m_typingRow = -1;
    QHash<QString, double> m_stock; // stock without this bill, per item
    int m_stockReads = 0;
};

} // namespace tarvik::bills
