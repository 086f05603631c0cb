/*
 * Implements XmlScanner's pull parsing over a byte window, m_buf, that fill() slides along the
 * part: bytes before m_pos are dropped and counted in m_dropped, and a chunk from the Source is
 * appended. The first next() runs prepareEncoding; after that each call returns one token. A stack
 * of open tags, kept as (hash, length) pairs, is matched against each end tag, while startTag
 * splits names from attributes and decode and appendText resolve entities and line ends. Names,
 * attribute values and text are views into m_buf, so they hold only until the next call that can
 * read more. The first failure sticks: fail() keeps its message and every later next() returns
 * Invalid.
 */
#include "admin/import/xmlscan.h"

#include "admin/import/sheetcore.h"

#include <QStringDecoder>

#include <cstring>

namespace tarvik::admin {

namespace {

// Bytes asked of the Source per fill(); a token longer than this just takes several fills.
constexpr qint64 kChunk = 256 * 1024;
// No single tag or text of a sheet comes near this; a part that has one is refused.
constexpr qsizetype kMaxToken = 64 * 1024 * 1024;

// Only the four XML whitespace characters count; any other byte is not space.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The name without its namespace prefix.
QByteArrayView localName(QByteArrayView qualified)
{
    // lastIndexOf, so a name without a colon comes back whole and "x:row" gives "row".
    const qsizetype colon = qualified.lastIndexOf(':');
    return colon < 0 ? qualified : qualified.sliced(colon + 1);
}

// Hashes the full qualified name, prefix included, byte by byte with xor then multiply. An open
// element is stored as this hash plus the name's length instead of a view, because views into
// m_buf do not survive fill().
size_t nameHash(QByteArrayView name)
{
    size_t h = 1469598103934665603ull;
    for (char c : name)
        h = (h ^ uchar(c)) * 1099511628211ull;
    return h;
}

// Writes a code point as one to four UTF-8 bytes. Example: U+00E9 (233) is below 0x800, so it
// becomes 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9. The caller has already refused surrogates and
// values above 0x10FFFF.
void appendUtf8(QByteArray &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

} // namespace

XmlScanner::XmlScanner(Source source) : m_source(std::move(source))
{
    m_attributes.reserve(8);
}

// Returns false, and sets m_atEnd for good, once the Source gives 0 or -1; a read error and a
// clean end look the same from here.
bool XmlScanner::fill()
{
    if (m_atEnd)
        return false;
    // Let go of what has been read, then read a chunk more behind what is left.
    if (m_pos > 0) {
        // Offsets counted from m_pos stay valid across this shift, which is why find() and the tag
        // scan in next() count from m_pos and not from the buffer start.
        m_buf.remove(0, m_pos);
        m_dropped += m_pos;
        m_pos = 0;
    }
    const qsizetype had = m_buf.size();
    // Grows first and reads straight into the new tail, then shrinks to what was actually read
    // (nothing on 0 or -1).
    m_buf.resize(had + kChunk);
    const qint64 n = m_source(m_buf.data() + had, kChunk);
    m_buf.resize(had + std::max<qint64>(n, 0));
    if (n <= 0) {
        m_atEnd = true;
        return false;
    }
    return true;
}

bool XmlScanner::ensure(qsizetype bytes)
{
    // Loops because one chunk may not be enough; false means the part ended with fewer than
    // `bytes` unread.
    while (m_buf.size() - m_pos < bytes)
        if (!fill())
            return false;
    return true;
}

qsizetype XmlScanner::find(QByteArrayView needle, qsizetype from)
{
    for (;;) {
        const qsizetype at = QByteArrayView(m_buf).sliced(m_pos).indexOf(needle, from);
        if (at >= 0)
            return at;
        // Resumes needle.size() - 1 bytes before the old end, so a needle split across two chunks
        // is still found; for "]]>" with 10 bytes unread, the search resumes at 8.
        from = std::max<qsizetype>(0, m_buf.size() - m_pos - needle.size() + 1);
        // Stops buffering once the unread window passes kMaxToken, so one unterminated tag or text
        // cannot grow the buffer without bound.
        if (m_buf.size() - m_pos > kMaxToken) {
            fail(QStringLiteral("a tag or text longer than %1 bytes").arg(kMaxToken));
            return -1;
        }
        if (!fill())
            return -1;
    }
}

XmlScanner::Token XmlScanner::fail(const QString &message)
{
    // Only the first message is kept, since later failures follow from it and would hide the
    // cause.
    if (m_error.isEmpty())
        m_error = QStringLiteral("%1 (byte %2)").arg(message).arg(offset());
    return Invalid;
}

// A part that says it is not UTF-8 (a UTF-16 BOM or an encoding declaration of another name) is
// read whole and converted; the declaration is left as it was and passed over like any other.
void XmlScanner::prepareEncoding()
{
    // Set first so this runs once, even when it fails below.
    m_started = true;
    // The result is not checked; the prefix tests below just compare against whatever is buffered.
    ensure(4);
    QByteArrayView head(m_buf);
    QByteArray encoding;
    if (head.startsWith("\xEF\xBB\xBF")) {
        // A UTF-8 BOM is skipped in place and the part is read as it is; its 3 bytes still count
        // in offset().
        m_pos = 3;
        return;
    }
    // Without a BOM, a '<' next to a zero byte shows UTF-16, with the byte order given by which
    // byte comes first.
    if (head.startsWith("\xFF\xFE") || head.startsWith(QByteArrayView("<\0", 2)))
        encoding = "UTF-16LE";
    else if (head.startsWith("\xFE\xFF") || head.startsWith(QByteArrayView("\0<", 2)))
        encoding = "UTF-16BE";
    else if (head.startsWith("<?xml")) {
        // find() counts from m_pos, which is still 0 here, so `end` also indexes m_buf.
        const qsizetype end = find("?>", 0);
        if (end < 0)
            return;
        const QByteArrayView decl = QByteArrayView(m_buf).sliced(m_pos, end);
        const qsizetype at = decl.indexOf("encoding");
        if (at < 0)
            return;
        // 8 is the length of "encoding"; spaces and '=' before the quote are skipped together.
        qsizetype i = at + 8;
        while (i < decl.size() && (isSpace(decl[i]) || decl[i] == '='))
            ++i;
        if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\''))
            return;
        const qsizetype close = decl.indexOf(decl[i], i + 1);
        if (close < 0)
            return;
        // Upper-cased so "utf-8" and "UTF-8" compare equal; a UTF-8 declaration leaves the bytes
        // unconverted.
        encoding = decl.sliced(i + 1, close - i - 1).toByteArray().toUpper();
        if (encoding == "UTF-8" || encoding == "UTF8")
            return;
    } else {
        return;
    }
    // Reads the rest of the part into m_buf, stopping with an error once it passes kMaxPartBytes.
    while (fill()) {
        if (m_buf.size() > kMaxPartBytes) {
            fail(QStringLiteral("part larger than %1 bytes").arg(kMaxPartBytes));
            return;
        }
    }
    // A name the decoder does not know leaves it invalid, which ends reading with an error.
    QStringDecoder decoder(encoding.constData());
    if (!decoder.isValid()) {
        fail(QStringLiteral("encoding %1").arg(QString::fromLatin1(encoding)));
        return;
    }
    const QString text = decoder.decode(QByteArrayView(m_buf).sliced(m_pos));
    // From here m_buf holds UTF-8 and fill() adds nothing more (m_atEnd is set), so offsets in
    // messages count bytes of the converted text.
    m_buf = text.toUtf8();
    // A leading BOM left in the converted bytes would otherwise be non-space text before the
    // document element.
    if (m_buf.startsWith("\xEF\xBB\xBF"))
        m_buf.remove(0, 3);
    m_pos = 0;
}

