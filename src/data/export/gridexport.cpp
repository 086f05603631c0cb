#include "data/export/gridexport.h"

#include "data/export/exportwriters.h"
#include "data/grid/datagrid.h"
#include "data/prompts.h"
#include "data/rowsource.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace tarvik {

ExportTable exportTableFromGrid(const DataGrid &grid)
{
    ExportTable t;
    const QList<int> cols = grid.shownColumns();
    for (int c : cols) {
        const GridColumn &col = grid.column(c);
        t.titles << col.title;
        t.alignments << grid.cellAlignment(c);
        t.widths << col.width;
    }
    t.rowCount = grid.rowCount();
    const RowSource *source = grid.rowSource();
    QList<int> fields; // each shown column's field in the rows
    for (int c : cols)
        fields << (source ? source->fieldIndex(grid.column(c).field) : -1);
    // Rows are asked for in order; an earlier row starts the cursor again.
    struct Reading {
        std::unique_ptr<RowCursor> cursor;
        int at = -1;
        bool ended = false;
    };
    auto reading = std::make_shared<Reading>();
    t.row = [&grid, cols, fields, source, reading](int r) {
        if (source && (!reading->cursor || r <= reading->at)) {
            reading->cursor = source->cursor();
            reading->at = -1;
            reading->ended = false;
        }
        while (reading->cursor && !reading->ended && reading->at < r) {
            reading->ended = !reading->cursor->next();
            ++reading->at;
        }
        const bool have = reading->cursor && !reading->ended;
        QList<ExportCell> line;
        line.reserve(cols.size());
        for (int i = 0; i < cols.size(); ++i) {
            const QVariant v = have && fields[i] >= 0 ? reading->cursor->value(fields[i]) : QVariant();
            line.append({grid.displayTextOf(cols[i], v), v, grid.column(cols[i]).displayFormat});
        }
        return line;
    };
    t.rowFailure = [reading] {
        return reading->cursor && reading->cursor->failed() ? reading->cursor->failure() : QString();
    };
    if (grid.hasFooter()) {
        for (int c : cols) {
            const GridColumn &col = grid.column(c);
            ExportCell cell{grid.footerText(c), {}, col.footerFormat};
            if (col.footerKind == FooterKind::Sum)
                cell.value = grid.footerValue(col.field);
            t.footer.append(cell);
        }
    }
    return t;
}

ExportFormat exportFormatOfFilter(int filterIndex)
{
    if (filterIndex < 1 || filterIndex > 5)
        return ExportFormat::Xlsx;
    return ExportFormat(filterIndex);
}

QString exportExtension(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Xlsx:
        return QStringLiteral("xlsx");
    case ExportFormat::Text:
        return QStringLiteral("txt");
    case ExportFormat::Html:
        return QStringLiteral("htm");
    case ExportFormat::Rtf:
        return QStringLiteral("rtf");
    case ExportFormat::Csv:
        return QStringLiteral("csv");
    }
    return QStringLiteral("xlsx");
}

QString withExportExtension(const QString &file, const QString &extension)
{
    if (file.right(extension.size()).compare(extension, Qt::CaseInsensitive) == 0)
        return file;
    return file + QLatin1Char('.') + extension;
}

Result<void> writeExportFile(const ExportTable &table, const QString &file, ExportFormat format)
{
    switch (format) {
    case ExportFormat::Xlsx:
        return writeXlsx(table, file);
    case ExportFormat::Text:
    case ExportFormat::Html:
    case ExportFormat::Rtf:
    case ExportFormat::Csv:
        return writeTextExport(table, file, format);
    }
    return writeXlsx(table, file);
}

namespace {
QString &lastExportFolder()
{
    static QString folder;
    return folder;
}
} // namespace

bool ExportGrid(DataGrid *grid, const QString &defaultName, int filterIndex)
{
    if (!grid)
        return false;
    const QStringList filters = filtersFromPairs(kExportFilter);
    const auto choice = prompts().saveFile(QStringLiteral("导出数据"), lastExportFolder(), defaultName, filters,
                                           filterIndex >= 1 && filterIndex <= filters.size() ? filterIndex : 1);
    if (!choice || choice->file.isEmpty())
        return false;
    const ExportFormat format = exportFormatOfFilter(choice->filterIndex);
    const QString file = withExportExtension(choice->file, exportExtension(format));

    ExportTable table = exportTableFromGrid(*grid);
    table.name = QFileInfo(file).completeBaseName();
    if (auto r = writeExportFile(table, file, format); !r) {
        ShowMsg(r.error().message, MsgError, r.error().detail);
        return false;
    }
    lastExportFolder() = QFileInfo(file).absolutePath();

    const QString name = QFileInfo(file).fileName();
    if (ShowMsg(QStringLiteral("导出 “") + name + QStringLiteral("” 成功，打开该文件吗？"), MsgQuestion) == MsgOk) {
        if (!prompts().openUrl(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath())))
            ShowMsg(QStringLiteral("没有找到可以打开“") + name + QStringLiteral("”的程序。"), MsgWarning);
    }
    return true;
}

} // namespace tarvik
