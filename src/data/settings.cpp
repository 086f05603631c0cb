/*
 * Resolves the program folder, which setProgramFolder can redirect and which an empty override
 * returns to the executable's folder, then reads config.ini there into systemOptions().
 */
#include "data/settings.h"

#include "data/session.h"

#include <QCoreApplication>
#include <QDir>

namespace tarvik {

namespace {
QString &folderOverride()
{
    // A function-local static, shared by programFolder and setProgramFolder.
    static QString f;
    return f;
}
} // namespace

QString programFolder()
{
    if (!folderOverride().isEmpty())
        return folderOverride();
    return QCoreApplication::applicationDirPath();
}

void setProgramFolder(const QString &folder)
{
    folderOverride() = folder;
}

IniFile config()
{
    return IniFile(QDir(programFolder()).filePath(QStringLiteral("config.ini")));
}

void loadConfigOptions()
{
    const IniFile ini = config();
    SystemOptions &o = systemOptions();
    // A missing key keeps the SystemOptions defaults: 0, 5 and false.
    o.BackupPolicy = ini.readInteger(kSectionConfig, kKeyBackupPolicy, 0);
    o.PrintRows = ini.readInteger(kSectionConfig, kKeyPrintRows, 5);
    o.BarcodeInput = ini.readBool(kSectionConfig, kKeyBarcode, false);
}

} // namespace tarvik
