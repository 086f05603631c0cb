/*
 * Tests that a data grid exports to text, HTML, RTF, CSV and XLSX, and reads each file back with
 * small local readers. These are a strict CSV parser, a libzip entry reader, and SheetCells, which
 * scans the first worksheet with regular expressions. The ExportTest fixture builds a two-row grid
 * with a hidden column, number pictures and footers. Its exportAs scripts the save dialog and the
 * "open the file?" answer before calling ExportGrid. Tests then compare file contents, the prompts
 * shown and the files left in the temporary folder. The remaining tests call the format helpers
 * and writeExportFile directly.
 */
#include "data/export/excelformat.h"
#include "data/export/exportwriters.h"
#include "data/export/gridexport.h"
#include "data/grid/datagrid.h"
#include "data/grid/displayformat.h"
#include "data/rowset.h"
#include "support/scriptedprompts.h"

#include <QDate>
#include <QDir>
#include <QMap>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>
#include <zip.h>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// Returns an empty string when the file cannot be opened, so a missing export fails the comparison
// instead of aborting the test.
QString readText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// Like readText, but returns raw bytes, which is needed for the byte-order mark, RTF escapes and
// zip signatures.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// RFC 4180: records end in CR LF; a quoted field may hold commas, line breaks
// and doubled quotes. A malformed file gives a record with "(bad)".
QList<QStringList> parseCsv(const QString &text)
{
    // State of the scan: the records parsed so far, the record being built and the field being
    // built.
    QList<QStringList> records;
    QStringList record;
    QString field;
    qsizetype i = 0;
    while (i < text.size()) {
        // A quote opens a quoted field only at the start of a field. A quote later in a field is
        // kept as ordinary text.
        if (text.at(i) == QLatin1Char('"') && field.isEmpty()) {
            ++i;
            for (;;) {
                // A quoted field with no closing quote makes the file malformed.
                if (i >= text.size())
                    return records << QStringList{"(bad)"};
                if (text.at(i) == QLatin1Char('"')) {
                    // A doubled quote inside quotes stands for one literal quote.
                    if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                        field += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text.at(i++);
            }
            // After a closing quote, only a comma, a CR or the end of the text may follow. The CR
            // LF pair itself is handled on the next turn of the loop.
            if (i < text.size() && text.at(i) != QLatin1Char(',') && text.at(i) != QLatin1Char('\r'))
                return records << QStringList{"(bad)"};
        } else if (text.at(i) == QLatin1Char(',')) {
            record << field;
            field.clear();
            ++i;
        } else if (text.mid(i, 2) == QLatin1String("\r\n")) {
            record << field;
            records << record;
            record.clear();
            field.clear();
            i += 2;
        } else if (text.at(i) == QLatin1Char('\n') || text.at(i) == QLatin1Char('\r')) {
            return records << QStringList{"(bad)"}; // a bare line break outside quotes
        } else {
            field += text.at(i++);
        }
    }
    // A last record without CR LF is still kept, while an empty text or a trailing CR LF adds no
    // empty record.
    if (!field.isEmpty() || !record.isEmpty())
        records << (record << field);
    return records;
}

// Returns the bytes of one archive entry, or an empty array when the archive or the entry is
// missing.
QByteArray zipEntry(const QString &path, const char *entry)
{
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!z)
        return {};
    QByteArray out;
    zip_stat_t st;
    if (zip_stat(z, entry, 0, &st) == 0) {
        if (zip_file_t *f = zip_fopen(z, entry, 0)) {
            // Sizes the buffer from the entry's stat, then trims it to the number of bytes
            // actually read.
            out.resize(qsizetype(st.size));
            out.resize(qsizetype(zip_fread(f, out.data(), st.size)));
            zip_fclose(f);
        }
    }
    zip_close(z);
    return out;
}

