#include "admin/import/xlsxreader.h"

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
    explicit ZipPartDevice(zip_file_t *file) : m_file(file) { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
    ~ZipPartDevice() override { zip_fclose(m_file); }

    bool isSequential() const override { return true; }
    bool failed() const { return m_failed; }
    bool tooLarge() const { return m_tooLarge; }
    QString failure() const { return m_failure; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_failed || m_done)
            return m_failed ? -1 : 0;
        if (m_total >= kMaxPartBytes) {
            m_failed = m_tooLarge = true;
            m_failure = QStringLiteral("part larger than %1 bytes").arg(kMaxPartBytes);
            return -1;
        }
        const zip_int64_t n = zip_fread(m_file, data, zip_uint64_t(std::min(maxSize, kMaxPartBytes - m_total)));
        if (n < 0) {
            m_failed = true;
            m_failure = QString::fromLocal8Bit(zip_error_strerror(zip_file_get_error(m_file)));
            return -1;
        }
        if (n == 0)
            m_done = true;
        m_total += n;
        return n;
    }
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

QString lastSegment(QStringView uri)
{
    const qsizetype slash = uri.lastIndexOf(QLatin1Char('/'));
    return uri.mid(slash + 1).toString();
}

// A relationship's target as a part name: relative to the folder of the part that names it,
// or from the package root when it starts with a slash.
QString resolvePart(const QString &folder, const QString &target)
{
    const QString decoded = QUrl::fromPercentEncoding(target.toUtf8());
    const QString path = decoded.startsWith(QLatin1Char('/')) ? decoded : folder + QLatin1Char('/') + decoded;
    QStringList parts;
    for (const QString &segment : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (segment == QLatin1String(".."))
            parts.removeLast();
        else if (segment != QLatin1String("."))
            parts << segment;
    }
    return parts.join(QLatin1Char('/'));
}

QString folderOf(const QString &part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash);
}

