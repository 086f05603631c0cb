// import-bench: materials imported from an .xlsx workbook as the wizard does it (the workbook read,
// the mapping fitted, the preview built, every row checked, all written in one transaction) against
// the bare inserts of the same rows: the same statement with the same 27 columns and values that
// the import stores, bound to one prepared INSERT in one transaction, the values already in memory
// and already in the form the engine is given them. That both ways stored the same rows is checked.
// Each round runs both ways on a new database (SQLite: fresh copies of a file; PostgreSQL: t_goods
// emptied by TRUNCATE), alternating which goes first; the figures are medians. Peak memory is that
// of a child process per way, so each is measured on its own.
//
//   import-bench [--rows N] [--rounds R] [--pg URI] [--keep FOLDER]
#include "admin/import/importkind.h"
#include "admin/import/importmapping.h"
#include "admin/import/masterimport.h"
#include "admin/import/workbook.h"
#include "benchcompare.h"
#include "data/rowset.h"
#include "data/seed.h"
#include "master/categorytree.h"
#include "master/goodsstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <xlsxwriter.h>

using namespace tarvik;
using namespace tarvik::admin;

namespace {

QTextStream out(stdout);

struct Material {
    QString code, name, pycode, type, spec, unit, address, memo;
    double amount, price, total, price1, price2, high, low;
};

Material material(int i)
{
    static const char *names[] = {"圆钢", "冷轧钢板", "镀锌板", "角钢", "六角螺栓", "深沟球轴承", "漆包铜线", "聚丙烯粒料"};
    static const char *units[] = {"公斤", "张", "个", "米"};
    static const char *places[] = {"鞍钢", "宝钢", "宁波", "唐钢", "江西铜业"};
    Material m;
    m.code = QStringLiteral("YL%1").arg(i, 6, 10, QLatin1Char('0'));
    m.name = QString::fromUtf8(names[i % 8]) + QLatin1Char(' ') + QString::number(i);
    m.pycode = QString::number(6900000000000LL + i);
    m.type = i % 2 ? QStringLiteral("钢材/圆钢") : QStringLiteral("钢材");
    m.spec = QStringLiteral("Q235 Φ%1").arg(8 + i % 40);
    m.unit = QString::fromUtf8(units[i % 4]);
    m.address = QString::fromUtf8(places[i % 5]);
    m.memo = i % 10 == 0 ? QStringLiteral("常用料") : QString();
    m.amount = (i % 500) * 1.5;
    m.price = roundMoney(1 + (i % 997) / 100.0);
    m.total = roundMoney(m.amount * m.price);
    m.price1 = roundMoney(m.price * 1.1);
    m.price2 = roundMoney(m.price * 0.9);
    m.high = 1000;
    m.low = 100;
    return m;
}

const char *const kHeadings[] = {"原料编码", "原料名称", "条码", "类型", "规格", "单位", "产地", "期初数量",
                                 "单价", "金额", "参考单价A", "参考单价B", "最高库存", "最低库存", "备注"};

// The workbook a factory would keep: one sheet, shared strings (as Excel writes them), numbers as numbers.
bool makeWorkbook(const QString &path, int rows)
{
    lxw_workbook *wb = workbook_new(path.toLocal8Bit().constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, "原材料");
    for (int c = 0; c < 15; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), kHeadings[c], nullptr);
    for (int i = 0; i < rows; ++i) {
        const Material m = material(i);
        const auto r = lxw_row_t(i + 1);
        const QString texts[] = {m.code, m.name, m.pycode, m.type, m.spec, m.unit, m.address};
        for (int c = 0; c < 7; ++c)
            worksheet_write_string(ws, r, lxw_col_t(c), texts[c].toUtf8().constData(), nullptr);
        const double numbers[] = {m.amount, m.price, m.total, m.price1, m.price2, m.high, m.low};
        for (int c = 0; c < 7; ++c)
            worksheet_write_number(ws, r, lxw_col_t(7 + c), numbers[c], nullptr);
        if (!m.memo.isEmpty())
            worksheet_write_string(ws, r, 14, m.memo.toUtf8().constData(), nullptr);
    }
    return workbook_close(wb) == LXW_NO_ERROR;
}

