#pragma once

#include "admin/import/sheetcore.h"
#include "data/result.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace tarvik::admin {

// One sheet as the import reads it: the first row gives the headings, every
// other row the values, all as text (numbers as the sheet holds them, dates as
// "yyyy-MM-dd"). Rows whose cells are all empty are left out; a row may be
// shorter than the headings (its last cells were empty).
struct SheetData {
    QString name;
    QStringList headings;     // unique; an empty heading cell is named F1, F2, ... after its column
    QList<QStringList> rows;
    QList<int> rowNumbers;    // the row number each row has in the sheet (1 = the headings)

    bool isEmpty() const { return headings.isEmpty(); }
    QString cell(int row, int column) const { return rows.at(row).value(column); }
};

// Headings from the first non-empty row, rows from the others (see SheetData).
SheetData sheetFromRaw(const QString &name, RawSheet raw);

// A spreadsheet file opened for reading: .xlsx, .xls or delimited text (.csv, .txt).
class Workbook {
public:
    virtual ~Workbook() = default;
    virtual QStringList sheetNames() const = 0;
    virtual Result<SheetData> readSheet(int index) = 0;
};

// Opens a spreadsheet file. What it is comes from its content, not from its name: a zip
// package is read as .xlsx, a compound document as .xls, and text as comma- or tab-separated
// values. A file that is none of these, is protected by a password, is damaged or truncated,
// or holds no sheet is refused with a message that says so.
Result<std::unique_ptr<Workbook>> openWorkbook(const QString &file);

} // namespace tarvik::admin
