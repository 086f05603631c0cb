/*
 * Reads a legacy .xls workbook through the freexl library into raw rows for every sheet, and turns
 * the outcome into bytes and back. readXlsFile stops at the first library error and returns a
 * refusal with a message and, where there is one, the library's error code; otherwise it collects
 * every sheet's name and rows. encodeXlsOutcome writes a marker, the success flag, then either the
 * message or the names and sheets, and closes successful outcomes with the marker again.
 * decodeXlsOutcome accepts only bytes that follow that layout in full.
 */
#include "admin/import/xlsfile.h"

#include <QDataStream>
#include <QFile>

#include <freexl.h>

namespace tarvik::admin {

namespace {

// Written at the start of every encoded outcome and again at the end of a successful one;
// decodeXlsOutcome rejects bytes missing either.
constexpr quint32 kMagic = 0x54585231; // "TXR1"

QString freexlDetail(int code)
{
    return QStringLiteral("freexl error %1").arg(code);
}

XlsOutcome refused(const QString &message, const QString &detail = {})
{
    XlsOutcome o;
    o.message = message;
    o.detail = detail;
    return o;
}

// Closes the handle however the reading ends.
struct Handle {
    const void *h = nullptr;
    ~Handle() { freexl_close(h); }
};

} // namespace

XlsOutcome readXlsFile(const QString &file)
{
    Handle handle;
    // A compound document without a workbook stream gets the not-a-spreadsheet message; any other
    // open error is reported as a damaged file.
    if (const int r = freexl_open(QFile::encodeName(file).constData(), &handle.h); r != FREEXL_OK) {
        // A compound document without a workbook stream is some other Office file (a .doc).
        if (r == FREEXL_BIFF_WORKBOOK_NOT_FOUND)
            return refused(notASpreadsheetMessage(file), freexlDetail(r));
        return refused(damagedMessage(file), freexlDetail(r));
    }
    unsigned int protection = 0;
    if (freexl_get_info(handle.h, FREEXL_BIFF_PASSWORD, &protection) == FREEXL_OK && protection == FREEXL_BIFF_OBFUSCATED)
        return refused(encryptedMessage(file));
    unsigned int count = 0;
    if (const int r = freexl_get_info(handle.h, FREEXL_BIFF_SHEET_COUNT, &count); r != FREEXL_OK)
        return refused(damagedMessage(file), freexlDetail(r));
    XlsOutcome out;
    // The index is passed to freexl as an unsigned short, so sheets are read only while it stays
    // below 0xFFFF.
    for (unsigned int i = 0; i < count && i < 0xFFFF; ++i) {
        const char *name = nullptr;
        if (const int r = freexl_get_worksheet_name(handle.h, (unsigned short)i, &name); r != FREEXL_OK)
            return refused(damagedMessage(file), freexlDetail(r));
        // A sheet without a name is called Sheet1, Sheet2 and so on after its position.
        out.book.names << (name ? QString::fromUtf8(name) : QStringLiteral("Sheet%1").arg(i + 1));
        if (const int r = freexl_select_active_worksheet(handle.h, (unsigned short)i); r != FREEXL_OK)
            return refused(damagedMessage(file), freexlDetail(r));
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (const int r = freexl_worksheet_dimensions(handle.h, &rows, &columns); r != FREEXL_OK)
            return refused(damagedMessage(file), freexlDetail(r));
        // The size limits are checked before any cell is read, so an oversized sheet is refused
        // without being loaded.
        if (rows > unsigned(kMaxSheetRows) || columns > kMaxSheetColumns)
            return refused(tooLargeMessage(file));
        RawSheet raw;
        for (unsigned int r = 0; r < rows; ++r) {
            QStringList row;
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue cell;
                if (const int e = freexl_get_cell_value(handle.h, r, c, &cell); e != FREEXL_OK)
                    return refused(damagedMessage(file), freexlDetail(e));
                QString text;
                switch (cell.type) {
                case FREEXL_CELL_INT: text = QString::number(cell.value.int_value); break;
                case FREEXL_CELL_DOUBLE: text = numberText(cell.value.double_value); break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    text = cell.value.text_value ? QString::fromUtf8(cell.value.text_value) : QString();
                    break;
                default: break;
                }
                // Only non-empty cells extend the row, padded with empty strings up to their
                // column. For example, a row whose only text is in column 3 becomes ["", "", "",
                // text], and trailing blanks are never stored.
                if (!text.isEmpty()) {
                    while (row.size() < c)
                        row << QString();
                    row << text;
                }
            }
            // Blank rows are kept with their 1-based sheet numbers; sheetFromRaw drops them later.
            raw.rows << row;
            raw.rowNumbers << int(r + 1);
        }
        out.book.sheets << raw;
    }
    // A workbook with no sheets is reported as an empty file.
    if (out.book.names.isEmpty())
        return refused(emptyFileMessage(file));
    out.ok = true;
    return out;
}

QByteArray encodeXlsOutcome(const XlsOutcome &o)
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    s << kMagic << o.ok;
    if (!o.ok) {
        s << o.message << o.detail;
        return bytes;
    }
    // The sheet count is written so that the decoder can check it against the number of names.
    s << o.book.names << qint32(o.book.sheets.size());
    for (const RawSheet &sheet : o.book.sheets)
        s << sheet.rows << sheet.rowNumbers;
    s << kMagic; // the end: a reader stopped half way never wrote it
    return bytes;
}

bool decodeXlsOutcome(const QByteArray &bytes, XlsOutcome &o)
{
    QDataStream s(bytes);
    quint32 magic = 0;
    s >> magic >> o.ok;
    // A wrong marker or a stream already failing means the bytes are not an encoded outcome.
    if (magic != kMagic || s.status() != QDataStream::Ok)
        return false;
    if (!o.ok) {
        s >> o.message >> o.detail;
        return s.status() == QDataStream::Ok;
    }
    qint32 count = 0;
    s >> o.book.names >> count;
    // A negative count, or one that differs from the number of names, rejects the bytes.
    if (count < 0 || count != o.book.names.size())
        return false;
    // The loop stops at the first stream error, and the final status check then rejects the whole
    // outcome.
    for (qint32 i = 0; i < count && s.status() == QDataStream::Ok; ++i) {
        RawSheet sheet;
        s >> sheet.rows >> sheet.rowNumbers;
        o.book.sheets << sheet;
    }
    quint32 end = 0;
    s >> end;
    return s.status() == QDataStream::Ok && end == kMagic;
}

} // namespace tarvik::admin
