/*
 * Tests BillStore against each database engine: drawing numbers per kind and day, saving a header
 * with its lines, approving, reversing and deleting, default prices, stock figures and case-blind
 * lookups. Each test builds master rows with the helpers, saves bills through saveBill or its own
 * BillStore, then reads DepotM and DepotD with plain SQL to see what was stored. The clock is
 * fixed at 5 January 2024, 09:30, so the first receipt number is CJD20240105001. Kinds are chosen
 * with BillKind::byFlag. In the stock checks, positive material flags add to a material and
 * negative ones take from it.
 */
#include "bills/billstore.h"
#include "data/rowset.h"
#include "data/session.h"
#include "support/scriptedprompts.h"
#include "support/testdb.h"

#include <limits>

using namespace tarvik;
using namespace tarvik::bills;
using namespace tarvik::test;

namespace {

// A line to add: its code, quantity and unit price, with the price 0 unless given.
struct Line {
    QString code;
    double amount;
    double price = 0;
};

class BillStoreTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        setFixedNow(QDateTime(QDate(2024, 1, 5), QTime(9, 30)));
    }

    // Materials get F_PYcode TM plus the code, the value findItemByBarcode matches: tmyl0024 finds
    // YL0024. `stopped` is written to F_flag.
    void addGood(const QString &code, double opening, double price = 0, bool stopped = false)
    {
        ASSERT_TRUE(db().exec("INSERT INTO t_goods (F_code, F_name, F_type, F_spec, F_unit, F_amount, F_price, F_flag,"
                              " F_PYcode) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                              {code, code + "名", "\\\\原料\\钢材", "规格" + code, "千克", opening, price, stopped,
                               "TM" + code})
                        .ok());
    }
    // Products are named after their code plus 品, the name the product-line checks expect.
    void addProduct(const QString &code, double opening, double price = 0)
    {
        ASSERT_TRUE(db().exec("INSERT INTO Product (F_code, F_name, F_type, F_spec, F_unit, F_amount, F_price, F_flag)"
                              " VALUES (?, ?, '\\\\成品', ?, '台', ?, ?, false)",
                              {code, code + "品", "型" + code, opening, price})
                        .ok());
    }

    // A failed draw is reported but still returns a header, with an empty code, so the test
    // carries on.
    BillHeader newHeader(BillStore &store)
    {
        BillHeader h;
        auto n = store.drawNumber();
        EXPECT_TRUE(n.ok()) << n.message().toStdString();
        h.code = n.valueOr(QString());
        h.makeDate = today();
        // date is the business date as yyyy-MM-dd text, while makeDate is a QDate.
        h.date = today().toString("yyyy-MM-dd");
        return h;
    }

    // Appends lines as the editor does (amount = quantity x price).
    static void addLines(RowSet &lines, const QList<Line> &add)
    {
        // F_TotalPrice is computed here, so {"G1", 2, 1.5} stores 3.
        for (const auto &l : add)
            lines.appendRow({{"F_GoodCode", l.code}, {"F_GoodName", l.code + "名"}, {"F_Amount", l.amount},
                             {"F_Price", l.price}, {"F_TotalPrice", l.amount * l.price}});
    }

    // Saves a new bill of `flag` with these lines and returns its number.
    QString saveBill(int flag, const QList<Line> &add, const QString &scCode = {}, ProductLine *product = nullptr)
    {
        BillStore store(dm(), BillKind::byFlag(flag));
        BillHeader h = newHeader(store);
        h.scCode = scCode;
        h.oldCode = scCode;
        RowSet lines;
        EXPECT_TRUE(store.openNewLines(lines).ok());
        addLines(lines, add);
        // Without a product, an empty ProductLine is passed, so every save goes through the same
        // three-argument call.
        ProductLine none;
        auto r = store.save(h, lines, product ? product : &none);
        EXPECT_TRUE(r.ok()) << r.message().toStdString() << r.error().detail.toStdString();
        return h.code;
    }

    bool approve(int flag, const QString &number)
    {
        BillStore store(dm(), BillKind::byFlag(flag));
        // The callback answers yes to every question, so shortages never stop these approvals. The
        // result is false when the approval did not go through.
        auto r = store.approve(number, [](const QString &) { return true; });
        EXPECT_TRUE(r.ok()) << r.message().toStdString();
        return r.valueOr(false);
    }

    int lineCount(const QString &number)
    {
        return scalarOf(db(), "SELECT COUNT(*) FROM DepotD WHERE F_Code = ?", {number}).toInt();
    }
    bool checked(const QString &number)
    {
        return scalarOf(db(), "SELECT F_CheckFlag FROM DepotM WHERE F_Code = ?", {number}).toBool();
    }
    // A ProductTC row holds a plan, a product, its launched and completed quantities and a state,
    // which the launch test reads back.
    void addLaunch(const QString &plan, const QString &product, double launched, double done, int state)
    {
        ASSERT_TRUE(db().exec("INSERT INTO ProductTC (F_JHcode, F_code, F_TCamount, F_WGamount, F_TCflag)"
                              " VALUES (?, ?, ?, ?, ?)",
                              {plan, product, launched, done, state})
                        .ok());
    }
    QVariant launch(const QString &plan, const QString &product, const char *field)
    {
        // The column name is formatted into the SQL text, so only column names written in the
        // tests are passed.
        return scalarOf(db(), QStringLiteral("SELECT %1 FROM ProductTC WHERE F_JHcode = ? AND F_code = ?")
                                  .arg(QLatin1String(field)),
                        {plan, product});
    }
};

} // namespace

