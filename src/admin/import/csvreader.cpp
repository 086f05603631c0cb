/*
 * Reads a delimited-text file into a workbook of one sheet. openDelimitedText refuses a file over
 * the byte limit before reading it. decodeSpreadsheetText picks the encoding from a byte-order
 * mark, or else tries UTF-8 and then GB18030. looksLikeMarkup refuses web pages, and
 * splitDelimitedText cuts the text into rows of cells, noting the line each row starts on.
 * sheetFromRaw builds the sheet, which TextWorkbook hands out as its only sheet. The row limit
 * kMaxSheetRows is checked while splitting and again afterwards, so a file that reaches it is
 * refused rather than cut short.
 */
#include "admin/import/csvreader.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <iconv.h>

#include <cerrno>

namespace tarvik::admin {

namespace {

// GB18030 (a superset of GBK and GB2312) through the C library's iconv; nullopt on a byte
// sequence that is no GB18030 text.
std::optional<QString> decodeGb18030(const QByteArray &bytes)
{
    // When the C library cannot convert from GB18030, the bytes are treated as undecodable, as
    // invalid text would be.
    iconv_t cd = iconv_open("UTF-16LE", "GB18030");
    if (cd == iconv_t(-1))
        return std::nullopt;
    QByteArray out;
    out.resize(bytes.size() * 2 + 16); // a GB18030 character of n bytes takes at most 2n bytes as UTF-16
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char *outPtr = out.data();
    size_t outLeft = size_t(out.size());
    // One call must consume the whole input. An invalid sequence, or an incomplete one at the end
    // that leaves `inLeft` above zero, gives nullopt.
    const size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (r == size_t(-1) || inLeft != 0)
        return std::nullopt;
    const qsizetype written = out.size() - qsizetype(outLeft);
    return QString(reinterpret_cast<const QChar *>(out.constData()), written / 2);
}

bool looksLikeMarkup(const QString &text)
{
    // Only the first 512 characters are checked, trimmed and lower-cased, so leading blanks and
    // letter case do not hide a page.
    const QString start = text.left(512).trimmed().toLower();
    return start.startsWith(QLatin1String("<!doctype")) || start.startsWith(QLatin1String("<html"))
        || start.startsWith(QLatin1String("<?xml")) || start.startsWith(QLatin1String("<table"));
}

// The separator of the first line (outside quotes): tab, comma or semicolon, whichever occurs
// most, tabs first on a tie (Excel's text export); a comma when the line has none of them.
QChar guessSeparator(const QString &text)
{
    // A quote flips the quoted state, so a doubled quote inside a quoted cell leaves it unchanged.
    // In `"a,b",c` only the last comma counts, which gives ','. For `a\tb,c` the tab ties with the
    // comma and wins.
    int tabs = 0, commas = 0, semicolons = 0;
    bool quoted = false;
    for (QChar c : text) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && (c == QLatin1Char('\n') || c == QLatin1Char('\r')))
            break;
        else if (!quoted && c == QLatin1Char('\t'))
            ++tabs;
        else if (!quoted && c == QLatin1Char(','))
            ++commas;
        else if (!quoted && c == QLatin1Char(';'))
            ++semicolons;
    }
    if (tabs > 0 && tabs >= commas && tabs >= semicolons)
        return QLatin1Char('\t');
    if (semicolons > commas)
        return QLatin1Char(';');
    return QLatin1Char(',');
}

// Holds the sheet parsed at opening; readSheet returns it for index 0 and refuses any other index.
class TextWorkbook : public Workbook {
public:
    TextWorkbook(QString name, SheetData sheet) : m_name(std::move(name)), m_sheet(std::move(sheet)) {}
    QStringList sheetNames() const override { return {m_name}; }
    Result<SheetData> readSheet(int index) override
    {
        if (index != 0)
            return makeError(QStringLiteral("文本文件只有一个工作表！"));
        return m_sheet;
    }

private:
    QString m_name;
    SheetData m_sheet;
};

} // namespace

