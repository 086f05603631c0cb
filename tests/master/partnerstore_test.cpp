/*
 * Tests PartnerStore against the test database: code checks through refusal and save, what a
 * change keeps, list searches, chooser filters, left-list names read from t_code, and deletion.
 * Customers and suppliers share the t_client table, which is why a code may be counted twice
 * there, once for each kind. Each test seeds its partners with the fixture's add helper, then
 * calls the store and compares the F_Code values it returns in order. Each call builds a fresh
 * PartnerStore on the same db().
 */
#include "master/partnerstore.h"

#include "data/rowset.h"
#include "support/testdb.h"
#include "printers.h"

using namespace tarvik;
using namespace tarvik::test;

namespace {

class PartnerStoreTest : public EngineTest {
protected:
    PartnerStore store() { return PartnerStore(db()); }

    // Saves a new partner and returns its id, or 0 when the save fails; the EXPECT reports the
    // store's message. The phone is built from the code, for example "0571-K01" for K01.
    qint64 add(PartnerKind kind, const QString &code, const QString &name, const QString &salesman = QString(),
               bool stopped = false, const QString &type = QString())
    {
        PartnerRecord r;
        r.code = code;
        r.name = name;
        r.empName = salesman;
        r.useFlag = stopped;
        r.type = type;
        r.phone = "0571-" + code;
        auto id = store().save(kind, PartnerEditMode::New, r);
        EXPECT_TRUE(id.ok()) << id.message().toStdString();
        return id.valueOr(0);
    }
    // Keeps the row order, so each expected list also checks the order of the search result.
    static QStringList codes(const RowSet &set)
    {
        QStringList out;
        for (int i = 0; i < set.count(); ++i)
            out << set.text(i, "F_Code");
        return out;
    }
};

} // namespace

TEST_P(PartnerStoreTest, codes_are_unique_within_customers_or_within_suppliers_only)
{
    const qint64 c1 = add(PartnerKind::Customer, "K01", "宏达家具城");
    const qint64 c2 = add(PartnerKind::Customer, "K02", "美家商贸");
    PartnerRecord r;
    // Each case sets the code and id of one record. id is the record's own id in Change mode and 0
    // in New mode, and expected is the refusal text, empty when the code is accepted.
    struct Case {
        PartnerKind kind;
        PartnerEditMode mode;
        QString code;
        qint64 id;
        QString expected;
    } cases[] = {
        {PartnerKind::Customer, PartnerEditMode::New, " ", 0, "当前客户编号不能为空！"},
        {PartnerKind::Supplier, PartnerEditMode::New, "", 0, "当前客户编号不能为空！"},
        {PartnerKind::Customer, PartnerEditMode::New, "K01", 0, "客户编号重复，请重新输入！"},
        {PartnerKind::Customer, PartnerEditMode::New, " K01 ", 0, "客户编号重复，请重新输入！"},
        {PartnerKind::Customer, PartnerEditMode::New, "k01", 0, "客户编号重复，请重新输入！"}, // without case
        {PartnerKind::Customer, PartnerEditMode::Change, "k02", c1, "客户编号重复，请重新输入！"},
        {PartnerKind::Supplier, PartnerEditMode::New, "K01", 0, ""}, // a supplier may share a customer's code
        {PartnerKind::Customer, PartnerEditMode::Change, "K01", c1, ""},
        {PartnerKind::Customer, PartnerEditMode::Change, "K01", c2, "客户编号重复，请重新输入！"},
    };
    for (const auto &k : cases) {
        r.code = k.code;
        r.id = k.id;
        auto refused = store().refusal(k.kind, k.mode, r);
        // refusal succeeds even when it refuses; its value holds the message, and an empty message
        // means the code is accepted.
        ASSERT_TRUE(refused.ok());
        EXPECT_EQ(*refused, k.expected) << k.code.toStdString();
    }
    // Once a supplier K01 exists, a new supplier K01 is refused with the supplier message. save
    // runs the same check for a customer and stores nothing: t_client still holds exactly the
    // customer K01 and the supplier K01.
    add(PartnerKind::Supplier, "K01", "华东木业");
    r.code = "K01";
    r.id = 0;
    EXPECT_EQ(*store().refusal(PartnerKind::Supplier, PartnerEditMode::New, r), QStringLiteral("供应商编号重复，请重新输入！"));
    auto refused = store().save(PartnerKind::Customer, PartnerEditMode::New, r);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.message(), QStringLiteral("客户编号重复，请重新输入！"));
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM t_client WHERE F_Code = 'K01'").toInt(), 2);
}

