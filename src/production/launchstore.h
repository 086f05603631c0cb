#pragma once

#include "data/database.h"
#include "data/result.h"

#include <QDate>
#include <QString>

namespace tarvik::production {

// Launch states (ProductTC.F_TCflag).
enum LaunchState { LaunchPending = 0, LaunchExecuting = 1, LaunchPaused = 2, LaunchFinished = 3 };

// One production launch (ProductTC): a quantity of a product put into production under a plan number.
struct Launch {
    qint64 id = 0;
    QString planCode; // F_JHcode: a plan number, or empty
    QString productCode;
    QString name, type, spec, unit; // copies of the product's texts
    QDate date;
    double amount = 0; // launched
    double done = 0;   // completed, written by the approval of finished goods receipts
    int state = LaunchPending;
    QString memo;
};

// Launches without widgets: what the launch list and its editor write, and the demo data.
// The approvals of stock bills move launches through BillStore (the launch effects of BillKind).
class LaunchStore {
public:
    explicit LaunchStore(Database &db) : m_db(db) {}

    // Stores a new launch in state "待定" (0, written). A launch without the product's texts takes
    // them from the product master (the code in the master's spelling); an unknown product is refused.
    Result<qint64> add(Launch launch);
    // "执行" / "暂停" / "完工" of the list.
    Result<void> setState(qint64 id, int state);
    // The launch as stored.
    Result<Launch> read(qint64 id);

private:
    Database &m_db;
};

} // namespace tarvik::production