// A relationship id attribute ("r:id"), whatever prefix the file gives its namespace.
QString relationshipId(const QXmlStreamAttributes &attributes)
{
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
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

bool isDatePicture(const QString &code)
{
    QString picture;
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
    for (QChar c : picture)
        if (c == QLatin1Char('y') || c == QLatin1Char('d') || c == QLatin1Char('h') || c == QLatin1Char('s')
            || c == QLatin1Char('m'))
            return true;
    return false;
}

// "B12" -> column 1 (from 0), row 12. False for anything else or beyond Excel's sheet.
bool parseCellReference(QStringView ref, int &column, int &row)
{
    qsizetype i = 0;
    int col = 0;
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        if (i >= 3)
            return false;
        col = col * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        ++i;
    }
    if (i == 0 || col > kMaxSheetColumns)
        return false;
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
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
bool isPlainNumberText(QStringView v)
{
    qsizetype i = 0;
    if (i < v.size() && v[i] == u'-')
        ++i;
    const qsizetype intStart = i;
    while (i < v.size() && v[i] >= u'0' && v[i] <= u'9')
        ++i;
    const qsizetype intDigits = i - intStart;
    if (intDigits == 0 || (intDigits > 1 && v[intStart] == u'0'))
        return false;
    qsizetype fracDigits = 0;
    if (i < v.size() && v[i] == u'.') {
        ++i;
        const qsizetype fracStart = i;
        while (i < v.size() && v[i] >= u'0' && v[i] <= u'9')
            ++i;
        fracDigits = i - fracStart;
        // "0.x" is left to the double ("0.00001" comes back with an exponent).
        if (fracDigits == 0 || v[i - 1] == u'0' || (intDigits == 1 && v[intStart] == u'0'))
            return false;
    }
    // "-0" is written "0".
    return i == v.size() && intDigits + fracDigits <= 15 && !(intStart > 0 && v[intStart] == u'0');
}

// The text of a string item (<si> or <is>): its <t> texts, of rich-text runs too, without the
// phonetic guides (<rPh>) that East Asian files add for pronunciation.
QString readStringItem(QXmlStreamReader &xml)
{
    QString text;
    while (xml.readNextStartElement()) {
        if (xml.name() == u"t")
            text += xml.readElementText();
        else if (xml.name() == u"r") {
            while (xml.readNextStartElement()) {
                if (xml.name() == u"t")
                    text += xml.readElementText();
                else
                    xml.skipCurrentElement();
            }
        } else
            xml.skipCurrentElement();
    }
    return text;
}

class XlsxWorkbook : public Workbook {
public:
    XlsxWorkbook(const QString &file, zip_t *zip) : m_file(file), m_zip(zip) {}
    ~XlsxWorkbook() override { zip_discard(m_zip); }

    Result<void> load();
    QStringList sheetNames() const override { return m_sheetNames; }
    Result<SheetData> readSheet(int index) override;

private:
    // The part as a device, or the refusal (missing parts are told by `missing`).
    Result<std::unique_ptr<ZipPartDevice>> openPart(const QString &name, bool *missing = nullptr);
    Error partError(const QXmlStreamReader &xml, const ZipPartDevice &device, const QString &part) const;
    Result<QHash<QString, Relationship>> readRelationships(const QString &ofPart);
    Result<void> readSharedStrings(const QString &part);
    Result<void> readStyles(const QString &part);
    QString cellText(QStringView type, const QString &value, int style, const QString &inlineText, bool &ok) const;

    QString m_file;
    zip_t *m_zip;
    QStringList m_sheetNames;
    QStringList m_sheetParts;
    QStringList m_sharedStrings;
    QVector<bool> m_dateStyles; // per cell format (the "s" of a cell)
    bool m_date1904 = false;
};

Result<std::unique_ptr<ZipPartDevice>> XlsxWorkbook::openPart(const QString &name, bool *missing)
{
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
    if (device.tooLarge())
        return makeError(tooLargeMessage(m_file), device.failure());
    const QString detail = device.failed() ? device.failure()
                                           : QStringLiteral("%1, line %2: %3").arg(part).arg(xml.lineNumber()).arg(xml.errorString());
    return makeError(damagedMessage(m_file), detail);
}

Result<QHash<QString, Relationship>> XlsxWorkbook::readRelationships(const QString &ofPart)
{
    const QString folder = folderOf(ofPart);
    const QString relsPart = (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + QStringLiteral("_rels/")
        + ofPart.mid(folder.isEmpty() ? 0 : folder.size() + 1) + QStringLiteral(".rels");
    QHash<QString, Relationship> rels;
    bool missing = false;
    auto device = openPart(relsPart, &missing);
    if (!device)
        return missing ? Result<QHash<QString, Relationship>>(rels) : Result<QHash<QString, Relationship>>(device.error());
    QXmlStreamReader xml(device->get());
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"Relationship") {
            const auto a = xml.attributes();
            if (a.value(QStringLiteral("TargetMode")) == u"External")
                continue;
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
    QXmlStreamReader xml(device->get());
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si")
            m_sharedStrings << readStringItem(xml);
    }
    if (xml.hasError() || (*device)->failed())
        return partError(xml, **device, part);
    return {};
}

Result<void> XlsxWorkbook::readStyles(const QString &part)
{
    auto device = openPart(part);
    if (!device)
        return device.error();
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
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    for (const Relationship &r : std::as_const(*packageRels))
        if (r.type == QLatin1String("officeDocument"))
            workbookPart = r.target;

    auto rels = readRelationships(workbookPart);
    if (!rels)
        return rels.error();
    bool missing = false;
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

QString XlsxWorkbook::cellText(QStringView type, const QString &value, int style, const QString &inlineText,
                               bool &ok) const
{
    ok = true;
    if (type == QLatin1StringView("s")) {
        bool isIndex = false;
        const int i = QStringView(value).trimmed().toInt(&isIndex);
        if (!isIndex || i < 0 || i >= m_sharedStrings.size()) {
            ok = false;
            return QString();
        }
        return m_sharedStrings[i];
    }
    if (type == QLatin1StringView("inlineStr"))
        return inlineText;
    if (type == QLatin1StringView("b"))
        return QStringView(value).trimmed() == QLatin1StringView("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (type == QLatin1StringView("d")) // an ISO 8601 date written as text
        return value.left(10);
    if (type == QLatin1StringView("str") || type == QLatin1StringView("e"))
        return value;
    if (value.isEmpty())
        return QString();
    const bool dateStyle = style >= 0 && style < m_dateStyles.size() && m_dateStyles[style];
    if (!dateStyle && isPlainNumberText(value))
        return value;
    bool isNumber = false;
    const double number = QStringView(value).trimmed().toDouble(&isNumber);
    if (!isNumber)
        return value;
    if (dateStyle) {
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
    QXmlStreamReader xml(device->get());
    auto damaged = [&](const QString &what) {
        return makeError(damagedMessage(m_file), QStringLiteral("%1, line %2: %3").arg(part).arg(xml.lineNumber()).arg(what));
    };
    int rowNumber = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"row")
            continue;
        const auto rowRef = xml.attributes().value(QLatin1StringView("r"));
        if (rowRef.isEmpty()) {
            ++rowNumber;
        } else {
            bool ok = false;
            rowNumber = rowRef.toInt(&ok);
            if (!ok || rowNumber < 1 || rowNumber > kMaxSheetRows)
                return damaged(QStringLiteral("row number %1").arg(rowRef));
        }
        if (raw.rows.size() >= kMaxSheetRows)
            return makeError(tooLargeMessage(m_file));
        QStringList row;
        int nextColumn = 0;
        while (xml.readNextStartElement()) {
            if (xml.name() != u"c") {
                xml.skipCurrentElement();
                continue;
            }
            const auto a = xml.attributes();
            int column = nextColumn;
            const auto ref = a.value(QLatin1StringView("r"));
            if (!ref.isEmpty()) {
                int refRow = 0;
                if (!parseCellReference(ref, column, refRow))
                    return damaged(QStringLiteral("cell reference %1").arg(ref));
            } else if (column >= kMaxSheetColumns) {
                return damaged(QStringLiteral("more than %1 cells in a row").arg(kMaxSheetColumns));
            }
            const QStringView type = a.value(QLatin1StringView("t"));
            const auto styleText = a.value(QLatin1StringView("s"));
            const int style = styleText.isEmpty() ? -1 : styleText.toInt();
            QString value, inlineText;
            while (xml.readNextStartElement()) {
                if (xml.name() == u"v")
                    value = xml.readElementText();
                else if (xml.name() == u"is")
                    inlineText = readStringItem(xml);
                else
                    xml.skipCurrentElement();
            }
            bool ok = true;
            const QString text = cellText(type, value, style, inlineText, ok);
            if (!ok)
                return damaged(QStringLiteral("shared string %1").arg(value));
            if (!text.isEmpty()) {
                while (row.size() <= column)
                    row << QString();
                row[column] = text;
            }
            nextColumn = column + 1;
        }
        if (xml.hasError())
            break;
        raw.rows << row;
        raw.rowNumbers << rowNumber;
    }
    if (xml.hasError() || (*device)->failed())
        return partError(xml, **device, part);
    return sheetFromRaw(m_sheetNames[index], std::move(raw));
}

} // namespace

Result<std::unique_ptr<Workbook>> openXlsxWorkbook(const QString &file)
{
    int code = 0;
    zip_t *zip = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!zip) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString detail = QString::fromLocal8Bit(zip_error_strerror(&error));
        zip_error_fini(&error);
        if (code == ZIP_ER_OPEN)
            return makeError(QStringLiteral("无法打开文件“%1”！").arg(QFileInfo(file).fileName()), detail);
        return makeError(damagedMessage(file), detail);
    }
    auto book = std::make_unique<XlsxWorkbook>(file, zip);
    if (auto r = book->load(); !r)
        return r.error();
    return std::unique_ptr<Workbook>(std::move(book));
}

} // namespace tarvik::admin
