// The paged result a query screen's grid reads: the same rows in the same order as the whole
// ordered statement, from either end and after a sort, counts and sums from the database, text
// sorted in pinyin order as the in-memory rows sort it, on both engines.
#include "data/pagedresult.h"
#include "data/rowset.h"
#include "support/testdb.h"

#include <QRandomGenerator>
#include <QSet>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// Fills DepotM with 230 rows before each test and gives the queries and readers that the tests
// compare.
class PagedResultTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // A skipped base setup leaves no database to fill.
        if (IsSkipped())
            return;
        // 230 bills of one day and kind: a bill number that orders them, names that do not.
        const QStringList names{"张三", "李四", "王五", "阿明", "bob", "Carl", "赵六", "钱七", "孙八", "周九", "吴十"};
        // One transaction for all 230 inserts. An ASSERT failure returns from `SetUp` before the
        // commit.
        Transaction tx(db());
        ASSERT_TRUE(tx.ok());
        // F_Code is CJD0000 to CJD0229, padded to four digits so text order follows the number.
        // F_MakeDate is day 1 + i % 28 (days 1 to 28), and F_amount is i % 17 − 5 (−5 to 11). For
        // example, i = 224 gives day 1 and amount −2.
        for (int i = 0; i < 230; ++i)
            ASSERT_TRUE(db().exec("INSERT INTO DepotM (F_Code, F_Flag, F_OperFlag, F_MakeDate, F_date, F_CheckFlag, "
                                  "F_EmpName, F_amount) VALUES (?, 1, 1, ?, ?, ?, ?, ?)",
                                  {QStringLiteral("CJD%1").arg(i, 4, 10, QLatin1Char('0')), QDate(2024, 1, 1 + i % 28),
                                   QDate(2024, 1, 1), i % 3 == 0, names[i % names.size()], double(i % 17) - 5})
                            .ok());
        ASSERT_TRUE(tx.commit().ok());
    }

    PagedQuery query(bool keyed) const
    {
        PagedQuery q;
        q.statement = {QStringLiteral("SELECT F_ID, F_Code, F_MakeDate, F_EmpName, F_amount FROM DepotM WHERE F_Flag = ?"), {1}};
        // Day ascending, then code descending, matching the in-memory statement's `ORDER BY
        // F_MakeDate, F_Code DESC`. The second field true is the descending one.
        q.order = {{QStringLiteral("F_MakeDate"), false, OrderTerm::As::Value}, {QStringLiteral("F_Code"), true, OrderTerm::As::Value}};
        if (keyed)
            q.key = QStringLiteral("F_ID");
        // Asks the database for a total of F_amount, read back through `sum`.
        q.sums = {QStringLiteral("F_amount")};
        return q;
    }

    // Every row as the whole statement gives it in one read.
    QStringList whole(PagedResult &r)
    {
        QStringList rows;
        // Reads the statement in one pass through a cursor, not page by page, so this list is the
        // reference that paged reads are checked against.
        auto c = r.cursor();
        while (c->next())
            rows << c->value(r.fieldIndex("F_Code")).toString();
        EXPECT_FALSE(c->failed()) << c->failure().toStdString();
        return rows;
    }
    QStringList paged(PagedResult &r, const QList<int> &order)
    {
        QStringList rows(r.count());
        // Each row lands at its own index, so any visiting order should give the same list as
        // reading forward.
        for (int row : order)
            rows[row] = r.valueOf(row, "F_Code").toString();
        return rows;
    }
};

} // namespace

TEST_P(PagedResultTest, pages_read_from_either_end_give_the_rows_of_the_whole_statement)
{
    for (bool keyed : {true, false}) {
        SCOPED_TRACE(keyed ? "found by key" : "every column breaks ties");
        PagedResult r;
        // 230 rows in pages of 16 make 15 pages, the last holding 6 rows.
        r.setPageSize(16);
        ASSERT_TRUE(r.open(db(), query(keyed)).ok());
        EXPECT_EQ(r.count(), 230);
        const QStringList expected = whole(r);
        ASSERT_EQ(expected.size(), 230);
        // Rows with i % 28 == 0 fall on day 1, and 224 is the largest such i below 230.
        EXPECT_EQ(expected.first(), "CJD0224") << "day 1, highest number first";

        QList<int> forward, backward, shuffled;
        for (int i = 0; i < 230; ++i) {
            forward << i;
            backward.prepend(i);
        }
        shuffled = forward;
        // A new random order each run, so pages are fetched in no fixed sequence.
        std::shuffle(shuffled.begin(), shuffled.end(), *QRandomGenerator::global());
        EXPECT_EQ(paged(r, forward), expected);
        EXPECT_EQ(paged(r, backward), expected) << "pages of the second half are read with the order turned round";
        EXPECT_EQ(paged(r, shuffled), expected);

        // Thirteen full cycles of 17 add 51 each (663), and the last 9 rows (i % 17 from 0 to 8)
        // add −9, so the sum is 654.
        double sum = 0;
        for (int i = 0; i < 230; ++i)
            sum += double(i % 17) - 5;
        EXPECT_DOUBLE_EQ(r.sum(r.fieldIndex("F_amount")), sum) << "the footer's sum from the database";
    }
}

