#pragma once

#include "data/dmdata.h"
#include "data/result.h"

#include <QDate>

namespace tarvik::production {

struct DemoChainStats {
    int plans = 0;
    int launches = 0;
    int requisitions = 0;
    int returns = 0;
    int receipts = 0; // finished goods receipts
    int issues = 0;   // finished goods issues
    int sales = 0;
    int salesReturns = 0;
    int purchases = 0; // raw material receipts made so that the requisitions find their materials
    int approved = 0;
};

// A production chain a new user can follow through every screen, written through the same stores
// the screens use: plans (PlanStore), their launches (LaunchStore), and in the weeks up to `lastDay`
// purchases of the materials the requisitions need, requisitions with material lines from the bills
// of materials, a return, finished goods receipts and an issue under the plan numbers, sales and a
// sales return to the demo customers; most of them approved (which moves the launches as the
// approvals do), the newest not. Needs the materials, products and customers of the master demo.
Result<DemoChainStats> addProductionChain(TdmData &dm, const QDate &lastDay);

// The demo step of tarvik-admin, through the installed data module (`dmData`, working on `db`).
Result<void> fillProductionDemo(Database &db);

} // namespace tarvik::production
