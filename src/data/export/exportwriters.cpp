/*
 * Writes an export table to a file in one of five forms. The tab, CSV, HTML and RTF forms pass
 * each line from forEachLine to a per-format writer that appends to a ChunkedTextFile, which
 * writes UTF-8 in chunks into a QSaveFile. The xlsx form is built by libxlsxwriter in
 * constant-memory mode in a temporary file in the target folder, which is then renamed over the
 * target. Both paths ask for rows one at a time through t.row and check t.rowFailure as they go. A
 * read or write failure drops the partial output, so the target file is only replaced by a
 * complete export.
 */
#include "data/export/exportwriters.h"

#include "data/export/excelformat.h"
#include "data/grid/displayformat.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

namespace tarvik {

namespace {

// Used when the output cannot be opened or put in place; the detail carries the system's own error
// text.
Error cannotWrite(const QString &file, const QString &detail)
{
    return Error{QStringLiteral("无法写入文件“") + QDir::toNativeSeparators(file)
                     + QStringLiteral("”，请检查该文件夹是否存在并允许写入，以及该文件是否正被其他程序使用！"),
                 detail};
}

// Used once writing has begun and a write, commit or workbook close fails.
Error writeFailed(const QString &file, const QString &detail)
{
    return Error{QStringLiteral("导出文件“") + QDir::toNativeSeparators(file)
                     + QStringLiteral("”失败，请检查磁盘空间和写入权限！"),
                 detail};
}

// Lets the HTML writer open the page, table body or footer section, and lets the RTF writer make
// the title row bold and centred.
enum class LineKind { Titles, Row, Footer };

QStringList textsOf(const QList<ExportCell> &cells)
{
    QStringList line;
    line.reserve(cells.size());
    for (const auto &cell : cells)
        line << cell.text;
    return line;
}

// An empty text means no failure; a table with no rowFailure callback never fails.
QString rowsFailed(const ExportTable &t)
{
    return t.rowFailure ? t.rowFailure() : QString();
}

Error readFailed(const QString &detail)
{
    return makeError(QStringLiteral("读取要导出的数据失败，请检查数据连接... "), detail);
}

// Every line of the table as texts: titles, rows (made one at a time), footer.
// Stops when `fn` returns false or the rows failed (or were given up).
template <typename Fn>
void forEachLine(const ExportTable &t, Fn fn)
{
    // Titles are passed as given; rows and footer are first reduced to their display texts.
    if (!fn(t.titles, LineKind::Titles))
        return;
    // The row is handed to fn before rowsFailed is asked, so a row read from a failed cursor may
    // already be in the text; callers then drop the whole output.
    for (int r = 0; r < t.rowCount; ++r)
        if (!fn(textsOf(t.row(r)), LineKind::Row) || !rowsFailed(t).isEmpty())
            return;
    // The result of the last call is not needed, since nothing follows the footer.
    if (!t.footer.isEmpty())
        fn(textsOf(t.footer), LineKind::Footer);
}

// Centre is tested first, so it wins when both flags are set; no flag at all gives "left". rtfLine
// uses the first letter ("c", "r", "l") to build \qc, \qr and \ql.
QString alignName(Qt::Alignment a)
{
    if (a & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (a & Qt::AlignRight)
        return QStringLiteral("right");
    return QStringLiteral("left");
}

QString rtfEscape(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : text) {
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += QLatin1Char('\\');
            out += c;
        } else if (u == '\n') {
            out += QStringLiteral("\\line ");
        } else if (u == '\t') {
            out += QStringLiteral("\\tab ");
        } else if (u == '\r') {
            // A CR is dropped because the LF of a CR LF pair already gives the \line, so a CRLF
            // break makes one break, not two.
            continue;
        } else if (u < 0x80) {
            out += c;
        } else {
            // RTF takes a signed 16-bit code unit; a surrogate pair becomes two escapes.
            out += QStringLiteral("\\u") + QString::number(qint16(u)) + QLatin1Char('?');
        }
    }
    return out;
}

} // namespace

