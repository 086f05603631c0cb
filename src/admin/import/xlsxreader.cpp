/*
 * Reads .xlsx workbooks straight from the zip package through libzip. openXlsxWorkbook opens the
 * package with consistency checks, and load() follows the package relationships to the workbook
 * part, collects the worksheet names and parts, and then fills the shared strings and date styles
 * that every later readSheet depends on. readSheet streams one worksheet part through XmlScanner,
 * places each cell's text at its column in a RawSheet row, and hands the result to sheetFromRaw.
 * Every part is read through a ZipPartDevice, and partError turns its size limit or read error, or
 * the parser's error, into a too-large or damaged refusal.
 */
#include "admin/import/xlsxreader.h"

#include "admin/import/xmlscan.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QUrl>
#include <QVector>
#include <QXmlStreamReader>

#include <zip.h>

#include <algorithm>

namespace tarvik::admin {

namespace {

// One part of the package as a sequential device: the XML reader pulls it through
// libzip a block at a time. A read error (a broken entry, a wrong checksum) or a part
// larger than the limit ends the stream and is remembered.
class ZipPartDevice : public QIODevice {
public:
    // Takes over the libzip file handle, closed in the destructor; opened unbuffered so each read
    // goes straight to zip_fread.
    explicit ZipPartDevice(zip_file_t *file) : m_file(file) { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
    ~ZipPartDevice() override { zip_fclose(m_file); }

    bool isSequential() const override { return true; }
    bool failed() const { return m_failed; }
    bool tooLarge() const { return m_tooLarge; }
    QString failure() const { return m_failure; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // After a failure every read returns -1; after the end of the entry it returns 0 without
        // calling libzip again.
        if (m_failed || m_done)
            return m_failed ? -1 : 0;
        // Once kMaxPartBytes bytes have been handed out, the next read fails and flags tooLarge
        // instead of reading on.
        if (m_total >= kMaxPartBytes) {
            m_failed = m_tooLarge = true;
            m_failure = QStringLiteral("part larger than %1 bytes").arg(kMaxPartBytes);
            return -1;
        }
        // The request is cut to what is left below the limit: with 100 bytes left and maxSize
        // 4096, only 100 are asked for.
        const zip_int64_t n = zip_fread(m_file, data, zip_uint64_t(std::min(maxSize, kMaxPartBytes - m_total)));
        if (n < 0) {
            m_failed = true;
            // The error text comes from the file handle, not the archive.
            m_failure = QString::fromLocal8Bit(zip_error_strerror(zip_file_get_error(m_file)));
            return -1;
        }
        // zip_fread giving 0 marks the end of the entry.
        if (n == 0)
            m_done = true;
        m_total += n;
        return n;
    }
    // The device is read-only; writes always fail.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    zip_file_t *m_file;
    qint64 m_total = 0;
    bool m_done = false;
    bool m_failed = false;
    bool m_tooLarge = false;
    QString m_failure;
};

struct Relationship {
    QString type;   // the last segment of the type URI: "worksheet", "sharedStrings", ...
    QString target; // the part's name in the package
};

// "a/b/worksheet" gives "worksheet"; with no slash lastIndexOf gives -1 and the whole text is
// returned.
QString lastSegment(QStringView uri)
{
    const qsizetype slash = uri.lastIndexOf(QLatin1Char('/'));
    return uri.mid(slash + 1).toString();
}

// A relationship's target as a part name: relative to the folder of the part that names it,
// or from the package root when it starts with a slash.
QString resolvePart(const QString &folder, const QString &target)
{
    // Targets may be percent-encoded, so "my%20sheet.xml" is matched as "my sheet.xml".
    const QString decoded = QUrl::fromPercentEncoding(target.toUtf8());
    const QString path = decoded.startsWith(QLatin1Char('/')) ? decoded : folder + QLatin1Char('/') + decoded;
    QStringList parts;
    // Empty segments are skipped, so a leading or doubled slash vanishes; ".." drops the segment
    // before it. Folder "xl" with "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml"; folder
    // "xl/worksheets" with "../styles.xml" gives "xl/styles.xml".
    for (const QString &segment : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (segment == QLatin1String(".."))
            parts.removeLast();
        else if (segment != QLatin1String("."))
            parts << segment;
    }
    return parts.join(QLatin1Char('/'));
}

// "xl/workbook.xml" gives "xl"; a part at the package root gives an empty folder.
QString folderOf(const QString &part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash);
}

// A relationship id attribute ("r:id"), whatever prefix the file gives its namespace.
QString relationshipId(const QXmlStreamAttributes &attributes)
{
    // Any attribute named id with some prefix counts, so an unprefixed id is ignored.
    for (const QXmlStreamAttribute &a : attributes)
        if (a.name() == u"id" && !a.prefix().isEmpty())
            return a.value().toString();
    return QString();
}

// Number formats that show a date or a time: the built-in ones (14-22, 45-47, and the
// East Asian ones Chinese Excel uses, 27-36 and 50-58), and formats of the file's own whose
// picture has a year, month, day, hour or second outside quoted text and brackets.
bool isBuiltInDateFormat(int id)
{
    // Ids outside these ranges count as dates only through a format of the file's own, looked up
    // in readStyles first.
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

bool isDatePicture(const QString &code)
{
    QString picture;
    // Builds the picture from the first section only, dropping quoted text, the character after a
    // backslash, underscore or asterisk, and bracketed parts.
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == QLatin1Char(';'))
            break; // the first section is the one of positive numbers
        if (c == QLatin1Char('"')) {
            const qsizetype end = code.indexOf(QLatin1Char('"'), i + 1);
            if (end < 0)
                break;
            i = end;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            ++i;
        } else if (c == QLatin1Char('[')) {
            const qsizetype end = code.indexOf(QLatin1Char(']'), i + 1);
            if (end < 0)
                break;
            const QString inner = code.mid(i + 1, end - i - 1).toLower();
            // Elapsed hours, minutes, seconds are a time; colours, conditions and locales are not.
            if (!inner.isEmpty() && inner.count(inner[0]) == inner.size()
                && (inner[0] == QLatin1Char('h') || inner[0] == QLatin1Char('m') || inner[0] == QLatin1Char('s')))
                picture += QLatin1Char('h');
            i = end;
        } else {
            picture += c.toLower();
        }
    }
    // Any y, d, h, s or m left makes it a date, so "yyyy-mm-dd" and "hh:mm" count while "0.00",
    // "General" and "[Red]0" do not.
    for (QChar c : picture)
        if (c == QLatin1Char('y') || c == QLatin1Char('d') || c == QLatin1Char('h') || c == QLatin1Char('s')
            || c == QLatin1Char('m'))
            return true;
    return false;
}

// "B12" -> column 1 (from 0), row 12. False for anything else or beyond Excel's sheet.
bool parseCellReference(QByteArrayView ref, int &column, int &row)
{
    // Letters are read without regard to case (the & ~0x20), at most three. "AB7": A gives 1, B
    // gives 1*26+2 = 28, so column 27 and row 7.
    qsizetype i = 0;
    int col = 0;
    while (i < ref.size() && ((ref[i] >= 'A' && ref[i] <= 'Z') || (ref[i] >= 'a' && ref[i] <= 'z'))) {
        if (i >= 3)
            return false;
        col = col * 26 + ((ref[i] & ~0x20) - 'A' + 1);
        ++i;
    }
    if (i == 0 || col > kMaxSheetColumns)
        return false;
    bool ok = false;
    // toInt over the rest refuses trailing characters, and the row must lie from 1 to
    // kMaxSheetRows.
    const int r = ref.sliced(i).toInt(&ok);
    if (!ok || r < 1 || r > kMaxSheetRows)
        return false;
    column = col - 1;
    row = r;
    return true;
}

// A number as numberText() would write it back: an optional minus, an integer part without
// leading zeros, an optional fraction not ending in 0, at most 15 digits in all (what the
// writers of workbooks put in nearly every number cell). Such a text is kept as it is, without
// the round trip through a double.
bool isPlainNumberText(QByteArrayView v)
{
    // "123.45" and "0" pass; "007", "1.50", "0.5", "-0", "1e5" and a sixteen-digit number do not
    // and go through the double in cellText.
    qsizetype i = 0;
    if (i < v.size() && v[i] == '-')
        ++i;
    const qsizetype intStart = i;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9')
        ++i;
    const qsizetype intDigits = i - intStart;
    if (intDigits == 0 || (intDigits > 1 && v[intStart] == '0'))
        return false;
    qsizetype fracDigits = 0;
    if (i < v.size() && v[i] == '.') {
        ++i;
        const qsizetype fracStart = i;
        while (i < v.size() && v[i] >= '0' && v[i] <= '9')
            ++i;
        fracDigits = i - fracStart;
        // "0.x" is left to the double ("0.00001" comes back with an exponent).
        if (fracDigits == 0 || v[i - 1] == '0' || (intDigits == 1 && v[intStart] == '0'))
            return false;
    }
    // "-0" is written "0".
    return i == v.size() && intDigits + fracDigits <= 15 && !(intStart > 0 && v[intStart] == '0');
}

// The text of a string item (<si> or <is>) as UTF-8: its <t> texts, of rich-text runs too,
// without the phonetic guides (<rPh>) that East Asian files add for pronunciation.
bool readStringItem(XmlScanner &xml, QByteArray &text)
{
    // Every <t>, directly under the item or inside an <r> run, is read into the same buffer, which
    // callers clear beforehand; any other child, such as <rPh>, is skipped whole.
    if (xml.isEmptyElement())
        return true;
    for (;;) {
        const XmlScanner::Token token = xml.next();
        if (token == XmlScanner::EndElement)
            return true;
        if (token == XmlScanner::Characters)
            continue;
        // Anything but a start, an end or characters inside the item means the scan has broken.
        if (token != XmlScanner::StartElement)
            return false;
        if (xml.name() == "t") {
            if (!xml.readElementText(text))
                return false;
        } else if (xml.name() == "r" && !xml.isEmptyElement()) {
            for (;;) {
                const XmlScanner::Token inner = xml.next();
                if (inner == XmlScanner::EndElement)
                    break;
                if (inner == XmlScanner::Characters)
                    continue;
                if (inner != XmlScanner::StartElement)
                    return false;
                if (!(xml.name() == "t" ? xml.readElementText(text) : xml.skipElement()))
                    return false;
            }
        } else if (!xml.skipElement()) {
            return false;
        }
    }
}

// Reads a part through the scanner, a block at a time from the package.
XmlScanner::Source partSource(ZipPartDevice &device)
{
    // The lambda holds the device by reference, so the device must outlive the scanner; each
    // caller keeps both as locals of the same function.
    return [&device](char *data, qint64 max) { return device.read(data, max); };
}

class XlsxWorkbook : public Workbook {
public:
    // The workbook takes over the zip handle; zip_discard closes it without writing anything back.
    XlsxWorkbook(const QString &file, zip_t *zip) : m_file(file), m_zip(zip) {}
    ~XlsxWorkbook() override { zip_discard(m_zip); }

