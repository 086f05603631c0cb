/*
 * Tests the data module against each database engine the parametrised fixture provides, and then
 * tests its static helpers with no database at all. The fixture seeds goods and bills with raw SQL
 * through db(). Each test then calls one dm() method and checks either the value it returns or the
 * messages that ScriptedPrompts recorded. Tests that need a known day pin the clock with
 * setFixedNow before calling the code under test. The tests at the end change global
 * systemOptions() and reset them before returning, so later tests still see the defaults.
 */
#include "data/dmdata.h"
#include "data/rowset.h"
#include "data/session.h"
#include "support/scriptedprompts.h"
#include "support/testdb.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// Seeding helpers shared by the parametrised tests. Because they write through db(), the rows land
// in whichever engine the current parameter selects.
class DataModuleTest : public EngineTest {
protected:
    // Inserts one raw-material row whose name is the code plus a fixed suffix, and stores
    // `stopped` in F_flag. An ASSERT failure here only returns from this helper, but gtest still
    // marks the test as failed.
    void addGood(const QString &code, double opening, bool stopped = false, double price = 0)
    {
        ASSERT_TRUE(db().exec("INSERT INTO t_goods (F_code, F_name, F_amount, F_flag, F_price) VALUES (?, ?, ?, ?, ?)",
                              {code, code + "名", opening, stopped, price}).ok());
    }
    // Inserts a bill header and then one detail line for each (code, quantity) pair. F_OperFlag is
    // +1 for a positive kind and -1 otherwise, so kind 0 would also get -1. Every line on the bill
    // gets the same `price`.
    void addBill(const QString &number, int kind, std::initializer_list<std::pair<QString, double>> lines,
                 double price = 0)
    {
        ASSERT_TRUE(db().exec("INSERT INTO DepotM (F_Code, F_Flag, F_OperFlag) VALUES (?, ?, ?)",
                              {number, kind, kind > 0 ? 1 : -1}).ok());
        for (const auto &[code, qty] : lines)
            ASSERT_TRUE(db().exec("INSERT INTO DepotD (F_Code, F_GoodCode, F_amount, F_price) VALUES (?, ?, ?, ?)",
                                  {number, code, qty, price}).ok());
    }
};

} // namespace

// Reading no row, or reading NULL, must give an empty or zero result without showing anything. A
// bad statement must give the same empty result and also show an error message.
TEST_P(DataModuleTest, query_helpers_read_first_value_and_report_failures)
{
    ScriptedPrompts p;
    // Before the INSERT below, DepotM is empty, so both queries return no row at all.
    EXPECT_EQ(dm().QueryText("SELECT F_Name FROM OperList WHERE F_Code = ?", {"nobody"}), QString());
    EXPECT_EQ(dm().QueryText("SELECT F_Mem FROM DepotM"), QString());
    ASSERT_TRUE(db().exec("INSERT INTO DepotM (F_Code, F_Flag, F_OperFlag) VALUES ('A', 1, 1)").ok());
    EXPECT_EQ(dm().QueryText("SELECT F_Mem FROM DepotM"), QString()) << "null reads as empty text";
    EXPECT_EQ(dm().QueryInt("SELECT F_Flag FROM DepotM"), 1);
    EXPECT_EQ(dm().QueryFloat("SELECT F_amount FROM DepotM WHERE F_Code = 'none'"), 0.0);
    // None of the quiet cases above may show a message.
    EXPECT_TRUE(p.shown.isEmpty());

    EXPECT_EQ(dm().QueryText("SELECT no_such_column FROM DepotM"), QString());
    EXPECT_FALSE(dm().ExecSql("UPDATE no_such_table SET x = 1"));
    // Each failing call shows its own error, so two failures give at least two messages. The
    // ASSERT also guards the index shown[1] used below.
    ASSERT_GE(p.shown.size(), 2);
    EXPECT_EQ(p.shown[0].text, QStringLiteral("操作失败，请检查数据连接... "));
    EXPECT_EQ(p.shown[0].kind, MsgError);
    EXPECT_FALSE(p.shown[0].detail.isEmpty()) << "the driver's text goes under 详细信息";
    EXPECT_EQ(p.shown[1].text, QStringLiteral("操作失败，请检查数据连接... "));
}

