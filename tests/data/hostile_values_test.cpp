// Values no engine may be sent (numbers beyond the stored range, NaN, infinities, text with a NUL)
// are refused alike on both engines, at the binding and by the row set, with a message for the user.
#include "data/rowset.h"
#include "data/seed.h"
#include "data/valuerules.h"
#include "support/testdb.h"

#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <cmath>
#include <limits>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// Each test runs against one engine's database. goodsCount counts t_goods rows, to show that a
// refused write stored nothing.
class HostileValuesTest : public EngineTest {
protected:
    int goodsCount() { return scalarOf(db(), "SELECT count(*) FROM t_goods").toInt(); }
};

// A text with a NUL character between two characters, refused as text holding a control character.
const QString kNul = QStringLiteral("钢") + QChar(0) + QStringLiteral("材");

} // namespace

TEST_P(HostileValuesTest, binding_refuses_what_an_engine_cannot_store_alike_and_keeps_the_bounds)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The stored range ends at 99999999999.9999. 1e11 and 99999999999.99999 lie just beyond it and
    // 1e15 far beyond; NaN, the infinities and the NUL text are refused regardless of size.
    const QVariant refused[] = {nan, inf, -inf, 1e15, 1e11, -1e11, 99999999999.99999, QVariant(kNul)};
    for (const QVariant &v : refused) {
        SCOPED_TRACE(v.toString().toStdString());
        // Positional, named and kept-prepared statements alike.
        auto plain = db().exec("INSERT INTO t_goods (F_code, F_price) VALUES ('X', ?)", {v});
        ASSERT_FALSE(plain.ok());
        EXPECT_TRUE(plain.error().detail.isEmpty()) << "a refusal, not a failure of the connection";
        EXPECT_FALSE(plain.message().contains(QStringLiteral("连接")));
        // The named form binds the value through a map instead of a position.
        auto named = db().exec("INSERT INTO t_goods (F_code, F_price) VALUES ('X', :p)", QVariantMap{{"p", v}});
        EXPECT_FALSE(named.ok());
        EXPECT_FALSE(db().insert("INSERT INTO t_goods (F_code, F_price) VALUES ('X', ?)", {v}).ok());
    }
    EXPECT_EQ(goodsCount(), 0);
    // The refusal message quotes the largest storable value, grouped with commas.
    EXPECT_TRUE(db().exec("INSERT INTO t_goods (F_code, F_price) VALUES ('X', ?)", {1e15}).message().contains(
        QStringLiteral("99,999,999,999.9999")));
    EXPECT_TRUE(db().exec("INSERT INTO t_goods (F_code, F_name) VALUES ('X', ?)", {kNul}).message().contains(
        QStringLiteral("控制字符")));

    // The largest values kept come back as typed, to the fourth place, on both engines.
    ASSERT_TRUE(db().exec("INSERT INTO DepotD (F_Code, F_price, F_amount) VALUES ('B', ?, ?)",
                          {99999999999.9999, -99999999999.9999})
                    .ok());
    EXPECT_DOUBLE_EQ(scalarOf(db(), "SELECT F_price FROM DepotD").toDouble(), 99999999999.9999);
    EXPECT_DOUBLE_EQ(scalarOf(db(), "SELECT F_amount FROM DepotD").toDouble(), -99999999999.9999);
    // Tabs and line breaks are text like any other.
    const QString memo = QStringLiteral("第一行\n\t第二行\r\n");
    ASSERT_TRUE(db().exec("INSERT INTO t_goods (F_code, F_Memo1) VALUES ('M', ?)", {memo}).ok());
    EXPECT_EQ(scalarOf(db(), "SELECT F_Memo1 FROM t_goods WHERE F_code = 'M'").toString(), memo);
}

