#include "data/export/gridexport.h"

#include "data/export/exportwriters.h"
#include "data/grid/datagrid.h"
#include "data/prompts.h"
#include "data/rowsource.h"

#include "data/pagedresult.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QUrl>

#include <optional>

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

// The progress of an export from a window: the windows go on repainting while the rows are
// written, a dialog shows the count after a moment, and "取消" gives the export up (no file is
// left). The rows of a paged result come from the database: from its first row on, the
// connection is busy for anything else (another window's grid shows the pages it holds).
class ExportProgress {
public:
    ExportProgress(DataGrid *grid, ExportTable &table, const QString &fileName)
        : m_table(table), m_dialog(QStringLiteral("正在导出“%1”…").arg(fileName), QStringLiteral("取消"), 0, std::max(table.rowCount, 1),
                   grid->window())
    {
        m_dialog.setObjectName(QStringLiteral("ExportProgress"));
        m_dialog.setWindowTitle(QStringLiteral("导出数据"));
        m_dialog.setWindowModality(Qt::ApplicationModal);
        m_dialog.setMinimumDuration(400);
        m_dialog.setAutoReset(false);
        m_dialog.setAutoClose(false);
        if (const auto *paged = qobject_cast<const PagedResult *>(grid->rowSource()))
            m_db = paged->database();
        auto row = std::move(table.row);
        table.row = [this, row](int r) {
            QList<ExportCell> line = m_givenUp ? QList<ExportCell>() : row(r);
            if (r == 0 && m_db && !m_busy) // the cursor is open: nothing else until the end
                m_busy.emplace(*m_db);
            if (r % kRowsPerStep == 0)
                step(r);
            return line;
        };
        auto failure = std::move(table.rowFailure);
        table.rowFailure = [this, failure] {
            if (m_givenUp)
                return QStringLiteral("导出已取消");
            return failure ? failure() : QString();
        };
    }
    bool givenUp() const { return m_givenUp; }
    // The rows are written: the reading closed, the connection free, the dialog gone.
    void finish()
    {
        m_table.row = nullptr;
        m_busy.reset();
        m_dialog.reset();
        m_dialog.hide();
    }

private:
    static constexpr int kRowsPerStep = 256;
    void step(int r)
    {
        // Shown, the modal dialog serves every event (its "取消" among them); until then the
        // windows only repaint and input waits.
        m_dialog.setValue(r);
        if (!m_dialog.isVisible())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        m_givenUp = m_givenUp || m_dialog.wasCanceled();
    }
    ExportTable &m_table;
    QProgressDialog m_dialog;
    Database *m_db = nullptr;
    std::optional<Database::BusyScope> m_busy;
    bool m_givenUp = false;
};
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
    ExportProgress progress(grid, table, QFileInfo(file).fileName());
    const auto written = writeExportFile(table, file, format);
    progress.finish();
    if (!written) {
        if (!progress.givenUp()) // given up: the user knows, and no file is left
            ShowMsg(written.error().message, MsgError, written.error().detail);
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
