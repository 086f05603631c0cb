#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace tarvik {

enum class Engine { SQLite, PostgreSQL };

enum class ColType { Auto, Text, Memo, Long, Double, Currency, Date, Bool };

struct ColumnDef {
    QString name;
    ColType type = ColType::Text;
    int length = 0; // the size a screen allows; 0 = free
    bool notNull = false;
};

struct IndexDef {
    QString name;
    QStringList columns;
    bool unique = false;
    QStringList noCase; // columns of `columns` indexed by their code key (letters without case)
};

struct TableDef {
    QString name;
    std::vector<ColumnDef> columns;
    std::vector<IndexDef> indexes;
    bool workTable = false; // shadowed per connection by a temporary table

    const ColumnDef *column(const QString &columnName) const; // case-insensitive
    bool hasColumn(const QString &columnName) const { return column(columnName) != nullptr; }
};

// Every table of the database, described once.
const std::vector<TableDef> &schemaTables();
const TableDef *findTable(const QString &name); // case-insensitive

// The eleven user-defined columns in caption order (F_ZF1..F_ZF5, F_SZ1..F_SZ3, F_RQ1..F_RQ3).
const QStringList &customColumns();

QString columnSql(const ColumnDef &column, Engine engine);
// Item, partner and bar codes compare without regard to the case of the letters A-Z, alike on both
// engines (every other character compares as it is): the expression of a code column that the
// caseless indexes are built on and the statements compare. SQLite "column COLLATE NOCASE",
// PostgreSQL lower(column COLLATE "C") (the C collation folds A-Z only and orders by code point,
// as NOCASE does). A statement must write it exactly so for the index to answer it.
QString codeKeySql(const QString &column, Engine engine);
QString createTableSql(const TableDef &table, Engine engine, bool temporary = false);
QString createIndexSql(const TableDef &table, const IndexDef &index, Engine engine);
QStringList createIndexSql(const TableDef &table, Engine engine);
// The first column of the schema that `present` ("table.column", lower case) lacks, as
// "table.column"; empty when every table holds every column the program reads and writes.
// A database of another program, or one made before a column was added, is refused at the
// door rather than failing later in the middle of a save.
QString missingSchemaColumn(const QSet<QString> &present);
// Full DDL of a new database, in dependency-free order.
QStringList schemaDdl(Engine engine);

} // namespace tarvik
