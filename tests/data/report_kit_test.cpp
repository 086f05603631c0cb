/*
 * Tests the delivered report templates and the pages ReportDocument lays out from a rendered
 * Report: page counts, text per page, repeated table headings, orientation and pixel images.
 * KitTest resets the report folder, operator and options so that templates load from the program
 * folder and bills page at five lines. Two pixel tests compare ReportDocument's page-by-page
 * drawing with Qt's layout drawing the whole document. Setting TARVIK_LOOK_DIR also writes pages
 * and window grabs to disk for a person to inspect.
 */
#include "data/report/report.h"
#include "data/session.h"
#include "data/report/reportdesigner.h"
#include "data/report/reportpreview.h"
#include "data/report/reportservices.h"
#include "report_fixture.h"
#include "support/scriptedprompts.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

#include <cmath>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// Set TARVIK_LOOK_DIR to get every page as a PNG for a person to look at.
void dumpPages(ReportDocument &doc, const QString &name)
{
    // Nothing is written unless the variable names a folder, which mkpath creates if it is
    // missing.
    const QString dir = qEnvironmentVariable("TARVIK_LOOK_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    // Pages are drawn at 110 dpi into files named <name>-<page>.png, with pages counted from 1.
    for (int i = 0; i < doc.pageCount(); ++i)
        doc.pageImage(i, 110).save(QStringLiteral("%1/%2-%3.png").arg(dir, name).arg(i + 1));
    EXPECT_TRUE(doc.exportPdf(QStringLiteral("%1/%2.pdf").arg(dir, name)).ok());
}

// Every non-empty block of a laid-out document with the page it lands on.
QStringList blocksByPage(QTextDocument &doc)
{
    QStringList out;
    // A block's page is the top of its bounding rect plus 0.5, divided by the page height and
    // truncated. With a height of 1000, a top of 1999.6 gives int(2000.1 / 1000) = page 2.
    const double h = doc.pageSize().height();
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (!b.text().isEmpty())
            out << QStringLiteral("%1 %2").arg(int((doc.documentLayout()->blockBoundingRect(b).top() + 0.5) / h)).arg(b.text());
    return out;
}

// The same setup as the engine tests, plus the report folder.
class KitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setReportFolder({}); // the delivered templates in the program folder
        loginContext() = LoginContext{};
        loginContext().OperCode = QStringLiteral("000");
        loginContext().Price = true;
        systemOptions() = SystemOptions{};
        systemOptions().CompanyName = QStringLiteral("宁波恒达机械制造有限公司");
        systemOptions().PrintRows = 5;
    }
};

} // namespace

// The in and out bill templates, each with no suffix, 1 and 2, must print the twelve lines on
// three pages, with the bill code, the company and the page numbering on every page.
TEST_F(KitTest, delivered_bill_templates_print_twelve_lines_on_three_pages)
{
    auto header = billHeaderFixture();
    auto lines = billLinesFixture(12);
    for (const char *base : {"frInGoodDeptGL", "frOutGoodDeptGL"}) {
        for (const char *suffix : {"", "1", "2"}) {
            const QString name = QString::fromLatin1(base) + QString::fromLatin1(suffix);
            Report r;
            ASSERT_TRUE(r.load(name)) << name.toStdString();
            r.setBill(*header, *lines);
            const Report::Output out = r.render();
            ASSERT_FALSE(out.error) << name.toStdString() << ": " << out.error->message.toStdString();
            ReportDocument doc(out, name);
            EXPECT_EQ(doc.pageCount(), 3) << name.toStdString();
            for (int p = 0; p < doc.pageCount(); ++p) {
                const QString text = doc.pageText(p);
                EXPECT_TRUE(text.contains(QStringLiteral("CJD20240315001"))) << name.toStdString() << " page " << p;
                EXPECT_TRUE(text.contains(QStringLiteral("宁波恒达机械制造有限公司")));
                EXPECT_TRUE(text.contains(QStringLiteral("第 %1 页 / 共 3 页").arg(p + 1)));
            }
            // Only the 2 variants leave out money; quantity sums print in all six.
            const bool withPrices = QString::fromLatin1(suffix) != QLatin1String("2");
            EXPECT_EQ(doc.pageText(0).contains(QStringLiteral("12,050.00")), withPrices) << name.toStdString();
            EXPECT_EQ(doc.pageText(1).contains(QStringLiteral("6,325.75")), withPrices);
            // Page 2 shows its own quantity sum, 752.5, but not the grand-total caption, which
            // only the last page has.
            EXPECT_TRUE(doc.pageText(1).contains(QStringLiteral("752.5")));
            EXPECT_FALSE(doc.pageText(1).contains(QStringLiteral("合　　计")));
            EXPECT_EQ(doc.pageText(2).contains(QStringLiteral("壹万玖千伍佰玖拾伍元柒角伍分")), withPrices);
            EXPECT_TRUE(doc.pageText(2).contains(QStringLiteral("1167.5")));
            EXPECT_FALSE(doc.pageText(2).contains(QStringLiteral("冷轧钢板")));
            dumpPages(doc, name);
        }
    }
}

