#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

#include <xlsxwriter.h>

// Workbooks the import tests make themselves, with libxlsxwriter (the project's xlsx writer).
namespace tarvik::test {

// One sheet: rows of cells; a QString is written as a string, a double or int as a number, a
// QDate as a date shown "yyyy-mm-dd", a bool as a boolean, a null QVariant not at all.
struct SheetCells {
    QString name;
    QList<QVariantList> rows;
};

// constantMemory: libxlsxwriter writes strings in the cells (inline) instead of a shared table.
inline bool writeWorkbook(const QString &path, const QList<SheetCells> &sheets, bool constantMemory = false)
{
    lxw_workbook_options options{};
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    const QByteArray file = path.toLocal8Bit();
    lxw_workbook *wb = workbook_new_opt(file.constData(), &options);
    if (!wb)
        return false;
    lxw_format *date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");
    for (const SheetCells &s : sheets) {
        lxw_worksheet *ws = workbook_add_worksheet(wb, s.name.toUtf8().constData());
        for (int r = 0; r < s.rows.size(); ++r) {
            for (int c = 0; c < s.rows[r].size(); ++c) {
                const QVariant v = s.rows[r][c];
                const auto row = lxw_row_t(r);
                const auto col = lxw_col_t(c);
                switch (v.typeId()) {
                case QMetaType::QString:
                    worksheet_write_string(ws, row, col, v.toString().toUtf8().constData(), nullptr);
                    break;
                case QMetaType::Double:
                case QMetaType::Int:
                    worksheet_write_number(ws, row, col, v.toDouble(), nullptr);
                    break;
                case QMetaType::QDate: {
                    const QDate d = v.toDate();
                    lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
                    worksheet_write_datetime(ws, row, col, &dt, date);
                    break;
                }
                case QMetaType::Bool:
                    worksheet_write_boolean(ws, row, col, v.toBool(), nullptr);
                    break;
                default:
                    break;
                }
            }
        }
    }
    return workbook_close(wb) == LXW_NO_ERROR;
}

} // namespace tarvik::test
