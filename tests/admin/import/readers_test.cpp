/*
 * Tests the readers behind openWorkbook and readSheet on each kind of input they accept or refuse.
 * The .xlsx inputs are written by the program's writeWorkbook and writeExportFile, by
 * libxlsxwriter, and part by part through libzip. The other inputs are a checked-in .xls file,
 * delimited text in several encodings, and damaged, encrypted or foreign files, each refused with
 * its own message. Each ReaderTest writes its files into its own QTemporaryDir. It opens them with
 * openWorkbook, whose book gives sheetNames and readSheet. Smaller tests check the encoding of the
 * .xls helper's answer, Excel serial dates, and how sheetFromRaw names headings.
 */
#include "admin/import/csvreader.h"
#include "admin/import/workbook.h"
#include "admin/import/xlsfile.h"
#include "data/export/gridexport.h"
#include "admin/import/workbookfiles.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>
#include <zip.h>

using namespace tarvik;
using namespace tarvik::admin;
using namespace tarvik::test;

namespace {

QString dataFile(const char *name)
{
    // Resolves a name in the folder that the TARVIK_ADMIN_TEST_DATA macro names.
    return QDir(QStringLiteral(TARVIK_ADMIN_TEST_DATA)).filePath(QString::fromLatin1(name));
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // True only when the file opened and every byte was written. An empty array writes an empty
    // file, which the empty-file case needs.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    // An unreadable file gives an empty array, which the callers' size checks then catch.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opens a file and reads one sheet; fails the test on any refusal.
SheetData readSheet(const QString &file, int index, QStringList *names = nullptr)
{
    // EXPECT rather than ASSERT, so a failure returns an empty SheetData and the caller's
    // row-count assertion stops the test.
    auto book = openWorkbook(file);
    EXPECT_TRUE(book.ok()) << book.message().toStdString() << " / " << book.error().detail.toStdString();
    if (!book)
        return {};
    if (names)
        *names = (*book)->sheetNames();
    auto sheet = (*book)->readSheet(index);
    EXPECT_TRUE(sheet.ok()) << sheet.message().toStdString() << " / " << sheet.error().detail.toStdString();
    return sheet ? *sheet : SheetData();
}

// A workbook package written part by part (as other programs write them): one sheet, and a
// shared string table when `sharedStrings` is not empty.
bool writePackage(const QString &file, const QByteArray &sheet, const QByteArray &sharedStrings = {})
{
    // The package holds only the workbook, its relationships, the sheet and, optionally, the
    // string table, with the single sheet named S at rId1.
    const QByteArray workbook =
        "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
        "<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    QByteArray rels =
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"worksheets/sheet1.xml\"/>";
    if (!sharedStrings.isEmpty())
        rels += "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                "sharedStrings\" Target=\"sharedStrings.xml\"/>";
    rels += "</Relationships>";
    int error = 0;
    // ZIP_TRUNCATE lets a test write the same name again, as the broken-XML loop does.
    zip_t *z = zip_open(file.toLocal8Bit().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z)
        return false;
    // libzip reads these buffers when zip_close runs, so workbook, rels and the caller's arrays
    // must live until then. freep 0 leaves them owned here.
    std::vector<std::pair<const char *, const QByteArray *>> parts{
        {"xl/workbook.xml", &workbook}, {"xl/_rels/workbook.xml.rels", &rels}, {"xl/worksheets/sheet1.xml", &sheet}};
    if (!sharedStrings.isEmpty())
        parts.push_back({"xl/sharedStrings.xml", &sharedStrings});
    for (const auto &[name, bytes] : parts)
        zip_file_add(z, name, zip_source_buffer(z, bytes->constData(), zip_uint64_t(bytes->size()), 0), ZIP_FL_ENC_UTF_8);
    return zip_close(z) == 0;
}

// The declaration ends in CRLF. The document-type case cuts at the first '<' after the start to
// drop this declaration.
const QByteArray kSheetStart = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                               "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
const QByteArray kSheetEnd = "</sheetData></worksheet>";

class ReaderTest : public ::testing::Test {
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

TEST_F(ReaderTest, xlsx_gives_shared_and_inline_strings_numbers_dates_booleans_and_skips_empty_cells_and_rows)
{
    // writeWorkbook's last argument chooses inline strings. Both spellings must read the same.
    for (bool inlineStrings : {false, true}) {
        SCOPED_TRACE(inlineStrings ? "inline strings" : "shared strings");
        const QString file = path(inlineStrings ? QStringLiteral("inline.xlsx") : QStringLiteral("shared.xlsx"));
        // Sheet row 4 is an empty row, and row 5 fills only its third cell.
        ASSERT_TRUE(writeWorkbook(
            file,
            {{QStringLiteral("原材料"),
              {{QStringLiteral("原料编码"), QStringLiteral("原料名称"), QStringLiteral("期初数量"), QStringLiteral("单价"),
                QStringLiteral("日期项一"), QStringLiteral("停用")},
               {QStringLiteral("YL0001"), QStringLiteral("圆钢 Φ20"), 1200.0, 4.6, QDate(2024, 3, 15), false},
               {QStringLiteral("YL0002"), QVariant(), 0.5, QVariant(), QVariant(), true},
               {},
               {QVariant(), QVariant(), 3.0}}},
             {QStringLiteral("说明"), {{QStringLiteral("备注")}, {QStringLiteral("第二张")}}}},
            inlineStrings));
        QStringList names;
        const SheetData sheet = readSheet(file, 0, &names);
        EXPECT_EQ(names, QStringList({QStringLiteral("原材料"), QStringLiteral("说明")}));
        EXPECT_EQ(sheet.headings, QStringList({QStringLiteral("原料编码"), QStringLiteral("原料名称"), QStringLiteral("期初数量"),
                                               QStringLiteral("单价"), QStringLiteral("日期项一"), QStringLiteral("停用")}));
        // The empty row is gone, leaving three data rows.
        ASSERT_EQ(sheet.rows.size(), 3);
        EXPECT_EQ(sheet.rows[0], QStringList({QStringLiteral("YL0001"), QStringLiteral("圆钢 Φ20"), QStringLiteral("1200"),
                                              QStringLiteral("4.6"), QStringLiteral("2024-03-15"), QStringLiteral("FALSE")}));
        EXPECT_EQ(sheet.rows[1], QStringList({QStringLiteral("YL0002"), QString(), QStringLiteral("0.5"), QString(), QString(),
                                              QStringLiteral("TRUE")}));
        // Leading empty cells are kept as null strings, but the row stops at its last filled cell
        // instead of being padded to six headings.
        EXPECT_EQ(sheet.rows[2], QStringList({QString(), QString(), QStringLiteral("3")}));
        EXPECT_EQ(sheet.rowNumbers, QList<int>({2, 3, 5})) << "rows keep the numbers the sheet shows";

        // The second sheet is read from the same file by index.
        const SheetData second = readSheet(file, 1);
        EXPECT_EQ(second.headings, QStringList{QStringLiteral("备注")});
        EXPECT_EQ(second.rows, QList<QStringList>{QStringList{QStringLiteral("第二张")}});
    }
}

TEST_F(ReaderTest, xlsx_reads_rich_text_formula_results_and_tells_dates_by_their_number_format)
{
    const QString file = path(QStringLiteral("formats.xlsx"));
    // Written with libxlsxwriter so the cells carry real number formats, a rich string and a
    // cached formula result.
    lxw_workbook *wb = workbook_new(file.toLocal8Bit().constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Sheet1");
    lxw_format *bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format *chineseDate = workbook_add_format(wb);
    // Quoted literal text sits between the date tokens, yet the cell must still read as a date.
    format_set_num_format(chineseDate, "yyyy\"年\"m\"月\"d\"日\"");
    lxw_format *time = workbook_add_format(wb);
    format_set_num_format(time, "hh:mm");
    lxw_format *percent = workbook_add_format(wb);
    format_set_num_format(percent, "0.00%");
    lxw_format *money = workbook_add_format(wb);
    // Expected to read as 1234.5, so this format is not taken as a date even though [Red] contains
    // a d.
    format_set_num_format(money, "[Red]#,##0.00 \"元\"");
    lxw_format *dateTime = workbook_add_format(wb);
    format_set_num_format_index(dateTime, 22); // built-in "m/d/yy h:mm"
    const char *headings[] = {"名称", "合计", "日期", "时间", "比例", "金额", "时刻"};
    for (int c = 0; c < 7; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), headings[c], nullptr);
    lxw_rich_string_tuple plain{nullptr, const_cast<char *>("冷轧")};
    lxw_rich_string_tuple strong{bold, const_cast<char *>("钢板")};
    lxw_rich_string_tuple *rich[] = {&plain, &strong, nullptr};
    // The two runs, one bold, must read as one joined text.
    worksheet_write_rich_string(ws, 1, 0, rich, nullptr);
    // The reader gives the cached result 5, not the formula text.
    worksheet_write_formula_num(ws, 1, 1, "=2+3", nullptr, 5);
    lxw_datetime day{2023, 3, 15, 0, 0, 0};
    worksheet_write_datetime(ws, 1, 2, &day, chineseDate);
    // Half a day under hh:mm reads as the time 12:00:00.
    worksheet_write_number(ws, 1, 3, 0.5, time);
    // A percent format is no date, so 0.25 stays a plain number.
    worksheet_write_number(ws, 1, 4, 0.25, percent);
    worksheet_write_number(ws, 1, 5, 1234.5, money);
    lxw_datetime moment{2024, 1, 2, 8, 30, 0};
    worksheet_write_datetime(ws, 1, 6, &moment, dateTime);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);

    const SheetData sheet = readSheet(file, 0);
    ASSERT_EQ(sheet.rows.size(), 1);
    EXPECT_EQ(sheet.rows[0], QStringList({QStringLiteral("冷轧钢板"), QStringLiteral("5"), QStringLiteral("2023-03-15"),
                                          QStringLiteral("12:00:00"), QStringLiteral("0.25"), QStringLiteral("1234.5"),
                                          QStringLiteral("2024-01-02 08:30:00")}));
}

TEST_F(ReaderTest, a_grid_exported_by_the_program_reads_back_as_it_was_shown)
{
    ExportTable table;
    table.titles = {QStringLiteral("原料编码"), QStringLiteral("数量"), QStringLiteral("日期")};
    table.rowCount = 2;
    // Each cell gives a shown text, a value and a format string. The expected texts are the shown
    // ones: r = 1 gives YL2, 2.5 and 2024-05-02.
    table.row = [](int r) {
        return QList<ExportCell>{{QStringLiteral("YL%1").arg(r + 1), QStringLiteral("YL%1").arg(r + 1), {}},
                                 {QString::number(r + 1.5), r + 1.5, QStringLiteral("0.##")},
                                 {QStringLiteral("2024-05-0%1").arg(r + 1), QDate(2024, 5, r + 1), {}}};
    };
    table.name = QStringLiteral("导出");
    const QString file = path(QStringLiteral("export.xlsx"));
    ASSERT_TRUE(writeExportFile(table, file, ExportFormat::Xlsx).ok());
    const SheetData sheet = readSheet(file, 0);
    EXPECT_EQ(sheet.headings, table.titles);
    ASSERT_EQ(sheet.rows.size(), 2);
    EXPECT_EQ(sheet.rows[0], QStringList({QStringLiteral("YL1"), QStringLiteral("1.5"), QStringLiteral("2024-05-01")}));
    EXPECT_EQ(sheet.rows[1], QStringList({QStringLiteral("YL2"), QStringLiteral("2.5"), QStringLiteral("2024-05-02")}));
}

TEST_F(ReaderTest, xls_written_by_another_program_is_read_through_freexl)
{
    QStringList names;
    // The file's first sheet; names must list both sheets in order.
    const SheetData sheet = readSheet(dataFile("materials.xls"), 0, &names);
    EXPECT_EQ(names, QStringList({QStringLiteral("原材料"), QStringLiteral("说明")}));
    EXPECT_EQ(sheet.headings, QStringList({QStringLiteral("原料编码"), QStringLiteral("原料名称"), QStringLiteral("规格"),
                                           QStringLiteral("单位"), QStringLiteral("期初数量"), QStringLiteral("单价"),
                                           QStringLiteral("日期项一")}));
    ASSERT_EQ(sheet.rows.size(), 3);
    EXPECT_EQ(sheet.rows[0], QStringList({QStringLiteral("XL001"), QStringLiteral("圆钢"), QStringLiteral("Q235 Φ20"),
                                          QStringLiteral("公斤"), QStringLiteral("1200"), QStringLiteral("4.6"),
                                          QStringLiteral("2024-03-15")}));
    // Six cells against seven headings: the empty date at the end is not kept, while the empty 规格
    // and 期初数量 read as null strings.
    EXPECT_EQ(sheet.rows[2], QStringList({QStringLiteral("XL003"), QStringLiteral("六角螺栓"), QString(), QStringLiteral("个"),
                                          QString(), QStringLiteral("0.12")}));
    // value(0) gives an empty list when no row was read, so a missing row fails the comparison
    // instead of indexing out of range.
    EXPECT_EQ(readSheet(dataFile("materials.xls"), 1).rows.value(0), QStringList{QStringLiteral("第二张工作表")});
}

TEST_F(ReaderTest, delimited_text_in_utf8_gbk_and_utf16_with_commas_tabs_and_quotes)
{
    const QStringList twoRows[] = {{QStringLiteral("编码"), QStringLiteral("名称")}, {QStringLiteral("A1"), QStringLiteral("圆钢")}};
    struct Case {
        const char *what;
        QByteArray bytes;
        QList<QStringList> rows; // headings first
    } cases[] = {
        {"UTF-8 with a byte-order mark, commas, quoted cells",
         QByteArray("\xEF\xBB\xBF") + QStringLiteral("编码,名称,备注\r\nA1,\"圆钢, Φ20\",\"说\"\"明\"\"\r\n第二行\"\r\n").toUtf8(),
         {{QStringLiteral("编码"), QStringLiteral("名称"), QStringLiteral("备注")},
          {QStringLiteral("A1"), QStringLiteral("圆钢, Φ20"), QStringLiteral("说\"明\"\r\n第二行")}}},
        {"UTF-8 without a mark, tabs", QStringLiteral("编码\t名称\nA1\t圆钢\n").toUtf8(), {twoRows[0], twoRows[1]}},
        {"GBK, as Chinese Excel saves CSV", QByteArray("\xB1\xE0\xC2\xEB,\xC3\xFB\xB3\xC6\r\nA1,\xD4\xB2\xB8\xD6\r\n"),
         {twoRows[0], twoRows[1]}},
        {"UTF-16 with a mark, tabs (Excel's Unicode text)",
         QByteArray("\xFF\xFE")
             + QByteArray(reinterpret_cast<const char *>(QStringLiteral("编码\t名称\r\nA1\t圆钢\r\n").utf16()),
                          QStringLiteral("编码\t名称\r\nA1\t圆钢\r\n").size() * 2),
         {twoRows[0], twoRows[1]}},
        {"semicolons named by Excel's sep= line", QStringLiteral("sep=;\r\n编码;名称\r\nA1;圆钢\r\n").toUtf8(),
         {twoRows[0], twoRows[1]}},
        {"no line break at the end, blank lines between", QStringLiteral("编码,名称\n\n\nA1,圆钢").toUtf8(),
         {twoRows[0], twoRows[1]}},
    };
    // Numbers the files text1.csv, text2.csv and on; each file's single sheet takes its base name.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = path(QStringLiteral("text%1.csv").arg(++n));
        ASSERT_TRUE(writeBytes(file, c.bytes));
        QStringList names;
        const SheetData sheet = readSheet(file, 0, &names);
        EXPECT_EQ(names, QStringList{QStringLiteral("text%1").arg(n)}) << "one sheet named after the file";
        EXPECT_EQ(sheet.headings, c.rows[0]);
        // The rows after the first, which is the headings.
        EXPECT_EQ(sheet.rows, c.rows.mid(1));
    }
}

// Where the data of a stored zip entry begins (its local header is the first place its name occurs).
qsizetype entryData(const QByteArray &zip, const QByteArray &name)
{
    // A zip local header is 30 fixed bytes. The result is -1 when the name is missing or no
    // local-header signature stands 30 bytes before it.
    const qsizetype at = zip.indexOf(name) - 30;
    if (at < 0 || !zip.mid(at, 4).startsWith("PK\x03\x04"))
        return -1;
    const auto u16 = [&](qsizetype i) { return int(uchar(zip[i])) | int(uchar(zip[i + 1])) << 8; };
    // The 16-bit little-endian values at offsets 26 and 28 are the name and extra-field lengths.
    // For xl/worksheets/sheet1.xml (24 bytes) with no extra field, the data starts 54 bytes after
    // the header.
    return at + 30 + u16(at + 26) + u16(at + 28);
}

TEST_F(ReaderTest, files_that_are_no_readable_spreadsheet_are_refused_with_a_message_that_says_why)
{
    const QString good = path(QStringLiteral("good.xlsx"));
    QList<QVariantList> rows{{QStringLiteral("编码"), QStringLiteral("名称")}};
    // 300 rows make the sheet's data long enough that bytes 40 to 55 lie well inside it.
    for (int i = 0; i < 300; ++i)
        rows << QVariantList{QStringLiteral("YL%1").arg(i), QStringLiteral("名称%1").arg(i)};
    ASSERT_TRUE(writeWorkbook(good, {{QStringLiteral("Sheet1"), rows}}));
    const QByteArray workbook = readBytes(good);

    QByteArray brokenEntry = workbook;
    const qsizetype data = entryData(brokenEntry, "xl/worksheets/sheet1.xml");
    ASSERT_GT(data, 0);
    // Inverts 16 data bytes while the zip's directory stays whole, so the file opens and only
    // reading the sheet fails.
    for (int i = 0; i < 16; ++i)
        brokenEntry[data + 40 + i] = char(~brokenEntry[data + 40 + i]);

    const QByteArray xls = readBytes(dataFile("materials.xls"));
    // Guarantees that the 600-byte and half-size cuts below are both shorter than the file.
    ASSERT_GT(xls.size(), 1200);

    QByteArray noise(4096, '\0');
    // A fixed seed gives the same noise on every run.
    QRandomGenerator random(7);
    for (char &b : noise)
        b = char(random.bounded(256));

    // A compound document that holds an Office package encrypted with an opening password.
    QByteArray encrypted("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    encrypted += QByteArray(1024, '\0');
    // A 16-character stream name in UTF-16 little-endian, 32 bytes, between blocks of zero bytes.
    encrypted += QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
    encrypted += QByteArray(1024, '\0');

    struct Case {
        const char *name;
        QByteArray bytes;
        std::function<QString(const QString &)> message;
        bool whenReading = false; // the file opens; its sheet is refused
    } cases[] = {
        {"empty.xlsx", QByteArray(), emptyFileMessage},
        {"noise.xls", noise, notASpreadsheetMessage},
        {"webpage.xls", QStringLiteral("<html><body><table><tr><td>编码</td></tr></table></body></html>").toUtf8(),
         [](const QString &f) { return QStringLiteral("文件“%1”是网页（HTML/XML）格式，不是Excel工作簿！请在Excel中打开后另存为"
                                                      ".xlsx文件再导入。").arg(QFileInfo(f).fileName()); }},
        {"truncated.xlsx", workbook.left(workbook.size() / 2), damagedMessage},
        {"header-only.xlsx", workbook.left(30), damagedMessage},
        {"broken-entry.xlsx", brokenEntry, damagedMessage, true},
        {"encrypted.xlsx", encrypted, encryptedMessage},
        {"blank.csv", QByteArray("  \r\n\r\n,,\r\n"), emptyFileMessage},
        {"truncated.xls", xls.left(xls.size() / 2), damagedMessage},
        {"header-only.xls", xls.left(600), damagedMessage},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name));
        ASSERT_TRUE(writeBytes(file, c.bytes));
        auto book = openWorkbook(file);
        if (c.whenReading) {
            ASSERT_TRUE(book.ok()) << book.message().toStdString();
            auto sheet = (*book)->readSheet(0);
            ASSERT_FALSE(sheet.ok());
            EXPECT_EQ(sheet.message(), c.message(file)) << sheet.error().detail.toStdString();
        } else {
            ASSERT_FALSE(book.ok());
            EXPECT_EQ(book.message(), c.message(file)) << book.error().detail.toStdString();
        }
    }