TEST_P(BillStoreTest, numbers_start_at_001_per_kind_and_day_and_stop_after_999)
{
    BillStore receipts(dm(), BillKind::byFlag(1));
    BillStore issues(dm(), BillKind::byFlag(-1));
    // Receipts draw CJD numbers and issues CCD numbers. Each is followed by yyyyMMdd and a
    // three-digit sequence.
    EXPECT_EQ(receipts.drawNumber().value(), QStringLiteral("CJD20240105001"));
    EXPECT_EQ(issues.drawNumber().value(), QStringLiteral("CCD20240105001")) << "kinds never share a sequence";

    addGood("G1", 0);
    // The date part is the day of drawing, whatever business date the first bill carries.
    BillHeader h = newHeader(receipts);
    // The making date is a month earlier, yet the next draw still reads 20240105 and moves to 002
    // because this receipt is now stored.
    h.makeDate = QDate(2023, 12, 1);
    RowSet lines;
    ASSERT_TRUE(receipts.openNewLines(lines).ok());
    ASSERT_TRUE(receipts.save(h, lines).ok());
    EXPECT_EQ(receipts.drawNumber().value(), QStringLiteral("CJD20240105002"));
    EXPECT_EQ(issues.drawNumber().value(), QStringLiteral("CCD20240105001"));

    // On the next day the receipt sequence starts again at 001.
    setFixedNow(QDateTime(QDate(2024, 1, 6), QTime(8, 0)));
    EXPECT_EQ(receipts.drawNumber().value(), QStringLiteral("CJD20240106001"));

    // A stored 999 for the day ends the sequence. The draw then fails with a warning rather than
    // an error.
    ASSERT_TRUE(db().exec("INSERT INTO DepotM (F_Code, F_Flag, F_OperFlag) VALUES ('CJD20240106999', 1, 1)").ok());
    auto refused = receipts.drawNumber();
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.message(), QStringLiteral("今日此类单据已达999张，无法再新增！"));
    EXPECT_EQ(messageKindOf(refused.error()), MsgWarning);
}

TEST_P(BillStoreTest, a_number_taken_meanwhile_is_redrawn_and_every_line_carries_the_new_one)
{
    addGood("G1", 0);
    addGood("G2", 0);
    BillStore store(dm(), BillKind::byFlag(1));
    BillHeader mine = newHeader(store);
    ASSERT_EQ(mine.code, QStringLiteral("CJD20240105001"));

    // Another workstation stores its bill under the same number first.
    TdmData other(testDb().connectAgain());
    BillStore theirs(other, BillKind::byFlag(1));
    BillHeader first = newHeader(theirs);
    ASSERT_EQ(first.code, mine.code);
    RowSet theirLines;
    ASSERT_TRUE(theirs.openNewLines(theirLines).ok());
    addLines(theirLines, {{"G1", 1, 1}});
    ASSERT_TRUE(theirs.save(first, theirLines).ok());

    RowSet lines;
    ASSERT_TRUE(store.openNewLines(lines).ok());
    addLines(lines, {{"G1", 2, 3}, {"G2", 4, 5}});
    // The save finds 001 taken, draws 002, and stores the header and both lines under it. The new
    // number is written back into `mine` and into each line's F_Code.
    auto saved = store.save(mine, lines);
    ASSERT_TRUE(saved.ok()) << saved.message().toStdString();
    EXPECT_EQ(saved->code, QStringLiteral("CJD20240105002"));
    EXPECT_EQ(saved->redraws, 1);
    EXPECT_EQ(mine.code, saved->code) << "the screen shows the new number";
    EXPECT_EQ(lineCount("CJD20240105001"), 1);
    EXPECT_EQ(lineCount("CJD20240105002"), 2);
    for (int row = 0; row < lines.count(); ++row)
        EXPECT_EQ(lines.text(row, "F_Code"), saved->code);
}

TEST_P(BillStoreTest, a_number_taken_between_the_test_and_the_insert_is_refused_by_the_index_and_drawn_again)
{
    if (!isPg())
        GTEST_SKIP() << "SQLite saves hold the write lock from the existence test on: no one can take the number";
    addGood("G1", 0);
    BillStore store(dm(), BillKind::byFlag(1));
    BillHeader h = newHeader(store);
    const QString drawn = h.code;
    auto other = testDb().connectAgain();
    int calls = 0;
    // The hook runs with the number just before each header write. Its first call commits that
    // number from the other connection, so the header insert collides with the stored one.
    store.setBeforeHeaderWrite([&](const QString &number) {
        // Another workstation commits a bill under this number just before our header goes in.
        if (calls++ == 0) {
            ASSERT_TRUE(other->exec("INSERT INTO DepotM (F_Code, F_Flag, F_OperFlag) VALUES (?, 1, 1)", {number}).ok());
        }
    });
    RowSet lines;
    ASSERT_TRUE(store.openNewLines(lines).ok());
    addLines(lines, {{"G1", 2, 1}, {"G1", 3, 1}});
    auto saved = store.save(h, lines);
    ASSERT_TRUE(saved.ok()) << saved.error().detail.toStdString();
    // Two calls: one with the drawn number, then one with the redrawn number.
    EXPECT_EQ(calls, 2);
    EXPECT_NE(saved->code, drawn);
    EXPECT_EQ(lineCount(drawn), 0);
    EXPECT_EQ(lineCount(saved->code), 2) << "no line lost, all under the new number";
}

