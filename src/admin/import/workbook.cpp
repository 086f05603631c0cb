#include "admin/import/workbook.h"

#include "admin/import/csvreader.h"
#include "admin/import/xlsreader.h"
#include "admin/import/xlsxreader.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTime>

#include <cmath>

namespace tarvik::admin {

namespace {

QString shownName(const QString &file)
{
    return QFileInfo(file).fileName();
}

bool isEmptyRow(const QStringList &row)
{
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

QString notASpreadsheetMessage(const QString &file)
{
    return QStringLiteral("文件“%1”不是Excel工作簿（.xlsx、.xls）或CSV文本文件，无法导入！").arg(shownName(file));
}

QString encryptedMessage(const QString &file)
{
    return QStringLiteral("文件“%1”设置了打开密码（已加密），无法读取！请在Excel中取消密码并另存后再导入。")
        .arg(shownName(file));
}

QString damagedMessage(const QString &file)
{
    return QStringLiteral("文件“%1”已损坏或不完整，无法读取！请在Excel中打开检查并另存后再导入。").arg(shownName(file));
}

QString emptyFileMessage(const QString &file)
{
    return QStringLiteral("文件“%1”中没有任何数据！").arg(shownName(file));
}

QString tooLargeMessage(const QString &file)
{
    return QStringLiteral("文件“%1”太大，超出了Excel工作表的行数或列数，无法导入！").arg(shownName(file));
}

SheetData sheetFromRaw(const QString &name, RawSheet raw)
{
    SheetData sheet;
    sheet.name = name;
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
        width = std::max(width, row.size());
        sheet.rows.append(std::move(row));
        sheet.rowNumbers.append(raw.rowNumbers.value(r, r + 1));
    }

    // Headings name the columns: an empty one takes its column's number, a repeated one its count.
    QSet<QString> taken;
    for (qsizetype c = 0; c < width; ++c) {
        QString h = headingCells.value(c).trimmed();
        if (h.isEmpty())
            h = QStringLiteral("F%1").arg(c + 1);
        QString unique = h;
        for (int n = 2; taken.contains(unique.toLower()); ++n)
            unique = QStringLiteral("%1(%2)").arg(h).arg(n);
        taken.insert(unique.toLower());
        sheet.headings << unique;
    }
    return sheet;
}

QString numberText(double value)
{
    if (!std::isfinite(value))
        return QString();
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

QString excelSerialText(double serial, bool date1904)
{
    // 2958465 is 9999-12-31, the last day Excel shows.
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466)
        return QString();
    qint64 days = qint64(std::floor(serial));
    qint64 seconds = std::llround((serial - double(days)) * 86400.0);
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    const QTime time = QTime(0, 0).addSecs(int(seconds));
    if (days == 0 && !date1904)
        return time.toString(QStringLiteral("hh:mm:ss"));
    // Excel counts 1900-02-29, a day that never was: serials before it start a day later.
    QDate base = date1904 ? QDate(1904, 1, 1) : (days < 61 ? QDate(1899, 12, 31) : QDate(1899, 12, 30));
    const QDate date = base.addDays(days);
    QString text = date.toString(QStringLiteral("yyyy-MM-dd"));
    if (seconds > 0)
        text += QLatin1Char(' ') + time.toString(QStringLiteral("hh:mm:ss"));
    return text;
}

Result<std::unique_ptr<Workbook>> openWorkbook(const QString &file)
{
    QFile f(file);
    if (!f.exists())
        return makeError(QStringLiteral("文件“%1”不存在！").arg(shownName(file)));
    if (!f.open(QIODevice::ReadOnly))
        return makeError(QStringLiteral("无法打开文件“%1”！").arg(shownName(file)), f.errorString());
    if (f.size() == 0)
        return makeError(emptyFileMessage(file));
    const QByteArray head = f.read(8);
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
    return openDelimitedText(file);
}

} // namespace tarvik::admin
