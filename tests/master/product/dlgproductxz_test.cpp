/*
 * Tests the product chooser TDLGproductXZ against fake bills. FakeBill stands in for a
 * ChooserTarget: it reports the codes of its lines, a price kind and a bill number, and it
 * collects the lines the chooser appends. FakeHeader also takes a header fill, so the chooser
 * fills the header instead of appending a line. The setup saves three products, with P3 stopped,
 * and one receipt line in bill PJD1 that gives P2 the price 75 instead of its own price of 80. The
 * tests cover append mode, header fill, the static pick and which money columns the price right
 * allows.
 */
#include "master/product/dlgproductxz.h"

#include "data/grid/datagrid.h"
#include "data/rowset.h"
#include "data/session.h"
#include "master/choosertarget.h"
#include "master/printers.h"
#include "master/productstore.h"
#include "support/scriptedprompts.h"
#include "support/testdb.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// A bill's line set as the product chooser sees it.
class FakeBill : public ChooserTarget {
public:
    // number is both the owner value written into appended lines and the bill excluded from the
    // price lookup.
    FakeBill(int priceKindOf, QString billNumber) : kind(priceKindOf), number(std::move(billNumber)) {}
    QStringList itemCodes() const override
    {
        QStringList c;
        for (const auto &l : lines)
            c << l.value("F_goodcode").toString();
        return c;
    }
    QString ownerColumn() const override { return "F_code"; }
    QString ownerValue() const override { return number; }
    int priceKind() const override { return kind; }
    QString excludedBill() const override { return number; }
    bool appendLine(const QVariantMap &line) override
    {
        lines << line;
        return true;
    }
    int kind;
    QString number;
    QList<QVariantMap> lines;
};

class FakeHeader : public FakeBill {
public:
    FakeHeader() : FakeBill(3, "LCD20240101001") {}
    // Returning true from fillsHeader makes the chooser hand the chosen product to fillHeader; the
    // header test then expects no lines.
    bool fillsHeader() const override { return true; }
    bool fillHeader(const QVariantMap &item) override
    {
        header = item;
        return true;
    }
    QVariantMap header;
};

class ProductChooserTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        for (const auto &[code, name, price, stopped] :
             {std::tuple{"P1", "餐桌", 300.0, false}, {"P2", "餐椅", 80.0, false}, {"P3", "旧书柜", 150.0, true}}) {
            ProductRecord r;
            r.code = QString::fromUtf8(code);
            r.name = QString::fromUtf8(name);
            r.unit = "张";
            r.price = price;
            r.flag = stopped;
            RowSet bom;
            ProductStore::openEmptyBom(bom);
            ASSERT_TRUE(ProductStore(db()).save(ProductEditMode::New, r, bom).ok());
        }
        // The newest finished goods receipt line of P2 outside the bill being edited.
        ASSERT_TRUE(dm().db().exec("INSERT INTO DepotM (F_Code, F_Flag, F_OperFlag) VALUES ('PJD1', 3, 1)").ok());
        // 75 differs from P2's own price of 80, so each price check shows whether the receipt
        // price or the product price was used.
        ASSERT_TRUE(dm().db().exec("INSERT INTO DepotD (F_Code, F_GoodCode, F_price) VALUES ('PJD1', 'P2', 75)").ok());
    }
    static QStringList codes(const TDLGproductXZ &d)
    {
        QStringList out;
        for (int i = 0; i < d.rows->count(); ++i)
            out << d.rows->text(i, "F_code");
        return out;
    }
};

} // namespace

