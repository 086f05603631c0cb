#pragma once

#include "data/database.h"

#include <QString>

namespace tarvik {

// Item kinds of the stock formula.
enum StockKind { StockRaw = 1, StockProduct = 2 };

// The one home of the stock formula: an item's stock is its opening amount (none while the item is
// stopped) plus the lines of every bill of its store, approved or not, each signed by its bill's
// direction, leaving out one bill (the bill being edited). The code is taken as the lines carry it,
// the master's spelling; the master row is found through its caseless index.
//
// Lines are found by item (ix_depotd_goodcode), never by bill: on SQLite a CROSS JOIN fixes that
// order (as a plain join, another index on DepotD made it drive from every bill of the store and
// probe their lines: 1.85 s instead of 24 ms); PostgreSQL's plan from its statistics stays so beside
// such an index too (tests/bills/queryplan_test.cpp, tarvik-bench --plans --widen).
class StockFormula {
public:
    StockFormula(const Database &db, int itemKind) : m_db(db), m_kind(itemKind) {}

    QString masterTable() const;
    QString billKinds() const; // the DepotM.F_Flag values of the store's kinds (BillKind)

    // One item: the stock as one value. Bound to oneItemParams().
    QString oneItemSql() const;
    static QVariantList oneItemParams(const QString &itemCode, const QString &excludedBill);

    // Several items (n codes bound in order): rows (master code, opening amount) of active items...
    QString openingSql(int n) const;          // bound: false, the codes folded by Database::foldCode
    // ... and rows (line code, signed movement), bound to the codes and then the excluded bill.
    QString movementSql(int n) const;

    // For statements that need more of a line than its amount (the stock ledgers): "FROM" the
    // lines of the store's bills joined to their bills (d, m) "WHERE" they count, each to be signed
    // by m.F_OperFlag; `materialLinesOnly` leaves out the product line of production bills.
    // `byItem` keeps SQLite reading the lines of an item first (a code filter); otherwise the
    // planner chooses, and `kindIndex` false keeps the kinds' index from driving (a date range
    // picks fewer bills).
    QString storeLines(bool materialLinesOnly, bool byItem, bool kindIndex) const;

private:
    // "SUM(signed amount) FROM ... WHERE itemCondition AND <the store's bills> AND d.F_Code <> ?"
    QString movements(const QString &itemCondition) const;
    const Database &m_db;
    int m_kind;
};

} // namespace tarvik