TEST_P(PagedResultTest, a_key_of_two_columns_finds_rows_whose_first_column_repeats)
{
    // Every bill twice (paired with two others): F_ID repeats, F_ID with F_other does not.
    PagedQuery q = query(false);
    // The join pairs each bill with the two bills CJD0001 and CJD0002, so every m.F_ID comes
    // twice.
    q.statement = {QStringLiteral("SELECT m.F_ID, o.F_ID AS F_other, m.F_Code, m.F_MakeDate, m.F_amount FROM DepotM m"
                                  " JOIN DepotM o ON o.F_Code IN (?, ?) WHERE m.F_Flag = ?"),
                   {QStringLiteral("CJD0001"), QStringLiteral("CJD0002"), 1}};
    // Two key columns, separated by a comma. Only the pair is unique.
    q.key = QStringLiteral("F_ID, F_other");
    PagedResult r;
    r.setPageSize(16);
    ASSERT_TRUE(r.open(db(), q).ok());
    ASSERT_EQ(r.count(), 460);
    QStringList expected;
    auto c = r.cursor();
    while (c->next())
        expected << c->value(r.fieldIndex("F_Code")).toString() + "/" + c->value(r.fieldIndex("F_other")).toString();
    ASSERT_EQ(expected.size(), 460);
    for (bool backward : {false, true}) {
        SCOPED_TRACE(backward ? "from the end" : "from the start");
        // A new result for each direction, so pages cached by an earlier read cannot hide a wrong
        // lookup.
        PagedResult fresh;
        fresh.setPageSize(16);
        ASSERT_TRUE(fresh.open(db(), q).ok());
        QStringList rows(460);
        for (int i = 0; i < 460; ++i) {
            const int row = backward ? 459 - i : i;
            rows[row] = fresh.valueOf(row, "F_Code").toString() + "/" + fresh.valueOf(row, "F_other").toString();
        }
        EXPECT_EQ(rows, expected);
        // 460 distinct code/other pairs means each joined row was read exactly once.
        EXPECT_EQ(QSet<QString>(rows.begin(), rows.end()).size(), 460) << "no row twice, none left out";
    }
    q.key = QStringLiteral("F_ID, F_nothing");
    // Opening fails when a key column is missing from the statement.
    EXPECT_FALSE(r.open(db(), q).ok()) << "a key column the statement lacks";
}

TEST_P(PagedResultTest, sorting_text_gives_the_pinyin_order_of_the_grids_on_both_engines)
{
    PagedResult r;
    r.setPageSize(20);
    ASSERT_TRUE(r.open(db(), query(true)).ok());
    RowSet memory;
    // Same order as `query(true)`, with F_ID last, so the two lists start alike before sorting.
    ASSERT_TRUE(memory.open(db(), "SELECT F_ID, F_Code, F_EmpName FROM DepotM ORDER BY F_MakeDate, F_Code DESC, F_ID").ok());

    for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        r.sort("F_EmpName", order);
        memory.sort("F_EmpName", order);
        QStringList fromDb, inMemory;
        for (int i = 0; i < r.count(); ++i) {
            fromDb << r.valueOf(i, "F_EmpName").toString();
            inMemory << memory.text(i, "F_EmpName");
        }
        EXPECT_EQ(fromDb, inMemory);
        if (order == Qt::AscendingOrder) {
            // Chinese names in pinyin, a(阿) ... z(张, 赵, 周), then Latin letters without case (the
            // order of the Chinese collation).
            QStringList distinct;
            for (const QString &n : fromDb)
                if (!distinct.contains(n))
                    distinct << n;
            // Distinct names in the order they first appear.
            EXPECT_EQ(distinct, QStringList({"阿明", "李四", "钱七", "孙八", "王五", "吴十", "张三", "赵六", "周九", "bob", "Carl"}));
        }
    }
    // Ties keep the statement's own order, as the stable sort in memory does.
    EXPECT_EQ(r.valueOf(0, "F_Code").toString(), memory.text(0, "F_Code"));
    EXPECT_EQ(r.valueOf(r.count() - 1, "F_Code").toString(), memory.text(memory.count() - 1, "F_Code"));
}

TEST_P(PagedResultTest, a_row_filter_counts_and_sums_again_and_a_failure_keeps_what_is_shown)
{
    PagedResult r;
    ASSERT_TRUE(r.open(db(), query(true)).ok());
    // Drops rows with amount 0, i.e. i % 17 == 5, which are i = 5, 22, … 226: 14 rows, leaving
    // 216. The sum stays 654, since the dropped rows add nothing.
    ASSERT_TRUE(r.setRowFilter({QStringLiteral("F_amount <> ?"), {0.0}}).ok());
    int kept = 0;
    double sum = 0;
    for (int i = 0; i < 230; ++i)
        if (i % 17 != 5) {
            ++kept;
            sum += double(i % 17) - 5;
        }
    EXPECT_EQ(r.count(), kept);
    EXPECT_DOUBLE_EQ(r.sum(r.fieldIndex("F_amount")), sum);
    for (int i = 0; i < r.count(); ++i)
        ASSERT_NE(r.valueOf(i, "F_amount").toDouble(), 0.0) << i;

    PagedQuery broken = query(true);
    broken.statement.sql.replace("DepotM", "NoSuchTable");
    // The failed open must leave the earlier result in place: still 216 rows, and row 0 still
    // readable.
    EXPECT_FALSE(r.open(db(), broken).ok());
    EXPECT_EQ(r.count(), kept) << "the result shown stays";
    EXPECT_TRUE(r.valueOf(0, "F_Code").isValid());
}

TARVIK_ENGINE_TESTS(PagedResultTest);
