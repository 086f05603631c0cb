/*
 * Exercises RowSet, an in-memory set of rows loaded by a query, whose edits, removals and appends
 * stay pending until applyUpdates writes them to a named table. Each parameterised test starts
 * with three t_code rows named u1, u2 and u3, and stored() reads the table back in key order to
 * compare it with what the set shows. The tests follow the cycle open, change, then applyUpdates
 * or cancelUpdates. They check that nothing reaches the table early and that a failed or
 * rolled-back write leaves the pending changes in place for a retry. They also check that sort and
 * locate work only on the rows held in memory.
 */
#include "data/rowset.h"
#include "support/testdb.h"

#include <QDate>

using namespace tarvik;
using namespace tarvik::test;

namespace {

class RowSetTest : public EngineTest {
protected:
    // Seeds u1..u3 after the base setup; because each insert is asserted, a failed insert stops
    // SetUp and gtest then skips the test body, so no test runs on a partly filled table.
    void SetUp() override
    {
        EngineTest::SetUp();
        for (int i = 1; i <= 3; ++i)
            ASSERT_TRUE(db().exec("INSERT INTO t_code (F_type, F_name) VALUES ('unit', ?)", {QString("u%1").arg(i)}).ok());
    }
    // Returns F_name of every t_code row ordered by F_ID, so a list such as u1, u2, u3 shows both
    // which rows exist and the order they were inserted in.
    QStringList stored()
    {
        QStringList out;
        auto q = db().exec("SELECT F_name FROM t_code ORDER BY F_ID");
        while (q->next())
            out << q->value(0).toString();
        return out;
    }
};

} // namespace

TEST_P(RowSetTest, pending_changes_are_written_in_one_go)
{
    RowSet set;
    ASSERT_TRUE(set.open(db(), "SELECT * FROM t_code ORDER BY F_ID").ok());
    ASSERT_EQ(set.count(), 3);
    set.setValue(0, "F_name", "kg");
    set.remove(1);
    const int added = set.append();
    set.setValue(added, "F_type", "unit");
    // The field is named in another case on purpose: the expected stored list shows the value
    // still lands in F_name, with its quote intact.
    set.setValue(added, "f_NAME", "箱'子");
    EXPECT_TRUE(set.hasPendingChanges());
    EXPECT_EQ(stored(), QStringList({"u1", "u2", "u3"})) << "nothing is written before applyUpdates";
    ASSERT_TRUE(set.applyUpdates(db(), "t_code").ok());
    EXPECT_FALSE(set.hasPendingChanges());
    // Row 0 now holds kg, u2 is gone, u3 stays, and the appended row comes last because it
    // received the highest F_ID.
    EXPECT_EQ(stored(), QStringList({"kg", "u3", "箱'子"}));
    EXPECT_GT(set.value(added, "F_ID").toLongLong(), 0) << "new rows learn their key";
    // A second write after success sends nothing again.
    ASSERT_TRUE(set.applyUpdates(db(), "t_code").ok());
    // Three rows and not four shows the appended row was not inserted a second time.
    EXPECT_EQ(stored().size(), 3);
}

TEST_P(RowSetTest, failed_write_keeps_rows_as_shown_and_next_write_stores_exactly_them)
{
    RowSet set;
    ASSERT_TRUE(set.open(db(), "SELECT * FROM t_code ORDER BY F_ID").ok());
    set.setValue(0, "F_name", "first");
    set.remove(2);
    const int added = set.append();
    set.setValue(added, "F_name", "new");
    {
        // The write runs inside a caller's transaction that then fails and rolls back.
        Transaction tx(db());
        // applyUpdates itself succeeds here; only the caller's rollback undoes its statements.
        ASSERT_TRUE(set.applyUpdates(db(), "t_code").ok());
        tx.rollback();
    }
    EXPECT_EQ(stored(), QStringList({"u1", "u2", "u3"}));
    // The set still shows three rows (three loaded, one removed, one appended) and still has no
    // key for the new row, so the retry inserts it rather than treating it as stored.
    EXPECT_TRUE(set.hasPendingChanges());
    EXPECT_EQ(set.count(), 3);
    EXPECT_TRUE(set.value(added, "F_ID").isNull());
    ASSERT_TRUE(set.applyUpdates(db(), "t_code").ok());
    // u1 is replaced, u3 is gone and the new row follows, which is exactly what the set showed
    // before the failed write.
    EXPECT_EQ(stored(), QStringList({"first", "u2", "new"}));
}

