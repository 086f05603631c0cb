#pragma once

#include "admin/import/workbook.h"

#include <QByteArray>

namespace tarvik::admin {

// Delimited text as one sheet named after the file: comma-, tab- or semicolon-separated
// values with quoted cells (RFC 4180; a quoted cell may hold the separator, doubled quotes
// and line breaks). The text may be UTF-8 (with or without a byte-order mark), UTF-16 with
// a byte-order mark (Excel's "Unicode 文本"), or GBK/GB18030, which Chinese Excel and most
// Chinese programs write. Binary content and web pages saved under a spreadsheet's name are
// refused.
Result<std::unique_ptr<Workbook>> openDelimitedText(const QString &file);

// The decoding and the splitting on their own (messages name `file`).
Result<QString> decodeSpreadsheetText(const QByteArray &bytes, const QString &file);
RawSheet splitDelimitedText(const QString &text);

} // namespace tarvik::admin
