/*
 * Turns a query screen's result into an export file. designedScreenColumns fits the designed grid
 * columns to the screen's number formats and custom captions. exportTableOf wraps those columns
 * and a RowSource into an ExportTable whose row callback reads the next row from one shared cursor
 * on each call. writeQueryReport runs the description through QueryRunner, titles the grouping
 * columns with the chosen keys and writes a workbook or CSV chosen by the file's suffix.
 */
#include "reports/queryexport.h"

#include "data/grid/gridservices.h"
#include "data/grid/rowsetmodel.h"
#include "data/pagedresult.h"
#include "data/schema.h"
#include "data/session.h"
#include "master/designedcolumns.h"
#include "reports/queryrunner.h"

#include <QFileInfo>

namespace tarvik::reports {

QVector<GridColumn> designedScreenColumns(const QueryDescription &d)
{
    QVector<GridColumn> columns = designedColumns(d.gridName);
    const SystemOptions &o = systemOptions();
    for (GridColumn &c : columns) {
        // Fields are matched to checkFields without regard to case.
        if (d.checkFields.contains(c.field, Qt::CaseInsensitive))
            c.checkBox = true;
        // A null format from columnFormatFor leaves the designed format. formatMode 2 then
        // overrides F_amount and F_totalprice with the system formats, so those formats win.
        if (const QString fmt = columnFormatFor(c.field, d.formatMode); !fmt.isNull()) {
            c.displayFormat = fmt;
            c.footerFormat = fmt;
        }
        if (d.formatMode == 2) {
            if (c.field.compare(QLatin1String("F_amount"), Qt::CaseInsensitive) == 0)
                c.displayFormat = c.footerFormat = o.AmountFormat;
            if (c.field.compare(QLatin1String("F_totalprice"), Qt::CaseInsensitive) == 0)
                c.displayFormat = c.footerFormat = o.TotalFormat;
        }
    }
    if (d.customCaptions) {
        // As ApplyCustomFieldCaptions: in caption order, up to the first the grid lacks.
        const QStringList &custom = customColumns();
        // n indexes CustomCaptions and CustomVisible in step with customColumns. A custom field
        // the grid lacks stops the loop, so later fields keep their designed title even when
        // present.
        for (int n = 0; n < custom.size(); ++n) {
            auto it = std::find_if(columns.begin(), columns.end(), [&](const GridColumn &c) {
                return c.field.compare(custom[n], Qt::CaseInsensitive) == 0;
            });
            if (it == columns.end())
                break;
            it->title = o.CustomCaptions[size_t(n)];
            it->visible = o.CustomVisible[size_t(n)];
        }
    }
    return columns;
}

ExportTable exportTableOf(const QueryDescription &d, const QVector<GridColumn> &columns, const RowSource &rows)
{
    ExportTable t;
    QList<GridColumn> shown;
    QList<int> fields;
    QList<QMap<int, QString>> texts;
    bool footer = false;
    for (const GridColumn &c : columns) {
        if (!c.visible)
            continue;
        shown << c;
        // A negative fieldIndex (the result lacks the field) gives null cells and a zero sum.
        fields << rows.fieldIndex(c.field);
        QMap<int, QString> valueTexts;
        // Keys match without regard to case; when more than one matches, the last one iterated
        // wins.
        for (auto it = d.valueTexts.begin(); it != d.valueTexts.end(); ++it)
            if (it.key().compare(c.field, Qt::CaseInsensitive) == 0)
                valueTexts = it.value();
        texts << valueTexts;
        t.titles << c.title;
        t.alignments << (c.alignment == ColumnAlign::Right    ? Qt::AlignRight
                         : c.alignment == ColumnAlign::Center ? Qt::AlignHCenter
                                                               : Qt::AlignLeft);
        t.widths << c.width;
        footer = footer || c.footerKind != FooterKind::None;
    }
    t.rowCount = rows.count();
    // The cursor is shared by the row and rowFailure closures and lives as long as the table. Each
    // row call advances it and ignores its index, so rows must be asked for once each, in order.
    auto cursor = std::shared_ptr<RowCursor>(rows.cursor());
    t.row = [cursor, shown, fields, texts](int) {
        const bool have = cursor->next();
        QList<ExportCell> line;
        for (int i = 0; i < shown.size(); ++i) {
            // Past the last row next() fails and every cell is null.
            const QVariant v = have && fields[i] >= 0 ? cursor->value(fields[i]) : QVariant();
            // With value texts, a null value is blank and a number without an entry also gives an
            // empty text.
            const QString text = texts[i].isEmpty() ? gridCellText(shown[i], v)
                                 : v.isNull()      ? QString()
                                                   : texts[i].value(v.toInt());
            line.append({text, v, shown[i].displayFormat});
        }
        return line;
    };
    t.rowFailure = [cursor] { return cursor->failed() ? cursor->failure() : QString(); };
    // A footer is written only when some shown column has one; then every shown column gets a
    // cell, holding only its picture for FooterKind::None.
    if (footer) {
        for (int i = 0; i < shown.size(); ++i) {
            const GridColumn &c = shown[i];
            ExportCell cell;
            cell.picture = c.footerFormat;
            if (c.footerKind == FooterKind::Text) {
                cell.text = c.footerValue;
            } else if (c.footerKind == FooterKind::Sum) {
                const double sum = fields[i] >= 0 ? rows.sum(fields[i]) : 0.0;
                cell.value = sum;
                GridColumn asFooter = c;
                // The sum is formatted with the footer format when one is set, otherwise with the
                // display format.
                if (!c.footerFormat.isEmpty())
                    asFooter.displayFormat = c.footerFormat;
                cell.text = gridCellText(asFooter, sum);
            }
            t.footer << cell;
        }
    }
    return t;
}

Result<int> writeQueryReport(const QueryDescription &d, Database &db, const FilterValues &values, const QString &file)
{
    PagedResult result;
    // A failed run returns its error and writes no file.
    if (auto r = QueryRunner(d, db).run(values, result); !r)
        return r.error();
    QVector<GridColumn> columns = designedScreenColumns(d);
    // A grouping key's column is titled with the key chosen, as the window titles it.
    for (const FilterDef &f : d.filters)
        for (GridColumn &c : columns)
            if (!f.titlesColumn.isEmpty() && c.field.compare(f.titlesColumn, Qt::CaseInsensitive) == 0)
                c.title = f.options.value(values.choice(f.name));
    ExportTable table = exportTableOf(d, columns, result);
    table.name = d.caption;
    // Only an xlsx suffix, in any case, picks a workbook: "out.XLSX" is a workbook and "out.txt"
    // is CSV.
    const bool workbook = QFileInfo(file).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0;
    if (auto r = writeExportFile(table, file, workbook ? ExportFormat::Xlsx : ExportFormat::Csv); !r)
        return r.error();
    return result.count();
}

} // namespace tarvik::reports