TEST_P(BillStoreTest, blank_lines_are_dropped_anywhere_and_header_totals_come_from_the_lines)
{
    addGood("G1", 0);
    addGood("G2", 0);
    BillStore store(dm(), BillKind::byFlag(1));
    BillHeader h = newHeader(store);
    h.oldCode = "  SC01  ";
    h.client = " 供应商甲 ";
    h.empName = " 张三 ";
    RowSet lines;
    ASSERT_TRUE(store.openNewLines(lines).ok());
    // Codes that are empty or only spaces are dropped at the start, middle and end. G1 (2 at 1.5)
    // and G2 (3 at 2) remain.
    addLines(lines, {{"", 9, 9}, {"G1", 2, 1.5}, {"   ", 7, 7}, {"G2", 3, 2}, {"", 1, 1}});
    auto saved = store.save(h, lines);
    ASSERT_TRUE(saved.ok()) << saved.message().toStdString();

    auto q = db().exec("SELECT F_GoodCode, F_Code, F_flag FROM DepotD ORDER BY F_ID");
    ASSERT_TRUE(q.ok());
    QStringList stored;
    while (q->next()) {
        stored << q->value(0).toString();
        EXPECT_EQ(q->value(1).toString(), h.code);
        // Material lines are stored with F_flag 0, never NULL.
        EXPECT_EQ(q->value(2).toInt(), 0);
        EXPECT_FALSE(q->value(2).isNull());
    }
    EXPECT_EQ(stored, QStringList({"G1", "G2"}));
    EXPECT_EQ(lines.count(), 2) << "the screen shows what was stored";

    auto m = db().exec("SELECT F_Flag, F_OperFlag, F_amount, F_TotalPrice, F_OldCode, F_client, F_EmpName, F_Maker,"
                       " F_CheckFlag FROM DepotM WHERE F_Code = ?",
                       {h.code});
    ASSERT_TRUE(m.ok() && m->next());
    EXPECT_EQ(m->value(0).toInt(), 1);
    EXPECT_EQ(m->value(1).toInt(), 1);
    // Amount is 2 + 3 = 5 and total price 2 × 1.5 + 3 × 2 = 9.
    EXPECT_DOUBLE_EQ(m->value(2).toDouble(), 5);
    EXPECT_DOUBLE_EQ(m->value(3).toDouble(), 9);
    // The old code and client are trimmed; the handler's name is not.
    EXPECT_EQ(m->value(4).toString(), QStringLiteral("SC01"));
    EXPECT_EQ(m->value(5).toString(), QStringLiteral("供应商甲"));
    EXPECT_EQ(m->value(6).toString(), QStringLiteral(" 张三 ")) << "the handler is stored as shown";
    // F_Maker is filled from the login context's operator, not from the header.
    EXPECT_EQ(m->value(7).toString(), QStringLiteral("系统管理员"));
    EXPECT_FALSE(m->value(8).toBool());

    // A bill without lines can be saved; its totals are 0.
    BillHeader empty = newHeader(store);
    RowSet none;
    ASSERT_TRUE(store.openNewLines(none).ok());
    // A line whose code is a single space is dropped, leaving a bill with no lines.
    addLines(none, {{" ", 1, 1}});
    ASSERT_TRUE(store.save(empty, none).ok());
    EXPECT_DOUBLE_EQ(scalarOf(db(), "SELECT F_amount FROM DepotM WHERE F_Code = ?", {empty.code}).toDouble(), 0);
}

TEST_P(BillStoreTest, production_bills_keep_one_product_line_apart_from_the_material_lines)
{
    addGood("M1", 100);
    addGood("M2", 100);
    addProduct("P1", 0);
    BillStore store(dm(), BillKind::byFlag(-2));
    BillHeader h = newHeader(store);
    RowSet lines;
    ASSERT_TRUE(store.openNewLines(lines).ok());
    addLines(lines, {{"M1", 2, 3}, {"M2", 1, 4}});
    // " P1 " is trimmed and found. The values 50, 2 and 100 end up as the unit price, the quantity
    // 2 and F_CBprice 100, as the checks below show.
    ProductLine product{" P1 ", "", "", "", "", 50, 2, 100};
    ASSERT_TRUE(store.save(h, lines, &product).ok());
    EXPECT_EQ(product.name, QStringLiteral("P1品")) << "the product's texts come from the master";

    auto q = db().exec("SELECT F_GoodCode, F_flag, F_amount, F_CBprice FROM DepotD WHERE F_Code = ? ORDER BY F_ID",
                       {h.code});
    ASSERT_TRUE(q.ok());
    int products = 0, materials = 0;
    while (q->next()) {
        if (q->value(1).toInt() == 1) {
            ++products;
            EXPECT_EQ(q->value(0).toString(), QStringLiteral("P1"));
            EXPECT_DOUBLE_EQ(q->value(2).toDouble(), 2);
            EXPECT_DOUBLE_EQ(q->value(3).toDouble(), 100);
        } else {
            ++materials;
            EXPECT_EQ(q->value(1).toInt(), 0);
        }
    }
    EXPECT_EQ(products, 1);
    EXPECT_EQ(materials, 2);
    // 2 × 3 + 1 × 4 = 10. The product line's quantity 2 is left out.
    EXPECT_DOUBLE_EQ(scalarOf(db(), "SELECT F_TotalPrice FROM DepotM WHERE F_Code = ?", {h.code}).toDouble(), 10)
        << "header totals count the material lines only";

    // Listed with its product line; the grid sees the material lines only.
    RowSet day, shown;
    // The day list carries the product line's fields, which ProductLine::fromDayRow reads back.
    ASSERT_TRUE(store.openDayList(today(), day).ok());
    ASSERT_EQ(day.count(), 1);
    EXPECT_EQ(ProductLine::fromDayRow(day, 0).code, QStringLiteral("P1"));
    EXPECT_DOUBLE_EQ(ProductLine::fromDayRow(day, 0).amount, 2);
    // openLines gives the grid the two material lines; the product row flagged 1 is not among
    // them.
    ASSERT_TRUE(store.openLines(h.code, shown).ok());
    EXPECT_EQ(shown.count(), 2);

    // Saved again with a product the master lacks: an empty product of quantity 0, still one line.
    BillHeader again = BillHeader::fromRow(day, 0);
    ProductLine unknown{"NOPE", "x", "", "", "", 50, 3, 150};
    ASSERT_TRUE(store.save(again, shown, &unknown).ok());
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM DepotD WHERE F_Code = ? AND F_flag = 1", {h.code}).toInt(), 1);
    EXPECT_EQ(scalarOf(db(), "SELECT F_GoodCode FROM DepotD WHERE F_Code = ? AND F_flag = 1", {h.code}).toString(),
              QString());
    EXPECT_DOUBLE_EQ(scalarOf(db(), "SELECT F_amount FROM DepotD WHERE F_Code = ? AND F_flag = 1", {h.code}).toDouble(), 0);
    EXPECT_DOUBLE_EQ(unknown.price, 50) << "the unit price stays";
}

