#pragma once

#include "data/settings.h"

#include <QString>

namespace tarvik::app {

// The program folder and config.ini belong to the data layer (data/settings.h); the shell
// names them as it always has.
using tarvik::config;
using tarvik::loadConfigOptions;
using tarvik::programFolder;
using tarvik::setProgramFolder;
using tarvik::kSectionConfig;
using tarvik::kKeyDataSource;
using tarvik::kKeyCurOperCode;
using tarvik::kKeyBackupPolicy;
using tarvik::kKeyPrintRows;
using tarvik::kKeyBarcode;
using tarvik::kKeyMainWindowPlace;
using tarvik::kKeyMainWindowMaximized;

// The database used when "ds" is empty: data/Korvel.db below the program folder.
QString defaultDatabasePath();

} // namespace tarvik::app