TEST_P(DataModuleTest, fill_combo_items_skips_blank_entries_and_keeps_order_and_duplicates)
{
    // The five names include an empty name, a name of spaces only, and a repeat of the first name.
    for (const char *name : {"张三", "  ", "李四", "", "张三"})
        ASSERT_TRUE(db().exec("INSERT INTO t_code (F_type, F_name) VALUES ('empname', ?)", {QString::fromUtf8(name)}).ok());
    QComboBox box;
    box.setEditable(true);
    box.setEditText("王五");
    // Ordering by F_ID gives back the insertion order, so the expected item order can be
    // predicted.
    ASSERT_TRUE(dm().FillComboItems("SELECT F_name FROM t_code WHERE F_type = ? ORDER BY F_ID", {"empname"}, &box));
    // Both blank entries are dropped, so five rows give three items, and the repeated name is
    // kept.
    ASSERT_EQ(box.count(), 3);
    EXPECT_EQ(box.itemText(0), QStringLiteral("张三"));
    EXPECT_EQ(box.itemText(1), QStringLiteral("李四"));
    EXPECT_EQ(box.itemText(2), QStringLiteral("张三"));
    // The typed text is not one of the items, yet refilling the list must not replace it.
    EXPECT_EQ(box.currentText(), QStringLiteral("王五")) << "typed text survives the refill";
}