namespace {

// A text file written a chunk at a time: the text gathered is turned into UTF-8
// and written whenever it passes the chunk size. The bytes go to a temporary
// file that replaces the target only on finish(); a failure drops it.
class ChunkedTextFile {
public:
    // QSaveFile writes to its own temporary file and replaces the target only on commit().
    explicit ChunkedTextFile(const QString &file) : m_file(file), m_out(file) {}

    Result<void> open(bool byteOrderMark)
    {
        if (!m_out.open(QIODevice::WriteOnly))
            return cannotWrite(m_file, m_out.errorString());
        // The slack past kChunk lets one more line be appended after the threshold without a new
        // allocation in the usual case.
        m_text.reserve(kChunk + 4096);
        if (byteOrderMark)
            write(QByteArrayLiteral("\xEF\xBB\xBF"));
        return {};
    }
    QString &text() { return m_text; }
    // Writes what was gathered once it is a chunk; false after a failed write.
    bool flushSome()
    {
        if (m_text.size() >= kChunk)
            flush();
        return m_error.isEmpty();
    }
    // After an earlier write error, cancelWriting keeps commit from replacing the target.
    Result<void> finish()
    {
        flush();
        if (!m_error.isEmpty()) {
            m_out.cancelWriting();
            return writeFailed(m_file, m_error);
        }
        if (!m_out.commit())
            return writeFailed(m_file, m_out.errorString());
        return {};
    }

private:
    // Counted in UTF-16 code units of m_text, not in bytes.
    static constexpr qsizetype kChunk = 256 * 1024; // characters

    void flush()
    {
        // Once an error is recorded, further text is thrown away instead of written.
        if (m_error.isEmpty() && !m_text.isEmpty())
            write(m_text.toUtf8());
        m_text.resize(0); // keeps the capacity
    }
    void write(const QByteArray &bytes)
    {
        // A short write counts as a failure. Only the first error text is kept, because later
        // writes are skipped.
        if (m_error.isEmpty() && m_out.write(bytes) != bytes.size())
            m_error = m_out.errorString();
    }

    QString m_file;
    QSaveFile m_out;
    QString m_text;
    QString m_error;
};

// Only the part just appended (from `from` on) is scanned, so the tab separators already in `out`
// are left alone; a cell "a<TAB>b" comes out as "a b".
void tabLine(QString &out, const QStringList &line)
{
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (i > 0)
            out += QLatin1Char('\t');
        const qsizetype from = out.size();
        out += line[i];
        for (qsizetype k = from; k < out.size(); ++k) {
            const QChar c = out.at(k);
            if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
                out[k] = QLatin1Char(' ');
        }
    }
    out += QStringLiteral("\r\n");
}

// A cell is quoted when it holds a comma, a quote, CR, LF, or a leading or trailing blank; inner
// quotes are doubled. For example, 1,5 becomes "1,5" and a"b becomes "a""b".
void csvLine(QString &out, const QStringList &line)
{
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (i > 0)
            out += QLatin1Char(',');
        const QString &s = line[i];
        const bool quote = s.contains(QLatin1Char(',')) || s.contains(QLatin1Char('"')) || s.contains(QLatin1Char('\n'))
            || s.contains(QLatin1Char('\r')) || s.startsWith(QLatin1Char(' ')) || s.endsWith(QLatin1Char(' '));
        if (quote) {
            QString q = s;
            q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            out += QLatin1Char('"') + q + QLatin1Char('"');
        } else {
            out += s;
        }
    }
    out += QStringLiteral("\r\n");
}