TEST_P(BillStoreTest, approval_asks_about_each_short_line_and_cancel_writes_nothing)
{
    addGood("G1", 6);
    addGood("G2", 100);
    // G1 has 6 on hand and the issue takes 10, so approving would leave -4. G2's 1 against 100
    // raises no question.
    const QString issue = saveBill(-1, {{"G1", 10}, {"G2", 1}});

    BillStore store(dm(), BillKind::byFlag(-1));
    QStringList asked;
    // Answers yes to the opening question and no to the shortage question. The approval then ends
    // as a success carrying false, not as an error.
    auto cancelShortage = [&](const QString &q) {
        asked << q;
        return q == kMsgApproveQuestion;
    };
    auto r = store.approve(issue, cancelShortage);
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(*r);
    EXPECT_EQ(asked, QStringList({kMsgApproveQuestion,
                                  QStringLiteral("审核记帐以后，将会造成当前货品\"G1\" 数量为 \"-4\"，真的要审核记帐吗？")}));
    EXPECT_FALSE(checked(issue));
    EXPECT_EQ(scalarOf(db(), "SELECT F_Auditer FROM DepotM WHERE F_Code = ?", {issue}).toString(), QString());

    asked.clear();
    r = store.approve(issue, [&](const QString &q) {
        asked << q;
        return false;
    });
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(*r);
    EXPECT_EQ(asked.size(), 1) << "cancelling the first question asks nothing more";
    EXPECT_FALSE(checked(issue));

    r = store.approve(issue, [](const QString &) { return true; });
    ASSERT_TRUE(r.ok() && *r);
    EXPECT_TRUE(checked(issue));
    EXPECT_EQ(scalarOf(db(), "SELECT F_Auditer FROM DepotM WHERE F_Code = ?", {issue}).toString(),
              QStringLiteral("系统管理员"));
    // A second approval of an approved bill is an error carrying this message.
    auto again = store.approve(issue, [](const QString &) { return true; });
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.message(), QStringLiteral("此单据已经审核！"));

    // Two lines of one item are each tested alone against the stock without the bill.
    const QString split = saveBill(-1, {{"G2", 60}, {"G2", 60}});
    asked.clear();
    ASSERT_TRUE(store.approve(split, [&](const QString &q) {
                        asked << q;
                        return true;
                    }).value());
    EXPECT_EQ(asked, QStringList({kMsgApproveQuestion}));

    // Receipts are approved without a stock test, whatever their quantities.
    const QString receipt = saveBill(1, {{"G1", -50}});
    BillStore receipts(dm(), BillKind::byFlag(1));
    asked.clear();
    ASSERT_TRUE(receipts.approve(receipt, [&](const QString &q) {
                            asked << q;
                            return true;
                        }).value());
    EXPECT_EQ(asked, QStringList({kMsgApproveQuestion}));
}

TEST_P(BillStoreTest, approved_bills_refuse_change_and_delete_from_the_database_state_until_reversed)
{
    addGood("G1", 0);
    const QString number = saveBill(1, {{"G1", 2, 1}});
    BillStore store(dm(), BillKind::byFlag(1));
    RowSet day, lines;
    ASSERT_TRUE(store.openDayList(today(), day).ok());
    // The header is read while still unapproved. The refusals below therefore come from the stored
    // state, not from this stale flag.
    BillHeader shown = BillHeader::fromRow(day, 0);
    ASSERT_FALSE(shown.checked);
    ASSERT_TRUE(store.openLines(number, lines).ok());

    // Another workstation approves the bill after this one loaded its list.
    TdmData other(testDb().connectAgain());
    ASSERT_TRUE(BillStore(other, BillKind::byFlag(1)).approve(number, [](const QString &) { return true; }).value());

    lines.setValue(0, "F_Amount", 99);
    auto change = store.save(shown, lines);
    ASSERT_FALSE(change.ok());
    EXPECT_EQ(change.message(), QStringLiteral("此单据已经审核，不能再修改！"));
    EXPECT_EQ(messageKindOf(change.error()), MsgWarning);
    auto del = store.remove(number);
    ASSERT_FALSE(del.ok());
    EXPECT_EQ(del.message(), QStringLiteral("此单据已经审核，不能再修改！"));
    EXPECT_DOUBLE_EQ(scalarOf(db(), "SELECT F_amount FROM DepotD WHERE F_Code = ?", {number}).toDouble(), 2);
    EXPECT_EQ(store.state(number).value(), BillState::Approved);

    // Reversal reopens the bill, and the same stale header and the 99 are then accepted.
    ASSERT_TRUE(store.reverse(number).ok());
    EXPECT_EQ(store.state(number).value(), BillState::Open);
    ASSERT_TRUE(store.save(shown, lines).ok()) << "accepted again after reversal";
    EXPECT_DOUBLE_EQ(scalarOf(db(), "SELECT F_amount FROM DepotD WHERE F_Code = ?", {number}).toDouble(), 99);
    ASSERT_TRUE(store.remove(number).ok());
    EXPECT_EQ(store.state(number).value(), BillState::Missing);
    EXPECT_EQ(lineCount(number), 0);
}

