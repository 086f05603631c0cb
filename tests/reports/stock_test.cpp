// The current stock screens: stock, money and average price per item and texts, the limit
// choices, "显示零库存" on the shown rows, the product filter of the raw material screen, the
// agreement with the stock formula of the bill editors, the steps over ranges of bills, and the
// headless report.
#include "reportsfixture.h"

#include "data/dmdata.h"
#include "data/pagedresult.h"
#include "data/stocktotals.h"
#include "reports/queryrunner.h"
#include "reports/queryscreen.h"
#include "reports/screendescriptions.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>

using namespace tarvik;
using namespace tarvik::reports;
using namespace tarvik::test;

namespace {

struct Item {
    QString code;
    QString name;
    double opening = 0; // amount; its value is 2 per piece
    double upper = 0;
    double lower = 0;
    bool stopped = false;
};

class StockTest : public ReportsTest {
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        if (IsSkipped())
            return;
        Transaction tx(db());
        ASSERT_TRUE(tx.ok());
        // Materials: stock and limits as the names tell.
        for (const Item &i : QList<Item>{{"A01", "无限额", 5, 0, 0},
                                         {"B02", "等于下限", 0, 50, 5},
                                         {"C03", "高于上限", 0, 50, 5},
                                         {"D04", "正常", 0, 50, 5},
                                         {"E05", "零库存", 0, 20, 5},
                                         {"F06", "等于上限", 0, 50, 5},
                                         {"G07", "停用", 100, 50, 5, true}})
            ASSERT_TRUE(db().exec("INSERT INTO t_goods (F_code, F_name, F_spec, F_unit, F_address, F_amount, F_totalPrice, "
                                  "F_Hdepot, F_Ddepot, F_flag) VALUES (?, ?, ?, '件', '产地', ?, ?, ?, ?, ?)",
                                  {i.code, i.name, QStringLiteral("规格") + i.code, i.opening, i.opening * 2, i.upper,
                                   i.lower, i.stopped})
                            .ok());
        for (const Item &i : QList<Item>{{"CP1", "桌子", 2, 10, 3}, {"CP2", "椅子", 0, 0, 0}, {"CP9", "停产", 7, 0, 0, true}})
            ASSERT_TRUE(db().exec("INSERT INTO Product (F_code, F_name, F_spec, F_unit, F_amount, F_totalprice, F_deptUp, "
                                  "F_deptDown, F_flag) VALUES (?, ?, ?, '件', ?, ?, ?, ?, ?)",
                                  {i.code, i.name, QStringLiteral("规格") + i.code, i.opening, i.opening * 10, i.upper,
                                   i.lower, i.stopped})
                            .ok());
        // The master keeps its absent user-defined dates as 1900-08-14, the lines as null: one row.
        ASSERT_TRUE(db().exec("UPDATE t_goods SET F_RQ1 = ?, F_RQ2 = ?, F_RQ3 = ? WHERE F_code = 'A01'",
                              {QDate(1900, 8, 14), QDate(1900, 8, 14), QDate(1900, 8, 14)})
                        .ok());
        ASSERT_TRUE(db().exec("INSERT INTO ProductDetail (F_mainCode, F_goodcode, F_amount) VALUES ('CP1', 'B02', 2), "
                              "('CP1', 'D04', 1), ('CP2', 'C03', 4)")
                        .ok());
        auto line = [](const char *code, const char *name, double amount, double price, int flag = 0) {
            return Line{QString::fromLatin1(code), QString::fromUtf8(name), amount, price, flag, QString()};
        };
        const QDate day(2024, 3, 1);
        for (const Bill &b : QList<Bill>{
                 {"CJD1", 1, day, true, "", "", "", "", "", "", {line("A01", "无限额", 10, 5), line("B02", "等于下限", 5, 3)}},
                 // Approved or not, any kind of the store counts.
                 {"CJD2", 1, day, false, "", "", "", "", "", "", {line("C03", "高于上限", 60, 1), line("D04", "正常", 20, 4)}},
                 {"CJD3", 1, day, false, "", "", "", "", "", "", {line("E05", "零库存", 10, 1), line("G07", "停用", 9, 1),
                                                                 line("F06", "等于上限", 50, 1)}},
                 {"CCD1", -1, day, false, "", "", "", "", "", "", {line("E05", "零库存", 10, 1)}},
                 // A line whose copied name differs from the master's: a row of its own.
                 {"CCD2", -1, day, false, "", "", "", "", "", "", {line("A01", "旧名称", 1, 5)}},
                 // A requisition's product line is no stock of a material, even under a material's code.
                 {"LCD1", -2, day, false, "", "", "", "", "", "", {line("A01", "无限额", 3, 5, 1), line("D04", "正常", 4, 4)}},
                 {"LTD1", 2, day, false, "", "", "", "", "", "", {line("D04", "正常", 1, 4)}},
                 {"PJD1", 3, day, true, "", "", "JH1", "", "", "", {line("CP1", "桌子", 10, 10), line("CP9", "停产", 3, 10)}},
                 {"PCD1", -3, day, false, "", "", "JH2", "", "", "", {line("CP1", "桌子", 1, 10)}},
                 {"XSD1", -5, day, false, "", "", "JH1", "", "", "", {line("CP1", "桌子", 4, 12)}},
                 {"XTD1", 5, day, false, "", "", "", "", "", "", {line("CP1", "桌子", 1, 12)}}})
            insertBill(db(), b);
        ASSERT_TRUE(tx.commit().ok());
    }
    QStringList rows(const QueryDescription &d, const FilterValues &values)
    {
        return runRows(dm().db(), d, values, fields);
    }
    const QStringList fields{"F_code", "F_name", "F_amount", "F_price", "F_totalPrice"};
};