// Sixty rows are five rounds of the twelve fixture lines, so 金额 totals 5 × 19,595.75 = ￥97,978.75.
TEST_F(KitTest, list_kit_prints_the_grid_columns_with_totals_and_repeats_the_heading)
{
    RowSet rows;
    rows.setFields({"F_code", "F_name", "F_type", "F_spec", "F_unit", "F_amount", "F_price", "F_totalPrice", "F_Memo1"});
    for (int i = 0; i < 60; ++i) {
        const FixtureLine &l = kFixtureLines[i % 12];
        rows.appendRow({{"F_code", QStringLiteral("YL-%1").arg(i + 1, 3, 10, QLatin1Char('0'))}, {"F_name", l.name},
                        {"F_type", "五金"}, {"F_spec", l.spec}, {"F_unit", l.unit}, {"F_amount", l.amount},
                        {"F_price", l.price}, {"F_totalPrice", l.amount * l.price}, {"F_Memo1", ""}});
    }
    const ReportColumns columns{
        {"F_code", "原料编码", 80, Qt::AlignLeft, {}, false, QStringLiteral("合  计")},
        {"F_name", "原料名称", 120, Qt::AlignLeft, {}, false, {}},
        {"F_spec", "规格", 120, Qt::AlignLeft, {}, false, {}},
        {"F_unit", "单位", 40, Qt::AlignHCenter, {}, false, {}},
        {"F_amount", "数量", 70, Qt::AlignRight, ",0.##;-,0.##", true, {}},
        {"F_price", "单价", 70, Qt::AlignRight, "￥,0.00##;-￥,0.00##", false, {}},
        {"F_totalPrice", "金额", 90, Qt::AlignRight, "￥,0.00;-￥,0.00", true, {}},
    };
    Report r;
    r.setSource(QStringLiteral(
        "<html><head><meta name=\"paper\" content=\"A4\"><meta name=\"orientation\" content=\"auto\">"
        "<meta name=\"page-footer\" content=\"第 {page} 页，共 {pages} 页\">{{> kit_style}}</head><body>"
        "<p class=\"company\">{{sCurKHname}}</p><p class=\"title\">原材料资料列表</p>{{> kit_list_head}}{{> kit_list_table}}"
        "</body></html>"));
    // A null end date gives the caption that ends in 记帐最后一天.
    r.setVariables([](const QString &n) -> QVariant {
        return n == QLatin1String("memoDate") ? QVariant(DateRangeCaption(QDate(2024, 3, 1), QDate())) : QVariant();
    });
    r.setList(rows, columns);
    const Report::Output out = r.render();
    ASSERT_FALSE(out.error) << out.error->message.toStdString();
    ReportDocument doc(out, QStringLiteral("list"));
    ASSERT_GE(doc.pageCount(), 2);
    EXPECT_EQ(doc.preferredLayout().orientation(), QPageLayout::Portrait) << "590 pixels of columns fit upright";
    // The column titles are the table's heading row, which the layout repeats on every page.
    QTextTable *table = nullptr;
    // The list table is the child frame with more than 60 rows: the 60 data rows plus the heading.
    for (QTextFrame *f : doc.document().rootFrame()->childFrames())
        if (auto *t = qobject_cast<QTextTable *>(f); t && t->rows() > 60)
            table = t;
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->format().headerRowCount(), 1);
    EXPECT_EQ(table->cellAt(0, 1).firstCursorPosition().block().text(), QStringLiteral("原料名称"));
    const QString last = doc.pageText(doc.pageCount() - 1);
    EXPECT_TRUE(last.contains(QStringLiteral("合  计"))) << "the grid's footer text, its blanks kept";
    EXPECT_TRUE(last.contains(QStringLiteral("￥97,978.75"))) << last.toStdString();
    EXPECT_TRUE(last.contains(QStringLiteral("共 60 条记录")));
    EXPECT_TRUE(doc.pageText(0).contains(QStringLiteral("统计日期：自 2024年03月01日 至 记帐最后一天")));
    dumpPages(doc, QStringLiteral("list"));

    // A wide grid turns the page.
    ReportColumns wide = columns;
    // Doubling every width turns the 590 pixels into 1180, too wide for upright A4, so auto
    // orientation turns the page.
    for (auto &c : wide)
        c.width *= 2;
    r.setList(rows, wide);
    ReportDocument turned(r.render(), QStringLiteral("list"));
    EXPECT_EQ(turned.preferredLayout().orientation(), QPageLayout::Landscape);
}

