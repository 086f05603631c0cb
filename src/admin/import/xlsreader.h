#pragma once

#include "admin/import/workbook.h"

namespace tarvik::admin {

// An .xls workbook (Excel 97-2003, BIFF in a compound document), read through freexl.
Result<std::unique_ptr<Workbook>> openXlsWorkbook(const QString &file);

} // namespace tarvik::admin