    // Must succeed before sheetNames or readSheet are used, since it fills the sheet lists, the
    // shared strings and the date styles.
    Result<void> load();
    QStringList sheetNames() const override { return m_sheetNames; }
    Result<SheetData> readSheet(int index) override;

private:
    // The part as a device, or the refusal (missing parts are told by `missing`).
    Result<std::unique_ptr<ZipPartDevice>> openPart(const QString &name, bool *missing = nullptr);
    Error partError(const QXmlStreamReader &xml, const ZipPartDevice &device, const QString &part) const;
    Error partError(const XmlScanner &xml, const ZipPartDevice &device, const QString &part) const;
    Result<QHash<QString, Relationship>> readRelationships(const QString &ofPart);
    Result<void> readSharedStrings(const QString &part);
    Result<void> readStyles(const QString &part);
    QString cellText(QByteArrayView type, QByteArrayView value, int style, const QByteArray &inlineText, bool &ok) const;

    QString m_file;
    zip_t *m_zip;
    QStringList m_sheetNames;
    QStringList m_sheetParts;
    QStringList m_sharedStrings;
    // Filled in the order of the <xf> elements under <cellXfs>, so a cell's s attribute indexes it
    // directly.
    QVector<bool> m_dateStyles; // per cell format (the "s" of a cell)
    // Set from workbookPr and passed to excelSerialText for every date-styled number.
    bool m_date1904 = false;
};

Result<std::unique_ptr<ZipPartDevice>> XlsxWorkbook::openPart(const QString &name, bool *missing)
{
    // With `missing` given, an absent part means the file is no spreadsheet and the flag is set
    // for the caller; without it, an absent part means a damaged file.
    if (missing)
        *missing = false;
    const QByteArray encoded = name.toUtf8();
    // Part names of a package compare without regard to case.
    const zip_int64_t index = zip_name_locate(m_zip, encoded.constData(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS);
    if (index < 0) {
        if (missing) {
            *missing = true;
            return makeError(notASpreadsheetMessage(m_file));
        }
        return makeError(damagedMessage(m_file), QStringLiteral("missing part %1").arg(name));
    }
    zip_stat_t st;
    zip_stat_init(&st);
    // Encryption is seen first from the entry's stat, then again from the error codes of a failed
    // open.
    if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) == 0 && (st.valid & ZIP_STAT_ENCRYPTION_METHOD)
        && st.encryption_method != ZIP_EM_NONE)
        return makeError(encryptedMessage(m_file));
    zip_file_t *file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file) {
        const int code = zip_error_code_zip(zip_get_error(m_zip));
        if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_ENCRNOTSUPP)
            return makeError(encryptedMessage(m_file));
        return makeError(damagedMessage(m_file), QString::fromLocal8Bit(zip_strerror(m_zip)));
    }
    return std::make_unique<ZipPartDevice>(file);
}

