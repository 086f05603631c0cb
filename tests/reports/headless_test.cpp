// tarvik-admin report as a cron line runs it, and the tick box that filters the shown rows of a
// screen without running its work again.
#include "reportsfixture.h"

#include "data/pagedresult.h"
#include "reports/queryscreen.h"
#include "reports/screendescriptions.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QProcess>

using namespace tarvik;
using namespace tarvik::reports;
using namespace tarvik::test;

namespace {

class HeadlessTest : public ReportsTest {
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        if (IsSkipped())
            return;
        fillReportsData(db());
    }
    struct Run {
        int code = -1;
        QString out, err;
    };
    // Starts the built admin binary with the given arguments and waits at most 60 seconds. A
    // timeout fails the test; the exit code and both outputs are still returned, decoded as UTF-8.
    Run admin(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral(TARVIK_ADMIN), args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
    // Reads a written CSV and skips its first three bytes, so the first line starts with the
    // column titles. It then splits the text on CRLF and drops empty lines.
    QStringList lines(const QString &file)
    {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromUtf8(f.readAll().mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
};

} // namespace

TEST_P(HeadlessTest, a_screen_runs_from_the_command_line_with_its_filters_by_control_name)
{
    const QString target = testDb().target();
    // The engine flag and the database target follow the engine this instance of the test runs on.
    const QString engine = isPg() ? QStringLiteral("--pg") : QStringLiteral("--sqlite");
    QTemporaryDir dir;
    const QString csv = dir.filePath("入库.csv");
    // Filters are given by control name. RadioGroup2 takes its caption 入库 and the code box takes a
    // lowercase prefix, which leaves the two receipts.
    Run r = admin({"report", "TfrmGoodDeptCX", engine, target, "--set", "RadioGroup2=入库", "--set", "dtpFromDate=2024-01-01",
                   "--set", "cbeGoodCode=yl00", "--out", csv});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList rows = lines(csv);
    // The four lines are the header, the two receipts and the footer.
    ASSERT_EQ(rows.size(), 4) << rows.join('\n').toStdString();
    EXPECT_TRUE(rows[0].startsWith("审核,单据编号,单据类型,供应商")) << "the screen's column titles";
    EXPECT_TRUE(rows[1].contains("CJD20240105001"));
    EXPECT_TRUE(rows[2].contains("CJD20240210001"));
    EXPECT_TRUE(rows[3].startsWith(",合  计")) << "the footer";

    // A caption names the screen too; a workbook for .xlsx.
    const QString xlsx = dir.filePath("明细.xlsx");
    r = admin({"report", "原材料出入库明细统计", engine, target, "--out", xlsx});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(QFile(xlsx).size() > 1000);
    // Standard output reports the number of rows written to the workbook.
    EXPECT_TRUE(r.out.contains("5 行")) << r.out.toStdString();

    // Mistakes are told and write nothing.
    for (const QStringList &bad : {QStringList{"--set", "noSuchBox=1"}, QStringList{"--set", "dtpToDate=2024-02-30"},
                                   QStringList{"--set", "RadioGroup1=7"}}) {
        r = admin(QStringList{"report", "TfrmGoodDeptCX", engine, target, "--out", dir.filePath("x.csv")} + bad);
        EXPECT_EQ(r.code, 2) << bad.join(' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty());
        EXPECT_FALSE(QFile::exists(dir.filePath("x.csv")));
    }
    // --list must print every screen's class name, and its filters as --set lines.
    r = admin({"report", "--list"});
    ASSERT_EQ(r.code, 0);
    for (const QueryDescription *d : queryScreens())
        EXPECT_TRUE(r.out.contains(d->className)) << d->className.toStdString();
    EXPECT_TRUE(r.out.contains("--set cbeGoodCode=")) << "and their filters";
}

TEST_P(HeadlessTest, a_tick_box_filters_the_shown_rows_without_running_the_work_again)
{
    QueryDescription d = scJinduList();
    // A copy of the progress list gains a tick box whose condition F_RKamount <> ? is bound to
    // 0.0.
    d.filters << rowCheckFilter("CheckBox1", "只看有完工的", true, {QStringLiteral("F_RKamount <> ?"), {0.0}});
    QueryScreen s(d);
    ASSERT_TRUE(s.runQuery());
    EXPECT_EQ(s.result()->count(), 3);
    // A row no run of the steps would write: it shows only while the work table is not rebuilt.
    ASSERT_TRUE(dm().db().exec("INSERT INTO tempJDgood (F_SCcode, F_code, F_RKamount, F_flag) VALUES ('JH999', 'ZZ', 1, 1)").ok());
    auto *box = qobject_cast<QCheckBox *>(s.control("CheckBox1"));
    ASSERT_NE(box, nullptr);
    box->setChecked(true);
    // Ticking filters the rows that are already built, and the status panel follows the filtered
    // count.
    EXPECT_EQ(s.result()->count(), 3) << "JH001 and JH002 received, and the row of the work table as it stands";
    EXPECT_EQ(s.panels[2]->text(), "记录数/3");
    box->setChecked(false);
    // Unticking shows all four current rows, including the inserted one, still without a new run.
    EXPECT_EQ(s.result()->count(), 4);
    ASSERT_TRUE(s.runQuery());
    EXPECT_EQ(s.result()->count(), 3) << "a query rebuilds the work table";
}

TARVIK_ENGINE_TESTS(HeadlessTest);
