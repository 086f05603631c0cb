/*
 * Builds the messages for files the import refuses, naming only the file's base name. It also
 * turns numeric cells into text: numberText for plain numbers, and excelSerialText for Excel date
 * serials in either the 1900 or the 1904 date system.
 */
#include "admin/import/sheetcore.h"

#include <QDate>
#include <QFileInfo>
#include <QTime>

#include <cmath>

namespace tarvik::admin {

namespace {

QString shownName(const QString &file)
{
    return QFileInfo(file).fileName();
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

QString numberText(double value)
{
    if (!std::isfinite(value))
        return QString();
    // Whole values below 1e15 print as integers, so 42.0 gives "42". Others print with 15
    // significant digits, so 0.1 gives "0.1".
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
    // The fraction becomes seconds, rounded to the nearest. A fraction that rounds up to a full
    // day carries into the next date: 1.9999999 becomes day 2 at 00:00:00.
    qint64 seconds = std::llround((serial - double(days)) * 86400.0);
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    const QTime time = QTime(0, 0).addSecs(int(seconds));
    // In the 1900 system, day 0 is a time alone, so 0.5 gives "12:00:00". In the 1904 system, day
    // 0 is 1904-01-01.
    if (days == 0 && !date1904)
        return time.toString(QStringLiteral("hh:mm:ss"));
    // Excel counts 1900-02-29, a day that never was: serials before it start a day later.
    QDate base = date1904 ? QDate(1904, 1, 1) : (days < 61 ? QDate(1899, 12, 31) : QDate(1899, 12, 30));
    const QDate date = base.addDays(days);
    QString text = date.toString(QStringLiteral("yyyy-MM-dd"));
    // The time is appended only when seconds remain after rounding, so whole serials print as bare
    // dates.
    if (seconds > 0)
        text += QLatin1Char(' ') + time.toString(QStringLiteral("hh:mm:ss"));
    return text;
}

} // namespace tarvik::admin