Result<QString> decodeSpreadsheetText(const QByteArray &bytes, const QString &file)
{
    // A NUL in the decoded text is treated as damage, the same as an invalid sequence.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        QString text = utf8.decode(bytes.mid(3));
        if (utf8.hasError() || text.contains(QChar(0)))
            return makeError(damagedMessage(file), QStringLiteral("invalid UTF-8 after a byte-order mark"));
        return text;
    }
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        // UTF-16 text is made of two-byte units, so an odd byte count after the mark cannot be
        // whole.
        if (bytes.size() % 2 != 0)
            return makeError(damagedMessage(file), QStringLiteral("UTF-16 text of an odd length"));
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                             QStringConverter::Flag::Stateless);
        QString text = utf16.decode(bytes.mid(2));
        if (utf16.hasError() || text.contains(QChar(0)))
            return makeError(damagedMessage(file), QStringLiteral("invalid UTF-16"));
        return text;
    }
    // Text holds no NUL; binary files (pictures, programs, damaged workbooks) nearly always do.
    if (bytes.contains('\0'))
        return makeError(notASpreadsheetMessage(file));
    // Plain ASCII is valid UTF-8 and ends here. Any invalid sequence anywhere sends the whole text
    // to GB18030.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    if (auto gb = decodeGb18030(bytes))
        return *gb;
    return makeError(notASpreadsheetMessage(file), QStringLiteral("neither UTF-8 nor GB18030 text"));
}

RawSheet splitDelimitedText(const QString &input)
{
    QString text = input;
    QChar separator;
    // Excel's hint line "sep=;" names the separator.
    if (text.startsWith(QLatin1String("sep="), Qt::CaseInsensitive) && text.size() > 4
        && (text.size() == 5 || text[5] == QLatin1Char('\r') || text[5] == QLatin1Char('\n'))) {
        // Whatever character follows "sep=" becomes the separator, but only when that line holds
        // nothing else; "sep=;\r\na;b" gives ';' and leaves "a;b".
        separator = text[4];
        qsizetype lineEnd = 5;
        // Every line break after the hint goes too, blank lines included, so the first row starts
        // at the next non-empty line.
        while (lineEnd < text.size() && (text[lineEnd] == QLatin1Char('\r') || text[lineEnd] == QLatin1Char('\n')))
            ++lineEnd;
        text.remove(0, lineEnd);
    } else {
        separator = guessSeparator(text);
    }

    RawSheet raw;
    QStringList row;
    QString cell;
    bool quoted = false;
    bool cellStarted = false;
    int line = 1;
    int rowLine = 1;
    auto endRow = [&] {
        row << cell;
        raw.rows << row;
        raw.rowNumbers << rowLine;
        row.clear();
        cell.clear();
        cellStarted = false;
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        // Inside quotes, a doubled quote adds one quote and a single quote ends the quoting while
        // the cell goes on, so `"ab"c` gives abc.
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                    cell += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == QLatin1Char('\n'))
                    ++line;
                cell += c;
            }
        } else if (c == separator) {
            row << cell;
            cell.clear();
            cellStarted = false;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR LF counts as one break, and a lone CR or LF also ends the row.
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            endRow();
            rowLine = ++line;
        } else if (c == QLatin1Char('"') && !cellStarted) {
            quoted = true;
            cellStarted = true;
        } else {
            cell += c;
            cellStarted = true;
        }
        // Stops as soon as the limit is reached; openDelimitedText takes a full count as "too
        // large".
        if (raw.rows.size() >= kMaxSheetRows)
            break;
    }
    // Keeps a last row that has no line break after it, including an unclosed quoted cell; text
    // that ends with a line break adds no empty row.
    if (!cell.isEmpty() || !row.isEmpty() || quoted)
        endRow();
    return raw;
}

Result<std::unique_ptr<Workbook>> openDelimitedText(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return makeError(QStringLiteral("无法打开文件“%1”！").arg(QFileInfo(file).fileName()), f.errorString());
    // The size is checked before readAll, so an oversized file is never loaded.
    if (f.size() > kMaxPartBytes)
        return makeError(tooLargeMessage(file));
    const QByteArray bytes = f.readAll();
    auto text = decodeSpreadsheetText(bytes, file);
    if (!text)
        return text.error();
    // Runs after decoding, so a page saved in any of the accepted encodings is recognised.
    if (looksLikeMarkup(*text))
        return makeError(QStringLiteral("文件“%1”是网页（HTML/XML）格式，不是Excel工作簿！请在Excel中打开后另存为"
                                        ".xlsx文件再导入。")
                             .arg(QFileInfo(file).fileName()));
    const QString name = QFileInfo(file).completeBaseName();
    RawSheet raw = splitDelimitedText(*text);
    if (raw.rows.size() >= kMaxSheetRows)
        return makeError(tooLargeMessage(file));
    SheetData sheet = sheetFromRaw(name, std::move(raw));
    // Refused when sheetFromRaw gives an empty sheet.
    if (sheet.isEmpty())
        return makeError(emptyFileMessage(file));
    return std::unique_ptr<Workbook>(std::make_unique<TextWorkbook>(name, std::move(sheet)));
}

} // namespace tarvik::admin