Error XlsxWorkbook::partError(const QXmlStreamReader &xml, const ZipPartDevice &device, const QString &part) const
{
    // The size limit takes precedence, then a libzip read error, then the parser's own error with
    // its line.
    if (device.tooLarge())
        return makeError(tooLargeMessage(m_file), device.failure());
    const QString detail = device.failed() ? device.failure()
                                           : QStringLiteral("%1, line %2: %3").arg(part).arg(xml.lineNumber()).arg(xml.errorString());
    return makeError(damagedMessage(m_file), detail);
}

Error XlsxWorkbook::partError(const XmlScanner &xml, const ZipPartDevice &device, const QString &part) const
{
    if (device.tooLarge())
        return makeError(tooLargeMessage(m_file), device.failure());
    const QString detail = device.failed() ? device.failure() : QStringLiteral("%1: %2").arg(part, xml.errorString());
    return makeError(damagedMessage(m_file), detail);
}

Result<QHash<QString, Relationship>> XlsxWorkbook::readRelationships(const QString &ofPart)
{
    const QString folder = folderOf(ofPart);
    // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; the package itself, an empty name,
    // gives "_rels/.rels".
    const QString relsPart = (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + QStringLiteral("_rels/")
        + ofPart.mid(folder.isEmpty() ? 0 : folder.size() + 1) + QStringLiteral(".rels");
    QHash<QString, Relationship> rels;
    bool missing = false;
    auto device = openPart(relsPart, &missing);
    // A missing relationships part is an empty set, not an error; other failures pass on.
    if (!device)
        return missing ? Result<QHash<QString, Relationship>>(rels) : Result<QHash<QString, Relationship>>(device.error());
    QXmlStreamReader xml(device->get());
    while (!xml.atEnd()) {
        // Relationship elements are matched by local name alone, anywhere in the part.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"Relationship") {
            const auto a = xml.attributes();
            if (a.value(QStringLiteral("TargetMode")) == u"External")
                continue;
            // Targets are resolved against the folder of the part the relationships belong to; a
            // repeated Id replaces the earlier one.
            rels.insert(a.value(QStringLiteral("Id")).toString(),
                        {lastSegment(a.value(QStringLiteral("Type"))),
                         resolvePart(folder, a.value(QStringLiteral("Target")).toString())});
        }
    }
    if (xml.hasError() || (*device)->failed())
        return partError(xml, **device, relsPart);
    return rels;
}

