// The day, ten-day and month analyses: bills of the screen's pair of kinds totalled per period on
// both engines, the window's grid and chart over the same rows, and the headless report writing
// what the grid shows.
#include "reportsfixture.h"

#include "data/export/gridexport.h"
#include "data/grid/datagrid.h"
#include "data/pagedresult.h"
#include "reports/linechart.h"
#include "reports/queryexport.h"
#include "reports/screenclasses.h"

#include <QFile>
#include <QLabel>

using namespace tarvik;
using namespace tarvik::reports;
using namespace tarvik::test;

namespace {

// Indices for the period choice (RadioGroup1) and the direction choice (RadioGroup2), as valuesOf
// passes them; the window test sets RadioGroup1 with the same indices.
constexpr int kDay = 0, kTenDays = 1, kMonth = 2;
constexpr int kAll = 0, kIn = 1, kOut = 2;

// Each test starts with sixteen one-line bills. The product kinds 3 and -3 feed shengChanNLfx and
// the material kinds 1 and -1 feed goodLiuTongLLfx. The bills of kinds 5 and -2 show that other
// kinds stay out of both screens.
class AnalysisTest : public ReportsTest {
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        // When the base fixture has skipped this engine, no bill is inserted.
        if (IsSkipped())
            return;
        // All bills go in through one transaction, and the asserted commit stops the test if they
        // could not be stored.
        Transaction tx(db());
        ASSERT_TRUE(tx.ok());
        int n = 0;
        // Bills of one line each: kind, date, item, quantity (price 10 for products, 2 for materials).
        for (const auto &[flag, day, code, amount] : QList<std::tuple<int, QDate, QString, double>>{
                 {3, {2024, 5, 10}, "CP001", 1},  {3, {2024, 5, 11}, "CP001", 2},  {3, {2024, 5, 20}, "CP002", 4},
                 {3, {2024, 5, 21}, "CP001", 8},  {3, {2024, 5, 31}, "CP001", 16}, {3, {2024, 1, 31}, "CP001", 3},
                 {3, {2024, 2, 1}, "CP001", 5},   {3, {2024, 2, 29}, "CP001", 7},  {3, {2024, 6, 15}, "CP001", 5},
                 {-3, {2024, 6, 15}, "CP001", 5}, {3, {2024, 12, 31}, "CP002", 1},
                 {5, {2024, 5, 12}, "CP001", 100}, // a sales return: no finished goods receipt
                 {1, {2024, 5, 12}, "YL001", 100}, {-1, {2024, 5, 13}, "YL001", 30}, {-1, {2024, 5, 13}, "YL002", 5},
                 {-2, {2024, 5, 14}, "YL001", 50}}) { // a requisition: no raw material issue
            // The code prefix picks the name, the category and the unit price. A CP line of
            // quantity 16 is worth 16 × 10 = 160, and a YL line of 30 is worth 30 × 2 = 60.
            const bool product = code.startsWith("CP");
            Bill b;
            // Numbers B001, B002 and so on come from the running counter, zero-padded to three
            // digits, so every bill's number is distinct.
            b.code = QStringLiteral("B%1").arg(++n, 3, 10, QLatin1Char('0'));
            b.flag = flag;
            b.made = day;
            // Every source number has the form O-B001, so no bill matches the edtOldcode text that
            // the table searches for.
            b.old = QStringLiteral("O-") + b.code;
            b.lines = {Line{code, product ? QStringLiteral("桌子") : QStringLiteral("钢板"), amount, product ? 10.0 : 2.0, 0,
                            product ? QStringLiteral("\\\\家具") : QStringLiteral("\\\\钢材")}};
            insertBill(db(), b);
        }
        ASSERT_TRUE(tx.commit().ok());
    }
    // These are the fields runRows reads from each result row, in the order the '|'-separated
    // texts of Case::rows list them.
    const QStringList fields{"F_MakeDate", "F_tempDate", "F_amount", "F_totalprice"};
};

// One row of the table: a screen, its filter choices, and the rows it must give, in order.
struct Case {
    const char *what;
    // The getter for the screen's description, called once per case. shengChanNLfx totals the
    // product bills and goodLiuTongLLfx totals the material bills.
    const QueryDescription &(*screen)();
    int period;
    int direction;
    // A default (invalid) date leaves that bound unset, so the range is open on that side.
    QDate from, to;
    QList<QPair<QString, QString>> texts;
    QStringList rows; // first day of the period (as text and as date), quantity, money
};

// Turns a case into filter values keyed by the screens' control names. Dates are set only when
// they are valid, and free texts are added last.
FilterValues valuesOf(const Case &c)
{
    FilterValues v;
    v.set("RadioGroup1", c.period);
    v.set("RadioGroup2", c.direction);
    if (c.from.isValid())
        v.set("dtpFromDate", c.from);
    if (c.to.isValid())
        v.set("dtpToDate", c.to);
    for (const auto &[name, text] : c.texts)
        v.set(name, text);
    return v;
}

} // namespace

