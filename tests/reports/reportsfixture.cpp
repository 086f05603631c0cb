/*
 * Fills a test database with a fixed store of codes, materials, products, bills, production
 * launches and plans, and turns a query description's result into comparable text rows. insertBill
 * writes one header into DepotM, with totals summed from its lines, and then each line into DepotD
 * under the bill's code. fillReportsData builds the whole store inside one transaction and commits
 * it only at the end. ReportsTest adds display formats and the registered screens on top of the
 * engine fixture, and empties the screen registry again before the engine's teardown. runRows runs
 * a QueryRunner and joins the asked fields of each row with '|'.
 */
#include "reportsfixture.h"

#include "bills/screens.h"
#include "data/forms.h"
#include "data/pagedresult.h"
#include "reports/queryrunner.h"
#include "reports/screens.h"

namespace tarvik::test {

void insertBill(Database &db, const Bill &b)
{
    // The header's totals come from the lines: plate (10 × 5) and screw (100 × 0.1) give F_amount
    // 110 and F_TotalPrice 60.
    double amount = 0, total = 0;
    for (const Line &l : b.lines) {
        amount += l.amount;
        total += l.amount * l.price;
    }
    // F_OperFlag follows the sign of the flag: a positive flag gives 1, and zero or a negative
    // flag gives -1. The make date and the bill date both take b.made. A failed assertion returns
    // from insertBill before any line is written.
    ASSERT_TRUE(db.exec("INSERT INTO DepotM (F_Code, F_Flag, F_OperFlag, F_MakeDate, F_date, F_CheckFlag, F_EmpName, "
                        "F_OldCode, F_SCcode, F_CLtype, F_client, F_depot, F_amount, F_TotalPrice, F_Maker) "
                        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                        {b.code, b.flag, b.flag > 0 ? 1 : -1, b.made, b.made, b.checked, b.emp, b.old, b.sc, b.clType,
                         b.client, b.depot, amount, total, QStringLiteral("系统管理员")})
                    .ok());
    // Every line carries the bill's code as its link to the header, a spec made of "规格" plus the
    // item code, and amount × price as its total.
    for (const Line &l : b.lines)
        ASSERT_TRUE(db.exec("INSERT INTO DepotD (F_Code, F_GoodCode, F_GoodName, F_type, F_spec, F_unit, F_amount, "
                            "F_price, F_totalPrice, F_flag) VALUES (?,?,?,?,?,?,?,?,?,?)",
                            {b.code, l.code, l.name, l.type, QStringLiteral("规格") + l.code, QStringLiteral("件"),
                             l.amount, l.price, l.amount * l.price, l.flag})
                        .ok());
}

void fillReportsData(Database &db)
{
    // Nothing is committed until the commit at the end. A failed assertion returns before that
    // commit.
    Transaction tx(db);
    ASSERT_TRUE(tx.ok());
    // The doubled escapes put two backslash characters in front of each type name.
    const QString steel = QStringLiteral("\\\\钢材"), hardware = QStringLiteral("\\\\五金"), furniture = QStringLiteral("\\\\家具");
    // Two employees, two depots and four kind names: the texts that the bills' emp, depot and
    // clType fields use.
    for (const auto &[type, name] : QList<QPair<QString, QString>>{{"empname", "张三"}, {"empname", "李四"},
                                                                   {"depot", "一车间"}, {"depot", "二车间"},
                                                                   {"clrk", "采购入库"}, {"clck", "领料出库"},
                                                                   {"cprk", "生产入库"}, {"cpck", "销售出库"}})
        ASSERT_TRUE(db.exec("INSERT INTO t_code (F_type, F_name) VALUES (?, ?)", {type, name}).ok());
    for (const auto &[code, name, type] : QList<std::tuple<QString, QString, QString>>{
             {"YL001", "钢板", steel}, {"YL002", "角钢", steel}, {"YL003", "螺丝", hardware}})
        ASSERT_TRUE(db.exec("INSERT INTO t_goods (F_code, F_name, F_type, F_flag) VALUES (?, ?, ?, ?)", {code, name, type, false}).ok());
    for (const auto &[code, name] : QList<QPair<QString, QString>>{{"CP001", "桌子"}, {"CP002", "椅子"}})
        ASSERT_TRUE(db.exec("INSERT INTO Product (F_code, F_name, F_type, F_flag) VALUES (?, ?, ?, ?)", {code, name, furniture, false}).ok());

    // Template lines given as code, name, amount, price, flag and type. Only table has flag 1,
    // which marks the product line of a requisition or return.
    const Line plate{"YL001", "钢板", 10, 5, 0, steel}, screw{"YL003", "螺丝", 100, 0.1, 0, hardware};
    const Line angle{"YL002", "角钢", 5, 8, 0, steel};
    const Line table{"CP001", "桌子", 10, 100, 1, furniture};
    // Copies a template and replaces its amount and flag. The flag defaults to 0, so with(table,
    // 60, 0) on a production bill is an ordinary line, while with(table, 10, 1) keeps the
    // product-line flag.
    auto with = [](Line l, double amount, int flag = 0) {
        l.amount = amount;
        l.flag = flag;
        return l;
    };
    // Twelve bills covering eight flags (1, -1, -2, 2, 3, -3, -5, 5): positive flags bring stock
    // in and negative ones take it out. The old code "%_\\'" holds LIKE wildcards, a backslash and
    // a quote, so filters can be tested on them as plain text. The sc field points to the
    // production orders JH001 and JH002.
    const QList<Bill> bills{
        {"CJD20240105001", 1, {2024, 1, 5}, true, "张三", "AB12", "", "采购入库", "华东钢厂", "一车间", {plate, screw}},
        {"CJD20240210001", 1, {2024, 2, 10}, false, "李四", "XAB9", "", "采购入库", "华北五金", "二车间", {angle}},
        {"CCD20240215001", -1, {2024, 2, 15}, true, "张三", "%_\\'", "", "领料出库", "", "一车间", {with(plate, 2.5)}},
        {"CCD20240220001", -1, {2024, 2, 20}, false, "李四", "AB", "", "领料出库", "", "二车间", {with(screw, 0.5)}},
        {"LCD20240301001", -2, {2024, 3, 1}, true, "张三", "JH001", "", "", "", "一车间",
         {with(table, 10, 1), with(plate, 3), with(angle, 2)}},
        {"LTD20240305001", 2, {2024, 3, 5}, false, "张三", "JH001", "", "", "", "一车间", {with(table, 10, 1), with(plate, 1)}},
        {"LCD20240306001", -2, {2024, 3, 6}, false, "李四", "JH009", "", "", "", "二车间", {with(screw, 4)}},
        {"PJD20240310001", 3, {2024, 3, 10}, true, "张三", "", "JH001", "生产入库", "", "一车间", {with(table, 60, 0)}},
        {"PCD20240312001", -3, {2024, 3, 12}, false, "李四", "", "JH001", "销售出库", "", "一车间", {with(table, 10, 0)}},
        {"PJD20240313001", 3, {2024, 3, 13}, false, "张三", "", "JH002", "生产入库", "", "二车间", {with(table, 5, 0)}},
        {"XSD20240315001", -5, {2024, 3, 15}, true, "张三", "", "JH001", "", "客户甲", "一车间", {with(table, 10, 0)}},
        {"XTD20240316001", 5, {2024, 3, 16}, false, "李四", "", "", "", "客户甲", "二车间", {with(table, 3, 0)}},
    };
    // A fatal failure inside insertBill ends only that call, so the loop goes on and the test is
    // still marked failed.
    for (const Bill &b : bills)
        insertBill(db, b);

    // Launch rows with states 1 and 3. JH004 is dated May, after every bill.
    for (const auto &[plan, code, name, amount, date, state] :
         QList<std::tuple<QString, QString, QString, double, QDate, int>>{
             {"JH001", "CP001", "桌子", 100, {2024, 3, 1}, 1},
             {"JH003", "CP002", "椅子", 50, {2024, 3, 2}, 3},
             {"JH004", "CP002", "椅子", 20, {2024, 5, 1}, 1}})
        ASSERT_TRUE(db.exec("INSERT INTO ProductTC (F_JHcode, F_code, F_name, F_type, F_spec, F_unit, F_TCamount, F_TCdate, "
                            "F_TCflag) VALUES (?,?,?,?,?,?,?,?,?)",
                            {plan, code, name, furniture, QStringLiteral("规格") + code, QStringLiteral("件"), amount, date, state})
                        .ok());
    // Plan headers: JH001 and JH002 are checked and dated February 28, while JH005 is unchecked in
    // April. JH002 has an empty line code, so it gets no detail row.
    for (const auto &[plan, date, checked, line] : QList<std::tuple<QString, QDate, bool, QString>>{
             {"JH001", {2024, 2, 28}, true, "CP001"}, {"JH002", {2024, 2, 28}, true, ""}, {"JH005", {2024, 4, 2}, false, "CP002"}}) {
        ASSERT_TRUE(db.exec("INSERT INTO jhDepotM (F_code, F_Flag, F_makeDate, F_date, F_empName, F_oldcode, F_depot, "
                            "F_maker, F_CheckFlag) VALUES (?, 1, ?, ?, ?, ?, ?, ?, ?)",
                            {plan, date, date, QStringLiteral("张三"), QStringLiteral("O-") + plan, QStringLiteral("一车间"),
                             QStringLiteral("系统管理员"), checked})
                        .ok());
        if (!line.isEmpty()) {
            // The detail's name is chosen by code: CP001 gets 桌子 and any other code gets 椅子. The
            // amount is always 100.
            ASSERT_TRUE(db.exec("INSERT INTO jhDepotD (F_Code, F_GoodCode, F_GoodName, F_Type, F_Amount) VALUES (?,?,?,?,?)",
                                {plan, line, line == "CP001" ? QStringLiteral("桌子") : QStringLiteral("椅子"), furniture, 100.0})
                            .ok());
        }
    }
    ASSERT_TRUE(tx.commit().ok());
}

void ReportsTest::SetUp()
{
    EngineTest::SetUp();
    // A test skipped by the engine fixture stops here, before it touches the data module or the
    // registry.
    if (IsSkipped())
        return;
    dm().BuildDisplayFormats();
    bills::registerScreens();
    reports::registerScreens();
}

void ReportsTest::TearDown()
{
    // The registry outlives a test, so the screens registered in SetUp are removed here before the
    // next test registers them again.
    ScreenRegistry::clear();
    EngineTest::TearDown();
}

QStringList runRows(Database &db, const reports::QueryDescription &d, const reports::FilterValues &values,
                    const QStringList &fields)
{
    PagedResult result;
    auto r = reports::QueryRunner(d, db).run(values, result);
    // A failed run is a non-fatal expectation, so the rows of whatever the result holds are still
    // returned.
    EXPECT_TRUE(r.ok()) << r.error().detail.toStdString();
    QStringList rows;
    for (int row = 0; row < result.count(); ++row) {
        QStringList cells;
        for (const QString &f : fields) {
            const QVariant v = result.valueOf(row, f);
            // Bools become 0 or 1, and doubles and floats use QString::number, so 9.25 stays
            // "9.25" and 60.0 becomes "60". Dates are written in ISO form and everything else uses
            // toString.
            cells << (v.metaType().id() == QMetaType::Bool ? QString::number(int(v.toBool()))
                      : v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float
                          ? QString::number(v.toDouble())
                          : v.metaType().id() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate)
                                                                   : v.toString());
        }
        // A row such as code A01, name 无限额, amount 15, price 4 and total 60 becomes
        // "A01|无限额|15|4|60".
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace tarvik::test
