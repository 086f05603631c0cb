#pragma once

#include "reports/querydescription.h"

namespace tarvik::reports {

// The screens of the frame, one description each.

// Bill movement queries: bill headers of a pair of kinds.
const QueryDescription &goodDeptCX();     // TfrmGoodDeptCX "材料出入库查询统计"
const QueryDescription &lingYouDeptCX();  // TfrmLingYouDeptCX "材料领用查询统计"
const QueryDescription &productDeptCX();  // TfrmProductDeptCX "成品出入库查询"
const QueryDescription &xiaoshouDeptCX(); // TfrmXiaoshouDeptCX "产成品销售查询"

// Details by movement kind: bill lines of a pair of kinds.
const QueryDescription &caiGouDetailTJ();   // TfrmCaiGouDetailTJ "原材料出入库明细统计"
const QueryDescription &lingyongDetailTJ(); // TfrmLingyongDetailTJ "原材料生产领用明细统计"
const QueryDescription &shengChanDetailTJ(); // TfrmShengChanDetailTJ "产成品出入库明细统计"
const QueryDescription &xiaoshouDetailTJ(); // TfrmXiaoshouDetailTJ "客户销售出库明细统计"

// Summaries by movement kind: per grouping key and item, a pair of kinds in and out, and the net.
const QueryDescription &caiGouTotalTJ();    // TfrmCaiGouTotalTJ "原材料出入库汇总统计"
const QueryDescription &lingyongTotalTJ();  // TfrmLingyongTotalTJ "生产领用出入库汇总统计"
const QueryDescription &shengchanTotalTJ(); // TfrmShengchanTotalTJ "产成品出入库汇总统计"
const QueryDescription &xiaoShouTotalTJ();  // TfrmXiaoShouTotalTJ "客户销售出库汇总统计"

// Stock ledgers: opening, movements and closing per item.
const QueryDescription &goodDetailTJ();    // TfrmGoodDetailTJ "原材料发生明细对帐统计"
const QueryDescription &productDetailTJ(); // TfrmProductDetailTJ "产成品发生明细对帐统计"

// Plan query and production progress.
const QueryDescription &scjhBillCX();  // TfrmSCJHbillCX "生产计划单查询统计列表"
const QueryDescription &scJinduList(); // TfrmSCjinduList "生产进度查询统计"

// Day, ten-day and month analyses with their chart.
const QueryDescription &goodLiuTongLLfx(); // TfrmGoodLiuTongLLfx "日旬月原材料流通分析"
const QueryDescription &shengChanNLfx();   // TfrmShengChanNLfx "日旬月产成品生产能力分析"

// Current stock: every item's stock with its limits.
const QueryDescription &goodDeptTJ();    // TfrmGoodDeptTJ "当前原材料库存查询"
const QueryDescription &productDeptTJ(); // TfrmProductDeptTJ "当前产成品库存查询"

// Shared by the descriptions.
// Whether the operator may use a main-window command (operator 000 may use all).
bool commandVisible(int code);
// Opens the bill of a row (its F_flag, F_code and F_date) in its kind's editor, as a child
// window or modally, when the operator may use that kind's command; a kind whose editor the
// program does not have yet is told in a message.
// `kindField` names the field holding the kind (F_flag, on the ledgers F_type).
void openBillOfRow(QueryScreen &screen, int row, bool modal, const QString &kindField = QStringLiteral("F_flag"));

} // namespace tarvik::reports