    // A zip package that is no workbook (a .docx, an archive).
    const QString archive = path(QStringLiteral("archive.xlsx"));
    int error = 0;
    zip_t *z = zip_open(archive.toLocal8Bit().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    // A valid zip whose only entry is a text file: it has no workbook parts, so it is refused as
    // no spreadsheet rather than as damaged.
    const char text[] = "hello";
    zip_file_add(z, "hello.txt", zip_source_buffer(z, text, 5, 0), ZIP_FL_ENC_UTF_8);
    ASSERT_EQ(zip_close(z), 0);
    auto book = openWorkbook(archive);
    ASSERT_FALSE(book.ok());
    EXPECT_EQ(book.message(), notASpreadsheetMessage(archive));
}

// Number cells as other writers spell them: whatever the spelling, the text is the one the
// number is shown as (kept as it is only when that is already the same text).
TEST_F(ReaderTest, xlsx_number_cells_read_as_their_numbers_whatever_the_spelling)
{
    struct Case {
        const char *stored, *read;
    };
    // The expected texts match %g with 15 significant digits: 1234567890123456 becomes
    // 1.23456789012346e+15, 0.00001 becomes 1e-05, and the long spelling of the double nearest 0.1
    // reads 0.1.
    const Case cases[] = {
        {"12.5", "12.5"}, {"-3", "-3"},     {"1.50", "1.5"},   {"007", "7"},      {"-0", "0"},
        {"0.5", "0.5"},   {"0.00001", "1e-05"}, {" 4 ", "4"},  {"1E3", "1000"},   {"2.", "2"},
        {"123456789012345", "123456789012345"}, {"1234567890123456", "1.23456789012346e+15"},
        {"12345678901.2345", "12345678901.2345"}, {"0.1000000000000000055511151231257827", "0.1"},
    };
    QByteArray cells;
    int column = 0;
    // One cell per case in row 1, columns A, B, C and on. Fourteen cases fit in single letters,
    // and as the only row, the cells all become headings.
    for (const Case &c : cases)
        cells += "<c r=\"" + QByteArray(1, char('A' + column++)) + "1\"><v>" + c.stored + "</v></c>";
    const QString file = path(QStringLiteral("spellings.xlsx"));
    ASSERT_TRUE(writePackage(file, kSheetStart + "<row r=\"1\">" + cells + "</row>" + kSheetEnd));

    auto book = openWorkbook(file);
    ASSERT_TRUE(book.ok()) << book.message().toStdString();
    auto read = (*book)->readSheet(0);
    ASSERT_TRUE(read.ok()) << read.error().detail.toStdString();
    ASSERT_EQ(read->headings.size(), qsizetype(std::size(cases)));
    for (qsizetype i = 0; i < read->headings.size(); ++i)
        EXPECT_EQ(read->headings[i], QString::fromLatin1(cases[i].read)) << cases[i].stored;
}

// Sheets and string tables as writers other than Excel spell their XML: namespace prefixes on
// every element, entities and character references, CDATA, comments, line ends inside texts,
// attributes in single quotes, a string table in UTF-16.
TEST_F(ReaderTest, xlsx_parts_read_the_same_however_their_xml_is_spelled)
{
    // Shared-string indexes 0, 1 written with blanks around it, and 2. C1 is inline CDATA whose <
    // and & are plain text.
    const QByteArray sheet =
        "<?xml version='1.0' encoding='UTF-8'?><!-- written by hand -->"
        "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><x:sheetData>"
        "<x:row r='1'><x:c r='A1' t='s'><x:v>0</x:v></x:c><x:c r='B1' t='s'><x:v> 1 </x:v></x:c>"
        "<x:c r='C1' t=\"inlineStr\"><x:is><x:t><![CDATA[<规格> & 型号]]></x:t></x:is></x:c></x:row>\r\n"
        "<x:row r='2'><!-- a note --><x:c r='A2' t='str'><x:v>A&amp;B &lt;1&gt; &#x4E2D;&#25991;</x:v></x:c>"
        "<x:c r='B2' t='s'><x:v>2</x:v></x:c><x:c r='C2' t='inlineStr'><x:is><x:r><x:t>行一\r\n行二</x:t></x:r></x:is></x:c>"
        "</x:row><x:row r='3'/></x:sheetData></x:worksheet>";
    // The rPh run is phonetic text and is not part of 冷轧钢板 below.
    const QString strings = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "uniqueCount=\"3\"><si><t>编码</t></si><si><t xml:space=\"preserve\">名称 &quot;甲&quot;</t></si>"
        "<si><r><t>冷轧</t></r><r><rPr><b/></rPr><t>钢板</t></r><rPh><t>ガン</t></rPh></si></sst>");
    // An FF FE mark and then host-order code units, matching the UTF-16 declaration.
    QByteArray utf16("\xFF\xFE", 2);
    utf16 += QByteArray(reinterpret_cast<const char *>(strings.utf16()), strings.size() * 2);
    const QString file = path(QStringLiteral("spelled.xlsx"));
    ASSERT_TRUE(writePackage(file, sheet, utf16));
    const SheetData read = readSheet(file, 0);
    // Row 1 gives the headings; row 3 is an empty self-closing row and is dropped, leaving one
    // data row.
    EXPECT_EQ(read.headings, QStringList({QStringLiteral("编码"), QStringLiteral("名称 \"甲\""), QStringLiteral("<规格> & 型号")}));
    ASSERT_EQ(read.rows.size(), 1);
    // The entities and the hexadecimal and decimal character references in A2 are resolved, and a
    // CRLF inside a text reads as LF.
    EXPECT_EQ(read.rows[0], QStringList({QStringLiteral("A&B <1> 中文"), QStringLiteral("冷轧钢板"), QStringLiteral("行一\n行二")}));
}

