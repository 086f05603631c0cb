#pragma once

#include "admin/operators/passwordhash.h"
#include "data/schema.h"
#include "data/settings.h"
#include "support/scriptedprompts.h"
#include "support/testdb.h"

#include <QSqlRecord>
#include <QTemporaryDir>

namespace tarvik::test {

// Hashes in tests take the cheapest Argon2id cost: the program's own would make every test
// that saves a password take a tenth of a second and 64 MiB.
inline const admin::PasswordCost kTestPasswordCost{1, 8192};

// A fresh database as the data module, logged in as "000", a program folder of its own.
class AdminTest : public EngineTest {
protected:
    void SetUp() override
    {
        admin::setPasswordCostForTests(kTestPasswordCost);
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_folder.isValid());
        setProgramFolder(m_folder.path());
    }
    void TearDown() override
    {
        setProgramFolder({});
        EngineTest::TearDown();
    }
    QString folder() const { return m_folder.path(); }

    ScriptedPrompts m_prompts;
    QTemporaryDir m_folder;
};

// Every row of every table of the schema (work tables aside), in key order, as text: two
// databases with the same fingerprint hold the same data row for row.
inline QString fingerprint(Database &db)
{
    QString out;
    for (const TableDef &t : schemaTables()) {
        if (t.workTable)
            continue;
        QStringList columns;
        for (const ColumnDef &c : t.columns)
            columns << c.name;
        auto q = db.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                             .arg(columns.join(QStringLiteral(", ")), t.name,
                                  t.hasColumn(QStringLiteral("F_ID")) ? QStringLiteral("F_ID") : columns.join(QStringLiteral(", "))));
        EXPECT_TRUE(q.ok()) << q.error().detail.toStdString();
        if (!q)
            return {};
        out += t.name + QLatin1Char('\n');
        while (q->next()) {
            QStringList row;
            for (int i = 0; i < columns.size(); ++i)
                row << (q->value(i).isNull() ? QStringLiteral("<null>") : q->value(i).toString());
            out += row.join(QLatin1Char('|')) + QLatin1Char('\n');
        }
    }
    return out;
}

// A little of everything: bills of several kinds with lines, materials, products with their
// materials, partners, codes, categories, a plan and a launch, a role and an operator.
inline void fillSample(Database &db)
{
    Transaction tx(db);
    ASSERT_TRUE(tx.ok());
    const QDate day(2024, 5, 6);
    struct Bill {
        const char *code;
        int flag;
    };
    for (const Bill &b : {Bill{"CJD20240506001", 1}, Bill{"CCD20240506001", -1}, Bill{"LTD20240506001", 2},
                          Bill{"LCD20240506001", -2}, Bill{"PJD20240506001", 3}, Bill{"PCD20240506001", -3},
                          Bill{"XSD20240506001", 5}, Bill{"XTD20240506001", -5}}) {
        ASSERT_TRUE(db.exec("INSERT INTO DepotM (F_Code, F_Flag, F_OperFlag, F_MakeDate, F_date, F_Maker, F_Mem)"
                            " VALUES (?, ?, ?, ?, ?, ?, ?)",
                            {QString::fromLatin1(b.code), b.flag, b.flag > 0 ? 1 : -1, day, day, QStringLiteral("王'建国"),
                             QStringLiteral("备注 100%")})
                        .ok());
        for (int i = 1; i <= 2; ++i)
            ASSERT_TRUE(db.exec("INSERT INTO DepotD (F_Code, F_GoodCode, F_GoodName, F_amount, F_price, F_totalPrice, F_RQ1)"
                                " VALUES (?, ?, ?, ?, ?, ?, ?)",
                                {QString::fromLatin1(b.code), QStringLiteral("YL%1").arg(i), QStringLiteral("圆钢"), 2.5 * i,
                                 1.25, 3.125 * i, day})
                            .ok());
    }
    ASSERT_TRUE(db.exec("INSERT INTO t_goods (F_code, F_name, F_amount, F_price, F_flag) VALUES ('YL1', '圆钢', 10, 1.5, ?)",
                        {false})
                    .ok());
    ASSERT_TRUE(db.exec("INSERT INTO Product (F_code, F_name, F_flag) VALUES ('CP1', '齿轮', ?)", {false}).ok());
    ASSERT_TRUE(db.exec("INSERT INTO ProductDetail (F_mainCode, F_goodcode, F_amount) VALUES ('CP1', 'YL1', 3)").ok());
    ASSERT_TRUE(db.exec("INSERT INTO t_client (F_operFlag, F_Code, F_Name, F_useFlag) VALUES (1, 'K1', '客户甲', ?)", {false}).ok());
    ASSERT_TRUE(db.exec("INSERT INTO t_client (F_operFlag, F_Code, F_Name, F_useFlag) VALUES (0, 'G1', '供应商乙', ?)", {false}).ok());
    ASSERT_TRUE(db.exec("INSERT INTO t_code (F_type, F_name) VALUES ('unit', '吨')").ok());
    ASSERT_TRUE(db.exec("INSERT INTO t_treecode (F_code, F_name, F_likecode, F_flag) VALUES ('001', '钢材', '\\\\钢材', 'goodtype')").ok());
    ASSERT_TRUE(db.exec("INSERT INTO t_treecode (F_code, F_name, F_likecode, F_flag) VALUES ('001', '齿轮', '\\\\齿轮', 'producttype')").ok());
    ASSERT_TRUE(db.exec("INSERT INTO jhDepotM (F_code, F_Flag, F_makeDate) VALUES ('JH20240506001', 1, ?)", {day}).ok());
    ASSERT_TRUE(db.exec("INSERT INTO jhDepotD (F_Code, F_GoodCode, F_Amount) VALUES ('JH20240506001', 'CP1', 5)").ok());
    ASSERT_TRUE(db.exec("INSERT INTO ProductTC (F_JHcode, F_code, F_TCamount, F_TCflag) VALUES ('JH20240506001', 'CP1', 5, 1)").ok());
    ASSERT_TRUE(db.exec("INSERT INTO PartList (F_Code, F_Name, F_Flag) VALUES ('01', '仓库', ?)", {false}).ok());
    ASSERT_TRUE(db.exec("INSERT INTO PartLimit (F_PartCode, F_LmtCode) VALUES ('01', '303')").ok());
    ASSERT_TRUE(tx.commit().ok());
}

} // namespace tarvik::test
