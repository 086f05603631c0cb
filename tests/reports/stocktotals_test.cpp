// The kept stock totals (t_stocktotal): equal to the lines summed per store, code and texts after
// every way of writing bills and lines, the current stock screens giving the same rows through
// them as through the lines, and an older database without them opened, read and upgraded.
#include "reportsfixture.h"

#include "bills/billstore.h"
#include "data/rowset.h"
#include "data/seed.h"
#include "data/session.h"
#include "data/stocksummary.h"
#include "data/stocktotals.h"
#include "reports/screendescriptions.h"

#include <QSqlRecord>

#include <cmath>

using namespace tarvik;
using namespace tarvik::bills;
using namespace tarvik::reports;
using namespace tarvik::test;

namespace {

struct Item {
    QString code;
    double amount;
    double price;
};

FilterValues with(std::initializer_list<std::pair<const char *, QVariant>> values)
{
    FilterValues v;
    for (const auto &[name, value] : values)
        v.set(QString::fromLatin1(name), value);
    return v;
}

// The rows of a statement as "a|b|..." texts, sorted; numbers to 4 decimals, null as "∅".
QStringList rowsOf(Database &db, const SqlStatement &s)
{
    QStringList out;
    auto q = db.exec(s.sql, s.params);
    EXPECT_TRUE(q.ok()) << q.error().detail.toStdString();
    if (!q)
        return out;
    const int n = q->record().count();
    while (q->next()) {
        QStringList cells;
        for (int i = 0; i < n; ++i) {
            const QVariant v = q->value(i);
            const int type = v.metaType().id();
            if (v.isNull())
                cells << QStringLiteral("∅");
            else if (type == QMetaType::Double || type == QMetaType::Float || type == QMetaType::Int
                     || type == QMetaType::LongLong)
                cells << QString::number(std::round(v.toDouble() * 1e4) / 1e4 + 0.0);
            else if (type == QMetaType::QDate || type == QMetaType::QDateTime)
                cells << v.toDate().toString(Qt::ISODate);
            else
                cells << v.toString();
        }
        out << cells.join(QLatin1Char('|'));
    }
    out.sort();
    return out;
}

class StockTotalsTest : public ReportsTest {
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        if (IsSkipped())
            return;
        setFixedNow(QDateTime(QDate(2024, 6, 3), QTime(9, 0)));
        for (const auto &[code, limit] : QList<QPair<QString, double>>{{"A01", 0}, {"B02", 20}, {"C03", 0}, {"D04", 5}, {"E05", 0}})
            ASSERT_TRUE(db().exec("INSERT INTO t_goods (F_code, F_name, F_type, F_spec, F_unit, F_amount, F_totalPrice, F_Hdepot, "
                                  "F_Ddepot, F_flag) VALUES (?, ?, '\\\\原料', ?, '件', 2, 4, ?, 1, false)",
                                  {code, code + "名", "规格" + code, limit})
                            .ok());
        for (const QString &code : {"CP1", "CP2"})
            ASSERT_TRUE(db().exec("INSERT INTO Product (F_code, F_name, F_type, F_spec, F_unit, F_amount, F_totalprice, F_flag) "
                                  "VALUES (?, ?, '\\\\成品', ?, '台', 1, 10, false)",
                                  {code, code + "品", "型" + code})
                            .ok());
    }

