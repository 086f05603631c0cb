/*
 * Exercises ProductStore against a live database, per engine, through the same calls an editor
 * makes: search filters, literal handling of quotes, percent signs and backslashes, refusal of
 * empty or duplicate codes, saving new, copied and changed products with their material lines in
 * ProductDetail, deletion, and the chooser's exclusions. The fixture builds records with
 * product(), saves them through openEmptyBom and save in addProduct(), and reads results back with
 * plain SQL (bomCodes) or from a result set (codes). failOn installs a trigger named tarvik_fail
 * that makes a write fail partway through a save. A test that uses it must drop the trigger before
 * saving to that table again.
 */
#include "master/productstore.h"

#include "data/rowset.h"
#include "support/testdb.h"
#include "printers.h"

using namespace tarvik;
using namespace tarvik::test;

namespace {

// Several tests count rows across whole tables, so each test relies on starting with no products,
// lines or bills.
class ProductStoreTest : public EngineTest {
protected:
    // Builds a new store over the fixture's connection at every call, so no test depends on
    // anything a ProductStore object keeps between calls.
    ProductStore store() { return ProductStore(db()); }

    // An empty name becomes the code plus a suffix, so product("A100") is named A100名. Every
    // record gets the same category, unit and price of 120, so only the fields a test sets differ.
    ProductRecord product(const QString &code, const QString &name = QString())
    {
        ProductRecord r;
        r.code = code;
        r.name = name.isEmpty() ? code + QStringLiteral("名") : name;
        // The C++ literal yields the path \\家具\桌类: a double backslash for the root, then one
        // backslash before each level. The search cases below match categories in this form.
        r.type = QStringLiteral("\\\\家具\\桌类");
        r.unit = QStringLiteral("张");
        r.price = 120;
        return r;
    }
    // Saves a new product with the given material lines (code, quantity).
    qint64 addProduct(const ProductRecord &r, std::initializer_list<std::pair<const char *, double>> lines = {})
    {
        RowSet bom;
        // The empty set has the ProductDetail line shape. Appended rows stay pending until save
        // writes them.
        ProductStore::openEmptyBom(bom);
        // Each pair becomes one line with a derived material name and a unit price of 2.5. The
        // copy test reads that price back.
        for (const auto &[code, qty] : lines)
            bom.appendRow({{"F_goodcode", QString::fromUtf8(code)},
                           {"F_goodName", QString::fromUtf8(code) + "料"},
                           {"F_amount", qty},
                           {"F_price", 2.5}});
        auto id = store().save(ProductEditMode::New, r, bom);
        // A failed save is reported as a test failure with both message and detail, and 0 is
        // returned so the test can go on.
        EXPECT_TRUE(id.ok()) << id.message().toStdString() << id.error().detail.toStdString();
        return id.valueOr(0);
    }
    QStringList bomCodes(const QString &product)
    {
        QStringList out;
        // Ordered by material code so the comparison does not depend on insertion order or on the
        // engine.
        auto q = db().exec("SELECT F_goodcode FROM ProductDetail WHERE F_mainCode = ? ORDER BY F_goodcode", {product});
        while (q->next())
            out << q->value(0).toString();
        return out;
    }
    // Keeps the set's row order, so the expected lists in the tests also pin the order in which
    // the store returns products.
    QStringList codes(const RowSet &set)
    {
        QStringList out;
        for (int i = 0; i < set.count(); ++i)
            out << set.text(i, "F_code");
        return out;
    }
    // A trigger that makes inserts into / deletes from `table` fail, on either engine.
    void failOn(const QString &table, const QString &event)
    {
        // PostgreSQL needs a trigger function before the trigger. Both variants raise before each
        // row's insert or delete, which makes that statement fail.
        if (isPg()) {
            ASSERT_TRUE(db().exec("CREATE FUNCTION tarvik_fail() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'forced'; "
                                  "END $$ LANGUAGE plpgsql").ok());
            // %1 is the event (INSERT or DELETE) and %2 the table. On PostgreSQL a trigger belongs
            // to its table, so the tests' DROP TRIGGER must name the table there.
            ASSERT_TRUE(db().exec(QString("CREATE TRIGGER tarvik_fail BEFORE %1 ON %2 FOR EACH ROW EXECUTE FUNCTION "
                                          "tarvik_fail()").arg(event, table)).ok());
        } else {
            ASSERT_TRUE(db().exec(QString("CREATE TRIGGER tarvik_fail BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, "
                                          "'forced'); END").arg(event, table)).ok());
        }
    }
};

} // namespace

