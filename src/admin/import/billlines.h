#pragma once

#include "admin/import/importrows.h"
#include "data/database.h"

#include <QList>
#include <QVariantMap>

namespace tarvik {
class ChooserTarget;
class RowSet;
}

namespace tarvik::admin {

struct ImportedLines {
    QList<QVariantMap> lines; // for ChooserTarget::appendLine, in the preview's order
    int dropped = 0;          // rows with neither code nor name
};

// The lines a bill-line import (kinds 10 to 13) puts into the bill being edited, one per preview
// row, all checked before any is handed over. A line is made as the chooser makes it: the
// material named by its code (without case) gives the code's spelling, the texts, the bar code
// and the custom columns; the row gives the quantity (not zero) and the price. A row without a
// price takes the price a line typed on this bill would get (the last price of the kind), one
// with only an amount the amount over the quantity; the line's amount is quantity x price.
// A code the materials lack, a stopped material on a bill that takes none, a row with a name but
// no code, or a value that is no number refuses the import naming the row.
Result<ImportedLines> billLinesFromPreview(Database &db, const RowSet &preview, const ChooserTarget &target,
                                           RowRefusal *refusal = nullptr);

} // namespace tarvik::admin
