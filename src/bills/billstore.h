#pragma once

#include "bills/billkind.h"
#include "bills/documentstore.h"
#include "data/dmdata.h"
#include "data/result.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace tarvik {
class RowSet;
}

namespace tarvik::bills {

// The header of one bill as the editor shows it.
struct BillHeader {
    qint64 id = 0; // DepotM.F_ID; 0 for a bill not stored yet
    QString code;
    QDate makeDate;
    QString date; // making date as typed, "yyyy-MM-dd"
    QString maker;
    QString auditer;
    QString empName;
    QString depot;
    QString mem;
    QString oldCode;
    QString scCode;
    QString clType;
    QString client;
    bool checked = false;

    static BillHeader fromRow(const RowSet &set, int row);
};

// The product line of a production requisition or return (DepotD.F_flag = 1).
struct ProductLine {
    QString code;
    QString name;
    QString type;
    QString spec;
    QString unit;
    double price = 0;
    double amount = 0;
    double total = 0;

    static ProductLine fromDayRow(const RowSet &set, int row);
};

// A bill as the database holds it now.
using BillState = DocumentState;

// "0.##": at most two decimals, no trailing zeros.
QString formatQuantity(double value);

// Numbering, saving, deleting, approving and reversing the bills of one kind,
// and the look-ups the editor needs. Every statement binds its values; every
// multi-statement write is one transaction.
class BillStore : public DocumentStore {
public:
    BillStore(TdmData &dm, const BillKind &kind);

    const BillKind &kind() const { return m_kind; }
    Database &db() { return m_dm.db(); }

    // The bills of this kind made on one day, ordered by number (production kinds joined with their product line).
    Result<void> openDayList(const QDate &day, RowSet &set) override;
    // The empty line set of a bill not stored yet (never the lines of a number another workstation just took).
    Result<void> openNewLines(RowSet &lines) override;
    // The lines the grid shows (production kinds: material lines only), in entry order.
    Result<void> openLines(const QString &number, RowSet &lines) override;
    Result<QString> newNumber() override { return drawNumber(); }
    QString deleteQuestion(const QString &number) const override { return m_kind.deleteBillQuestion(number); }

    // prefix + today "yyyyMMdd" + the next three-digit sequence of this kind; refused after 999.
    Result<QString> drawNumber();

    struct Saved {
        qint64 id = 0;
        QString code;
        int redraws = 0; // times the number had been taken by another workstation
    };
    // Stores the bill as shown. A new bill (header.id == 0) whose number was taken meanwhile is
    // stored under the next free one (header.code is updated). Lines with a blank item code are
    // dropped; every other line is stamped with the number. On failure nothing is stored and the
    // lines keep every pending change, so the next save stores exactly what is shown.
    // Production kinds write `product` as the bill's product line (looked up in Product first).
    Result<Saved> save(BillHeader &header, RowSet &lines, ProductLine *product = nullptr);

    Result<BillState> state(const QString &number) override;
    Result<void> remove(const QString &number) override;

    // Approval with its questions (and the stock test of the outbound kinds), then in the same
    // transaction the kind's effect on the production launches of its plan. Returns false when a
    // question was cancelled: then nothing is written.
    Result<bool> approve(const QString &number, const Ask &ask) override;
    // Reversal by the super user (the editor asks first); records the operator even on an unapproved
    // bill. It undoes nothing of the launches.
    Result<void> reverse(const QString &number) override;
    static QString shortageQuestion(const QString &itemCode, double remaining);

    // Stock of each item in this kind's store, leaving out one bill (as GetStockAmount, all items at once).
    Result<QHash<QString, double>> stockAmounts(const QStringList &itemCodes, const QString &excludedBill);
    // Default price of an item on a new line of bill `number`.
    Result<double> defaultPrice(const QString &itemCode, const QString &number);
    // Default price of the product of a production bill: its last finished goods receipt price.
    Result<double> productPrice(const QString &productCode, const QString &number);

    // Item look-ups for line entry: active materials by code or bar code, products by code (stopped too).
    Result<std::optional<QVariantMap>> findItem(const QString &code);
    Result<std::optional<QVariantMap>> findItemByBarcode(const QString &barcode);
    // The items of many codes at once, keyed by the code as asked (trimmed); codes the master lacks are absent.
    Result<QHash<QString, QVariantMap>> findItems(const QStringList &codes);
    // A product of the product master (production kinds' header).
    Result<std::optional<QVariantMap>> findProduct(const QString &code);
    // Bill-of-materials rows of a product, in entry order.
    Result<QList<QVariantMap>> bomRows(const QString &productCode);

    // The statements of the hot paths, for the tests of their query plans: the day list, number
    // drawing (bound: kind, day's head, head + "A") and the lines the approval stock test reads.
    static QString dayListSql(bool withProductLine);
    static QString numberSql();
    static QString approvalLinesSql();

    // Runs inside a save just before the header is written (tests put another workstation's bill there).
    void setBeforeHeaderWrite(std::function<void(const QString &number)> hook) { m_beforeHeader = std::move(hook); }

private:
    Result<void> writeHeader(BillHeader &header, double amount, double total, bool isNew, qint64 *newId);
    Result<void> writeProductLine(const BillHeader &header, const ProductLine &product, bool isNew);
    Result<void> resolveProduct(ProductLine &product);
    // The kind's effect on the launches of the bill's plan; runs inside the approval's transaction.
    Result<void> applyLaunchEffects(const QString &number);
    Result<BillState> stateInTx(const QString &number);
    Result<BillState> readState(const QString &number, bool lockRow);

    TdmData &m_dm;
    const BillKind &m_kind;
    std::function<void(const QString &)> m_beforeHeader;
};

} // namespace tarvik::bills
