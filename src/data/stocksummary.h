#pragma once

#include "data/stockformula.h"
#include "data/sqlstatement.h"

#include <QStringList>

namespace tarvik {

// Every item's stock at once (the current stock screens), by the stock formula of StockFormula
// (written beside it): the same opening amounts of the active items and signed lines of every
// bill of the store, with their money, leaving out no bill and leaving out the product line of a
// production bill (it is no stock of a material, whatever its code). A line carries copies of its
// item's texts: rows are per code and texts, so another spelling is another row.
class StockSummary {
public:
    StockSummary(const Database &db, int itemKind) : m_formula(db, itemKind), m_db(db), m_kind(itemKind) {}

    const StockFormula &formula() const { return m_formula; }

    // `texts` are the master's columns (F_name, F_type, F_spec, ...); the lines give their copies
    // (F_GoodName for F_name). Both statements give (F_code, texts..., F_amount, F_totalPrice)
    // with `condition` appended to their WHERE: on the master (alias g) of the active items...
    SqlStatement openingRows(const QStringList &texts, const SqlStatement &condition) const;
    // ... and on the lines (d) and their bills (m), summed per code and texts. `byBill` reads the
    // store bill by bill (all of it, or a range of bills in `condition`); otherwise the lines are
    // found by item (a condition on d.F_GoodCode picks a few items).
    SqlStatement movementRows(const QStringList &texts, const SqlStatement &condition, bool byBill) const;
    // The average price of a stock: money / amount, over 1 when the amount is 0.
    static QString averagePrice(const QString &amount, const QString &money);

    // The pieces both statements above and the kept totals (StockTotals) are made of. A line's
    // quantity or money as stock, signed by its bill's direction: "d.column * m.F_OperFlag".
    static QString signedLine(const QString &column);
    // The line's column that copies the master's `masterColumn` (F_GoodName for F_name) ...
    static QString lineColumn(const QString &masterColumn);
    // ... and the text a row is told apart by (alias d): the dates before 1901-08-14 null.
    static QString lineText(const QString &masterColumn);
    // Whether the line d of bill m counts in this store: the bill of a kind of the store and, for
    // the raw materials, not the product line of a production bill. `kindIndex` false keeps
    // SQLite from driving a statement through the kinds' index.
    QString countedLines(bool kindIndex = true) const;

private:
    StockFormula m_formula;
    const Database &m_db;
    int m_kind;
};

} // namespace tarvik
