#pragma once

#include "data/dmdata.h"
#include "data/result.h"

#include <QDate>

namespace tarvik::bills {

struct DemoBillStats {
    int receipts = 0;
    int issues = 0;
    int lines = 0;
    int approved = 0;
};

// A few weeks of raw material receipts and issues for the demo database, made
// through BillStore from the materials, suppliers and code lists already there:
// working days up to `lastDay`, receipts first, issues within the stock, the
// older bills approved. The same database gives the same bills.
Result<DemoBillStats> addDemoBills(TdmData &dm, const QDate &lastDay, int weeks = 3);

// The demo step of tarvik-admin: three weeks up to today, through the installed data module (`dmData`,
// which works on `db`).
Result<void> fillBillsDemo(Database &db);

} // namespace tarvik::bills
