/*
 * Reads a table's import mapping from cfg_import, fits it to the headings of a loaded sheet, then
 * fills a preview RowSet from the sheet's rows. loadMapping keeps only rows whose sField is a real
 * column of the table. matchHeadings rewrites each row's field to a heading the sheet really has,
 * or to empty. buildPreview relies on that: it looks each field up exactly among sheet.headings
 * and skips rows that have no source. The three are meant to run in that order on the same mapping
 * list.
 */
#include "admin/import/importmapping.h"

#include "data/rowset.h"
#include "data/schema.h"
#include "data/session.h"

#include <QHash>

namespace tarvik::admin {

namespace {

// Drops every whitespace character and lowers the letters, so headings compare loosely: " Unit
// Price " and "unitprice" both give "unitprice".
QString headingKey(const QString &heading)
{
    QString key;
    for (QChar c : heading)
        if (!c.isSpace())
            key += c.toLower();
    return key;
}

} // namespace

Result<QList<MappingRow>> loadMapping(Database &db, const QString &table)
{
    // Only rows with F_iFlag = 1 are read, with the table name compared without case. They come in
    // F_ID order, which later becomes the order of the preview's fields.
    auto q = db.exec(QStringLiteral("SELECT S_Field, F_FieldName, F_Field FROM cfg_import"
                                    " WHERE lower(F_tablename) = lower(?) AND F_iFlag = 1 ORDER BY F_ID"),
                     {table});
    if (!q)
        return q.error();
    const TableDef *target = findTable(table);
    QList<MappingRow> rows;
    while (q->next()) {
        MappingRow row{q->value(0).toString().trimmed(), q->value(1).toString(), q->value(2).toString().trimmed()};
        // An unknown table leaves target null, so every row is skipped and the result is an empty
        // list rather than an error.
        const ColumnDef *column = target ? target->column(row.sField) : nullptr;
        if (!column)
            continue;
        // The schema's spelling replaces the one typed in cfg_import, so preview field names and
        // typed keys match the table's column names.
        row.sField = column->name;
        // customColumns() and CustomCaptions are read in step: the column's place in the first
        // picks its caption in the second. An empty caption keeps the name from cfg_import.
        const qsizetype custom = customColumns().indexOf(column->name);
        if (custom >= 0) {
            const QString caption = systemOptions().CustomCaptions[size_t(custom)].trimmed();
            if (!caption.isEmpty())
                row.fieldName = caption;
        }
        rows << row;
    }
    return rows;
}

void matchHeadings(QList<MappingRow> &mapping, const QStringList &headings)
{
    QHash<QString, QString> byKey;
    // When two headings share a key, the later one wins, because insert replaces the value.
    for (const QString &h : headings)
        byKey.insert(headingKey(h), h);
    for (MappingRow &row : mapping) {
        // A non-blank field keeps its heading only when the sheet has one with the same key, and
        // then takes the sheet's spelling. Otherwise it falls back to the heading matching the
        // shown name, or to empty when none matches.
        const QString kept = byKey.value(headingKey(row.field));
        row.field = !row.field.trimmed().isEmpty() && !kept.isEmpty() ? kept : byKey.value(headingKey(row.fieldName));
    }
}

void buildPreview(const SheetData &sheet, const QList<MappingRow> &mapping, RowSet &preview,
                  const std::function<void(int)> &progress)
{
    QStringList fields;
    for (const MappingRow &m : mapping)
        fields << m.sField;
    preview.setFields(fields);
    for (const MappingRow &m : mapping)
        preview.setFieldCaption(m.sField, m.fieldName);

    // Which sheet column fills each preview field (-1: none).
    QVector<int> source(mapping.size(), -1);
    // indexOf compares exactly here, which works because matchHeadings left each field spelled as
    // in sheet.headings. A heading that is not found gives -1.
    for (qsizetype i = 0; i < mapping.size(); ++i)
        if (!mapping[i].field.isEmpty())
            source[i] = int(sheet.headings.indexOf(mapping[i].field));

    for (int r = 0; r < sheet.rows.size(); ++r) {
        const QStringList &cells = sheet.rows[r];
        int row = -1;
        for (qsizetype i = 0; i < source.size(); ++i) {
            if (source[i] < 0)
                continue;
            // cells.value gives an empty string past the end of a short row, so ragged rows read
            // as blank cells.
            const QString value = cells.value(source[i]);
            if (value.trimmed().isEmpty())
                continue;
            // The preview row is appended on the first non-blank mapped cell, so a sheet row with
            // nothing mapped adds no row. Preview field i belongs to mapping row i, since
            // setFields used the mapping's order.
            if (row < 0)
                row = preview.append();
            preview.setValue(row, int(i), value);
        }
        // progress gets the sheet row index from 0, also for rows that added nothing to the
        // preview.
        if (progress)
            progress(r);
    }
    if (preview.count() > 0)
        preview.setCurrent(0);
}

} // namespace tarvik::admin
