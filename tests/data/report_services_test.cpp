/*
 * Tests for the report services: which pages a print dialog selects, painting chosen pages, the
 * bill preview with its PDF export and printing, empty and missing input, broken templates, the
 * template designer, and the date caption and template-name helpers. The fixture points the report
 * folder at a fresh temporary folder and resets the shared login and system options before each
 * test. Each test writes its templates as name.html there. ScriptedPrompts answers, in order, the
 * dialogs and messages the code under test opens, and records any it did not expect.
 * RecordingPrinter stands in for a printer so tests can read the text painted on each page.
 */
#include "data/report/reportdesigner.h"
#include "data/report/reportpreview.h"
#include "data/report/reportservices.h"
#include "data/session.h"
#include "data/widgets/checkeddateedit.h"
#include "report_fixture.h"
#include "support/scriptedprompts.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPaintEngine>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// With PrintRows at 5, kBill over 12 lines gives 3 pages (5, 5 and 2 lines), the count the bill
// tests assert.
class ReportServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every template and output file goes into this folder, so a test cannot go on without it.
        ASSERT_TRUE(m_dir.isValid());
        setReportFolder(m_dir.path());
        // loginContext() and systemOptions() hand out shared objects, so assigning a fresh value
        // clears every field an earlier test left behind.
        loginContext() = LoginContext{};
        loginContext().OperCode = QStringLiteral("000");
        loginContext().Price = true;
        systemOptions() = SystemOptions{};
        systemOptions().CompanyName = QStringLiteral("宁波恒达机械制造有限公司");
        systemOptions().PrintRows = 5;
    }
    // Without this, later tests would still use the path of a deleted temporary folder.
    void TearDown() override { setReportFolder({}); }

    // The file is closed when f leaves scope, so the text is on disk before the test loads it. A
    // failed ASSERT here only returns from this helper.
    void writeTemplate(const QString &name, const QString &text)
    {
        QFile f(m_dir.filePath(name + QStringLiteral(".html")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }
    // Returns an empty string when the file cannot be opened, so a missing file fails the
    // comparison instead of stopping the test.
    QString readTemplate(const QString &name)
    {
        QFile f(m_dir.filePath(name + QStringLiteral(".html")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir m_dir;
};

// {{#pages}} repeats once per page and {{^isFirst}} adds a page break before every page but the
// first. {{#lines}} lists that page's rows, and pageSum holds the page subtotal. The tests look
// for "第N页" and "小计" in the output.
const QString kBill = QStringLiteral(
    "<html><body>{{#pages}}<p{{^isFirst}} style=\"page-break-before: always\"{{/isFirst}}>{{sCurKHname}} "
    "{{frxDM.F_Code}} 第{{pageNo}}页</p><table>{{#lines}}<tr><td>{{F_GoodName}}</td></tr>{{/lines}}</table>"
    "<p>小计 {{pageSum.F_totalPrice}}</p>{{/pages}}</body></html>");

// Pages of a PDF written by Qt: the /Count of its page tree.
int pdfPageCount(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // Latin-1 maps each byte to one character, so binary streams cannot break the decode. Any open
    // or match failure gives -1, which never equals an expected count.
    static const QRegularExpression count(QStringLiteral("/Type\\s*/Pages\\b[^>]*/Count\\s+(\\d+)"));
    const auto m = count.match(QString::fromLatin1(f.readAll()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// A printer that keeps the text painted on each page instead of printing it.
class RecordingPrinter : public QPrinter {
public:
    RecordingPrinter()
    {
        // The first page needs no newPage() call, so its entry is added here.
        setOutputFormat(QPrinter::PdfFormat); // metrics and page layout of a real printer
        pages.append(QString());
    }
    // Returning the recording engine sends every paint call made on this printer to it.
    QPaintEngine *paintEngine() const override { return &m_engine; }
    // Each new page starts a fresh entry, so pages[i] is the i-th page painted, in paint order
    // rather than document order.
    bool newPage() override
    {
        pages.append(QString());
        return true;
    }
    QStringList pages;

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(QStringList &pages) : m_pages(pages) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        // Only text is kept, appended to the current page. Pixmaps and state changes are ignored.
        void drawTextItem(const QPointF &, const QTextItem &item) override { m_pages.last() += item.text(); }
        Type type() const override { return User; }

    private:
        QStringList &m_pages;
    };
    // pages is declared before m_engine, so the list exists when the engine binds its reference.
    // mutable lets the const paintEngine() return it.
    mutable Engine m_engine{pages};
};

} // namespace

// reportPrintPages takes the page count (4 here) and the current page, and returns zero-based
// indices. From/to are one-based: 2-3 gives {1,2}, and 3-9 is cut at page 4 to give {2,3}. 6-7
// lies past the end and gives nothing. Current page 3 gives {2}, current page 0 still gives {0},
// LastPageFirst reverses 1-3 into {2,1,0}, and Selection prints everything.
TEST(ReportPrintRange, pages_follow_the_print_dialog)
{
    const struct {
        QPrinter::PrintRange range;
        int from, to, current;
        QPrinter::PageOrder order;
        QList<int> pages;
    } cases[] = {
        {QPrinter::AllPages, 0, 0, 2, QPrinter::FirstPageFirst, {0, 1, 2, 3}},
        {QPrinter::PageRange, 2, 3, 1, QPrinter::FirstPageFirst, {1, 2}},
        {QPrinter::PageRange, 3, 9, 1, QPrinter::FirstPageFirst, {2, 3}},
        {QPrinter::PageRange, 6, 7, 1, QPrinter::FirstPageFirst, {}},
        {QPrinter::PageRange, 0, 0, 1, QPrinter::FirstPageFirst, {0, 1, 2, 3}},
        {QPrinter::CurrentPage, 0, 0, 3, QPrinter::FirstPageFirst, {2}},
        {QPrinter::CurrentPage, 0, 0, 0, QPrinter::FirstPageFirst, {0}},
        {QPrinter::PageRange, 1, 3, 1, QPrinter::LastPageFirst, {2, 1, 0}},
        {QPrinter::Selection, 0, 0, 1, QPrinter::FirstPageFirst, {0, 1, 2, 3}},
    };
    for (const auto &c : cases) {
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPrintRange(c.range);
        // A from of 0 leaves the printer's range unset, so PageRange with no pages given must fall
        // back to all pages.
        if (c.from > 0)
            printer.setFromTo(c.from, c.to);
        printer.setPageOrder(c.order);
        EXPECT_EQ(reportPrintPages(printer, 4, c.current), c.pages)
            << "range " << int(c.range) << " " << c.from << "-" << c.to << " current " << c.current;
    }
}

TEST_F(ReportServicesTest, a_document_paints_only_the_chosen_pages)
{
    writeTemplate(QStringLiteral("frTest"), kBill);
    auto header = billHeaderFixture();
    auto lines = billLinesFixture(12);
    Report report;
    ASSERT_TRUE(report.load(QStringLiteral("frTest")));
    report.setBill(*header, *lines);
    report.setVariables(dataModuleReportVariable);
    ReportDocument doc(report.render(), report.name());
    ASSERT_EQ(doc.pageCount(), 3);

    RecordingPrinter printer;
    // The indices are zero-based and painted in the order given, so the first painted page is 第3页
    // and page 1 never appears.
    ASSERT_TRUE(doc.paint(&printer, {2, 1}));
    ASSERT_EQ(printer.pages.size(), 2);
    EXPECT_TRUE(printer.pages[0].contains(QStringLiteral("第3页"))) << printer.pages[0].toStdString();
    EXPECT_TRUE(printer.pages[1].contains(QStringLiteral("第2页"))) << printer.pages[1].toStdString();
    EXPECT_FALSE(printer.pages.join(QString()).contains(QStringLiteral("第1页")));
}

TEST_F(ReportServicesTest, bill_preview_shows_the_pages_and_exports_a_pdf)
{
    writeTemplate(QStringLiteral("frTest"), kBill);
    auto header = billHeaderFixture();
    auto lines = billLinesFixture(12);
    ScriptedPrompts p;
    const QString pdf = m_dir.filePath(QStringLiteral("单据"));
    // The chosen path has no extension. The checks below expect ".pdf" to be added.
    p.answerSave(pdf, 1);
    int pages = -1;
    QStringList texts;
    // PrintBillReport shows the preview as a dialog. The answers registered inside it cover the
    // dialogs that the preview itself opens later.
    p.answerDialog([&](QDialog &d) {
        auto *preview = qobject_cast<ReportPreview *>(&d);
        EXPECT_NE(preview, nullptr);
        if (!preview)
            return 0;
        pages = preview->pageCount();
        for (int i = 0; i < pages; ++i)
            texts << preview->document().pageText(i);
        EXPECT_TRUE(preview->printAction()->isEnabled());
        // goToPage and currentPage count from 1, so 3 is the last of the three pages.
        preview->goToPage(3);
        EXPECT_EQ(preview->currentPage(), 3);
        preview->exportPdf();

        // Page set-up and printing go through their dialogs; the printer here writes a PDF file.
        p.answerDialog([&](QDialog &setup) {
            auto *printer = static_cast<QPageSetupDialog &>(setup).printer();
            printer->setPageOrientation(QPageLayout::Landscape);
            return int(QDialog::Accepted);
        });
        preview->pageSetup();
        EXPECT_EQ(preview->printer().pageLayout().orientation(), QPageLayout::Landscape);
        p.answerDialog([&](QDialog &print) {
            auto *printer = static_cast<QPrintDialog &>(print).printer();
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(m_dir.filePath(QStringLiteral("printed.pdf")));
            return int(QDialog::Accepted);
        });
        preview->print();
        // Reprinting one spoiled page: a range in the dialog, then the page on screen.
        p.answerDialog([&](QDialog &print) {
            auto *printer = static_cast<QPrintDialog &>(print).printer();
            // The PageRange chosen for range.pdf must not carry over to the next print.
            EXPECT_EQ(printer->printRange(), QPrinter::AllPages) << "each print starts from all pages";
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(m_dir.filePath(QStringLiteral("range.pdf")));
            printer->setPrintRange(QPrinter::PageRange);
            printer->setFromTo(2, 3);
            return int(QDialog::Accepted);
        });
        preview->print();
        p.answerDialog([&](QDialog &print) {
            auto *printer = static_cast<QPrintDialog &>(print).printer();
            // The print dialog offers "current page", which prints only page 3 into current.pdf.
            EXPECT_TRUE(static_cast<QPrintDialog &>(print).testOption(QAbstractPrintDialog::PrintCurrentPage));
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(m_dir.filePath(QStringLiteral("current.pdf")));
            printer->setPrintRange(QPrinter::CurrentPage);
            return int(QDialog::Accepted);
        });
        preview->print();
        // Returning 0 closes the preview, after which PrintBillReport returns and the outer checks
        // run.
        return 0;
    });
    PrintBillReport(QStringLiteral("frTest"), *header, *lines);
    EXPECT_EQ(pages, 3);
    ASSERT_EQ(texts.size(), 3);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("宁波恒达机械制造有限公司 CJD20240315001 第1页")));
    EXPECT_TRUE(texts[1].contains(QStringLiteral("第2页")) && texts[1].contains(QStringLiteral("小计 6,325.75")));
    EXPECT_TRUE(texts[2].contains(QStringLiteral("劳保手套")) && !texts[2].contains(QStringLiteral("冷轧钢板")));
    QFile out(pdf + QStringLiteral(".pdf"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly)) << "the .pdf extension is added";
    EXPECT_TRUE(out.read(5) == "%PDF-");
    // Export must leave no .part file beside the finished PDF.
    EXPECT_FALSE(QFile::exists(pdf + QStringLiteral(".pdf.part")));
    EXPECT_EQ(pdfPageCount(m_dir.filePath(QStringLiteral("printed.pdf"))), 3) << "printed through the print dialog";
    EXPECT_EQ(pdfPageCount(m_dir.filePath(QStringLiteral("range.pdf"))), 2);
    EXPECT_EQ(pdfPageCount(m_dir.filePath(QStringLiteral("current.pdf"))), 1);
    // shown lists message boxes that were shown, and unexpected lists dialogs no answer was queued
    // for.
    EXPECT_TRUE(p.shown.isEmpty());
    EXPECT_TRUE(p.unexpected.isEmpty()) << p.unexpected.join(QLatin1Char(';')).toStdString();
}

TEST_F(ReportServicesTest, nothing_prints_without_rows_and_a_missing_template_is_an_empty_report)
{
    auto header = billHeaderFixture();
    auto lines = billLinesFixture(2);
    RowSet empty;
    // A row set with a field but no rows: bill, list and master-detail printing must return
    // without opening a preview.
    empty.setFields({"F_Code"});
    ScriptedPrompts p;
    writeTemplate(QStringLiteral("frTest"), kBill);
    PrintBillReport(QStringLiteral("frTest"), empty, *lines);
    PrintListReport(QStringLiteral("frTest"), empty, {});
    PrintMasterDetailReport(QStringLiteral("frTest"), empty, {}, ReportDetail{*lines, {}, {}, {}});
    EXPECT_TRUE(p.unexpected.isEmpty()) << "no preview opened: " << p.unexpected.join(QLatin1Char(';')).toStdString();

    int pages = -1;
    bool printable = true;
    p.answerDialog([&](QDialog &d) {
        auto *preview = qobject_cast<ReportPreview *>(&d);
        pages = preview ? preview->pageCount() : -1;
        printable = preview && preview->printAction()->isEnabled();
        return 0;
    });
    // A missing template still opens a preview, with no pages, printing disabled and no message.
    PrintBillReport(QStringLiteral("frNoSuchTemplate"), *header, *lines);
    EXPECT_EQ(pages, 0);
    EXPECT_FALSE(printable);
    EXPECT_TRUE(p.shown.isEmpty()) << "a missing template raises no message";

    // Designing works with an empty header too.
    bool designed = false;
    p.answerDialog([&](QDialog &d) {
        designed = qobject_cast<ReportDesigner *>(&d) != nullptr;
        return 0;
    });
    // The designer opens even though the header has no row.
    DesignBillReport(QStringLiteral("frTest"), empty, *lines);
    EXPECT_TRUE(designed);
}

TEST_F(ReportServicesTest, a_broken_template_shows_its_mistake_in_the_preview)
{
    // The template error is reported both in the preview's status and as the text of its only
    // page, and printing stays disabled.
    writeTemplate(QStringLiteral("frBroken"), QStringLiteral("<p>{{#pages}}{{F_GoodName}}</p>"));
    auto header = billHeaderFixture();
    auto lines = billLinesFixture(2);
    ScriptedPrompts p;
    QString status;
    QString page;
    bool printable = true;
    p.answerDialog([&](QDialog &d) {
        auto *preview = qobject_cast<ReportPreview *>(&d);
        status = preview->statusText();
        page = preview->document().pageText(0);
        printable = preview->printAction()->isEnabled();
        return 0;
    });
    PrintBillReport(QStringLiteral("frBroken"), *header, *lines);
    EXPECT_TRUE(status.contains(QStringLiteral("模板有错误"))) << status.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("报表模板有错误，无法打印")));
    EXPECT_TRUE(page.contains(QStringLiteral("“F_GoodName” 不是可用的字段或变量名"))) << page.toStdString();
    EXPECT_FALSE(printable);
    EXPECT_TRUE(p.shown.isEmpty());
}

TEST_F(ReportServicesTest, designer_lists_fields_previews_live_and_saves_into_the_template_file)
{
    writeTemplate(QStringLiteral("frTest"), kBill);
    writeTemplate(QStringLiteral("kit_x"), QStringLiteral("<b>{{pageNo}}</b>\n"));
    // Six rows per page makes 12 lines two pages in the live preview. The variable tree shows both
    // the design-time value and the print-time value.
    systemOptions().PrintRows = 6;
    auto header = billHeaderFixture();
    auto lines = billLinesFixture(12);
    ScriptedPrompts p;
    p.answerDialog([&](QDialog &d) {
        auto *designer = qobject_cast<ReportDesigner *>(&d);
        if (!designer)
            return 0;
        EXPECT_EQ(designer->previewPageCount(), 2) << "the live preview pages by the configured lines per page";
        // The variables of the design come first, then both datasets.
        QTreeWidget *tree = designer->fieldTree();
        QTreeWidgetItem *vars = tree->topLevelItem(0);
        EXPECT_EQ(vars->text(0), QStringLiteral("自定义变量"));
        EXPECT_EQ(vars->childCount(), 2) << "a bill's variables: PageMaxRow and sCurKHname";
        if (vars->childCount() != 2)
            return 0;
        EXPECT_EQ(vars->child(0)->text(0), QStringLiteral("PageMaxRow"));
        EXPECT_TRUE(vars->child(0)->text(1).contains(QStringLiteral("设计值：5；打印时：6"))) << vars->child(0)->text(1).toStdString();
        EXPECT_EQ(vars->child(1)->text(0), QStringLiteral("sCurKHname"));
        EXPECT_TRUE(vars->child(1)->text(1).contains(QStringLiteral("设计值：空；打印时：宁波恒达机械制造有限公司")));
        EXPECT_FALSE(tree->findItems(QStringLiteral("F_GoodCode"), Qt::MatchRecursive).isEmpty());
        EXPECT_FALSE(tree->findItems(QStringLiteral("PageMaxRow"), Qt::MatchRecursive).isEmpty());
        // frxDD is searched only at the top level and must be there exactly once.
        const auto dd = tree->findItems(QStringLiteral("frxDD"), Qt::MatchExactly);
        EXPECT_EQ(dd.size(), 1);

        designer->sourceEdit()->setPlainText(QStringLiteral("{{#pages}}{{F_Bad}}{{/pages}}"));
        // The error text is read straight after refreshNow().
        designer->refreshNow();
        EXPECT_TRUE(designer->errorText().contains(QStringLiteral("“F_Bad” 不是可用的字段或变量名")));

        // A partial can be expanded in place to change it for this template only.
        designer->sourceEdit()->setPlainText(QStringLiteral("{{#pages}}\n  {{> kit_x}}\n{{/pages}}"));
        // The cursor must be on the partial's line. expandPartial swaps "{{> kit_x}}" for kit_x's
        // text, keeping the two-space indent and dropping the file's final newline, and returns
        // true.
        designer->goToLine(2);
        EXPECT_TRUE(designer->expandPartial());
        EXPECT_EQ(designer->sourceEdit()->toPlainText(), QStringLiteral("{{#pages}}\n  <b>{{pageNo}}</b>\n{{/pages}}"));
        // With no lines section left, the expanded design renders as one page without errors.
        EXPECT_EQ(designer->previewPageCount(), 1);
        EXPECT_FALSE(designer->errorText().contains(QStringLiteral("错误")));

        designer->sourceEdit()->setPlainText(QStringLiteral("<p>{{frxDM.F_Code}} "));
        QTextCursor c = designer->sourceEdit()->textCursor();
        // insertField puts the field at the cursor, here after the trailing space, so the saved
        // file ends in "{{sCurKHname}}" with no closing tag.
        c.movePosition(QTextCursor::End);
        designer->sourceEdit()->setTextCursor(c);
        designer->insertField(tree->findItems(QStringLiteral("sCurKHname"), Qt::MatchRecursive).value(0));
        EXPECT_TRUE(designer->save());
        EXPECT_FALSE(designer->isModified());
        return 0;
    });
    DesignBillReport(QStringLiteral("frTest"), *header, *lines);
    EXPECT_EQ(readTemplate(QStringLiteral("frTest")), QStringLiteral("<p>{{frxDM.F_Code}} {{sCurKHname}}"));

    // The next print uses the saved design.
    Report r;
    // The file was written as frTest.html and is loaded by an upper-case name.
    ASSERT_TRUE(r.load(QStringLiteral("FRTEST"))) << "template names match without regard to case";
    r.setBill(*header, *lines);
    // frxDM.F_Code renders as the bill code and sCurKHname as the company name.
    EXPECT_TRUE(r.render().html.contains(QStringLiteral("CJD20240315001 宁波恒达机械制造有限公司")));
    EXPECT_TRUE(p.shown.isEmpty());
}

TEST_F(ReportServicesTest, designer_keeps_the_design_when_the_file_cannot_be_written)
{
    auto header = billHeaderFixture();
    auto lines = billLinesFixture(1);
    // The template folder is a file: nothing can be written there.
    QFile blocker(m_dir.filePath(QStringLiteral("notafolder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The report folder is now a plain file, so every save into it fails.
    setReportFolder(blocker.fileName());
    ScriptedPrompts p;
    // Three OK answers are used in order: the save error, the question on closing, and the second
    // save error.
    p.answerMessages({MsgOk, MsgOk, MsgOk}); // the error, then "保存" on closing, then the error again
    p.answerDialog([&](QDialog &d) {
        auto *designer = qobject_cast<ReportDesigner *>(&d);
        designer->sourceEdit()->setPlainText(QStringLiteral("<p>{{frxDM.F_Code}}</p>"));
        EXPECT_FALSE(designer->save());
        EXPECT_TRUE(designer->isModified());
        // reject() asks whether to save, the save fails again, and the designer keeps the edit
        // unsaved.
        designer->reject(); // asks, tries to save, fails again and stays open
        EXPECT_TRUE(designer->isModified());
        return 0;
    });
    DesignBillReport(QStringLiteral("frNew"), *header, *lines);
    ASSERT_EQ(p.shown.size(), 3) << p.texts().join(QLatin1Char(';')).toStdString();
    EXPECT_EQ(p.shown[0].kind, MsgError);
    EXPECT_TRUE(p.shown[0].text.startsWith(QStringLiteral("无法保存报表模板文件"))) << p.shown[0].text.toStdString();
    EXPECT_EQ(p.shown[1].kind, MsgQuestion);
    EXPECT_EQ(p.shown[2].kind, MsgError);
}

// An unticked start date reads 启用系统 and an unticked end date reads 记帐最后一天. An empty or blank
// prefix becomes 统计.
TEST(ReportNames, date_range_caption_and_template_names)
{
    CheckedDateEdit from(QDate(2024, 3, 1));
    CheckedDateEdit to(QDate(2024, 3, 31));
    const struct {
        bool fromTicked;
        bool toTicked;
        const char *prefix;
        const char *text;
    } cases[] = {
        {true, false, "", "统计日期：自 2024年03月01日 至 记帐最后一天"},
        {false, true, "  ", "统计日期：自 启用系统 至 2024年03月31日"},
        {false, false, "投产", "投产日期：自 启用系统 至 记帐最后一天"},
        {true, true, "开单", "开单日期：自 2024年03月01日 至 2024年03月31日"},
    };
    for (const auto &c : cases) {
        from.setChecked(c.fromTicked);
        to.setChecked(c.toTicked);
        EXPECT_EQ(DateRangeCaption(from, to, QString::fromUtf8(c.prefix)).toStdString(), c.text);
    }

    loginContext() = LoginContext{};
    loginContext().OperCode = QStringLiteral("012");
    loginContext().Price = true;
    // With the price right, a list name stays unchanged and a bill name gets its variant number.
    // Without it, a list name gains "1" and every bill variant becomes "2".
    EXPECT_EQ(listTemplateName(QStringLiteral("frGoodDeptCX")), QStringLiteral("frGoodDeptCX"));
    EXPECT_EQ(billTemplateName(QStringLiteral("frInGoodDeptGL"), 1), QStringLiteral("frInGoodDeptGL1"));
    loginContext().Price = false;
    EXPECT_EQ(listTemplateName(QStringLiteral("frGoodDeptCX")), QStringLiteral("frGoodDeptCX1"));
    for (int variant : {0, 1, 2})
        EXPECT_EQ(billTemplateName(QStringLiteral("frInGoodDeptGL"), variant), QStringLiteral("frInGoodDeptGL2"))
            << "without the price right only the bill without price and amount prints";
    // Price is still false here. Operator 000 still gets the unsuffixed list name.
    loginContext().OperCode = QStringLiteral("000");
    EXPECT_EQ(listTemplateName(QStringLiteral("frGoodGl")), QStringLiteral("frGoodGl")) << "000 sees prices";
}