// Four products, two per category, and one of them stopped (flag true), so each case can separate
// the text, category and stopped filters.
TEST_P(ProductStoreTest, search_filters_by_query_type_category_and_stopped_flag)
{
    ProductRecord a = product("A100", "实木餐桌");
    a.pyCode = "SMCZ";
    a.spec = "1.2米";
    ProductRecord b = product("A200", "折叠餐桌");
    b.pyCode = "ZDCZ";
    b.spec = "1.5米";
    ProductRecord c = product("B100", "办公椅");
    c.type = "\\\\家具\\椅类";
    c.spec = "标准";
    ProductRecord d = product("B200", "旧款椅");
    d.type = "\\\\家具\\椅类";
    d.flag = true;
    for (const auto &p : {a, b, c, d})
        addProduct(p);

    // As the cases use it, queryType 0 matches pyCode by prefix in any case, 1 the code by prefix,
    // 2 the name by containment and 3 the spec by containment. An empty text or category sets no
    // filter. For example, "zd" starts B's ZDCZ. "CZ" occurs in both short codes but starts
    // neither, so it finds nothing.
    struct Case {
        int type;
        QString text;
        QString category;
        bool stopped;
        QStringList expected;
    } cases[] = {
        {0, "", "", false, {"A100", "A200", "B100"}},
        {0, "", "", true, {"A100", "A200", "B100", "B200"}},
        {0, "zd", "", false, {"A200"}},          // short code: prefix, any case
        {0, "CZ", "", false, {}},                // not a prefix
        {1, "a", "", false, {"A100", "A200"}},   // code: prefix
        {1, "100", "", false, {}},
        {2, "餐桌", "", false, {"A100", "A200"}}, // name: contains
        {3, "1.5", "", false, {"A200"}},         // specification: contains
        {0, "", "\\\\家具\\椅类", true, {"B100", "B200"}},
        {0, "", "\\\\家具\\椅", true, {}}, // a category is not a prefix of a sibling's name
        {0, "", "\\\\家具", true, {"A100", "A200", "B100", "B200"}}, // a category takes its descendants
        {0, "", "\\\\", false, {"A100", "A200", "B100"}},              // the root: every category
        {2, "椅", "\\\\家具\\桌类", false, {}},
    };
    // Each case gets a fresh set and filter. Its keys go into the failure message to show which
    // case failed.
    for (const auto &k : cases) {
        RowSet set;
        ProductFilter f;
        f.queryType = k.type;
        f.text = k.text;
        f.categoryPath = k.category;
        f.includeStopped = k.stopped;
        ASSERT_TRUE(store().search(set, f).ok());
        EXPECT_EQ(codes(set), k.expected) << k.type << " " << k.text.toStdString() << " " << k.category.toStdString();
    }
}