Result<void> XlsxWorkbook::readSharedStrings(const QString &part)
{
    auto device = openPart(part);
    if (!device)
        return device.error();
    XmlScanner xml(partSource(**device));
    QByteArray text;
    for (XmlScanner::Token token = xml.next(); token != XmlScanner::EndOfDocument; token = xml.next()) {
        if (token == XmlScanner::Invalid)
            return partError(xml, **device, part);
        if (token != XmlScanner::StartElement)
            continue;
        if (xml.name() == "sst") {
            // Room for the strings the table says it has (a damaged count only costs a regrowth).
            const int count = xml.attribute("uniqueCount").toInt();
            m_sharedStrings.reserve(std::clamp(count, 0, 1 << 20));
        } else if (xml.name() == "si") {
            text.clear();
            if (!readStringItem(xml, text))
                return partError(xml, **device, part);
            // A cell's "s" value is the position of its <si> in this list.
            m_sharedStrings << QString::fromUtf8(text);
        }
    }
    if ((*device)->failed())
        return partError(xml, **device, part);
    return {};
}

Result<void> XlsxWorkbook::readStyles(const QString &part)
{
    auto device = openPart(part);
    if (!device)
        return device.error();
    // The file's own formats by id; checked before the built-in ranges, so a file can redefine a
    // built-in id.
    QHash<int, bool> customDate;
    QXmlStreamReader xml(device->get());
    bool inCellFormats = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const auto a = xml.attributes();
            if (xml.name() == u"numFmt")
                customDate.insert(a.value(QStringLiteral("numFmtId")).toInt(),
                                  isDatePicture(a.value(QStringLiteral("formatCode")).toString()));
            else if (xml.name() == u"cellXfs")
                inCellFormats = true;
            else if (inCellFormats && xml.name() == u"xf") {
                const int id = a.value(QStringLiteral("numFmtId")).toInt();
                m_dateStyles << customDate.value(id, isBuiltInDateFormat(id));
                // Skipping the rest of the xf keeps its children from being seen as formats.
                xml.skipCurrentElement();
            }
        } else if (token == QXmlStreamReader::EndElement && xml.name() == u"cellXfs") {
            inCellFormats = false;
        }
    }
    if (xml.hasError() || (*device)->failed())
        return partError(xml, **device, part);
    return {};
}