TEST_P(RowSetTest, cancel_restores_the_loaded_rows)
{
    RowSet set;
    ASSERT_TRUE(set.open(db(), "SELECT * FROM t_code ORDER BY F_ID").ok());
    set.setValue(1, "F_name", "changed");
    set.remove(0);
    set.append();
    // One call undoes the edit, the removal and the append together, so the three loaded rows come
    // back in their loaded order with their loaded names.
    set.cancelUpdates();
    ASSERT_EQ(set.count(), 3);
    EXPECT_EQ(set.text(0, "F_name"), QStringLiteral("u1"));
    EXPECT_EQ(set.text(1, "F_name"), QStringLiteral("u2"));
    EXPECT_EQ(set.text(2, "F_name"), QStringLiteral("u3"));
    EXPECT_FALSE(set.hasPendingChanges());
}

TEST_P(RowSetTest, sort_and_locate_work_in_memory)
{
    // Amounts 10, 2 and 2.5 are chosen so that text order (10 before 2) and numeric order (2, 2.5,
    // 10) disagree.
    ASSERT_TRUE(db().exec("INSERT INTO t_goods (F_code, F_amount) VALUES ('B', 10), ('A', 2), ('C', 2.5)").ok());
    RowSet set;
    ASSERT_TRUE(set.open(db(), "SELECT F_ID, F_code, F_amount FROM t_goods").ok());
    // The upper-case field name still finds F_amount, so field lookup here does not depend on
    // case.
    set.sort("F_AMOUNT", Qt::AscendingOrder);
    EXPECT_EQ(set.text(0, "F_code"), "A");
    EXPECT_EQ(set.text(2, "F_code"), "B") << "numbers sort as numbers, not text";
    set.sort("f_code", Qt::DescendingOrder);
    EXPECT_EQ(set.text(0, "F_code"), "C");
    // The descending sort by code gives C, B, A, so locate finds A at index 2 and makes it
    // current.
    EXPECT_TRUE(set.locate("F_code", "A"));
    EXPECT_EQ(set.current(), 2);
    EXPECT_FALSE(set.locate("F_code", "Z"));
    // A locate that finds nothing leaves the current row where it was.
    EXPECT_EQ(set.current(), 2);
}

TEST_P(RowSetTest, writes_only_the_columns_of_the_table_with_money_rounded_and_dates_kept)
{
    ASSERT_TRUE(db().exec("INSERT INTO DepotM (F_Code, F_Flag, F_OperFlag) VALUES ('B1', 1, 1)").ok());
    RowSet lines;
    // The join adds kind, which is not a DepotD column, so applyUpdates must write only the
    // columns that DepotD has.
    ASSERT_TRUE(lines.open(db(), "SELECT d.*, m.F_Flag AS kind FROM DepotD d LEFT JOIN DepotM m ON d.F_Code = m.F_Code WHERE d.F_Code = ?", {"B1"}).ok());
    const int r = lines.append();
    lines.setValue(r, "F_Code", "B1");
    lines.setValue(r, "F_GoodCode", "M1");
    lines.setValue(r, "F_price", 1.234567);
    lines.setValue(r, "F_RQ1", QDate(2024, 5, 6));
    lines.setValue(r, "kind", 99); // not a column of DepotD
    ASSERT_TRUE(lines.applyUpdates(db(), "DepotD").ok());
    // The 1.234567 written above is expected back as 1.2346, rounded to four decimal places.
    EXPECT_NEAR(scalarOf(db(), "SELECT F_price FROM DepotD").toDouble(), 1.2346, 1e-9);
    EXPECT_EQ(dateText(scalarOf(db(), "SELECT F_RQ1 FROM DepotD")), "2024-05-06");
    EXPECT_EQ(scalarOf(db(), "SELECT F_flag FROM DepotD").toInt(), 0) << "an unwritten line flag takes the default 0";
}

