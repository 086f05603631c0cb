// Item, partner and bar codes without regard to case: the key, prefixes as ranges of it, the
// caseless unique indexes, and bringing a database made before them in line.
#include "data/schema.h"
#include "data/seed.h"
#include "support/testdb.h"

using namespace tarvik;
using namespace tarvik::test;

namespace {

class CodesTest : public EngineTest {
protected:
    QStringList matching(const QString &table, const QString &sql, const QVariantList &params)
    {
        auto q = db().exec(QStringLiteral("SELECT F_code FROM %1 WHERE %2 ORDER BY F_ID").arg(table, sql), params);
        EXPECT_TRUE(q.ok()) << q.error().detail.toStdString();
        QStringList out;
        while (q && q->next())
            out << q->value(0).toString();
        return out;
    }
    QStringList indexNames(const QString &table = QStringLiteral("t_goods"))
    {
        auto q = db().exec(db().isSqlite() ? QStringLiteral("SELECT lower(name) FROM sqlite_master WHERE type = 'index'"
                                                            " AND lower(tbl_name) = ? ORDER BY 1")
                                           : QStringLiteral("SELECT indexname FROM pg_indexes WHERE tablename = ?"
                                                            " ORDER BY 1"),
                           {table.toLower()});
        QStringList out;
        while (q && q->next())
            if (q->value(0).toString().startsWith("ux_") || q->value(0).toString().startsWith("ix_"))
                out << q->value(0).toString();
        return out;
    }
};

} // namespace

TEST_P(CodesTest, only_the_letters_a_to_z_fold_and_a_prefix_is_a_range_of_the_key_alike_on_both_engines)
{
    EXPECT_EQ(Database::foldCode(QStringLiteral("AbZ-09_%é É 钢Ａ")), QStringLiteral("abz-09_%é É 钢Ａ"));
    const QStringList codes = {"BZ01", "bz012", "BZ02", "BZ0", "B%Z", "B_Z", "BZ01\xF0\x9F\x98\x80", "É1", "é1", "钢01", "Ａ1"};
    for (const QString &c : codes)
        ASSERT_TRUE(db().exec("INSERT INTO t_goods (F_code) VALUES (?)", {c}).ok()) << c.toStdString();

    struct Case {
        const char *prefix;
        QStringList expected;
    } cases[] = {
        {"bz01", {"BZ01", "bz012", "BZ01\xF0\x9F\x98\x80"}},
        {"BZ012", {"bz012"}},
        {"b%", {"B%Z"}},       // wildcards are plain characters
        {"b_", {"B_Z"}},
        {"é", {"é1"}},         // letters outside A-Z keep their case, on both engines
        {"钢", {"钢01"}},
        {"ａ", {}},             // full-width letters too
        {"BZ01\xF0\x9F\x98\x80", {"BZ01\xF0\x9F\x98\x80"}},
        {"z", {}},
    };
    for (const Case &c : cases) {
        const QString prefix = QString::fromUtf8(c.prefix);
        EXPECT_EQ(matching("t_goods", db().codePrefixClause("F_code"), Database::codePrefixBounds(prefix)), c.expected)
            << c.prefix;
    }
    EXPECT_EQ(matching("t_goods", db().codeEquals("F_code"), {Database::foldCode("bz01")}), QStringList({"BZ01"}));
    EXPECT_EQ(matching("t_goods", db().exactCodeClause("F_code"), Database::exactCodeParams("bz01")), QStringList());
    EXPECT_EQ(matching("t_goods", db().exactCodeClause("F_code"), Database::exactCodeParams("BZ01")), QStringList({"BZ01"}));
}