// The cells of the first sheet of a workbook as they read back: a text cell
// (shared or inline string) gives its text, a number (or date) cell "=" and its value;
// a cell that is not there "(none)". `style` is the cell's style index.
class SheetCells {
public:
    // Shared strings are collected in file order, so the index in a t="s" cell selects its text.
    // Cells are keyed by references such as "C2".
    explicit SheetCells(const QString &book)
    {
        const QString sheet = QString::fromUtf8(zipEntry(book, "xl/worksheets/sheet1.xml"));
        QStringList shared;
        // Only plain <si><t> entries match, so the shared-string order depends on every entry
        // having that form.
        static const QRegularExpression si("<si><t[^>]*>(.*?)</t></si>");
        for (auto it = si.globalMatch(QString::fromUtf8(zipEntry(book, "xl/sharedStrings.xml"))); it.hasNext();)
            shared << unescape(it.next().captured(1));
        static const QRegularExpression cell("<c r=\"([A-Z]+[0-9]+)\"([^>]*)>(.*?)</c>");
        static const QRegularExpression inlineText("<is><t[^>]*>(.*?)</t></is>");
        static const QRegularExpression value("<v>([^<]*)</v>");
        for (auto it = cell.globalMatch(sheet); it.hasNext();) {
            const auto m = it.next();
            const QString attrs = m.captured(2), body = m.captured(3);
            QString read;
            if (attrs.contains("t=\"s\""))
                read = shared.value(value.match(body).captured(1).toInt(), "(bad index)");
            else if (attrs.contains("t=\"inlineStr\""))
                read = unescape(inlineText.match(body).captured(1));
            else
                read = "=" + value.match(body).captured(1);
            m_cells.insert(m.captured(1), read);
        }
        // found() is true only when the sheet1 entry could be read.
        m_found = !sheet.isEmpty();
    }
    bool found() const { return m_found; }
    QString operator()(const QString &ref) const { return m_cells.value(ref, "(none)"); }
    // Drops the leading "=", so "=1232.5" gives 1232.5.
    double number(const QString &ref) const { return (*this)(ref).mid(1).toDouble(); }
    // Every text in the sheet, one per line.
    QString texts() const
    {
        QStringList all;
        // QMap iterates in key-text order, so "A10" comes before "A2". Callers should only test
        // whether a text is contained in the result.
        for (const QString &v : m_cells)
            if (!v.startsWith('='))
                all << v;
        return all.join('\n');
    }

private:
    static QString unescape(QString s)
    {
        // "&amp;" is replaced last, so "&amp;lt;" becomes "&lt;" and not "<".
        s.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&amp;", "&");
        return s;
    }
    QMap<QString, QString> m_cells;
    bool m_found = false;
};

// A small line grid: a code that must stay text, a name with a comma and quotes,
// a quantity and a price with number pictures, a date, a hidden column and footers.
class ExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The second row's date is the one the tests expect to export as empty.
        rows.setFields({"F_GoodCode", "F_GoodName", "F_Amount", "F_Price", "F_RQ1", "F_Secret"});
        rows.appendRow({{"F_GoodCode", "0012"}, {"F_GoodName", QStringLiteral("螺丝, \"大\"")}, {"F_Amount", 1234.5},
                        {"F_Price", 2.005}, {"F_RQ1", "2024-05-06"}, {"F_Secret", "x"}});
        rows.appendRow({{"F_GoodCode", "A<2>"}, {"F_GoodName", QStringLiteral("垫片")}, {"F_Amount", -2.0},
                        {"F_Price", 10.0}, {"F_RQ1", "1900-08-14"}, {"F_Secret", "y"}});
        // The grid keeps a pointer to `rows`, which is why `rows` is declared before `grid` and
        // outlives it.
        grid.setRowSet(&rows);
        // The columns are code, name, secret (hidden), amount, price and date. Exports show five
        // of them, in this order.
        GridColumn code("F_GoodCode", QStringLiteral("原料编码"), 90);
        code.footerKind = FooterKind::Text;
        code.footerValue = QStringLiteral("合  计");
        grid.addColumn(code);
        grid.addColumn(GridColumn("F_GoodName", QStringLiteral("原料名称"), 120));
        GridColumn secret("F_Secret", QStringLiteral("隐藏"));
        secret.visible = false;
        grid.addColumn(secret);
        GridColumn amount("F_Amount", QStringLiteral("数量"));
        // Thousands separator with up to two decimals. The negative section repeats the picture
        // with a minus sign.
        amount.displayFormat = QStringLiteral(",0.##;-,0.##");
        amount.footerKind = FooterKind::Sum;
        // The footer sum has no separators, which is why 1232.5 appears without a comma.
        amount.footerFormat = QStringLiteral("0.##");
        grid.addColumn(amount);
        GridColumn price("F_Price", QStringLiteral("单价"));
        // With two fixed decimals, 2.005 shows as ￥2.01, as the text test expects.
        price.displayFormat = QStringLiteral("￥,0.00;-￥,0.00");
        grid.addColumn(price);
        grid.addColumn(GridColumn("F_RQ1", QStringLiteral("日期")));
    }

    QString path(const QString &name) const { return dir.filePath(name); }
    // Exports through the save dialog answering `file` / `filter` and Cancel to the question.
    bool exportAs(const QString &file, int filter)
    {
        prompts.answerSave(file, filter);
        prompts.answerMessages({MsgCancel});
        return ExportGrid(&grid, QStringLiteral("原材料资料列表"), 1);
    }
    QStringList leftovers() const
    {
        // Hidden files are listed too, so a temporary file left by a writer would show up.
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Members are destroyed in reverse order, so `grid` goes before the `rows` it points to.
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    RowSet rows;
    DataGrid grid;
};

} // namespace