TEST_P(DataModuleTest, the_first_down_arrow_after_a_refill_goes_to_the_entry_after_the_text)
{
    for (const char *name : {"张三", "李四", "王五"})
        ASSERT_TRUE(db().exec("INSERT INTO t_code (F_type, F_name) VALUES ('empname', ?)", {QString::fromUtf8(name)}).ok());
    // An empty text or an unknown text moves to the first item on Down. A text that matches an
    // item moves to the item after it, so "李四" moves to "王五".
    const struct {
        const char *text;
        const char *afterDown;
    } cases[] = {{"", "张三"}, {"李四", "王五"}, {"赵六", "张三"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        QComboBox box;
        box.setEditable(true);
        box.setEditText(QString::fromUtf8(c.text));
        ASSERT_TRUE(dm().FillComboItems("SELECT F_name FROM t_code WHERE F_type = ? ORDER BY F_ID", {"empname"}, &box));
        EXPECT_EQ(box.currentText(), QString::fromUtf8(c.text));
        // This simulates a real key event, so it exercises how the combo box moves its current
        // index.
        QTest::keyClick(&box, Qt::Key_Down);
        EXPECT_EQ(box.currentText(), QString::fromUtf8(c.afterDown));
    }
}

TEST_P(DataModuleTest, next_serial_number_follows_the_largest_number)
{
    // The day stamp in each generated number comes from this fixed clock, which keeps the expected
    // strings stable.
    setFixedNow(QDateTime(QDate(2024, 1, 1), QTime(9, 0)));
    // MAX works on the stored text over codes that match both the prefix pattern and the bill
    // kind. Because the suffix has a fixed width, the largest text is also the largest number.
    const QString sql = "SELECT MAX(F_Code) FROM DepotM WHERE F_Code LIKE ? AND F_Flag = ?";
    // With no matching bill, MAX finds nothing, so the counter starts at 1, padded to the width of
    // 3.
    auto first = dm().NextSerialNumber(sql, {"CJD20240101%", 1}, "CJD", 3);
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(*first, QStringLiteral("CJD20240101001"));
    addBill("CJD20240101009", 1, {});
    // 009 + 1 gives 010, so the zero padding is kept.
    EXPECT_EQ(dm().NextSerialNumber(sql, {"CJD20240101%", 1}, "CJD", 3).value(), QStringLiteral("CJD20240101010"));
    addBill("CJD20240101099", 1, {});
    // 099 + 1 gives 100, using the full width.
    EXPECT_EQ(dm().NextSerialNumber(sql, {"CJD20240101%", 1}, "CJD", 3).value(), QStringLiteral("CJD20240101100"));
    // Another kind keeps its own sequence.
    EXPECT_EQ(dm().NextSerialNumber(sql, {"CCD20240101%", -1}, "CCD", 3).value(), QStringLiteral("CCD20240101001"));
    // The thousandth bill of a day is refused instead of wrapping to "000".
    addBill("CJD20240101999", 1, {});
    // After 999, a further number would need four digits, so the result carries an error message
    // instead of a value.
    auto full = dm().NextSerialNumber(sql, {"CJD20240101%", 1}, "CJD", 3);
    ASSERT_FALSE(full.ok());
    EXPECT_EQ(full.message(), QStringLiteral("今日此类单据已达999张，无法再新增！"));
}

TEST_P(DataModuleTest, stock_is_opening_plus_signed_lines_of_every_bill)
{
    // M1 opens at 10. M2 opens at 50 but is stopped.
    addGood("M1", 10);
    addGood("M2", 50, /*stopped=*/true);
    addBill("CJD1", 1, {{"M1", 5}, {"M2", 3}});
    addBill("CCD1", -1, {{"M1", 2}, {"M1", 1}});
    addBill("LCD1", -2, {{"M1", 4}});
    addBill("LTD1", 2, {{"M1", 1.5}});
    // Kinds 1 and 2 add to raw stock and kinds -1 and -2 subtract from it. Kind 3 is ignored for
    // raw materials.
    addBill("PJD1", 3, {{"M1", 100}}); // product bills never count for a raw material
    // CJD1 still counts after it is checked, so the stock does not depend on F_CheckFlag.
    ASSERT_TRUE(db().exec("UPDATE DepotM SET F_CheckFlag = true WHERE F_Code = 'CJD1'").ok());

    // 10 + 5 - (2 + 1) - 4 + 1.5 = 9.5.
    EXPECT_DOUBLE_EQ(dm().GetStockAmount("M1", "", StockRaw).value(), 10 + 5 - 3 - 4 + 1.5);
    // Passing CCD1 leaves that bill's lines out, which removes its -3 and gives 12.5.
    EXPECT_DOUBLE_EQ(dm().GetStockAmount("M1", "CCD1", StockRaw).value(), 10 + 5 - 4 + 1.5);
    // A stopped item counts no opening amount but still its lines.
    EXPECT_DOUBLE_EQ(dm().GetStockAmount("M2", "", StockRaw).value(), 3);
    // A code with no row gives 0 rather than an error.
    EXPECT_DOUBLE_EQ(dm().GetStockAmount("NONE", "", StockRaw).value(), 0);

    // Products live in their own table. For a product, kinds 3 and 5 add to stock and kinds -3 and
    // -5 subtract from it.
    ASSERT_TRUE(db().exec("INSERT INTO Product (F_code, F_name, F_amount, F_flag) VALUES ('P1', '成品', 7, false)").ok());
    addBill("PJD2", 3, {{"P1", 3}});
    addBill("XSD1", -5, {{"P1", 4}});
    addBill("XTD1", 5, {{"P1", 1}});
    addBill("PCD1", -3, {{"P1", 2}});
    // 7 + 3 - 4 + 1 - 2 = 5.
    EXPECT_DOUBLE_EQ(dm().GetStockAmount("P1", "", StockProduct).value(), 7 + 3 - 4 + 1 - 2);
}

TEST_P(DataModuleTest, last_price_takes_newest_line_of_kind_on_another_bill_else_master)
{
    addGood("M1", 0, false, 9.5);
    // With no bill lines yet, the result falls back to the price on the master row.
    EXPECT_DOUBLE_EQ(dm().LastGoodPrice("M1", "", 1).value(), 9.5);
    addBill("CJD1", 1, {{"M1", 1}}, 11);
    addBill("CJD2", 1, {{"M1", 1}}, 12.25);
    addBill("CCD1", -1, {{"M1", 1}}, 99);
    // CJD2 was entered after CJD1, so its price is the one returned.
    EXPECT_DOUBLE_EQ(dm().LastGoodPrice("M1", "", 1).value(), 12.25);
    // Leaving CJD2 out gives the price from CJD1.
    EXPECT_DOUBLE_EQ(dm().LastGoodPrice("M1", "CJD2", 1).value(), 11);
    // The kind limits the search, so a kind -1 line is found even though its price is far above
    // the others.
    EXPECT_DOUBLE_EQ(dm().LastGoodPrice("M1", "", -1).value(), 99);
    EXPECT_DOUBLE_EQ(dm().LastGoodPrice("M1", "", 2).value(), 9.5) << "a kind it never appeared in";
    // An unknown code has neither lines nor a master row, so the result is 0.
    EXPECT_DOUBLE_EQ(dm().LastGoodPrice("NONE", "", 1).value(), 0);
    ASSERT_TRUE(db().exec("INSERT INTO Product (F_code, F_price) VALUES ('P1', 30)").ok());
    // The product variant reads the Product table in the same way.
    EXPECT_DOUBLE_EQ(dm().LastProductPrice("P1", "", 3).value(), 30);
}

TEST_P(DataModuleTest, has_permission_reads_the_role_of_the_login)
{
    // HasPermission looks up the role code of the current login, paired with the permission code,
    // in PartLimit.
    loginContext().PartCode = "R1";
    EXPECT_FALSE(dm().HasPermission("303"));
    // R2 is given 304, but the login's role is R1, so 304 must stay denied.
    ASSERT_TRUE(db().exec("INSERT INTO PartLimit (F_PartCode, F_LmtCode) VALUES ('R1', '303'), ('R2', '304')").ok());
    EXPECT_TRUE(dm().HasPermission("303"));
    EXPECT_FALSE(dm().HasPermission("304"));
    // A role code that contains a quote mark must simply find no row, rather than fail or match
    // R1.
    loginContext().PartCode = "R'1";
    EXPECT_FALSE(dm().HasPermission("303"));
}

TEST_P(DataModuleTest, open_query_fills_a_rowset_with_case_insensitive_fields)
{
    addGood("M1", 1);
    RowSet set;
    ASSERT_TRUE(dm().OpenQuery("SELECT F_code, F_name FROM t_goods", {}, set));
    ASSERT_EQ(set.count(), 1);
    EXPECT_EQ(set.text(0, "f_CODE"), QStringLiteral("M1"));
    EXPECT_EQ(set.text(0, "F_Name"), QStringLiteral("M1名"));
}

TEST_P(DataModuleTest, auto_backup_makes_one_checked_copy_a_day)
{
    // The PostgreSQL backup depends on the external pg_dump tool, so the test is skipped when that
    // tool is absent.
    if (isPg() && QStandardPaths::findExecutable("pg_dump").isEmpty())
        GTEST_SKIP() << "pg_dump not installed";
    ScriptedPrompts p;
    // The fixed day determines the backup file name checked below.
    setFixedNow(QDateTime(QDate(2026, 12, 9), QTime(8, 0)));
    const QString folder = testDb().dir().filePath("备份/每日");
    ASSERT_TRUE(db().exec("UPDATE SysInfo SET F_BakPath = ?", {folder}).ok());
    // This answers the question about creating the missing folder.
    p.answerMessages({MsgOk}); // create the folder
    dm().AutoBackup();
    ASSERT_EQ(p.shown.size(), 1);
    EXPECT_EQ(p.shown[0].text, "当前目录" + folder + " 不存在，是否创建！");
    const QString file = QDir(folder).filePath("dp20261209.back");
    ASSERT_TRUE(QFileInfo::exists(file));
    // Only on SQLite is the copy a database file, which is reopened here and must pass its
    // integrity check.
    if (!isPg()) {
        auto copy = Database::open(file);
        ASSERT_TRUE(copy.ok()) << copy.error().detail.toStdString();
        EXPECT_EQ((*copy)->integrityCheck().value(), QStringLiteral("ok"));
    }
    // A second run on the same day must neither rewrite the file nor ask anything again, even
    // though data changed in between.
    const QDateTime stamp = QFileInfo(file).lastModified();
    addGood("LATER", 1);
    dm().AutoBackup();
    EXPECT_EQ(QFileInfo(file).lastModified(), stamp) << "a second start the same day keeps the first copy";
    EXPECT_EQ(p.shown.size(), 1);
}

TEST_P(DataModuleTest, auto_backup_with_empty_folder_asks_then_reports_failure)
{
    // With no backup folder configured, the question names an empty path.
    ScriptedPrompts p;
    // When the user accepts, creating the folder fails and an error follows.
    p.answerMessages({MsgOk});
    dm().AutoBackup();
    ASSERT_EQ(p.shown.size(), 2);
    EXPECT_EQ(p.shown[0].text, QStringLiteral("当前目录 不存在，是否创建！"));
    EXPECT_EQ(p.shown[1].text, QStringLiteral("目录 创建失败,请检测路径是否合法!"));
    EXPECT_EQ(p.shown[1].kind, MsgError);
    p.clear();
    // When the user cancels, only the question is shown.
    p.answerMessages({MsgCancel});
    dm().AutoBackup();
    EXPECT_EQ(p.shown.size(), 1);
}

TEST_P(DataModuleTest, compaction_keeps_the_data_and_frees_the_disk)
{
    addGood("M1", 3);
    // Pages to give back: a few thousand lines written and deleted again.
    ASSERT_TRUE(db().exec("INSERT INTO DepotM (F_Code, F_Flag, F_OperFlag) VALUES ('TMP', 1, 1)").ok());
    // Writes 2000 rows of 200 characters each and then deletes them all, leaving free pages to
    // give back.
    for (int i = 0; i < 2000; ++i)
        ASSERT_TRUE(db().exec("INSERT INTO DepotD (F_Code, F_GoodCode, F_GoodName, F_amount) VALUES ('TMP', 'M1', ?, 1)",
                              {QString(200, QChar(0x6599))}).ok());
    ASSERT_TRUE(db().exec("DELETE FROM DepotD").ok());
    // After compaction, the surviving row must still be readable.
    EXPECT_TRUE(dm().CompactDatabase());
    EXPECT_EQ(dm().QueryText("SELECT F_code FROM t_goods"), QStringLiteral("M1"));
    if (db().isSqlite()) {
        const QString file = db().spec().path;
        // On SQLite, the file must shrink below 1 MiB.
        EXPECT_LT(QFileInfo(file).size(), 1024 * 1024);
        EXPECT_EQ(QFileInfo(file + QStringLiteral("-wal")).size(), 0) << "the WAL keeps no copy of the old pages";
    }
}

// Registers this fixture's TEST_P cases with the engine parameters.
TARVIK_ENGINE_TESTS(DataModuleTest);

// ---------------------------------------------------------------- pure operations

TEST(BackupPolicy, runs_only_on_the_days_the_policy_names)
{
    // Policy 0 never runs and policy 1 runs daily. Policy 2 runs on Mondays only and policy 3 on
    // the first day of a month. Values outside these, such as 7 and -1, never run.
    const QDate monday(2026, 12, 7), tuesday(2026, 12, 8), first(2026, 12, 1);
    struct Case {
        int policy;
        QDate day;
        bool due;
    } cases[] = {{0, monday, false}, {1, tuesday, true}, {2, monday, true}, {2, tuesday, false},
                 {3, first, true},   {3, monday, false}, {7, first, false}, {-1, monday, false}};
    for (const auto &c : cases)
        EXPECT_EQ(TdmData::BackupDue(c.policy, c.day), c.due) << c.policy << " " << c.day.toString().toStdString();
    // The name joins the folder with "dp", the day as digits and the extension ".back".
    EXPECT_TRUE(TdmData::BackupFileName("/b", QDate(2026, 12, 9)).endsWith("/b/dp20261209.back"));
}

TEST(DisplayFormats, follow_the_decimal_options)
{
    // For n decimals, the amount picture is "0." followed by n '#'. The money picture is ",0."
    // followed by up to two '0' and then '#' for the rest, so 4 decimals gives ",0.00##".
    struct Case {
        int decimals;
        const char *amount;
        const char *money;
    } cases[] = {{0, "0.", ",0."}, {1, "0.#", ",0.0"}, {2, "0.##", ",0.00"}, {4, "0.####", ",0.00##"}};
    for (const auto &c : cases) {
        EXPECT_EQ(amountFormatFor(c.decimals), QString::fromUtf8(c.amount));
        EXPECT_EQ(moneyFormatFor(c.decimals), QString::fromUtf8(c.money));
    }
    // BuildDisplayFormats derives the amount format from AmountDecimals, and the price and total
    // formats from the money rule.
    systemOptions().AmountDecimals = 3;
    systemOptions().PriceDecimals = 4;
    systemOptions().TotalDecimals = 2;
    TdmData dm(nullptr);
    dm.BuildDisplayFormats();
    EXPECT_EQ(systemOptions().AmountFormat, QStringLiteral("0.###"));
    EXPECT_EQ(systemOptions().PriceFormat, QStringLiteral(",0.00##"));
    EXPECT_EQ(systemOptions().TotalFormat, QStringLiteral(",0.00"));
    // Restores the global options so later tests see the defaults.
    systemOptions() = SystemOptions{};
}

// Each GBK byte becomes two hex digits, and each digit is preceded by a filler, with one filler
// added at the end. One byte therefore gives 5 characters, and the empty password gives 1.
TEST(Passwords, scramble_round_trips_and_has_4n_plus_1_characters)
{
    const QString printable = QStringLiteral(
        " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~");
    const QString samples[] = {QString(), QStringLiteral("a"), QStringLiteral("Secret123"), printable,
                               QStringLiteral("口令密码"), QStringLiteral("混合Mix码9")};
    for (const QString &plain : samples) {
        const QString stored = TdmData::ScramblePassword(plain);
        EXPECT_EQ(stored.size(), 4 * toGbk(plain).size() + 1) << plain.toStdString();
        EXPECT_EQ(TdmData::UnscramblePassword(stored), plain) << plain.toStdString();
    }
    // Every filler comes from the first 93 keyboard characters; never "~".
    const QString many = TdmData::ScramblePassword(QString(200, QLatin1Char('x')));
    // Fillers sit at the even indices.
    for (int i = 0; i < many.size(); i += 2)
        EXPECT_NE(many[i], QLatin1Char('~'));
    // The same password scrambles differently each time.
    EXPECT_NE(TdmData::ScramblePassword("abcdef"), TdmData::ScramblePassword("abcdef"));
    // A stored empty text and a single filler both unscramble to the empty password.
    EXPECT_EQ(TdmData::UnscramblePassword(QString()), QString());
    EXPECT_EQ(TdmData::UnscramblePassword(QStringLiteral("q")), QString());
}

TEST(Passwords, stored_form_matches_the_documented_layout)
{
    // "AB" is 41 42 in GBK; hex "4142", reversed "2414", each digit after one filler, one filler at the end.
    const QString stored = TdmData::ScramblePassword("AB");
    ASSERT_EQ(stored.size(), 9);
    // The digits sit at the odd indices.
    const QChar digits[] = {stored[1], stored[3], stored[5], stored[7]};
    EXPECT_EQ(QString(digits, 4), QStringLiteral("2414"));
    // Chinese goes through GBK, not UTF-8: "中" is D6 D0, so the digits read "0D6D".
    const QString zhong = TdmData::ScramblePassword(QStringLiteral("中"));
    ASSERT_EQ(zhong.size(), 9);
    const QChar zhongDigits[] = {zhong[1], zhong[3], zhong[5], zhong[7]};
    EXPECT_EQ(QString(zhongDigits, 4), QStringLiteral("0D6D"));
    // With 'x' as every filler, "0D6D" reversed gives "D6D0", which is "中" in GBK.
    EXPECT_EQ(TdmData::UnscramblePassword(QStringLiteral("x0xDx6xDx")), QStringLiteral("中"));
    // Lower-case and other characters in digit places count as 0.
    EXPECT_EQ(TdmData::UnscramblePassword("x1x4x"), QStringLiteral("A"));
    // 'a' counts as 0, so "04" reversed gives 0x40, which is '@'.
    EXPECT_EQ(TdmData::UnscramblePassword("xax4x"), QStringLiteral("@"));
}