TEST_P(PartnerStoreTest, change_keeps_code_and_kind)
{
    const qint64 id = add(PartnerKind::Supplier, "S01", "华东木业");
    PartnerRecord r;
    r.id = id;
    r.code = "S99";
    r.name = " 华东木业有限公司 ";
    r.linkMan = "王'工";
    r.useFlag = true;
    // The change is saved with the Customer kind on a supplier's id and with a new code. The code
    // stays S01, and F_operFlag still reads 0 afterwards. The name is trimmed, and the quote in
    // the link man is stored as typed.
    ASSERT_TRUE(store().save(PartnerKind::Customer, PartnerEditMode::Change, r).ok());
    EXPECT_EQ(scalarOf(db(), "SELECT F_Code FROM t_client WHERE F_ID = ?", {id}).toString(), QStringLiteral("S01"));
    EXPECT_EQ(scalarOf(db(), "SELECT F_operFlag FROM t_client WHERE F_ID = ?", {id}).toInt(), 0);
    EXPECT_EQ(scalarOf(db(), "SELECT F_Name FROM t_client WHERE F_ID = ?", {id}).toString(), QStringLiteral("华东木业有限公司"));
    EXPECT_EQ(scalarOf(db(), "SELECT F_LinkMan FROM t_client WHERE F_ID = ?", {id}).toString(), QStringLiteral("王'工"));
}

TEST_P(PartnerStoreTest, list_search_by_kind_stopped_flag_left_list_and_query_type)
{
    // K03 is stopped, X01's name holds a backslash and a quote, and K04 is a supplier whose name
    // would also match "宏".
    add(PartnerKind::Customer, "K01", "宏达家具城", "张三", false, "批发");
    add(PartnerKind::Customer, "K02", "美家商贸", "李四", false, "零售");
    add(PartnerKind::Customer, "K03", "宏远50%商行", "张三", true, "批发");
    add(PartnerKind::Customer, "X01", "宏\\光'家居", "张三");
    add(PartnerKind::Supplier, "K04", "宏达木业", "张三");

    struct Case {
        int type;
        QString text;
        bool stopped;
        PartnerListFilter list;
        QStringList expected;
    } cases[] = {
        {0, "", false, {}, {"K01", "K02", "X01"}},
        {0, "", true, {}, {"K01", "K02", "K03", "X01"}},
        {0, "k0", true, {}, {"K01", "K02", "K03"}},
        {1, "宏", false, {PartnerListType::Salesman, "张三"}, {"K01", "X01"}},
        {1, "宏", true, {PartnerListType::Salesman, "张三"}, {"K01", "K03", "X01"}},
        {1, "", true, {PartnerListType::Type, "批发"}, {"K01", "K03"}},
        {1, "50%", true, {}, {"K03"}},
        {1, "\\光'", false, {}, {"X01"}},
        {2, "none", false, {}, {}},
    };
    for (const auto &k : cases) {
        RowSet set;
        PartnerFilter f;
        f.queryType = k.type;
        f.text = k.text;
        f.includeStopped = k.stopped;
        f.list = k.list;
        ASSERT_TRUE(store().search(set, PartnerKind::Customer, f).ok());
        EXPECT_EQ(codes(set), k.expected) << k.type << " " << k.text.toStdString();
    }
    RowSet set;
    // A default filter on the supplier kind returns only K04, so the kind alone keeps the
    // customers out.
    ASSERT_TRUE(store().search(set, PartnerKind::Supplier, {}).ok());
    EXPECT_EQ(codes(set), QStringList({"K04"}));
}

