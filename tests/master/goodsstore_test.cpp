/*
 * Tests GoodsStore, the data layer used by the material editor and list. It covers automatic code
 * generation, code checks, saving new and changed materials, the search and chooser SQL, and batch
 * category changes. Records are built by helpers and saved through saveNew, and generated
 * statements are run through RowSet to compare the codes returned. Code changes are checked
 * against the BOM table ProductDetail and the bill tables DepotM and DepotD, including the
 * rollback when a bill update fails.
 */
#include "master/goodsstore.h"

#include "data/rowset.h"
#include "data/session.h"
#include "master/categorytree.h"
#include "support/testdb.h"
#include "printers.h"

using namespace tarvik;
using namespace tarvik::test;

namespace {

class GoodsStoreTest : public EngineTest {
protected:
    // Builds a material with a unit, a price of 4.5 and a default category path; the id is left
    // unset for saveNew.
    GoodsRecord material(const QString &code, const QString &name = "圆钢", const QString &type = "\\\\钢材")
    {
        GoodsRecord g;
        g.code = code;
        g.name = name;
        g.type = type;
        g.unit = "公斤";
        g.price = 4.5;
        return g;
    }
    // Saves as a new material with the automatic-code option off and returns the new row id, or 0
    // when the save fails.
    qint64 save(const GoodsRecord &g)
    {
        auto r = GoodsStore(db()).saveNew(g, false);
        EXPECT_TRUE(r.ok()) << r.message().toStdString() << " " << r.error().detail.toStdString();
        return r.valueOr(0);
    }
    QStringList found(const GoodsSearch &search)
    {
        SqlStatement s = GoodsStore(db()).searchStatement(search);
        return codesOf(s);
    }
    // Runs a statement with its bound parameters and returns the codes in the statement's own
    // order.
    QStringList codesOf(const SqlStatement &s)
    {
        RowSet rows;
        auto r = rows.open(db(), s.sql, s.params);
        EXPECT_TRUE(r.ok()) << r.error().detail.toStdString();
        QStringList out;
        for (int i = 0; i < rows.count(); ++i)
            out << rows.text(i, "F_code");
        return out;
    }
    // Inserts a bill header of the given kind, with operation flag 1 for positive kinds and -1
    // otherwise. It adds one line for the material that carries an outdated name and the given
    // line flag.
    void addBill(const QString &number, int kind, const QString &goodCode, int lineFlag = 0)
    {
        ASSERT_TRUE(db().exec("INSERT INTO DepotM (F_Code, F_Flag, F_OperFlag) VALUES (?, ?, ?)", {number, kind, kind > 0 ? 1 : -1}).ok());
        ASSERT_TRUE(db().exec("INSERT INTO DepotD (F_Code, F_GoodCode, F_GoodName, F_amount, F_flag) VALUES (?, ?, '旧名', 1, ?)",
                              {number, goodCode, lineFlag}).ok());
    }
};

} // namespace

TEST_P(GoodsStoreTest, automatic_code_follows_the_last_inserted_code)
{
    struct Case {
        const char *last;
        const char *next;
    } cases[] = {{"GL0012", "GL0013"}, {"0009", "0010"}, {"A9999", "A0000"}, {"GL12", "0001"}, {"1234", "1235"},
                 {"abc", "0001"},      {"GL00X1", "0001"}, {"", "0001"}};
    // The next code increments the last four digits and keeps any prefix, and 9999 wraps to 0000.
    // A code whose last four characters are not all digits restarts at 0001, and so do shorter and
    // empty codes.
    for (const Case &c : cases)
        EXPECT_EQ(GoodsStore::codeAfter(QString::fromLatin1(c.last)), QString::fromLatin1(c.next)) << c.last;

    GoodsStore store(db());
    EXPECT_EQ(*store.nextCode(), "0001") << "empty table";
    save(material("GL0100"));
    save(material("GL0012"));
    // GL0012 was inserted after GL0100, so the next code is derived from it even though GL0100 is
    // larger.
    EXPECT_EQ(*store.nextCode(), "GL0013") << "the most recently inserted, not the largest";
}