TEST_F(KitTest, long_lists_break_pages_where_collapsed_borders_would)
{
    // Collapsed borders are drawn by the cells themselves (a long list lays out far
    // quicker so): every row must still land where it did, the heading repeat
    // and the footer stay; rows of one line and of several (none of which meets
    // the foot of a page: there a split row is the one difference left).
    RowSet rows;
    // Every seventh row from index 3 has a long name that wraps over several lines.
    rows.setFields({"F_code", "F_name", "F_amount"});
    for (int i = 0; i < 150; ++i)
        rows.appendRow({{"F_code", QStringLiteral("YL-%1").arg(i + 1, 3, 10, QLatin1Char('0'))},
                        {"F_name", i % 7 == 3 ? QStringLiteral("加长型不锈钢六角头全螺纹螺栓（附平垫圈、弹簧垫圈及螺母）")
                                              : QString::fromUtf8(kFixtureLines[i % 12].name)},
                        {"F_amount", i + 1}});
    const ReportColumns columns{{"F_code", "编码", 80, Qt::AlignLeft, {}, false, QStringLiteral("合  计")},
                                {"F_name", "名称", 120},
                                {"F_amount", "数量", 70, Qt::AlignRight, ",0.##;-,0.##", true, {}}};
    Report r;
    ASSERT_TRUE(r.load(QStringLiteral("frGoodGl")));
    r.setList(rows, columns);
    const Report::Output out = r.render();
    ASSERT_FALSE(out.error);
    ReportDocument doc(out, r.name());
    ASSERT_GE(doc.pageCount(), 4);

    // The same page laid out by the text layout with the borders collapsed.
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(3780);
    device.setDotsPerMeterY(3780);
    QTextDocument collapsed;
    collapsed.documentLayout()->setPaintDevice(&device);
    collapsed.setDefaultFont(doc.document().defaultFont());
    collapsed.setDocumentMargin(0);
    collapsed.setPageSize(doc.document().pageSize());
    // The same html loaded by plain setHtml is the reference that the kit's layout must match,
    // page for page and block for block.
    collapsed.setHtml(out.html);
    QTextTable *list = nullptr;
    for (QTextFrame *f : collapsed.rootFrame()->childFrames())
        if (auto *t = qobject_cast<QTextTable *>(f); t && t->rows() > 100)
            list = t;
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->format().borderCollapse()) << "the kit asks for collapsed borders";
    EXPECT_EQ(doc.pageCount(), collapsed.pageCount());
    EXPECT_EQ(blocksByPage(doc.document()), blocksByPage(collapsed));

    QTextTable *drawn = nullptr;
    for (QTextFrame *f : doc.document().rootFrame()->childFrames())
        if (auto *t = qobject_cast<QTextTable *>(f); t && t->rows() > 100)
            drawn = t;
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->format().headerRowCount(), 1);
    // Row 5 is a data row. Its first cell draws the left edge and every cell its right and bottom
    // edges, but no inner cell draws a left edge, so each shared edge is drawn once.
    const QTextTableCellFormat first = drawn->cellAt(5, 0).format().toTableCellFormat();
    const QTextTableCellFormat inner = drawn->cellAt(5, 1).format().toTableCellFormat();
    EXPECT_EQ(first.leftBorder(), 1);
    EXPECT_EQ(inner.rightBorder(), 1);
    EXPECT_EQ(inner.bottomBorder(), 1);
    EXPECT_FALSE(inner.hasProperty(QTextFormat::TableCellLeftBorder)) << "one line between two cells";
    // Amounts 1 to 150 sum to 150 × 151 / 2 = 11,325.
    EXPECT_TRUE(doc.pageText(doc.pageCount() - 1).contains(QStringLiteral("11,325")));

    // A table whose cells draw borders of their own keeps the collapsed model.
    Report own;
    own.setSource(QStringLiteral("<table style=\"border-collapse: collapse\" border=\"1\"><tr>"
                                 "<td style=\"border-bottom: 3px solid red\">a</td><td>b</td></tr></table>"));
    ReportDocument ownDoc(own.render());
    bool keptCollapsed = false;
    for (QTextFrame *f : ownDoc.document().rootFrame()->childFrames())
        if (auto *t = qobject_cast<QTextTable *>(f))
            keptCollapsed = t->format().borderCollapse();
    EXPECT_TRUE(keptCollapsed);
}