Result<void> XlsxWorkbook::load()
{
    auto packageRels = readRelationships(QString());
    if (!packageRels)
        return packageRels.error();
    // Used when no officeDocument relationship is found; if there are several, the last one read
    // wins.
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    for (const Relationship &r : std::as_const(*packageRels))
        if (r.type == QLatin1String("officeDocument"))
            workbookPart = r.target;

    auto rels = readRelationships(workbookPart);
    if (!rels)
        return rels.error();
    bool missing = false;
    // Here a missing workbook part is reported as no spreadsheet rather than damaged.
    auto device = openPart(workbookPart, &missing);
    if (!device)
        return device.error(); // a zip package that holds no workbook is no spreadsheet
    QXmlStreamReader xml(device->get());
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto a = xml.attributes();
        if (xml.name() == u"workbookPr") {
            const auto v = a.value(QStringLiteral("date1904"));
            m_date1904 = v == u"1" || v == u"true";
        } else if (xml.name() == u"sheet") {
            // A sheet whose relationship id is absent or unknown gets an empty Relationship and is
            // skipped like a chart sheet.
            const Relationship r = rels->value(relationshipId(a));
            // Chart sheets and macro sheets hold no cells to import.
            if (r.type != QLatin1String("worksheet"))
                continue;
            m_sheetNames << a.value(QStringLiteral("name")).toString();
            m_sheetParts << r.target;
        }
    }
    if (xml.hasError() || (*device)->failed())
        return partError(xml, **device, workbookPart);
    if (m_sheetNames.isEmpty())
        return makeError(emptyFileMessage(m_file));

    // Read after the sheet list; these parts fill separate members, so the order the hash gives
    // does not matter.
    for (const Relationship &r : std::as_const(*rels)) {
        if (r.type == QLatin1String("sharedStrings")) {
            if (auto s = readSharedStrings(r.target); !s)
                return s;
        } else if (r.type == QLatin1String("styles")) {
            if (auto s = readStyles(r.target); !s)
                return s;
        }
    }
    return {};
}