QByteArrayView XmlScanner::attribute(QByteArrayView name) const
{
    // Linear search on local names, so when two attributes share a local name under different
    // prefixes, the first one wins.
    for (const Attribute &a : m_attributes)
        if (a.name == name)
            return a.value;
    return {};
}

QByteArray XmlScanner::decodedAttribute(QByteArrayView name)
{
    QByteArray out;
    const QByteArrayView raw = attribute(name);
    // A value without '&' is copied as it stands, without going through decode().
    if (!raw.contains('&'))
        return raw.toByteArray();
    decode(raw, out);
    return out;
}

bool XmlScanner::decode(QByteArrayView raw, QByteArray &out)
{
    // Copies the runs between entities, turning "\r\n" and a lone "\r" into "\n", and replaces
    // each entity; on failure, `out` keeps what was appended before it.
    qsizetype i = 0;
    while (i < raw.size()) {
        const qsizetype amp = raw.indexOf('&', i);
        const qsizetype stop = amp < 0 ? raw.size() : amp;
        // Line ends are one "\n", as XML reads them.
        for (qsizetype cr = raw.indexOf('\r', i); cr >= 0 && cr < stop; cr = raw.indexOf('\r', i)) {
            out += raw.sliced(i, cr - i);
            out += '\n';
            i = cr + 1;
            // A "\r\n" pair gives one "\n", not two.
            if (i < stop && raw[i] == '\n')
                ++i;
        }
        out += raw.sliced(i, stop - i);
        if (amp < 0)
            return true;
        const qsizetype semi = raw.indexOf(';', amp);
        // An entity must close within 12 bytes of its '&'. That is enough for the five named ones
        // and for any valid numeric reference: "&#x10FFFF;" puts its ';' 9 bytes after the '&'.
        if (semi < 0 || semi - amp > 12) {
            fail(QStringLiteral("an entity without its end"));
            return false;
        }
        const QByteArrayView entity = raw.sliced(amp + 1, semi - amp - 1);
        if (entity == "lt")
            out += '<';
        else if (entity == "gt")
            out += '>';
        else if (entity == "amp")
            out += '&';
        else if (entity == "quot")
            out += '"';
        else if (entity == "apos")
            out += '\'';
        else if (entity.startsWith('#')) {
            bool ok = false;
            // Example: "#x41" parses 41 in base 16 to 0x41 and appends "A"; "#233" parses decimal
            // 233.
            const uint code = entity.startsWith("#x") ? entity.sliced(2).toUInt(&ok, 16) : entity.sliced(1).toUInt(&ok, 10);
            // Refuses NUL, surrogates and values beyond Unicode; the last test refuses a bare "#"
            // and a sign or space right after the '#'.
            if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)
                || !(entity.size() > 1 && entity[1] != '+' && entity[1] != '-' && !isSpace(entity[1]))) {
                fail(QStringLiteral("character reference &%1;").arg(QString::fromLatin1(entity)));
                return false;
            }
            appendUtf8(out, char32_t(code));
        } else {
            fail(QStringLiteral("unknown entity &%1;").arg(QString::fromLatin1(entity)));
            return false;
        }
        i = semi + 1;
    }
    return true;
}