    // Saves a new bill of `flag` through the bill store, as the editor does.
    BillHeader save(int flag, const QList<Item> &items, ProductLine *product = nullptr)
    {
        BillStore store(dm(), BillKind::byFlag(flag));
        BillHeader h;
        h.code = store.drawNumber().valueOr(QString());
        h.makeDate = today();
        h.date = today().toString("yyyy-MM-dd");
        RowSet lines;
        EXPECT_TRUE(store.openNewLines(lines).ok());
        // The lines copy the master's texts, as the editor's choosers do.
        for (const Item &i : items) {
            const bool product = i.code.startsWith("CP");
            lines.appendRow({{"F_GoodCode", i.code}, {"F_GoodName", i.code + (product ? "品" : "名")},
                             {"F_type", product ? "\\\\成品" : "\\\\原料"}, {"F_spec", (product ? "型" : "规格") + i.code},
                             {"F_unit", product ? "台" : "件"}, {"F_Amount", i.amount}, {"F_Price", i.price},
                             {"F_TotalPrice", i.amount * i.price}});
        }
        ProductLine none;
        auto r = store.save(h, lines, product ? product : &none);
        EXPECT_TRUE(r.ok()) << r.error().message.toStdString() << r.error().detail.toStdString();
        return h;
    }

    // Opens a stored bill's lines, lets `edit` change them and saves the bill again.
    void edit(int flag, BillHeader &h, const std::function<void(RowSet &)> &change)
    {
        BillStore store(dm(), BillKind::byFlag(flag));
        RowSet lines;
        ASSERT_TRUE(store.openLines(h.code, lines).ok());
        change(lines);
        auto r = store.save(h, lines);
        ASSERT_TRUE(r.ok()) << r.error().message.toStdString() << r.error().detail.toStdString();
    }

    // The kept totals of a store against the lines summed per code and texts by the stock formula.
    void expectKeptEqualsLines(const std::string &after)
    {
        for (int store : {int(StockRaw), int(StockProduct)}) {
            const QStringList fromLines = rowsOf(db(), StockSummary(db(), store).movementRows(StockTotals::texts(), {}, true));
            const QStringList kept = rowsOf(db(), StockTotals(db()).rows(store, StockTotals::texts(), {}));
            EXPECT_EQ(kept, fromLines) << "store " << store << " after " << after;
        }
        EXPECT_EQ(scalarOf(db(), "SELECT count(*) FROM t_stocktotal WHERE F_count <= 0").toInt(), 0) << after;
    }

    // The rows of both screens for a few filters.
    QStringList screens()
    {
        const QStringList fields{"F_code", "F_name", "F_spec", "F_amount", "F_price", "F_totalPrice", "F_XQamount"};
        const QStringList productFields{"F_code", "F_name", "F_spec", "F_amount", "F_price", "F_totalPrice"};
        QStringList out;
        for (const FilterValues &v : {with({}), with({{"CheckBox1", true}}), with({{"cbeGoodCode", "b"}}), with({{"edtGoodName", "A01"}}),
                                      with({{"RadioGroup1", 1}, {"CheckBox1", true}}), with({{"edtSpec", "新"}})})
            out << runRows(dm().db(), goodDeptTJ(), v, fields) << QStringLiteral("--");
        for (const FilterValues &v : {with({}), with({{"cbeCode", "cp2"}}), with({{"CheckBox1", true}})})
            out << runRows(dm().db(), productDeptTJ(), v, productFields) << QStringLiteral("--");
        return out;
    }

    bool kept()
    {
        auto k = StockTotals::kept(db());
        EXPECT_TRUE(k.ok());
        return k.valueOr(false);
    }