QString XlsxWorkbook::cellText(QByteArrayView type, QByteArrayView value, int style, const QByteArray &inlineText,
                               bool &ok) const
{
    ok = true;
    // An index that is no number or lies outside the shared strings sets ok to false and gives
    // empty text.
    if (type == "s") {
        bool isIndex = false;
        const int i = value.trimmed().toInt(&isIndex);
        if (!isIndex || i < 0 || i >= m_sharedStrings.size()) {
            ok = false;
            return QString();
        }
        return m_sharedStrings[i];
    }
    if (type == "inlineStr")
        return QString::fromUtf8(inlineText);
    if (type == "b")
        return value.trimmed() == "1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (type == "d") // an ISO 8601 date written as text
        return QString::fromUtf8(value).left(10);
    if (type == "str" || type == "e")
        return QString::fromUtf8(value);
    if (value.isEmpty())
        return QString();
    // A missing style (-1) or one beyond the styles read counts as no date.
    const bool dateStyle = style >= 0 && style < m_dateStyles.size() && m_dateStyles[style];
    // "12.5" in a non-date cell stays "12.5" without the round trip through a double.
    if (!dateStyle && isPlainNumberText(value))
        return QString::fromLatin1(value);
    const QString text = QString::fromUtf8(value);
    bool isNumber = false;
    const double number = QStringView(text).trimmed().toDouble(&isNumber);
    // A value that is no number at all is kept as written.
    if (!isNumber)
        return text;
    if (dateStyle) {
        // A date-styled number goes through excelSerialText with the workbook's date system; an
        // empty result falls back to numberText.
        const QString date = excelSerialText(number, m_date1904);
        if (!date.isEmpty())
            return date;
    }
    return numberText(number);
}

