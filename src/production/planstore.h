#pragma once

#include "bills/documentstore.h"
#include "data/database.h"
#include "data/result.h"

#include <QDate>
#include <QString>

namespace tarvik {
class RowSet;
}

namespace tarvik::production {

// The header of one production plan (jhDepotM) as the plan editor shows it.
struct PlanHeader {
    qint64 id = 0; // jhDepotM.F_ID; 0 for a plan not stored yet
    QString code;  // typed by the user; unique among plans
    QDate makeDate; // plan date: the editor lists plans by it
    QString empName;
    QString oldCode;
    QString depot;
    QString client;
    QString memo;
    QString maker;
    QString auditer;
    bool checked = false;

    static PlanHeader fromRow(const RowSet &set, int row);
};

// Production plans without widgets: the day list, the lines, saving, deleting, approving and
// reversing, for the plan editor (a DocumentController over this store, as the stock bill editors
// run over BillStore) and for the demo data. A new plan has no number until the user types one:
// its lines are held by the screen until the save, and no placeholder number is written or read.
// Two workstations saving the same number are told apart by the unique index on jhDepotM.F_code
// and a test inside the save's transaction.
class PlanStore : public bills::DocumentStore {
public:
    explicit PlanStore(Database &db);

    Result<void> openDayList(const QDate &day, RowSet &list) override;
    Result<void> openLines(const QString &number, RowSet &lines) override;
    Result<void> openNewLines(RowSet &lines) override;
    Result<QString> newNumber() override { return QString(); }
    Result<bills::DocumentState> state(const QString &number) override;
    Result<void> remove(const QString &number) override;
    Result<bool> approve(const QString &number, const Ask &ask) override;
    Result<void> reverse(const QString &number) override;
    QString deleteQuestion(const QString &number) const override;
    bool showsLastAfterDelete() const override { return true; }

    // Stores the plan as shown (header.id 0: a new plan). Lines with a blank product code are
    // dropped; every other line gets the number. Refused: an empty number ("计划单号不能为空！"),
    // a number another plan has ("计划单号不能重复，请检查！"), a change of an approved plan.
    // On failure nothing is stored and the lines keep their pending changes.
    struct Saved {
        qint64 id = 0;
        QString code;
    };
    Result<Saved> save(PlanHeader &header, RowSet &lines);

    // Plan line `row` takes the product of its code: the master's spelling and texts, quantity 1
    // when none was typed. False when the master lacks the product (the line is left as typed).
    Result<bool> fillLineFromProduct(RowSet &lines, int row);
    // Every typed line's product, looked up again (a code left with Tab was never filled): refused,
    // naming the line, when the master lacks it. Blank lines are left for the save to drop.
    Result<void> checkLines(RowSet &lines);

    static QString dayListSql();

private:
    Result<bills::DocumentState> readState(const QString &number, bool lock);
    Database &m_db;
};

} // namespace tarvik::production
