#pragma once

#include "data/database.h"
#include "data/result.h"

#include <QDate>
#include <QString>

namespace tarvik {
class RowSet;
}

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

// The launch list's filters: an invalid date is an unticked box; the query type picks the column the
// content is looked for in (0 plan number, 1 product code as prefix, 2 name, 3 category, 4 spec,
// 5 remarks; all but 1 anywhere in the text); state -1 lists every state.
struct LaunchFilter {
    QDate from, to;
    int queryType = 0;
    QString text;
    int state = -1;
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
    // The editor's change of a launch: plan number, date, quantity and remarks.
    Result<void> update(const Launch &launch);
    Result<void> remove(qint64 id);

    // The launch list, in product code order.
    Result<void> openList(const LaunchFilter &filter, RowSet &rows);
    // Whether any launch is recorded against a plan number (the editor asks before another).
    Result<bool> planLaunched(const QString &planCode);
    // The plans without any launch yet, in number order (the editor's plan-number list).
    Result<QStringList> plansWithoutLaunch();

    // Rebuilds the connection's work table tempJHproduct: per plan number, product and texts, the
    // planned quantity of every plan line (approved or not) less what every launch launched, only
    // where some remains. Plan lines and launches whose texts differ stay apart.
    Result<void> rebuildRemainingPlanLines();
    // The remaining plan lines, in product code order; query type 0 plan number, 1 code, 2 name,
    // 3 spec (a part of the text); the category path as prefix.
    Result<void> openRemainingPlanLines(int queryType, const QString &text, const QString &typePath, RowSet &rows);

private:
    Database &m_db;
};

} // namespace tarvik::production