// Each name or code holds one character that a LIKE pattern or a built SQL literal treats
// specially. "5%" used as a wildcard would also match Q21's 50张桌子. "Q_" used as a wildcard would
// also match Q'1 and Q21. So each case finding exactly one product shows the text was taken
// literally.
TEST_P(ProductStoreTest, quotes_percent_signs_and_backslashes_are_plain_text)
{
    addProduct(product("Q'1", "5%的'桌\\子"));
    addProduct(product("Q21", "50张桌子"));
    addProduct(product("Q_1", "普通桌子"));

    struct Case {
        int type;
        QString text;
        QStringList expected;
    } cases[] = {
        {2, "5%", {"Q'1"}},
        {2, "'桌\\", {"Q'1"}},
        {1, "Q'", {"Q'1"}},
        {1, "Q_", {"Q_1"}}, // an underscore is not a wildcard
    };
    for (const auto &k : cases) {
        RowSet set;
        ProductFilter f;
        f.queryType = k.type;
        f.text = k.text;
        ASSERT_TRUE(store().search(set, f).ok());
        EXPECT_EQ(codes(set), k.expected) << k.text.toStdString();
    }
    // The quoted code must also be found by refusal's duplicate check. The Result's value is the
    // refusal message.
    EXPECT_EQ(*store().refusal(ProductEditMode::New, product("Q'1")), QStringLiteral("产品编号重复，请重新输入！"));
}

TEST_P(ProductStoreTest, new_product_stores_its_lines_and_drops_those_without_material_code)
{
    RowSet bom;
    // Only M01 and M02 have a material code. A code of blanks counts as none, and so does the line
    // appended with no values.
    ProductStore::openEmptyBom(bom);
    bom.appendRow({{"F_goodcode", "M01"}, {"F_goodName", "板材"}, {"F_amount", 2.0}, {"F_price", 3.0}});
    bom.appendRow({{"F_goodcode", "   "}, {"F_goodName", "空行"}, {"F_amount", 1.0}});
    bom.append(); // an untouched empty line
    bom.appendRow({{"F_goodcode", "M02"}, {"F_goodName", "螺丝"}, {"F_amount", 8.0}});
    EXPECT_EQ(bomCodes("P1"), QStringList()) << "nothing is written before the save";

    // The code " P1 " is stored trimmed. The lines' F_mainCode uses the trimmed code too, which is
    // why bomCodes("P1") finds them.
    auto id = store().save(ProductEditMode::New, product(" P1 "), bom);
    ASSERT_TRUE(id.ok()) << id.error().detail.toStdString();
    EXPECT_EQ(scalarOf(db(), "SELECT F_code FROM Product WHERE F_ID = ?", {*id}).toString(), QStringLiteral("P1"));
    EXPECT_EQ(bomCodes("P1"), QStringList({"M01", "M02"}));
    // After the save the set itself holds only the two stored lines and has nothing pending, so
    // the editor shows what was written.
    EXPECT_EQ(bom.count(), 2);
    EXPECT_FALSE(bom.hasPendingChanges());
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM ProductDetail").toInt(), 2);
}

TEST_P(ProductStoreTest, refusals_empty_code_and_duplicates_in_each_mode)
{
    const qint64 first = addProduct(product("P1"));
    const qint64 second = addProduct(product("P2"));
    // A code of blanks counts as empty. refusal's value is an empty string when the record may be
    // saved, as the Change checks below show.
    ProductRecord r = product("  ");
    EXPECT_EQ(*store().refusal(ProductEditMode::New, r), QStringLiteral("当前产品编号不能为空！"));
    r.code = "P1";
    EXPECT_EQ(*store().refusal(ProductEditMode::New, r), QStringLiteral("产品编号重复，请重新输入！"));
    EXPECT_EQ(*store().refusal(ProductEditMode::Copy, r), QStringLiteral("产品编号重复，请重新输入！"));
    // In Change mode the record's own id is left out of the duplicate check, and codes are
    // compared without case. "p1" is refused for the second product but accepted for the first,
    // which already owns P1.
    r.id = first;
    EXPECT_EQ(*store().refusal(ProductEditMode::Change, r), QString()) << "a product keeps its own code";
    r.id = second;
    EXPECT_EQ(*store().refusal(ProductEditMode::Change, r), QStringLiteral("产品编号重复，请重新输入！"));
    r.code = "p1";
    EXPECT_EQ(*store().refusal(ProductEditMode::Change, r), QStringLiteral("产品编号重复，请重新输入！")) << "without case";
    // With id 0 in New mode nothing is left out, so "p1" clashes with P1.
    r.id = 0;
    EXPECT_EQ(*store().refusal(ProductEditMode::New, r), QStringLiteral("产品编号重复，请重新输入！")) << "without case";
    r.id = first;
    EXPECT_EQ(*store().refusal(ProductEditMode::Change, r), QString()) << "its own code in other letters";

    RowSet bom;
    ProductStore::openEmptyBom(bom);
    // save runs the same refusal first and writes nothing when it refuses: Product still holds
    // only the two rows added above.
    auto refused = store().save(ProductEditMode::New, product("P1"), bom);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.message(), QStringLiteral("产品编号重复，请重新输入！"));
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM Product").toInt(), 2);
}