bool XmlScanner::appendText(QByteArray &out)
{
    // CDATA has no entities, only line ends to normalise, so it is copied byte by byte.
    if (m_cdata) {
        for (qsizetype i = 0; i < m_text.size(); ++i) {
            if (m_text[i] != '\r') {
                out += m_text[i];
                continue;
            }
            out += '\n';
            if (i + 1 < m_text.size() && m_text[i + 1] == '\n')
                ++i;
        }
        return true;
    }
    // Nothing to decode, so the view is appended whole.
    if (!m_text.contains('&') && !m_text.contains('\r')) {
        out += m_text;
        return true;
    }
    return decode(m_text, out);
}

XmlScanner::Token XmlScanner::startTag(qsizetype end)
{
    // [m_pos + 1, m_pos + end) holds the name and the attributes, then '>' at m_pos + end.
    const QByteArrayView tag = QByteArrayView(m_buf).sliced(m_pos + 1, end - 1);
    qsizetype i = 0;
    // The name runs to the first space or '/', so "<c/>" has the name "c".
    while (i < tag.size() && !isSpace(tag[i]) && tag[i] != '/')
        ++i;
    const QByteArrayView qualified = tag.first(i);
    if (qualified.isEmpty())
        return fail(QStringLiteral("a tag without a name"));
    m_emptyElement = false;
    // Cleared for each tag, so attribute() only ever sees the current start tag.
    m_attributes.clear();
    for (;;) {
        while (i < tag.size() && isSpace(tag[i]))
            ++i;
        if (i >= tag.size())
            break;
        if (tag[i] == '/') {
            // '/' is allowed only as the tag's last byte, where it marks <x/>.
            if (i + 1 != tag.size())
                return fail(QStringLiteral("a stray '/' in a tag"));
            m_emptyElement = true;
            break;
        }
        const qsizetype nameStart = i;
        while (i < tag.size() && !isSpace(tag[i]) && tag[i] != '=' && tag[i] != '/')
            ++i;
        const QByteArrayView attrName = tag.sliced(nameStart, i - nameStart);
        while (i < tag.size() && isSpace(tag[i]))
            ++i;
        if (attrName.isEmpty() || i >= tag.size() || tag[i] != '=')
            return fail(QStringLiteral("an attribute without a value"));
        ++i;
        while (i < tag.size() && isSpace(tag[i]))
            ++i;
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\''))
            return fail(QStringLiteral("an attribute value without quotes"));
        const char quote = tag[i];
        const qsizetype close = tag.indexOf(quote, i + 1);
        if (close < 0)
            return fail(QStringLiteral("an attribute value without its end"));
        const QByteArrayView value = tag.sliced(i + 1, close - i - 1);
        // '<' may not appear in a value, even though the quote-aware scan in next() lets it
        // through.
        if (value.contains('<'))
            return fail(QStringLiteral("'<' in an attribute value"));
        m_attributes.push_back({localName(attrName), value});
        i = close + 1;
        // After a closing quote, the next byte must be a space, '/' or the tag's end, so
        // a="1"b="2" is refused.
        if (i < tag.size() && !isSpace(tag[i]) && tag[i] != '/')
            return fail(QStringLiteral("attributes not apart"));
    }
    // An empty open stack after the root was seen means the document element has closed, so
    // another start tag there would be a second root.
    if (m_open.empty() && m_sawRoot)
        return fail(QStringLiteral("a second document element"));
    m_sawRoot = true;
    m_name = localName(qualified);
    // An empty element is not pushed, since no end tag will pop it.
    if (!m_emptyElement)
        m_open.push_back({nameHash(qualified), qualified.size()});
    m_pos += end + 1;
    return StartElement;
}