TEST_P(RowSetTest, a_statement_failing_inside_the_save_undoes_it_all_and_the_next_save_stores_what_is_shown)
{
    for (const char *code : {"B1", "B2", "B3"})
        ASSERT_TRUE(db().exec("INSERT INTO DepotM (F_Code, F_Flag, F_OperFlag, F_Mem) VALUES (?, 1, 1, 'old')",
                              {QString::fromLatin1(code)})
                        .ok());
    auto bills = [&] {
        QStringList out;
        auto q = db().exec("SELECT F_Code, F_Mem FROM DepotM ORDER BY F_Code");
        while (q->next())
            out << q->value(0).toString() + ":" + q->value(1).toString();
        return out;
    };
    RowSet set;
    ASSERT_TRUE(set.open(db(), "SELECT * FROM DepotM ORDER BY F_Code").ok());
    set.setValue(0, "F_Mem", "changed");
    set.remove(2);
    for (const char *code : {"B4", "B1"}) { // the second new bill takes a number already used
        // appendRow takes field and value pairs and returns the index of the new row.
        const int r = set.appendRow({{"F_Code", QString::fromLatin1(code)}, {"F_Flag", 1}, {"F_OperFlag", 1}});
        set.setValue(r, "F_Mem", "new");
    }

    // The second insert reuses B1, which the table refuses, so the whole save fails after the
    // update, the delete and the B4 insert have already run.
    const auto failed = set.applyUpdates(db(), "DepotM");
    EXPECT_FALSE(failed.ok()) << "the unique bill number refuses the last insert";
    EXPECT_EQ(bills(), QStringList({"B1:old", "B2:old", "B3:old"})) << "the update, delete and first insert are undone";
    // Three loaded rows, one removed and two appended leave four rows; rows 2 and 3 are the new
    // ones.
    ASSERT_EQ(set.count(), 4);
    EXPECT_TRUE(set.isModified(0));
    EXPECT_TRUE(set.isNew(2) && set.isNew(3));
    EXPECT_TRUE(set.value(2, "F_ID").isNull()) << "no key learnt from an insert that was rolled back";
    EXPECT_TRUE(set.hasPendingChanges());

    // Changing only the clashing code is enough: the retry must redo the update, the delete and
    // both inserts.
    set.setValue(3, "F_Code", "B5");
    ASSERT_TRUE(set.applyUpdates(db(), "DepotM").ok());
    EXPECT_EQ(bills(), QStringList({"B1:changed", "B2:old", "B4:new", "B5:new"}));
    EXPECT_FALSE(set.hasPendingChanges());
    // The key learnt for row 3 reads back B5, so each learnt key belongs to the right new row.
    EXPECT_EQ(scalarOf(db(), "SELECT F_Code FROM DepotM WHERE F_ID = ?", {set.value(3, "F_ID")}).toString(), "B5");
}

TEST_P(RowSetTest, rows_are_written_by_the_key_they_were_loaded_with_and_a_keyless_delete_fails)
{
    // A code as the key: a new row keeps its code, an edited code finds its row by the old one.
    RowSet goods;
    ASSERT_TRUE(goods.open(db(), "SELECT * FROM t_goods").ok());
    const int r = goods.appendRow({{"F_code", "M9"}, {"F_name", QStringLiteral("螺母")}});
    // The third argument names F_code as the column that finds each row in the table.
    ASSERT_TRUE(goods.applyUpdates(db(), "t_goods", "F_code").ok());
    EXPECT_EQ(scalarOf(db(), "SELECT F_name FROM t_goods WHERE F_code = 'M9'").toString(), QStringLiteral("螺母"));
    EXPECT_GT(goods.value(r, "F_ID").toLongLong(), 0);
    goods.setValue(r, "F_code", "M10");
    // The row is found by M9, the code it was saved with, and renamed to M10.
    ASSERT_TRUE(goods.applyUpdates(db(), "t_goods", "F_code").ok());
    EXPECT_EQ(scalarOf(db(), "SELECT F_code FROM t_goods").toString(), "M10");
    goods.remove(r);
    ASSERT_TRUE(goods.applyUpdates(db(), "t_goods", "F_code").ok());
    EXPECT_EQ(scalarOf(db(), "SELECT count(*) FROM t_goods").toInt(), 0);

    // Rows read without their key cannot be deleted: the save says so instead of passing.
    RowSet names;
    // The query leaves out F_ID, so these rows have no key, and neither a delete nor an update can
    // find its row; both saves below must fail and leave the table unchanged.
    ASSERT_TRUE(names.open(db(), "SELECT F_name FROM t_code ORDER BY F_ID").ok());
    names.remove(0);
    EXPECT_FALSE(names.applyUpdates(db(), "t_code").ok());
    EXPECT_EQ(stored(), QStringList({"u1", "u2", "u3"}));
    EXPECT_TRUE(names.hasPendingChanges());
    // Cancelling drops the failed delete, so the next save tries only the edit.
    names.cancelUpdates();
    names.setValue(1, "F_name", "x");
    EXPECT_FALSE(names.applyUpdates(db(), "t_code").ok());
    EXPECT_EQ(stored(), QStringList({"u1", "u2", "u3"}));
}