TEST_P(ProductStoreTest, copy_takes_the_source_lines_and_keeps_the_source_code_refused_until_changed)
{
    // P1 gets M01 with 2 and M02 with 4, each priced 2.5 by addProduct.
    addProduct(product("P1"), {{"M01", 2}, {"M02", 4}});
    RowSet source;
    ASSERT_TRUE(store().openBom(source, "P1").ok());
    source.appendRow({{"F_goodcode", "M09"}, {"F_goodName", ""}}); // no material name: not copied

    RowSet copy;
    ProductStore::openEmptyBom(copy);
    // Only the lines with a material name are copied, as new rows with a null F_ID. Quantity and
    // price are kept: row 1 is M02 with 4 at 2.5.
    ProductStore::copyBomLines(source, copy);
    ASSERT_EQ(copy.count(), 2);
    EXPECT_TRUE(copy.isNew(0) && copy.isNew(1));
    EXPECT_EQ(copy.value(1, "F_amount").toDouble(), 4.0);
    EXPECT_EQ(copy.value(1, "F_price").toDouble(), 2.5);
    EXPECT_TRUE(copy.value(0, "F_ID").isNull());

    ProductRecord r = product("P1");
    // A copy still carrying the source's code is refused, and P1's stored lines are untouched.
    auto refused = store().save(ProductEditMode::Copy, r, copy);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.message(), QStringLiteral("产品编号重复，请重新输入！"));
    EXPECT_EQ(bomCodes("P1"), QStringList({"M01", "M02"})) << "a refused copy writes no lines";

    r.code = "P1-2";
    // The same set is saved again after the refusal. The refused save left its rows pending, so
    // all of them are written under the new code.
    ASSERT_TRUE(store().save(ProductEditMode::Copy, r, copy).ok());
    EXPECT_EQ(bomCodes("P1-2"), QStringList({"M01", "M02"}));
    EXPECT_EQ(bomCodes("P1"), QStringList({"M01", "M02"})) << "the source keeps its lines";
}

TEST_P(ProductStoreTest, failed_header_write_stores_no_lines_and_the_next_save_stores_them)
{
    // Every insert into Product now fails, so save fails at the header write after validation has
    // passed.
    failOn("Product", "INSERT");
    RowSet bom;
    ProductStore::openEmptyBom(bom);
    bom.appendRow({{"F_goodcode", "M01"}, {"F_goodName", "板材"}, {"F_amount", 1.0}});
    auto failed = store().save(ProductEditMode::New, product("P1"), bom);
    ASSERT_FALSE(failed.ok());
    // The failure gives the connection message with a non-empty detail. Neither table gains a row,
    // so lines are never stored without their header.
    EXPECT_EQ(failed.message(), QStringLiteral("保存失败，请检测数据库连接！"));
    EXPECT_FALSE(failed.error().detail.isEmpty());
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM ProductDetail").toInt(), 0);
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM Product").toInt(), 0);
    // Keeping the lines pending lets the user save the same set again, which the second save below
    // does.
    EXPECT_TRUE(bom.hasPendingChanges()) << "the lines stay as shown";

    // PostgreSQL needs the table in DROP TRIGGER; the other engine takes the bare trigger name.
    ASSERT_TRUE(db().exec("DROP TRIGGER tarvik_fail" + QString(isPg() ? " ON Product" : "")).ok());
    ASSERT_TRUE(store().save(ProductEditMode::New, product("P1"), bom).ok());
    EXPECT_EQ(bomCodes("P1"), QStringList({"M01"}));
}