TEST_P(AnalysisTest, bills_of_the_screens_kinds_are_totalled_per_day_ten_days_or_month)
{
    // Ten-day periods cover the 1st to 10th, the 11th to 20th, and the 21st to month end. In May
    // that gives 1 in the first, 2 + 4 = 6 in the second and 8 + 16 = 24 in the third, and 29
    // February falls in the leap February's 21st. The kind-5 bill of 100 on 12 May never counts,
    // so May's month is 1 + 2 + 4 + 8 + 16 = 31.
    const QList<Case> cases{
        {"ten days: the 10th to the 1st, the 11th and 20th to the 11th, the 21st and 31st to the 21st", shengChanNLfx,
         kTenDays, kAll, {2024, 5, 1}, {2024, 5, 31}, {},
         {"2024-05-01|2024-05-01|1|10", "2024-05-11|2024-05-11|6|60", "2024-05-21|2024-05-21|24|240"}},
        {"ten days of a leap February's end, a netted day and a year's last day", shengChanNLfx, kTenDays, kAll,
         {2024, 2, 2}, {}, {},
         {"2024-02-21|2024-02-21|7|70", "2024-05-01|2024-05-01|1|10", "2024-05-11|2024-05-11|6|60",
          "2024-05-21|2024-05-21|24|240", "2024-06-11|2024-06-11|0|0", "2024-12-21|2024-12-21|1|10"}},
        {"months across a month end", shengChanNLfx, kMonth, kAll, {2024, 1, 1}, {2024, 2, 28}, {},
         {"2024-01-01|2024-01-01|3|30", "2024-02-01|2024-02-01|5|50"}},
        {"months of the whole store", shengChanNLfx, kMonth, kAll, {}, {}, {},
         {"2024-01-01|2024-01-01|3|30", "2024-02-01|2024-02-01|12|120", "2024-05-01|2024-05-01|31|310",
          "2024-06-01|2024-06-01|0|0", "2024-12-01|2024-12-01|1|10"}},
        {"a receipt and an issue of 5 on one day net to 0", shengChanNLfx, kDay, kAll, {2024, 6, 1}, {2024, 6, 30}, {},
         {"2024-06-15|2024-06-15|0|0"}},
        {"receipts only", shengChanNLfx, kDay, kIn, {2024, 6, 1}, {2024, 6, 30}, {}, {"2024-06-15|2024-06-15|5|50"}},
        {"issues only, negative", shengChanNLfx, kMonth, kOut, {2024, 6, 1}, {2024, 6, 30}, {},
         {"2024-06-01|2024-06-01|-5|-50"}},
        {"days of one month", shengChanNLfx, kDay, kAll, {2024, 5, 1}, {2024, 5, 31}, {},
         {"2024-05-10|2024-05-10|1|10", "2024-05-11|2024-05-11|2|20", "2024-05-20|2024-05-20|4|40",
          "2024-05-21|2024-05-21|8|80", "2024-05-31|2024-05-31|16|160"}},
        {"the lines of one product", shengChanNLfx, kMonth, kAll, {}, {}, {{"cbeCode", "cp002"}},
         {"2024-05-01|2024-05-01|4|40", "2024-12-01|2024-12-01|1|10"}},
        {"a source number matching no bill", shengChanNLfx, kMonth, kAll, {}, {}, {{"edtOldcode", "%'"}}, {}},
        {"no bill in the range", shengChanNLfx, kTenDays, kAll, {2023, 1, 1}, {2023, 12, 31}, {}, {}},
        {"raw materials: receipts less issues", goodLiuTongLLfx, kMonth, kAll, {}, {}, {},
         {"2024-05-01|2024-05-01|65|130"}},
        {"raw materials of one name, per day", goodLiuTongLLfx, kDay, kAll, {}, {}, {{"edtGoodName", "钢"}},
         {"2024-05-12|2024-05-12|100|200", "2024-05-13|2024-05-13|-35|-70"}},
        {"raw material issues of one code", goodLiuTongLLfx, kTenDays, kOut, {}, {}, {{"cbeGoodCode", "yl002"}},
         {"2024-05-11|2024-05-11|-5|-10"}},
    };
    // Every case runs on dm().db(), the connection whose work table is checked next.
    for (const Case &c : cases)
        EXPECT_EQ(runRows(dm().db(), c.screen(), valuesOf(c), fields), c.rows) << c.what;
    // The result stands in the connection's own tempNLfx, final rows only.
    EXPECT_EQ(scalarOf(dm().db(), "SELECT count(*) FROM tempNLfx WHERE F_flag = 1").toInt(), 1);
    EXPECT_EQ(scalarOf(dm().db(), "SELECT count(*) FROM tempNLfx").toInt(), 1);
    // db() sees its own tempNLfx, which is empty, not the rows that dm().db() just wrote.
    EXPECT_EQ(scalarOf(db(), "SELECT count(*) FROM tempNLfx").toInt(), 0) << "another connection's work table";
}