TEST_P(CodesTest, unique_codes_of_materials_products_and_partners_ignore_case_in_the_database)
{
    struct Case {
        const char *insert;
        const char *clash;
        const char *other; // may stand beside the first
    } cases[] = {
        {"INSERT INTO t_goods (F_code) VALUES (?)", "yl0001", "yl0002"},
        {"INSERT INTO Product (F_code) VALUES (?)", "yl0001", "yl0002"},
        {"INSERT INTO t_client (F_operFlag, F_Code) VALUES (1, ?)", "yl0001", "yl0002"},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(db().exec(QString::fromLatin1(c.insert), {"YL0001"}).ok()) << c.insert;
        EXPECT_FALSE(db().exec(QString::fromLatin1(c.insert), {QString::fromLatin1(c.clash)}).ok()) << c.insert;
        EXPECT_TRUE(db().exec(QString::fromLatin1(c.insert), {QString::fromLatin1(c.other)}).ok()) << c.insert;
    }
    // A supplier may still have a customer's code.
    EXPECT_TRUE(db().exec("INSERT INTO t_client (F_operFlag, F_Code) VALUES (2, 'yl0001')").ok());
}

TEST_P(CodesTest, upgrade_builds_the_caseless_indexes_or_names_the_codes_that_clash_and_changes_nothing)
{
    // A database made before: plain unique code index, bar code index and day list index, and
    // (PostgreSQL, the only engine that has it) no caseless index of the lines' item codes.
    const QStringList lineIndexes = indexNames("DepotD");
    EXPECT_EQ(lineIndexes.contains("ix_depotd_goodcode_ci"), isPg()) << lineIndexes.join(", ").toStdString();
    if (isPg())
        ASSERT_TRUE(db().exec("DROP INDEX ix_depotd_goodcode_ci").ok());
    for (const char *sql : {"DROP INDEX ux_goods_code_ci", "DROP INDEX ix_goods_pycode_ci", "DROP INDEX ix_depotm_flag_date_code",
                            "CREATE UNIQUE INDEX ux_goods_code ON t_goods (F_code)",
                            "CREATE INDEX ix_goods_pycode ON t_goods (F_PYcode)",
                            "CREATE INDEX ix_depotm_flag_date ON DepotM (F_Flag, F_date)"})
        ASSERT_TRUE(db().exec(QString::fromLatin1(sql)).ok()) << sql;
    for (const char *code : {"YL0001", "yl0001", "GL01", "Gl01", "gL01", "XL01"})
        ASSERT_TRUE(db().exec("INSERT INTO t_goods (F_code, F_PYcode) VALUES (?, 'TM')", {QString::fromLatin1(code)}).ok());
    const QStringList before = indexNames();

    auto refused = upgradeIndexes(db());
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.message().contains("t_goods")) << refused.message().toStdString();
    EXPECT_TRUE(refused.message().contains("GL01 / Gl01 / gL01")) << refused.message().toStdString();
    EXPECT_TRUE(refused.message().contains("YL0001 / yl0001")) << refused.message().toStdString();
    EXPECT_FALSE(refused.message().contains("XL01")) << refused.message().toStdString();
    EXPECT_EQ(indexNames(), before) << "nothing built, nothing dropped";

    ASSERT_TRUE(db().exec("UPDATE t_goods SET F_code = F_code || '-' || CAST(F_ID AS TEXT) WHERE F_code IN ('yl0001', 'Gl01', 'gL01')").ok());
    auto done = upgradeIndexes(db());
    ASSERT_TRUE(done.ok()) << done.message().toStdString() << done.error().detail.toStdString();
    EXPECT_EQ(done->size(), isPg() ? 7 : 6) << done->join('\n').toStdString();
    EXPECT_EQ(indexNames(), QStringList({"ix_goods_pycode_ci", "ix_goods_type", "ux_goods_code_ci"}));
    EXPECT_EQ(indexNames("DepotD"), lineIndexes);
    EXPECT_FALSE(db().exec("INSERT INTO t_goods (F_code) VALUES ('xl01')").ok()) << "the caseless index holds";
    auto again = upgradeIndexes(db());
    ASSERT_TRUE(again.ok());
    EXPECT_TRUE(again->isEmpty()) << again->join('\n').toStdString();
}

TARVIK_ENGINE_TESTS(CodesTest);
