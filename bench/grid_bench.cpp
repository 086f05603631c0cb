// grid-bench: a query grid of 100,000 bill lines (DepotD joined with DepotM) on a
// generated database: loading the RowSet, showing the DataGrid with sum footers
// (offscreen), title-click sorting, selecting every row, exporting to each format
// and printing it as a list report to PDF. Times are medians over rounds, each
// as a ratio to the bare statement (a forward-only QSqlQuery reading every value
// of every row); memory is the peak resident size during the step and its rise
// over the size before it.
//
//   grid-bench (--sqlite DB | --pg URI) [--rows N] [--rounds N] [--report-rounds N] [--pdf-rows N,N,...]
//
// The list report is built for every row; laid out and painted to PDF for the
// first rows, once for each count of --pdf-rows (1,000, 10,000 and 28,000 by
// default: a month of bill lines is about 28,000; the laid-out document holds
// every line's glyphs, about 25 KB a row, so a whole 100,000-row list is a few
// GB and minutes of layout), with the time per row and per page of each and
// the longer ones against the first.
#include "benchcompare.h"
#include "data/database.h"
#include "data/dmdata.h"
#include "data/export/gridexport.h"
#include "data/grid/datagrid.h"
#include "data/grid/gridservices.h"
#include "data/report/report.h"
#include "data/report/reportcolumn.h"
#include "data/rowset.h"
#include "data/session.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tarvik;
using bench::statusMb;

namespace {

// Resident memory in MB from /proc/self/status ("VmRSS" now, "VmHWM" the peak).
// Returns freed memory to the system and restarts the peak from the present size.
void resetPeak()
{
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Processor time of this process in ms: other programs on a busy machine
// slow the wall clock but not this.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Measure {
    double medianMs = 0;
    double cpuMs = 0;  // median processor time
    double peakMb = 0; // highest resident size during a round
    double riseMb = 0; // highest rise over the size before a round
};

// Runs `prepare` (untimed) then `action` (timed) `rounds` times.
Measure measure(int rounds, const std::function<void()> &prepare, const std::function<void()> &action)
{
    std::vector<double> times;
    std::vector<double> cpu;
    Measure m;
    for (int i = 0; i < rounds; ++i) {
        if (prepare)
            prepare();
        resetPeak();
        const double before = statusMb("VmRSS");
        QElapsedTimer t;
        const double cpuStart = cpuMs();
        t.start();
        action();
        times.push_back(t.nsecsElapsed() / 1e6);
        cpu.push_back(cpuMs() - cpuStart);
        const double peak = statusMb("VmHWM");
        m.peakMb = std::max(m.peakMb, peak);
        m.riseMb = std::max(m.riseMb, peak - before);
    }
    std::sort(times.begin(), times.end());
    std::sort(cpu.begin(), cpu.end());
    m.medianMs = times[times.size() / 2];
    m.cpuMs = cpu[cpu.size() / 2];
    return m;
}

[[noreturn]] void fail(const QString &what, const QString &detail)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(what), qPrintable(detail));
    std::exit(1);
}

void check(const Result<void> &r, const char *what)
{
    if (!r)
        fail(QString::fromUtf8(what), r.error().message + QLatin1Char(' ') + r.error().detail);
}

double g_bareMs = 0;

void printStep(const QString &step, const Measure &m, const QString &note = {})
{
    std::printf("%-34s %10.1f ms  ratio %7.2f  cpu %10.1f ms  peak %7.1f MB  rise %7.1f MB  %s\n", qPrintable(step),
                m.medianMs, g_bareMs > 0 ? m.medianMs / g_bareMs : 0.0, m.cpuMs, m.peakMb, m.riseMb, qPrintable(note));
    std::fflush(stdout);
}

// A movement query as the query screens show it: bill header and line fields.
const char *const kStatement =
    "SELECT m.F_Code, m.F_date, m.F_CLtype, m.F_client, m.F_depot, m.F_EmpName, d.F_GoodCode, d.F_GoodName, "
    "d.F_type, d.F_spec, d.F_unit, d.F_amount, d.F_price, d.F_totalPrice, d.F_Mem "
    "FROM DepotD d JOIN DepotM m ON d.F_Code = m.F_Code ORDER BY d.F_ID LIMIT ?";