TEST_P(PartnerStoreTest, chooser_never_offers_stopped_partners)
{
    add(PartnerKind::Customer, "K01", "宏达家具城", "张三");
    add(PartnerKind::Customer, "K02", "美家商贸", "李四");
    add(PartnerKind::Customer, "K03", "宏远商行", "张三", true);
    add(PartnerKind::Supplier, "S01", "宏达木业", "张三");

    struct Case {
        PartnerKind kind;
        PartnerChooserFilter filter;
        QStringList expected;
    } cases[] = {
        {PartnerKind::Customer, {}, {"K01", "K02"}},
        {PartnerKind::Customer, {"", "宏", "", {}}, {"K01"}},
        {PartnerKind::Customer, {"2", "", "", {}}, {"K02"}}, // code: contains
        {PartnerKind::Customer, {"", "", "K02", {}}, {"K02"}},
        {PartnerKind::Customer, {"", "", "", {PartnerListType::Salesman, "张三"}}, {"K01"}},
        {PartnerKind::Supplier, {}, {"S01"}},
    };
    for (const auto &k : cases) {
        RowSet set;
        ASSERT_TRUE(store().chooserSearch(set, k.kind, k.filter).ok());
        EXPECT_EQ(codes(set), k.expected);
    }
}

TEST_P(PartnerStoreTest, left_list_names_salesmen_or_types_of_the_kind)
{
    // Salesmen come from empname rows, and customer and supplier types come from clttype and
    // suptype rows. The repeated 张三 must show up once, and the clttype row with an empty name must
    // not show up at all.
    for (const auto &[type, name] : {std::pair{"empname", "张三"}, {"empname", "李四"}, {"empname", "张三"},
                                     {"clttype", "批发"}, {"clttype", ""}, {"suptype", "木材"}})
        ASSERT_TRUE(db().exec("INSERT INTO t_code (F_type, F_name) VALUES (?, ?)",
                              {QString::fromUtf8(type), QString::fromUtf8(name)}).ok());
    auto salesmen = store().listNames(PartnerKind::Customer, PartnerListType::Salesman);
    ASSERT_TRUE(salesmen.ok());
    // Two names from three empname rows, because the duplicate is merged.
    EXPECT_EQ(salesmen->size(), 2);
    EXPECT_TRUE(salesmen->contains(QStringLiteral("张三")) && salesmen->contains(QStringLiteral("李四")));
    EXPECT_EQ(*store().listNames(PartnerKind::Customer, PartnerListType::Type), QStringList({"批发"}));
    EXPECT_EQ(*store().listNames(PartnerKind::Supplier, PartnerListType::Type), QStringList({"木材"}));
}

TEST_P(PartnerStoreTest, delete_removes_only_the_partner_row)
{
    const qint64 id = add(PartnerKind::Customer, "K01", "宏达家具城");
    // A supplier with the same code and a DepotM row that names the customer are set up to show
    // what the removal leaves behind.
    add(PartnerKind::Supplier, "K01", "宏达木业");
    ASSERT_TRUE(db().exec("INSERT INTO DepotM (F_Code, F_Flag, F_OperFlag, F_client) VALUES ('X1', -5, -1, '宏达家具城')").ok());
    ASSERT_TRUE(store().remove(id).ok());
    // Only the supplier is left in t_client, and the DepotM row still holds the customer's name.
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM t_client").toInt(), 1);
    EXPECT_EQ(scalarOf(db(), "SELECT F_client FROM DepotM").toString(), QStringLiteral("宏达家具城"));
}

TARVIK_ENGINE_TESTS(PartnerStoreTest);
