/*
 * Builds in-memory RowSet fixtures for the report tests: a raw material receipt header, a
 * production requisition header with its product line joined in, and any number of bill lines
 * cycling through twelve fixed materials. Each header factory makes its single row current before
 * returning it. Every call returns a fresh unique_ptr, so a test may change its own copy.
 */
#pragma once

#include "data/rowset.h"

#include <QDate>

#include <memory>

namespace tarvik::test {

// A believable raw material receipt: header row and `lines` lines with Chinese names.
inline std::unique_ptr<RowSet> billHeaderFixture()
{
    // F_SCcode, F_amount and F_TotalPrice are declared but given no value in the row.
    auto h = std::make_unique<RowSet>();
    h->setFields({"F_ID", "F_Code", "F_Flag", "F_MakeDate", "F_date", "F_Maker", "F_Auditer", "F_CheckFlag",
                  "F_EmpName", "F_OldCode", "F_SCcode", "F_CLtype", "F_client", "F_depot", "F_amount", "F_TotalPrice",
                  "F_Mem"});
    h->appendRow({{"F_ID", 7}, {"F_Code", "CJD20240315001"}, {"F_Flag", 1}, {"F_MakeDate", QDate(2024, 3, 15)},
                  {"F_date", QDate(2024, 3, 15)}, {"F_Maker", "李秀英"}, {"F_Auditer", "张伟"}, {"F_CheckFlag", true},
                  {"F_EmpName", "王建国"}, {"F_OldCode", "SC20240301"}, {"F_CLtype", "采购入库"},
                  {"F_client", "华联五金有限公司"}, {"F_depot", "一车间"}, {"F_Mem", "三月份第二批 <急>"}});
    // Makes row 0 current; it is the header the bill prints from.
    h->setCurrent(0);
    return h;
}

// A production requisition's header as its day list gives it: the bill joined with its product line.
inline std::unique_ptr<RowSet> productionHeaderFixture()
{
    auto h = std::make_unique<RowSet>();
    // Product fields and d_-prefixed detail values extend the bill header's fields. d_totalprice
    // is 5 × 1280 = 6400.
    h->setFields({"F_ID", "F_Code", "F_Flag", "F_MakeDate", "F_date", "F_Maker", "F_Auditer", "F_CheckFlag",
                  "F_EmpName", "F_OldCode", "F_SCcode", "F_CLtype", "F_client", "F_depot", "F_amount", "F_TotalPrice",
                  "F_Mem", "F_GoodCode", "F_GoodName", "F_type", "F_spec", "F_unit", "F_price", "d_amount",
                  "d_totalprice", "d_flag"});
    h->appendRow({{"F_ID", 8}, {"F_Code", "LTD20240315001"}, {"F_Flag", 2}, {"F_MakeDate", QDate(2024, 3, 15)},
                  {"F_date", QDate(2024, 3, 15)}, {"F_Maker", "李秀英"}, {"F_Auditer", "张伟"}, {"F_CheckFlag", true},
                  {"F_EmpName", "王建国"}, {"F_OldCode", "SC20240301"}, {"F_depot", "一车间"}, {"F_Mem", "首批"},
                  {"F_GoodCode", "CP-101"}, {"F_GoodName", "配电箱"}, {"F_type", "成品"}, {"F_spec", "600×400"},
                  {"F_unit", "台"}, {"F_price", 1280}, {"d_amount", 5}, {"d_totalprice", 6400}, {"d_flag", 1}});
    h->setCurrent(0);
    return h;
}

// One material line. The line total is computed from amount and price when rows are built.
struct FixtureLine {
    const char *code;
    const char *name;
    const char *spec;
    const char *unit;
    double amount;
    double price;
};

// Quantity times price summed over the twelve lines is 19,595.75, the bill total the tests expect.
inline const FixtureLine kFixtureLines[] = {
    {"YL-001", "冷轧钢板", "1.5mm×1250×2500", "张", 20, 356.5},
    {"YL-002", "镀锌角钢", "50×50×5", "根", 45, 68.2},
    {"YL-003", "六角螺栓", "M12×60", "盒", 12, 45},
    {"YL-004", "平垫圈", "Φ12", "包", 30, 8.5},
    {"YL-005", "焊丝", "ER50-6 1.2mm", "卷", 8, 132},
    {"YL-006", "防锈底漆", "铁红 18kg", "桶", 6, 215.8},
    {"YL-007", "不锈钢管", "Φ25×1.2", "米", 120, 18.75},
    {"YL-008", "橡胶密封圈", "O型 40×3", "个", 500, 0.35},
    {"YL-009", "轴承", "6204-2RS", "套", 40, 12.6},
    {"YL-010", "铝合金型材", "6063-T5 40×40", "米", 86.5, 24.3},
    {"YL-011", "包装纸箱", "五层 600×400×400", "个", 200, 4.2},
    {"YL-012", "劳保手套", "浸胶", "双", 100, 3.8},
};

inline std::unique_ptr<RowSet> billLinesFixture(int count = 12)
{
    auto d = std::make_unique<RowSet>();
    d->setFields({"F_ID", "F_Code", "F_GoodCode", "F_GoodName", "F_type", "F_spec", "F_unit", "F_amount", "F_price",
                  "F_totalPrice", "F_Mem", "F_RQ1"});
    // Line i takes material i % 12, so counts above 12 repeat the list under new F_ID values. A
    // count of 0 leaves the fields set and no rows.
    for (int i = 0; i < count; ++i) {
        const FixtureLine &l = kFixtureLines[i % 12];
        // Only the third line (i == 2) has a remark. Every line carries the 1900-08-14 absent-date
        // sentinel in F_RQ1.
        d->appendRow({{"F_ID", i + 1}, {"F_Code", "CJD20240315001"}, {"F_GoodCode", l.code}, {"F_GoodName", l.name},
                      {"F_type", "\\\\原材料\\五金"}, {"F_spec", l.spec}, {"F_unit", l.unit}, {"F_amount", l.amount},
                      {"F_price", l.price}, {"F_totalPrice", l.amount * l.price}, {"F_Mem", i == 2 ? "加急" : ""},
                      {"F_RQ1", "1900-08-14"}});
    }
    return d;
}

} // namespace tarvik::test