TEST_P(AnalysisTest, the_chart_draws_the_rows_of_the_grid_and_the_headless_report_writes_them)
{
    // The scripted prompts answer the export's dialogs; any prompt that was not scripted lands in
    // p.unexpected, which is checked at the end.
    ScriptedPrompts p;
    TfrmShengChanNLfx s;
    // The screen's side panel must be the chart; any other widget there ends the test.
    auto *chart = qobject_cast<DateLineChart *>(s.sidePanel);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->objectName(), "DBChart1");
    EXPECT_EQ(s.tbExport, nullptr) << "the analyses have no export button";
    EXPECT_EQ(s.templateName(), "frShengChanNLfx") << "and no price suffix";
    EXPECT_EQ(chart->title(), "产成品生产数量及金额对照柱状图");
    ASSERT_EQ(chart->lineCount(), 2);
    EXPECT_TRUE(chart->legendShown());
    // Quantity red with its values written, money yellow without; lines without point symbols.
    EXPECT_EQ(chart->lineTitle(0), "生产数量");
    EXPECT_EQ(chart->lineTitle(1), "生产金额");
    EXPECT_EQ(chart->lineColor(0), QColor(Qt::red));
    EXPECT_EQ(chart->lineColor(1), QColor(Qt::yellow));
    EXPECT_TRUE(chart->lineShowsValues(0));
    EXPECT_FALSE(chart->lineShowsValues(1));
    EXPECT_FALSE(chart->lineShowsSymbols(0) || chart->lineShowsSymbols(1));

    s.setFilterDate("dtpFromDate", {2024, 5, 1});
    s.setFilterDate("dtpToDate", {2024, 6, 30});
    // Ten days over May and June give four periods: 1 May (1), 11 May (6), 21 May (24), and 11
    // June, where the receipt and the issue of 5 net to 0.
    s.setFilterChoice("RadioGroup1", kTenDays);
    ASSERT_TRUE(s.runQuery());
    EXPECT_EQ(s.panels[2]->text(), "记录数/4");
    EXPECT_EQ(chart->leftTitle(), "货品数量及金额");
    EXPECT_EQ(chart->bottomTitle(), "日    期");
    const QList<QPair<QDate, double>> amounts{{{2024, 5, 1}, 1}, {{2024, 5, 11}, 6}, {{2024, 5, 21}, 24}, {{2024, 6, 11}, 0}};
    EXPECT_EQ(chart->points(0), amounts);
    // The money line has the same periods at price 10, so its third point is 24 × 10 = 240.
    EXPECT_EQ(chart->points(1).value(2), qMakePair(QDate(2024, 5, 21), 240.0));
    // The headless report of the same filters writes what the grid exports.
    QTemporaryDir dir;
    const QString shown = dir.filePath("window.csv"), headless = dir.filePath("headless.csv");
    // The save dialog is answered with the window's file and the CSV format, and the single
    // scripted message is answered with cancel.
    p.answerSave(shown, int(ExportFormat::Csv));
    p.answerMessages({MsgCancel});
    ASSERT_TRUE(ExportGrid(s.grid(), "分析", 1));
    // The headless writer gets only the window's description and filter values, not its grid, and
    // returns the number of rows written.
    auto written = writeQueryReport(s.description(), dm().db(), s.filterValues(), headless);
    ASSERT_TRUE(written.ok()) << written.error().detail.toStdString();
    EXPECT_EQ(*written, 4);
    auto lines = [](const QString &file) {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        // Lines are split on CRLF with empty ones dropped, so a trailing line break adds no line.
        return QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    };
    const QStringList fromWindow = lines(shown);
    EXPECT_EQ(lines(headless), fromWindow);
    // The column titles come first, so index 3 is the third period, 21 May.
    ASSERT_EQ(fromWindow.size(), 6) << fromWindow.join('\n').toStdString();
    EXPECT_TRUE(fromWindow[0].endsWith("日    期,数量,金额")) << fromWindow[0].toStdString();
    EXPECT_TRUE(fromWindow[3].startsWith("2024-05-21,24,")) << fromWindow[3].toStdString();

    // A changed choice waits for "查询"; a range without bills empties grid and chart.
    s.setFilterChoice("RadioGroup1", kMonth);
    EXPECT_EQ(s.result()->count(), 4);
    s.setFilterDate("dtpFromDate", {2023, 1, 1});
    s.setFilterDate("dtpToDate", {2023, 12, 31});
    // A 2023 range holds no bill, so the run gives zero rows and both chart lines are emptied.
    ASSERT_TRUE(s.runQuery());
    EXPECT_EQ(s.panels[2]->text(), "记录数/0");
    EXPECT_TRUE(chart->points(0).isEmpty());
    EXPECT_TRUE(chart->points(1).isEmpty());
    EXPECT_TRUE(p.unexpected.isEmpty()) << p.unexpected.join(';').toStdString();
}

TARVIK_ENGINE_TESTS(AnalysisTest);
