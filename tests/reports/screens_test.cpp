// Every screen of the frame, from its description: it opens as the main window's command (once),
// queries an empty and a filled database, shows its footers from the database, exports, prints
// to PDF, and the headless report writes the rows the window exports.
#include "reportsfixture.h"

#include "data/export/gridexport.h"
#include "data/forms.h"
#include "data/grid/datagrid.h"
#include "data/listwindow.h"
#include "data/pagedresult.h"
#include "data/report/report.h"
#include "data/report/reportcolumn.h"
#include "reports/queryexport.h"
#include "reports/queryscreen.h"
#include "reports/screendescriptions.h"
#include "reports/screens.h"
#include "bills/screens.h"

#include <QFile>
#include <QLabel>
#include <QPdfWriter>
#include <QTextDocument>
#include <QToolButton>

using namespace tarvik;
using namespace tarvik::reports;
using namespace tarvik::test;

namespace {

using ScreenCase = std::tuple<Engine, int>;

// One case per engine and per index into queryScreens(). The fixture builds its own TestDb and
// TdmData, and points the global dmData at that data module for the screens to use.
class EveryScreenTest : public ::testing::TestWithParam<ScreenCase> {
protected:
    void SetUp() override
    {
        // PostgreSQL cases run only when a server URI is configured, and are skipped otherwise.
        if (std::get<0>(GetParam()) == Engine::PostgreSQL && pgServerUri().isEmpty())
            GTEST_SKIP() << "TARVIK_TEST_PG is not set";
        m_db = std::make_unique<TestDb>(std::get<0>(GetParam()));
        m_dm = std::make_unique<TdmData>(m_db->connectAgain());
        dmData = m_dm.get();
        loginAsSuper();
        m_dm->BuildDisplayFormats();
        bills::registerScreens();
        registerScreens();
    }
    void TearDown() override
    {
        ScreenRegistry::clear();
        // Teardown order: the registry is emptied first, then the global pointer is cleared before
        // the data module it points to is destroyed, and the database goes last.
        dmData = nullptr;
        m_dm.reset();
        m_db.reset();
    }
    const QueryDescription &screen() const { return *queryScreens().at(std::get<1>(GetParam())); }
    // Opens the screen through its command, then finds the window among the top-level widgets by
    // comparing description addresses. Returns null when no window matches.
    QueryScreen *open()
    {
        EXPECT_TRUE(ScreenRegistry::open(screen().command)) << screen().command;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *s = qobject_cast<QueryScreen *>(w); s && &s->description() == &screen())
                return s;
        return nullptr;
    }
    // The file must start with a UTF-8 byte-order mark. Those three bytes are dropped, and the
    // text is split on CRLF with empty lines skipped.
    QStringList csvLines(const QString &file)
    {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        const QByteArray bytes = f.readAll();
        EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << "UTF-8 with a byte-order mark";
        return QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }

    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<TdmData> m_dm;
};

// Produces names such as "SQLite_" followed by the screen's class name, so each case names its
// engine and screen.
std::string caseName(const ::testing::TestParamInfo<ScreenCase> &info)
{
    return (std::get<0>(info.param) == Engine::SQLite ? std::string("SQLite_") : std::string("PostgreSQL_"))
        + queryScreens().at(std::get<1>(info.param))->className.toStdString();
}

} // namespace

