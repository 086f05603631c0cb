// The stock ledgers: opening, movement, closing and separator rows per item, balances that agree
// with the stock formula, merged lines, "显示零发生", what the window shows of the special rows and
// the double click that opens a bill.
#include "reportsfixture.h"

#include "bills/billeditor.h"
#include "data/forms.h"
#include "data/grid/datagrid.h"
#include "data/pagedresult.h"
#include "data/stockformula.h"
#include "reports/queryrunner.h"
#include "reports/screenclasses.h"

#include <QTableView>

using namespace tarvik;
using namespace tarvik::reports;
using namespace tarvik::test;

namespace {

// F_type is -100 for the opening row, the bill kind for a movement, 100 for closing and 101 for
// the separator. The window test shows these as 期初结存, 原料出库 and 期末结存, with a blank separator.
const QStringList kFields{"F_item", "F_type", "F_code", "F_amount", "F_price", "F_totalPrice"};

// Each test starts from the master rows and bills of fill(), which are committed on db() and read
// by the ledgers on dm().db().
class LedgerTest : public ReportsTest {
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        if (IsSkipped())
            return;
        fill();
    }

    // Adds one master row with category \\钢材, spec 规格 plus the code, and unit 件. The price is
    // money divided by quantity, or 0 when the quantity is 0, so YL005 (0 with money 8) stores
    // price 0.
    void item(const char *table, const QString &code, const QString &name, double amount, double money, bool stopped = false)
    {
        ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO %1 (F_code, F_name, F_type, F_spec, F_unit, F_amount, F_price, "
                                             "F_totalPrice, F_flag) VALUES (?,?,?,?,?,?,?,?,?)")
                                  .arg(QString::fromLatin1(table)),
                              {code, name, QStringLiteral("\\\\钢材"), QStringLiteral("规格") + code, QStringLiteral("件"),
                               amount, amount ? money / amount : 0.0, money, stopped})
                        .ok());
    }
    // Builds a bill with only its number, kind, date and lines set.
    static Bill bill(const QString &code, int flag, const QDate &made, const QList<Line> &lines)
    {
        Bill b;
        b.code = code;
        b.flag = flag;
        b.made = made;
        b.lines = lines;
        return b;
    }

    // Materials:
    //   YL001 the worked example: starting 10 (value 50), a receipt of 5 at 6 on 01-05 (before the
    //         range), an issue of 3 at 5 on 02-15 (inside it)
    //   YL002 no starting stock, 2 in at 10 and 2 out at 8 in February: closing 0 worth 4
    //   YL003 active, nothing; YL004 stopped with a starting stock of 7 and nothing else
    //   YL005 a starting value of 8 without stock, two lines in one receipt (2 at 10, 3 at 20) and a
    //         requisition whose product line is CP001
    //   YL006 a receipt in March (after the range)
    // Products: CP001 the worked example again with finished goods bills.
    void fill()
    {
        // The master rows and bills are committed together, and the asserted commit stops the test
        // if the transaction fails.
        Transaction tx(db());
        ASSERT_TRUE(tx.ok());
        item("t_goods", "YL001", "钢板", 10, 50);
        item("t_goods", "YL002", "角钢", 0, 0);
        item("t_goods", "YL003", "螺丝", 0, 0);
        item("t_goods", "YL004", "旧料", 7, 70, true);
        item("t_goods", "YL005", "圆钢", 0, 8);
        item("t_goods", "YL006", "扁钢", 1, 2);
        item("Product", "CP001", "桌子", 10, 50);
        // Every bill line takes its item name from this map.
        const QHash<QString, QString> names{{"YL001", "钢板"}, {"YL002", "角钢"}, {"YL005", "圆钢"}, {"YL006", "扁钢"},
                                            {"CP001", "桌子"}};
        // Builds a line with the given quantity and price. Its flag defaults to 0; the
        // requisition's CP001 line passes 1.
        auto line = [&](const QString &code, double amount, double price, int flag = 0) {
            Line x{code, names.value(code), 0, 0, 0, QStringLiteral("\\\\钢材")};
            x.amount = amount;
            x.price = price;
            x.flag = flag;
            return x;
        };
        for (const Bill &b : {bill("CJD20240105001", 1, {2024, 1, 5}, {line("YL001", 5, 6)}),
                              bill("CCD20240215001", -1, {2024, 2, 15}, {line("YL001", 3, 5)}),
                              bill("CJD20240203001", 1, {2024, 2, 3}, {line("YL002", 2, 10)}),
                              bill("CCD20240220001", -1, {2024, 2, 20}, {line("YL002", 2, 8)}),
                              bill("CJD20240210001", 1, {2024, 2, 10}, {line("YL005", 2, 10), line("YL005", 3, 20)}),
                              bill("LCD20240212001", -2, {2024, 2, 12}, {line("CP001", 4, 100, 1), line("YL005", 1, 16)}),
                              bill("CJD20240305001", 1, {2024, 3, 5}, {line("YL006", 4, 3)}),
                              bill("PJD20240105001", 3, {2024, 1, 5}, {line("CP001", 5, 6)}),
                              bill("PCD20240215001", -3, {2024, 2, 15}, {line("CP001", 3, 5)})})
            insertBill(db(), b);
        ASSERT_TRUE(tx.commit().ok());
    }

    // February 2024 has 29 days, so the upper bound is its last day.
    static FilterValues february()
    {
        FilterValues v;
        v.set("dtpFromDate", QDate(2024, 2, 1));
        v.set("dtpToDate", QDate(2024, 2, 29));
        return v;
    }
    // Runs a ledger on dm().db() and returns its rows as '|'-joined kFields texts.
    QStringList rows(const QueryDescription &d, const FilterValues &v) { return runRows(dm().db(), d, v, kFields); }
};

} // namespace

