// Materials, products with bills of materials, launches and bills of every kind on a fixed day,
// for the tests of the production chain.
#pragma once

#include "bills/billstore.h"
#include "data/rowset.h"
#include "data/session.h"
#include "support/testdb.h"

#include <QList>

namespace tarvik::test {

// One line given to saveBill: good code, amount and unit price. The stored total is amount ×
// price, and the name is code + "名".
struct BillLineSpec {
    QString code;
    double amount;
    double price = 0;
};

// Base for the production-chain tests. It fixes the clock and logs in as super with an operator
// name. Masters, bill-of-materials rows and launches are inserted directly in SQL, while bills are
// saved and approved through BillStore for a kind chosen by flag.
class ProductionFixture : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        // With a fixed now, today() is the same on every run, and so are each saved bill's dates.
        setFixedNow(QDateTime(QDate(2024, 3, 4), QTime(9, 0)));
        loginAsSuper();
        loginContext().OperName = QStringLiteral("张三");
    }

    void addGood(const QString &code, double opening, double price = 1)
    {
        // F_amount holds the good's opening stock with F_flag false. For example, addGood("M1",
        // 100, 2) gives name "M1名" and spec "规M1".
        ASSERT_TRUE(db().exec("INSERT INTO t_goods (F_code, F_name, F_type, F_spec, F_unit, F_address, F_amount, F_price,"
                              " F_flag, F_PYcode) VALUES (?, ?, '\\\\原料', ?, '千克', '本地', ?, ?, false, ?)",
                              {code, code + "名", "规" + code, opening, price, "69" + code})
                        .ok());
    }
    void addProduct(const QString &code, double opening, double price = 10)
    {
        // Products go to the Product table with unit 台, name code + "品" and spec "型" + code; the
        // editor tests read these texts back.
        ASSERT_TRUE(db().exec("INSERT INTO Product (F_code, F_name, F_type, F_spec, F_unit, F_amount, F_price, F_flag)"
                              " VALUES (?, ?, '\\\\成品', ?, '台', ?, ?, false)",
                              {code, code + "品", "型" + code, opening, price})
                        .ok());
    }
    // A bill-of-materials row: `amount` of `material` per product, at `price`.
    void addBom(const QString &product, const QString &material, double amount, double price)
    {
        // F_totalprice is stored as amount × price, e.g. 0.25 × 8 = 2.
        ASSERT_TRUE(db().exec("INSERT INTO ProductDetail (F_mainCode, F_goodcode, F_goodName, F_type, F_spec, F_address,"
                              " F_unit, F_amount, F_price, F_totalprice) VALUES (?, ?, ?, '\\\\原料', ?, '产地', '千克', ?, ?, ?)",
                              {product, material, material + "名", "规" + material, amount, price, amount * price})
                        .ok());
    }
    void addLaunch(const QString &plan, const QString &product, double launched, double done = 0, int state = 0)
    {
        // A launch row carries plan, product, launched and finished quantities, and its state in
        // F_TCflag.
        ASSERT_TRUE(db().exec("INSERT INTO ProductTC (F_JHcode, F_code, F_TCamount, F_WGamount, F_TCflag) VALUES (?, ?, ?, ?, ?)",
                              {plan, product, launched, done, state})
                        .ok());
    }
    QVariant launch(const QString &plan, const QString &product, const char *field)
    {
        // The column name is formatted into the statement text, while plan and product are bound
        // as parameters.
        return scalarOf(db(), QStringLiteral("SELECT %1 FROM ProductTC WHERE F_JHcode = ? AND F_code = ?").arg(QLatin1String(field)),
                        {plan, product});
    }

    // A stored bill of `flag`: its plan number goes where the kind keeps it; production bills carry `product`.
    QString saveBill(int flag, const QList<BillLineSpec> &lines, const QString &plan = {}, bills::ProductLine product = {})
    {
        bills::BillStore store(dm(), bills::BillKind::byFlag(flag));
        bills::BillHeader h;
        // An empty number is used when drawing one fails.
        h.code = store.drawNumber().valueOr(QString());
        h.makeDate = today();
        h.date = today().toString("yyyy-MM-dd");
        (bills::BillKind::byFlag(flag).planColumn == QLatin1String("F_SCcode") ? h.scCode : h.oldCode) = plan;
        RowSet set;
        EXPECT_TRUE(store.openNewLines(set).ok());
        for (const auto &l : lines)
            set.appendRow({{"F_GoodCode", l.code}, {"F_GoodName", l.code + "名"}, {"F_Amount", l.amount},
                           {"F_Price", l.price}, {"F_TotalPrice", l.amount * l.price}});
        // The product line is passed only for kinds that have one; all other kinds get nullptr.
        auto r = store.save(h, set, bills::BillKind::byFlag(flag).hasProductLine() ? &product : nullptr);
        // EXPECT rather than ASSERT, since gtest's ASSERT needs a void function; a failed save
        // still returns the drawn number.
        EXPECT_TRUE(r.ok()) << r.message().toStdString() << r.error().detail.toStdString();
        return h.code;
    }

    // Approves with every question answered OK; the questions asked are collected.
    Result<bool> approve(int flag, const QString &number, QStringList *asked = nullptr)
    {
        bills::BillStore store(dm(), bills::BillKind::byFlag(flag));
        // Each question is answered true and is recorded when `asked` is given.
        return store.approve(number, [&](const QString &q) {
            if (asked)
                *asked << q;
            return true;
        });
    }
    bool checked(const QString &number)
    {
        return scalarOf(db(), "SELECT F_CheckFlag FROM DepotM WHERE F_Code = ?", {number}).toBool();
    }
};

} // namespace tarvik::test