TEST_P(BillStoreTest, reversal_records_the_operator_even_on_an_unapproved_bill_and_needs_the_super_user)
{
    const QString number = saveBill(1, {});
    // Reversing a bill that was never approved still writes the operator's name into F_Auditer.
    loginContext().OperName = QStringLiteral("王五");
    BillStore store(dm(), BillKind::byFlag(1));
    ASSERT_TRUE(store.reverse(number).ok());
    EXPECT_EQ(scalarOf(db(), "SELECT F_Auditer FROM DepotM WHERE F_Code = ?", {number}).toString(),
              QStringLiteral("王五"));
    EXPECT_FALSE(checked(number));

    // An operator code of 001 is refused. Back on 000, a number that does not exist still fails.
    loginContext().OperCode = QStringLiteral("001");
    EXPECT_FALSE(store.reverse(number).ok());
    loginContext().OperCode = QStringLiteral("000");
    EXPECT_FALSE(store.reverse("NOSUCHBILL").ok()) << "a bill deleted elsewhere is reported, not silently skipped";
}

TEST_P(BillStoreTest, default_price_is_the_newest_line_of_the_same_kind_on_another_bill_else_the_master_price)
{
    addGood("G1", 0, 7.5);
    addProduct("P1", 0, 30);
    BillStore receipts(dm(), BillKind::byFlag(1));
    BillStore issues(dm(), BillKind::byFlag(-1));
    // With no lines stored yet, the master price 7.5 is used.
    EXPECT_DOUBLE_EQ(receipts.defaultPrice("G1", "X").value(), 7.5);

    const QString older = saveBill(1, {{"G1", 1, 10}});
    const QString newer = saveBill(1, {{"G1", 1, 12}});
    saveBill(-1, {{"G1", 1, 99}});
    // The newest receipt line gives 12. Leaving out the newer bill's own lines gives 10. The issue
    // kind sees only its own 99.
    EXPECT_DOUBLE_EQ(receipts.defaultPrice("G1", "X").value(), 12);
    EXPECT_DOUBLE_EQ(receipts.defaultPrice("G1", newer).value(), 10) << "the bill's own lines do not count";
    EXPECT_DOUBLE_EQ(issues.defaultPrice("G1", "X").value(), 99);
    EXPECT_DOUBLE_EQ(BillStore(dm(), BillKind::byFlag(2)).defaultPrice("G1", "X").value(), 7.5)
        << "a kind the material never appeared in falls back to the master price";
    Q_UNUSED(older);

    // Product kinds all take the last finished goods receipt price.
    saveBill(3, {{"P1", 1, 40}});
    saveBill(-5, {{"P1", 1, 70}});
    // All four product flags take 40 from the flag-3 receipt, not the 70 of the sale.
    for (int flag : {3, -3, 5, -5})
        EXPECT_DOUBLE_EQ(BillStore(dm(), BillKind::byFlag(flag)).defaultPrice("P1", "X").value(), 40) << flag;
}

TEST_P(BillStoreTest, stock_counts_every_saved_bill_and_matches_the_shared_formula)
{
    addGood("G1", 10);
    addGood("G2", 5, 0, true);
    addGood("G3", 0);
    saveBill(1, {{"G1", 4}, {"G2", 3}});
    const QString issue = saveBill(-1, {{"G1", 6}, {"G3", 1}});
    saveBill(2, {{"G1", 1}});
    // A product line of quantity 2 whose code G1 is also a material's code. G1's stock below
    // includes -2 from this line.
    ProductLine product{"G1", "", "", "", "", 0, 2, 0}; // a product line whose code equals a material's
    addProduct("G1", 0);
    saveBill(-2, {{"G3", 2}}, {}, &product);
    saveBill(3, {{"G1", 100}}); // the product store does not count

    BillStore store(dm(), BillKind::byFlag(-1));
    const QStringList codes = {"G1", "G2", "G3", "NONE"};
    // Stock is computed with the issue left out, and each figure is compared with GetStockAmount
    // using the same exclusion, NONE included.
    auto all = store.stockAmounts(codes, issue);
    ASSERT_TRUE(all.ok()) << all.message().toStdString();
    for (const QString &code : codes)
        EXPECT_DOUBLE_EQ(all->value(code), dm().GetStockAmount(code, issue, StockRaw).value()) << code.toStdString();
    // 10 opening + 4 received + 1 from the flag-2 bill - 2 from the product line. The excluded
    // issue's 6 is not counted.
    EXPECT_DOUBLE_EQ(all->value("G1"), 10 + 4 + 1 - 2);
    // G2's opening 5 is ignored because it is stopped; only the receipt's 3 counts.
    EXPECT_DOUBLE_EQ(all->value("G2"), 3) << "a stopped material has no opening amount";
    // With nothing excluded, the issue's 6 comes off as well: 10 + 4 - 6 + 1 - 2 = 7.
    EXPECT_DOUBLE_EQ(dm().GetStockAmount("G1", "", StockRaw).value(), 10 + 4 - 6 + 1 - 2)
        << "the unapproved issue saved a moment ago counts";
}