TEST_P(LedgerTest, opening_movements_closing_and_separator_per_item)
{
    // YL003 has nothing and YL004 is stopped, so neither item has a row here; both appear only
    // when CheckBox1 is ticked.
    const QStringList raw = rows(goodDetailTJ(), february());
    EXPECT_EQ(raw, QStringList({
                       // the worked example: 15 / 80 at 80/15, -3 / -15, 12 / 65 at 65/12
                       "YL001|-100||15|5.3333|80", "YL001|-1|CCD20240215001|-3|5|-15", "YL001|100||12|5.4167|65",
                       "YL001|101||0|0|0",
                       // closing quantity 0 with money: the average is the money itself
                       "YL002|-100||0|0|0", "YL002|1|CJD20240203001|2|10|20", "YL002|-1|CCD20240220001|-2|8|-16",
                       "YL002|100||0|4|4", "YL002|101||0|0|0",
                       // two lines of one bill: one row, price 80 / 5 (not 10 + 20); the
                       // requisition's product line CP001 is no material; the starting value
                       // counts although there is no starting stock (the item is listed for its bills)
                       "YL005|-100||0|8|8", "YL005|1|CJD20240210001|5|16|80", "YL005|-2|LCD20240212001|-1|16|-16",
                       "YL005|100||4|18|72", "YL005|101||0|0|0",
                       // a starting stock and a bill after the range only
                       "YL006|-100||1|2|2", "YL006|100||1|2|2", "YL006|101||0|0|0"}))
        << raw.join('\n').toStdString();

    // The same arithmetic as YL001 applies. The opening is 10 + 5 worth 50 + 30 = 80, followed by
    // the issue of 3 at 5, and the closing is 12 worth 65.
    const QStringList products = rows(productDetailTJ(), february());
    EXPECT_EQ(products, QStringList({"CP001|-100||15|5.3333|80", "CP001|-3|PCD20240215001|-3|5|-15", "CP001|100||12|5.4167|65",
                                     "CP001|101||0|0|0"}))
        << "the requisition's product line is no finished goods movement either\n"
        << products.join('\n').toStdString();

    // Without dates: the opening is the master's starting stock, every bill a movement.
    const QStringList all = rows(goodDetailTJ(), FilterValues{});
    EXPECT_EQ(all.mid(0, 5), QStringList({"YL001|-100||10|5|50", "YL001|1|CJD20240105001|5|6|30", "YL001|-1|CCD20240215001|-3|5|-15",
                                          "YL001|100||12|5.4167|65", "YL001|101||0|0|0"}));
    // YL006 closes at 1 + 4 = 5 worth 2 + 12 = 14, an average of 14 / 5 = 2.8.
    EXPECT_TRUE(all.contains("YL006|100||5|2.8|14")) << "the March receipt is in the closing";
}

TEST_P(LedgerTest, closing_quantities_agree_with_the_stock_formula)
{
    // Each ledger is checked against the stock formula of its own kind, raw materials or products.
    for (const auto &[d, kind] : {std::pair{&goodDetailTJ(), StockRaw}, std::pair{&productDetailTJ(), StockProduct}}) {
        PagedResult result;
        ASSERT_TRUE(QueryRunner(*d, dm().db()).run(FilterValues{}, result).ok());
        int closings = 0;
        for (int r = 0; r < result.count(); ++r) {
            // Only closing rows (F_type 100) carry a balance to compare.
            if (result.valueOf(r, "F_type").toInt() != 100)
                continue;
            ++closings;
            const QString code = result.valueOf(r, "F_item").toString();
            // The formula's one-item statement runs on db(), the other connection, and must give
            // the same quantity as the ledger's closing row.
            const StockFormula formula(db(), kind);
            EXPECT_DOUBLE_EQ(scalarOf(db(), formula.oneItemSql(), StockFormula::oneItemParams(code, {})).toDouble(),
                             result.valueOf(r, "F_amount").toDouble())
                << code.toStdString();
        }
        // At least one closing row must have been compared, so an empty result cannot pass.
        EXPECT_GT(closings, 0);
    }
}