FilterValues with(std::initializer_list<std::pair<const char *, QVariant>> values)
{
    FilterValues v;
    for (const auto &[name, value] : values)
        v.set(QString::fromLatin1(name), value);
    return v;
}

} // namespace

TEST_P(StockTest, every_material_with_money_average_price_and_limits)
{
    // A01: 5 opening (value 10) + 10 × 5 - 1 × 5 under another name; the product line of LCD1 not.
    EXPECT_EQ(rows(goodDeptTJ(), {}),
              QStringList({"A01|无限额|15|4|60", "A01|旧名称|-1|5|-5", "B02|等于下限|5|3|15", "C03|高于上限|60|1|60",
                           "D04|正常|17|4|68", "F06|等于上限|50|1|50"}))
        << "zero stock (E05) hidden, the stopped material (G07) never listed";
    EXPECT_EQ(runRows(dm().db(), goodDeptTJ(), {}, {"F_code", "F_address", "F_XQamount", "F_KCamount", "F_spec", "F_unit"}).mid(1, 2),
              QStringList({"A01|产地|0|0|规格A01|件", "B02|产地|50|5|规格B02|件"}));
    EXPECT_EQ(scalarOf(dm().db(), "SELECT count(*) FROM tempXQgood WHERE F_flag <> 1").toInt(), 0)
        << "only the final rows stay in the work table";
    // Finished goods: stopped products with bills are listed with their movements only.
    EXPECT_EQ(rows(productDeptTJ(), {}), QStringList({"CP1|桌子|8|9.25|74", "CP9|停产|3|10|30"}));
}

TEST_P(StockTest, limit_choices_keep_the_items_outside_their_limits)
{
    // 非 正 常, 低于下限, 高于上限; a stock equal to a limit is outside the normal band, an item
    // without limits (A01) is in none. "显示零库存" ticked shows E05 (0 below its lower limit 5).
    const QList<std::tuple<int, bool, QStringList>> cases{
        {1, false, {"B02", "C03", "F06"}},
        {2, false, {"B02"}},
        {3, false, {"C03", "F06"}},
        {2, true, {"B02", "E05"}},
        {0, true, {"A01", "A01", "B02", "C03", "D04", "E05", "F06"}},
    };
    for (const auto &[choice, zero, codes] : cases) {
        QStringList got;
        for (const QString &r : runRows(dm().db(), goodDeptTJ(), with({{"RadioGroup1", choice}, {"CheckBox1", zero}}), {"F_code"}))
            got << r;
        EXPECT_EQ(got, codes) << "choice " << choice << (zero ? " with zero stock" : "");
    }
    // Finished goods: CP1 (8 within 3..10) is normal; CP9 has no master limits.
    for (int choice : {1, 2, 3})
        EXPECT_TRUE(rows(productDeptTJ(), with({{"RadioGroup1", choice}})).isEmpty()) << choice;
}