Result<SheetData> XlsxWorkbook::readSheet(int index)
{
    if (index < 0 || index >= m_sheetParts.size())
        return makeError(damagedMessage(m_file), QStringLiteral("no sheet %1").arg(index));
    const QString part = m_sheetParts[index];
    auto device = openPart(part);
    if (!device)
        return device.error();

    RawSheet raw;
    XmlScanner xml(partSource(**device));
    auto damaged = [&](const QString &what) {
        return makeError(damagedMessage(m_file), QStringLiteral("%1, byte %2: %3").arg(part).arg(xml.offset()).arg(what));
    };
    auto broken = [&] { return partError(xml, **device, part); };
    // A row without an r attribute follows the previous row, starting from 1; one with r takes
    // that number.
    int rowNumber = 0;
    qsizetype width = 0;
    QByteArray type, value, inlineText;
    // Elements other than <row> are passed over, so rows are found wherever they stand in the
    // part.
    for (XmlScanner::Token token = xml.next(); token != XmlScanner::EndOfDocument; token = xml.next()) {
        if (token == XmlScanner::Invalid)
            return broken();
        if (token != XmlScanner::StartElement || xml.name() != "row")
            continue;
        const QByteArrayView rowRef = xml.attribute("r");
        if (rowRef.isEmpty()) {
            ++rowNumber;
        } else {
            bool ok = false;
            rowNumber = rowRef.toInt(&ok);
            if (!ok || rowNumber < 1 || rowNumber > kMaxSheetRows)
                return damaged(QStringLiteral("row number %1").arg(QString::fromUtf8(rowRef)));
        }
        // The count of rows read is capped at kMaxSheetRows regardless of their numbers.
        if (raw.rows.size() >= kMaxSheetRows)
            return makeError(tooLargeMessage(m_file));
        QStringList row;
        // Reserves for the widest row seen so far.
        row.reserve(width);
        int nextColumn = 0;
        for (XmlScanner::Token inRow = xml.isEmptyElement() ? XmlScanner::EndElement : xml.next();
             inRow != XmlScanner::EndElement; inRow = xml.next()) {
            if (inRow == XmlScanner::Characters)
                continue;
            if (inRow != XmlScanner::StartElement)
                return broken();
            if (xml.name() != "c") {
                if (!xml.skipElement())
                    return broken();
                continue;
            }
            // A cell without a reference takes the column after the previous cell; a reference's
            // row is parsed but not used.
            int column = nextColumn;
            const QByteArrayView ref = xml.attribute("r");
            if (!ref.isEmpty()) {
                int refRow = 0;
                if (!parseCellReference(ref, column, refRow))
                    return damaged(QStringLiteral("cell reference %1").arg(QString::fromUtf8(ref)));
            } else if (column >= kMaxSheetColumns) {
                return damaged(QStringLiteral("more than %1 cells in a row").arg(kMaxSheetColumns));
            }
            type = xml.attribute("t").toByteArray();
            const QByteArrayView styleText = xml.attribute("s");
            // No s attribute gives -1; a text toInt cannot read gives 0.
            const int style = styleText.isEmpty() ? -1 : styleText.toInt();
            value.clear();
            inlineText.clear();
            for (XmlScanner::Token inCell = xml.isEmptyElement() ? XmlScanner::EndElement : xml.next();
                 inCell != XmlScanner::EndElement; inCell = xml.next()) {
                if (inCell == XmlScanner::Characters)
                    continue;
                if (inCell != XmlScanner::StartElement)
                    return broken();
                // Only <v> and <is> are kept, the last of each if repeated; others, formulas among
                // them, are skipped, so the stored value is used.
                bool read = true;
                if (xml.name() == "v") {
                    value.clear();
                    read = xml.readElementText(value);
                } else if (xml.name() == "is") {
                    inlineText.clear();
                    read = readStringItem(xml, inlineText);
                } else {
                    read = xml.skipElement();
                }
                if (!read)
                    return broken();
            }
            bool ok = true;
            const QString text = cellText(type, value, style, inlineText, ok);
            if (!ok)
                return damaged(QStringLiteral("shared string %1").arg(QString::fromUtf8(value)));
            // Empty texts are not stored; the row is padded with empty strings up to the column,
            // so cells A1 and C1 give "a", "", "c".
            if (!text.isEmpty()) {
                while (row.size() <= column)
                    row << QString();
                row[column] = text;
            }
            // A reference earlier than the previous cell's is taken as given, and the next
            // unreferenced cell follows it.
            nextColumn = column + 1;
        }
        width = std::max(width, row.size());
        // A row without cells is still kept, as an empty list with its number.
        raw.rows << row;
        raw.rowNumbers << rowNumber;
    }
    // A read error or the size limit is checked after the loop as well, and reported as damaged or
    // too large.
    if ((*device)->failed())
        return partError(xml, **device, part);
    return sheetFromRaw(m_sheetNames[index], std::move(raw));
}

} // namespace

Result<std::unique_ptr<Workbook>> openXlsxWorkbook(const QString &file)
{
    int code = 0;
    // QFile::encodeName gives the file name in the local 8-bit form libzip opens; ZIP_CHECKCONS
    // asks libzip for extra consistency checks on the archive.
    zip_t *zip = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!zip) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString detail = QString::fromLocal8Bit(zip_error_strerror(&error));
        zip_error_fini(&error);
        // ZIP_ER_OPEN means the file itself could not be opened, told by its name alone; any other
        // code counts as a damaged file.
        if (code == ZIP_ER_OPEN)
            return makeError(QStringLiteral("无法打开文件“%1”！").arg(QFileInfo(file).fileName()), detail);
        return makeError(damagedMessage(file), detail);
    }
    // The workbook owns the zip handle from here, so it is discarded even when load fails.
    auto book = std::make_unique<XlsxWorkbook>(file, zip);
    if (auto r = book->load(); !r)
        return r.error();
    return std::unique_ptr<Workbook>(std::move(book));
}

} // namespace tarvik::admin