TEST_F(KitTest, delivered_templates_print_the_same_from_only_the_names_they_use)
{
    // A report builds, for every row, only the fields (and raw / big / cells) its
    // template names; the pages must come out exactly as from the whole data.
    auto header = billHeaderFixture();
    auto production = productionHeaderFixture();
    auto lines = billLinesFixture(12);
    // A production plan: its own header fields, and lines with their remarks in F_Memo1.
    RowSet plan;
    plan.setFields({"F_ID", "F_code", "F_makeDate", "F_empName", "F_oldcode", "F_depot", "F_client", "F_Memo1", "F_maker",
                    "F_Auditer", "F_CheckFlag"});
    plan.appendRow({{"F_ID", 3}, {"F_code", "JH-2024-07"}, {"F_makeDate", QDate(2024, 3, 15)}, {"F_client", "华联五金有限公司"}});
    plan.setCurrent(0);
    auto planLines = billLinesFixture(12);
    planLines->addField("F_Memo1");
    RowSet list;
    // The launch fields the requirement lists print beside the item fields.
    list.setFields({"F_ID", "F_code", "F_name", "F_type", "F_spec", "F_unit", "F_amount", "F_price", "F_totalPrice",
                    "F_Memo1", "F_tel", "F_address", "F_JHcode", "F_TCamount"});
    for (int i = 0; i < 12; ++i) {
        const FixtureLine &l = kFixtureLines[i];
        list.appendRow({{"F_ID", i + 1}, {"F_code", l.code}, {"F_name", l.name}, {"F_type", "五金"}, {"F_spec", l.spec},
                        {"F_unit", l.unit}, {"F_amount", l.amount}, {"F_price", l.price},
                        {"F_totalPrice", l.amount * l.price}, {"F_Memo1", "备注"}, {"F_tel", "0574-1234567"},
                        {"F_address", "宁波"}});
    }
    const ReportColumns columns{{"F_code", "编码", 80, Qt::AlignLeft, {}, false, QStringLiteral("合  计")},
                                {"F_name", "名称", 120},
                                {"F_amount", "数量", 70, Qt::AlignRight, ",0.##;-,0.##", true, {}}};
    // Partials for the reference render are read by name from the same report folder.
    const report::PartialSource partials = [](const QString &name) { return readReportTemplate(name); };
    const QStringList names = QDir(reportFolder()).entryList({QStringLiteral("fr*.html")}, QDir::Files);
    ASSERT_GE(names.size(), 10);
    int rendered = 0;
    for (const QString &file : names) {
        const QString name = QFileInfo(file).completeBaseName();
        SCOPED_TRACE(name.toStdString());
        Report r;
        ASSERT_TRUE(r.load(name));
        // The data is chosen by the template's name. LYgl and DeptGL templates get a bill header
        // with lines, frSCJHbillGL gets the plan with its lines, the product and requirement lists
        // get a master-detail over the list and the bill lines, and every other template gets a
        // plain list.
        if (name.contains(QStringLiteral("LYgl"), Qt::CaseInsensitive))
            r.setBill(*production, *lines);
        else if (name.contains(QStringLiteral("DeptGL"), Qt::CaseInsensitive))
            r.setBill(*header, *lines);
        else if (name == QLatin1String("frSCJHbillGL"))
            r.setBill(plan, *planLines);
        else if (name == QLatin1String("frProductGL1") || name == QLatin1String("frGoodXuQiuList")
                 || name.startsWith(QLatin1String("frProductXuQiuList")))
            r.setMasterDetail(list, columns, *lines, columns, QStringLiteral("F_code"), QStringLiteral("F_GoodCode"));
        else
            r.setList(list, columns);
        const Report::Output out = r.render();
        // renderTemplate over the whole data is the reference. The trimmed data behind render must
        // give the same html, and both must fail or pass together.
        const report::RenderResult whole = report::renderTemplate(r.source(), r.data(), partials);
        EXPECT_EQ(out.error.has_value(), whole.error.has_value());
        EXPECT_FALSE(out.error.has_value()) << (out.error ? out.error->message.toStdString() : std::string());
        if (out.error || whole.error)
            continue;
        EXPECT_EQ(out.html, whole.html);
        // Each template must show at least the first fixture item's name or code.
        EXPECT_TRUE(out.html.contains(QStringLiteral("冷轧钢板")) || out.html.contains(QStringLiteral("YL-001")));
        ++rendered;
    }
    EXPECT_EQ(rendered, names.size()) << "every delivered template renders from the fixture";
}

