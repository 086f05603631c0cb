#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What every spreadsheet reader shares, without the libraries of any one format: the helper
// program that reads .xls files (tarvik-xlsread) is built from this and the .xls reader alone.
namespace tarvik::admin {

// The raw cells of a sheet, row by row as the file holds them (before the headings are taken).
struct RawSheet {
    QList<QStringList> rows;
    QList<int> rowNumbers;
};

// The messages of a refused file ("%1" = the file's name).
QString notASpreadsheetMessage(const QString &file);
QString encryptedMessage(const QString &file);
QString damagedMessage(const QString &file);
QString emptyFileMessage(const QString &file);
QString tooLargeMessage(const QString &file);

// Limits that keep a damaged or hostile file from taking the machine: a sheet has at most
// Excel's own numbers of rows and columns, and no part of a file is read beyond this size.
inline constexpr int kMaxSheetRows = 1048576;
inline constexpr int kMaxSheetColumns = 16384;
inline constexpr qint64 kMaxPartBytes = qint64(1) << 30;

// An Excel date serial number as "yyyy-MM-dd" (with " hh:mm:ss" when it has a time of day,
// "hh:mm:ss" alone below 1); empty when the number is no date Excel can show.
QString excelSerialText(double serial, bool date1904);
// A number cell as text: integers without a decimal point or exponent, others with up to
// 15 significant digits (what Excel shows and keeps).
QString numberText(double value);

} // namespace tarvik::admin