TEST_P(BillStoreTest, approval_moves_production_launches_for_requisitions_receipts_and_sales)
{
    addGood("M1", 100);
    addProduct("A", 100);
    // Plan S1 launches 10 of A, with none completed yet and state 0.
    addLaunch("S1", "A", 10, 0, 0);

    // Requisition: the launch of its plan and product is under way; reversal leaves it so.
    ProductLine product{"A", "", "", "", "", 0, 1, 0};
    const QString req = saveBill(-2, {{"M1", 1}}, "S1", &product);
    ASSERT_TRUE(approve(-2, req));
    EXPECT_EQ(launch("S1", "A", "F_TCflag").toInt(), 1);
    ASSERT_TRUE(BillStore(dm(), BillKind::byFlag(-2)).reverse(req).ok());
    EXPECT_EQ(launch("S1", "A", "F_TCflag").toInt(), 1);

    // Receipts: the completed quantity is approved receipts less approved issues of the plan.
    ASSERT_TRUE(approve(3, saveBill(3, {{"A", 4}}, "S1")));
    EXPECT_DOUBLE_EQ(launch("S1", "A", "F_WGamount").toDouble(), 4);
    EXPECT_EQ(launch("S1", "A", "F_TCflag").toInt(), 1);
    ASSERT_TRUE(approve(-3, saveBill(-3, {{"A", 3}}, "S1")));
    EXPECT_DOUBLE_EQ(launch("S1", "A", "F_WGamount").toDouble(), 4) << "an issue's own approval leaves the launch";
    saveBill(3, {{"A", 50}}, "S1"); // unapproved: not completed
    ASSERT_TRUE(approve(3, saveBill(3, {{"A", 9}}, "S1")));
    // The approved receipts 4 + 9, less the approved issue 3, give 10. The unapproved 50 is left
    // out. 10 reaches the launched 10, so the state becomes 3.
    EXPECT_DOUBLE_EQ(launch("S1", "A", "F_WGamount").toDouble(), 10);
    EXPECT_EQ(launch("S1", "A", "F_TCflag").toInt(), 3);

    // Sales: a launch is closed when sales less returns of its plan reach its completed quantity.
    addLaunch("S2", "A", 10, 10, 1);
    // S2 has completed 10. An approved sale of 6 stays below it, so the state stays 1.
    ASSERT_TRUE(approve(-5, saveBill(-5, {{"A", 6}}, "S2")));
    EXPECT_EQ(launch("S2", "A", "F_TCflag").toInt(), 1);
    saveBill(5, {{"A", 1}}, "S2");
    saveBill(-5, {{"A", 4}}, "S2"); // unapproved, counts: 6 - 1 + 4 = 9
    // The unapproved bills count here, unlike for receipts: 9 + 1 = 10 reaches the completed 10,
    // so the state becomes 3.
    ASSERT_TRUE(approve(-5, saveBill(-5, {{"A", 1}}, "S2")));
    EXPECT_EQ(launch("S2", "A", "F_TCflag").toInt(), 3);
}

TEST_P(BillStoreTest, a_failed_save_stores_nothing_and_the_next_save_stores_the_bill_as_shown)
{
    addGood("G1", 0);
    addGood("G2", 0);
    addGood("G3", 0);
    // The header write fails while the remark reads "boom", after the lines were sent.
    if (isPg()) {
        ASSERT_TRUE(db().exec("CREATE FUNCTION fail_save() RETURNS trigger AS $$ BEGIN IF NEW.F_Mem = 'boom' THEN"
                              " RAISE EXCEPTION 'boom'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql")
                        .ok());
        ASSERT_TRUE(db().exec("CREATE TRIGGER fail_save BEFORE INSERT OR UPDATE ON DepotM FOR EACH ROW"
                              " EXECUTE FUNCTION fail_save()")
                        .ok());
    } else {
        for (const char *when : {"INSERT", "UPDATE"})
            ASSERT_TRUE(db().exec(QStringLiteral("CREATE TRIGGER fail_%1 BEFORE %1 ON DepotM WHEN NEW.F_Mem = 'boom'"
                                                 " BEGIN SELECT RAISE(ABORT, 'boom'); END")
                                      .arg(QLatin1String(when)))
                            .ok());
    }

    ScriptedPrompts prompts;
    BillStore store(dm(), BillKind::byFlag(1));
    BillHeader h = newHeader(store);
    h.mem = "boom";
    RowSet lines;
    ASSERT_TRUE(store.openNewLines(lines).ok());
    addLines(lines, {{"G1", 1, 1}, {"G2", 2, 2}});
    auto failed = store.save(h, lines);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.message(), QStringLiteral("保存失败，请检测数据库连接！"));
    // This failure is reported as an error, unlike the warnings used for refusals.
    EXPECT_EQ(messageKindOf(failed.error()), MsgError);
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM DepotD").toInt(), 0);
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM DepotM").toInt(), 0);
    // The header id stays 0 and the lines stay new, so the retry inserts them all.
    EXPECT_EQ(h.id, 0);
    EXPECT_EQ(lines.count(), 2);
    EXPECT_TRUE(lines.isNew(0) && lines.isNew(1)) << "the lines are still to be stored";

    h.mem = "ok";
    ASSERT_TRUE(store.save(h, lines).ok());
    EXPECT_EQ(lineCount(h.code), 2);

    // An edited bill: one line changed, one removed, one added; the failed save stores none of it.
    RowSet day;
    ASSERT_TRUE(store.openDayList(today(), day).ok());
    BillHeader edit = BillHeader::fromRow(day, 0);
    ASSERT_TRUE(store.openLines(edit.code, lines).ok());
    lines.setValue(0, "F_Amount", 5);
    lines.remove(1);
    addLines(lines, {{"G3", 3, 3}});
    edit.mem = "boom";
    ASSERT_FALSE(store.save(edit, lines).ok());
    auto stored = [&] {
        QStringList out;
        auto q = db().exec("SELECT F_GoodCode, F_amount FROM DepotD ORDER BY F_ID");
        while (q->next())
            out << q->value(0).toString() + "=" + QString::number(q->value(1).toDouble());
        return out;
    };
    // After the failed edit, the stored lines are exactly those of the first save.
    EXPECT_EQ(stored(), QStringList({"G1=1", "G2=2"}));
    edit.mem = "ok";
    ASSERT_TRUE(store.save(edit, lines).ok());
    // G1 changed to 5, G2 removed and G3 added, so the header amount is 5 + 3 = 8.
    EXPECT_EQ(stored(), QStringList({"G1=5", "G3=3"}));
    EXPECT_DOUBLE_EQ(scalarOf(db(), "SELECT F_amount FROM DepotM").toDouble(), 8);
}