TEST_P(LedgerTest, items_without_movements_show_only_with_the_zero_box_stopped_ones_too)
{
    struct Case {
        const char *what;
        bool zero;
        QStringList items;
    };
    for (const Case &c : {Case{"not ticked", false, {"YL001", "YL002", "YL005", "YL006"}},
                          Case{"ticked", true, {"YL001", "YL002", "YL003", "YL004", "YL005", "YL006"}}}) {
        FilterValues v = february();
        v.set("CheckBox1", c.zero);
        // Collects distinct items, taken from the first '|' field, in the order of their first
        // row.
        QStringList items;
        for (const QString &row : rows(goodDetailTJ(), v))
            if (!items.contains(row.section('|', 0, 0)))
                items << row.section('|', 0, 0);
        // Ticking CheckBox1 adds YL003, which has nothing at all, and YL004, which is stopped.
        EXPECT_EQ(items, c.items) << c.what;
    }
    FilterValues v = february();
    v.set("CheckBox1", true);
    v.set("cbeGoodCode", "yl004");
    // YL004's starting stock of 7 is left out, so its opening and closing are 0.
    EXPECT_EQ(rows(goodDetailTJ(), v), QStringList({"YL004|-100||0|0|0", "YL004|100||0|0|0", "YL004|101||0|0|0"}))
        << "a stopped item's starting stock does not count";
}

TEST_P(LedgerTest, filters_choose_items_by_their_lines_and_their_master_with_values_bound)
{
    struct Case {
        const char *box;
        QString text;
        QStringList items;
    };
    // A lowercase code prefix finds every item that has rows, and a code longer than any item's
    // finds none. The spec text 规格YL002 is written only on the master row.
    for (const Case &c : {Case{"cbeGoodCode", "yl00", {"YL001", "YL002", "YL005", "YL006"}},
                          Case{"cbeGoodCode", "YL0011", {}},
                          Case{"edtGoodName", "钢板", {"YL001"}},
                          Case{"edtSpec", "规格YL002", {"YL002"}},
                          Case{"cbeType", "\\\\钢材", {"YL001", "YL002", "YL005", "YL006"}},
                          Case{"edtGoodName", "%_\\'", {}}}) {
        FilterValues v = february();
        v.set(c.box, c.text);
        PagedResult result;
        const auto r = QueryRunner(goodDetailTJ(), dm().db()).run(v, result);
        // A failed run ends the case with the engine's error detail.
        ASSERT_TRUE(r.ok()) << c.box << " " << r.error().detail.toStdString();
        QStringList items;
        for (int row = 0; row < result.count(); ++row)
            if (const QString item = result.valueOf(row, "F_item").toString(); !items.contains(item))
                items << item;
        EXPECT_EQ(items, c.items) << c.box << "=" << c.text.toStdString();
    }
}

TEST_P(LedgerTest, the_window_hides_sentinel_dates_and_master_texts_on_special_rows_and_colours_them)
{
    ScriptedPrompts p;
    TfrmGoodDetailTJ s;
    s.setFilterDate("dtpFromDate", QDate(2024, 2, 1));
    s.setFilterDate("dtpToDate", QDate(2024, 2, 29));
    s.setFilterText("cbeGoodCode", "YL001");
    ASSERT_TRUE(s.runQuery());
    ASSERT_EQ(s.result()->count(), 4);
    DataGrid *g = s.grid();
    // As painted.
    auto text = [&](int row, const char *field) {
        const QAbstractItemModel *m = g->view()->model();
        return m->data(m->index(row, g->columnIndex(QString::fromLatin1(field)))).toString();
    };
    struct Shown {
        const char *kind, *code, *name, *spec, *made, *number;
    };
    // Special rows keep the kind, code and name but blank the spec, both dates and the number; the
    // separator row is blank throughout.
    const QList<Shown> expected{{"期初结存", "YL001", "钢板", "", "", ""},
                                {"原料出库", "YL001", "钢板", "规格YL001", "2024-02-15", "CCD20240215001"},
                                {"期末结存", "YL001", "钢板", "", "", ""},
                                {"", "", "", "", "", ""}};
    for (int row = 0; row < expected.size(); ++row) {
        const Shown &e = expected[row];
        EXPECT_EQ(text(row, "F_type"), QString::fromUtf8(e.kind)) << row;
        EXPECT_EQ(text(row, "F_goodCode"), QString::fromUtf8(e.code)) << row;
        EXPECT_EQ(text(row, "F_name"), QString::fromUtf8(e.name)) << row;
        EXPECT_EQ(text(row, "F_spec"), QString::fromUtf8(e.spec)) << row;
        EXPECT_EQ(text(row, "F_makeDate"), QString::fromUtf8(e.made)) << row;
        EXPECT_EQ(text(row, "F_date"), QString::fromUtf8(e.made)) << row;
        EXPECT_EQ(text(row, "F_code"), QString::fromUtf8(e.number)) << row;
    }
    const RowSource &rows = *s.result();
    EXPECT_FALSE(s.description().rowStyle(rows, 0).text.isValid()) << "opening rows drawn plainly";
    EXPECT_EQ(s.description().rowStyle(rows, 1).text, QColor(Qt::red)) << "an issue";
    EXPECT_EQ(s.description().rowStyle(rows, 2).text, QColor(Qt::blue)) << "closing";
    EXPECT_EQ(s.description().rowStyle(rows, 3).background, QColor(Qt::blue)) << "separator";
}