TEST_F(ExportTest, text_formats_hold_the_shown_values_of_visible_columns_with_footer)
{
    const QString header = QStringLiteral("原料编码\t原料名称\t数量\t单价\t日期");
    ASSERT_TRUE(exportAs(path("a.txt"), 2));
    // The second row's date cell is empty, and the footer is 1234.5 + (-2) = 1232.5.
    EXPECT_EQ(readText(path("a.txt")),
              header + "\r\n" + QStringLiteral("0012\t螺丝, \"大\"\t1,234.5\t￥2.01\t2024-05-06\r\n")
                  + QStringLiteral("A<2>\t垫片\t-2\t￥10.00\t\r\n") + QStringLiteral("合  计\t\t1232.5\t\t\r\n"))
        << "hidden column left out, absent date empty, price rounded half away from zero";

    ASSERT_TRUE(exportAs(path("a.htm"), 3));
    const QString html = readText(path("a.htm"));
    EXPECT_TRUE(html.contains("<meta charset=\"utf-8\">"));
    EXPECT_TRUE(html.contains(QStringLiteral("<th>原料编码</th><th>原料名称</th><th>数量</th><th>单价</th><th>日期</th></tr>")));
    EXPECT_TRUE(html.contains(QStringLiteral("螺丝, &quot;大&quot;"))) << "text is escaped";
    EXPECT_TRUE(html.contains("A&lt;2&gt;"));
    EXPECT_TRUE(html.contains("<td style=\"text-align: right\">1,234.5</td>")) << "numbers right-aligned";
    EXPECT_TRUE(html.contains(QStringLiteral("<tfoot>\r\n<tr><td style=\"text-align: left\">合  计</td>")));
    EXPECT_FALSE(html.contains(QStringLiteral("隐藏")));

    ASSERT_TRUE(exportAs(path("a.rtf"), 4));
    const QByteArray rtf = readBytes(path("a.rtf"));
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    EXPECT_TRUE(std::all_of(rtf.begin(), rtf.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        << "RTF stays 7-bit";
    EXPECT_TRUE(rtf.contains("\\u-30790?\\u19997?")) << "螺丝 as signed \\u escapes";
    EXPECT_TRUE(rtf.contains("1,234.5\\cell"));
    // Four rows: the titles, two data rows and the footer.
    EXPECT_EQ(rtf.count("\\row"), 4) << "titles, two rows, footer";
    // Expects exactly the three files written by this test.
    EXPECT_TRUE(leftovers().size() == 3) << leftovers().join(", ").toStdString();
}

TEST_F(ExportTest, csv_reads_back_whole_with_a_standard_parser)
{
    // A CR LF inside a value forces the CSV writer to quote that field.
    rows.setValue(1, "F_GoodName", QStringLiteral("垫片\r\n第二行"));
    ASSERT_TRUE(exportAs(path("a.csv"), 5));
    const QByteArray csv = readBytes(path("a.csv"));
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF")) << "UTF-8 with a byte-order mark";
    // Drops the three bytes of the UTF-8 byte-order mark before parsing.
    const QList<QStringList> records = parseCsv(QString::fromUtf8(csv.mid(3)));
    const QList<QStringList> expected{
        {QStringLiteral("原料编码"), QStringLiteral("原料名称"), QStringLiteral("数量"), QStringLiteral("单价"), QStringLiteral("日期")},
        {"0012", QStringLiteral("螺丝, \"大\""), "1,234.5", QStringLiteral("￥2.01"), "2024-05-06"},
        {"A<2>", QStringLiteral("垫片\r\n第二行"), "-2", QStringLiteral("￥10.00"), ""},
        {QStringLiteral("合  计"), "", "1232.5", "", ""},
    };
    EXPECT_EQ(records, expected) << "titles, every row as shown (comma, quotes and line break intact), footer";
}

TEST_F(ExportTest, workbook_has_numbers_as_numeric_cells_dates_as_dates_and_codes_as_text)
{
    // The name has no extension, so the writer must add ".xlsx".
    ASSERT_TRUE(exportAs(path("book"), 1));
    ASSERT_TRUE(QFile::exists(path("book.xlsx"))) << "the workbook gets its extension";
    const SheetCells cell(path("book.xlsx"));
    const QString styles = QString::fromUtf8(zipEntry(path("book.xlsx"), "xl/styles.xml"));
    ASSERT_TRUE(cell.found());

    EXPECT_EQ(cell("C2"), "=1234.5") << "a quantity is a number, not text";
    // The cell keeps the raw 2.005, and only its number format rounds it for display.
    EXPECT_EQ(cell("D2"), "=2.005") << "full value kept, the format rounds";
    // Excel date serials count days from this base day, so the cell holds a plain day number.
    const int serial = int(QDate(1899, 12, 30).daysTo(QDate(2024, 5, 6)));
    EXPECT_EQ(cell("E2"), QString("=%1").arg(serial));
    // A code with leading zeros must stay text, or reading it back as a number would lose the
    // zeros.
    EXPECT_EQ(cell("A2"), "0012") << "code 0012 stays text";
    EXPECT_EQ(cell("B2"), QStringLiteral("螺丝, \"大\""));
    EXPECT_EQ(cell("A1"), QStringLiteral("原料编码"));
    EXPECT_EQ(cell("A4"), QStringLiteral("合  计"));
    EXPECT_FALSE(cell.texts().contains(QStringLiteral("隐藏")));
    EXPECT_EQ(cell("E3"), "(none)") << "an absent date is an empty cell";
    EXPECT_EQ(cell("C4"), "=1232.5") << "footer sum as a number";

    // The grid picture ",0.##;-,0.##" becomes the Excel form with "#,##0".
    EXPECT_TRUE(styles.contains("formatCode=\"#,##0.##;-#,##0.##\"")) << styles.toStdString();
    // -2 is whole, so its format drops the decimal part.
    EXPECT_TRUE(styles.contains("formatCode=\"#,##0;-#,##0\"")) << "-2 shows no trailing point";
    EXPECT_TRUE(styles.contains("formatCode=\"yyyy-mm-dd\""));
    EXPECT_EQ(leftovers(), QStringList{"book.xlsx"}) << "no temporary file stays behind";
}

// Only a text that is entirely a valid date or date-time becomes a date cell. Any other text stays
// text.
TEST_F(ExportTest, workbook_makes_dates_only_of_whole_date_texts)
{
    RowSet memos;
    memos.setFields({"F_Mem"});
    const QStringList texts{QStringLiteral("2024-05-06 到货"), QStringLiteral("1900-08-14 张三送货"),
                            QStringLiteral("2024-05-06"), QStringLiteral("2024-05-06 10:20:30"),
                            QStringLiteral("2024-05-06T08:15"), QStringLiteral("2024-05-06 25:00"),
                            QStringLiteral("2024-13-45")};
    for (const QString &t : texts)
        memos.appendRow({{"F_Mem", t}});
    DataGrid memoGrid;
    memoGrid.setRowSet(&memos);
    memoGrid.addColumn(GridColumn("F_Mem", QStringLiteral("备注"), 160));
    prompts.answerSave(path("memo.xlsx"), 1);
    prompts.answerMessages({MsgCancel});
    ASSERT_TRUE(ExportGrid(&memoGrid, QStringLiteral("备注"), 1));

    const SheetCells read(path("memo.xlsx"));
    auto cell = [&](int row) { return read(QStringLiteral("A%1").arg(row)); };
    const double day = QDate(1899, 12, 30).daysTo(QDate(2024, 5, 6));
    EXPECT_EQ(cell(2), QStringLiteral("2024-05-06 到货")) << "a remark that starts with a date stays whole text";
    EXPECT_EQ(cell(3), QStringLiteral("1900-08-14 张三送货")) << "and is not taken for an absent date";
    EXPECT_EQ(cell(4), "=" + QString::number(day));
    EXPECT_EQ(cell(5).left(1), "=");
    // The time is a fraction of a day: 10:20:30 is 37230 / 86400.
    EXPECT_NEAR(cell(5).mid(1).toDouble(), day + (10 * 3600 + 20 * 60 + 30) / 86400.0, 1e-9);
    // A 'T' separator with hours and minutes gives (8 × 60 + 15) / 1440.
    EXPECT_NEAR(cell(6).mid(1).toDouble(), day + (8 * 60 + 15) / 1440.0, 1e-9);
    // Hour 25 and month 13 are not valid, so these texts stay text.
    EXPECT_EQ(cell(7), QStringLiteral("2024-05-06 25:00"));
    EXPECT_EQ(cell(8), QStringLiteral("2024-13-45"));

    // The grid shows those texts whole too; only a whole absent date shows empty.
    EXPECT_EQ(formatDisplay(QStringLiteral("1900-08-14 张三送货")), QStringLiteral("1900-08-14 张三送货"));
    // Only a text that is a whole absent date shows as empty in the grid.
    EXPECT_EQ(formatDisplay(QStringLiteral("1900-08-14 00:00:00")), QString());
}

TEST(ExportFormat, excel_formats_follow_the_number_pictures)
{
    struct Case {
        const char *picture;
        double value;
        QString excel;
    } cases[] = {
        {",0.##;-,0.##", 1.5, "#,##0.##;-#,##0.##"},
        {",0.##;-,0.##", 3, "#,##0;-#,##0"},
        {"￥,0.00##;-￥,0.00##", 2, QStringLiteral("\"￥\"#,##0.00##;-\"￥\"#,##0.00##")},
        {"0.##", 7, "0"},
        {"0.", 7.4, "0"},
        {",0.", -7, "#,##0"},
        {",0.00", 0.1, "#,##0.00"},
        {"0.00;-0.00;\"零\"", 0, QStringLiteral("0.00;-0.00;\"零\"")},
        {"", 1.25, ""},
    };
    // Whole values drop optional '#' decimals, so ",0.##" on 3 gives "#,##0". Literal text such as
    // the currency sign is quoted. Extra sections are passed through, and an empty picture stays
    // empty.
    for (const auto &c : cases)
        EXPECT_EQ(excelNumberFormat(QString::fromUtf8(c.picture), c.value), c.excel) << c.picture << " " << c.value;
}

TEST(ExportFormat, extension_is_appended_only_when_the_name_does_not_end_in_it)
{
    struct Case {
        const char *file, *ext, *result;
    } cases[] = {
        {"/d/list", "txt", "/d/list.txt"},       {"/d/list.txt", "txt", "/d/list.txt"},
        {"/d/list.TXT", "txt", "/d/list.TXT"},   {"/d/list.Txt", "txt", "/d/list.Txt"},
        {"/d/list.csv", "txt", "/d/list.csv.txt"}, {"/d/book.XLSX", "xlsx", "/d/book.XLSX"},
        {"/d/book.xls", "xlsx", "/d/book.xls.xlsx"},
    };
    // The ending is compared without case. Any other ending gets the extension appended, so
    // "list.csv" becomes "list.csv.txt".
    for (const auto &c : cases)
        EXPECT_EQ(withExportExtension(c.file, c.ext), QString(c.result)) << c.file;
}

TEST_F(ExportTest, success_question_names_the_file_and_ok_opens_it)
{
    prompts.answerSave(path(QStringLiteral("清单.TXT")), 2);
    // Answering OK to the success question opens the written file.
    prompts.answerMessages({MsgOk});
    ASSERT_TRUE(ExportGrid(&grid, QStringLiteral("原材料资料列表"), 1));
    EXPECT_EQ(leftovers(), QStringList{QStringLiteral("清单.TXT")}) << "no second extension";
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].text, QStringLiteral("导出 “清单.TXT” 成功，打开该文件吗？"));
    EXPECT_EQ(prompts.shown[0].kind, MsgQuestion);
    ASSERT_EQ(prompts.openedUrls.size(), 1);
    EXPECT_EQ(prompts.openedUrls[0].toLocalFile(), QFileInfo(path(QStringLiteral("清单.TXT"))).absoluteFilePath());

    prompts.clear();
    // An empty name from the save dialog means the export was cancelled, so it returns false and
    // shows nothing.
    prompts.answerSave(QString(), 1); // the dialog cancelled
    EXPECT_FALSE(ExportGrid(&grid, QStringLiteral("原材料资料列表"), 1));
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(ExportTest, unwritable_target_shows_an_error_leaves_nothing_and_asks_nothing)
{
    // A folder that does not exist, and a "folder" that is a file: no write can succeed (even as root).
    QFile blocker(path("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A missing folder and a path through a regular file both fail, whatever the user running the
    // test.
    for (const QString &target : {path("missing/list"), path("blocker/list")}) {
        // These are xlsx, txt and csv, covering the workbook writer and two text writers.
        for (int filter : {1, 2, 5}) {
            prompts.clear();
            prompts.answerSave(target, filter);
            EXPECT_FALSE(ExportGrid(&grid, QStringLiteral("原材料资料列表"), 1));
            ASSERT_EQ(prompts.shown.size(), 1) << target.toStdString() << " " << filter;
            EXPECT_EQ(prompts.shown[0].kind, MsgError);
            EXPECT_TRUE(prompts.shown[0].text.startsWith(QStringLiteral("无法写入文件“"))) << prompts.shown[0].text.toStdString();
            EXPECT_TRUE(prompts.openedUrls.isEmpty());
        }
    }
    // No partial or temporary file may remain beside the blocker.
    EXPECT_EQ(leftovers(), QStringList{"blocker"});
}

TEST_F(ExportTest, replacing_an_existing_file_keeps_it_until_the_new_one_is_complete)
{
    QFile old(path("list.xlsx"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    ASSERT_TRUE(exportAs(path("list.xlsx"), 1));
    // "PK" is the start of a zip archive, which shows the workbook replaced the old bytes.
    EXPECT_TRUE(readBytes(path("list.xlsx")).startsWith("PK")) << "replaced by the workbook";
    EXPECT_EQ(leftovers(), QStringList{"list.xlsx"});
}

TEST(ExportLong, rows_written_in_chunks_read_back_whole_in_every_format)
{
    // Enough rows that each text format goes out in several chunks.
    constexpr int kRows = 6000;
    RowSet set;
    set.setFields({"F_GoodCode", "F_GoodName", "F_Amount"});
    QString expected = QStringLiteral("编码\t名称\t数量\r\n");
    for (int r = 0; r < kRows; ++r) {
        // Codes are padded to five digits, so row 0 is G00000.
        const QString code = QString("G%1").arg(r, 5, 10, QLatin1Char('0'));
        const QString name = QStringLiteral("六角螺栓 M%1, 镀锌 热浸 8.8 级 全螺纹").arg(r % 40);
        set.appendRow({{"F_GoodCode", code}, {"F_GoodName", name}, {"F_Amount", r + 0.5}});
        expected += code + '\t' + name + '\t' + QString::number(r + 0.5, 'f', 1) + "\r\n";
    }
    DataGrid grid;
    grid.setRowSet(&set);
    GridColumn code("F_GoodCode", QStringLiteral("编码"));
    code.footerKind = FooterKind::Text;
    code.footerValue = QStringLiteral("合计");
    grid.addColumn(code);
    grid.addColumn(GridColumn("F_GoodName", QStringLiteral("名称")));
    GridColumn amount("F_Amount", QStringLiteral("数量"));
    amount.displayFormat = QStringLiteral("0.0");
    amount.footerKind = FooterKind::Sum;
    amount.footerFormat = QStringLiteral("0.0");
    grid.addColumn(amount);
    // (0 + … + 5999) + 6000 × 0.5 = 17,997,000 + 3000 = 18,000,000.
    const double sum = kRows * (kRows - 1) / 2.0 + kRows * 0.5;
    expected += QStringLiteral("合计\t\t") + QString::number(sum, 'f', 1) + "\r\n";

    QTemporaryDir dir;
    // Builds the table from the grid and writes each format directly, with no dialog or prompt.
    ExportTable table = exportTableFromGrid(grid);
    table.name = QStringLiteral("长列表");
    for (ExportFormat f : {ExportFormat::Text, ExportFormat::Csv, ExportFormat::Html, ExportFormat::Rtf, ExportFormat::Xlsx})
        ASSERT_TRUE(writeExportFile(table, dir.filePath("long." + exportExtension(f)), f)) << exportExtension(f).toStdString();

    EXPECT_EQ(readText(dir.filePath("long.txt")), expected);
    const QByteArray csv = readBytes(dir.filePath("long.csv"));
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    const QList<QStringList> records = parseCsv(QString::fromUtf8(csv.mid(3)));
    // One header record, 6000 row records and one footer record.
    ASSERT_EQ(records.size(), kRows + 2);
    for (int r : {0, 2999, kRows - 1})
        EXPECT_EQ(records[r + 1], (QStringList{QString("G%1").arg(r, 5, 10, QLatin1Char('0')),
                                               QStringLiteral("六角螺栓 M%1, 镀锌 热浸 8.8 级 全螺纹").arg(r % 40), QString::number(r + 0.5, 'f', 1)}));
    const QString html = readText(dir.filePath("long.htm"));
    // Every row, the titles and the footer each open one <tr>.
    EXPECT_EQ(html.count("<tr>"), kRows + 2);
    EXPECT_TRUE(html.endsWith("</tfoot>\r\n</table>\r\n</body>\r\n</html>\r\n"));
    const QByteArray rtf = readBytes(dir.filePath("long.rtf"));
    EXPECT_EQ(rtf.count("\\row\r\n"), kRows + 2);
    EXPECT_TRUE(rtf.endsWith("\\pard\\par\r\n}\r\n"));

    const SheetCells book(dir.filePath("long.xlsx"));
    EXPECT_EQ(book("A1"), QStringLiteral("编码"));
    // Data row r is on sheet row r + 2, so the last row, 5999, is on sheet row 6001.
    EXPECT_EQ(book(QString("A%1").arg(kRows + 1)), QString("G%1").arg(kRows - 1, 5, 10, QLatin1Char('0')));
    EXPECT_EQ(book(QString("C%1").arg(kRows + 1)), QString("=%1").arg(kRows - 0.5));
    // The footer is on the row after the last data row.
    EXPECT_EQ(book.number(QString("C%1").arg(kRows + 2)), sum);
    // The five formats must leave exactly their five files.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).size(), 5)
        << "no temporary files stay behind";
}