TEST_P(RowSetTest, cancel_after_sorting_and_removing_restores_the_shown_order)
{
    RowSet set;
    ASSERT_TRUE(set.open(db(), "SELECT * FROM t_code ORDER BY F_ID").ok());
    auto names = [&] {
        QStringList out;
        for (int i = 0; i < set.count(); ++i)
            out << set.text(i, "F_name");
        return out;
    };
    // A new row sorted to the top, a removal behind it, the new row removed too.
    set.setValue(set.append(), "F_name", "a0");
    set.sort("F_name", Qt::AscendingOrder);
    ASSERT_EQ(names(), QStringList({"a0", "u1", "u2", "u3"}));
    set.remove(2);
    // After the sort, index 2 is u2; after that removal, index 0 is the new row a0 itself.
    set.remove(0);
    set.cancelUpdates();
    EXPECT_EQ(names(), QStringList({"u1", "u2", "u3"}));

    // Removals, then a sort, then an edit of the sort field: cancel shows the loaded rows in the marker's order.
    set.sort("F_name", Qt::DescendingOrder);
    // The descending order is u3, u2, u1, so this removes u2 and the ascending sort then shows u1,
    // u3.
    set.remove(1);
    set.sort("F_name", Qt::AscendingOrder);
    set.setValue(0, "F_name", "z9");
    // Index 1 holds u3 here; after the cancel, u3 sits at index 2, and the test expects it to stay
    // current.
    set.setCurrent(1);
    set.cancelUpdates();
    EXPECT_EQ(names(), QStringList({"u1", "u2", "u3"}));
    EXPECT_EQ(set.text(set.current(), "F_name"), "u3") << "the current row stays current";

    // Without sorting, several removals come back exactly where they were.
    ASSERT_TRUE(set.open(db(), "SELECT * FROM t_code ORDER BY F_ID").ok());
    set.setValue(set.append(), "F_name", "new");
    set.remove(1);
    // With the new row at index 3, removing 1 (u2), then 2 (the new row), then 0 (u1) leaves only
    // u3; cancel must put u1 and u2 back in place.
    set.remove(2);
    set.remove(0);
    set.cancelUpdates();
    EXPECT_EQ(names(), QStringList({"u1", "u2", "u3"}));
    EXPECT_FALSE(set.hasPendingChanges());
}

TARVIK_ENGINE_TESTS(RowSetTest);

// Runs without a database: setFields declares the columns and appendRow fills them, so only the
// in-memory sort is exercised.
TEST(RowSetSort, text_sorts_in_pinyin_order_without_case_numbers_and_dates_by_value)
{
    RowSet set;
    set.setFields({"F_name", "F_code", "F_amount", "F_date"});
    const struct {
        const char *name, *code;
        double amount;
        QVariant date;
    } rows[] = {
        {"张伟", "b-2", 10, QDate(2024, 3, 5)},   {"李娜", "A-1", 9.5, QVariant()},
        {"王芳", "a-3", -2, QDate(2023, 12, 31)}, {"阿强", "B-1", 100, QDate(2024, 1, 20)},
        {"陈静", "c", 0.25, QDate(2024, 3, 4)},
    };
    for (const auto &r : rows)
        set.appendRow({{"F_name", QString::fromUtf8(r.name)}, {"F_code", QString::fromUtf8(r.code)},
                       {"F_amount", r.amount}, {"F_date", r.date}});
    auto column = [&](const char *field) {
        QStringList out;
        for (int i = 0; i < set.count(); ++i)
            out << set.text(i, QString::fromLatin1(field));
        return out;
    };
    set.sort("F_name", Qt::AscendingOrder);
    EXPECT_EQ(column("F_name"), QStringList({"阿强", "陈静", "李娜", "王芳", "张伟"})) << "a, chen, li, wang, zhang";
    set.sort("F_name", Qt::DescendingOrder);
    EXPECT_EQ(column("F_name").first(), QStringLiteral("张伟"));
    set.sort("F_code", Qt::AscendingOrder);
    // Case is ignored, so A-1 and a-3 stay together ahead of B-1 and b-2.
    EXPECT_EQ(column("F_code"), QStringList({"A-1", "a-3", "B-1", "b-2", "c"})) << "capitals do not come first";
    set.sort("F_amount", Qt::AscendingOrder);
    // Amounts -2, 0.25, 9.5, 10 and 100 put the names in this order.
    EXPECT_EQ(column("F_name"), QStringList({"王芳", "陈静", "李娜", "张伟", "阿强"}));
    set.sort("F_date", Qt::AscendingOrder);
    // The empty date sorts first, then 2023-12-31, 2024-01-20, 2024-03-04 and 2024-03-05.
    EXPECT_EQ(column("F_name"), QStringList({"李娜", "王芳", "阿强", "陈静", "张伟"})) << "no date first, then by day";
}
