#pragma once

#include "admin/import/workbook.h"
#include "data/database.h"

#include <QList>
#include <QString>

#include <functional>

namespace tarvik {
class RowSet;
}

namespace tarvik::admin {

// One row of the mapping page: a target column, the name the page shows for it ("源字段名")
// and the sheet heading that fills it ("对应的Excel字段", empty: not imported).
struct MappingRow {
    QString sField;
    QString fieldName;
    QString field;
};

// The mapping kept in cfg_import for a target table (rows in use, in their order), read only:
// what the user changes on the page holds for one import. Rows that name no column of the
// table are left out; custom columns are shown with the captions the user gave them.
Result<QList<MappingRow>> loadMapping(Database &db, const QString &table);

// Fits the mapping to a sheet: a row keeps its heading when the sheet has that column (headings
// compare without case and blanks, and take the sheet's spelling); otherwise it takes the column
// headed with its own shown name, or none. So a heading the sheet lacks is never asked for.
void matchHeadings(QList<MappingRow> &mapping, const QStringList &headings);

// The preview: one text field per mapping row (named by its target column, captioned with
// its shown name) and one row per sheet row that gives at least one mapped column a value;
// a sheet row whose mapped cells are all empty gives none. `progress` is told each sheet row.
void buildPreview(const SheetData &sheet, const QList<MappingRow> &mapping, RowSet &preview,
                  const std::function<void(int sheetRow)> &progress = {});

} // namespace tarvik::admin
