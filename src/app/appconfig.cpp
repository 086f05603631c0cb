/*
 * Builds the default database path below the program folder.
 */
#include "app/appconfig.h"

#include <QDir>

namespace tarvik::app {

QString defaultDatabasePath()
{
    return QDir(programFolder()).filePath(QStringLiteral("data/Korvel.db"));
}

} // namespace tarvik::app
