#pragma once

#include "data/export/gridexport.h"

#include <QByteArray>

namespace tarvik {

// The text forms of an export table, every line ending with CR LF, in UTF-8:
//   Text: tab-separated; tabs and line breaks in cells become blanks
//   Csv:  RFC 4180 quoting, with a byte-order mark
//   Html: a page with one table
//   Rtf:  an RTF table, non-ASCII characters as \u escapes
// Lines go to the file as they are made, a chunk at a time, through a temporary
// file in the target folder that replaces `file` only once it is complete.
Result<void> writeTextExport(const ExportTable &table, const QString &file, ExportFormat format);

// An .xlsx workbook: titles, rows and footer; numbers as numbers with the
// grid's number format, dates as dates, everything else as text.
Result<void> writeXlsx(const ExportTable &table, const QString &file);

} // namespace tarvik
