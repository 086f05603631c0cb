// tarvik-bench: per-call cost of the stock look-up and of bill numbering on a generated
// database, as ratios to the bare statements that read the same rows; the all-materials stock
// statement with SQLite's temporary b-trees in memory and in files; the plans and times of the
// hot statements, before and beside a widened DepotD index (--plans [--widen]); compaction on
// its own (--compact memory|file, run under tarvik-measure for its peak memory).
#include "benchcompare.h"
#include "bills/billstore.h"
#include "data/database.h"
#include "data/dmdata.h"
#include "data/queryplan.h"
#include "data/session.h"
#include "data/stockformula.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

using namespace tarvik;
using tarvik::bench::compare;
using tarvik::bench::Figures;
using tarvik::bench::median;

namespace {

// Shared by every report below and buffered: each path that returns after printing through it
// flushes it first.
QTextStream out(stdout);

// Picks n codes spread evenly over the table's code order: with 1000 codes and n = 300 the step is
// 3.33, giving indexes 0, 3, 6, 10 and so on. With fewer codes than n, codes repeat: 100 codes
// give 0, 0, 0, 1, 1, 1 and so on, still n picks. A failed read, like an empty table, returns an
// empty list, and the caller skips that table.
QStringList sampleCodes(Database &db, const QString &table, int n)
{
    QStringList all;
    auto r = db.exec(QStringLiteral("SELECT F_code FROM %1 ORDER BY F_code").arg(table));
    if (r)
        while (r->next())
            all << r->value(0).toString();
    QStringList picked;
    if (all.isEmpty())
        return picked;
    const double step = double(all.size()) / n;
    for (int i = 0; i < n && int(i * step) < all.size(); ++i)
        picked << all[int(i * step)];
    return picked;
}

// Prints the fourth column of each row of SQLite's EXPLAIN QUERY PLAN, its detail text, indented
// under the caller's heading.
void explain(Database &db, const QString &sql, const QVariantList &params)
{
    if (!db.isSqlite()) {
        // PostgreSQL cannot prepare EXPLAIN, and values are never pasted into the text: use psql.
        out << "    (PostgreSQL: EXPLAIN ANALYZE EXECUTE in psql)\n";
        return;
    }
    auto r = db.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, params);
    if (!r) {
        out << "  (EXPLAIN failed: " << r.error().detail << ")\n";
        return;
    }
    while (r->next())
        out << "    " << r->value(3).toString() << '\n';
}

// Gives -1 when the statement fails, so a failed count stays apart from a real 0.
qint64 scalarOr(Database &db, const char *sql, const QVariantList &params = {})
{
    auto r = db.scalar(QString::fromLatin1(sql), params);
    return r ? r->toLongLong() : -1;
}

// Timings arrive in nanoseconds: 2500 ns prints as "2.5 µs", 2500000 ns as "2.50 ms".
QString us(double ns) { return QString::number(ns / 1000.0, 'f', 1) + QStringLiteral(" µs"); }
QString ms(double ns) { return QString::number(ns / 1e6, 'f', 2) + QStringLiteral(" ms"); }

bool setTempStore(Database &db, const QString &mode)
{
    return db.exec(QStringLiteral("PRAGMA temp_store=%1").arg(mode == QLatin1String("memory") ? "MEMORY" : "FILE")).ok();
}

// The stock of every active material in one grouped statement, as a current stock summary reads it.
const QString kAllStockSql = QStringLiteral(
    "SELECT g.F_code, COALESCE(g.F_amount, 0) + COALESCE(s.moved, 0) FROM t_goods g LEFT JOIN"
    " (SELECT d.F_GoodCode AS code, SUM(d.F_amount * m.F_OperFlag) AS moved FROM DepotD d"
    " JOIN DepotM m ON d.F_Code = m.F_Code WHERE m.F_Flag IN (1, -1, 2, -2) GROUP BY d.F_GoodCode) s"
    " ON s.code = g.F_code WHERE g.F_flag = false ORDER BY g.F_code");

