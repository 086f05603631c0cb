#pragma once

#include <QByteArray>
#include <QString>

class QSqlDatabase;

namespace tarvik {

// Text in the order Chinese users read a list: pinyin, without regard to letter case (the ICU
// collation of "zh", secondary strength). The same key orders rows in memory (RowSet) and, on
// SQLite, in the database: the connection gets a function tarvik_pinyin(text) returning it, so a
// paged result sorts as an in-memory grid does. Keys compare byte by byte.
QByteArray textSortKey(const QString &text);

// Registers tarvik_pinyin on an open SQLite connection; false when the connection is no SQLite one.
bool registerTextOrderFunction(QSqlDatabase &db);

} // namespace tarvik