// Built when the title line arrives. white-space: pre keeps the blanks and line breaks inside
// cells.
QString htmlHead(const ExportTable &t)
{
    QString out = QStringLiteral("<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title>")
        + t.name.toHtmlEscaped() + QStringLiteral("</title>\r\n<style>\r\n")
        + QStringLiteral("table { border-collapse: collapse; font-family: \"SimSun\", \"Noto Sans CJK SC\", sans-serif; font-size: 10pt; }\r\n")
        + QStringLiteral("th, td { border: 1px solid #808080; padding: 2px 4px; white-space: pre; }\r\n")
        + QStringLiteral("th { background: #e0e0e0; text-align: center; }\r\n")
        + QStringLiteral("tfoot td { font-weight: bold; }\r\n</style>\r\n</head>\r\n<body>\r\n<table>\r\n<thead>\r\n<tr>");
    for (const QString &title : t.titles)
        out += QStringLiteral("<th>") + title.toHtmlEscaped() + QStringLiteral("</th>");
    out += QStringLiteral("</tr>\r\n</thead>\r\n<tbody>\r\n");
    return out;
}

// The title line uses t.titles, which is the list forEachLine passes, so `line` is not needed
// there.
void htmlLine(QString &out, const ExportTable &t, const QStringList &line, LineKind kind)
{
    if (kind == LineKind::Titles) {
        out += htmlHead(t);
        return;
    }
    // The footer closes the body and opens tfoot. htmlTail must test the same footer emptiness as
    // forEachLine to close the section that is actually open.
    if (kind == LineKind::Footer)
        out += QStringLiteral("</tbody>\r\n<tfoot>\r\n");
    out += QStringLiteral("<tr>");
    // A column with no alignment entry gets an empty alignment, and so "left".
    for (qsizetype c = 0; c < line.size(); ++c)
        out += QStringLiteral("<td style=\"text-align: ") + alignName(t.alignments.value(c)) + QStringLiteral("\">")
            + line[c].toHtmlEscaped() + QStringLiteral("</td>");
    out += QStringLiteral("</tr>\r\n");
}

QString htmlTail(const ExportTable &t)
{
    return (t.footer.isEmpty() ? QStringLiteral("</tbody>\r\n") : QStringLiteral("</tfoot>\r\n"))
        + QStringLiteral("</table>\r\n</body>\r\n</html>\r\n");
}

// Column edges in twips: 15 twips to a pixel at 96 dpi.
QString rtfRowHead(const ExportTable &t)
{
    // Built once and repeated before every row. Each column has a minimum of 20 px and defaults to
    // 80 px. For example, widths 100, 10 and none give edges of 1500, 1800 and 3000 twips.
    QString rowHead = QStringLiteral("\\trowd\\trgaph57\\trleft0");
    int edge = 0;
    for (int c = 0; c < t.titles.size(); ++c) {
        edge += std::max(t.widths.value(c, 80), 20) * 15;
        rowHead += QStringLiteral("\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10"
                                  "\\clbrdrr\\brdrs\\brdrw10\\cellx")
            + QString::number(edge);
    }
    return rowHead + QStringLiteral("\r\n");
}

// Titles are centred and bold; other rows take each column's alignment from alignName.
void rtfLine(QString &out, const ExportTable &t, const QString &rowHead, const QStringList &texts, bool header)
{
    out += rowHead;
    for (int c = 0; c < texts.size(); ++c) {
        const QString align = header ? QStringLiteral("\\qc") : QStringLiteral("\\q") + alignName(t.alignments.value(c)).left(1);
        out += QStringLiteral("\\pard\\intbl") + align + (header ? QStringLiteral("\\b ") : QStringLiteral(" "))
            + rtfEscape(texts[c]) + (header ? QStringLiteral("\\b0") : QString()) + QStringLiteral("\\cell\r\n");
    }
    out += QStringLiteral("\\row\r\n");
}

} // namespace