TEST_P(StockTest, the_stock_agrees_with_the_bill_editors_stock)
{
    FilterValues all = with({{"CheckBox1", true}});
    QHash<QString, double> summed;
    for (const QString &r : runRows(dm().db(), goodDeptTJ(), all, {"F_code", "F_amount"}))
        summed[r.section('|', 0, 0)] += r.section('|', 1).toDouble();
    // The editors' stock counts the product line under A01's code; the summaries do not.
    for (const QString &code : {"B02", "C03", "D04", "E05", "F06"}) {
        auto stock = dm().GetStockAmount(code, QString(), StockRaw);
        ASSERT_TRUE(stock.ok());
        EXPECT_DOUBLE_EQ(summed.value(code), *stock) << code.toStdString();
    }
    // A stopped product (CP9) has no opening stock in either.
    for (const QString &r : runRows(dm().db(), productDeptTJ(), all, {"F_code", "F_amount"})) {
        auto stock = dm().GetStockAmount(r.section('|', 0, 0), QString(), StockProduct);
        ASSERT_TRUE(stock.ok());
        EXPECT_DOUBLE_EQ(r.section('|', 1).toDouble(), *stock) << r.toStdString();
    }
}

TEST_P(StockTest, filters_on_items_products_and_production_orders)
{
    const QList<std::tuple<const QueryDescription *, FilterValues, QStringList>> cases{
        // The code's beginning without regard to case, on the master and the lines alike.
        {&goodDeptTJ(), with({{"cbeGoodCode", "a0"}}), {"A01|无限额|15|4|60", "A01|旧名称|-1|5|-5"}},
        // The name is looked for in each line's copy, of the materials whose master name has it.
        {&goodDeptTJ(), with({{"edtGoodName", "无限"}}), {"A01|无限额|15|4|60"}},
        {&goodDeptTJ(), with({{"edtGoodName", "旧"}}), {}},
        {&goodDeptTJ(), with({{"edtSpec", "B0"}}), {"B02|等于下限|5|3|15"}},
        // Wildcards and quotes are ordinary text.
        {&goodDeptTJ(), with({{"edtGoodName", "%"}}), {}},
        {&goodDeptTJ(), with({{"edtGoodName", "'"}}), {}},
        // The materials of the bills of materials of one whole product code (any case) ...
        {&goodDeptTJ(), with({{"cbeCode", "cp1"}}), {"B02|等于下限|5|3|15", "D04|正常|17|4|68"}},
        {&goodDeptTJ(), with({{"cbeCode", "CP"}}), {}},
        // ... or of the products with that name.
        {&goodDeptTJ(), with({{"edtName", "椅"}}), {"C03|高于上限|60|1|60"}},
        // A production order picks bills only: the opening stock stays.
        {&productDeptTJ(), with({{"edtSCcode", "JH1"}}), {"CP1|桌子|8|9|72", "CP9|停产|3|10|30"}},
        {&productDeptTJ(), with({{"edtSCcode", "JH2"}}), {"CP1|桌子|1|10|10"}},
        // "规格" filters the finished goods as it does the raw materials.
        {&productDeptTJ(), with({{"edtSpec", "CP9"}}), {"CP9|停产|3|10|30"}},
        {&productDeptTJ(), with({{"cbeCode", "cp"}, {"edtName", "桌"}}), {"CP1|桌子|8|9.25|74"}},
    };
    for (const auto &[screen, values, expected] : cases)
        EXPECT_EQ(rows(*screen, values), expected) << screen->className.toStdString();
}