TEST_P(EveryScreenTest, opens_queries_shows_footers_exports_prints_and_reports_headless_alike)
{
    ScriptedPrompts p;
    const QueryDescription &d = screen();
    QueryScreen *s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->windowTitle(), d.caption);
    ASSERT_TRUE(ScreenRegistry::open(d.command));
    EXPECT_EQ(open(), s) << "one window: a second open brings it to the front";
    EXPECT_EQ(s->panels[3]->text(), "Tarvik软件  ");
    // The navigation, print and settings buttons stay disabled until the first query has run.
    for (QToolButton *b : {s->tbFirst, s->tbPrior, s->tbNext, s->tbLast, s->tbPrint, s->tbSet})
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString() << " waits for the first query";
    // An export button exists exactly when the description names an export.
    EXPECT_EQ(s->tbExport != nullptr, !d.exportName.isEmpty());
    // Every designed column names a field of the screen's statement.
    ASSERT_TRUE(s->runQuery());
    EXPECT_EQ(s->panels[2]->text(), "记录数/0") << "an empty database";
    for (QToolButton *b : {s->tbFirst, s->tbPrior, s->tbNext, s->tbLast, s->tbPrint, s->tbSet})
        EXPECT_TRUE(b->isEnabled()) << b->text().toStdString() << " after a query, also without rows";
    for (const GridColumn &c : designedScreenColumns(d))
        EXPECT_GE(s->result()->fieldIndex(c.field), 0) << c.field.toStdString() << " is no field of the statement";

    // The data is filled only after the empty-database checks, and the query is run again so that
    // it sees the new data.
    fillReportsData(m_db->db());
    ASSERT_TRUE(s->runQuery());
    PagedResult *rows = s->result();
    ASSERT_GT(rows->count(), 0);
    EXPECT_EQ(s->panels[2]->text(), QStringLiteral("记录数/%1").arg(rows->count()));
    // Each Sum footer must equal its column summed over every row, within 1e-6.
    for (int i = 0; i < s->grid()->columnCount(); ++i) {
        const GridColumn &c = s->grid()->column(i);
        if (c.footerKind != FooterKind::Sum)
            continue;
        double sum = 0;
        for (int r = 0; r < rows->count(); ++r)
            sum += rows->valueOf(r, c.field).toDouble();
        EXPECT_NEAR(s->grid()->footerValue(c.field), sum, 1e-6) << c.field.toStdString();
    }

    // Export: the window's grid to CSV, and the headless report of the same screen and filters.
    QTemporaryDir dir;
    const QString shown = dir.filePath("window.csv"), headless = dir.filePath("headless.csv");
    if (s->tbExport) {
        // The scripted prompts answer the save dialog with the file and the CSV format, and answer
        // the next message with Cancel.
        p.answerSave(shown, int(ExportFormat::Csv));
        p.answerMessages({MsgCancel});
        s->tbExport->click();
        // The headless report uses the window's current filter values and returns the number of
        // rows it wrote.
        auto written = writeQueryReport(d, m_db->db(), s->filterValues(), headless);
        ASSERT_TRUE(written.ok()) << written.error().detail.toStdString();
        EXPECT_EQ(*written, rows->count());
        const QStringList fromWindow = csvLines(shown);
        // The export has one title line, one line per row, and one footer line when the grid has a
        // footer.
        EXPECT_EQ(fromWindow.size(), rows->count() + 1 + (s->grid()->hasFooter() ? 1 : 0)) << "titles, rows, footer";
        EXPECT_EQ(csvLines(headless), fromWindow) << "the headless report writes what the window exports";
    }

    // Printing: the screen's template with its variables, over every row, to PDF.
    Report report;
    ASSERT_TRUE(report.load(s->templateName())) << s->templateName().toStdString() << " is delivered";
    // Report variables are resolved by the screen itself.
    report.setVariables([s](const QString &name) { return s->reportVariable(name); });
    report.setList(*rows, reportColumnsOf(*s->grid()));
    ReportDocument doc(report.render(), s->templateName());
    ASSERT_FALSE(doc.hasError()) << doc.error()->message.toStdString();
    const QString pdf = dir.filePath("list.pdf");
    ASSERT_TRUE(doc.exportPdf(pdf).ok());
    // A PDF of more than 1000 bytes is taken as having real content.
    EXPECT_GT(QFile(pdf).size(), 1000);
    const QString page = doc.pageText(0);
    // A title spaced out for the grid ("日    期") prints with its spaces, as designed.
    EXPECT_TRUE(page.contains(s->grid()->column(s->grid()->shownColumns().first()).title)) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("日期：自 启用系统 至 记帐最后一天"))) << "memoDate";
    EXPECT_TRUE(p.unexpected.isEmpty()) << p.unexpected.join(';').toStdString();
    s->close();
    // Closing may post deferred deletions, so they are processed here, before TearDown empties the
    // registry and destroys the data module.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Every test engine is crossed with every screen index, and caseName names each combination.
INSTANTIATE_TEST_SUITE_P(Screens, EveryScreenTest,
                         ::testing::Combine(::testing::ValuesIn(testEngines()),
                                            ::testing::Range(0, int(queryScreens().size()))),
                         caseName);