Result<void> writeTextExport(const ExportTable &t, const QString &file, ExportFormat format)
{
    ChunkedTextFile out(file);
    // Only CSV gets a byte-order mark.
    if (auto r = out.open(format == ExportFormat::Csv); !r)
        return r;
    QString &text = out.text();
    const QString rowHead = format == ExportFormat::Rtf ? rtfRowHead(t) : QString();
    if (format == ExportFormat::Rtf)
        text += QStringLiteral("{\\rtf1\\ansi\\ansicpg936\\deff0\\uc1"
                               "{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\r\n\\f0\\fs20\r\n");
    forEachLine(t, [&](const QStringList &line, LineKind kind) {
        switch (format) {
        case ExportFormat::Csv:
            csvLine(text, line);
            break;
        case ExportFormat::Html:
            htmlLine(text, t, line, kind);
            break;
        case ExportFormat::Rtf:
            rtfLine(text, t, rowHead, line, kind == LineKind::Titles);
            break;
        // Text and Xlsx both get tab-separated lines here.
        case ExportFormat::Text:
        case ExportFormat::Xlsx:
            tabLine(text, line);
            break;
        }
        // False after a failed write, which ends the line loop early; finish() then reports the
        // failure.
        return out.flushSome();
    });
    // The closing text is added even after a failure; it is simply never committed.
    if (format == ExportFormat::Html)
        text += htmlTail(t);
    else if (format == ExportFormat::Rtf)
        text += QStringLiteral("\\pard\\par\r\n}\r\n");
    // Checked before finish(), so an unfinished read is never committed over the target.
    if (const QString failed = rowsFailed(t); !failed.isEmpty())
        return readFailed(failed); // the temporary file is dropped
    return out.finish();
}

namespace {

// Excel's limits per worksheet: rows per sheet and characters per cell.
constexpr int kExcelMaxRows = 1048576;
constexpr int kExcelMaxText = 32767;

// Removes the characters Excel refuses in sheet names, trims blanks, drops a leading apostrophe
// and cuts the name to 31 UTF-16 units. For example, "Sales [A]/B" becomes "Sales AB". An empty
// result falls back to "Sheet1".
QString sheetName(const QString &name)
{
    QString s;
    for (QChar c : name)
        if (!QStringLiteral("[]:*?/\\").contains(c))
            s += c;
    s = s.trimmed();
    if (s.startsWith(QLatin1Char('\'')))
        s.remove(0, 1);
    s.truncate(31);
    return s.isEmpty() ? QStringLiteral("Sheet1") : s;
}

// Owns one libxlsxwriter workbook, which is ended by either close() or discard(). It caches one
// format per combination of number format, alignment and boldness.
class Workbook {
public:
    explicit Workbook(const QString &path)
    {
        // Constant memory: each row goes to a temporary file once the next one is
        // started, and strings are written in the cells instead of a shared table,
        // so a long grid costs no more than one row.
        const QByteArray name = QFile::encodeName(path);
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        m_wb = workbook_new_opt(name.constData(), &options);
    }
    ~Workbook() { discard(); } // only on an error path
    // Frees what was built without writing it (closing would first write every row).
    void discard()
    {
        if (m_wb)
            lxw_workbook_free(m_wb);
        m_wb = nullptr;
    }
    lxw_workbook *get() const { return m_wb; }
    lxw_error close()
    {
        // The pointer is cleared even when closing fails, so the destructor never frees it a
        // second time.
        lxw_error e = workbook_close(m_wb);
        m_wb = nullptr;
        return e;
    }