TEST_P(StockTest, the_store_is_read_a_range_of_bills_at_a_time_without_counting_a_bill_twice)
{
    // A database without the kept stock totals (not yet upgraded) reads the lines in ranges.
    ASSERT_TRUE(StockTotals::suspend(db()).ok());
    // Bills whose numbers stand at the borders of the ranges (5,000 bills each).
    for (const auto &[id, number, amount] : QList<std::tuple<int, QString, double>>{
             {5000, "CJD5000", 1}, {5001, "CJD5001", 2}, {10000, "CJD10000", 4}, {10001, "CJD10001", 8}}) {
        ASSERT_TRUE(db().exec("INSERT INTO DepotM (F_ID, F_Code, F_Flag, F_OperFlag, F_MakeDate, F_date) VALUES (?, ?, 1, 1, ?, ?)",
                              {id, number, QDate(2024, 4, 1), QDate(2024, 4, 1)})
                        .ok());
        ASSERT_TRUE(db().exec("INSERT INTO DepotD (F_Code, F_GoodCode, F_GoodName, F_spec, F_unit, F_amount, F_price, "
                              "F_totalPrice, F_flag) VALUES (?, 'F06', '等于上限', '规格F06', '件', ?, 1, ?, 0)",
                              {number, amount, amount})
                        .ok());
    }
    const QList<QList<SqlStatement>> steps = QueryRunner(goodDeptTJ(), dm().db()).stepStatements({});
    EXPECT_EQ(steps.size(), 2 + 3 + 2) << "empty, opening rows, three ranges of bills, final rows, parts deleted";
    PagedResult result;
    QList<int> progress;
    ASSERT_TRUE(QueryRunner(goodDeptTJ(), dm().db()).run({}, result, [&](int done, int total) {
        progress << done;
        EXPECT_EQ(total, int(steps.size()) + 1);
    }).ok());
    EXPECT_EQ(progress, QList<int>({1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(rows(goodDeptTJ(), with({{"edtGoodName", "等于上限"}})), QStringList({"F06|等于上限|65|1|65"}));
}

TEST_P(StockTest, zero_stock_is_shown_when_ticked_without_running_the_steps_again)
{
    QueryScreen s(goodDeptTJ());
    ASSERT_TRUE(s.runQuery());
    EXPECT_EQ(s.result()->count(), 6);
    EXPECT_EQ(s.panels[2]->text(), "记录数/6");
    // A row no run of the steps writes shows only while the work table is not rebuilt.
    ASSERT_TRUE(dm().db().exec("INSERT INTO tempXQgood (F_code, F_amount, F_flag) VALUES ('ZZ9', 0, 1)").ok());
    auto *box = qobject_cast<QCheckBox *>(s.control("CheckBox1"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "显示零库存");
    box->setChecked(true);
    EXPECT_EQ(s.result()->count(), 8) << "E05 and the row written by hand";
    EXPECT_EQ(s.panels[2]->text(), "记录数/8");
    box->setChecked(false);
    EXPECT_EQ(s.result()->count(), 6);
    box->setChecked(true);
    ASSERT_TRUE(s.runQuery());
    EXPECT_EQ(s.result()->count(), 7) << "a query rebuilds the work table";

    // Limit colours: above the upper limit red on money green, below the lower one blue.
    s.setFilterChoice("RadioGroup1", 1);
    ASSERT_TRUE(s.runQuery());
    QStringList codes;
    for (int row = 0; row < s.result()->count(); ++row)
        codes << s.rowValue(row, "F_code").toString();
    ASSERT_EQ(codes, QStringList({"B02", "C03", "E05", "F06"}));
    const CellStyle high = goodDeptTJ().rowStyle(*s.result(), 1), low = goodDeptTJ().rowStyle(*s.result(), 2);
    EXPECT_EQ(high.text, QColor(Qt::red));
    EXPECT_EQ(high.background, QColor(192, 220, 192));
    EXPECT_EQ(low.text, QColor(Qt::blue));
    EXPECT_TRUE(goodDeptTJ().rowStyle(*s.result(), 0).isDefault()) << "equal to the lower limit is not below it";
    EXPECT_TRUE(goodDeptTJ().rowStyle(*s.result(), 3).isDefault()) << "equal to the upper limit is not above it";
}

TEST_P(StockTest, the_headless_report_writes_the_rows_of_the_window)
{
    QTemporaryDir dir;
    const QString csv = dir.filePath("库存.csv");
    QProcess p;
    p.start(QStringLiteral(TARVIK_ADMIN), {"report", "TfrmGoodDeptTJ", isPg() ? "--pg" : "--sqlite", testDb().target(),
                                           "--set", "RadioGroup1=非 正 常", "--set", "CheckBox1=1", "--out", csv});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll().mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QueryScreen s(goodDeptTJ());
    s.setFilterChoice("RadioGroup1", 1);
    qobject_cast<QCheckBox *>(s.control("CheckBox1"))->setChecked(true);
    ASSERT_TRUE(s.runQuery());
    ASSERT_EQ(lines.size(), s.result()->count() + 2) << lines.join('\n').toStdString();
    for (int row = 0; row < s.result()->count(); ++row)
        EXPECT_TRUE(lines[row + 1].startsWith(s.rowValue(row, "F_code").toString() + ",")) << lines[row + 1].toStdString();
}

TARVIK_ENGINE_TESTS(StockTest);
