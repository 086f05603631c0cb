#pragma once

#include "data/database.h"

#include <memory>

namespace tarvik {

// Creates every table of the schema in an empty database and the rows a new
// database must hold: Limits, operator "000", SysInfo, KeyValue, the designed
// grid layouts (cfg_Grid) and the spreadsheet import's column mappings (cfg_import).
Result<void> initializeDatabase(Database &db);

// Makes a new database at `target` (an SQLite file that must not exist yet, or
// an empty PostgreSQL database) and returns it opened for work.
Result<std::unique_ptr<Database>> createDatabase(const QString &target);

// Brings the indexes of a database made by an earlier version in line with the schema, in one
// transaction: builds the indexes the schema names that are missing and drops the ux_/ix_ indexes
// of its tables that it no longer names (a changed index has a new name). Returns what was done,
// one line each (nothing for a database already in line). A unique index that the stored rows
// break (two codes that differ only in the case of their letters) builds nothing: the message
// names the codes to change first. In the same transaction the kept stock totals (StockTotals)
// are made and filled when the database lacks the triggers of this version.
Result<QStringList> upgradeIndexes(Database &db);

// One designed grid layout row (also what cfg_Grid holds).
struct GridLayoutRow {
    QString field;
    QString caption;
    int width = 80;
    bool visible = true;
    bool readOnly = false;
    int alignment = 0;
    QString displayFormat;
    QString footerValue;
    int footerType = 0;
};

// One row of the spreadsheet import's column mapping (what cfg_import holds): the target
// table and column, the column's display name, and the heading of the sheet column that fills it.
struct ImportMappingRow {
    QString table;
    QString sField;
    QString fieldName;
    QString field; // empty: the column is not imported unless the user maps it
};
// The mappings delivered with the program, in order (t_goods, Product, t_client, depotD).
QList<ImportMappingRow> designedImportMappings();
Result<void> seedImportMappings(Database &db, const QList<ImportMappingRow> &rows);
// For a database made by an earlier version: a target table without any mapping row gets the
// delivered ones (rows an installation keeps are never changed). Returns what was added.
Result<QStringList> addMissingImportMappings(Database &db);

// The designed layouts delivered with the program: grid name -> rows in order.
QList<QPair<QString, QList<GridLayoutRow>>> designedGridLayouts();
// Writes one grid's designed layout (replacing any rows of that grid).
Result<void> seedGridLayout(Database &db, const QString &gridName, const QList<GridLayoutRow> &rows);

} // namespace tarvik