    // The lines and bills of every kind, written through the bill store and by hand.
    void writeBills()
    {
        BillHeader receipt = save(1, {{"A01", 10, 5}, {"B02", 5, 3}, {"C03", 1.1, 2.5}});
        expectKeptEqualsLines("a receipt");
        BillHeader issue = save(-1, {{"A01", 3, 5}, {"C03", 0.7, 2.5}, {"D04", 1, 1}});
        expectKeptEqualsLines("an issue");
        ProductLine table{"CP1", "CP1品", "", "", "台", 20, 2, 40};
        BillHeader requisition = save(-2, {{"A01", 2, 5}, {"B02", 1, 3}}, &table);
        EXPECT_EQ(scalarOf(db(), "SELECT count(*) FROM DepotD WHERE F_Code = ? AND F_flag = 1", {requisition.code}).toInt(), 1)
            << "the requisition's product line";
        expectKeptEqualsLines("a production requisition with its product line");
        save(3, {{"CP1", 4, 10}, {"CP2", 2, 8}});
        save(-5, {{"CP1", 1, 12}});
        expectKeptEqualsLines("a finished goods receipt and a sale");

        edit(1, receipt, [](RowSet &lines) { lines.setValue(0, "F_Amount", 7); });
        expectKeptEqualsLines("a quantity changed");
        edit(1, receipt, [](RowSet &lines) {
            lines.setValue(1, "F_Price", 4);
            lines.setValue(1, "F_TotalPrice", 20);
        });
        expectKeptEqualsLines("money changed");
        edit(1, receipt, [](RowSet &lines) { lines.setValue(1, "F_spec", "新规格"); });
        expectKeptEqualsLines("a text changed (a row of its own)");
        edit(-1, issue, [](RowSet &lines) { lines.setValue(2, "F_GoodCode", "E05"); });
        expectKeptEqualsLines("a code changed");
        edit(-1, issue, [](RowSet &lines) { lines.remove(0); });
        expectKeptEqualsLines("a line deleted");
        ASSERT_TRUE(BillStore(dm(), BillKind::byFlag(-2)).remove(requisition.code).ok());
        expectKeptEqualsLines("a bill deleted (its header before its lines)");

        // By hand: lines before their header, a line without F_flag (no material line: "<> 1" is
        // not true), user-defined texts and dates (before 1901-08-14 as none).
        const char *line = "INSERT INTO DepotD (F_Code, F_GoodCode, F_GoodName, F_spec, F_amount, F_totalPrice, F_flag, "
                           "F_ZF1, F_SZ1, F_RQ1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
        const QVariant none = QVariant(QMetaType::fromType<int>());
        ASSERT_TRUE(db().exec(line, {"HAND1", "A01", "A01名", "规格A01", 4, 8, 0, "甲", 1.5, QDate(1900, 8, 14)}).ok());
        ASSERT_TRUE(db().exec(line, {"HAND1", "A01", "A01名", "规格A01", 1, 2, 0, "甲", 1.5, QDate(2024, 1, 2)}).ok());
        ASSERT_TRUE(db().exec(line, {"HAND1", "B02", "B02名", "规格B02", 9, 9, none, "", none, none}).ok());
        ASSERT_TRUE(db().exec(line, {"HAND1", "a01", "A01名", none, 2, 4, 0, none, none, none}).ok());
        expectKeptEqualsLines("lines without their header");
        ASSERT_TRUE(db().exec("INSERT INTO DepotM (F_Code, F_Flag, F_OperFlag, F_MakeDate, F_CheckFlag) VALUES ('HAND1', 1, 1, ?, false)",
                              {QDate(2024, 6, 3)})
                        .ok());
        expectKeptEqualsLines("their header inserted after them");
        ASSERT_TRUE(db().exec("UPDATE DepotD SET F_Code = ? WHERE F_Code = 'HAND1' AND F_GoodCode = 'a01'", {issue.code}).ok());
        expectKeptEqualsLines("a line moved to another bill");
        ASSERT_TRUE(db().exec("UPDATE DepotM SET F_Flag = -1, F_OperFlag = -1 WHERE F_Code = 'HAND1'").ok());
        expectKeptEqualsLines("a bill's kind changed");
        ASSERT_TRUE(db().exec("UPDATE DepotM SET F_Auditer = 'x', F_CheckFlag = true WHERE F_Code = 'HAND1'").ok());
        expectKeptEqualsLines("a bill approved");
    }
};

} // namespace