namespace {

// Qt's own drawing of one page of a laid-out document: every page, clipped to the page.
QImage plainPageImage(ReportDocument &doc, int page, int dpi)
{
    const QPageLayout layout = doc.preferredLayout();
    QImage img(layout.fullRectPixels(dpi).size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    // Pixels per meter are dpi / 0.0254. Painting starts at the paint rectangle's corner and
    // scales document units, 96 per inch, up to the dpi.
    img.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    img.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.translate(layout.paintRectPixels(dpi).topLeft());
    p.scale(dpi / 96.0, dpi / 96.0);
    const QSizeF size = doc.document().pageSize();
    p.setClipRect(QRectF(QPointF(0, 0), size));
    // Shifting up by page × page height brings the wanted page under the clip. ctx.clip, in
    // document coordinates, keeps the layout to drawing that same page.
    p.translate(0, -page * size.height());
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.clip = QRectF(0, page * size.height(), size.width(), size.height());
    ctx.palette.setColor(QPalette::Text, Qt::black);
    doc.document().documentLayout()->draw(&p, ctx);
    return img;
}

// The page without the footer strip below it.
QImage withoutFooter(const QImage &page, ReportDocument &doc, int dpi)
{
    // The cut is the paint rect's top plus the page height in pixels, floored, and never below the
    // image's bottom. Converting to RGB32 lets the two images compare alike.
    const int bottom = doc.preferredLayout().paintRectPixels(dpi).top()
                       + int(std::floor(doc.document().pageSize().height() * dpi / 96.0));
    return page.copy(0, 0, page.width(), std::min(bottom, page.height())).convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST_F(KitTest, late_pages_of_a_long_document_print_where_they_were_laid_out)
{
    // Landscape A4 is 718⅔ units high: the layout places page N at N times that
    // rounded to 1/64, painting placed it at N times the exact height, so by page
    // 300 every page was drawn a unit and a half too high (a long list lost the top
    // line of its heading). The same paragraph on every page must come out the same.
    QString html = QStringLiteral("<html><head><meta name=\"paper\" content=\"A4\">"
                                  "<meta name=\"orientation\" content=\"landscape\"></head><body>");
    for (int i = 0; i < 301; ++i)
        html += QStringLiteral("<p style=\"page-break-before: always\">第一行：同样的文字，同样的位置。</p>");
    html += QStringLiteral("</body></html>");
    Report r;
    r.setSource(html);
    ReportDocument doc(r.render());
    ASSERT_EQ(doc.pageCount(), 302) << "an empty first page, then a page for each paragraph";
    // (the first paragraph sits lower on its page than the ones after it: compared from page 3 on)
    const double exact = doc.preferredLayout().paintRect(QPageLayout::Point).height() * 96 / 72;
    // The height must not be a multiple of 1/64, or the rounding difference would never show.
    ASSERT_NE(std::fmod(exact * 64, 1.0), 0.0) << "a page height off the layout's grid";
    // Page index 2, that is page 3, is compared at 200 dpi pixel for pixel with pages 151 and 302.
    const QImage first = doc.pageImage(2, 200);
    EXPECT_TRUE(first == doc.pageImage(150, 200));
    EXPECT_TRUE(first == doc.pageImage(301, 200)) << "page 302 drawn where page 3 is";
}

TEST_F(KitTest, pages_of_a_long_list_are_drawn_as_the_whole_layout_draws_them)
{
    // Each page is drawn on its own (the text layout would otherwise go through every
    // page of the list for every page it draws); the pages, their repeated headings
    // and the rows broken over pages must look exactly as when the layout draws them.
    RowSet rows;
    rows.setFields({"F_code", "F_name", "F_amount"});
    for (int i = 0; i < 200; ++i)
        rows.appendRow({{"F_code", QStringLiteral("YL-%1").arg(i + 1, 3, 10, QLatin1Char('0'))},
                        {"F_name", QString::fromUtf8(kFixtureLines[i % 12].name)}, {"F_amount", i + 1}});
    const ReportColumns columns{{"F_code", "编码", 80, Qt::AlignLeft, {}, false, QStringLiteral("合  计")},
                                {"F_name", "名称", 120},
                                {"F_amount", "数量", 70, Qt::AlignRight, ",0.##;-,0.##", true, {}}};
    Report r;
    ASSERT_TRUE(r.load(QStringLiteral("frGoodGl")));
    r.setList(rows, columns);
    ReportDocument doc(r.render(), r.name());
    ASSERT_GE(doc.pageCount(), 5);
    // plainPageImage draws only the document, without the page footer, so both images are cut
    // above the footer strip before the comparison at 150 dpi.
    for (int page = 0; page < doc.pageCount(); ++page)
        EXPECT_TRUE(withoutFooter(doc.pageImage(page, 150), doc, 150) == withoutFooter(plainPageImage(doc, page, 150), doc, 150))
            << "page " << page + 1;
    // The last page ends with the count of all 200 records.
    EXPECT_TRUE(doc.pageText(doc.pageCount() - 1).contains(QStringLiteral("共 200 条记录")));
}

// Saves the preview and designer windows for a person to look at; the test is skipped unless
// TARVIK_LOOK_DIR is set.
TEST_F(KitTest, look_at_the_preview_and_the_designer)
{
    const QString dir = qEnvironmentVariable("TARVIK_LOOK_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "set TARVIK_LOOK_DIR to look at the windows";
    auto header = billHeaderFixture();
    auto lines = billLinesFixture(12);
    ScriptedPrompts p;
    // The dialog answer sizes and shows the window, runs events five times so it paints, saves a
    // grab under the given file and returns 0 as the dialog's result.
    auto grab = [&](const QString &file) {
        return [=](QDialog &d) {
            d.resize(1100, 720);
            d.show();
            for (int i = 0; i < 5; ++i)
                QApplication::processEvents();
            d.grab().save(dir + QLatin1Char('/') + file);
            return 0;
        };
    };
    p.answerDialog(grab(QStringLiteral("preview.png")));
    PrintBillReport(QStringLiteral("frInGoodDeptGL"), *header, *lines);
    p.answerDialog(grab(QStringLiteral("designer.png")));
    DesignBillReport(QStringLiteral("frInGoodDeptGL"), *header, *lines);
    // Inserts a misspelled field before {{/pages}}, refreshes the designer at once and grabs the
    // window with its error showing.
    p.answerDialog([&](QDialog &d) {
        auto *designer = static_cast<ReportDesigner *>(&d);
        designer->sourceEdit()->setPlainText(designer->sourceEdit()->toPlainText().replace(
            QStringLiteral("{{/pages}}"), QStringLiteral("{{F_GoodNam}}{{/pages}}")));
        designer->refreshNow();
        return grab(QStringLiteral("designer-error.png"))(d);
    });
    DesignBillReport(QStringLiteral("frInGoodDeptGL"), *header, *lines);
}