TEST_P(BillStoreTest, texts_with_quotes_percent_signs_backslashes_and_long_chinese_are_stored_verbatim)
{
    // Quotes, a percent sign, an underscore, a backslash and SQL-like fragments, followed by 300
    // repeats of one CJK character.
    const QString tricky = QStringLiteral("甲'乙\"丙%_丁\\戊' OR '1'='1; --") + QString(300, QChar(0x6C49));
    addGood(tricky, 5);
    BillStore store(dm(), BillKind::byFlag(-5));
    BillHeader h = newHeader(store);
    h.empName = h.depot = h.mem = h.oldCode = h.scCode = h.client = h.auditer = tricky;
    RowSet lines;
    ASSERT_TRUE(store.openNewLines(lines).ok());
    const int row = lines.append();
    for (const char *f : {"F_GoodCode", "F_GoodName", "F_Type", "F_Spec", "F_Unit", "F_address", "F_TMcode", "F_Mem"})
        lines.setValue(row, QString::fromLatin1(f), tricky);
    lines.setValue(row, "F_Amount", 1);
    ASSERT_TRUE(store.save(h, lines).ok());

    auto m = db().exec("SELECT F_EmpName, F_depot, F_Mem, F_OldCode, F_SCcode, F_client, F_Auditer FROM DepotM");
    ASSERT_TRUE(m.ok() && m->next());
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(m->value(i).toString(), tricky) << i;
    auto d = db().exec("SELECT F_GoodCode, F_GoodName, F_type, F_spec, F_unit, F_address, F_TMcode, F_Mem FROM DepotD");
    ASSERT_TRUE(d.ok() && d->next());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(d->value(i).toString(), tricky) << i;
    // The receipt store sees the opening 5. The flag -5 store reports -1: no opening 5, and the
    // stored 1 taken off.
    EXPECT_DOUBLE_EQ(BillStore(dm(), BillKind::byFlag(1)).stockAmounts({tricky}, "").value().value(tricky), 5);
    EXPECT_DOUBLE_EQ(store.stockAmounts({tricky}, "").value().value(tricky), -1);
}

TEST_P(BillStoreTest, a_making_date_that_is_not_a_date_is_refused_before_anything_is_written)
{
    BillStore store(dm(), BillKind::byFlag(1));
    BillHeader h = newHeader(store);
    RowSet lines;
    ASSERT_TRUE(store.openNewLines(lines).ok());
    // An empty string, a month of 13 and plain words are each refused as a warning, and no header
    // is stored.
    for (const QString &bad : {QString(), QStringLiteral("2024-13-01"), QStringLiteral("昨天")}) {
        h.date = bad;
        auto r = store.save(h, lines);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(messageKindOf(r.error()), MsgWarning);
    }
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM DepotM").toInt(), 0);
}

