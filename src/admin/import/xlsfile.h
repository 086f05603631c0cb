#pragma once

#include "admin/import/sheetcore.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;

namespace tarvik::admin {

// An .xls workbook as freexl reads it: the sheets' names and raw cells.
struct XlsBook {
    QStringList names;
    QList<RawSheet> sheets;
};

// What the reading gave: the book, or why the file was refused (the message names the file).
struct XlsOutcome {
    bool ok = false;
    XlsBook book;
    QString message;
    QString detail;
};

// Reads the whole workbook through freexl in this process. freexl trusts the lengths a file
// gives, and a damaged file can make it read outside its buffers: the program calls this only in
// the helper process tarvik-xlsread (xlsreader.h), never in its own.
XlsOutcome readXlsFile(const QString &file);

// The outcome as the helper hands it over on its standard output, and read back.
QByteArray encodeXlsOutcome(const XlsOutcome &outcome);
// False when the bytes are no whole outcome (the helper stopped half way).
bool decodeXlsOutcome(const QByteArray &bytes, XlsOutcome &outcome);

} // namespace tarvik::admin