TEST_P(LedgerTest, a_double_click_opens_the_bill_of_a_movement_row_only)
{
    ScriptedPrompts p;
    TfrmGoodDetailTJ s;
    s.setFilterText("cbeGoodCode", "YL001");
    ASSERT_TRUE(s.runQuery());
    // Without dates YL001 has five rows: the opening, the 5 January receipt, the 15 February
    // issue, the closing and the separator.
    ASSERT_EQ(s.result()->count(), 5);
    // Double clicks on the opening, closing and separator rows open no editor of either kind.
    for (int special : {0, 3, 4})
        emit s.grid()->doubleClicked(special);
    EXPECT_EQ(findChildForm<bills::TfrmInGoodDeptGL>(), nullptr);
    EXPECT_EQ(findChildForm<bills::TfrmOutGoodDeptGL>(), nullptr);
    // Row 2 is the issue CCD20240215001, so the issue editor opens on that number and its date.
    emit s.grid()->doubleClicked(2);
    auto *editor = findChildForm<bills::TfrmOutGoodDeptGL>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->currentNumber(), "CCD20240215001");
    EXPECT_EQ(editor->browseDate(), QDate(2024, 2, 15));
    editor->close();
    EXPECT_TRUE(p.unexpected.isEmpty()) << p.unexpected.join(' ').toStdString();
    // Runs any pending deferred deletions so the closed editor does not remain into the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_P(LedgerTest, the_work_table_is_the_connections_own_and_a_failing_step_keeps_the_previous_result)
{
    PagedResult result;
    // February gives CP001 four rows, which fill the work table on dm().db() only.
    ASSERT_TRUE(QueryRunner(productDetailTJ(), dm().db()).run(february(), result).ok());
    ASSERT_EQ(result.count(), 4);
    EXPECT_EQ(scalarOf(db(), "SELECT count(*) FROM tempDepot").toInt(), 0) << "another connection's work table";
    QueryDescription broken = productDetailTJ();
    const auto steps = broken.steps;
    // Runs the original steps with a failing statement inserted as the third step, so the run
    // stops after the first two steps.
    broken.steps = [steps](const QueryInput &in) {
        QList<SqlStatement> s = steps(in);
        s.insert(2, SqlStatement{QStringLiteral("INSERT INTO tempDepot (F_goodCode) SELECT F_nothing FROM Product")});
        return s;
    };
    EXPECT_FALSE(QueryRunner(broken, dm().db()).run(FilterValues{}, result).ok());
    // The failed run leaves the earlier four rows in the result.
    EXPECT_EQ(result.count(), 4);
    // The work table is back to the four rows of the February run, so the failed run's emptying
    // and partial refill were undone.
    EXPECT_EQ(scalarOf(dm().db(), "SELECT count(*) FROM tempDepot").toInt(), 4) << "emptied and partly refilled, then rolled back";
    if (isPg()) {
        // The work table is emptied by TRUNCATE there: the guard of the report's transaction knows it.
        Transaction tx(dm().db(), Transaction::WorkTablesOnly);
        ASSERT_TRUE(tx.ok());
        EXPECT_TRUE(dm().db().exec("TRUNCATE tempDepot").ok());
        EXPECT_FALSE(dm().db().exec("TRUNCATE TABLE Product").ok()) << "a table of the database is no work table";
    }
    // Product keeps its single CP001 row after the refused TRUNCATE.
    EXPECT_EQ(scalarOf(db(), "SELECT count(*) FROM Product").toInt(), 1);
}

TARVIK_ENGINE_TESTS(LedgerTest);
