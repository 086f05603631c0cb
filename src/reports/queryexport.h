#pragma once

#include "data/export/gridexport.h"
#include "data/grid/gridcolumn.h"
#include "reports/querydescription.h"

namespace tarvik::reports {

// A screen's designed columns as an operator who sees prices gets them: the number formats of
// the screen, the user's captions and visibility of the custom columns, ticks on yes/no fields.
QVector<GridColumn> designedScreenColumns(const QueryDescription &description);

// A result as a file: the shown (visible) columns with their titles, every row read once
// through the result's cursor with the texts the screen shows, and the footer (sums from the
// database). Nothing is held but the row being written.
ExportTable exportTableOf(const QueryDescription &description, const QVector<GridColumn> &columns, const RowSource &rows);

// `tarvik-admin report`: runs a screen's description (the runner the window uses) with the
// given filters and writes the result to `file`: an .xlsx workbook, anything else CSV (UTF-8
// with a byte-order mark). Returns the number of rows written.
Result<int> writeQueryReport(const QueryDescription &description, Database &db, const FilterValues &values,
                             const QString &file);

} // namespace tarvik::reports
