/*
 * Fills a newly created database and brings an existing one up to the schema's indexes.
 * initializeDatabase runs the schema and stock-totals DDL, then inserts the permission list from
 * the command catalogue, a default operator, the company record, custom-field captions, grid
 * layouts from the ":/grids" resource and import mappings from ":/import/cfg_import.tsv", all
 * under one Transaction. upgradeIndexes reads the indexes already in the engine's catalogue,
 * builds the schema's missing ones after checking unique ones for codes that differ only in case,
 * drops ix_/ux_ indexes the schema no longer names, and then upgrades the stock totals.
 * createDatabase refuses a target that already holds data, initialises it and then reopens it in
 * Existing mode.
 */
#include "data/seed.h"

#include "data/commands.h"
#include "data/stocktotals.h"

#include <QDir>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace tarvik {

namespace {

// Twelve captions, one more than customColumns has columns. initializeDatabase inserts them into
// KeyValue in array order.
const char *const kCustomCaptions[12] = {"字符项一", "字符项二", "字符项三", "字符项四", "字符项五", "数值项一",
                                         "数值项二", "数值项三", "日期项一", "日期项二", "日期项三", "备用项"};

// Only "1", "true" and "y" are true, after trimming and ignoring case; "yes", "0" and an empty
// cell are all false.
bool boolCell(const QString &s)
{
    const QString t = s.trimmed().toLower();
    return t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("y");
}

// Layout files: one per grid, tab-separated, first line the column names
// field, caption, width, visible, readonly, align, format, footerValue, footerType.
QList<GridLayoutRow> parseLayout(const QString &text)
{
    QList<GridLayoutRow> rows;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 1; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // A comment must begin with '#' in the first column; an indented '#' line is read as data.
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList c = line.split(QLatin1Char('\t'));
        GridLayoutRow r;
        // Only the field name is trimmed; caption and format keep their spaces. A missing cell
        // reads as empty, so its number becomes 0.
        r.field = c.value(0).trimmed();
        r.caption = c.value(1);
        r.width = c.value(2).toInt();
        // Visible defaults to true only when the row has fewer than four cells; a fourth cell that
        // is present but empty gives false through boolCell.
        r.visible = c.size() > 3 ? boolCell(c[3]) : true;
        r.readOnly = c.size() > 4 ? boolCell(c[4]) : false;
        r.alignment = c.value(5).toInt();
        r.displayFormat = c.value(6);
        r.footerValue = c.value(7);
        r.footerType = c.value(8).toInt();
        rows << r;
    }
    return rows;
}

} // namespace

QList<QPair<QString, QList<GridLayoutRow>>> designedGridLayouts()
{
    QList<QPair<QString, QList<GridLayoutRow>>> out;
    // Files are read in name order, and a file that cannot be opened is skipped without an error.
    QDir dir(QStringLiteral(":/grids"));
    const auto files = dir.entryInfoList({QStringLiteral("*.tsv")}, QDir::Files, QDir::Name);
    for (const QFileInfo &fi : files) {
        QFile f(fi.filePath());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // The grid name is the file name without its last suffix, so "main.tsv" seeds the grid
        // "main".
        out.append({fi.completeBaseName(), parseLayout(QString::fromUtf8(f.readAll()))});
    }
    return out;
}

