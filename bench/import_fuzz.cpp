// import-fuzz: feeds the spreadsheet readers mutated files: bytes flipped, files cut short, chunks
// repeated, zip structures broken, and the XML parts of a valid package broken inside a valid zip.
// Every file is opened and every sheet read, as the import wizard does. A crash ends the run (run
// it under AddressSanitizer too); a file that takes longer than a second is reported and kept, and
// one that takes longer than ten is stopped by a watchdog.
//
//   import-fuzz [--files N] [--seed S] [--xls FIXTURE.xls] [--keep DIR] [--trace]
// --trace names each file (its mutation and seed) on stderr before it is read.
#include "admin/import/workbook.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include <xlsxwriter.h>
#include <zip.h>

using namespace tarvik::admin;

namespace {

QTextStream out(stdout);
char g_current[4096];

void watchdog(int)
{
    const char msg[] = "import-fuzz: a file took more than 10 seconds: ";
    (void)!write(2, msg, sizeof msg - 1);
    (void)!write(2, g_current, strlen(g_current));
    (void)!write(2, "\n", 1);
    _exit(3);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The seeds: workbooks with shared and inline strings, dates, several sheets; text in three encodings.
QStringList makeSeeds(const QString &dir, const QString &xls)
{
    QStringList seeds;
    for (int inlineStrings = 0; inlineStrings < 2; ++inlineStrings) {
        const QString path = QDir(dir).filePath(QStringLiteral("seed%1.xlsx").arg(inlineStrings));
        lxw_workbook_options options{};
        options.constant_memory = uint8_t(inlineStrings);
        lxw_workbook *wb = workbook_new_opt(path.toLocal8Bit().constData(), &options);
        lxw_format *date = workbook_add_format(wb);
        format_set_num_format(date, "yyyy\"年\"m\"月\"d\"日\"");
        for (const char *name : {"原材料", "说明"}) {
            lxw_worksheet *ws = workbook_add_worksheet(wb, name);
            const char *headings[] = {"原料编码", "原料名称", "期初数量", "单价", "日期项一"};
            for (int c = 0; c < 5; ++c)
                worksheet_write_string(ws, 0, lxw_col_t(c), headings[c], nullptr);
            for (int r = 1; r <= 12; ++r) {
                worksheet_write_string(ws, lxw_row_t(r), 0, QStringLiteral("YL%1").arg(r, 4, 10, QLatin1Char('0')).toUtf8().constData(), nullptr);
                worksheet_write_string(ws, lxw_row_t(r), 1, "冷轧钢板 SPCC", nullptr);
                worksheet_write_number(ws, lxw_row_t(r), 2, r * 10.5, nullptr);
                if (r % 3)
                    worksheet_write_number(ws, lxw_row_t(r), 3, 4.6, nullptr);
                lxw_datetime d{2024, 1 + r % 12, 1 + r, 0, 0, 0};
                worksheet_write_datetime(ws, lxw_row_t(r), 4, &d, date);
            }
        }
        workbook_close(wb);
        seeds << path;
    }
    const QString text = QStringLiteral("编码,名称,数量\r\nA1,\"圆钢, Φ20\",12\r\nA2,\"说\"\"明\"\"\r\n第二行\",3\r\n");
    const QString utf8 = QDir(dir).filePath(QStringLiteral("seed.csv"));
    writeFile(utf8, QByteArray("\xEF\xBB\xBF") + text.toUtf8());
    seeds << utf8;
    const QString gbk = QDir(dir).filePath(QStringLiteral("seed-gbk.csv"));
    writeFile(gbk, QByteArray("\xB1\xE0\xC2\xEB\t\xC3\xFB\xB3\xC6\r\nA1\t\xD4\xB2\xB8\xD6\r\n"));
    seeds << gbk;
    const QString utf16 = QDir(dir).filePath(QStringLiteral("seed16.txt"));
    QString tabbed = text;
    tabbed.replace(QLatin1Char(','), QLatin1Char('\t'));
    writeFile(utf16, QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(tabbed.utf16()), tabbed.size() * 2));
    seeds << utf16;
    if (!xls.isEmpty() && QFile::exists(xls))
        seeds << xls;
    return seeds;
}

// Breaks the XML of one part of a package inside a valid zip: the reader gets past libzip.
QByteArray breakPart(const QString &seed, const QString &scratch, QRandomGenerator &random)
{
    QFile::remove(scratch);
    QFile::copy(seed, scratch);
    QFile::setPermissions(scratch, QFile::ReadOwner | QFile::WriteOwner);
    int error = 0;
    zip_t *z = zip_open(scratch.toLocal8Bit().constData(), 0, &error);
    if (!z)
        return readFile(seed);
    const zip_int64_t n = zip_get_num_entries(z, 0);
    const zip_uint64_t index = zip_uint64_t(random.bounded(int(n)));
    zip_stat_t st;
    zip_stat_index(z, index, 0, &st);
    QByteArray part(qsizetype(st.size), '\0');
    if (zip_file_t *f = zip_fopen_index(z, index, 0)) {
        zip_fread(f, part.data(), st.size);
        zip_fclose(f);
    }
    const int edits = 1 + random.bounded(8);
    for (int i = 0; i < edits && !part.isEmpty(); ++i) {
        const qsizetype at = random.bounded(int(part.size()));
        switch (random.bounded(4)) {
        case 0: part[at] = char(random.bounded(256)); break;                  // a byte changed
        case 1: part.remove(at, random.bounded(1, 64)); break;                // a piece gone
        case 2: part.insert(at, part.mid(random.bounded(int(part.size())), random.bounded(1, 200))); break;
        default: part.truncate(at); break;                                    // the part cut short
        }
    }
    // The buffer is copied by libzip when the archive is written.
    char *copy = static_cast<char *>(malloc(size_t(std::max<qsizetype>(part.size(), 1))));
    memcpy(copy, part.constData(), size_t(part.size()));
    zip_source_t *src = zip_source_buffer(z, copy, zip_uint64_t(part.size()), 1);
    zip_file_replace(z, index, src, 0);
    zip_close(z);
    return readFile(scratch);
}

QByteArray mutate(const QByteArray &seed, const QString &seedPath, const QString &scratch, QRandomGenerator &random,
                  QString &how)
{
    QByteArray b = seed;
    const bool zip = seed.startsWith("PK");
    // Packages get more of the mutations that reach past libzip into the XML.
    const int kind = random.bounded(zip ? 8 : 4);
    switch (kind) {
    case 0: { // bytes flipped
        how = QStringLiteral("flip");
        const int flips = 1 + random.bounded(16);
        for (int i = 0; i < flips; ++i)
            b[random.bounded(int(b.size()))] ^= char(1 << random.bounded(8));
        break;
    }
    case 1: // cut short
        how = QStringLiteral("truncate");
        b.truncate(random.bounded(int(b.size())));
        break;
    case 2: { // a chunk repeated or removed
        how = QStringLiteral("chunk");
        const qsizetype at = random.bounded(int(b.size()));
        if (random.bounded(2))
            b.insert(at, b.mid(random.bounded(int(b.size())), random.bounded(1, 512)));
        else
            b.remove(at, random.bounded(1, 512));
        break;
    }
    case 3: { // random bytes over a stretch
        how = QStringLiteral("overwrite");
        const qsizetype at = random.bounded(int(b.size()));
        for (qsizetype i = at; i < std::min(b.size(), at + 64); ++i)
            b[i] = char(random.bounded(256));
        break;
    }
    case 4: { // the zip's central directory or a local header broken
        how = QStringLiteral("zip-structure");
        const qsizetype dir = b.lastIndexOf("PK\x01\x02");
        const qsizetype local = b.indexOf("PK\x03\x04", random.bounded(int(b.size())));
        const qsizetype at = random.bounded(2) && dir >= 0 ? dir : (local >= 0 ? local : 0);
        for (int i = 0; i < 6; ++i) {
            const qsizetype p = at + random.bounded(46);
            if (p < b.size())
                b[p] = char(random.bounded(256));
        }
        break;
    }
    default: // an XML part broken inside a valid zip
        how = QStringLiteral("xml-part");
        b = breakPart(seedPath, scratch, random);
        break;
    }
    return b;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int files = 10000;
    quint32 seedValue = 20240611;
    QString xls, keep;
    const QStringList args = app.arguments();
    const bool trace = args.contains(QStringLiteral("--trace"));
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--files"))
            files = args[++i].toInt();
        else if (args[i] == QLatin1String("--seed"))
            seedValue = args[++i].toUInt();
        else if (args[i] == QLatin1String("--xls"))
            xls = args[++i];
        else if (args[i] == QLatin1String("--keep"))
            keep = args[++i];
    }
    QTemporaryDir dir;
    const QStringList seeds = makeSeeds(dir.path(), xls);
    QList<QByteArray> seedBytes;
    for (const QString &s : seeds)
        seedBytes << readFile(s);
    QRandomGenerator random(seedValue);
    std::signal(SIGALRM, watchdog);