TEST_P(GoodsStoreTest, checks_refuse_empty_and_duplicate_codes_in_both_modes)
{
    GoodsStore store(db());
    const qint64 first = save(material("GL0001"));
    const qint64 second = save(material("GL0002"));

    // checkCode takes the record, whether it is new, and whether automatic codes are on; an empty
    // result means the code passes. A blank code counts as empty.
    GoodsRecord fresh = material("  ");
    EXPECT_EQ(*store.checkCode(fresh, true, false), kMsgGoodsCodeEmpty);
    fresh.code = "GL000A";
    EXPECT_EQ(*store.checkCode(fresh, true, true), kMsgGoodsAutoCodeDigits);
    // The digit rule applies only when automatic codes are on.
    EXPECT_EQ(*store.checkCode(fresh, true, false), QString());
    // The code is trimmed before the duplicate lookup, so the padded GL0001 clashes.
    fresh.code = " GL0001 ";
    EXPECT_EQ(*store.checkCode(fresh, true, false), kMsgGoodsCodeDuplicate);
    // saveNew refuses the same record and returns the same message as checkCode.
    auto refused = store.saveNew(fresh, false);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.message(), kMsgGoodsCodeDuplicate);

    GoodsRecord changed = material("GL0001");
    // In change mode the record's own id is left out of the lookup, so only another material's
    // code clashes.
    changed.id = second;
    EXPECT_EQ(*store.checkCode(changed, false, false), kMsgGoodsCodeDuplicate) << "another material's code";
    EXPECT_FALSE(store.saveChange(changed, "GL0002").ok());
    changed.id = first;
    EXPECT_EQ(*store.checkCode(changed, false, false), QString()) << "its own code";
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM t_goods").toInt(), 2);
}

TEST_P(GoodsStoreTest, codes_are_one_without_case_in_checks_searches_list_order_and_the_database)
{
    GoodsStore store(db());
    const qint64 first = save(material("YL0001"));
    for (const char *c : {"A%1", "A_1", "AB1", "b2", "B1"})
        save(material(QString::fromLatin1(c)));

    // Checks ignore letter case, and so does the database's unique index, so the lower-case
    // spelling cannot be stored either way.
    GoodsRecord typed = material("yl0001");
    EXPECT_EQ(*store.checkCode(typed, true, false), kMsgGoodsCodeDuplicate);
    EXPECT_FALSE(store.saveNew(typed, false).ok());
    typed.id = first;
    EXPECT_EQ(*store.checkCode(typed, false, false), QString()) << "its own code in other letters";
    // Even a writer that skips the check cannot store it: the unique index has no case either.
    EXPECT_FALSE(db().exec("INSERT INTO t_goods (F_code, F_name) VALUES ('yL0001', 'x')").ok());

    // Prefix search ignores case and treats % and _ as plain characters, so "a%" finds only A%1
    // and "A_" only A_1. Results are ordered without case, which puts B1 before b2. A prefix
    // longer than every code finds nothing.
    struct Case {
        const char *prefix;
        QStringList expected; // in code order without case
    } cases[] = {
        {"a", {"A%1", "A_1", "AB1"}}, {"a%", {"A%1"}}, {"A_", {"A_1"}}, {"ab", {"AB1"}},
        {"b", {"B1", "b2"}},          {"YL", {"YL0001"}}, {"yl0001", {"YL0001"}}, {"yl00011", {}},
    };
    for (const Case &c : cases) {
        GoodsSearch s{GoodsByCode, QString::fromLatin1(c.prefix), QString(), false};
        EXPECT_EQ(found(s), c.expected) << c.prefix;
        // The chooser statement's first filter follows the same prefix rules.
        EXPECT_EQ(codesOf(store.chooserStatement({QString::fromLatin1(c.prefix), "", "", ""})), c.expected) << c.prefix;
    }
}

TEST_P(GoodsStoreTest, new_material_stores_every_field_and_the_automatic_code_option)
{
    // The quote, percent sign and backslash in the name and the spaces in the memo must survive
    // the round trip unchanged.
    GoodsRecord g = material("GL0001", "螺栓 M8 'A' 100%\\");
    g.pycode = "LS";
    g.memo = "  备注保留空格 ";
    g.stopped = true;
    g.zf[2] = "字符三";
    g.sz[1] = 2.5;
    g.rq[0] = QDate(2024, 3, 1);
    // The true argument also stores the automatic-code option, both in memory and in SysInfo.F_b2.
    ASSERT_TRUE(GoodsStore(db()).saveNew(g, true).ok());
    EXPECT_TRUE(systemOptions().AutoItemCode);
    EXPECT_TRUE(scalarOf(db(), "SELECT F_b2 FROM SysInfo").toBool());

    RowSet rows;
    ASSERT_TRUE(rows.open(db(), "SELECT * FROM t_goods").ok());
    GoodsRecord back = GoodsRecord::fromRow(rows, 0);
    EXPECT_EQ(back.name, "螺栓 M8 'A' 100%\\");
    EXPECT_EQ(back.memo, "  备注保留空格 ");
    EXPECT_TRUE(back.stopped);
    EXPECT_EQ(back.zf[2], "字符三");
    EXPECT_DOUBLE_EQ(back.sz[1], 2.5);
    EXPECT_EQ(back.rq[0], QDate(2024, 3, 1));
    EXPECT_FALSE(back.rq[1].isValid()) << "no date comes back as none";
    // An unset date is written to the column as this fixed date, and fromRow reads it back as no
    // date.
    EXPECT_EQ(dateText(rows.value(0, "F_RQ2")), "1900-08-14");
}