void setUpColumns(DataGrid &grid)
{
    const QString amount = QStringLiteral(",0.##;-,0.##");
    const QString price = QStringLiteral("￥,0.00##;-￥,0.00##");
    const QString total = QStringLiteral("￥,0.00;-￥,0.00");
    struct Col {
        const char *field;
        const char *title;
        int width;
        QString format;
        FooterKind footer;
    };
    const Col cols[] = {
        {"F_Code", "单据号", 120, {}, FooterKind::Text},  {"F_date", "日期", 80, {}, FooterKind::None},
        {"F_CLtype", "类型", 70, {}, FooterKind::None},   {"F_client", "往来单位", 140, {}, FooterKind::None},
        {"F_depot", "部门", 70, {}, FooterKind::None},    {"F_EmpName", "经手人", 60, {}, FooterKind::None},
        {"F_GoodCode", "编码", 80, {}, FooterKind::None}, {"F_GoodName", "名称", 120, {}, FooterKind::None},
        {"F_type", "类别", 120, {}, FooterKind::None},    {"F_spec", "规格", 90, {}, FooterKind::None},
        {"F_unit", "单位", 40, {}, FooterKind::None},     {"F_amount", "数量", 70, amount, FooterKind::Sum},
        {"F_price", "单价", 70, price, FooterKind::None}, {"F_totalPrice", "金额", 90, total, FooterKind::Sum},
        {"F_Mem", "备注", 100, {}, FooterKind::None},
    };
    for (const Col &c : cols) {
        GridColumn g(QString::fromLatin1(c.field), QString::fromUtf8(c.title), c.width);
        g.displayFormat = c.format;
        g.footerFormat = c.format;
        g.footerKind = c.footer;
        if (c.footer == FooterKind::Text)
            g.footerValue = QStringLiteral("合  计");
        grid.addColumn(g);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString target;
    int rows = 100000;
    int rounds = 5;
    int reportRounds = 1;
    std::vector<int> pdfRows{1000, 10000, 28000};
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--sqlite") || args[i] == QLatin1String("--pg"))
            target = args[i + 1];
        else if (args[i] == QLatin1String("--rows"))
            rows = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--rounds"))
            rounds = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--report-rounds"))
            reportRounds = std::max(0, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--pdf-rows")) {
            pdfRows.clear();
            for (const QString &n : args[i + 1].split(QLatin1Char(','), Qt::SkipEmptyParts))
                if (n.toInt() > 0)
                    pdfRows.push_back(n.toInt());
        }
    }
    if (target.isEmpty()) {
        std::fprintf(stderr, "usage: grid-bench (--sqlite DB | --pg URI) [--rows N] [--rounds N] [--report-rounds N] [--pdf-rows N,N,...]\n");
        return 2;
    }
    auto opened = Database::open(target);
    if (!opened)
        fail(QStringLiteral("open"), opened.error().message + QLatin1Char(' ') + opened.error().detail);
    TdmData dm(std::move(*opened));
    dmData = &dm;
    Database &db = dm.db();
    loginContext().OperCode = QStringLiteral("000");
    loginContext().Price = true;
    systemOptions().CompanyName = QStringLiteral("基准测试公司");
    QTemporaryDir out;
    const QString sql = QString::fromLatin1(kStatement);

    std::printf("database: %s, %d rows of DepotD joined with DepotM, %d rounds (report %d), median times\n",
                qPrintable(db.spec().display()), rows, rounds, reportRounds);

    // The bare statement, warm: every value of every row read once.
    auto bareOf = [&](int count) {
        return [&db, &sql, count] {
            QSqlQuery q(db.handle());
            q.setForwardOnly(true);
            q.prepare(sql);
            q.addBindValue(count);
            if (!q.exec())
                fail(QStringLiteral("bare"), q.lastError().text());
            const int n = q.record().count();
            qint64 read = 0;
            while (q.next()) {
                for (int i = 0; i < n; ++i)
                    q.value(i);
                ++read;
            }
            if (read != count)
                fail(QStringLiteral("bare"), QStringLiteral("%1 rows, not %2").arg(read).arg(count));
        };
    };
    bareOf(rows)();
    const Measure bareM = measure(rounds, {}, bareOf(rows));
    g_bareMs = bareM.medianMs;
    printStep(QStringLiteral("bare statement (QSqlQuery)"), bareM);

    RowSet set;
    const Measure load = measure(rounds, [&] { set.close(); }, [&] { check(set.open(db, sql, {rows}), "RowSet"); });
    printStep(QStringLiteral("RowSet load"), load);

    // Showing: the grid built, its footers summed over every row, shown and painted offscreen.
    std::unique_ptr<DataGrid> grid;
    QString footer;
    const Measure show = measure(
        rounds, [&] { grid.reset(); },
        [&] {
            grid = std::make_unique<DataGrid>();
            setUpColumns(*grid);
            grid->setRowSet(&set);
            grid->resize(1280, 800);
            grid->show();
            app.processEvents();
            footer = grid->footerText(13);
        });
    printStep(QStringLiteral("DataGrid show with sum footers"), show, QStringLiteral("金额合计 ") + footer);
    Measure both = load;
    both.medianMs = load.medianMs + show.medianMs;
    both.peakMb = std::max(load.peakMb, show.peakMb);
    both.riseMb = load.riseMb + show.riseMb;
    printStep(QStringLiteral("RowSet load + DataGrid show"), both);

    const Measure sortName = measure(rounds, {}, [&] {
        SortGridByTitle(grid.get(), 7, SortGroup::A);
        app.processEvents();
    });
    printStep(QStringLiteral("title-click sort, 名称 (text)"), sortName);
    const Measure sortAmount = measure(rounds, {}, [&] {
        SortGridByTitle(grid.get(), 11, SortGroup::A);
        app.processEvents();
    });
    printStep(QStringLiteral("title-click sort, 数量 (number)"), sortAmount);

    grid->setMultiSelect(true);
    int selected = 0;
    const Measure selectAll = measure(rounds, {}, [&] {
        grid->view()->selectAll();
        selected = int(grid->selectedRows().size());
        grid->view()->clearSelection();
    });
    printStep(QStringLiteral("select all + selectedRows"), selectAll, QStringLiteral("%1 rows").arg(selected));

    const struct {
        ExportFormat format;
        const char *name;
    } formats[] = {{ExportFormat::Xlsx, "xlsx"}, {ExportFormat::Text, "txt"}, {ExportFormat::Html, "htm"},
                   {ExportFormat::Rtf, "rtf"},   {ExportFormat::Csv, "csv"}};
    for (const auto &f : formats) {
        const QString file = out.filePath(QStringLiteral("grid.") + QLatin1String(f.name));
        const Measure m = measure(rounds, [&] { QFile::remove(file); }, [&] {
            ExportTable table = exportTableFromGrid(*grid);
            table.name = QStringLiteral("grid");
            check(writeExportFile(table, file, f.format), "export");
        });
        printStep(QStringLiteral("export ") + QLatin1String(f.name), m,
               QStringLiteral("%1 MB").arg(QFileInfo(file).size() / 1048576.0, 0, 'f', 1));
    }

    // The list report of the grid through the delivered list template (frGoodGl).
    const ReportColumns columns = reportColumnsOf(*grid);
    struct PdfFigures {
        int rows = 0;
        int pages = 0;
        Measure build, layout, paint, total;
    };
    auto listReport = [&](const RowSet &rowsToPrint, const QString &label, bool toPdf) {
        PdfFigures f;
        f.rows = rowsToPrint.count();
        std::unique_ptr<Report> r;
        Report::Output html;
        f.build = measure(reportRounds, [&] { r.reset(); html = {}; }, [&] {
            r = std::make_unique<Report>();
            if (!r->load(QStringLiteral("frGoodGl")))
                fail(QStringLiteral("report"), QStringLiteral("no template frGoodGl in ") + reportFolder());
            r->setList(rowsToPrint, columns);
            r->setVariables(dataModuleReportVariable);
            html = r->render();
            if (html.error)
                fail(QStringLiteral("report"), html.error->message);
        });
        printStep(label + QStringLiteral(": data + HTML"), f.build,
                  QStringLiteral("%1 MB HTML").arg(html.html.size() * 2 / 1048576.0, 0, 'f', 1));
        if (!toPdf)
            return f;
        std::unique_ptr<ReportDocument> doc;
        const QString pdf = out.filePath(QStringLiteral("grid.pdf"));
        f.layout = measure(reportRounds, [&] { doc.reset(); }, [&] {
            doc = std::make_unique<ReportDocument>(html, r->name());
            doc->pageCount();
        });
        f.pages = doc->pageCount();
        printStep(label + QStringLiteral(": page layout"), f.layout, QStringLiteral("%1 pages").arg(f.pages));
        html = {};
        f.paint = measure(reportRounds, [&] { QFile::remove(pdf); }, [&] { check(doc->exportPdf(pdf), "pdf"); });
        printStep(label + QStringLiteral(": PDF"), f.paint,
                  QStringLiteral("%1 MB").arg(QFileInfo(pdf).size() / 1048576.0, 0, 'f', 1));
        f.total = f.build;
        f.total.medianMs = f.build.medianMs + f.layout.medianMs + f.paint.medianMs;
        f.total.cpuMs = f.build.cpuMs + f.layout.cpuMs + f.paint.cpuMs;
        f.total.peakMb = std::max({f.build.peakMb, f.layout.peakMb, f.paint.peakMb});
        f.total.riseMb = std::max({f.build.riseMb, f.layout.riseMb, f.paint.riseMb});
        printStep(label + QStringLiteral(": total to PDF"), f.total);
        return f;
    };
    if (reportRounds > 0) {
        listReport(set, QStringLiteral("list report, %1 rows").arg(rows), false);
        // Laying out and painting is the text layout's work, about 1 ms a row
        // each: timed on the first rows only, for each length asked, so the cost
        // per row and per page of a short and a long printout can be compared.
        std::vector<PdfFigures> figures;
        for (int wanted : pdfRows) {
            const int n = std::min(wanted, rows);
            RowSet first;
            check(first.open(db, sql, {n}), "RowSet");
            const double allRowsBare = g_bareMs;
            g_bareMs = measure(rounds, {}, bareOf(n)).medianMs;
            std::printf("(ratios below: to the bare statement of %d rows, %.1f ms)\n", n, g_bareMs);
            figures.push_back(listReport(first, QStringLiteral("list report, %1 rows").arg(n), true));
            g_bareMs = allRowsBare;
        }
        if (!figures.empty()) {
            // Processor time, so other work on the machine does not blur the
            // comparison; the PDF's rise is what painting adds to the laid-out document.
            std::printf("list report to PDF, processor time: rows  pages  layout ms/row  PDF ms/page  total ms/row"
                        "  layout rise MB  PDF rise MB  peak MB\n");
            for (const PdfFigures &f : figures)
                std::printf("%35d %6d %14.2f %12.2f %13.2f %15.1f %12.1f %8.1f\n", f.rows, f.pages,
                            f.layout.cpuMs / f.rows, f.paint.cpuMs / std::max(f.pages, 1), f.total.cpuMs / f.rows,
                            f.layout.riseMb, f.paint.riseMb, f.total.peakMb);
            const PdfFigures &base = figures.front();
            for (size_t i = 1; i < figures.size(); ++i) {
                const PdfFigures &f = figures[i];
                std::printf("list report to PDF, %d rows against %d: %.2f x the time per row (at most 3), "
                            "%.2f x the time per page\n",
                            f.rows, base.rows, (f.total.cpuMs / f.rows) / (base.total.cpuMs / base.rows),
                            (f.paint.cpuMs / std::max(f.pages, 1)) / (base.paint.cpuMs / std::max(base.pages, 1)));
            }
        }
    }
    return 0;
}
