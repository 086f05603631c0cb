#pragma once

#include "data/database.h"
#include "reports/querydescription.h"
#include "support/scriptedprompts.h"
#include "support/testdb.h"

#include <QDate>

namespace tarvik::test {

// One bill line of the fixture.
struct Line {
    QString code;
    QString name;
    double amount = 0;
    double price = 0;
    int flag = 0; // 1: the product line of a requisition or return
    QString type;
};

// One bill of the fixture (the header texts the filters look at).
struct Bill {
    QString code;
    int flag = 0;
    QDate made;
    bool checked = false;
    QString emp;
    QString old;
    QString sc;
    QString clType;
    QString client;
    QString depot;
    QList<Line> lines;
};

// A small store with bills of all eight kinds, launches and plans, whose rows the tests of the
// query screens know by heart (see reportsfixture.cpp).
void insertBill(Database &db, const Bill &bill);
void fillReportsData(Database &db);

// A query screen's test: the data module on the test database, the super user logged in, the
// bill editors and query screens registered.
class ReportsTest : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;
};

// The rows a description gives for these filters (through the runner the window uses), as
// "field=value" texts of the fields asked for, in the result's order.
QStringList runRows(Database &db, const reports::QueryDescription &d, const reports::FilterValues &values,
                    const QStringList &fields);

} // namespace tarvik::test