TEST_P(GoodsStoreTest, search_filters_by_query_type_category_and_stopped_with_literal_text)
{
    auto add = [&](const char *code, const char *name, const char *type, bool stopped, const char *address = "",
                   const char *memo = "", const char *zf3 = "") {
        GoodsRecord g = material(QString::fromUtf8(code), QString::fromUtf8(name), QString::fromUtf8(type));
        // The pinyin code is the lower-cased code; an empty search text matches every row.
        g.pycode = QString::fromUtf8(code).toLower();
        g.address = QString::fromUtf8(address);
        g.memo = QString::fromUtf8(memo);
        g.zf[2] = QString::fromUtf8(zf3);
        g.stopped = stopped;
        save(g);
    };
    add("GL01", "圆钢 50%", "\\\\钢材\\圆钢", false, "鞍山", "含 'quote'", "x");
    add("GL02", "圆钢_细", "\\\\钢材", false, "唐山", "", "批次\\1");
    add("XL01", "钢丝", "\\\\钢材料", false);
    add("GL03", "停用钢", "\\\\钢材", true);

    struct Case {
        int type;
        const char *text;
        const char *path;
        bool stopped;
        QStringList expected;
    } cases[] = {
        {GoodsByPYcode, "", "", false, {"GL01", "GL02", "XL01"}},
        {GoodsByPYcode, "", "", true, {"GL01", "GL02", "GL03", "XL01"}},
        {GoodsByCode, "gl", "", false, {"GL01", "GL02"}},        // prefix, without regard to case
        {GoodsByCode, "L0", "", false, {}},                      // prefix only
        {GoodsByName, "50%", "", false, {"GL01"}},               // % is a letter here
        {GoodsByName, "_", "", false, {"GL02"}},
        {GoodsBySpec, "x", "", false, {}},
        {GoodsByAddress, "唐", "", false, {"GL02"}},
        {GoodsByMemo, "'quote'", "", false, {"GL01"}},
        {GoodsByZF1 + 2, "\\1", "", false, {"GL02"}},
        {GoodsByPYcode, "", "\\\\钢材", false, {"GL01", "GL02"}}, // not the category "钢材料"
        {GoodsByPYcode, "", "\\\\钢材\\圆钢", true, {"GL01"}},
        {GoodsByName, "钢", "\\\\", false, {"GL01", "GL02", "XL01"}},
    };
    // Empty pinyin text lists every active material, and stopped true adds GL03. GoodsByZF1 + 2
    // searches the third custom text field. Category paths match whole segments, so the steel path
    // does not reach the longer name that starts with the same characters, and the bare root path
    // keeps every category.
    for (const Case &c : cases) {
        GoodsSearch s{c.type, QString::fromUtf8(c.text), QString::fromUtf8(c.path), c.stopped};
        EXPECT_EQ(found(s), c.expected) << "type " << c.type << " text " << c.text << " path " << c.path;
    }
}

TEST_P(GoodsStoreTest, chooser_leaves_out_codes_in_the_work_table_even_with_a_null_among_them)
{
    // Three active materials and a stopped A3; tempCode then holds A2 and a NULL row.
    for (const char *c : {"A1", "A2", "B1"})
        save(material(QString::fromLatin1(c)));
    GoodsRecord stopped = material("A3");
    stopped.stopped = true;
    save(stopped);
    ASSERT_TRUE(db().exec("INSERT INTO tempCode (F_code) VALUES ('A2')").ok());
    ASSERT_TRUE(db().exec("INSERT INTO tempCode (F_code) VALUES (NULL)").ok());
    GoodsStore store(db());
    // The chooser leaves out codes listed in tempCode and keeps stopped ones; the NULL row must
    // not empty the result.
    EXPECT_EQ(codesOf(store.chooserStatement({})), (QStringList{"A1", "A3", "B1"})) << "stopped ones are offered";
    EXPECT_EQ(codesOf(store.chooserStatement({"a", "", "", ""})), (QStringList{"A1", "A3"}));
    // The pick statement lists A2 but leaves out the stopped A3.
    EXPECT_EQ(codesOf(GoodsStore::chooserPickStatement()), (QStringList{"A1", "A2", "B1"}));
}

