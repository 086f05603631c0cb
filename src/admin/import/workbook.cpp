/*
 * Opens a spreadsheet file by looking at its first bytes and turns raw rows into the import's
 * SheetData. openWorkbook sends zip packages to the xlsx reader and compound documents to the xls
 * reader, refusing those that contain an encrypted package; everything else is read as delimited
 * text. Each reader's raw rows then go through sheetFromRaw, which picks the heading row, drops
 * blank rows and trailing blank cells, and makes the headings unique.
 */
#include "admin/import/workbook.h"

#include "admin/import/csvreader.h"
#include "admin/import/xlsreader.h"
#include "admin/import/xlsxreader.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace tarvik::admin {

namespace {

QString shownName(const QString &file)
{
    return QFileInfo(file).fileName();
}

bool isEmptyRow(const QStringList &row)
{
    // Cells holding only whitespace count as empty.
    for (const QString &cell : row)
        if (!cell.trimmed().isEmpty())
            return false;
    return true;
}

void dropTrailingEmptyCells(QStringList &row)
{
    while (!row.isEmpty() && row.last().trimmed().isEmpty())
        row.removeLast();
}

const QByteArray kZipSignature("PK\x03\x04", 4);
const QByteArray kEmptyZipSignature("PK\x05\x06", 4);
const QByteArray kCompoundSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

// An Office file saved with an opening password is a compound document that holds the
// encrypted package under this stream name (UTF-16), whatever its extension says.
bool holdsEncryptedPackage(QFile &f)
{
    const QByteArray name = QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
    f.seek(0);
    // The directory of a small compound document lies within its first megabytes.
    const QByteArray head = f.read(8 * 1024 * 1024);
    return head.contains(name);
}

} // namespace

SheetData sheetFromRaw(const QString &name, RawSheet raw)
{
    SheetData sheet;
    sheet.name = name;
    // Leading blank rows are skipped; if every row is blank, the sheet returns with no headings,
    // which SheetData::isEmpty reports.
    int first = 0;
    while (first < raw.rows.size() && isEmptyRow(raw.rows[first]))
        ++first;
    if (first >= raw.rows.size())
        return sheet;

    QStringList headingCells = raw.rows[first];
    dropTrailingEmptyCells(headingCells);
    qsizetype width = headingCells.size();
    for (int r = first + 1; r < raw.rows.size(); ++r) {
        QStringList &row = raw.rows[r];
        dropTrailingEmptyCells(row);
        if (row.isEmpty())
            continue;
        // Data rows wider than the heading row widen the sheet. For example, headings [A, B] and a
        // row [1, 2, 3] give headings A, B, F3.
        width = std::max(width, row.size());
        sheet.rows.append(std::move(row));
        // When the reader supplied no number for a row, its 1-based position is used instead.
        sheet.rowNumbers.append(raw.rowNumbers.value(r, r + 1));
    }

    // Headings name the columns: an empty one takes its column's number, a repeated one its count.
    QSet<QString> taken;
    for (qsizetype c = 0; c < width; ++c) {
        QString h = headingCells.value(c).trimmed();
        if (h.isEmpty())
            h = QStringLiteral("F%1").arg(c + 1);
        QString unique = h;
        // Duplicates are compared without regard to case. For example, Name, an empty cell and
        // name become Name, F2, name(2).
        for (int n = 2; taken.contains(unique.toLower()); ++n)
            unique = QStringLiteral("%1(%2)").arg(h).arg(n);
        taken.insert(unique.toLower());
        sheet.headings << unique;
    }
    return sheet;
}

Result<std::unique_ptr<Workbook>> openWorkbook(const QString &file)
{
    QFile f(file);
    if (!f.exists())
        return makeError(QStringLiteral("文件“%1”不存在！").arg(shownName(file)));
    if (!f.open(QIODevice::ReadOnly))
        return makeError(QStringLiteral("无法打开文件“%1”！").arg(shownName(file)), f.errorString());
    // A zero-length file has no signature to look at, so it gets its own message.
    if (f.size() == 0)
        return makeError(emptyFileMessage(file));
    const QByteArray head = f.read(8);
    // A zip package is read as .xlsx whatever the file's extension.
    if (head.startsWith(kZipSignature) || head.startsWith(kEmptyZipSignature)) {
        f.close();
        return openXlsxWorkbook(file);
    }
    if (head == kCompoundSignature) {
        const bool encrypted = holdsEncryptedPackage(f);
        f.close();
        if (encrypted)
            return makeError(encryptedMessage(file));
        return openXlsWorkbook(file);
    }
    f.close();
    // Anything without a known signature is read as delimited text.
    return openDelimitedText(file);
}

} // namespace tarvik::admin