    QMap<QString, int> outcomes; // how the file ended: read, or the message it was refused with
    QMap<QString, int> mutations;
    QList<QPair<double, QString>> slow;
    double total = 0, longest = 0;
    QString longestFile;
    const QString scratch = dir.filePath(QStringLiteral("scratch.xlsx"));
    for (int i = 0; i < files; ++i) {
        // Half the files come from the two workbooks, whose readers have the most to get wrong.
        const int s = random.bounded(2) ? random.bounded(2) : random.bounded(int(seeds.size()));
        QString how;
        const QByteArray bytes = mutate(seedBytes[s], seeds[s], scratch, random, how);
        const QString ext = seeds[s].mid(seeds[s].lastIndexOf(QLatin1Char('.')));
        const QString path = dir.filePath(QStringLiteral("case%1%2").arg(i).arg(ext));
        writeFile(path, bytes);
        strncpy(g_current, path.toLocal8Bit().constData(), sizeof g_current - 1);
        ++mutations[how];
        if (trace) {
            QFile::copy(path, dir.filePath(QStringLiteral("last") + ext));
            std::fprintf(stderr, "%d %s %s\n", i, qPrintable(how), qPrintable(QFileInfo(seeds[s]).fileName()));
        }

        alarm(10);
        QElapsedTimer clock;
        clock.start();
        QString outcome;
        auto book = openWorkbook(path);
        if (!book) {
            outcome = QStringLiteral("refused: ") + book.message().section(QStringLiteral("”"), 1); // without the file name
        } else {
            outcome = QStringLiteral("opened");
            const int sheets = int((*book)->sheetNames().size());
            for (int k = 0; k < sheets; ++k) {
                auto sheet = (*book)->readSheet(k);
                if (!sheet) {
                    outcome = QStringLiteral("sheet refused: ") + sheet.message().section(QStringLiteral("”"), 1);
                    break;
                }
            }
        }
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        alarm(0);
        ++outcomes[outcome];
        total += ms;
        if (ms > longest) {
            longest = ms;
            longestFile = how + QLatin1Char(' ') + QFileInfo(seeds[s]).fileName();
        }
        if (ms > 1000) {
            slow << qMakePair(ms, path);
            if (!keep.isEmpty())
                QFile::copy(path, QDir(keep).filePath(QFileInfo(path).fileName()));
        }
        QFile::remove(path);
    }

    out << "import-fuzz: " << files << " mutated files from " << seeds.size() << " seeds (seed " << seedValue << ")\n";
    out << "mutations:\n";
    for (auto it = mutations.cbegin(); it != mutations.cend(); ++it)
        out << "  " << it.key() << ": " << it.value() << '\n';
    out << "outcomes:\n";
    for (auto it = outcomes.cbegin(); it != outcomes.cend(); ++it)
        out << "  " << it.value() << "  " << (it.key().isEmpty() ? QStringLiteral("(other)") : it.key()) << '\n';
    out << QStringLiteral("time per file: mean %1 ms, longest %2 ms (%3)\n")
               .arg(total / std::max(files, 1), 0, 'f', 2)
               .arg(longest, 0, 'f', 1)
               .arg(longestFile);
    out << "files over one second: " << slow.size() << '\n';
    for (const auto &[ms, path] : slow)
        out << "  " << ms << " ms  " << path << '\n';
    return slow.isEmpty() ? 0 : 1;
}