TEST_P(ProductStoreTest, change_refreshes_launches_and_product_bill_lines_but_not_plans_or_materials)
{
    // The launch row (ProductTC), the plan line (jhDepotD) and one material line of P1 show what a
    // change must refresh and what it must leave alone.
    const qint64 id = addProduct(product("P1", "旧名"), {{"M01", 1}});
    ASSERT_TRUE(db().exec("INSERT INTO ProductTC (F_JHcode, F_code, F_name) VALUES ('JH1', 'P1', '旧名')").ok());
    ASSERT_TRUE(db().exec("INSERT INTO jhDepotD (F_Code, F_GoodCode, F_GoodName) VALUES ('JH1', 'P1', '旧名')").ok());
    // Bills of every kind with a line of code P1; in production bills also a material line of that code.
    struct Line {
        const char *bill;
        int kind;
        int lineFlag;
        bool refreshed;
    } lines[] = {
        {"B3", 3, 0, true},   {"B-3", -3, 0, true}, {"B5", 5, 0, true},   {"B-5", -5, 0, true},
        {"B2", 2, 1, true},   {"B-2", -2, 1, true}, {"B2m", 2, 0, false}, {"B-2m", -2, 0, false},
        {"B1", 1, 0, false},  {"B-1", -1, 0, false},
    };
    for (const auto &l : lines) {
        ASSERT_TRUE(db().exec("INSERT INTO DepotM (F_Code, F_Flag, F_OperFlag) VALUES (?, ?, 1)", {l.bill, l.kind}).ok());
        ASSERT_TRUE(db().exec("INSERT INTO DepotD (F_Code, F_GoodCode, F_GoodName, F_flag) VALUES (?, 'P1', '旧名', ?)",
                              {l.bill, l.lineFlag}).ok());
    }
    // This line's F_Code has no DepotM header. It keeps its old name, so the refresh is chosen
    // through the header's kind.
    ASSERT_TRUE(db().exec("INSERT INTO DepotD (F_Code, F_GoodCode, F_GoodName) VALUES ('nohdr', 'P1', '旧名')").ok());

    // The padded name must be stored trimmed, and spec and unit must also reach the launch row.
    ProductRecord r = product("P1", " 新名 ");
    r.id = id;
    r.spec = "大号";
    r.unit = "套";
    RowSet bom;
    ASSERT_TRUE(store().openBom(bom, "P1").ok());
    ASSERT_TRUE(store().save(ProductEditMode::Change, r, bom).ok());

    EXPECT_EQ(scalarOf(db(), "SELECT F_name FROM Product WHERE F_ID = ?", {id}).toString(), QStringLiteral("新名"));
    // Checks the three refreshed columns in one value. || concatenates on both engines.
    EXPECT_EQ(scalarOf(db(), "SELECT F_name || F_spec || F_unit FROM ProductTC").toString(), QStringLiteral("新名大号套"));
    EXPECT_EQ(scalarOf(db(), "SELECT F_GoodName FROM jhDepotD").toString(), QStringLiteral("旧名"));
    for (const auto &l : lines)
        EXPECT_EQ(scalarOf(db(), "SELECT F_GoodName FROM DepotD WHERE F_Code = ?", {l.bill}).toString(),
                  l.refreshed ? QStringLiteral("新名") : QStringLiteral("旧名"))
            << l.bill;
    EXPECT_EQ(scalarOf(db(), "SELECT F_GoodName FROM DepotD WHERE F_Code = 'nohdr'").toString(), QStringLiteral("旧名"));
    EXPECT_EQ(bomCodes("P1"), QStringList({"M01"}));
}