TEST_P(GoodsStoreTest, code_change_rewrites_bom_and_raw_bill_lines_but_never_product_lines)
{
    GoodsRecord g = material("M1");
    // The id from save() is put on the record before saveChange uses it.
    g.id = save(g);
    ASSERT_TRUE(db().exec("INSERT INTO ProductDetail (F_mainCode, F_goodcode, F_goodName, F_amount, F_price, F_totalprice)"
                          " VALUES ('P1', 'M1', '旧名', 2, 1, 2)").ok());
    // Kinds 1, -1 and -2 with line flag 0 are rewritten, while line flag 1, kind 3 and kind -5
    // keep the old code and name.
    addBill("CJD1", 1, "M1");
    addBill("CCD1", -1, "M1");
    addBill("LCD1", -2, "M1");
    addBill("LCD2", -2, "M1", 1); // the product line of a requisition naming the same code
    addBill("CPR1", 3, "M1");     // finished goods
    addBill("XS1", -5, "M1");     // sale

    g.code = "M1-new";
    g.name = "新名";
    g.price = 3;
    // The old code carries a trailing space and still matches M1. The new price 3 × BOM amount 2
    // gives the total 6.
    ASSERT_TRUE(GoodsStore(db()).saveChange(g, "M1 ").ok());

    EXPECT_EQ(scalarOf(db(), "SELECT F_goodcode || '|' || F_goodName FROM ProductDetail").toString(), "M1-new|新名");
    EXPECT_DOUBLE_EQ(scalarOf(db(), "SELECT F_totalprice FROM ProductDetail").toDouble(), 6.0) << "value follows the price";
    auto q = db().exec("SELECT F_Code, F_GoodCode, F_GoodName FROM DepotD ORDER BY F_Code");
    ASSERT_TRUE(q.ok());
    QStringList lines;
    while (q->next())
        lines << q->value(0).toString() + ":" + q->value(1).toString() + ":" + q->value(2).toString();
    EXPECT_EQ(lines, (QStringList{"CCD1:M1-new:新名", "CJD1:M1-new:新名", "CPR1:M1:旧名", "LCD1:M1-new:新名",
                                  "LCD2:M1:旧名", "XS1:M1:旧名"}));
}

TEST_P(GoodsStoreTest, failed_refresh_rolls_back_the_material_change)
{
    GoodsRecord g = material("M1");
    g.id = save(g);
    addBill("CJD1", 1, "M1");
    // A second workstation holds a lock on the bill lines (SQLite), or the lines table refuses the write (PostgreSQL).
    if (isPg()) {
        ASSERT_TRUE(db().exec("CREATE FUNCTION refuse_update() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$"
                              " LANGUAGE plpgsql").ok());
        ASSERT_TRUE(db().exec("CREATE TRIGGER refuse BEFORE UPDATE ON DepotD FOR EACH ROW EXECUTE FUNCTION refuse_update()").ok());
    } else {
        ASSERT_TRUE(db().exec("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON DepotD BEGIN SELECT RAISE(ABORT, 'refused'); END").ok());
    }
    g.code = "M2";
    g.name = "新名";
    auto r = GoodsStore(db()).saveChange(g, "M1");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.message(), "保存失败，请检测数据库连接！");
    // The material keeps its old code and name, so its update and the bill rewrites commit or fail
    // together.
    EXPECT_EQ(scalarOf(db(), "SELECT F_code || F_name FROM t_goods").toString(), "M1圆钢") << "all or nothing";
}

TEST_P(GoodsStoreTest, batch_category_change_touches_only_the_chosen_materials)
{
    const qint64 a = save(material("A"));
    save(material("B"));
    const qint64 c = save(material("C"));
    // The id 99999 matches no row, so the returned count is 2, the number of materials changed; B
    // keeps its path.
    EXPECT_EQ(GoodsStore(db()).changeCategory({a, c, 99999}, "\\\\五金"), 2);
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM t_goods WHERE F_type = '\\\\五金'").toInt(), 2);
    EXPECT_EQ(scalarOf(db(), "SELECT F_type FROM t_goods WHERE F_code = 'B'").toString(), "\\\\钢材");
}

// Instantiates the parameterised cases of GoodsStoreTest.
TARVIK_ENGINE_TESTS(GoodsStoreTest);