// Replaces the whole layout of one grid: the old rows are deleted and the new ones inserted with
// F_order 0, 1, 2 and so on, in list order. Any failure returns before commit.
Result<void> seedGridLayout(Database &db, const QString &gridName, const QList<GridLayoutRow> &rows)
{
    Transaction tx(db);
    if (!tx.ok())
        return tx.error();
    // Both sides are lowered, so a layout named "Main" also replaces rows stored as "main".
    if (auto r = db.exec(QStringLiteral("DELETE FROM cfg_Grid WHERE lower(F_name) = lower(?)"), {gridName}); !r)
        return r.error();
    int order = 0;
    for (const auto &row : rows) {
        auto r = db.exec(QStringLiteral("INSERT INTO cfg_Grid (F_name, F_fieldname, F_caption, F_width, F_visible, "
                                        "F_readonly, F_order, F_alignMent, F_displayFormat, F_footerValue, F_footerType) "
                                        "VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
                         {gridName, row.field, row.caption, row.width, row.visible, row.readOnly, order++,
                          row.alignment, row.displayFormat, row.footerValue, row.footerType});
        if (!r)
            return r.error();
    }
    return tx.commit();
}

Result<void> initializeDatabase(Database &db)
{
    Transaction tx(db);
    if (!tx.ok())
        return tx.error();
    // The tables must exist before any row below is inserted; the stock-totals statements run
    // after the schema's.
    for (const QString &sql : schemaDdl(db.engine()) + StockTotals(db).createSql())
        if (auto r = db.exec(sql); !r)
            return r.error();

    // Each command becomes an enabled Limits row whose code is its number written in decimal.
    for (const auto &c : commandCatalogue())
        if (auto r = db.exec(QStringLiteral("INSERT INTO Limits (F_Code, F_Name, F_Flag) VALUES (?, ?, ?)"),
                             {QString::number(c.code), c.caption, true});
            !r)
            return r.error();

    if (auto r = db.exec(QStringLiteral("INSERT INTO OperList (F_Code, F_Name, F_PassWord, F_PartCode, F_Flag, F_new, "
                                        "F_edit, F_del, F_check, F_set, F_KHedit, F_price, F_Mem) "
                                        "VALUES ('000', ?, '', '', false, true, true, true, true, true, true, true, ?)"),
                         {QStringLiteral("系统管理员"), QStringLiteral("系统超级用户")});
        !r)
        return r.error();

    if (auto r = db.exec(QStringLiteral("INSERT INTO SysInfo (F_Code, F_Name, F_BakPath, F_iAmount, F_iPrice, F_iTotal, "
                                        "F_b2, F_b3, F_b4) VALUES (?, '', '', 2, 2, 2, false, false, false)"),
                         {QStringLiteral("我的公司")});
        !r)
        return r.error();

    for (const char *caption : kCustomCaptions)
        if (auto r = db.exec(QStringLiteral("INSERT INTO KeyValue (F_Value, F_Flag) VALUES (?, false)"),
                             {QString::fromUtf8(caption)});
            !r)
            return r.error();

    // seedGridLayout already returns Result<void>, so its failure is passed on unchanged.
    for (const auto &[name, rows] : designedGridLayouts())
        if (auto r = seedGridLayout(db, name, rows); !r)
            return r;

    if (auto r = seedImportMappings(db, designedImportMappings()); !r)
        return r;

    return tx.commit();
}

// The first line that is neither blank nor a '#' comment holds the headings and is skipped. A
// missing resource gives an empty list, and missing cells give empty strings.
QList<ImportMappingRow> designedImportMappings()
{
    QList<ImportMappingRow> rows;
    QFile f(QStringLiteral(":/import/cfg_import.tsv"));
    if (!f.open(QIODevice::ReadOnly))
        return rows;
    bool headings = true;
    for (QString line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (headings) {
            headings = false;
            continue;
        }
        const QStringList c = line.split(QLatin1Char('\t'));
        rows << ImportMappingRow{c.value(0), c.value(1), c.value(2), c.value(3)};
    }
    return rows;
}

// Every row is stored with F_iFlag set to 1.
Result<void> seedImportMappings(Database &db, const QList<ImportMappingRow> &rows)
{
    Transaction tx(db);
    if (!tx.ok())
        return tx.error();
    for (const ImportMappingRow &row : rows)
        if (auto r = db.exec(QStringLiteral("INSERT INTO cfg_import (F_tablename, S_Field, F_FieldName, F_Field, F_iFlag)"
                                            " VALUES (?, ?, ?, ?, 1)"),
                             {row.table, row.sField, row.fieldName, row.field});
            !r)
            return r.error();
    return tx.commit();
}

// Seeds only the tables that have no mapping rows at all; a table with even one stored row is left
// whole. Example: 12 designed rows for a table with none stored are all inserted, and one message
// reporting 12 items is returned for it.
Result<QStringList> addMissingImportMappings(Database &db)
{
    Transaction tx(db);
    if (!tx.ok())
        return tx.error();
    QStringList done;
    QMap<QString, QList<ImportMappingRow>> byTable;
    for (const ImportMappingRow &row : designedImportMappings())
        byTable[row.table] << row;
    for (auto it = byTable.cbegin(); it != byTable.cend(); ++it) {
        // Designed rows are grouped by exact table name, but this check ignores case, so stored
        // rows under a differently cased name still count as present.
        auto n = db.scalar(QStringLiteral("SELECT count(*) FROM cfg_import WHERE lower(F_tablename) = lower(?)"), {it.key()});
        if (!n)
            return n.error();
        if (n->toInt() > 0)
            continue; // a mapping kept by the installation stays as it is
        if (auto r = seedImportMappings(db, it.value()); !r)
            return r.error();
        done << QStringLiteral("新建导入字段对应 %1（%2 项）").arg(it.key()).arg(it.value().size());
    }
    if (auto r = tx.commit(); !r)
        return r.error();
    return done;
}

namespace {

// The stored codes that the unique index `index` would take for one (their keys are equal).
Result<QStringList> uniqueClashes(Database &db, const TableDef &table, const IndexDef &index)
{
    // Rows come in F_ID order, so within each clash the code stored first is listed first.
    auto q = db.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY F_ID").arg(index.columns.join(QStringLiteral(", ")), table.name));
    if (!q)
        return q.error();
    QHash<QStringList, QStringList> spellings; // key -> the codes stored under it
    // The last index column is the one reported; for ux_client_code_ci that is F_Code, not
    // F_operFlag.
    const int shown = int(index.columns.size()) - 1;
    while (q->next()) {
        QStringList key;
        bool hasNull = false; // nulls never clash in a unique index
        for (int c = 0; c < index.columns.size(); ++c) {
            const QString v = q->value(c).toString();
            hasNull = hasNull || q->value(c).isNull();
            // Caseless columns are keyed by Database::foldCode, so two codes whose folded forms
            // match fall under one key, as they would in the index.
            key << (index.noCase.contains(index.columns[c]) ? Database::foldCode(v) : v);
        }
        if (!hasNull)
            spellings[key] << q->value(shown).toString();
    }
    QStringList codes;
    for (const QStringList &same : std::as_const(spellings))
        if (same.size() > 1)
            codes << same.join(QStringLiteral(" / "));
    // Sorted, so the error message lists the clashes in a fixed order.
    codes.sort();
    return codes;
}

} // namespace

Result<QStringList> upgradeIndexes(Database &db)
{
    Transaction tx(db);
    if (!tx.ok())
        return tx.error();
    // On PostgreSQL only the current schema is read, the same schema that createDatabase checks
    // for emptiness.
    auto q = db.exec(db.isSqlite() ? QStringLiteral("SELECT name, tbl_name FROM sqlite_master WHERE type = 'index'")
                                   : QStringLiteral("SELECT indexname, tablename FROM pg_indexes"
                                                    " WHERE schemaname = current_schema()"));
    if (!q)
        return q.error();
    // Lower case on both sides, because PostgreSQL folds the unquoted names written by
    // createIndexSql.
    QHash<QString, QString> present; // index name -> table, both in lower case
    while (q->next())
        present.insert(q->value(0).toString().toLower(), q->value(1).toString().toLower());

    QStringList done;
    QSet<QString> named;
    for (const auto &t : schemaTables()) {
        for (const auto &i : t.indexes) {
            const QString create = createIndexSql(t, i, db.engine());
            // Such an index is also kept out of named, so a copy found in the database is dropped
            // in the loop below.
            if (create.isEmpty())
                continue; // not made on this engine
            named.insert(i.name.toLower());
            if (present.contains(i.name.toLower()))
                continue;
            // Checked before building, so the user sees which codes clash instead of a failed
            // CREATE UNIQUE INDEX.
            if (i.unique) {
                auto clashes = uniqueClashes(db, t, i);
                if (!clashes)
                    return clashes.error();
                if (!clashes->isEmpty())
                    return makeError(QStringLiteral("表 %1 中有重复的编号（不区分字母大小写）：%2。"
                                                    "请先在资料中改掉重复的编号，再升级数据库。")
                                         .arg(t.name, clashes->join(QStringLiteral("、"))));
            }
            if (auto r = db.exec(create); !r)
                return r.error();
            done << QStringLiteral("新建索引 %1 (%2)").arg(i.name, t.name);
        }
    }
    // Drops only indexes on non-work schema tables whose names start with ix_ or ux_ and that no
    // schema index names; other indexes, such as those an engine makes for primary keys, are left
    // alone.
    for (auto it = present.begin(); it != present.end(); ++it) {
        const TableDef *t = findTable(it.value());
        const bool ours = it.key().startsWith(QLatin1String("ux_")) || it.key().startsWith(QLatin1String("ix_"));
        if (!t || t->workTable || !ours || named.contains(it.key()))
            continue;
        if (auto r = db.exec(QStringLiteral("DROP INDEX %1").arg(it.key())); !r)
            return r.error();
        done << QStringLiteral("删除索引 %1 (%2)").arg(it.key(), t->name);
    }
    // The kept stock totals need the bills' unique numbers made above.
    auto totals = StockTotals::upgrade(db);
    if (!totals)
        return totals.error();
    done << *totals;
    if (auto r = tx.commit(); !r)
        return r.error();
    return done;
}

// A SQLite file that already exists is refused before anything is opened; a PostgreSQL database is
// opened first and refused if its current schema holds any table.
Result<std::unique_ptr<Database>> createDatabase(const QString &target)
{
    const ConnectionSpec spec = ConnectionSpec::parse(target);
    if (spec.engine == Engine::SQLite && QFileInfo::exists(spec.path))
        return makeError(QStringLiteral("数据库文件“%1”已经存在").arg(spec.display()));
    {
        // The Create-mode handle lives only inside this block and is destroyed before the database
        // is reopened below.
        auto created = Database::open(target, Database::OpenMode::Create);
        if (!created)
            return created.error();
        if (spec.engine == Engine::PostgreSQL) {
            auto n = (*created)->scalar(QStringLiteral(
                "SELECT count(*) FROM information_schema.tables WHERE table_schema = current_schema()"));
            if (!n)
                return n.error();
            if (n->toInt() > 0)
                return makeError(QStringLiteral("数据库“%1”不是空的").arg(spec.display()));
        }
        if (auto r = initializeDatabase(**created); !r)
            return r.error();
    }
    // The returned handle comes from a fresh Existing-mode open of the initialised database.
    return Database::open(target, Database::OpenMode::Existing);
}

} // namespace tarvik
