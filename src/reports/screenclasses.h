/*
 * Gives each query and statistics screen a class of its own that adds nothing to QueryScreen
 * except the description it passes on. Each constructor calls its description function from
 * screendescriptions.h and hands the result, with the parent, to the base constructor. All layout,
 * filters, queries, printing and export come from QueryScreen reading that description, so two of
 * these classes differ only in the description they pass. Each class declares Q_OBJECT, so each
 * has its own meta-object and class name.
 */
#pragma once

#include "reports/queryscreen.h"
#include "reports/screendescriptions.h"

namespace tarvik::reports {

// The screens as window classes of their own, so each opens once (a second open brings it to
// the front): thin kinds of the one QueryScreen, each with its description.

// "材料出入库查询统计"
class TfrmGoodDeptCX : public QueryScreen {
    Q_OBJECT
public:
    // QueryScreen keeps only a reference to the description it is given, so each description
    // function must return an object that lives at least as long as the window.
    explicit TfrmGoodDeptCX(QWidget *parent = nullptr) : QueryScreen(goodDeptCX(), parent) {}
};

// "材料领用查询统计"
class TfrmLingYouDeptCX : public QueryScreen {
    Q_OBJECT
public:
    explicit TfrmLingYouDeptCX(QWidget *parent = nullptr) : QueryScreen(lingYouDeptCX(), parent) {}
};

// "成品出入库查询"
class TfrmProductDeptCX : public QueryScreen {
    Q_OBJECT
public:
    explicit TfrmProductDeptCX(QWidget *parent = nullptr) : QueryScreen(productDeptCX(), parent) {}
};

// "产成品销售查询"
class TfrmXiaoshouDeptCX : public QueryScreen {
    Q_OBJECT
public:
    explicit TfrmXiaoshouDeptCX(QWidget *parent = nullptr) : QueryScreen(xiaoshouDeptCX(), parent) {}
};

// "原材料出入库明细统计"
class TfrmCaiGouDetailTJ : public QueryScreen {
    Q_OBJECT
public:
    explicit TfrmCaiGouDetailTJ(QWidget *parent = nullptr) : QueryScreen(caiGouDetailTJ(), parent) {}
};

// "原材料生产领用明细统计"
class TfrmLingyongDetailTJ : public QueryScreen {
    Q_OBJECT
public:
    explicit TfrmLingyongDetailTJ(QWidget *parent = nullptr) : QueryScreen(lingyongDetailTJ(), parent) {}
};

// "产成品出入库明细统计"
class TfrmShengChanDetailTJ : public QueryScreen {
    Q_OBJECT
public:
    explicit TfrmShengChanDetailTJ(QWidget *parent = nullptr) : QueryScreen(shengChanDetailTJ(), parent) {}
};

// "客户销售出库明细统计"
class TfrmXiaoshouDetailTJ : public QueryScreen {
    Q_OBJECT
public:
    explicit TfrmXiaoshouDetailTJ(QWidget *parent = nullptr) : QueryScreen(xiaoshouDetailTJ(), parent) {}
};

// "原材料出入库汇总统计"
class TfrmCaiGouTotalTJ : public QueryScreen {
    Q_OBJECT
public:
    explicit TfrmCaiGouTotalTJ(QWidget *parent = nullptr) : QueryScreen(caiGouTotalTJ(), parent) {}
};

// "生产领用出入库汇总统计"
class TfrmLingyongTotalTJ : public QueryScreen {
    Q_OBJECT
public:
    explicit TfrmLingyongTotalTJ(QWidget *parent = nullptr) : QueryScreen(lingyongTotalTJ(), parent) {}
};

// "产成品出入库汇总统计"
class TfrmShengchanTotalTJ : public QueryScreen {
    Q_OBJECT
public:
    explicit TfrmShengchanTotalTJ(QWidget *parent = nullptr) : QueryScreen(shengchanTotalTJ(), parent) {}
};

// "客户销售出库汇总统计"
class TfrmXiaoShouTotalTJ : public QueryScreen {
    Q_OBJECT
public:
    explicit TfrmXiaoShouTotalTJ(QWidget *parent = nullptr) : QueryScreen(xiaoShouTotalTJ(), parent) {}
};

// "原材料发生明细对帐统计"
class TfrmGoodDetailTJ : public QueryScreen {
    Q_OBJECT
public:
    explicit TfrmGoodDetailTJ(QWidget *parent = nullptr) : QueryScreen(goodDetailTJ(), parent) {}
};

// "产成品发生明细对帐统计"
class TfrmProductDetailTJ : public QueryScreen {
    Q_OBJECT
public:
    explicit TfrmProductDetailTJ(QWidget *parent = nullptr) : QueryScreen(productDetailTJ(), parent) {}
};

// "生产计划单查询统计列表"
class TfrmSCJHbillCX : public QueryScreen {
    Q_OBJECT
public:
    explicit TfrmSCJHbillCX(QWidget *parent = nullptr) : QueryScreen(scjhBillCX(), parent) {}
};

// "生产进度查询统计"
class TfrmSCjinduList : public QueryScreen {
    Q_OBJECT
public:
    // Like its neighbours, this class adds no members or overrides; every difference in behaviour
    // lies in what its description function returns.
    explicit TfrmSCjinduList(QWidget *parent = nullptr) : QueryScreen(scJinduList(), parent) {}
};

// "日旬月原材料流通分析"
class TfrmGoodLiuTongLLfx : public QueryScreen {
    Q_OBJECT
public:
    explicit TfrmGoodLiuTongLLfx(QWidget *parent = nullptr) : QueryScreen(goodLiuTongLLfx(), parent) {}
};

// "日旬月产成品生产能力分析"
class TfrmShengChanNLfx : public QueryScreen {
    Q_OBJECT
public:
    explicit TfrmShengChanNLfx(QWidget *parent = nullptr) : QueryScreen(shengChanNLfx(), parent) {}
};

// "当前原材料库存查询"
class TfrmGoodDeptTJ : public QueryScreen {
    Q_OBJECT
public:
    explicit TfrmGoodDeptTJ(QWidget *parent = nullptr) : QueryScreen(goodDeptTJ(), parent) {}
};

// "当前产成品库存查询"
class TfrmProductDeptTJ : public QueryScreen {
    Q_OBJECT
public:
    // The last class follows the same pattern: one constructor that forwards productDeptCX() and
    // the parent.
    explicit TfrmProductDeptTJ(QWidget *parent = nullptr) : QueryScreen(productDeptTJ(), parent) {}
};

} // namespace tarvik::reports