TEST_P(HostileValuesTest, row_set_refuses_values_no_engine_may_be_sent_naming_row_and_field)
{
    // Each case puts one bad value into the second row. caption is the caption the message must
    // name, and says is a phrase it must contain.
    struct Case {
        const char *field;
        QVariant value;
        const char *caption;
        const char *says;
    };
    // Text that spells no number ('nan', 'inf', '-Infinity') is reported as not a valid number.
    // 1e15, as a number or as text, and a NaN double are reported as out of range.
    const Case cases[] = {
        {"F_price", QStringLiteral("nan"), "单价", "不是有效的数字"},
        {"F_price", QStringLiteral("inf"), "单价", "不是有效的数字"},
        {"F_amount", QStringLiteral("-Infinity"), "期初数量", "不是有效的数字"},
        {"F_amount", 1e15, "期初数量", "超出范围"},
        {"F_price", QStringLiteral("1e15"), "单价", "超出范围"},
        {"F_amount", std::numeric_limits<double>::quiet_NaN(), "期初数量", "超出范围"},
        {"F_name", kNul, "原料名称", "控制字符"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        RowSet set;
        // The condition matches no row, giving an empty set with t_goods's fields to append to.
        ASSERT_TRUE(set.open(db(), "SELECT * FROM t_goods WHERE 1 = 0").ok());
        set.setFieldCaption("F_price", "单价");
        set.setFieldCaption("F_amount", "期初数量");
        set.setFieldCaption("F_name", "原料名称");
        // Row 1 is valid, so the message must name row 2, counted from 1, and the whole save must
        // still fail.
        const int first = set.append();
        set.setValue(first, "F_code", "OK1");
        const int row = set.append();
        set.setValue(row, "F_code", "BAD");
        set.setValue(row, c.field, c.value);
        auto r = set.applyUpdates(db(), "t_goods");
        ASSERT_FALSE(r.ok());
        EXPECT_TRUE(r.error().detail.isEmpty());
        EXPECT_TRUE(r.message().startsWith(QStringLiteral("第 2 行"))) << r.message().toStdString();
        EXPECT_TRUE(r.message().contains(QString::fromUtf8(c.says))) << r.message().toStdString();
        EXPECT_TRUE(r.message().contains(QString::fromUtf8(c.caption))) << r.message().toStdString();
        EXPECT_EQ(goodsCount(), 0) << "nothing of the save is stored";
        EXPECT_TRUE(set.isNew(row)) << "the rows stay as shown for a correction";
    }
    // A number typed as text is stored as the number it reads as; a blank one as no value (the default).
    RowSet set;
    ASSERT_TRUE(set.open(db(), "SELECT * FROM t_goods WHERE 1 = 0").ok());
    const int row = set.append();
    set.setValue(row, "F_code", "T");
    set.setValue(row, "F_price", QStringLiteral("12.5"));
    set.setValue(row, "F_amount", QStringLiteral(" "));
    ASSERT_TRUE(set.applyUpdates(db(), "t_goods").ok());
    EXPECT_DOUBLE_EQ(scalarOf(db(), "SELECT F_price FROM t_goods").toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(scalarOf(db(), "SELECT F_amount FROM t_goods").toDouble(), 0.0);
}

TEST_P(HostileValuesTest, row_set_key_must_be_a_column_of_the_table)
{
    for (const char *name : {"a", "b", "c"})
        ASSERT_TRUE(db().exec("INSERT INTO t_code (F_type, F_name) VALUES ('unit', ?)", {QString::fromLatin1(name)}).ok());
    // A field named like a condition: pasted as the key it would delete every row.
    RowSet set;
    // The first column is aliased to text that reads like a condition, so the row set has a field
    // by that name.
    ASSERT_TRUE(set.open(db(), "SELECT F_ID AS \"1=1 OR F_ID\", F_ID, F_name FROM t_code WHERE F_type = 'unit' ORDER BY F_ID")
                    .ok());
    set.remove(0);
    // The key names no column of t_code, so the save is refused and the count stays at 3.
    auto r = set.applyUpdates(db(), "t_code", "1=1 OR F_ID");
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(scalarOf(db(), "SELECT count(*) FROM t_code WHERE F_type = 'unit'").toInt(), 3);
    // A key of the table, in any case, is used by its own name.
    ASSERT_TRUE(set.applyUpdates(db(), "t_code", "f_id").ok());
    EXPECT_EQ(scalarOf(db(), "SELECT count(*) FROM t_code WHERE F_type = 'unit'").toInt(), 2);
}

TEST_P(HostileValuesTest, backup_finds_a_database_whose_name_starts_with_a_dash)
{
    if (!isPg())
        GTEST_SKIP() << "PostgreSQL backups go through pg_dump";
    if (QStandardPaths::findExecutable(QStringLiteral("pg_dump")).isEmpty())
        GTEST_SKIP() << "pg_dump not installed";
    // The name begins with '-' and holds a space, a quote and '='. The test passes only if the
    // tool takes it as the database to dump, not as options.
    const QString name = QStringLiteral("-h10 o'k=1");
    auto admin = Database::open(pgServerUri(), Database::OpenMode::Create);
    ASSERT_TRUE(admin.ok());
    (void)(*admin)->exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\"").arg(name));
    ASSERT_TRUE((*admin)->exec(QStringLiteral("CREATE DATABASE \"%1\"").arg(name)).ok());
    {
        QUrl url(pgServerUri());
        // The server URI with its path replaced names the new database.
        url.setPath(QLatin1Char('/') + name);
        auto odd = Database::open(url.toString(), Database::OpenMode::Create);
        ASSERT_TRUE(odd.ok()) << odd.error().detail.toStdString();
        // Creates the schema so that DepotM exists for the marker row.
        ASSERT_TRUE(initializeDatabase(**odd).ok());
        ASSERT_EQ((*odd)->spec().database, name);
        ASSERT_TRUE((*odd)->exec("INSERT INTO DepotM (F_Code, F_Flag, F_OperFlag) VALUES ('DASH0001', 1, 1)").ok());
        const QString file = testDb().dir().filePath(QStringLiteral("dash.back"));
        auto made = (*odd)->backupTo(file);
        ASSERT_TRUE(made.ok()) << made.error().detail.toStdString();
        QProcess restore;
        // With -a and -t, pg_restore writes only the data of the depotm table; -f - sends it to
        // standard output, where the marker code must appear.
        restore.start(QStringLiteral("pg_restore"),
                      {QStringLiteral("-a"), QStringLiteral("-t"), QStringLiteral("depotm"), QStringLiteral("-f"),
                       QStringLiteral("-"), file});
        // Waits up to 60 seconds for pg_restore to finish.
        restore.waitForFinished(60000);
        EXPECT_TRUE(QString::fromUtf8(restore.readAllStandardOutput()).contains(QStringLiteral("DASH0001")))
            << "the dump is of the database named, not of another one";
    }
    (void)(*admin)->exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name));
}

