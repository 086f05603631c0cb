#pragma once

#include "admin/import/workbook.h"

namespace tarvik::admin {

// An .xlsx workbook (Office Open XML), read through libzip (the sheets and shared strings through
// XmlScanner, the small parts through QXmlStreamReader): the workbook's
// sheets in their order, shared and inline strings, numbers, dates (cells whose number format
// is a date), booleans, formula results and error values. A sheet is read when it is asked for,
// part by part from the package, so a long sheet is never held as XML in memory.
Result<std::unique_ptr<Workbook>> openXlsxWorkbook(const QString &file);

} // namespace tarvik::admin
