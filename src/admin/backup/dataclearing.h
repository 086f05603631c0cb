#pragma once

#include "data/database.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <vector>

namespace tarvik::admin {

// One box of the clearing window and what it removes.
struct ClearGroup {
    QString box;     // the check box's name
    QString caption; // its caption
    struct Statement {
        QString sql;
        QVariantList params;
    };
    std::vector<Statement> statements;
};

// The thirteen groups in the order their statements run (not the order on screen). Bill lines
// go with their headers by the headers' kind; "客户资料" removes the customers and "供应厂商" the
// suppliers. Master data goes without its bills: bills keep copies of codes and texts.
const std::vector<ClearGroup> &clearGroups();

// Runs the statements of the ticked groups (indexes into clearGroups()) in one transaction:
// all of them or, on any failure, none. Nothing ticked still commits (an empty transaction).
Result<void> clearData(Database &db, const QList<int> &ticked);

} // namespace tarvik::admin
