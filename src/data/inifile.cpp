/*
 * Reads and writes an INI file by loading the whole file on every call into a list of lines plus a
 * flag telling whether it used CRLF endings. Readers find the key's line with findKey and parse
 * its value. Writers change or insert one line and save the whole list back through QSaveFile.
 * Small helpers classify each line as a section header, comment or key line, and every match
 * ignores case. Text is decoded as UTF-8, with GBK as the fallback, and is always written back as
 * UTF-8 with the line ending it was read with.
 */
#include "data/inifile.h"

#include "data/dmdata.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace tarvik {

namespace {

// "[name]" -> name; empty when the line is no section header.
QString sectionOf(const QString &line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return {};
    // Only the first ']' counts, so "[a] ; note" names section "a"; "[abc" with no ']' is not a
    // header.
    const qsizetype end = t.indexOf(QLatin1Char(']'));
    if (end < 0)
        return {};
    const QString name = t.mid(1, end - 1).trimmed();
    // An empty result means "not a header" to the callers, so a nameless section needs a non-empty
    // name to still end the section before it.
    return name.isEmpty() ? QStringLiteral(" ") : name; // "[]" still opens a (nameless) section
}

bool isComment(const QString &line)
{
    const QString t = line.trimmed();
    return t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#'));
}

QString keyOf(const QString &line)
{
    // Comment lines give no key, so "; a=1" is never taken for a key.
    if (isComment(line))
        return {};
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.left(eq).trimmed();
}

QString valueOf(const QString &line)
{
    // Only a pair of quotes at both ends is stripped: ' a = "x y" ' reads as x y, and quotes
    // inside stay.
    QString v = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    // Values written by other tools may be quoted.
    if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
        v = v.mid(1, v.size() - 2);
    return v;
}

bool same(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

IniFile::IniFile(QString fileName) : m_fileName(std::move(fileName)) {}

IniFile::Lines IniFile::load() const
{
    Lines out;
    QFile f(m_fileName);
    // A missing or unreadable file gives no lines and crlf false, so readers return their
    // fallback.
    if (!f.open(QIODevice::ReadOnly))
        return out;
    QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    // A file saved by an older copy of the program is in the GBK code page.
    if (utf8.hasError())
        text = fromGbk(bytes);
    // One CRLF anywhere makes the whole file count as CRLF; all CRLFs become '\n' before the
    // split.
    out.crlf = text.contains(QStringLiteral("\r\n"));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.lines = text.split(QLatin1Char('\n'));
    // The final newline would leave an empty last item; dropping it keeps the file from gaining a
    // blank line on each write, since writeString appends a line ending itself.
    if (!out.lines.isEmpty() && out.lines.last().isEmpty())
        out.lines.removeLast();
    return out;
}

int IniFile::findKey(const QStringList &lines, const QString &section, const QString &key)
{
    bool inSection = false;
    // A header switches inSection on or off, so a section repeated later in the file is searched
    // too. The first matching line wins, and keys above any header are never found.
    for (int i = 0; i < lines.size(); ++i) {
        const QString s = sectionOf(lines[i]);
        if (!s.isEmpty()) {
            inSection = same(s, section);
            continue;
        }
        if (inSection && same(keyOf(lines[i]), key))
            return i;
    }
    return -1;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    return findKey(load().lines, section, key) >= 0;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &fallback) const
{
    const Lines l = load();
    const int i = findKey(l.lines, section, key);
    return i < 0 ? fallback : valueOf(l.lines[i]);
}

int IniFile::readInteger(const QString &section, const QString &key, int fallback) const
{
    const QString v = readString(section, key);
    bool ok = false;
    // A missing key reads as "", which fails toInt; "12abc" also falls back.
    const int n = v.toInt(&ok);
    return ok ? n : fallback;
}

bool IniFile::readBool(const QString &section, const QString &key, bool fallback) const
{
    // Lower-cased first, so "YES" is true; any number other than 0 is true ("2"), and other words
    // such as "on" give the fallback.
    const QString v = readString(section, key).toLower();
    if (v.isEmpty())
        return fallback;
    if (v == QLatin1String("true") || v == QLatin1String("yes"))
        return true;
    if (v == QLatin1String("false") || v == QLatin1String("no"))
        return false;
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? n != 0 : fallback;
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    // A line break inside a value would split it into lines of its own.
    QString clean = value;
    // "a\r\nb" is stored as "a  b".
    clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));

    Lines l = load();
    QStringList &lines = l.lines;
    const int at = findKey(lines, section, key);
    if (at >= 0) {
        // The key keeps its spelling as found, and spaces around '=' go: "Width = 5" becomes
        // "Width=7".
        lines[at] = keyOf(lines[at]) + QLatin1Char('=') + clean;
    } else {
        // After the last key of the first section of that name, or a new section at the end.
        int sectionLine = -1;
        for (int i = 0; i < lines.size() && sectionLine < 0; ++i)
            if (same(sectionOf(lines[i]), section))
                sectionLine = i;
        if (sectionLine >= 0) {
            int last = sectionLine;
            // Walks to the next header and remembers the last non-blank line, so blank lines
            // ending the section stay after the new key; a trailing comment counts as non-blank.
            for (int i = sectionLine + 1; i < lines.size() && sectionOf(lines[i]).isEmpty(); ++i)
                if (!lines[i].trimmed().isEmpty())
                    last = i;
            lines.insert(last + 1, key + QLatin1Char('=') + clean);
        } else {
            // A blank line separates the new section from non-blank text before it.
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
                lines << QString();
            lines << QLatin1Char('[') + section + QLatin1Char(']') << key + QLatin1Char('=') + clean;
        }
    }

    const QString eol = l.crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QSaveFile f(m_fileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // QSaveFile replaces the file only when commit succeeds, so on failure the old file stays as
    // it was. A file read as GBK is written back as UTF-8.
    f.write((lines.join(eol) + eol).toUtf8());
    return f.commit();
}

bool IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    // Stored as 1 or 0, which readBool reads back through its number branch.
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace tarvik