TARVIK_ENGINE_TESTS(HostileValuesTest);

TEST(TypedNumbers, are_read_strictly_and_held_to_the_stored_range)
{
    struct Case {
        const char *text;
        std::optional<double> value;
    };
    // Accepted: grouping commas, surrounding spaces, a leading '+', and a bare leading or trailing
    // point; full-width digits and point read as ASCII, so '１２．５' is 12.5. Rejected: words for NaN
    // and infinity, hex, a dangling exponent, two points, a lone sign or point, and a trailing
    // sign.
    const Case cases[] = {
        {"12.5", 12.5},     {"-3", -3.0},       {"1,234.5", 1234.5},   {" 7 ", 7.0}, {"1e5", 1e5},
        {".5", 0.5},        {"１２．５", 12.5}, {"nan", std::nullopt}, {"inf", std::nullopt},
        {"-inf", std::nullopt}, {"Infinity", std::nullopt}, {"0x10", std::nullopt}, {"1e", std::nullopt},
        {"", std::nullopt}, {"1.2.3", std::nullopt}, {"5.", 5.0}, {"+8", 8.0}, {"-.5", -0.5},
        {"-", std::nullopt}, {".", std::nullopt}, {"+.", std::nullopt}, {"5-", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const auto v = parseTypedNumber(QString::fromUtf8(c.text));
        ASSERT_EQ(v.has_value(), c.value.has_value());
        if (v) {
            EXPECT_DOUBLE_EQ(*v, *c.value);
        }
    }
    // An exponent too large for a double still parses, to infinity; the range check is left to
    // isStorableNumber.
    EXPECT_TRUE(std::isinf(*parseTypedNumber("1e400")));
    // The bound is ±99999999999.9999, so 1e11 is already outside it.
    EXPECT_TRUE(isStorableNumber(99999999999.9999));
    EXPECT_TRUE(isStorableNumber(-99999999999.9999));
    for (double v : {1e11, 99999999999.99999, 1e15, std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(isStorableNumber(v)) << v;
}

TEST(TypedText, loses_control_characters_keeping_tabs_and_line_breaks_only_where_lines_are)
{
    // NUL, 0x7F, 0x85 and 0x01 are control characters to drop, while tab and CRLF are treated
    // according to the mode.
    const QString pasted = QStringLiteral("A") + QChar(0) + QStringLiteral("B\tC\r\nD") + QChar(0x7F) + QChar(0x85)
                         + QStringLiteral("E\x01");
    const CleanedText multi = cleanTypedText(pasted, true);
    EXPECT_EQ(multi.text, QStringLiteral("AB\tC\r\nDE"));
    EXPECT_TRUE(multi.removed);
    const CleanedText single = cleanTypedText(pasted, false);
    // In one line the tab becomes a space and the CRLF pair a single space, so 'B\tC\r\nD' becomes
    // 'B C D'.
    EXPECT_EQ(single.text, QStringLiteral("AB C DE"));
    EXPECT_TRUE(single.removed);
    const CleanedText lineOnly = cleanTypedText(QStringLiteral("YL0001\r\n"), false);
    EXPECT_EQ(lineOnly.text, QStringLiteral("YL0001 "));
    // changed reports any difference from the input, while removed is set only when characters
    // were dropped outright.
    EXPECT_TRUE(lineOnly.changed);
    EXPECT_FALSE(lineOnly.removed) << "a line break pasted into one line is no loss worth a message";
    EXPECT_FALSE(cleanTypedText(QStringLiteral("中文 O'Brien"), false).changed);
    EXPECT_FALSE(isStorableText(QStringLiteral("a") + QChar(0)));
    // A lone high surrogate is not storable, while a surrogate pair such as the emoji is storable,
    // with tab and line feed.
    EXPECT_FALSE(isStorableText(QString(QChar(0xD800))));
    EXPECT_TRUE(isStorableText(QStringLiteral("😀 \t\n")));
}