TEST_P(BillStoreTest, hostile_numbers_and_texts_are_refused_alike_on_both_engines_and_leave_stock_sound)
{
    addGood("G1", 10, 2);
    const QString saved = saveBill(1, {{"G1", 5, 2}});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char *field;
        QVariant value;
        const char *says;
    };
    // Each case puts one bad value into one field of an otherwise valid line. The refusal must
    // name row 1 (第 1 行) and give the reason text listed.
    const Case cases[] = {
        {"F_Amount", nan, "超出范围"},
        {"F_Amount", std::numeric_limits<double>::infinity(), "超出范围"},
        {"F_Amount", QStringLiteral("nan"), "不是有效的数字"},
        {"F_Amount", 1e15, "超出范围"},
        {"F_Price", 1e15, "超出范围"},
        {"F_Price", -1e11, "超出范围"},
        {"F_TotalPrice", QStringLiteral("-inf"), "不是有效的数字"},
        {"F_GoodName", QStringLiteral("圆") + QChar(0) + QStringLiteral("钢"), "控制字符"},
        {"F_Mem", QStringLiteral("备注") + QChar(0), "控制字符"},
    };
    BillStore store(dm(), BillKind::byFlag(1));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        BillHeader h = newHeader(store);
        RowSet lines;
        ASSERT_TRUE(store.openNewLines(lines).ok());
        addLines(lines, {{"G1", 1, 2}});
        lines.setValue(0, c.field, c.value);
        auto r = store.save(h, lines);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(messageKindOf(r.error()), MsgWarning) << "a refusal, not a connection failure";
        // The message must not be kMsgSaveFailed, which is the text of a database failure.
        EXPECT_NE(r.message(), kMsgSaveFailed);
        EXPECT_TRUE(r.message().contains(QString::fromUtf8(c.says))) << r.message().toStdString();
        EXPECT_TRUE(r.message().startsWith(QStringLiteral("第 1 行"))) << r.message().toStdString();
    }
    // Lines within the range that add up beyond it, and a header text with a NUL.
    {
        BillHeader h = newHeader(store);
        RowSet lines;
        ASSERT_TRUE(store.openNewLines(lines).ok());
        // Each 6e10 passes alone, but their sum 1.2e11 is refused by the total-quantity check
        // (合计数量).
        addLines(lines, {{"G1", 6e10, 1}, {"G1", 6e10, 1}});
        auto r = store.save(h, lines);
        ASSERT_FALSE(r.ok());
        EXPECT_TRUE(r.message().startsWith(QStringLiteral("“合计数量”"))) << r.message().toStdString();
        // The same header is reused after its refused save, now with a NUL in its remark.
        h.mem = QStringLiteral("摘要") + QChar(0);
        RowSet one;
        ASSERT_TRUE(store.openNewLines(one).ok());
        addLines(one, {{"G1", 1, 1}});
        auto m = store.save(h, one);
        ASSERT_FALSE(m.ok());
        EXPECT_TRUE(m.message().contains(QStringLiteral("控制字符"))) << m.message().toStdString();
        EXPECT_EQ(messageKindOf(m.error()), MsgWarning);
    }
    // Only the first valid bill remains: one header and one line.
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM DepotM").toInt(), 1);
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM DepotD").toInt(), 1);
    // The stock stays a number on both engines.
    auto stock = dm().GetStockAmount("G1", QString(), StockRaw);
    ASSERT_TRUE(stock.ok());
    // 10 opening + 5 received = 15.
    EXPECT_DOUBLE_EQ(*stock, 15.0);
    EXPECT_FALSE(saved.isEmpty());
}

TARVIK_ENGINE_TESTS(BillStoreTest);

TEST_P(BillStoreTest, item_codes_bar_codes_and_products_are_found_without_case_in_the_master_s_spelling)
{
    // Finds the F_code key whatever its case. An empty optional, or a row without that key, gives
    // an empty string.
    auto codeOf = [](const std::optional<QVariantMap> &row) {
        if (row)
            for (auto it = row->begin(); it != row->end(); ++it)
                if (it.key().compare("F_code", Qt::CaseInsensitive) == 0)
                    return it.value().toString();
        return QString();
    };
    addGood("YL0024", 5);
    addGood("yl0025", 5);
    addProduct("CP-A1", 0);
    BillStore receipts(dm(), BillKind::byFlag(1));
    BillStore finished(dm(), BillKind::byFlag(3));
    struct Case {
        const char *typed;
        const char *found; // empty: not found
    };
    // Case is ignored, but there is no trimming and no prefix matching: yl002 and yl0024 with a
    // trailing space find nothing.
    for (const Case &c : {Case{"yl0024", "YL0024"}, Case{"YL0025", "yl0025"}, Case{"Yl0024", "YL0024"}, Case{"yl002", ""},
                          Case{"yl0024 ", ""}}) {
        auto item = receipts.findItem(QString::fromLatin1(c.typed));
        ASSERT_TRUE(item.ok()) << item.error().detail.toStdString();
        EXPECT_EQ(codeOf(*item), QString::fromLatin1(c.found)) << c.typed;
    }
    auto scanned = receipts.findItemByBarcode("tmyl0024");
    ASSERT_TRUE(scanned.ok());
    EXPECT_EQ(codeOf(*scanned), QStringLiteral("YL0024"));
    // In the flag-3 kind, findItem finds the product as findProduct does, in the master's spelling
    // CP-A1.
    for (auto found : {finished.findItem("cp-a1"), finished.findProduct("Cp-A1")}) {
        ASSERT_TRUE(found.ok());
        EXPECT_EQ(codeOf(*found), QStringLiteral("CP-A1"));
    }

    // The product line of a production bill takes the product's spelling as well.
    ProductLine product;
    product.code = "cp-a1";
    product.amount = 1;
    const QString number = saveBill(-2, {{"YL0024", 1}}, {}, &product);
    EXPECT_EQ(scalarOf(db(), "SELECT F_GoodCode FROM DepotD WHERE F_Code = ? AND F_flag = 1", {number}).toString(),
              QStringLiteral("CP-A1"));
}

TEST_P(BillStoreTest, number_drawing_takes_the_largest_number_of_the_kind_and_day_only)
{
    // Numbers of another kind, another day and a longer head around the day's numbers are not taken.
    for (const auto &[number, flag] : {std::pair{"CJD20240105007", 1}, std::pair{"CJD20240104999", 1},
                                       std::pair{"CJD20240106001", 1}, std::pair{"CJD20240105998", -1}})
        ASSERT_TRUE(db().exec("INSERT INTO DepotM (F_Code, F_Flag, F_OperFlag) VALUES (?, ?, 1)", {number, flag}).ok());
    BillStore receipts(dm(), BillKind::byFlag(1));
    EXPECT_EQ(receipts.drawNumber().valueOr(""), QStringLiteral("CJD20240105008"));
}
