#pragma once

#include "admin/import/importkind.h"
#include "admin/import/importrows.h"
#include "data/database.h"
#include "master/goodsstore.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <functional>

namespace tarvik {
class RowSet;
}

namespace tarvik::admin {

// What an import of master data did.
struct ImportOutcome {
    int written = 0;
    int dropped = 0;      // rows with neither code nor name, left out before the write
    QStringList existing; // codes already kept (compared without case), as the sheet spells them: not imported
};

// Writes the preview rows of a master-data import (materials, products, customers, suppliers)
// through the stores of the tables, all or nothing.
//
// Every row is checked before anything is written: its numbers and dates, a code (a row with a
// name but no code is refused), a category that exists in the item's tree (a path, "钢材 / 圆钢"
// or a category name found once), a code that no other row of the sheet repeats. A row whose code
// is already kept is not imported and is counted: the codes kept are read once, as a set, with the
// table locked against other writers for the transaction. Then all rows are written in that one
// transaction (materials through one prepared statement); a failure writes none. A refusal names the row, the column and the reason (refusal()).
class MasterImport {
public:
    MasterImport(Database &db, const ImportKind &kind) : m_db(db), m_kind(kind) {}

    Result<ImportOutcome> run(const RowSet &preview, const std::function<void(int done, int total)> &progress = {});
    const RowRefusal &refusal() const { return m_refusal; }

private:
    Result<QSet<QString>> keptCodes();
    Result<void> loadCategories();
    // The stored path of a category as the sheet names it; empty when there is none such.
    QString categoryPath(const QString &text) const;
    // The places of a material's columns in the typed values, and the material of a row.
    static QList<int> goodsPlaces(TypedFields &fields);
    static GoodsRecord goodsRecord(const TypedValues &values, const QList<int> &places);
    Result<void> writeRow(const TypedValues &values);
    Error refuse(int row, const QString &field, const QString &message);

    Database &m_db;
    const ImportKind &m_kind;
    RowRefusal m_refusal;
    QList<int> m_goodsPlaces;
    QHash<QString, QString> m_pathByKey;      // a path without case -> the stored path
    QHash<QString, QStringList> m_pathsByName; // a category name -> the paths of the categories so named
};

// The message shown when an import succeeded, with what was left out.
QString importSuccessMessage(const ImportOutcome &outcome);

} // namespace tarvik::admin
