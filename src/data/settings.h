#pragma once

#include "data/inifile.h"

#include <QString>

namespace tarvik {

// The program folder: the folder of the running executable (tests point it elsewhere).
QString programFolder();
void setProgramFolder(const QString &folder); // empty = the executable's folder again

// config.ini in the program folder; every layer reads and writes its keys through it.
IniFile config();

// Keys of config.ini (sections and keys are matched without regard to case).
inline const QString kSectionConfig = QStringLiteral("config");
inline const QString kKeyDataSource = QStringLiteral("ds");
inline const QString kKeyCurOperCode = QStringLiteral("CurOperCode");
inline const QString kKeyBackupPolicy = QStringLiteral("ibak");
inline const QString kKeyPrintRows = QStringLiteral("iPrintNum");
inline const QString kKeyBarcode = QStringLiteral("bTM");
// Where the main window was when the program last ended: "x,y,width,height" of its normal
// size and place, and whether it was maximised.
inline const QString kKeyMainWindowPlace = QStringLiteral("MainWindow");
inline const QString kKeyMainWindowMaximized = QStringLiteral("MainWindowMax");

// Reads "ibak", "iPrintNum" and "bTM" into systemOptions().
void loadConfigOptions();

} // namespace tarvik