TEST_P(StockTotalsTest, the_kept_totals_follow_every_write_and_the_screens_read_them_as_they_read_the_lines)
{
    ASSERT_TRUE(kept()) << "a new database keeps them";
    writeBills();
    const QStringList throughTotals = screens();
    ASSERT_TRUE(StockTotals::suspend(db()).ok());
    ASSERT_FALSE(kept());
    EXPECT_EQ(screens(), throughTotals) << "the same rows, values and order through the lines";
    // A01: opening 2 (4) + 7 received (money 50 as first saved), the issue's line deleted, the
    // requisition deleted; the lines written by hand, their bill turned into an issue, rows of
    // their own texts; B02's line of no F_flag in none.
    QStringList raw = throughTotals.mid(0, 10);
    raw.sort(); // the order of the rows of one code is the engine's
    EXPECT_EQ(raw,
              QStringList({"A01|A01名|规格A01|-1|2|-2|0", "A01|A01名|规格A01|-4|2|-8|0", "A01|A01名|规格A01|9|6|54|0",
                           "B02|B02名|新规格|5|4|20|20", "B02|B02名|规格B02|2|2|4|20", "C03|C03名|规格C03|2.4|2.08333|5|0",
                           "D04|D04名|规格D04|2|2|4|5", "E05|D04名|规格D04|-1|1|-1|0", "E05|E05名|规格E05|2|2|4|0",
                           "a01|A01名||-2|2|-4|0"}));
    EXPECT_EQ(throughTotals.mid(throughTotals.size() - 8, 3), QStringList({"CP1|CP1品|型CP1|4|9.5|38", "CP2|CP2品|型CP2|3|8.66667|26", "--"}));

    // The finished goods screen's production order picks bills: the lines answer it.
    ASSERT_TRUE(StockTotals::resume(db()).ok());
    ASSERT_TRUE(kept());
    expectKeptEqualsLines("the triggers made again");
    ASSERT_TRUE(db().exec("UPDATE DepotM SET F_SCcode = 'JH7' WHERE F_Flag = 3").ok());
    EXPECT_EQ(runRows(dm().db(), productDeptTJ(), with({{"edtSCcode", "JH7"}}), {"F_code", "F_amount"}),
              QStringList({"CP1|5", "CP2|3"}));
}

TEST_P(StockTotalsTest, a_quantity_taken_away_again_leaves_exactly_no_stock)
{
    // 0.1 + 0.2 - 0.3 in doubles is 5.6e-17: the running sums are kept to 4 decimals.
    save(1, {{"E05", 0.1, 1}, {"E05", 0.2, 1}});
    BillHeader issue = save(-1, {{"E05", 0.3, 1}});
    ASSERT_TRUE(db().exec("UPDATE t_goods SET F_amount = 0, F_totalPrice = 0 WHERE F_code = 'E05'").ok());
    EXPECT_EQ(scalarOf(db(), "SELECT F_amount FROM t_stocktotal WHERE F_GoodCode = 'E05'").toDouble(), 0.0);
    EXPECT_EQ(scalarOf(db(), "SELECT F_totalPrice FROM t_stocktotal WHERE F_GoodCode = 'E05'").toDouble(), 0.0);
    EXPECT_EQ(runRows(dm().db(), goodDeptTJ(), with({{"cbeGoodCode", "E05"}}), {"F_code"}), QStringList())
        << "no stock is hidden until \"显示零库存\" is ticked";
    EXPECT_EQ(runRows(dm().db(), goodDeptTJ(), with({{"cbeGoodCode", "E05"}, {"CheckBox1", true}}), {"F_code", "F_amount"}),
              QStringList({"E05|0"}));
    ASSERT_TRUE(BillStore(dm(), BillKind::byFlag(-1)).remove(issue.code).ok());
    EXPECT_EQ(scalarOf(db(), "SELECT F_amount FROM t_stocktotal WHERE F_GoodCode = 'E05'").toDouble(), 0.3);
}