struct Phases {
    double read = 0, preview = 0, write = 0;
    double total() const { return read + preview + write; }
};

// Where a way writes: an SQLite file, or the PostgreSQL database of the URI.
Result<std::unique_ptr<Database>> openTarget(const QString &target)
{
    auto db = Database::open(target);
    if (db && !(*db)->isSqlite())
        if (auto r = (*db)->exec(QStringLiteral("TRUNCATE t_goods")); !r)
            return r.error();
    return db;
}

bool runImport(const QString &workbook, const QString &target, Phases &phases)
{
    auto db = openTarget(target);
    if (!db)
        return false;
    QElapsedTimer clock;
    clock.start();
    auto book = openWorkbook(workbook);
    if (!book)
        return false;
    auto sheet = (*book)->readSheet(0);
    if (!sheet)
        return false;
    phases.read = double(clock.nsecsElapsed()) / 1e6;
    clock.restart();
    auto mapping = loadMapping(**db, QStringLiteral("t_goods"));
    if (!mapping)
        return false;
    matchHeadings(*mapping, sheet->headings);
    RowSet preview;
    buildPreview(*sheet, *mapping, preview);
    phases.preview = double(clock.nsecsElapsed()) / 1e6;
    clock.restart();
    MasterImport import(**db, *ImportKind::byKind(1));
    auto done = import.run(preview);
    phases.write = double(clock.nsecsElapsed()) / 1e6;
    if (!done) {
        out << "import refused: " << done.message() << " / " << done.error().detail << '\n';
        return false;
    }
    return true;
}

// The 27 columns of a material row as the material store writes them (GoodsStore), with the
// values the import stores for row i of the workbook.
const char kColumns[] = "F_code, F_name, F_PYcode, F_spec, F_type, F_address, F_Hdepot, F_Ddepot,"
                        " F_price1, F_price2, F_amount, F_unit, F_price, F_totalPrice, F_Memo1, F_flag,"
                        " F_ZF1, F_ZF2, F_ZF3, F_ZF4, F_ZF5, F_SZ1, F_SZ2, F_SZ3, F_RQ1, F_RQ2, F_RQ3";

QVariantList storedRow(int i)
{
    Material m = material(i);
    const QString path = kRootPath + m.type.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return {m.code,   m.name,   m.pycode, m.spec,  path,    m.address, m.high,    m.low,     m.price1,
            m.price2, m.amount, m.unit,   m.price, m.total, m.memo,    false,     QString(), QString(),
            QString(), QString(), QString(), 0.0,    0.0,     0.0,       kNoDate,   kNoDate,   kNoDate};
}

