#include "admin/import/xlsreader.h"

#include <QFile>

#include <freexl.h>

namespace tarvik::admin {

namespace {

QString freexlDetail(int code)
{
    return QStringLiteral("freexl error %1").arg(code);
}

class XlsWorkbook : public Workbook {
public:
    XlsWorkbook(const QString &file, const void *handle) : m_file(file), m_handle(handle) {}
    ~XlsWorkbook() override { freexl_close(m_handle); }

    Result<void> load()
    {
        unsigned int protection = 0;
        if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &protection) == FREEXL_OK
            && protection == FREEXL_BIFF_OBFUSCATED)
            return makeError(encryptedMessage(m_file));
        unsigned int count = 0;
        if (const int r = freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count); r != FREEXL_OK)
            return makeError(damagedMessage(m_file), freexlDetail(r));
        for (unsigned int i = 0; i < count && i < 0xFFFF; ++i) {
            const char *name = nullptr;
            if (const int r = freexl_get_worksheet_name(m_handle, (unsigned short)i, &name); r != FREEXL_OK)
                return makeError(damagedMessage(m_file), freexlDetail(r));
            m_names << (name ? QString::fromUtf8(name) : QStringLiteral("Sheet%1").arg(i + 1));
        }
        if (m_names.isEmpty())
            return makeError(emptyFileMessage(m_file));
        return {};
    }

    QStringList sheetNames() const override { return m_names; }

    Result<SheetData> readSheet(int index) override
    {
        if (index < 0 || index >= m_names.size())
            return makeError(damagedMessage(m_file), QStringLiteral("no sheet %1").arg(index));
        if (const int r = freexl_select_active_worksheet(m_handle, (unsigned short)index); r != FREEXL_OK)
            return makeError(damagedMessage(m_file), freexlDetail(r));
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (const int r = freexl_worksheet_dimensions(m_handle, &rows, &columns); r != FREEXL_OK)
            return makeError(damagedMessage(m_file), freexlDetail(r));
        if (rows > unsigned(kMaxSheetRows) || columns > kMaxSheetColumns)
            return makeError(tooLargeMessage(m_file));
        RawSheet raw;
        for (unsigned int r = 0; r < rows; ++r) {
            QStringList row;
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue cell;
                if (const int e = freexl_get_cell_value(m_handle, r, c, &cell); e != FREEXL_OK)
                    return makeError(damagedMessage(m_file), freexlDetail(e));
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
                if (!text.isEmpty()) {
                    while (row.size() < c)
                        row << QString();
                    row << text;
                }
            }
            raw.rows << row;
            raw.rowNumbers << int(r + 1);
        }
        return sheetFromRaw(m_names[index], std::move(raw));
    }

private:
    QString m_file;
    const void *m_handle;
    QStringList m_names;
};

} // namespace

Result<std::unique_ptr<Workbook>> openXlsWorkbook(const QString &file)
{
    const void *handle = nullptr;
    const int r = freexl_open(QFile::encodeName(file).constData(), &handle);
    if (r != FREEXL_OK) {
        freexl_close(handle);
        // A compound document without a workbook stream is some other Office file (a .doc).
        if (r == FREEXL_BIFF_WORKBOOK_NOT_FOUND)
            return makeError(notASpreadsheetMessage(file), freexlDetail(r));
        return makeError(damagedMessage(file), freexlDetail(r));
    }
    auto book = std::make_unique<XlsWorkbook>(file, handle);
    if (auto loaded = book->load(); !loaded)
        return loaded.error();
    return std::unique_ptr<Workbook>(std::move(book));
}

} // namespace tarvik::admin