// The hot statements in their present form and, where it changed, the form they had: each with its
// plan and median time, on the schema's indexes and beside a widened DepotD index.
void hotStatements(Database &db, int rounds, bool widen)
{
    // The raw-material formula whose statements are timed below.
    const StockFormula raw(db, StockRaw);
    // The material on a line of the latest issue bill (flag -1), and that bill itself. The
    // one-item and movement statements leave this bill out (d.F_Code <> ?). On an empty database
    // both come back as empty strings.
    const QString item = db.scalar(QStringLiteral("SELECT d.F_GoodCode FROM DepotM m JOIN DepotD d ON d.F_Code = m.F_Code"
                                                  " WHERE m.F_Flag = -1 ORDER BY m.F_ID DESC LIMIT 1"))
                             .valueOr({})
                             .toString();
    const QString bill = db.scalar(QStringLiteral("SELECT F_Code FROM DepotM WHERE F_Flag = -1 ORDER BY F_ID DESC LIMIT 1"))
                             .valueOr({})
                             .toString();
    // Date of the latest receipt bill (flag 1); it makes the number prefix used by the numbering
    // statements.
    const QDate day = toDate(db.scalar(QStringLiteral("SELECT F_date FROM DepotM WHERE F_Flag = 1 ORDER BY F_ID DESC LIMIT 1"))
                                 .valueOr({}));
    // The approval of a 200-line issue tests the stock of 200 materials at once.
    QStringList items;
    // The first 200 materials by F_ID stand for the lines of one large issue.
    if (auto q = db.exec(QStringLiteral("SELECT F_code FROM t_goods ORDER BY F_ID LIMIT 200")))
        while (q->next())
            items << q->value(0).toString();
    // keys starts with false, the first value of the opening statement, which is then followed by
    // the folded codes. codes holds the plain codes for the movement statements, and marks holds
    // one "?" per code for the IN list of the older form.
    QVariantList codes, keys{false};
    QStringList marks;
    for (const QString &c : items) {
        codes << c;
        keys << Database::foldCode(c);
        marks << QStringLiteral("?");
    }
    // Numbers of that day's receipts lie in [head, head + "A"): a code such as head + "001" falls
    // inside because digits sort before "A".
    const QString head = QStringLiteral("CJD") + day.toString(QStringLiteral("yyyyMMdd"));
    // beforeSql is empty when a statement has no older form; only then is it timed alone.
    struct Hot {
        QString name;
        QString sql;
        QVariantList params;
        QString beforeSql; // the form it replaced, if any
        QVariantList beforeParams;
    };
    const std::vector<Hot> hot = {
        {QStringLiteral("一种货品的库存 GetStockAmount"), raw.oneItemSql(), StockFormula::oneItemParams(item, bill),
         QStringLiteral("SELECT COALESCE((SELECT SUM(F_amount) FROM t_goods WHERE F_flag = false AND F_code = ?), 0)"
                        " + COALESCE((SELECT SUM(d.F_amount * m.F_OperFlag) FROM DepotD d JOIN DepotM m ON d.F_Code = m.F_Code"
                        " WHERE d.F_GoodCode = ? AND m.F_Flag IN (1, -1, 2, -2) AND d.F_Code <> ?), 0)"),
         {item, item, bill}},
        {QStringLiteral("审核库存检查：%1 种原材料的出入").arg(items.size()), raw.movementSql(int(items.size())),
         codes + QVariantList{bill},
         QStringLiteral("SELECT d.F_GoodCode, SUM(d.F_amount * m.F_OperFlag) FROM DepotD d JOIN DepotM m ON d.F_Code = m.F_Code"
                        " WHERE d.F_GoodCode IN (%1) AND m.F_Flag IN (1, -1, 2, -2) AND d.F_Code <> ? GROUP BY d.F_GoodCode")
             .arg(marks.join(QLatin1Char(','))),
         codes + QVariantList{bill}},
        {QStringLiteral("审核库存检查：期初"), raw.openingSql(int(items.size())), keys, {}, {}},
        {QStringLiteral("审核读单据明细"), bills::BillStore::approvalLinesSql(), {bill}, {}, {}},
        {QStringLiteral("取单据号"), bills::BillStore::numberSql(), {1, head, head + QStringLiteral("A")},
         QStringLiteral("SELECT MAX(F_Code) FROM DepotM WHERE F_Code LIKE ? AND F_Flag = ?"),
         {Database::likePattern(head, Database::Match::Prefix), 1}},
        {QStringLiteral("当日单据列表"), bills::BillStore::dayListSql(false), {1, day}, {}, {}},
        {QStringLiteral("当日单据列表（带产品行）"), bills::BillStore::dayListSql(true), {-2, day}, {}, {}},
    };
    // Adds up the last column of every row, so each timed statement has all its rows read.
    double total = 0;
    // Each way keeps its own copies of the text and values and shares db and total by reference.
    // One call runs the statement and reads it to the end; a failed exec just reads nothing.
    auto run = [&](const QString &sql, const QVariantList &params) {
        return [&, sql, params](int) {
            auto q = db.exec(sql, params);
            while (q && q->next())
                total += q->value(q->record().count() - 1).toDouble();
        };
    };
    // A plan that cannot be had still prints one line, carrying the error's detail.
    auto printPlan = [&](const QString &sql, const QVariantList &params) {
        auto plan = queryPlan(db, sql, params, false);
        for (const QString &line : plan.valueOr({QStringLiteral("（无法取得计划：") + plan.error().detail + QStringLiteral("）")}))
            out << "    " << line << '\n';
    };
    // A statement and the form it replaced run in turn (rotating order), medians over the rounds.
    auto report = [&](const char *when) {
        out << "\n-- 热点语句的查询计划与用时（" << when << "）\n";
        for (const Hot &h : hot) {
            std::vector<std::function<void(int)>> ways{run(h.sql, h.params)};
            if (!h.beforeSql.isEmpty())
                ways.push_back(run(h.beforeSql, h.beforeParams));
            const Figures f = compare(1, rounds, ways, 0);
            out << h.name << "：" << ms(f.times[0]);
            if (!h.beforeSql.isEmpty())
                out << "；原来的写法 " << ms(f.times[1]) << "（比值 " << QString::number(f.ratios[1], 'f', 2) << "）";
            out << '\n';
            printPlan(h.sql, h.params);
            if (!h.beforeSql.isEmpty()) {
                out << "  原来的写法：\n";
                printPlan(h.beforeSql, h.beforeParams);
            }
        }
    };
    // First pass on the schema's own indexes. Without --widen nothing more is done.
    report("数据库的索引");
    if (!widen)
        return;
    // The widened index exists only inside this transaction. The rollback at the end removes it,
    // so the database is left as it was.
    Transaction tx(db);
    if (!tx.ok() || !db.exec(QStringLiteral("CREATE INDEX ix_depotd_wide ON DepotD (F_Code, F_GoodCode, F_amount)")).ok()) {
        out << "无法建立加宽的索引\n";
        return;
    }
    // PostgreSQL gets statistics for DepotD so its planner can weigh the new index before the
    // second pass.
    if (!db.isSqlite())
        (void)db.exec(QStringLiteral("ANALYZE DepotD"));
    report("另有加宽的索引 ix_depotd_wide (F_Code, F_GoodCode, F_amount)");
    tx.rollback();
}

} // namespace