// A sheet whose XML is broken is refused as damaged (never read in part): each case breaks a
// well-formed sheet in one place.
TEST_F(ReaderTest, xlsx_sheets_with_broken_xml_are_refused_as_damaged)
{
    // One heading row and one numeric row. Only the whole case must read, and it gives the single
    // row 1.
    const QByteArray good = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>编码</t></is></c></row>"
                            "<row r=\"2\"><c r=\"A2\"><v>1</v></c></row>";
    struct Case {
        const char *what;
        QByteArray sheet;
    } cases[] = {
        {"whole", kSheetStart + good + kSheetEnd},
        {"end tags crossed", kSheetStart + "<row r=\"1\"><c r=\"A1\"><v>1</c></v></row>" + kSheetEnd},
        {"an unknown entity", kSheetStart + "<row r=\"1\"><c r=\"A1\" t=\"str\"><v>&nbsp;</v></c></row>" + kSheetEnd},
        {"an entity without its end", kSheetStart + "<row r=\"1\"><c r=\"A1\" t=\"str\"><v>a &amp b</v></c></row>" + kSheetEnd},
        {"a character reference to nothing", kSheetStart + "<row r=\"1\"><c r=\"A1\" t=\"str\"><v>&#0;</v></c></row>" + kSheetEnd},
        {"an attribute without quotes", kSheetStart + "<row r=1><c r=\"A1\"><v>1</v></c></row>" + kSheetEnd},
        {"a document type", "<!DOCTYPE worksheet [<!ENTITY a \"aaaa\">]>" + kSheetStart.mid(kSheetStart.indexOf('<', 1)) + good + kSheetEnd},
        {"cut short", kSheetStart + good},
        {"cut inside a tag", kSheetStart + "<row r=\"1\"><c r=\"A"},
        {"text after the end", kSheetStart + good + kSheetEnd + "junk"},
        {"a second document", kSheetStart + good + kSheetEnd + "<worksheet/>"},
        {"an element inside a value", kSheetStart + "<row r=\"1\"><c r=\"A1\"><v>1<b/></v></c></row>" + kSheetEnd},
        {"empty", QByteArray()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The same name each time; writePackage truncates the old file.
        const QString file = path(QStringLiteral("broken.xlsx"));
        ASSERT_TRUE(writePackage(file, c.sheet));
        auto book = openWorkbook(file);
        ASSERT_TRUE(book.ok()) << book.message().toStdString();
        auto sheet = (*book)->readSheet(0);
        // The whole sheet is the control case that must read.
        if (QByteArrayView(c.what) == "whole") {
            ASSERT_TRUE(sheet.ok()) << sheet.error().detail.toStdString();
            EXPECT_EQ(sheet->rows, QList<QStringList>{QStringList{QStringLiteral("1")}});
            continue;
        }
        ASSERT_FALSE(sheet.ok());
        EXPECT_EQ(sheet.message(), damagedMessage(file)) << sheet.error().detail.toStdString();
    }
}

// The .xls helper's answer: a helper that stopped half way (it crashed, or was stopped) left an
// answer without its end, which must never pass for a workbook with fewer rows.
TEST(XlsHelperAnswer, only_a_whole_answer_is_taken)
{
    // Two sheet names, the second sheet empty, and row numbers 1 and 3 that skip a row, which must
    // survive the round trip.
    XlsOutcome sent;
    sent.ok = true;
    sent.book.names = {QStringLiteral("原材料"), QStringLiteral("说明")};
    RawSheet first;
    first.rows = {{QStringLiteral("原料编码"), QStringLiteral("原料名称")}, {QStringLiteral("XL001"), QStringLiteral("圆钢")}};
    first.rowNumbers = {1, 3};
    sent.book.sheets = {first, RawSheet()};
    const QByteArray whole = encodeXlsOutcome(sent);

    XlsOutcome got;
    ASSERT_TRUE(decodeXlsOutcome(whole, got));
    EXPECT_TRUE(got.ok);
    EXPECT_EQ(got.book.names, sent.book.names);
    ASSERT_EQ(got.book.sheets.size(), 2);
    EXPECT_EQ(got.book.sheets[0].rows, first.rows);
    EXPECT_EQ(got.book.sheets[0].rowNumbers, first.rowNumbers);
    // Every strict prefix, the empty one included, must fail to decode, so a cut-off answer can
    // never read as a smaller workbook.
    for (qsizetype cut = 0; cut < whole.size(); ++cut) {
        XlsOutcome partial;
        EXPECT_FALSE(decodeXlsOutcome(whole.left(cut), partial)) << cut;
    }

    XlsOutcome refusal;
    refusal.message = encryptedMessage(QStringLiteral("a.xls"));
    // got is reset before decoding so nothing from the earlier answer remains; a refusal comes
    // back with ok false and its message.
    ASSERT_TRUE(decodeXlsOutcome(encodeXlsOutcome(refusal), got = XlsOutcome()));
    EXPECT_FALSE(got.ok);
    EXPECT_EQ(got.message, refusal.message);
}

TEST_F(ReaderTest, a_workbook_whose_parts_are_encrypted_in_the_zip_is_told_so)
{
    const QString file = path(QStringLiteral("zip-password.xlsx"));
    ASSERT_TRUE(writeWorkbook(file, {{QStringLiteral("Sheet1"), {{QStringLiteral("编码")}, {QStringLiteral("A1")}}}}));
    int error = 0;
    // Opened without flags so the existing entries are changed in place.
    zip_t *z = zip_open(file.toLocal8Bit().constData(), 0, &error);
    ASSERT_NE(z, nullptr);
    const zip_int64_t entries = zip_get_num_entries(z, 0);
    bool supported = true;
    // Stops at the first entry that libzip will not encrypt.
    for (zip_int64_t i = 0; i < entries && supported; ++i)
        supported = zip_file_set_encryption(z, zip_uint64_t(i), ZIP_EM_AES_256, "secret") == 0;
    if (!supported) {
        // zip_discard closes without writing, leaving the file as written before the skip.
        zip_discard(z);
        GTEST_SKIP() << "this libzip cannot write encrypted entries";
    }
    ASSERT_EQ(zip_close(z), 0);
    auto book = openWorkbook(file);
    ASSERT_FALSE(book.ok());
    // Encrypted zip entries get the same message as the encrypted compound document above.
    EXPECT_EQ(book.message(), encryptedMessage(file));
}

TEST(ExcelSerial, serial_numbers_read_as_the_dates_and_times_excel_shows)
{
    struct Case {
        double serial;
        bool date1904;
        const char *text;
    } cases[] = {
        {45000, false, "2023-03-15"},       {1, false, "1900-01-01"},         {59, false, "1900-02-28"},
        {61, false, "1900-03-01"},          {45000.5, false, "2023-03-15 12:00:00"},
        {0.25, false, "06:00:00"},          {0, true, "1904-01-01"},          {2958465, false, "9999-12-31"},
        {2958466, false, ""},               {-1, false, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(excelSerialText(c.serial, c.date1904), QString::fromLatin1(c.text)) << c.serial;
}

TEST(SheetHeadings, empty_and_repeated_headings_get_names_and_wider_rows_get_columns)
{
    RawSheet raw;
    // The first, empty row is skipped, so sheet row 2 gives the headings.
    raw.rows = {{}, {QStringLiteral("名称"), QString(), QStringLiteral("名称"), QStringLiteral(" 规格 ")},
                {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")}};
    raw.rowNumbers = {1, 2, 3};
    const SheetData sheet = sheetFromRaw(QStringLiteral("S"), raw);
    // An empty heading becomes F plus its 1-based column (F2), a repeat gets (2) appended, blanks
    // are trimmed, and the wider data row adds column F5.
    EXPECT_EQ(sheet.headings, QStringList({QStringLiteral("名称"), QStringLiteral("F2"), QStringLiteral("名称(2)"),
                                           QStringLiteral("规格"), QStringLiteral("F5")}));
    // Only sheet row 3 is data.
    EXPECT_EQ(sheet.rowNumbers, QList<int>{3});
}

} // namespace