TEST_P(ProductStoreTest, delete_removes_product_and_lines_together_or_not_at_all)
{
    // P2 shares material M01 with P1, and a bill line refers to P1. This shows remove touches
    // neither other products' lines nor bills.
    addProduct(product("P1"), {{"M01", 1}, {"M02", 1}});
    addProduct(product("P2"), {{"M01", 1}});
    ASSERT_TRUE(db().exec("INSERT INTO DepotD (F_Code, F_GoodCode) VALUES ('B1', 'P1')").ok());

    // With deletes from ProductDetail failing, the Product delete must not stand on its own: P1
    // and both its lines remain after the failure.
    failOn("ProductDetail", "DELETE");
    auto failed = store().remove("P1");
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.message(), QStringLiteral("操作失败，请检查连接..."));
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM Product WHERE F_code = 'P1'").toInt(), 1);
    EXPECT_EQ(bomCodes("P1"), QStringList({"M01", "M02"}));

    ASSERT_TRUE(db().exec("DROP TRIGGER tarvik_fail" + QString(isPg() ? " ON ProductDetail" : "")).ok());
    // Once the trigger is gone, remove takes P1 and its lines by their code only. P2's M01 line
    // and the DepotD line referring to P1 stay.
    ASSERT_TRUE(store().remove("P1").ok());
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM Product WHERE F_code = 'P1'").toInt(), 0);
    EXPECT_EQ(bomCodes("P1"), QStringList());
    EXPECT_EQ(bomCodes("P2"), QStringList({"M01"}));
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM DepotD WHERE F_GoodCode = 'P1'").toInt(), 1) << "bills keep the code";
}

TEST_P(ProductStoreTest, chooser_leaves_out_products_on_the_target)
{
    // A1 and A2 are active and A3 is stopped, so pickList and chooserSearch can be told apart.
    addProduct(product("A1", "餐桌"));
    addProduct(product("A2", "餐椅"));
    ProductRecord stopped = product("A3", "旧餐桌");
    stopped.flag = true;
    addProduct(stopped);

    RowSet set;
    ASSERT_TRUE(store().pickList(set).ok());
    EXPECT_EQ(codes(set), QStringList({"A1", "A2"})) << "pick mode offers active products";

    // A null code (a fresh empty bill line) in tempCode must not hide everything.
    ASSERT_TRUE(db().exec("INSERT INTO tempCode (F_code) VALUES ('A1'), (NULL), ('')").ok());
    // Unlike pickList, chooserSearch lists the stopped A3. It leaves out A1 because tempCode holds
    // it, and the NULL and empty rows hide nothing more.
    ASSERT_TRUE(store().chooserSearch(set, {}).ok());
    EXPECT_EQ(codes(set), QStringList({"A2", "A3"}));

    ProductChooserFilter f;
    f.name = "餐桌";
    // The name matches by containment: 餐桌 occurs in A1's and A3's names, and A1 is still excluded
    // through tempCode.
    ASSERT_TRUE(store().chooserSearch(set, f).ok());
    EXPECT_EQ(codes(set), QStringList({"A3"}));
    ASSERT_TRUE(db().exec("DELETE FROM tempCode").ok());
    // With tempCode emptied and the name filter still set, lower-case "a" matches A1 and A3
    // regardless of case, while A2's name 餐椅 does not match.
    f.code = "a";
    ASSERT_TRUE(store().chooserSearch(set, f).ok());
    EXPECT_EQ(codes(set), QStringList({"A1", "A3"}));
}

TARVIK_ENGINE_TESTS(ProductStoreTest);