// Default sample is 300 items per table and 7 rounds.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString target;
    int items = 300;
    int rounds = 7;
    bool showPlans = false, hotPlans = false, widen = false;
    QString compactMode, tempStore;
    // An option that needs a value is ignored when it is the last argument. Unknown arguments are
    // skipped.
    for (int i = 1; i < args.size(); ++i) {
        if ((args[i] == QLatin1String("--sqlite") || args[i] == QLatin1String("--pg")) && i + 1 < args.size())
            target = args[++i];
        else if (args[i] == QLatin1String("--items") && i + 1 < args.size())
            items = args[++i].toInt();
        else if (args[i] == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = args[++i].toInt();
        else if (args[i] == QLatin1String("--explain"))
            showPlans = true;
        else if (args[i] == QLatin1String("--plans"))
            hotPlans = true;
        else if (args[i] == QLatin1String("--widen"))
            widen = true;
        else if (args[i] == QLatin1String("--compact") && i + 1 < args.size())
            compactMode = args[++i];
    }
    // Without --sqlite or --pg the target comes from TARVIK_BENCH_PG.
    if (target.isEmpty())
        target = qEnvironmentVariable("TARVIK_BENCH_PG");
    // A non-numeric --items or --rounds reads as 0 and is rejected here with the usage text.
    if (target.isEmpty() || items < 1 || rounds < 1) {
        QTextStream(stderr) << "用法: tarvik-bench (--sqlite PATH | --pg URI) [--items N] [--rounds N] [--explain]\n"
                               "      tarvik-bench (--sqlite PATH | --pg URI) --plans [--widen] [--rounds N]\n"
                               "      tarvik-bench --sqlite PATH --compact memory|file   （压缩这个文件，用 tarvik-measure 量内存）\n"
                               "      (没有参数时使用环境变量 TARVIK_BENCH_PG)\n";
        return 2;
    }
    // This first connection becomes the data module's. The start-up timing below opens the same
    // target again on each round.
    auto opened = Database::open(target);
    if (!opened) {
        QTextStream(stderr) << opened.error().message << '\n' << opened.error().detail << '\n';
        return 1;
    }
    // ---- Start-up on this database: opening it (what the start waits for) and the file's check,
    // which answers in the background while the program comes up (writes wait for the answer).
    if ((*opened)->isSqlite()) {
        // Both times run on one clock per round: openMs stops once the check is started, answerMs
        // when its answer arrives, so answerMs includes the open. state keeps the answer of the
        // last round.
        std::vector<double> openMs, answerMs;
        QString state;
        for (int round = 0; round < rounds; ++round) {
            QElapsedTimer clock;
            clock.start();
            auto again = Database::open(target);
            if (!again)
                break;
            (*again)->startFileCheck();
            openMs.push_back(double(clock.nsecsElapsed()) / 1e6);
            const auto answer = (*again)->waitForFileCheck();
            answerMs.push_back(double(clock.nsecsElapsed()) / 1e6);
            state = answer == Database::FileState::Sound ? QStringLiteral("完好") : QStringLiteral("有损坏");
        }
        out << QStringLiteral("打开数据库并开始文件检查：%1 ms（启动只等这一步）；quick_check 在后台于 %2 ms 时答复（%3），"
                              "此前的写入等待它\n")
                   .arg(median(openMs), 0, 'f', 1)
                   .arg(median(answerMs), 0, 'f', 0)
                   .arg(state);
    }

    // The data module takes over the opened connection. dmData is set so the calls timed below
    // find it, and it is cleared before the normal returns.
    TdmData dm(std::move(*opened));
    dmData = &dm;
    Database &db = dm.db();
    // Compaction runs alone, only on SQLite, under the chosen temp_store. It exits 0 or 1 by the
    // compaction's result.
    if (!compactMode.isEmpty()) {
        if (!db.isSqlite() || !setTempStore(db, compactMode))
            return 2;
        QElapsedTimer clock;
        clock.start();
        auto r = db.compact();
        out << QStringLiteral("压缩（temp_store=%1）：%2\n").arg(compactMode, ms(double(clock.nsecsElapsed())));
        return r ? 0 : 1;
    }
    const QString engine = db.isSqlite() ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL");
    // Line count for the heading; -1 if it fails.
    const qint64 lines = scalarOr(db, "SELECT count(*) FROM DepotD");
    out << "== " << engine << "  " << db.spec().display() << "  (" << lines << " 行明细)\n";

    // --plans prints its own heading and ends after the hot statements, skipping every section
    // below.
    if (hotPlans) {
        out << "== " << engine << "  " << db.spec().display() << '\n';
        hotStatements(db, rounds, widen);
        out.flush();
        dmData = nullptr;
        return 0;
    }

    // ---- GetStockAmount against the bare statements over the item's lines:
    // "signed" computes the same movement figure (lines joined to their headers for kind and
    // direction), "lines" only adds up the item's lines (what the join itself costs).
    QSqlQuery bareLines(db.handle()), bareSigned(db.handle());
    // Lines only: the item's lines summed, with no join to the headers.
    const QString linesSql = QStringLiteral("SELECT SUM(F_amount) FROM DepotD WHERE F_GoodCode = ?");
    // The signed movement: each line times its header's F_OperFlag, limited to the bill kinds
    // filled in per table.
    const QString signedSql = QStringLiteral(
        "SELECT SUM(d.F_amount * m.F_OperFlag) FROM DepotD d JOIN DepotM m ON d.F_Code = m.F_Code"
        " WHERE d.F_GoodCode = ? AND m.F_Flag IN (%1)");
    // Every result is added here and printed at the end, so no timed result goes unread.
    double checksum = 0;
    // Binds the code, reads the one summed row, then finishes the query to release it before the
    // next binding.
    auto run = [&](QSqlQuery &q, const QString &code) {
        q.bindValue(0, code);
        q.exec();
        if (q.next())
            checksum += q.value(0).toDouble();
        q.finish();
    };
    // Raw materials and products run the same comparison with their own table, stock kind and bill
    // kinds.
    for (const auto &[table, kind, label] : {std::tuple{QStringLiteral("t_goods"), int(StockRaw), QStringLiteral("原材料")},
                                             std::tuple{QStringLiteral("Product"), int(StockProduct), QStringLiteral("产成品")}}) {
        const QStringList codes = sampleCodes(db, table, items);
        if (codes.isEmpty())
            continue;
        // Raw materials move on bill kinds 1, -1, 2, -2; products on 3, -3, 5, -5.
        const QString kinds = kind == StockRaw ? QStringLiteral("1, -1, 2, -2") : QStringLiteral("3, -3, 5, -5");
        // Forward-only is set before prepare. Both statements are prepared again for each table,
        // because the signed text depends on its kinds.
        bareLines.setForwardOnly(true);
        bareSigned.setForwardOnly(true);
        // A failed prepare prints both drivers' messages and ends with 1.
        if (!bareLines.prepare(linesSql) || !bareSigned.prepare(signedSql.arg(kinds))) {
            QTextStream(stderr) << bareLines.lastError().text() << bareSigned.lastError().text() << '\n';
            return 1;
        }
        // Counts lines per picked code, repeats included, to give the average number of lines read
        // per call.
        qint64 sampleLines = 0;
        for (const QString &c : codes)
            sampleLines += scalarOr(db, "SELECT count(*) FROM DepotD WHERE F_GoodCode = ?", {c});
        // One call per picked code in each round, with way 1 (the signed bare statement) as the
        // base.
        const Figures f = compare(
            int(codes.size()), rounds,
            {[&](int i) { auto r = dm.GetStockAmount(codes[i], QString(), kind); checksum += r ? *r : 0; },
             [&](int i) { run(bareSigned, codes[i]); },
             [&](int i) { run(bareLines, codes[i]); }},
            1);
        // ratios[0] compares GetStockAmount with the signed statement. The lines-only ratio is
        // divided out here by hand, because compare's base is way 1.
        out << QStringLiteral("GetStockAmount %1（%2 种，平均 %3 行/种）：每次 %4；裸语句（同一数字）%5，比值 %6；"
                              "只加明细 %7，比值 %8\n")
                   .arg(label)
                   .arg(codes.size())
                   .arg(double(sampleLines) / codes.size(), 0, 'f', 0)
                   .arg(us(f.times[0]), us(f.times[1]))
                   .arg(f.ratios[0], 0, 'f', 2)
                   .arg(us(f.times[2]))
                   .arg(f.times[0] / f.times[2], 0, 'f', 2);
        // Plans are shown for the first picked code only.
        if (showPlans) {
            out << "  plan of the signed statement:\n";
            explain(db, signedSql.arg(kinds), {codes.front()});
            out << "  plan of the lines-only statement:\n";
            explain(db, linesSql, {codes.front()});
        }
    }

    // ---- The stock of every material at once: SQLite's temporary b-trees (the statement groups the
    // lines by item) in memory against in files under the page cache.
    if (db.isSqlite()) {
        // Counts rows so every row of the grouped statement is read.
        double rows = 0;
        // Each call sets its own temp_store first, so a mode holds for its call whatever order the
        // ways run in.
        auto all = [&](const char *mode) {
            return [&, mode](int) {
                setTempStore(db, QString::fromLatin1(mode));
                auto q = db.exec(kAllStockSql);
                while (q && q->next())
                    rows += 1;
            };
        };
        // Half the rounds, but at least 3; way 0 (FILE) is the base.
        const Figures f = compare(1, std::max(3, rounds / 2), {all("file"), all("memory")}, 0);
        // Sets FILE again so the numbering section below runs under it.
        setTempStore(db, QStringLiteral("file"));
        out << QStringLiteral("全部原材料的库存（一条分组语句）：temp_store=FILE %1，temp_store=MEMORY %2，比值 %3\n")
                   .arg(ms(f.times[0]), ms(f.times[1]))
                   .arg(f.ratios[1], 0, 'f', 2);
        if (showPlans)
            explain(db, kAllStockSql, {});
    }

    // ---- NextSerialNumber on a busy day, with the statement shapes a bill editor can use
    auto lastDay = db.scalar(QStringLiteral("SELECT MAX(F_date) FROM DepotM"));
    // The last day with bills, or an invalid date if the read fails.
    const QDate day = lastDay ? toDate(*lastDay) : QDate();
    // Fixes the program's time to 10:00 on that day, so numbering works in that day's range.
    setFixedNow(QDateTime(day, QTime(10, 0)));
    // params builds the statement's values from a bill prefix and kind.
    struct Shape {
        QString name;
        QString sql;
        std::function<QVariantList(const QString &prefix, int kind)> params;
    };
    // The day as yyyyMMdd, the part of a bill number that follows its prefix.
    const QString stamp = day.toString(QStringLiteral("yyyyMMdd"));
    // The same maximum sought two ways: a LIKE prefix and a half-open range up to prefix + stamp +
    // "A". Both are also limited by bill kind.
    const std::vector<Shape> shapes = {
        {QStringLiteral("LIKE 前缀"),
         QStringLiteral("SELECT MAX(F_Code) FROM DepotM WHERE ") + db.likeClause(QStringLiteral("F_Code")) + QStringLiteral(" AND F_Flag = ?"),
         [&](const QString &p, int k) { return QVariantList{Database::likePattern(p + stamp, Database::Match::Prefix), k}; }},
        {QStringLiteral("编号区间"),
         QStringLiteral("SELECT MAX(F_Code) FROM DepotM WHERE F_Code >= ? AND F_Code < ? AND F_Flag = ?"),
         [&](const QString &p, int k) { return QVariantList{p + stamp, p + stamp + QStringLiteral("A"), k}; }},
    };
    // Calls cycle through these eight prefixes: call 10 uses index 10 % 8 = 2, that is LTD with
    // kind 2. With 400 calls each prefix is asked 50 times per round.
    const std::vector<std::pair<QString, int>> kinds = {{QStringLiteral("CJD"), 1},  {QStringLiteral("CCD"), -1},
                                                        {QStringLiteral("LTD"), 2},  {QStringLiteral("LCD"), -2},
                                                        {QStringLiteral("PJD"), 3},  {QStringLiteral("PCD"), -3},
                                                        {QStringLiteral("XTD"), 5},  {QStringLiteral("XSD"), -5}};
    // The bare maximum uses the number range alone, without the kind, prepared once for all calls.
    QSqlQuery bareMax(db.handle());
    bareMax.setForwardOnly(true);
    bareMax.prepare(QStringLiteral("SELECT MAX(F_Code) FROM DepotM WHERE F_Code >= ? AND F_Code < ?"));
    const int calls = 400;
    for (const Shape &shape : shapes) {
        QString lastNumber;
        const Figures f = compare(
            calls, rounds,
            {[&](int i) {
                const auto &[prefix, kind] = kinds[size_t(i) % kinds.size()];
                // Keeps the last number produced for the printed line; a failed call leaves it as
                // it was.
                auto r = dm.NextSerialNumber(shape.sql, shape.params(prefix, kind), prefix, 3);
                if (r)
                    lastNumber = *r;
            },
            [&](int i) {
                const auto &[prefix, kind] = kinds[size_t(i) % kinds.size()];
                bareMax.bindValue(0, prefix + stamp);
                bareMax.bindValue(1, prefix + stamp + QStringLiteral("A"));
                bareMax.exec();
                if (bareMax.next())
                    checksum += bareMax.value(0).toString().size();
                bareMax.finish();
            }},
            1);
        out << QStringLiteral("NextSerialNumber %1（%2，得到 %3）：每次 %4，按编号索引的裸 MAX %5，比值 %6\n")
                   .arg(shape.name, stamp, lastNumber, us(f.times[0]), us(f.times[1]))
                   .arg(f.ratios[0], 0, 'f', 2);
        // The plan is shown for the CJD prefix with kind 1.
        if (showPlans) {
            out << "  plan:\n";
            explain(db, shape.sql, shape.params(QStringLiteral("CJD"), 1));
        }
    }
    // Printing the sum makes every result above count toward the output.
    out << QStringLiteral("（校验和 %1）\n").arg(checksum, 0, 'f', 0);
    out.flush();
    // Clears the global before the data module goes out of scope.
    dmData = nullptr;
    return 0;
}