bool runBare(int rows, const QString &target, double &ms)
{
    auto db = openTarget(target);
    if (!db)
        return false;
    const Engine engine = (*db)->engine();
    QList<QVariantList> values;
    values.reserve(rows);
    for (int i = 0; i < rows; ++i) {
        QVariantList row = storedRow(i);
        for (QVariant &v : row)
            v = Database::bindValue(v, engine);
        values << row;
    }
    QStringList marks;
    for (int c = 0; c < values.value(0).size(); ++c)
        marks << QStringLiteral("?");
    QElapsedTimer clock;
    clock.start();
    QSqlQuery q((*db)->handle());
    q.exec(engine == Engine::SQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    q.prepare(QStringLiteral("INSERT INTO t_goods (%1) VALUES (%2)").arg(QLatin1String(kColumns), marks.join(QLatin1Char(','))));
    for (const QVariantList &row : std::as_const(values)) {
        for (int c = 0; c < row.size(); ++c)
            q.bindValue(c, row[c]);
        if (!q.exec()) {
            out << "bare insert refused: " << q.lastError().text() << '\n';
            return false;
        }
    }
    QSqlQuery((*db)->handle()).exec(QStringLiteral("COMMIT"));
    ms = double(clock.nsecsElapsed()) / 1e6;
    return true;
}

// A digest of the stored materials, column by column in code order: both ways must store the same.
// `sample` gets the rows as text, a line each, to show what differs.
QByteArray storedDigest(const QString &target, QByteArray *sample = nullptr)
{
    auto db = Database::open(target);
    if (!db)
        return {};
    auto q = (*db)->exec(QStringLiteral("SELECT %1 FROM t_goods ORDER BY F_code").arg(QLatin1String(kColumns)));
    if (!q)
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    qint64 rows = 0;
    while (q->next()) {
        ++rows;
        for (int c = 0; c < q->record().count(); ++c) {
            const QVariant v = q->value(c);
            const QByteArray text = (v.isNull() ? QByteArray("<null>") : v.toString().toUtf8()) + '|';
            hash.addData(text);
            if (sample)
                *sample += text;
        }
        if (sample)
            *sample += '\n';
    }
    return QByteArray::number(rows) + ' ' + hash.result().toHex();
}

// Runs this program as a child for one way and returns its peak memory in MB.
double childPeak(const QString &way, const QString &a, const QString &b)
{
    const QByteArray self = QCoreApplication::applicationFilePath().toLocal8Bit();
    const QByteArray w = way.toLocal8Bit(), x = a.toLocal8Bit(), y = b.toLocal8Bit();
    const pid_t pid = fork();
    if (pid == 0) {
        execl(self.constData(), self.constData(), "--child", w.constData(), x.constData(), y.constData(), nullptr);
        _exit(127);
    }
    int status = 0;
    struct rusage ru {};
    wait4(pid, &status, 0, &ru);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return double(ru.ru_maxrss) / 1024.0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == QLatin1String("--child")) {
        if (args[2] == QLatin1String("import")) {
            Phases p;
            return runImport(args[3], args[4], p) ? 0 : 1;
        }
        if (args[2] == QLatin1String("bare")) {
            double ms = 0;
            return runBare(args[3].toInt(), args[4], ms) ? 0 : 1;
        }
        return 2;
    }
    int rows = 50000, rounds = 3;
    QString pg, keep;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--rows"))
            rows = args[++i].toInt();
        else if (args[i] == QLatin1String("--rounds"))
            rounds = args[++i].toInt();
        else if (args[i] == QLatin1String("--pg"))
            pg = args[++i];
        else if (args[i] == QLatin1String("--keep"))
            keep = args[++i];
    }

    // The workbook and the databases lie in a folder of their own, removed at the end unless kept
    // (to run one way alone: import-bench --child import|bare WORKBOOK|ROWS DATABASE).
    QTemporaryDir temporary;
    if (!keep.isEmpty())
        QDir().mkpath(keep);
    const QDir dir(keep.isEmpty() ? temporary.path() : keep);
    const QString workbook = dir.filePath(QStringLiteral("materials.xlsx"));
    if (!makeWorkbook(workbook, rows)) {
        out << "cannot write the workbook\n";
        return 1;
    }
    // A new database with the two categories the rows name (PostgreSQL: an empty database, made
    // a Tarvik database on the first run).
    const QString tmpl = pg.isEmpty() ? dir.filePath(QStringLiteral("template.db")) : pg;
    if (pg.isEmpty())
        QFile::remove(tmpl);
    {
        auto db = pg.isEmpty() ? createDatabase(tmpl) : Database::open(tmpl);
        if (!db && !pg.isEmpty())
            db = createDatabase(tmpl);
        if (!db) {
            out << db.error().message << '\n';
            return 1;
        }
        CategoryStore store(**db);
        auto kept = store.load(kGoodTypeFlag);
        if (!kept || kept->isEmpty()) {
            (void)store.insert({3, QStringLiteral("001"), QStringLiteral("钢材"), QStringLiteral("\\\\钢材")}, kGoodTypeFlag);
            (void)store.insert({6, QStringLiteral("001001"), QStringLiteral("圆钢"), QStringLiteral("\\\\钢材\\圆钢")},
                               kGoodTypeFlag);
        }
    }
    auto freshCopy = [&](const QString &name) {
        if (!pg.isEmpty())
            return pg; // emptied by each way as it opens it
        const QString f = dir.filePath(name);
        QFile::remove(f);
        QFile::copy(tmpl, f);
        return f;
    };

    out << "import-bench: " << rows << " materials, workbook " << QFileInfo(workbook).size() / 1024 << " KB, "
        << rounds << " rounds (" << (pg.isEmpty() ? "SQLite" : "PostgreSQL") << ")\n";
    std::vector<double> imports, reads, previews, writes, bares, ratios, writeRatios;
    for (int round = 0; round < rounds; ++round) {
        Phases p;
        double bare = 0;
        bool ok = true;
        QByteArray importDigest, bareDigest;
        for (int k = 0; k < 2; ++k) {
            if ((k + round) % 2 == 0) {
                const QString target = freshCopy(QStringLiteral("import.db"));
                ok = ok && runImport(workbook, target, p);
                if (ok && round == 0)
                    importDigest = storedDigest(target);
            } else {
                const QString target = freshCopy(QStringLiteral("bare.db"));
                ok = ok && runBare(rows, target, bare);
                if (ok && round == 0)
                    bareDigest = storedDigest(target);
            }
        }
        if (!ok) {
            out << "a way failed\n";
            return 1;
        }
        if (round == 0) {
            if (importDigest.isEmpty() || importDigest != bareDigest) {
                out << "the two ways stored different rows: import " << importDigest << ", bare " << bareDigest << '\n';
                if (pg.isEmpty()) {
                    QByteArray importRows, bareRows;
                    storedDigest(dir.filePath(QStringLiteral("import.db")), &importRows);
                    storedDigest(dir.filePath(QStringLiteral("bare.db")), &bareRows);
                    const QList<QByteArray> a = importRows.split('\n'), b = bareRows.split('\n');
                    for (qsizetype i = 0, shown = 0; i < std::min(a.size(), b.size()) && shown < 3; ++i)
                        if (a[i] != b[i]) {
                            out << "import: " << a[i] << "\nbare:   " << b[i] << '\n';
                            ++shown;
                        }
                }
                return 1;
            }
            out << "  both ways stored the same " << importDigest.left(importDigest.indexOf(' '))
                << " rows, 27 columns (digest " << importDigest.mid(importDigest.indexOf(' ') + 1, 12) << ")\n";
        }
        imports.push_back(p.total());
        reads.push_back(p.read);
        previews.push_back(p.preview);
        writes.push_back(p.write);
        bares.push_back(bare);
        ratios.push_back(p.total() / bare);
        writeRatios.push_back(p.write / bare);
    }
    using tarvik::bench::median;
    out << QStringLiteral("  import from the workbook  %1 ms  (read %2, mapping and preview %3, check and write %4)\n")
               .arg(median(imports), 0, 'f', 0)
               .arg(median(reads), 0, 'f', 0)
               .arg(median(previews), 0, 'f', 0)
               .arg(median(writes), 0, 'f', 0);
    out << QStringLiteral("  bare inserts              %1 ms\n").arg(median(bares), 0, 'f', 0);
    std::vector<double> readRatios;
    for (size_t i = 0; i < bares.size(); ++i)
        readRatios.push_back((reads[i] + previews[i]) / bares[i]);
    out << QStringLiteral("  ratio: whole import %1 x, its reading (workbook and preview) %2 x, its check and write %3 x the bare inserts\n")
               .arg(median(ratios), 0, 'f', 2)
               .arg(median(readRatios), 0, 'f', 2)
               .arg(median(writeRatios), 0, 'f', 2);
    const double importPeak = childPeak(QStringLiteral("import"), workbook, freshCopy(QStringLiteral("import.db")));
    const double barePeak = childPeak(QStringLiteral("bare"), QString::number(rows), freshCopy(QStringLiteral("bare.db")));
    out << QStringLiteral("  peak memory: import %1 MB, bare inserts %2 MB (%3 x)\n")
               .arg(importPeak, 0, 'f', 1)
               .arg(barePeak, 0, 'f', 1)
               .arg(importPeak / barePeak, 0, 'f', 2);
    return 0;
}