    lxw_format *format(const QString &numFormat, Qt::Alignment align, bool bold)
    {
        // The 0x1f separator keeps the number format and the alignment number from running
        // together. For example, ",0.00" with right alignment (2) and bold gives ",0.00<US>2b".
        const QString key = numFormat + QLatin1Char('\x1f') + QString::number(int(align)) + (bold ? QStringLiteral("b") : QString());
        auto it = m_formats.find(key);
        if (it != m_formats.end())
            return it->second;
        lxw_format *f = workbook_add_format(m_wb);
        if (!numFormat.isEmpty())
            format_set_num_format(f, numFormat.toUtf8().constData());
        // Same order of tests as alignName, so all forms agree on mixed flags.
        if (align & Qt::AlignHCenter)
            format_set_align(f, LXW_ALIGN_CENTER);
        else if (align & Qt::AlignRight)
            format_set_align(f, LXW_ALIGN_RIGHT);
        else
            format_set_align(f, LXW_ALIGN_LEFT);
        if (bold)
            format_set_bold(f);
        m_formats.emplace(key, f);
        return f;
    }

private:
    lxw_workbook *m_wb = nullptr;
    std::map<QString, lxw_format *> m_formats;
};

QString lxwMessage(lxw_error e)
{
    return QString::fromUtf8(lxw_strerror(e));
}

// The date (and time) a cell shows, when it shows one.
bool cellDate(const ExportCell &cell, lxw_datetime &out)
{
    // A cell with no display text is written as nothing, so it needs no date.
    if (cell.text.isEmpty() || !isDateValue(cell.value))
        return false;
    QDateTime dt;
    if (cell.value.metaType().id() == QMetaType::QDate)
        dt = QDateTime(cell.value.toDate(), QTime(0, 0));
    else if (cell.value.metaType().id() == QMetaType::QDateTime)
        dt = cell.value.toDateTime();
    else {
        // Whole date or date-time text only (isDateValue): "yyyy-MM-dd[ hh:mm[:ss[.zzz]]]".
        const QString s = cell.value.toString();
        // Text of 11 characters or fewer means midnight. Otherwise up to 12 characters after the
        // blank ("hh:mm:ss.zzz") are read as an ISO time.
        const QTime time = s.size() > 11 ? QTime::fromString(s.mid(11).left(12), Qt::ISODateWithMs) : QTime(0, 0);
        if (!time.isValid())
            return false; // "2024-05-06 25:00" is no time: the text goes as text
        dt = QDateTime(QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd")), time);
    }
    if (!dt.date().isValid())
        return false;
    // A date-time value with no valid time falls back to midnight.
    if (!dt.time().isValid())
        dt.setTime(QTime(0, 0));
    // Milliseconds become a fraction of a second; 12 s 500 ms gives 12.5.
    out = {dt.date().year(), dt.date().month(), dt.date().day(), dt.time().hour(), dt.time().minute(),
           dt.time().second() + dt.time().msec() / 1000.0};
    return true;
}

// Checks run in order: an empty text writes nothing, a non-null number is written with the format
// excelNumberFormat derives from the cell's picture, and a date is written as a date. Anything
// else is written as text, cut to Excel's cell limit.
lxw_error writeCell(Workbook &wb, lxw_worksheet *ws, int row, int col, const ExportCell &cell, Qt::Alignment align,
                    bool bold)
{
    if (cell.text.isEmpty())
        return LXW_NO_ERROR;
    if (isNumericValue(cell.value) && !cell.value.isNull()) {
        const double v = cell.value.toDouble();
        return worksheet_write_number(ws, lxw_row_t(row), lxw_col_t(col), v,
                                      wb.format(excelNumberFormat(cell.picture, v), align, bold));
    }
    lxw_datetime dt;
    if (cellDate(cell, dt)) {
        // A value at exact midnight is shown as a date only.
        const bool withTime = dt.hour || dt.min || dt.sec != 0.0;
        return worksheet_write_datetime(ws, lxw_row_t(row), lxw_col_t(col), &dt,
                                        wb.format(withTime ? QStringLiteral("yyyy-mm-dd hh:mm:ss")
                                                           : QStringLiteral("yyyy-mm-dd"),
                                                  align, bold));
    }
    // The cut counts UTF-16 units before the conversion to UTF-8.
    const QByteArray text = cell.text.left(kExcelMaxText).toUtf8();
    return worksheet_write_string(ws, lxw_row_t(row), lxw_col_t(col), text.constData(), wb.format({}, align, bold));
}

} // namespace

Result<void> writeXlsx(const ExportTable &t, const QString &file)
{
    // One title line, every row, and the footer if there is one. For example, 1048575 rows with a
    // footer make 1048577 lines and are refused before any file is made.
    const int lines = 1 + t.rowCount + (t.footer.isEmpty() ? 0 : 1);
    if (lines > kExcelMaxRows)
        return makeError(QStringLiteral("数据共有 ") + QString::number(t.rowCount)
                             + QStringLiteral(" 行，超过了 Excel 工作表的行数上限，请改用文本或 CSV 格式导出！"),
                         QString());

    const QFileInfo target(file);
    // The temporary file lives in the target folder so the final rename stays on one file system.
    QTemporaryFile tmp(target.absoluteDir().filePath(QStringLiteral(".~") + target.fileName() + QStringLiteral(".XXXXXX")));
    if (!tmp.open())
        return cannotWrite(file, tmp.errorString());
    const QString tmpPath = tmp.fileName();
    // It is closed so libxlsxwriter can write the path by name. Auto-removal stays on, so every
    // early return deletes it.
    tmp.close();

    lxw_error err = LXW_NO_ERROR;
    {
        // Scoped so the workbook is closed or freed before the rename.
        Workbook wb(tmpPath);
        if (!wb.get())
            return cannotWrite(file, QStringLiteral("workbook_new failed"));
        lxw_worksheet *ws = workbook_add_worksheet(wb.get(), sheetName(t.name).toUtf8().constData());
        // When the cleaned name is refused, libxlsxwriter picks its own default name.
        if (!ws)
            ws = workbook_add_worksheet(wb.get(), nullptr);
        for (int c = 0; c < t.titles.size(); ++c) {
            // Pixels are divided by 7 to approximate Excel's character units, with a 24 px
            // minimum; 80 px gives about 11.4.
            worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), std::max(t.widths.value(c, 80), 24) / 7.0, nullptr);
            if (!err)
                err = worksheet_write_string(ws, 0, lxw_col_t(c), t.titles[c].left(kExcelMaxText).toUtf8().constData(),
                                             wb.format({}, Qt::AlignHCenter, true));
        }
        worksheet_freeze_panes(ws, 1, 0);
        int row = 1;
        // Both the write error and the read failure are checked before each row, so reading stops
        // at the first problem.
        for (int r = 0; r < t.rowCount && !err && rowsFailed(t).isEmpty(); ++r) {
            const QList<ExportCell> line = t.row(r);
            for (int c = 0; c < line.size() && !err; ++c)
                err = writeCell(wb, ws, row, c, line[c], t.alignments.value(c), false);
            ++row;
        }
        for (int c = 0; c < t.footer.size() && !err; ++c)
            err = writeCell(wb, ws, row, c, t.footer[c], t.alignments.value(c), true);
        // On this return the Workbook destructor frees the unwritten book and tmp removes its
        // file.
        if (err)
            return writeFailed(file, lxwMessage(err)); // the workbook and the temporary file are dropped
        if (const QString failed = rowsFailed(t); !failed.isEmpty()) {
            wb.discard();
            QFile::remove(tmpPath);
            return readFailed(failed);
        }
        err = wb.close();
    }
    if (err) {
        QFile::remove(tmpPath);
        return writeFailed(file, lxwMessage(err));
    }
    // QTemporaryFile creates the file readable by its owner only, so the usual read rights are
    // given before it becomes the export.
    QFile::setPermissions(tmpPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // If the rename fails, the system's error text becomes the detail and the temporary file is
    // removed.
    if (std::rename(QFile::encodeName(tmpPath).constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        const QString detail = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(tmpPath);
        return cannotWrite(file, detail);
    }
    return {};
}

} // namespace tarvik