TEST_P(StockTotalsTest, an_older_database_opens_reads_the_lines_and_upgrades_to_the_same_rows)
{
    writeBills();
    const QStringList before = screens();
    // A database of an earlier version: no table, no triggers, and a trigger of ours of an older definition.
    ASSERT_TRUE(StockTotals::suspend(db()).ok());
    ASSERT_TRUE(db().exec("DROP TABLE t_stocktotal").ok());
    const QString old = QStringLiteral("trg_stocktotal_line_insert_v0");
    if (isPg()) {
        ASSERT_TRUE(db().exec("CREATE FUNCTION fn_stocktotal_line_insert_v0() RETURNS trigger LANGUAGE plpgsql AS "
                              "$body$ BEGIN RETURN NULL; END $body$")
                        .ok());
        ASSERT_TRUE(db().exec("CREATE TRIGGER " + old + " AFTER INSERT ON DepotD FOR EACH ROW EXECUTE FUNCTION "
                              "fn_stocktotal_line_insert_v0()")
                        .ok());
    } else {
        ASSERT_TRUE(db().exec("CREATE TRIGGER " + old + " AFTER INSERT ON DepotD BEGIN SELECT 1; END").ok());
    }
    auto opened = Database::open(testDb().target());
    ASSERT_TRUE(opened.ok()) << "an older database still opens: " << opened.error().detail.toStdString();
    dm().replaceDatabase(std::move(*opened));
    EXPECT_FALSE(kept());
    EXPECT_EQ(screens(), before) << "read through the lines";

    auto done = upgradeIndexes(db());
    ASSERT_TRUE(done.ok()) << done.error().detail.toStdString();
    const QStringList lines = *done;
    EXPECT_TRUE(lines.contains("删除触发器 " + old + " (DepotD)")) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("新建库存合计表 t_stocktotal"));
    EXPECT_TRUE(lines.contains("新建触发器 trg_stocktotal_line_insert_v1"));
    const int rows = scalarOf(db(), "SELECT count(*) FROM t_stocktotal").toInt();
    EXPECT_GT(rows, 0);
    EXPECT_TRUE(lines.contains(QStringLiteral("重算库存合计 t_stocktotal（%1 行）").arg(rows)));
    EXPECT_TRUE(kept());
    expectKeptEqualsLines("the upgrade");
    EXPECT_EQ(screens(), before);
    if (isPg())
        EXPECT_EQ(scalarOf(db(), "SELECT count(*) FROM pg_proc WHERE proname LIKE 'fn_stocktotal_%_v0'").toInt(), 0);

    auto again = upgradeIndexes(db());
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(*again, QStringList()) << "nothing more to do";
    // The triggers keep the table from now on.
    save(1, {{"D04", 6, 2}});
    expectKeptEqualsLines("a bill saved after the upgrade");
}

TEST_P(StockTotalsTest, two_workstations_writing_lines_take_turns_until_the_first_commits)
{
    if (!isPg())
        GTEST_SKIP() << "SQLite has one writer at a time";
    // The first workstation's line takes the totals' lock until its transaction ends: the second
    // could neither add to the same rows at once nor wait for them in another order.
    auto other = testDb().connectAgain();
    ASSERT_TRUE(other);
    const char *tryLock = "SELECT pg_try_advisory_xact_lock(31340, 1)";
    ASSERT_TRUE(db().exec("INSERT INTO DepotM (F_Code, F_Flag, F_OperFlag) VALUES ('X1', 1, 1)").ok());
    ASSERT_TRUE(db().begin().ok());
    // A new bill's lines go in before its header and change nothing yet.
    ASSERT_TRUE(db().exec("INSERT INTO DepotD (F_Code, F_GoodCode, F_amount) VALUES ('X2', 'A01', 1)").ok());
    EXPECT_TRUE(scalarOf(*other, tryLock).toBool()) << "no lock for a line of no bill";
    ASSERT_TRUE(db().exec("INSERT INTO DepotD (F_Code, F_GoodCode, F_amount) VALUES ('X1', 'A01', 1)").ok());
    EXPECT_FALSE(scalarOf(*other, tryLock).toBool());
    ASSERT_TRUE(db().commit().ok());
    EXPECT_TRUE(scalarOf(*other, tryLock).toBool());
    expectKeptEqualsLines("two bills written by hand");
}

TARVIK_ENGINE_TESTS(StockTotalsTest);