XmlScanner::Token XmlScanner::next()
{
    if (!m_error.isEmpty())
        return Invalid;
    if (!m_started) {
        prepareEncoding();
        if (!m_error.isEmpty())
            return Invalid;
    }
    for (;;) {
        // At the end of the part, a still-open element or a missing root makes a cut-short or
        // empty part an error.
        if (m_pos >= m_buf.size() && !fill()) {
            if (!m_open.empty())
                return fail(QStringLiteral("the part ends inside an element"));
            if (!m_sawRoot)
                return fail(QStringLiteral("no document element"));
            return EndOfDocument;
        }
        if (m_buf[m_pos] != '<') {
            // Text runs to the next '<' or to the end of the part; end < 0 with no error means the
            // part ended, and the rest is taken as text.
            qsizetype end = find("<", 0);
            if (!m_error.isEmpty())
                return Invalid;
            if (end < 0)
                end = m_buf.size() - m_pos;
            m_text = QByteArrayView(m_buf).sliced(m_pos, end);
            m_cdata = false;
            m_pos += end;
            // Whitespace before or after the root is skipped; anything else there is refused.
            if (m_open.empty()) {
                for (char c : m_text)
                    if (!isSpace(c))
                        return fail(QStringLiteral("text outside the document element"));
                continue;
            }
            return Characters;
        }
        if (!ensure(2))
            return fail(QStringLiteral("the part ends inside a tag"));
        const char second = m_buf[m_pos + 1];
        if (second == '/') {
            const qsizetype end = find(">", 2);
            if (end < 0)
                return fail(QStringLiteral("the part ends inside a tag"));
            // The end tag's name, with trailing space trimmed, as in "</row >".
            QByteArrayView qualified = QByteArrayView(m_buf).sliced(m_pos + 2, end - 2);
            while (!qualified.isEmpty() && isSpace(qualified.back()))
                qualified.chop(1);
            // Matched against the innermost open element by length and hash of the full qualified
            // name, so the prefix must match too.
            if (m_open.empty() || m_open.back().length != qualified.size() || m_open.back().hash != nameHash(qualified))
                return fail(QStringLiteral("an end tag that closes no open element"));
            m_open.pop_back();
            m_name = localName(qualified);
            m_emptyElement = false;
            m_pos += end + 1;
            return EndElement;
        }
        if (second == '?') {
            // Processing instructions, the XML declaration included, are passed over.
            const qsizetype end = find("?>", 2);
            if (end < 0)
                return fail(QStringLiteral("the part ends inside a processing instruction"));
            m_pos += end + 2;
            continue;
        }
        if (second == '!') {
            // 9 bytes is the length of "<![CDATA[", enough to tell it apart from "<!--".
            if (!ensure(9))
                return fail(QStringLiteral("the part ends inside a tag"));
            const QByteArrayView rest = QByteArrayView(m_buf).sliced(m_pos);
            if (rest.startsWith("<!--")) {
                const qsizetype end = find("-->", 4);
                if (end < 0)
                    return fail(QStringLiteral("the part ends inside a comment"));
                m_pos += end + 3;
                continue;
            }
            if (rest.startsWith("<![CDATA[")) {
                const qsizetype end = find("]]>", 9);
                if (end < 0)
                    return fail(QStringLiteral("the part ends inside CDATA"));
                if (m_open.empty())
                    return fail(QStringLiteral("CDATA outside the document element"));
                // The text lies between the 9-byte opening and "]]>"; it is kept raw, and m_cdata
                // tells appendText to skip entity decoding.
                m_text = QByteArrayView(m_buf).sliced(m_pos + 9, end - 9);
                m_cdata = true;
                m_pos += end + 3;
                return Characters;
            }
            return fail(QStringLiteral("a document type declaration"));
        }
        // A start tag: its '>' is the first one outside a quoted value.
        qsizetype i = 1;
        // Holds the open quote character, or 0 outside a value, so a '>' inside a value does not
        // end the tag.
        char quote = 0;
        for (;;) {
            // i counts from m_pos, which fill() may reset to 0 by dropping the bytes before it, so
            // the scan goes on where it stopped.
            if (m_pos + i >= m_buf.size()) {
                if (i > kMaxToken)
                    return fail(QStringLiteral("a tag longer than %1 bytes").arg(kMaxToken));
                if (!fill())
                    return fail(QStringLiteral("the part ends inside a tag"));
                continue;
            }
            const char c = m_buf[m_pos + i];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            } else if (c == '<') {
                return fail(QStringLiteral("'<' inside a tag"));
            }
            ++i;
        }
        // i is the offset of '>' from m_pos, as startTag expects.
        return startTag(i);
    }
}

bool XmlScanner::skipElement()
{
    // <x/> has already closed, so there is nothing to skip.
    if (m_emptyElement)
        return true;
    // The open stack already holds this element, so the method returns when an EndElement brings
    // the depth one below this. Example: depth 3 on entry returns when an end tag leaves 2.
    const size_t depth = m_open.size();
    for (;;) {
        const Token t = next();
        if (t == Invalid)
            return false;
        if (t == EndElement && m_open.size() == depth - 1)
            return true;
    }
}

bool XmlScanner::readElementText(QByteArray &out)
{
    // Plain runs and CDATA pieces are appended in order until the element's end.
    if (m_emptyElement)
        return true;
    for (;;) {
        switch (next()) {
        case Characters:
            if (!appendText(out))
                return false;
            break;
        case EndElement:
            return true;
        case StartElement:
            fail(QStringLiteral("an element inside a text"));
            return false;
        // Anything else ends the read as a failure; for Invalid, next() has already set the
        // message.
        default:
            return false;
        }
    }
}

} // namespace tarvik::admin
