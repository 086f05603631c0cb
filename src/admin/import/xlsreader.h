#pragma once

#include "admin/import/workbook.h"

namespace tarvik::admin {

// An .xls workbook (Excel 97-2003, BIFF in a compound document), read through freexl in the
// helper program tarvik-xlsread of the program folder: freexl can read outside its buffers on a
// damaged file (found by fuzzing under AddressSanitizer), so a file it cannot cope with ends the
// helper, not the program, and is refused as damaged. A helper that takes longer than a minute is
// stopped the same way.
Result<std::unique_ptr<Workbook>> openXlsWorkbook(const QString &file);

// The helper's path: the folder of the running program, unless another was set.
QString xlsReaderProgram();
// Runs `program` as the helper instead (tests: a helper that dies); empty: the program folder's again.
void setXlsReaderProgram(const QString &program);

} // namespace tarvik::admin