TEST_P(ProductChooserTest, append_mode_leaves_out_products_on_the_target)
{
    FakeBill bill(3, "PJD2");
    // The bill already holds P1 and a line with no code. Only P1 is left out of the offer, and the
    // stopped P3 is still offered in this mode.
    bill.lines << QVariantMap{{"F_goodcode", "P1"}} << QVariantMap{{"F_goodcode", QVariant()}};
    TDLGproductXZ d;
    d.prepareAppend(&bill);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("产成品选择"));
    EXPECT_EQ(codes(d), QStringList({"P2", "P3"})) << "stopped products are offered by the search";
    d.rows->setCurrent(0);
    ASSERT_TRUE(d.appendCurrent());
    ASSERT_EQ(bill.lines.size(), 3);
    const QVariantMap &line = bill.lines.last();
    // F_code comes from ownerColumn and ownerValue. The price is 75 because PJD1 is not the
    // excluded bill PJD2.
    EXPECT_EQ(line.value("F_code").toString(), QStringLiteral("PJD2"));
    EXPECT_EQ(line.value("F_goodName").toString(), QStringLiteral("餐椅"));
    EXPECT_EQ(line.value("F_unit").toString(), QStringLiteral("张"));
    EXPECT_EQ(line.value("F_amount").toDouble(), 1.0);
    EXPECT_EQ(line.value("F_price").toDouble(), 75.0) << "the last receipt price of the product";
    // After the append, the chosen P2 leaves the list, the current row is back at 0 and the count
    // label counts the one row that is left.
    EXPECT_EQ(codes(d), QStringList({"P3"}));
    EXPECT_EQ(d.rows->current(), 0);
    EXPECT_EQ(d.lblCount->text(), QStringLiteral("当前货品数量： 1 个"));

    // Price kind 0 together with the name filter "椅" leads to P2 at its own price of 80 instead of
    // the receipt price of 75.
    FakeBill plan(0, "JH1");
    TDLGproductXZ p;
    p.prepareAppend(&plan);
    p.edtName->setText("椅");
    p.search();
    ASSERT_EQ(codes(p), QStringList({"P2"}));
    ASSERT_TRUE(p.appendCurrent());
    EXPECT_EQ(plan.lines.last().value("F_price").toDouble(), 80.0) << "a plan line takes the product's own price";
}

TEST_P(ProductChooserTest, requisition_header_gets_the_product_and_the_chooser_closes)
{
    FakeHeader header;
    TDLGproductXZ d;
    d.prepareAppend(&header);
    d.rows->locate("F_code", "P2");
    d.confirm();
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
    // The header map uses the keys f_code and price; the price is the receipt price of 75 for P2.
    EXPECT_EQ(header.header.value("f_code").toString(), QStringLiteral("P2"));
    EXPECT_EQ(header.header.value("price").toDouble(), 75.0);
    EXPECT_TRUE(header.lines.isEmpty());

    // "确定" on an empty list closes with OK; the header keeps what it had.
    FakeHeader untouched;
    TDLGproductXZ e;
    e.prepareAppend(&untouched);
    e.edtCode->setText("X");
    ASSERT_TRUE(e.rows->isEmpty());
    e.confirm();
    EXPECT_EQ(e.result(), int(QDialog::Accepted));
    EXPECT_TRUE(untouched.header.isEmpty());
}

TEST_P(ProductChooserTest, pick_mode_offers_active_products_and_returns_a_code)
{
    ScriptedPrompts p;
    // In pick mode P3 is left out because it is stopped. Confirming row 1 returns P2.
    p.answerDialog([](QDialog &dialog) {
        auto &d = static_cast<TDLGproductXZ &>(dialog);
        EXPECT_EQ(codes(d), QStringList({"P1", "P2"}));
        d.rows->setCurrent(1);
        d.confirm();
        return d.result();
    });
    EXPECT_EQ(TDLGproductXZ::pick(""), QStringLiteral("P2"));
    // A rejected dialog returns the code passed to pick unchanged, here P9.
    p.answerDialog([](QDialog &) { return int(QDialog::Rejected); });
    EXPECT_EQ(TDLGproductXZ::pick("P9"), QStringLiteral("P9"));
}

TEST_P(ProductChooserTest, price_and_money_columns_need_the_price_right)
{
    // The same operator code is used twice, once with the price right and once without it. The
    // four money columns follow the right, while the amount and name columns stay in both runs.
    for (bool right : {true, false}) {
        loginAsSuper();
        loginContext().OperCode = "007";
        loginContext().Price = right;
        TDLGproductXZ d;
        QStringList fields;
        for (int i = 0; i < d.grid->columnCount(); ++i)
            fields << d.grid->column(i).field.toLower();
        const QStringList money = {"f_price1", "f_price2", "f_price", "f_totalprice"};
        for (const QString &f : money)
            EXPECT_EQ(fields.contains(f), right) << f.toStdString();
        EXPECT_TRUE(fields.contains("f_amount"));
        EXPECT_TRUE(fields.contains("f_name"));
    }
}

TARVIK_ENGINE_TESTS(ProductChooserTest);
