/*
 * Fills an empty database with a seed-driven benchmark data set: code lists, roles and operators,
 * material and product category trees with their items and bills of materials, suppliers and
 * customers, production plans with their launches, and a requested number of stock bills with a
 * requested total of lines. generateDatabase checks the options and runs a Generator, whose run()
 * calls the writers in a fixed order, because each later step indexes the in-memory vectors filled
 * by earlier ones. Rows go out through BatchInsert as multi-row INSERT statements inside
 * transactions. planBills decides every bill's day, kind and line count before writing, and
 * writeBills then tracks running stock so that receipts restock items that went below zero. Kept
 * stock totals are suspended while bills are written and rebuilt once afterwards.
 */
#include "bench/generator.h"

#include "data/schema.h"
#include "data/stocktotals.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace tarvik::bench {

namespace {

// Every text literal in the tables below is UTF-8, so each one passes through here before it
// reaches a QString or the database.
QString u8(const char *s) { return QString::fromUtf8(s); }

// Deterministic for a seed on every platform: mt19937_64's sequence is fixed by the
// standard, and the helpers below use no library distribution.
class Rng {
public:
    // The seed alone fixes every draw that follows. Any change in the number or order of calls
    // changes all the data generated after that point.
    explicit Rng(quint64 seed) : m_gen(seed) {}
    quint64 next() { return m_gen(); }
    // Returns 0 for n <= 1, so an empty or one-element range always gives index 0. Otherwise it is
    // the raw draw modulo n; for example, below(10) is next() % 10.
    int below(int n) { return n <= 1 ? 0 : int(next() % quint64(n)); }
    // Both ends are included: range(1, 200) calls below(200), giving 0..199, then adds 1.
    int range(int lo, int hi) { return lo + below(hi - lo + 1); } // inclusive
    // The shift keeps the top 53 bits, and dividing by 2 to the 53rd gives an exactly
    // representable double in [0, 1), never 1.
    double real() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    double real(double lo, double hi) { return lo + (hi - lo) * real(); }
    // Because real() is below 1, p >= 1 always succeeds and p <= 0 never does.
    bool chance(double p) { return real() < p; }
    // The vector must not be empty, because index 0 is read even when the size is zero.
    template <typename T> const T &pick(const std::vector<T> &v) { return v[size_t(below(int(v.size())))]; }
    // Skewed towards the start: a few items are used far more often than the rest.
    int skewed(int n) { return std::min(n - 1, int(n * std::pow(real(), 1.7))); }

private:
    // The only state in the class. Every generated value comes from this engine in call order,
    // which is why the generator's steps must keep their order.
    std::mt19937_64 m_gen;
};

// Rounds to cents, for example 4.236 -> 423.6 -> 424 -> 4.24.
double round2(double v) { return std::round(v * 100.0) / 100.0; }

// ---------------------------------------------------------------- fixed vocabulary

struct SubCategory {
    const char *name;
    // Becomes the material's unit. writeProducts gives whole-number bill-of-materials amounts to a
    // few countable units and fractional amounts to the rest.
    const char *unit;
    // Bounds of the uniform unit-price draw made in writeMaterials; the price is rounded to cents
    // afterwards.
    double priceLo, priceHi;
    const char *specFormat; // %1 and %2 take numbers from a and b
    std::vector<int> a, b;
};

// A material top category. Its codePrefix plus a four-digit serial kept per category forms item
// codes such as GC0001, and a grade drawn from grades is put in front of the subcategory name to
// form item names.
struct TopCategory {
    const char *name;
    const char *codePrefix;
    // Must not be empty, since pick() draws one grade for every item.
    std::vector<const char *> grades;
    std::vector<SubCategory> subs;
};

// Built once on first call as a function-local static. The position of each top category matters,
// because ProductKind::materialCats refers to these categories by index (0 to 9).
const std::vector<TopCategory> &materialCategories()
{
    static const std::vector<TopCategory> cats = {
        {"钢材", "GC", {"Q235", "Q345", "45#", "304不锈钢", "201不锈钢"},
         {{"圆钢", "公斤", 4.2, 18, "Φ%1mm", {6, 8, 10, 12, 14, 16, 18, 20, 25, 30, 40, 50}, {}},
          {"角钢", "米", 12, 60, "∠%1×%1×%2mm", {25, 30, 40, 50, 63, 75}, {3, 4, 5, 6}},
          {"槽钢", "米", 30, 120, "%1#", {5, 6, 8, 10, 12, 14, 16}, {}},
          {"钢板", "张", 180, 900, "%2mm×1250×2500", {}, {1, 2, 3, 4, 5, 6, 8, 10}},
          {"无缝钢管", "米", 15, 95, "Φ%1×%2mm", {20, 25, 32, 38, 45, 57, 76}, {2, 3, 4, 5}},
          {"扁钢", "米", 6, 40, "%1×%2mm", {20, 25, 30, 40, 50, 60}, {3, 4, 5, 6, 8}}}},
        {"有色金属", "YS", {"6061", "6063", "H62", "T2", "5052"},
         {{"铝板", "张", 220, 1300, "%2mm×1220×2440", {}, {1, 2, 3, 4, 5}},
          {"铝型材", "米", 18, 85, "%1×%2mm", {20, 30, 40, 50, 60, 80}, {20, 30, 40, 60}},
          {"铜棒", "公斤", 58, 75, "Φ%1mm", {5, 6, 8, 10, 12, 16, 20, 25}, {}},
          {"铜排", "米", 90, 480, "%1×%2mm", {15, 20, 25, 30, 40, 50}, {3, 4, 5, 6, 8, 10}}}},
        {"五金件", "WJ", {"镀锌", "不锈钢", "铝合金", "黑色", "镀铬"},
         {{"合页", "只", 1.5, 18, "%1寸", {2, 3, 4, 5, 6}, {}},
          {"拉手", "只", 2.5, 35, "孔距%1mm", {64, 96, 128, 160, 192, 224, 256}, {}},
          {"三节滑轨", "副", 8, 65, "%1mm", {250, 300, 350, 400, 450, 500, 550}, {}},
          {"柜锁", "把", 6, 48, "%1mm", {16, 20, 22, 25, 30}, {}},
          {"压缩弹簧", "只", 0.3, 6, "线径%2×外径%1mm", {6, 8, 10, 12, 16, 20}, {1, 2, 3}}}},
        {"紧固件", "JG", {"4.8级", "8.8级", "10.9级", "不锈钢", "镀锌"},
         {{"六角螺栓", "个", 0.08, 2.5, "M%1×%2", {6, 8, 10, 12, 16, 20}, {20, 25, 30, 40, 50, 60, 80}},
          {"六角螺母", "个", 0.03, 0.9, "M%1", {4, 5, 6, 8, 10, 12, 16, 20}, {}},
          {"平垫圈", "个", 0.01, 0.4, "Φ%1", {4, 5, 6, 8, 10, 12, 16, 20}, {}},
          {"弹簧垫圈", "个", 0.01, 0.35, "Φ%1", {4, 5, 6, 8, 10, 12, 16}, {}},
          {"自攻螺钉", "个", 0.02, 0.3, "ST%1×%2", {3, 4, 5, 6}, {10, 13, 16, 19, 25, 32}},
          {"抽芯铆钉", "个", 0.02, 0.25, "Φ%1×%2", {3, 4, 5}, {8, 10, 12, 16, 20}}}},
        {"电子元件", "DZ", {"贴片", "插件", "高精度", "工业级"},
         {{"电阻", "个", 0.01, 0.5, "%1Ω 1/%2W", {10, 47, 100, 220, 470, 1000, 4700, 10000}, {4, 2, 8}},
          {"电解电容", "个", 0.05, 3.5, "%1μF/%2V", {10, 47, 100, 220, 470, 1000}, {16, 25, 35, 50, 63}},
          {"二极管", "个", 0.03, 1.2, "%1A/%2V", {1, 2, 3, 5}, {400, 600, 1000}},
          {"继电器", "只", 3.5, 45, "DC%1V %2A", {5, 12, 24}, {5, 10, 16, 30}},
          {"船型开关", "只", 0.8, 6, "%2脚 %1A", {6, 10, 16}, {2, 3, 4, 6}},
          {"接线端子", "只", 0.2, 5, "%1P 间距%2mm", {2, 3, 4, 6, 8, 10, 12}, {5, 7, 10}}}},
        {"电线电缆", "DX", {"国标", "阻燃", "耐高温", "铜芯"},
         {{"电源线", "米", 1.2, 28, "%1×%2mm²", {2, 3, 4, 5}, {1, 2, 4, 6, 10}},
          {"屏蔽线", "米", 1.8, 16, "%1芯×%2mm²", {2, 4, 6, 8}, {1}},
          {"硅胶线", "米", 0.6, 9, "%1AWG", {10, 12, 14, 16, 18, 20, 22, 24}, {}},
          {"护套线", "卷", 120, 950, "BVVB %1×%2mm² 100米", {2, 3}, {1, 2, 4, 6}}}},
        {"塑料原料", "SL", {"本色", "黑色", "透明", "阻燃", "增强"},
         {{"ABS颗粒", "公斤", 11, 26, "%1牌号", {750, 757, 8391, 121}, {}},
          {"PP颗粒", "公斤", 8, 16, "熔指%1", {3, 12, 20, 35}, {}},
          {"PVC管", "米", 2.5, 35, "Φ%1mm", {16, 20, 25, 32, 40, 50, 75, 110}, {}},
          {"尼龙棒", "公斤", 28, 55, "Φ%1mm", {20, 30, 40, 50, 60, 80, 100}, {}},
          {"塑料外壳", "个", 2, 45, "%1×%2mm", {80, 100, 120, 150, 200, 250}, {50, 60, 80, 100}}}},
        {"化工原料", "HG", {"灰色", "黑色", "快干", "工业级", "环保型"},
         {{"环氧底漆", "公斤", 18, 45, "%1公斤/桶", {5, 10, 20, 25}, {}},
          {"稀释剂", "升", 9, 22, "%1升/桶", {4, 16, 18, 20}, {}},
          {"结构胶", "支", 12, 68, "%1ml", {50, 200, 300, 400}, {}},
          {"润滑油", "升", 15, 60, "%1#", {32, 46, 68, 100, 150}, {}},
          {"防锈剂", "瓶", 8, 30, "%1ml", {350, 450, 500}, {}}}},
        {"包装材料", "BZ", {"三层", "五层", "加厚", "印刷", "白色"},
         {{"纸箱", "个", 1.2, 12, "%1×%2×%2mm", {300, 400, 500, 600, 800, 1000, 1200}, {200, 300, 400, 500}},
          {"珍珠棉", "张", 0.8, 6, "%1mm×1000×2000", {5, 10, 15, 20, 30}, {}},
          {"缠绕膜", "卷", 22, 48, "宽%1mm", {300, 450, 500}, {}},
          {"不干胶标签", "张", 0.02, 0.3, "%1×%2mm", {30, 40, 50, 60, 80, 100}, {20, 30, 40, 60}},
          {"木托盘", "个", 35, 120, "%1×%2mm", {1000, 1100, 1200, 1300}, {800, 1000, 1200}}}},
        {"橡胶制品", "XJ", {"丁腈", "硅胶", "氟胶", "三元乙丙"},
         {{"O型圈", "个", 0.05, 3, "%1×%2mm", {6, 8, 10, 12, 16, 20, 25, 30, 40, 50}, {1, 2, 3}},
          {"密封条", "米", 1.5, 18, "%1×%2mm", {8, 10, 12, 15, 20}, {5, 6, 8, 10}},
          {"橡胶垫", "片", 0.3, 12, "%1×%1×%2mm", {20, 30, 40, 50, 80, 100}, {2, 3, 5, 10}},
          {"胶管", "米", 4, 38, "内径%1mm", {6, 8, 10, 13, 16, 19, 25, 32}, {}}}},
    };
    // Returns a reference to the static, so later calls share the same vectors and never rebuild
    // them.
    return cats;
}

// One finished-product kind, with its unit, its price bounds, the specs it can take, and the
// material categories its bill of materials mostly draws from.
struct ProductKind {
    const char *name;
    // Latin letters appended to a series' initials to form a product's F_PYcode; for example, BZX
    // with BGZ gives BZXBGZ.
    const char *initials;
    const char *unit;
    // Bounds of the uniform price draw, rounded to cents in writeProducts.
    double priceLo, priceHi;
    // One spec is drawn for each product, so the list must not be empty.
    std::vector<const char *> specs;
    std::vector<int> materialCats; // indexes into materialCategories(): where its materials come from
};

// A product top category. Product codes are its prefix followed by 10000 plus a serial kept per
// category, so the first item in BG is BG10001.
struct ProductTop {
    const char *name;
    const char *codePrefix;
    std::vector<ProductKind> kinds;
};

// Same static pattern as materialCategories: four top categories, each with kinds whose
// materialCats indexes must stay within the ten material categories.
const std::vector<ProductTop> &productCategories()
{
    static const std::vector<ProductTop> cats = {
        {"办公家具", "BG",
         {{"办公桌", "BGZ", "张", 380, 2600, {"1200×600×750", "1400×700×750", "1600×800×760", "1800×900×760"}, {0, 2, 3, 8}},
          {"文件柜", "WJG", "台", 450, 1800, {"900×400×1800", "850×390×1850", "1000×450×2000"}, {0, 2, 3, 7, 8}},
          {"办公椅", "BGY", "把", 160, 1200, {"标准", "带扶手", "高背", "网布"}, {0, 2, 3, 6, 8}},
          {"会议桌", "HYZ", "张", 1200, 6800, {"2400×1200", "3000×1400", "3600×1500", "4000×1600"}, {0, 2, 3, 8}},
          {"钢制书架", "GZSJ", "组", 260, 980, {"五层", "六层", "双面"}, {0, 3, 7, 8}}}},
        {"五金工具", "WJ",
         {{"工具箱", "GJX", "只", 45, 680, {"三层", "五抽", "七抽", "手提式"}, {0, 2, 3, 7, 8}},
          {"平板手推车", "PBSTC", "台", 180, 950, {"载重150kg", "载重300kg", "载重500kg"}, {0, 3, 6, 9, 8}},
          {"仓储货架", "CCHJ", "组", 320, 2400, {"轻型", "中型", "重型"}, {0, 3, 7, 8}},
          {"铝合金梯", "LHJT", "架", 160, 880, {"四步", "五步", "六步", "伸缩"}, {1, 2, 3, 9, 8}}}},
        {"电器产品", "DQ",
         {{"配电箱", "PDX", "台", 280, 3500, {"12回路", "18回路", "24回路", "明装", "暗装"}, {0, 4, 5, 3, 8}},
          {"控制柜", "KZG", "台", 2800, 18000, {"600×400×1600", "800×600×2000", "800×800×2200"}, {0, 4, 5, 3, 7, 8}},
          {"电源适配器", "DYSPQ", "只", 18, 160, {"12V2A", "24V3A", "48V5A"}, {4, 5, 6, 8}},
          {"LED工矿灯", "LEDGKD", "套", 120, 650, {"100W", "150W", "200W"}, {1, 4, 5, 3, 8}},
          {"排风扇", "PFS", "台", 85, 560, {"250mm", "300mm", "400mm", "500mm"}, {0, 4, 5, 6, 3, 8}}}},
        {"机械配件", "JX",
         {{"蜗轮减速机", "WLJSJ", "台", 650, 5200, {"速比10", "速比20", "速比30", "速比50"}, {0, 1, 3, 7, 9, 8}},
          {"弹性联轴器", "TXLZQ", "套", 35, 420, {"Φ20", "Φ30", "Φ40", "Φ50"}, {0, 3, 9, 8}},
          {"轴承座", "ZCZ", "只", 28, 260, {"UCP204", "UCP206", "UCP208", "UCF210"}, {0, 3, 7, 8}},
          {"链轮", "LL", "只", 22, 340, {"08B 18齿", "10A 21齿", "12A 25齿"}, {0, 3, 8}}}},
    };
    return cats;
}

// Each pair gives a name prefix for the product and its Latin initials for the product's F_PYcode.
const std::vector<std::pair<const char *, const char *>> kSeries = {
    {"标准型", "BZX"}, {"豪华型", "HHX"}, {"经济型", "JJX"}, {"加厚型", "JHX"},
    {"重载型", "ZZX"}, {"迷你型", "MNX"}, {"出口型", "CKX"}, {"工程型", "GCX"}};

// Origins drawn for each material's F_address. Products have no address.
const std::vector<const char *> kPlaces = {"上海", "江苏苏州", "江苏无锡", "浙江宁波", "浙江温州", "广东东莞",
                                           "广东佛山", "天津", "河北唐山", "山东青岛", "辽宁鞍山", "福建厦门",
                                           "湖北武汉", "四川成都", "安徽合肥"};

// Cities used for partner names, addresses and bank branches.
const std::vector<const char *> kCities = {"宁波", "苏州", "无锡", "东莞", "佛山", "温州", "台州", "杭州",
                                           "青岛", "天津", "合肥", "武汉", "成都", "厦门", "常州", "嘉兴"};
// Twenty-four trade names. writePartners adds a serial to names after 4 × 24 = 96 partners of one
// kind.
const std::vector<const char *> kTrades = {"恒达", "永兴", "鑫源", "华盛", "宏远", "金泰", "振华", "通达",
                                           "富康", "瑞丰", "汇通", "德隆", "新时代", "天成", "佳美", "盛世",
                                           "长江", "东方", "正大", "明远", "博新", "精诚", "万邦", "海川"};
// Lines of business for supplier names; customers use kCustomerTrades.
const std::vector<const char *> kSupplierTrades = {"钢材贸易", "五金制品", "金属材料", "电子科技", "线缆",
                                                   "塑胶", "化工", "包装材料", "橡胶制品", "紧固件"};
const std::vector<const char *> kCustomerTrades = {"办公设备", "商贸", "建设工程", "机电设备", "家具",
                                                   "实业", "物流设备", "电气", "进出口", "装饰工程"};
// A surname from here and a given name from kGiven make up each contact name drawn by
// personName().
const std::vector<const char *> kSurnames = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "周", "吴",
                                             "徐", "孙", "马", "朱", "胡", "郭", "何", "林", "罗", "高"};
const std::vector<const char *> kGiven = {"伟", "芳", "娜", "秀英", "敏", "静", "丽", "强", "磊", "军",
                                          "洋", "勇", "艳", "杰", "娟", "涛", "明", "超", "秀兰", "霞",
                                          "建华", "志强", "海燕", "国庆", "晓东"};
const std::vector<const char *> kRoads = {"人民路", "解放路", "建设路", "中山路", "工业大道", "科技路",
                                          "长江路", "环城北路", "创业路", "滨海大道"};
const std::vector<const char *> kBanks = {"中国工商银行", "中国建设银行", "中国农业银行", "中国银行",
                                          "交通银行", "招商银行", "浙商银行"};

// Written as the empname code list and drawn as the employee on plans, bills and partner records.
const std::vector<const char *> kEmpNames = {"王建国", "李秀英", "张伟", "刘芳", "陈明", "杨洋",
                                             "赵磊", "周静", "吴涛", "徐丽", "孙强", "马超"};
// Depots for production bills (kinds 2 and -2); these names also start kDepots.
const std::vector<const char *> kWorkshops = {"生产一车间", "生产二车间", "装配车间", "喷涂车间"};
// Written as the depot code list and drawn as the depot for every non-production bill and plan.
const std::vector<const char *> kDepots = {"生产一车间", "生产二车间", "装配车间", "喷涂车间",
                                           "原材料仓库", "成品仓库", "采购部", "销售部"};

// One code list: its type string is stored as F_type on every name in the list.
struct CodeList {
    const char *type;
    std::vector<const char *> names;
};

// The depot and empname lists are left empty here; writeCodesAndOperators fills them from kDepots
// and kEmpNames. The listOf lambdas look lists up by type and fall back to the first list when a
// type is not found.
const std::vector<CodeList> &codeLists()
{
    static const std::vector<CodeList> lists = {
        {"unit", {"个", "只", "件", "套", "台", "张", "把", "副", "组", "架", "米", "公斤", "吨", "升", "卷",
                  "箱", "包", "瓶", "支", "片"}},
        {"depot", {}},
        {"empname", {}},
        {"clttype", {"经销商", "零售客户", "工程客户", "外贸客户", "集团客户"}},
        {"suptype", {"原材料供应商", "五金供应商", "电子元件供应商", "包装供应商", "外协加工"}},
        {"clrk", {"采购入库", "外协入库", "盘盈入库", "其他入库"}},
        {"clck", {"外协出库", "盘亏出库", "报废出库", "其他出库"}},
        {"cprk", {"生产入库", "外购入库", "盘盈入库"}},
        {"cpck", {"调拨出库", "样品出库", "报废出库", "盘亏出库"}},
        {"abSheet1", {"Φ", "×", "²", "³", "℃", "±", "≤", "≥", "∠", "μ", "Ω", "№"}},
    };
    return lists;
}

// Operators who make and approve bills; their rights come from roles.
struct Operator {
    // The role field must match a code in kRoles, since it is written as F_PartCode and some
    // permission columns are derived from it.
    const char *code, *name, *role;
};
// Four operators. Role 01 gets F_check, and only role 02 lacks F_set, in the OperList insert.
const std::vector<Operator> kOperators = {
    {"001", "王建国", "01"}, {"002", "刘芳", "01"}, {"003", "李秀英", "02"}, {"004", "张伟", "03"}};
// Role codes and names written to PartList; PartLimit rights are granted per code in
// writeCodesAndOperators.
const std::vector<std::pair<const char *, const char *>> kRoles = {{"01", "仓库管理员"}, {"02", "销售员"}, {"03", "生产计划员"}};

// ---------------------------------------------------------------- bill kinds

struct KindInfo {
    // Signed bill kind written as F_Flag. The head's F_OperFlag is its sign (1 for positive, -1
    // for negative), and the sign also decides whether line quantities add to or take from stock.
    int flag;
    // Bill codes are this prefix, the day as yyyyMMdd and a three-digit daily serial, which is why
    // planBills caps each kind at 999 bills per day.
    const char *prefix;
    double share; // of all bills
};
const std::vector<KindInfo> kKinds = {
    {1, "CJD", 0.18}, {-1, "CCD", 0.06}, {2, "LTD", 0.04}, {-2, "LCD", 0.20},
    {3, "PJD", 0.16}, {-3, "PCD", 0.06}, {5, "XTD", 0.04}, {-5, "XSD", 0.26}};

// Linear search over the eight kinds. An unknown flag falls back to index 0, so the bill is
// counted as a CJD bill.
int kindIndex(int flag)
{
    for (size_t i = 0; i < kKinds.size(); ++i)
        if (kKinds[i].flag == flag)
            return int(i);
    return 0;
}

// Kinds ±1 and ±2 draw their lines from materials. The cap in planBills uses the material count as
// the pool for these kinds and the product count for all others.
bool rawKind(int flag) { return flag == 1 || flag == -1 || flag == 2 || flag == -2; }

// ---------------------------------------------------------------- multi-row inserts

// Collects rows and writes them as multi-row INSERT statements; the statement for a
// full batch is prepared once and reused.
class BatchInsert {
public:
    // Rows per statement = max(1, min(maxRows, 30000 / columns)). For example, 17 goods columns
    // with maxRows 150 give min(150, 1764) = 150 rows, or 2550 placeholders per statement. m_full
    // is bound to the database's connection once, here.
    BatchInsert(Database &db, const QString &table, const QStringList &columns, int maxRows = 250)
        : m_db(db), m_table(table), m_columns(columns),
          m_rowsPerStatement(std::max(1, std::min(maxRows, 30000 / int(columns.size())))), m_full(db.handle())
    {
        // Space for exactly one full batch of bound values, since flush empties the vector
        // whenever that many rows are reached.
        m_values.reserve(size_t(m_rowsPerStatement * columns.size()));
    }

    // The row must hold one value per column, in column order; the assert checks this only in
    // debug builds. Values are converted for the current engine as they are stored. A full batch
    // is flushed at once, and its error is returned to the caller.
    Result<void> add(std::initializer_list<QVariant> row)
    {
        Q_ASSERT(int(row.size()) == m_columns.size());
        for (const QVariant &v : row)
            m_values.push_back(Database::bindValue(v, m_db.engine()));
        ++m_rows;
        ++m_total;
        // Rows reach the database in full batches as they are added. The remainder waits for an
        // explicit flush().
        if (m_rows == m_rowsPerStatement)
            return flush();
        return {};
    }

    // Callers must call this before committing, or up to a batch minus one of rows stays
    // unwritten. A full batch reuses m_full, prepared the first time it is needed; a final short
    // batch gets a throwaway query prepared for exactly that number of rows. With no pending rows
    // it does nothing.
    Result<void> flush()
    {
        if (m_rows == 0)
            return {};
        QSqlQuery partial(m_db.handle());
        // The pointer lets the binding and exec below serve both the reused full-batch statement
        // and the one-off partial one.
        QSqlQuery *q = &m_full;
        if (m_rows == m_rowsPerStatement) {
            if (!m_fullPrepared) {
                if (!m_full.prepare(sql(m_rows)))
                    return makeError(QStringLiteral("生成数据失败"), m_full.lastError().text());
                m_fullPrepared = true;
            }
        } else {
            q = &partial;
            if (!partial.prepare(sql(m_rows)))
                return makeError(QStringLiteral("生成数据失败"), partial.lastError().text());
        }
        // Positions run across all rows: row r, column c is bound at r × columns + c, matching the
        // order in which add() pushed them.
        for (int i = 0; i < int(m_values.size()); ++i)
            q->bindValue(i, m_values[size_t(i)]);
        // The table name is appended so that the error shows which insert failed.
        if (!q->exec())
            return makeError(QStringLiteral("生成数据失败"), q->lastError().text() + QStringLiteral("\n") + m_table);
        // The buffer and row count are reset only after a successful exec. On failure they keep
        // the rows, and the caller abandons the transaction anyway.
        m_values.clear();
        m_rows = 0;
        return {};
    }

    // Counts every row passed to add(), including rows not flushed yet. The stats read it only
    // after the final flush.
    qint64 total() const { return m_total; }

private:
    // For example, with columns F_type,F_name and rows = 2, this builds INSERT INTO t_code
    // (F_type,F_name) VALUES (?,?),(?,?).
    QString sql(int rows) const
    {
        QString one = QStringLiteral("(") + QStringList(QList<QString>(m_columns.size(), QStringLiteral("?"))).join(QLatin1Char(','))
            + QStringLiteral(")");
        QStringList all(QList<QString>(rows, one));
        return QStringLiteral("INSERT INTO %1 (%2) VALUES %3").arg(m_table, m_columns.join(QLatin1Char(',')), all.join(QLatin1Char(',')));
    }

    Database &m_db;
    QString m_table;
    QStringList m_columns;
    // Fixed at construction; flush compares m_rows with it to choose between the cached statement
    // and a one-off one.
    int m_rowsPerStatement;
    QSqlQuery m_full;
    // Set after the first successful prepare, so every later full batch only binds and executes.
    bool m_fullPrepared = false;
    std::vector<QVariant> m_values;
    // Rows buffered since the last flush; it never exceeds m_rowsPerStatement, because add()
    // flushes on reaching it.
    int m_rows = 0;
    qint64 m_total = 0;
};

// ---------------------------------------------------------------- the generator

struct Item {
    // For materials, pycode holds a computed EAN-13 number. For products, it holds the Latin
    // series and kind initials. type holds the category path written by writeTree.
    QString code, name, pycode, type, spec, unit, address;
    // Unit price, rounded to cents; bills and the bill of materials derive their prices and totals
    // from it.
    double price = 0;
    double opening = 0; // as the stock formula sees it: 0 for a stopped item
    // Drawn with probability 0.02. The row's F_flag and memo show it, and it forces opening to 0
    // for the stock tracking in writeBills.
    bool stopped = false;
};

// One bill-of-materials line: an index into m_materials and the amount used per unit of product.
struct BomLine {
    int material;
    double amount;
};

// Only the code and name are kept in memory, because bills refer to partners by name alone.
struct Partner {
    QString code, name;
};

// One plan line released to production. Bills refer to it by index into m_launches, and
// writeLaunches writes it out last, once writeBills has set received and started.
struct Launch {
    // Index into m_plans. It is valid as soon as the launch is created, because writePlans pushes
    // the plan only after its lines.
    int plan = -1;
    // Index into m_products; ±2 bills use it to find the bill of materials.
    int product = -1;
    // Copied from the plan line's quantity, a multiple of 10 from 20 to 500.
    double planned = 0;
    int day = 0; // working-day index of the launch
    // Grows only when an approved finished-goods receipt tied to this launch's plan is written.
    double received = 0;
    // Set by any production bill or plan-tied receipt that touches the launch, approved or not.
    bool started = false;
};

struct Plan {
    // JH, the plan day as yyyyMMdd, and a three-digit serial within that day.
    QString code;
    int day = 0;
    // Index into m_customers, or -1 when there are no customers.
    int customer = 0;
    // Indexes into m_launches, in plan-line order. Plan-tied receipts write one line per entry.
    std::vector<int> launches;
};

// A bill decided before anything is written. It holds only indexes and counts; writeBills turns it
// into rows.
struct BillPlan {
    int day = 0;
    int kind = 0;      // F_Flag
    int launch = -1;   // production bills: the launch they serve
    // For ±2 bills with no running launch, this instead holds -1 - product (product 0 -> -1,
    // product 7 -> -8), which writeBills decodes back.
    int plan = -1;     // finished-goods receipts and some sales: the order
    // For ±2 bills this includes the finished-product line; for plan-tied receipts it is the
    // number of launches in the plan.
    int lines = 0;
    // Only adjustable bills are scaled and nudged by planBills to reach the requested line total.
    bool adjustable = false;
};

// Holds every in-memory table the writers build on. run() must be called once, since each writer
// appends to these vectors.
class Generator {
public:
    // The options are copied and the seed starts the random engine. progress may be empty, in
    // which case say() prints nothing.
    Generator(Database &db, const GenOptions &o, const std::function<void(const QString &)> &progress)
        : m_db(db), m_o(o), m_rng(o.seed), m_progress(progress)
    {
    }

    // Each step commits its own transactions, so an error part-way through returns at once and
    // leaves the rows already committed by earlier steps.
    Result<GenStats> run()
    {
        if (auto r = checkEmpty(); !r)
            return r.error();
        // A negative cache_size is a size in KiB, so -32768 asks SQLite for about 32 MiB of page
        // cache on this connection.
        if (m_db.isSqlite()) {
            // A generated database is rebuilt rather than recovered: no fsync per commit.
            for (const char *p : {"PRAGMA synchronous=OFF", "PRAGMA cache_size=-32768"})
                if (auto r = m_db.exec(QString::fromLatin1(p)); !r)
                    return r.error();
        }
        // Must come first: every later step indexes m_days, and planBills divides bills among its
        // entries.
        makeDays();
        if (auto r = writeCodesAndOperators(); !r)
            return r.error();
        say(QStringLiteral("类别、原材料、产成品与物料清单"));
        if (auto r = writeMaterials(); !r)
            return r.error();
        if (auto r = writeProducts(); !r)
            return r.error();
        if (auto r = writePartners(); !r)
            return r.error();
        say(QStringLiteral("生产计划"));
        if (auto r = writePlans(); !r)
            return r.error();
        // Needs the products, bills of materials and sorted launches, and writes nothing itself.
        // It draws from the random engine, so it must stay between writePlans and writeBills.
        planBills();
        // The kept stock totals are filled once from the lines rather than changed line by line
        // (with the triggers firing a million lines took 64 s instead of 17 s; the fill takes 4 s).
        if (auto r = StockTotals::suspend(m_db); !r)
            return r.error();
        if (auto r = writeBills(); !r)
            return r.error();
        say(QStringLiteral("库存合计"));
        {
            // The totals are rebuilt in a single transaction, so a failure leaves them suspended
            // instead of half filled.
            Transaction tx(m_db);
            if (!tx.ok())
                return tx.error();
            if (auto r = StockTotals::resume(m_db); !r)
                return r.error();
            if (auto r = tx.commit(); !r)
                return r.error();
        }
        // Comes after the bills, because writeBills sets received and started on the launches.
        if (auto r = writeLaunches(); !r)
            return r.error();
        if (!m_db.isSqlite()) {
            // Autovacuum would soon vacuum and analyse the new rows on its own (it sets the
            // visibility map that index-only scans need); do it now so that every run measures
            // the same plans.
            if (auto r = m_db.exec(QStringLiteral("VACUUM (ANALYZE)")); !r)
                return r.error();
        }
        // The counts were filled in by the writers along the way from their BatchInsert totals.
        return m_stats;
    }

private:
    // The progress callback only reports text; it has no effect on the data.
    void say(const QString &text)
    {
        if (m_progress)
            m_progress(text);
    }

    // Checks six tables and stops at the first non-empty one or the first failed count, before
    // anything is written.
    Result<void> checkEmpty()
    {
        for (const char *table : {"t_goods", "Product", "DepotM", "DepotD", "jhDepotM", "t_client"}) {
            auto n = m_db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QString::fromLatin1(table)));
            if (!n)
                return n.error();
            if (n->toLongLong() > 0)
                return makeError(QStringLiteral("数据库中已有数据，只能在新建的数据库上生成"),
                                 QStringLiteral("table %1 is not empty").arg(QString::fromLatin1(table)));
        }
        return {};
    }

    // Takes the year span to be at least 1 and starts the day after the date that many years
    // before lastDay. It keeps Monday to Friday (dayOfWeek 1 to 5), so one year gives about 260
    // days.
    void makeDays()
    {
        const QDate first = m_o.lastDay.addYears(-std::max(1, m_o.years)).addDays(1);
        for (QDate d = first; d <= m_o.lastDay; d = d.addDays(1))
            if (d.dayOfWeek() <= 5)
                m_days.push_back(d);
    }

    // Surname and given name are each drawn independently, so the same name can repeat.
    QString personName() { return u8(m_rng.pick(kSurnames)) + u8(m_rng.pick(kGiven)); }
    // Returns n random decimal digits; leading zeros are kept and n <= 0 gives an empty string.
    QString digits(int n)
    {
        QString s;
        for (int i = 0; i < n; ++i)
            s += QChar(u'0' + m_rng.below(10));
        return s;
    }

    // One transaction for the code lists, roles, role rights, operators and the system record.
    Result<void> writeCodesAndOperators()
    {
        Transaction tx(m_db);
        if (!tx.ok())
            return tx.error();
        BatchInsert codes(m_db, QStringLiteral("t_code"), {QStringLiteral("F_type"), QStringLiteral("F_name")});
        for (const auto &list : codeLists()) {
            std::vector<const char *> names = list.names;
            // These two lists are empty in codeLists(), so their names are taken from kDepots and
            // kEmpNames.
            if (QByteArray(list.type) == "depot")
                names = kDepots;
            else if (QByteArray(list.type) == "empname")
                names = kEmpNames;
            for (const char *n : names)
                if (auto r = codes.add({u8(list.type), u8(n)}); !r)
                    return r;
        }
        if (auto r = codes.flush(); !r)
            return r;

        // Roles with their permissions, and the operators who make and approve the bills.
        auto limits = m_db.exec(QStringLiteral("SELECT F_Code FROM Limits ORDER BY F_Code"));
        // Rights are granted over every permission code already present in Limits, in code order.
        if (!limits)
            return limits.error();
        QStringList codesAll;
        while (limits->next())
            codesAll << limits->value(0).toString();
        // Roles are written before the role rights and operators that refer to their codes.
        for (const auto &[code, name] : kRoles)
            if (auto r = m_db.exec(QStringLiteral("INSERT INTO PartList (F_Code, F_Name, F_Flag, F_Mem) VALUES (?, ?, ?, ?)"),
                                   {u8(code), u8(name), false, QString()});
                !r)
                return r.error();
        BatchInsert partLimit(m_db, QStringLiteral("PartLimit"), {QStringLiteral("F_PartCode"), QStringLiteral("F_LmtCode")});
        // Each code must be non-empty, since its first character is read. Tracing the rules: 101
        // goes to all three roles, 302 to store keepers and sales, 205 to store keepers and
        // planners, 401 to all three, and any code starting with 5 to none.
        for (const QString &lmt : codesAll) {
            const QChar group = lmt.at(0);
            // Store keepers: bills and master data; sales: sales bills and queries; planners: plans.
            const bool store = group != QLatin1Char('5');
            const bool sales = lmt == QLatin1String("101") || group == QLatin1Char('4') || lmt.startsWith(QLatin1String("30"));
            const bool planner = lmt == QLatin1String("101") || group == QLatin1Char('2') || group == QLatin1Char('4');
            if (store)
                if (auto r = partLimit.add({QStringLiteral("01"), lmt}); !r)
                    return r;
            if (sales)
                if (auto r = partLimit.add({QStringLiteral("02"), lmt}); !r)
                    return r;
            if (planner)
                if (auto r = partLimit.add({QStringLiteral("03"), lmt}); !r)
                    return r;
        }
        if (auto r = partLimit.flush(); !r)
            return r;
        // Every operator gets an empty password. The role decides F_check (only 01) and F_set
        // (every role but 02), and the remaining flags are the same for all.
        for (const auto &op : kOperators)
            if (auto r = m_db.exec(QStringLiteral("INSERT INTO OperList (F_Code, F_Name, F_PassWord, F_PartCode, F_Flag, F_new, "
                                                  "F_edit, F_del, F_check, F_set, F_KHedit, F_price, F_Mem) "
                                                  "VALUES (?, ?, '', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                   {u8(op.code), u8(op.name), u8(op.role), false, true, true, QByteArray(op.role) == "01",
                                    QByteArray(op.role) != "02", false, true, true, QString()});
                !r)
                return r.error();
        // The UPDATE has no WHERE clause, so every SysInfo row gets these values.
        if (auto r = m_db.exec(QStringLiteral("UPDATE SysInfo SET F_Code = ?, F_Name = ?, F_Manager = ?, F_Phone = ?"),
                               {u8("宁波恒达机电制造有限公司"), u8("宁波市北仑区新矸街道"), u8("周国庆"),
                                QStringLiteral("0574-86881234")});
            !r)
            return r.error();
        return tx.commit();
    }

    // Writes one top node and its children to t_treecode, and returns their paths so that items
    // can store them as F_type.
    Result<void> writeTree(const QString &flag, const QString &top, const std::vector<QString> &subs, int topIndex,
                           BatchInsert &tree, QString &topPath, std::vector<QString> &subPaths)
    {
        // The top index becomes a three-digit code, so index 0 gives 001. Children append their
        // own three digits: 001001, 001002 and so on.
        const QString topCode = QStringLiteral("%1").arg(topIndex + 1, 3, 10, QLatin1Char('0'));
        // The literal is two backslashes, so a path is two backslashes, the top name, then one
        // backslash before each child name.
        topPath = QStringLiteral("\\\\") + top;
        if (auto r = tree.add({topCode, top, topPath, flag}); !r)
            return r;
        // Cleared so that the output vector lines up index by index with subs even when the caller
        // reuses it.
        subPaths.clear();
        for (size_t i = 0; i < subs.size(); ++i) {
            const QString path = topPath + QLatin1Char('\\') + subs[i];
            subPaths.push_back(path);
            if (auto r = tree.add({topCode + QStringLiteral("%1").arg(int(i) + 1, 3, 10, QLatin1Char('0')), subs[i], path, flag}); !r)
                return r;
        }
        return {};
    }

    // Standard EAN-13 check digit, with weights 1 and 3 alternating from the first digit. For
    // 690000000001 the sum is 6×1 + 9×3 + 1×3 = 36, so the check digit is (10 − 6) % 10 = 4,
    // giving 6900000000014. The input must have at least 12 digits.
    static QString ean13(const QString &twelve)
    {
        int sum = 0;
        for (int i = 0; i < 12; ++i)
            sum += (twelve.at(i).unicode() - '0') * (i % 2 ? 3 : 1);
        return twelve + QChar(u'0' + (10 - sum % 10) % 10);
    }

    // Fills %1 from a and %2 from b. QString::arg replaces every copy of the lowest marker, so
    // ∠%1×%1×%2mm with 40 and 4 gives ∠40×40×4mm. A format with only %2 takes its value from b.
    // Any list that a format uses must be non-empty.
    QString specFor(const SubCategory &s)
    {
        QString spec = u8(s.specFormat);
        const bool first = spec.contains(QStringLiteral("%1"));
        const bool second = spec.contains(QStringLiteral("%2"));
        if (first && second)
            return spec.arg(m_rng.pick(s.a)).arg(m_rng.pick(s.b));
        if (second)
            return spec.arg(m_rng.pick(s.b));
        return first ? spec.arg(m_rng.pick(s.a)) : spec;
    }

    // One transaction: the category tree first, then the items that store its paths. Also fills
    // m_materials and the per-category index that the bills of materials draw from.
    Result<void> writeMaterials()
    {
        Transaction tx(m_db);
        if (!tx.ok())
            return tx.error();
        BatchInsert tree(m_db, QStringLiteral("t_treecode"),
                         {QStringLiteral("F_code"), QStringLiteral("F_name"), QStringLiteral("F_likecode"), QStringLiteral("F_flag")});
        const auto &cats = materialCategories();
        struct Slot {
            int top, sub;
            QString path;
        };
        // One slot per subcategory in table order. Items are dealt out round-robin, so material 0
        // goes to the first subcategory, material 1 to the second, and so on.
        std::vector<Slot> places;
        for (size_t t = 0; t < cats.size(); ++t) {
            std::vector<QString> subs;
            for (const auto &s : cats[t].subs)
                subs.push_back(u8(s.name));
            QString topPath;
            std::vector<QString> subPaths;
            if (auto r = writeTree(QStringLiteral("goodtype"), u8(cats[t].name), subs, int(t), tree, topPath, subPaths); !r)
                return r;
            for (size_t s = 0; s < subs.size(); ++s)
                places.push_back({int(t), int(s), subPaths[s]});
        }
        // The tree rows are flushed before the goods batch starts, so every goods row's path
        // already exists when it is inserted.
        if (auto r = tree.flush(); !r)
            return r;

        BatchInsert goods(m_db, QStringLiteral("t_goods"),
                          {QStringLiteral("F_code"), QStringLiteral("F_name"), QStringLiteral("F_PYcode"), QStringLiteral("F_type"),
                           QStringLiteral("F_spec"), QStringLiteral("F_unit"), QStringLiteral("F_address"), QStringLiteral("F_amount"),
                           QStringLiteral("F_price"), QStringLiteral("F_totalPrice"), QStringLiteral("F_price1"),
                           QStringLiteral("F_price2"), QStringLiteral("F_Hdepot"), QStringLiteral("F_Ddepot"),
                           QStringLiteral("F_flag"), QStringLiteral("F_Memo1"), QStringLiteral("F_ZF1")},
                          150);
        // Serials are kept per top category, so each prefix numbers its own items from 0001
        // upward.
        std::vector<int> serial(cats.size(), 0);
        for (int i = 0; i < m_o.materials; ++i) {
            const Slot &slot = places[size_t(i % int(places.size()))];
            const TopCategory &top = cats[size_t(slot.top)];
            const SubCategory &sub = top.subs[size_t(slot.sub)];
            Item it;
            it.code = u8(top.codePrefix) + QStringLiteral("%1").arg(++serial[size_t(slot.top)], 4, 10, QLatin1Char('0'));
            it.name = u8(m_rng.pick(top.grades)) + u8(sub.name);
            // 69 plus the 1-based index padded to ten digits gives 12 digits, so every material
            // gets a distinct EAN-13 number.
            it.pycode = ean13(QStringLiteral("69") + QStringLiteral("%1").arg(i + 1, 10, 10, QLatin1Char('0')));
            it.type = slot.path;
            it.spec = specFor(sub);
            it.unit = u8(sub.unit);
            it.address = u8(m_rng.pick(kPlaces));
            it.price = round2(m_rng.real(sub.priceLo, sub.priceHi));
            it.stopped = m_rng.chance(0.02);
            // Drawn even for stopped items, so the number of draws per item stays fixed. 15 %
            // start at zero; the rest get a multiple of 10 from 10 to 2000.
            const double opening = m_rng.chance(0.15) ? 0.0 : double(m_rng.range(1, 200) * 10);
            if (it.stopped)
                ++m_stats.stoppedItems;
            // A stopped item keeps the drawn opening in its F_amount column, but the stock
            // tracking in writeBills starts it at zero.
            it.opening = it.stopped ? 0 : opening;
            // Braced-list elements are evaluated left to right, so the random draws inside happen
            // in a fixed order. The two columns after the prices get opening × 5 + 1000 and
            // opening / 10 rounded down; an opening of 200 gives 2000 and 20.
            if (auto r = goods.add({it.code, it.name, it.pycode, it.type, it.spec, it.unit, it.address, opening, it.price,
                                    round2(opening * it.price), round2(it.price * 1.08), round2(it.price * 0.95),
                                    opening * 5 + 1000, std::floor(opening / 10), it.stopped,
                                    it.stopped ? u8("已停用，由替代料代替") : QString(),
                                    m_rng.chance(0.3) ? u8("库位") + QStringLiteral("A-%1").arg(m_rng.range(1, 40)) : QString()});
                !r)
                return r;
            // Kept parallel to m_materials so that the category index below can be built once all
            // materials exist.
            m_materialTop.push_back(slot.top);
            m_materials.push_back(std::move(it));
        }
        if (auto r = goods.flush(); !r)
            return r;
        m_stats.materials = goods.total();
        // For each top category, the indexes of its materials in creation order. skewed() then
        // favours the earlier ones when building bills of materials.
        m_materialsByTop.resize(cats.size());
        for (size_t i = 0; i < m_materials.size(); ++i)
            m_materialsByTop[size_t(m_materialTop[i])].push_back(int(i));
        return tx.commit();
    }

    // One transaction: the product tree, then products and their bill-of-materials lines
    // interleaved. m_boms ends up index-aligned with m_products.
    Result<void> writeProducts()
    {
        Transaction tx(m_db);
        if (!tx.ok())
            return tx.error();
        BatchInsert tree(m_db, QStringLiteral("t_treecode"),
                         {QStringLiteral("F_code"), QStringLiteral("F_name"), QStringLiteral("F_likecode"), QStringLiteral("F_flag")});
        const auto &cats = productCategories();
        struct Slot {
            int top, kind;
            QString path;
        };
        std::vector<Slot> places;
        for (size_t t = 0; t < cats.size(); ++t) {
            std::vector<QString> subs;
            for (const auto &k : cats[t].kinds)
                subs.push_back(u8(k.name));
            QString topPath;
            std::vector<QString> subPaths;
            if (auto r = writeTree(QStringLiteral("producttype"), u8(cats[t].name), subs, int(t), tree, topPath, subPaths); !r)
                return r;
            for (size_t s = 0; s < subs.size(); ++s)
                places.push_back({int(t), int(s), subPaths[s]});
        }
        if (auto r = tree.flush(); !r)
            return r;

        BatchInsert products(m_db, QStringLiteral("Product"),
                             {QStringLiteral("F_code"), QStringLiteral("F_name"), QStringLiteral("F_PYcode"), QStringLiteral("F_type"),
                              QStringLiteral("F_spec"), QStringLiteral("F_unit"), QStringLiteral("F_amount"), QStringLiteral("F_price"),
                              QStringLiteral("F_totalprice"), QStringLiteral("F_price1"), QStringLiteral("F_price2"),
                              QStringLiteral("F_deptUp"), QStringLiteral("F_deptDown"), QStringLiteral("F_flag"),
                              QStringLiteral("F_Memo1")},
                             150);
        BatchInsert bom(m_db, QStringLiteral("ProductDetail"),
                        {QStringLiteral("F_mainCode"), QStringLiteral("F_goodcode"), QStringLiteral("F_goodName"),
                         QStringLiteral("F_type"), QStringLiteral("F_spec"), QStringLiteral("F_unit"), QStringLiteral("F_address"),
                         QStringLiteral("F_amount"), QStringLiteral("F_price"), QStringLiteral("F_totalprice"),
                         QStringLiteral("F_Depot"), QStringLiteral("F_Flag")},
                        200);
        std::vector<int> serial(cats.size(), 0);
        // Holds the index of the last product that used each material, so the duplicate check
        // needs no clearing between products.
        std::vector<int> mark(m_materials.size(), -1);
        for (int i = 0; i < m_o.products; ++i) {
            const Slot &slot = places[size_t(i % int(places.size()))];
            const ProductTop &top = cats[size_t(slot.top)];
            const ProductKind &kind = top.kinds[size_t(slot.kind)];
            const auto &series = m_rng.pick(kSeries);
            Item it;
            it.code = u8(top.codePrefix) + QStringLiteral("%1").arg(10000 + ++serial[size_t(slot.top)]);
            it.name = u8(series.first) + u8(kind.name);
            it.pycode = QString::fromLatin1(series.second) + QString::fromLatin1(kind.initials);
            it.type = slot.path;
            it.spec = u8(m_rng.pick(kind.specs));
            it.unit = u8(kind.unit);
            it.price = round2(m_rng.real(kind.priceLo, kind.priceHi));
            it.stopped = m_rng.chance(0.02);
            if (it.stopped)
                ++m_stats.stoppedItems;
            // 20 % start at zero; the rest get a multiple of 10 from 10 to 600. As with materials,
            // a stopped product is tracked from zero.
            const double opening = m_rng.chance(0.2) ? 0.0 : double(m_rng.range(1, 60) * 10);
            it.opening = it.stopped ? 0 : opening;
            // Prices are drawn as +15 % and −10 % of the list price. The last two stock columns
            // are 2000 and 20 for every product.
            if (auto r = products.add({it.code, it.name, it.pycode, it.type, it.spec, it.unit, opening, it.price,
                                       round2(opening * it.price), round2(it.price * 1.15), round2(it.price * 0.9), 2000.0,
                                       20.0, it.stopped, it.stopped ? u8("停产") : QString()});
                !r)
                return r;

            // Bill of materials: 5 to 20 materials, mostly from the categories this kind is made of.
            std::vector<BomLine> lines;
            // Capped at the material count, so a small material list cannot ask for more distinct
            // materials than exist.
            const int count = std::min(m_rng.range(5, 20), int(m_materials.size()));
            // Bounds the attempts at 10000, so empty category pools or repeated duplicates cannot
            // loop forever. The bill of materials may then come out shorter than count.
            int guard = 0;
            while (int(lines.size()) < count && guard++ < 10000) {
                int m;
                // 85 % of picks come from one of the kind's own material categories, skewed
                // towards each category's earliest materials. The rest come from the whole
                // material list.
                if (m_rng.chance(0.85)) {
                    const auto &pool = m_materialsByTop[size_t(m_rng.pick(kind.materialCats))];
                    // The attempt still counts against the guard, so kinds whose categories have
                    // no materials end with only the random picks.
                    if (pool.empty())
                        continue;
                    m = pool[size_t(m_rng.skewed(int(pool.size())))];
                } else {
                    m = m_rng.below(int(m_materials.size()));
                }
                if (mark[size_t(m)] == i)
                    continue;
                mark[size_t(m)] = i;
                const Item &mat = m_materials[size_t(m)];
                // Pieces get whole amounts from 1 to 24. Every other unit gets 0.2 to 6.0, rounded
                // to cents.
                const bool countable = mat.unit == u8("个") || mat.unit == u8("只") || mat.unit == u8("片");
                const double amount = countable ? double(m_rng.range(1, 24)) : round2(m_rng.real(0.2, 6.0));
                lines.push_back({m, amount});
                if (auto r = bom.add({it.code, mat.code, mat.name, mat.type, mat.spec, mat.unit, mat.address, amount, mat.price,
                                      round2(amount * mat.price), u8("原材料仓库"), false});
                    !r)
                    return r;
            }
            // m_boms[p] is product p's bill of materials. Production bills use it to size their
            // lines and quantities.
            m_boms.push_back(std::move(lines));
            m_products.push_back(std::move(it));
        }
        if (auto r = products.flush(); !r)
            return r;
        if (auto r = bom.flush(); !r)
            return r;
        m_stats.products = products.total();
        m_stats.bomLines = bom.total();
        return tx.commit();
    }

    // Suppliers and customers share t_client and differ in F_operFlag (0 or 1), their code prefix
    // and their type list. Suppliers are written first and fill m_suppliers; customers then fill
    // m_customers.
    Result<void> writePartners()
    {
        Transaction tx(m_db);
        if (!tx.ok())
            return tx.error();
        BatchInsert clients(m_db, QStringLiteral("t_client"),
                            {QStringLiteral("F_operFlag"), QStringLiteral("F_Code"), QStringLiteral("F_Name"), QStringLiteral("F_type"),
                             QStringLiteral("F_LinkMan"), QStringLiteral("F_Phone"), QStringLiteral("F_handPhone"),
                             QStringLiteral("F_fax"), QStringLiteral("F_Address"), QStringLiteral("F_Postcode"),
                             QStringLiteral("F_bank"), QStringLiteral("F_account"), QStringLiteral("F_ratecode"),
                             QStringLiteral("F_homepage"), QStringLiteral("F_Email"), QStringLiteral("F_Enrol"),
                             QStringLiteral("F_empName"), QStringLiteral("F_useFlag"), QStringLiteral("F_Mem")},
                            100);
        const auto &lists = codeLists();
        auto listOf = [&](const char *type) -> const std::vector<const char *> & {
            for (const auto &l : lists)
                if (QByteArray(l.type) == type)
                    return l.names;
            // An unknown type falls back to the first list, the units.
            return lists.front().names;
        };
        for (int kind = 0; kind < 2; ++kind) {
            const int count = kind == 0 ? m_o.suppliers : m_o.customers;
            auto &out = kind == 0 ? m_suppliers : m_customers;
            for (int i = 0; i < count; ++i) {
                const QString city = u8(m_rng.pick(kCities));
                // City, trade name, line of business: unique by the serial when the words repeat.
                QString name = city + u8(m_rng.pick(kTrades)) + u8(m_rng.pick(kind == 0 ? kSupplierTrades : kCustomerTrades))
                    + u8("有限公司");
                // Past 96 partners of one kind, the serial goes into the name, so names stay
                // distinct once the word combinations repeat.
                if (i >= int(kTrades.size() * 4))
                    name = city + u8(m_rng.pick(kTrades)) + QString::number(i) + u8(m_rng.pick(kind == 0 ? kSupplierTrades : kCustomerTrades))
                        + u8("有限公司");
                // Codes are GYS or KH followed by a four-digit serial from 0001, numbered
                // separately for each kind.
                Partner p{(kind == 0 ? QStringLiteral("GYS") : QStringLiteral("KH")) + QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0')),
                          name};
                // A leading 0 and a number from 510 to 599 form the area code shared by phone and
                // fax.
                const QString area = QStringLiteral("0%1").arg(m_rng.range(510, 599));
                // The homepage and e-mail are built from the lowercased code. A partner's use flag
                // is set with probability 0.03.
                if (auto r = clients.add({kind == 0 ? 0 : 1, p.code, p.name,
                                          u8(m_rng.pick(listOf(kind == 0 ? "suptype" : "clttype"))), personName(),
                                          area + QLatin1Char('-') + QChar(u'8') + digits(7), QStringLiteral("13") + digits(9),
                                          area + QLatin1Char('-') + QChar(u'8') + digits(7),
                                          city + u8("市") + u8(m_rng.pick(kRoads)) + QString::number(m_rng.range(1, 999)) + u8("号"),
                                          QString::number(m_rng.range(100000, 899999)),
                                          u8(m_rng.pick(kBanks)) + city + u8("分行"), QStringLiteral("62") + digits(17),
                                          QStringLiteral("91") + digits(6) + QStringLiteral("MA") + digits(8),
                                          QStringLiteral("www.%1.com.cn").arg(p.code.toLower()),
                                          QStringLiteral("sales@%1.com.cn").arg(p.code.toLower()), personName(),
                                          u8(m_rng.pick(kEmpNames)), m_rng.chance(0.03), QString()});
                    !r)
                    return r;
                // Kept in creation order, so the skewed picks in plans and bills favour the
                // earliest partners.
                out.push_back(std::move(p));
            }
        }
        if (auto r = clients.flush(); !r)
            return r;
        m_stats.partners = clients.total();
        return tx.commit();
    }

    // Plans spread over the working days; most plan lines are launched a few days later.
    Result<void> writePlans()
    {
        // One transaction covers plan heads, plan lines and the in-memory launches made from them.
        Transaction tx(m_db);
        if (!tx.ok())
            return tx.error();
        BatchInsert heads(m_db, QStringLiteral("jhDepotM"),
                          {QStringLiteral("F_code"), QStringLiteral("F_Flag"), QStringLiteral("F_makeDate"), QStringLiteral("F_date"),
                           QStringLiteral("F_empName"), QStringLiteral("F_oldcode"), QStringLiteral("F_depot"),
                           QStringLiteral("F_client"), QStringLiteral("F_maker"), QStringLiteral("F_Auditer"),
                           QStringLiteral("F_CheckFlag"), QStringLiteral("F_Memo1")});
        BatchInsert lines(m_db, QStringLiteral("jhDepotD"),
                          {QStringLiteral("F_Code"), QStringLiteral("F_GoodCode"), QStringLiteral("F_GoodName"),
                           QStringLiteral("F_Type"), QStringLiteral("F_Spec"), QStringLiteral("F_Unit"), QStringLiteral("F_Amount"),
                           QStringLiteral("F_Price"), QStringLiteral("F_TotalPrice"), QStringLiteral("F_Memo1")});
        // Days are drawn uniformly and then sorted, so plans are written in date order and each
        // day's serial counts up from 1.
        std::vector<int> planDays;
        for (int i = 0; i < m_o.plans; ++i)
            planDays.push_back(m_rng.below(int(m_days.size())));
        std::sort(planDays.begin(), planDays.end());
        int seq = 0;
        int lastDay = -1;
        // Plans before the last 20 working days are always approved, later ones with probability
        // 0.5. With 20 days or fewer, cutoff is not positive and every plan takes the 0.5 draw.
        const int cutoff = int(m_days.size()) - 20;
        for (int day : planDays) {
            seq = day == lastDay ? seq + 1 : 1;
            lastDay = day;
            // The code has only three serial digits, so plans past 999 on one day are skipped, and
            // fewer plans than requested can be written.
            if (seq > 999)
                continue;
            Plan plan;
            plan.code = QStringLiteral("JH") + m_days[size_t(day)].toString(QStringLiteral("yyyyMMdd"))
                + QStringLiteral("%1").arg(seq, 3, 10, QLatin1Char('0'));
            plan.day = day;
            plan.customer = m_customers.empty() ? -1 : m_rng.skewed(int(m_customers.size()));
            const bool approved = day < cutoff || m_rng.chance(0.5);
            if (auto r = heads.add({plan.code, 1, m_days[size_t(day)], m_days[size_t(day)], u8(m_rng.pick(kEmpNames)),
                                    QStringLiteral("HT") + m_days[size_t(day)].toString(QStringLiteral("yyMM")) + digits(4),
                                    u8(m_rng.pick(kDepots)), plan.customer < 0 ? QString() : m_customers[size_t(plan.customer)].name,
                                    u8("张伟"), approved ? u8("系统管理员") : QString(), approved, QString()});
                !r)
                return r;
            // Capped at the product count, so the distinct-pick loop below always ends.
            const int count = std::min(m_rng.range(1, 6), int(m_products.size()));
            std::vector<int> chosen;
            while (int(chosen.size()) < count) {
                const int p = m_rng.skewed(int(m_products.size()));
                if (std::find(chosen.begin(), chosen.end(), p) == chosen.end())
                    chosen.push_back(p);
            }
            for (int p : chosen) {
                const Item &prod = m_products[size_t(p)];
                // Multiples of 10 from 20 to 500. The same value becomes the launch's planned
                // quantity.
                const double qty = double(m_rng.range(2, 50) * 10);
                if (auto r = lines.add({plan.code, prod.code, prod.name, prod.type, prod.spec, prod.unit, qty, prod.price,
                                        round2(qty * prod.price), QString()});
                    !r)
                    return r;
                // Only approved plans are launched, and then 90 % of their lines. A plan can
                // therefore have no launches at all.
                if (approved && m_rng.chance(0.9)) {
                    Launch l;
                    l.plan = int(m_plans.size());
                    l.product = p;
                    l.planned = qty;
                    // The launch follows the plan by 0 to 5 working days, but never past the last
                    // day.
                    l.day = std::min(int(m_days.size()) - 1, day + m_rng.range(0, 5));
                    plan.launches.push_back(int(m_launches.size()));
                    m_launches.push_back(l);
                }
            }
            m_plans.push_back(std::move(plan));
        }
        if (auto r = heads.flush(); !r)
            return r;
        if (auto r = lines.flush(); !r)
            return r;
        m_stats.plans = heads.total();
        m_stats.planLines = lines.total();
        // Launch indexes sorted by launch day. The sort is stable, so ties keep creation order,
        // and runningLaunch can binary-search by day.
        m_launchOrder.resize(m_launches.size());
        for (size_t i = 0; i < m_launches.size(); ++i)
            m_launchOrder[i] = int(i);
        std::stable_sort(m_launchOrder.begin(), m_launchOrder.end(),
                         [&](int a, int b) { return m_launches[size_t(a)].day < m_launches[size_t(b)].day; });
        return tx.commit();
    }

    // A launch running on `day` (launched within the last 40 working days), or -1.
    int runningLaunch(int day)
    {
        // The comparators below look at launch days through this lambda, so the search runs over
        // m_launchOrder without copying days out.
        auto dayOf = [&](int i) { return m_launches[size_t(i)].day; };
        // hi is the first launch whose day is after the given day.
        auto hi = std::upper_bound(m_launchOrder.begin(), m_launchOrder.end(), day,
                                   [&](int d, int i) { return d < dayOf(i); });
        // lo is the first launch on or after day − 40. On day 100, the range covers launches from
        // day 60 to day 100 inclusive.
        auto lo = std::lower_bound(m_launchOrder.begin(), hi, day - 40, [&](int i, int d) { return dayOf(i) < d; });
        if (lo == hi)
            return -1;
        // Returns an index into m_launches, chosen uniformly from the range, not a position in
        // m_launchOrder.
        return *(lo + m_rng.below(int(hi - lo)));
    }

    // Decides every bill's day, kind, order and number of lines before anything is written,
    // so that the lines add up to exactly the requested total.
    void planBills()
    {
        // Running sums of the shares: 0.18, 0.24, 0.28, 0.48, 0.64, 0.70, 0.74, 1.00.
        std::vector<double> cumulative;
        double sum = 0;
        for (const auto &k : kKinds)
            cumulative.push_back(sum += k.share);
        const int nDays = int(m_days.size());
        std::vector<std::array<int, 8>> perDay(static_cast<size_t>(nDays));
        for (auto &a : perDay)
            a.fill(0);
        m_bills.reserve(size_t(m_o.bills));
        for (int i = 0; i < m_o.bills; ++i) {
            BillPlan b;
            const double u = m_rng.real() * sum;
            // Finds the first running sum >= u. For example, u = 0.25 lands on 0.28, index 2,
            // which is kind 2.
            const int k = int(std::lower_bound(cumulative.begin(), cumulative.end(), u) - cumulative.begin());
            // Clamped to index 7 in case rounding leaves u above the last running sum.
            b.kind = kKinds[size_t(std::min(k, 7))].flag;
            b.day = m_rng.below(nDays);
            int guard = 0;
            // While the drawn day already holds 999 bills of this kind, the next day is tried,
            // wrapping round. After nDays tries it stops, so an overfull request can push a day
            // past 999.
            while (perDay[size_t(b.day)][size_t(kindIndex(b.kind))] >= 999 && guard++ < nDays)
                b.day = (b.day + 1) % nDays;
            ++perDay[size_t(b.day)][size_t(kindIndex(b.kind))];
            m_bills.push_back(b);
        }
        // Sorted by day with a stable sort, so writeBills writes the calendar in order and the
        // running stock follows it.
        std::stable_sort(m_bills.begin(), m_bills.end(), [](const BillPlan &a, const BillPlan &b) { return a.day < b.day; });

        qint64 fixed = 0, adjustable = 0;
        for (BillPlan &b : m_bills) {
            switch (b.kind) {
            case -2:
            case 2: {
                // May return -1 when nothing was launched in the last 40 working days; a random
                // product is used instead.
                b.launch = runningLaunch(b.day);
                const int product = b.launch >= 0 ? m_launches[size_t(b.launch)].product : m_rng.below(int(m_products.size()));
                const int bom = int(m_boms[size_t(product)].size());
                // One finished-product line plus material lines: the whole bill of materials for
                // kind -2, and 1 to 5 of its lines for kind 2. A 12-line bill of materials gives
                // 13 lines for kind -2 and 2 to 6 for kind 2.
                b.lines = 1 + (b.kind == -2 ? bom : std::min(bom, m_rng.range(1, 5)));
                if (b.launch < 0)
                    b.plan = -1 - product; // no order: the product itself, kept negative
                break;
            }
            case 3:
                // 85 % of finished-goods receipts look for a running launch. If one is found, the
                // receipt serves its whole plan with one line per launch, and its size stays
                // fixed.
                if (m_rng.chance(0.85) && (b.launch = runningLaunch(b.day)) >= 0) {
                    b.plan = m_launches[size_t(b.launch)].plan;
                    b.lines = int(m_plans[size_t(b.plan)].launches.size());
                } else {
                    b.launch = -1;
                    b.adjustable = true;
                    b.lines = m_rng.range(3, 20);
                }
                break;
            case -5:
                // 30 % of issues try to borrow a running launch's plan as their order. The launch
                // itself is then dropped so the bill is not treated as production, and its size
                // stays adjustable.
                if (m_rng.chance(0.3) && (b.launch = runningLaunch(b.day)) >= 0)
                    b.plan = m_launches[size_t(b.launch)].plan;
                b.launch = -1;
                b.adjustable = true;
                b.lines = m_rng.range(5, 45);
                break;
            case 5: b.adjustable = true; b.lines = m_rng.range(1, 8); break;
            case 1: b.adjustable = true; b.lines = m_rng.range(15, 45); break;
            case -1: b.adjustable = true; b.lines = m_rng.range(8, 40); break;
            case -3: b.adjustable = true; b.lines = m_rng.range(5, 30); break;
            }
            (b.adjustable ? adjustable : fixed) += b.lines;
        }

        // Scale the free bills to the requested total, then settle the remainder one line at a time.
        auto cap = [&](const BillPlan &b) {
            // An adjustable bill never has more lines than distinct items exist in its pool, nor
            // more than 200, nor fewer than 1; with 30 materials, a material bill caps at 30.
            const int pool = rawKind(b.kind) ? int(m_materials.size()) : int(m_products.size());
            return std::max(1, std::min(200, pool));
        };
        if (adjustable > 0) {
            // A single scale factor for the adjustable bills. If 10000 lines are requested, 2000
            // are fixed and 4000 are adjustable, the factor is 2. If the fixed lines exceed the
            // request, the factor is negative and every adjustable bill clamps to 1.
            const double factor = double(m_o.lines - fixed) / double(adjustable);
            for (BillPlan &b : m_bills)
                if (b.adjustable)
                    b.lines = std::clamp(int(std::lround(b.lines * factor)), 1, cap(b));
        }
        qint64 total = 0;
        for (const BillPlan &b : m_bills)
            total += b.lines;
        // What rounding and clamping left over, to be settled one line at a time.
        qint64 diff = m_o.lines - total;
        // Each pass moves every adjustable bill by at most one line, in day order, until the
        // difference is gone.
        while (diff != 0) {
            bool moved = false;
            for (BillPlan &b : m_bills) {
                if (!b.adjustable || diff == 0)
                    continue;
                if (diff > 0 && b.lines < cap(b)) {
                    ++b.lines;
                    --diff;
                    moved = true;
                } else if (diff < 0 && b.lines > 1) {
                    --b.lines;
                    ++diff;
                    moved = true;
                }
            }
            // A whole pass with no change means every bill is at its cap, or at 1, so the total
            // stays off by diff.
            if (!moved)
                break; // the counts asked for cannot be met exactly; take what fits
        }
    }

    // Distinct items for one bill, the popular ones more often.
    // Items whose running stock went below zero wait here for a receipt.
    struct Shortage {
        // Running stock per item in the same order as the item vector, starting from each item's
        // opening. Stopped items start at zero.
        std::vector<double> stock;
        // Marks items already waiting, so an item that stays below zero is queued only once.
        std::vector<char> queued;
        // FIFO of short items, consumed through head rather than by erasing from the front.
        std::vector<int> queue;
        size_t head = 0;

        // Every item starts unqueued, so the queue begins empty even when openings are zero.
        explicit Shortage(const std::vector<Item> &items)
        {
            for (const Item &it : items)
                stock.push_back(it.opening);
            queued.assign(items.size(), 0);
        }
        // Positive quantities add to stock and negative ones take from it. An item is queued the
        // first time it drops below zero while not already waiting.
        void move(int item, double signedQty)
        {
            stock[size_t(item)] += signedQty;
            if (stock[size_t(item)] < 0 && !queued[size_t(item)]) {
                queued[size_t(item)] = 1;
                queue.push_back(item);
            }
        }
        // The next short item, or -1.
        int next()
        {
            // Items that a later receipt has already brought back to zero or above are skipped.
            // Each popped item is unmarked, so it can be queued again later.
            while (head < queue.size()) {
                const int i = queue[head++];
                queued[size_t(i)] = 0;
                if (stock[size_t(i)] < 0)
                    return i;
            }
            // Once the queue is drained, it is reset so that it does not grow without bound over a
            // million lines.
            queue.clear();
            head = 0;
            return -1;
        }
    };

    // Distinct items for one bill, the popular ones more often; a receipt first restocks
    // items that ran short (up to half of its lines).
    void pickItems(int count, int poolSize, std::vector<int> &out, std::vector<qint64> &mark, qint64 stamp,
                   const std::vector<int> &popularity, Shortage *restock = nullptr)
    {
        // The same output vector is reused for every bill.
        out.clear();
        // Restocking fills at most half the lines, rounded down, so a 9-line receipt restocks at
        // most 4 short items; its other lines are popular items.
        while (restock && int(out.size()) < count / 2) {
            const int i = restock->next();
            if (i < 0)
                break;
            // The stamp is the bill's index and marks start at −1, so no mark has to be cleared
            // between bills.
            if (mark[size_t(i)] == stamp)
                continue;
            mark[size_t(i)] = stamp;
            out.push_back(i);
        }
        // count must not exceed poolSize, or this loop never ends. The cap in planBills keeps
        // every bill that reaches here within its pool.
        while (int(out.size()) < count) {
            // Skewed ranks go through a shuffled table, so the often-used items are scattered
            // among the codes rather than being the first ones created.
            const int i = popularity[size_t(m_rng.skewed(poolSize))];
            if (mark[size_t(i)] == stamp)
                continue;
            mark[size_t(i)] = stamp;
            out.push_back(i);
        }
    }

    // Writes every planned bill in day order, heads and lines each batched. A transaction is
    // committed every billsPerTransaction bills. Quantities are fed into the running-stock
    // trackers as they are written, and launches are updated for writeLaunches.
    Result<void> writeBills()
    {
        const QStringList headCols = {QStringLiteral("F_Code"), QStringLiteral("F_Flag"), QStringLiteral("F_OperFlag"),
                                      QStringLiteral("F_MakeDate"), QStringLiteral("F_date"), QStringLiteral("F_Maker"),
                                      QStringLiteral("F_Auditer"), QStringLiteral("F_CheckFlag"), QStringLiteral("F_EmpName"),
                                      QStringLiteral("F_OldCode"), QStringLiteral("F_SCcode"), QStringLiteral("F_CLtype"),
                                      QStringLiteral("F_client"), QStringLiteral("F_depot"), QStringLiteral("F_amount"),
                                      QStringLiteral("F_TotalPrice"), QStringLiteral("F_Mem")};
        const QStringList lineCols = {QStringLiteral("F_Code"), QStringLiteral("F_GoodCode"), QStringLiteral("F_GoodName"),
                                      QStringLiteral("F_type"), QStringLiteral("F_spec"), QStringLiteral("F_unit"),
                                      QStringLiteral("F_address"), QStringLiteral("F_TMcode"), QStringLiteral("F_amount"),
                                      QStringLiteral("F_price"), QStringLiteral("F_totalPrice"), QStringLiteral("F_CBprice"),
                                      QStringLiteral("F_flag")};
        // Heads and lines get separate batches. Both are flushed before each commit, so no bill is
        // ever committed without its lines.
        BatchInsert heads(m_db, QStringLiteral("DepotM"), headCols, 100);
        BatchInsert lines(m_db, QStringLiteral("DepotD"), lineCols, 200);

        const auto &lists = codeLists();
        auto listOf = [&](const char *type) -> const std::vector<const char *> & {
            for (const auto &l : lists)
                if (QByteArray(l.type) == type)
                    return l.names;
            return lists.front().names;
        };
        // Which items are popular has nothing to do with their codes.
        std::vector<int> matPopularity(m_materials.size()), prodPopularity(m_products.size());
        for (size_t i = 0; i < matPopularity.size(); ++i)
            matPopularity[i] = int(i);
        for (size_t i = 0; i < prodPopularity.size(); ++i)
            prodPopularity[i] = int(i);
        // Fisher–Yates shuffle driven by the generator's own engine, so the popularity order is
        // the same for a given seed.
        for (size_t i = matPopularity.size(); i > 1; --i)
            std::swap(matPopularity[i - 1], matPopularity[size_t(m_rng.below(int(i)))]);
        for (size_t i = prodPopularity.size(); i > 1; --i)
            std::swap(prodPopularity[i - 1], prodPopularity[size_t(m_rng.below(int(i)))]);
        // Start at −1, which no bill index matches, so the first stamp on every item counts as
        // unused.
        std::vector<qint64> matMark(m_materials.size(), -1), prodMark(m_products.size(), -1);
        Shortage matShort(m_materials), prodShort(m_products);
        // A restocking line brings the item back above zero with some to spare.
        auto restockQty = [&](Shortage &s, int item, double usual) {
            const double short_ = -s.stock[size_t(item)];
            return short_ > 0 ? std::ceil(short_ / 10.0) * 10.0 + usual : usual;
        };

        // Serial counters per day and kind, separate from planBills' counters. Bill codes on a day
        // are therefore numbered 001, 002 and so on in writing order.
        std::vector<std::array<int, 8>> seq(m_days.size());
        for (auto &a : seq)
            a.fill(0);
        // Bills dated within the last 22 working days are approved only with probability 0.4;
        // earlier ones with 0.96.
        const int recent = int(m_days.size()) - 22; // about the last month is partly unapproved
        std::vector<int> items;

        // product says which vector item indexes. productLine marks only the finished-product line
        // of ±2 bills, which gets F_CBprice, flag 1, and no stock tracking.
        struct Line {
            int item;
            bool product;
            double qty, price;
            bool productLine;
        };
        std::vector<Line> billLines;

        int inTx = 0;
        // Opened lazily by the first bill of each group and reset after its commit.
        std::unique_ptr<Transaction> tx;
        qint64 done = 0;
        for (size_t bi = 0; bi < m_bills.size(); ++bi) {
            const BillPlan &b = m_bills[bi];
            if (!tx) {
                tx = std::make_unique<Transaction>(m_db);
                if (!tx->ok())
                    return tx->error();
            }
            const KindInfo &kind = kKinds[size_t(kindIndex(b.kind))];
            const QDate day = m_days[size_t(b.day)];
            // Counts from 1 on each day and kind, giving the three-digit suffix of the bill code.
            const int n = ++seq[size_t(b.day)][size_t(kindIndex(b.kind))];
            const QString code = QString::fromLatin1(kind.prefix) + day.toString(QStringLiteral("yyyyMMdd"))
                + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
            // 80 % of bills are made on their own day. The rest are made 1 to 3 working days
            // earlier, but never before the first day.
            const int makeIndex = m_rng.chance(0.8) ? b.day : std::max(0, b.day - m_rng.range(1, 3));
            const bool approved = b.day < recent ? m_rng.chance(0.96) : m_rng.chance(0.4);
            if (approved)
                ++m_stats.approvedBills;

            billLines.clear();
            QString oldCode, scCode, clType, client;
            const Launch *launch = b.launch >= 0 ? &m_launches[size_t(b.launch)] : nullptr;
            switch (b.kind) {
            case -2:
            case 2: {
                // Decodes the -1 - product encoding from planBills when no launch is set; -8 gives
                // product 7.
                const int product = launch ? launch->product : -1 - b.plan;
                const Item &prod = m_products[size_t(product)];
                // With a launch, 20 to 60 % of the planned quantity, at least 1: 200 planned at
                // 0.35 gives 70. Without one, a multiple of 5 from 5 to 100.
                const double made = launch ? std::max(1.0, std::round(launch->planned * m_rng.real(0.2, 0.6)))
                                           : double(m_rng.range(1, 20) * 5);
                // Kind -2 records the full quantity made; kind 2 records a tenth of it, at least
                // 1, so 70 becomes 7.
                const double qty = b.kind == -2 ? made : std::max(1.0, std::round(made * 0.1));
                billLines.push_back({product, true, qty, prod.price, true});
                const auto &bom = m_boms[size_t(product)];
                std::vector<size_t> order(bom.size());
                for (size_t i = 0; i < order.size(); ++i)
                    order[i] = i;
                // Only kind 2 shuffles, so its 1 to 5 lines are a random subset. Kind -2 walks the
                // whole bill of materials in order, since its b.lines − 1 equals the bill's size.
                if (b.kind == 2)
                    for (size_t i = order.size(); i > 1; --i)
                        std::swap(order[i - 1], order[size_t(m_rng.below(int(i)))]);
                // planBills sized b.lines as 1 plus at most the bill-of-materials size, so order
                // is never indexed past its end.
                for (int i = 0; i < b.lines - 1; ++i) {
                    const BomLine &bl = bom[order[size_t(i)]];
                    const Item &mat = m_materials[size_t(bl.material)];
                    // Kind -2 uses amount × made, rounded up to cents; 0.35 per unit for 70 units
                    // gives 24.5. Kind 2 takes 2 to 10 % of that, rounded and at least 1.
                    const double q = b.kind == -2 ? std::ceil(bl.amount * made * 100.0) / 100.0
                                                  : std::max(1.0, std::round(bl.amount * made * m_rng.real(0.02, 0.1)));
                    billLines.push_back({bl.material, false, q, mat.price, false});
                }
                // The plan code goes in as the old code, and the launch counts as started whether
                // or not the bill is approved.
                if (launch) {
                    oldCode = m_plans[size_t(launch->plan)].code;
                    m_launches[size_t(b.launch)].started = true;
                }
                break;
            }
            case 3:
                clType = u8(m_rng.pick(listOf("cprk")));
                // A plan-tied receipt has one line per launch, priced at 70 % of list. With 100
                // planned and 80 received, 20 are left; a 50 % draw of 50 is cut down to 20. Once
                // nothing is left, the receipt takes 1 to 5.
                if (b.plan >= 0) {
                    const Plan &plan = m_plans[size_t(b.plan)];
                    scCode = plan.code;
                    clType = u8("生产入库");
                    for (int li : plan.launches) {
                        Launch &l = m_launches[size_t(li)];
                        const double left = l.planned - l.received;
                        const double qty = left > 0 ? std::min(left, std::max(1.0, std::round(l.planned * m_rng.real(0.3, 0.7))))
                                                    : double(m_rng.range(1, 5));
                        billLines.push_back({l.product, true, qty, round2(m_products[size_t(l.product)].price * 0.7), false});
                        // Only approved receipts count towards received, and writeLaunches uses
                        // received for the finished quantity and state.
                        if (approved)
                            l.received += qty;
                        l.started = true;
                    }
                } else {
                    // A free receipt first takes up to half its lines from products that ran
                    // short, each with enough added to bring it back above zero.
                    pickItems(b.lines, int(m_products.size()), items, prodMark, qint64(bi), prodPopularity, &prodShort);
                    for (int p : items)
                        billLines.push_back({p, true, restockQty(prodShort, p, double(m_rng.range(1, 40))),
                                             round2(m_products[size_t(p)].price * 0.7), false});
                }
                break;
            case -3:
                clType = u8(m_rng.pick(listOf("cpck")));
                // Finished-goods issues take 1 to 10 of each item at list price and never restock.
                pickItems(b.lines, int(m_products.size()), items, prodMark, qint64(bi), prodPopularity);
                for (int p : items)
                    billLines.push_back({p, true, double(m_rng.range(1, 10)), m_products[size_t(p)].price, false});
                break;
            case -5:
            case 5: {
                // An order's customer can be −1 when there were no customers, which leaves the
                // client blank.
                const int cust = b.plan >= 0 ? m_plans[size_t(b.plan)].customer : m_rng.skewed(int(m_customers.size()));
                client = cust >= 0 && !m_customers.empty() ? m_customers[size_t(cust)].name : QString();
                if (b.plan >= 0)
                    scCode = m_plans[size_t(b.plan)].code;
                else if (m_rng.chance(0.4))
                    oldCode = QStringLiteral("HT") + day.toString(QStringLiteral("yyMM")) + digits(4);
                pickItems(b.lines, int(m_products.size()), items, prodMark, qint64(bi), prodPopularity);
                // Issues take 1 to 6 and returns 1 to 2, each priced at 105 to 130 % of list.
                for (int p : items)
                    billLines.push_back({p, true, double(b.kind == -5 ? m_rng.range(1, 6) : m_rng.range(1, 2)),
                                         round2(m_products[size_t(p)].price * m_rng.real(1.05, 1.3)), false});
                break;
            }
            case 1:
            case -1:
                clType = u8(m_rng.pick(listOf(b.kind == 1 ? "clrk" : "clck")));
                // Every material receipt and half of the material issues name a supplier.
                if (b.kind == 1 || m_rng.chance(0.5))
                    client = m_suppliers.empty() ? QString() : m_suppliers[size_t(m_rng.skewed(int(m_suppliers.size())))].name;
                if (b.kind == 1 && m_rng.chance(0.6))
                    oldCode = QStringLiteral("CG") + day.toString(QStringLiteral("yyMMdd")) + digits(3);
                // Only material receipts restock short materials; material issues pick popular
                // materials alone.
                pickItems(b.lines, int(m_materials.size()), items, matMark, qint64(bi), matPopularity,
                          b.kind == 1 ? &matShort : nullptr);
                for (int m : items) {
                    const Item &mat = m_materials[size_t(m)];
                    // Receipts take a multiple of 10 from 50 to 2000, plus whatever the shortfall
                    // needs. Issues take 1 to 50.
                    const double qty = b.kind == 1 ? restockQty(matShort, m, double(m_rng.range(5, 200) * 10))
                                                   : double(m_rng.range(1, 50));
                    billLines.push_back({m, false, qty, round2(mat.price * m_rng.real(0.92, 1.08)), false});
                }
                break;
            }

            double sumQty = 0, sumTotal = 0;
            for (const Line &l : billLines) {
                const Item &it = l.product ? m_products[size_t(l.item)] : m_materials[size_t(l.item)];
                const double total = round2(l.qty * l.price);
                sumQty += l.qty;
                sumTotal += total;
                // The kind's sign decides the direction of stock, the same sign written as the
                // head's F_OperFlag.
                const double signedQty = b.kind > 0 ? l.qty : -l.qty;
                // The finished-product line of a production bill is left out of product stock; all
                // other product lines go to the product tracker and material lines to the material
                // tracker.
                if (l.product && !l.productLine)
                    prodShort.move(l.item, signedQty);
                else if (!l.product)
                    matShort.move(l.item, signedQty);
                // Address and barcode are written only for materials; product lines get nulls.
                // F_CBprice carries the line total only on the finished-product line.
                if (auto r = lines.add({code, it.code, it.name, it.type, it.spec, it.unit,
                                        l.product ? QVariant() : QVariant(it.address), l.product ? QVariant() : QVariant(it.pycode),
                                        l.qty, roundMoney(l.price), total, l.productLine ? QVariant(total) : QVariant(),
                                        l.productLine ? 1 : 0});
                    !r)
                    return r;
            }
            const bool sales = b.kind == 5 || b.kind == -5;
            // The maker depends on the kind: sales bills have a single maker, finished-goods bills
            // another, and the rest split evenly between two operators.
            const QString maker = sales ? u8("李秀英") : u8(b.kind == 3 || b.kind == -3 ? "王建国" : (m_rng.chance(0.5) ? "王建国" : "刘芳"));
            // The auditor is set only for approved bills. Production bills name a workshop as
            // depot; all others a depot from kDepots.
            if (auto r = heads.add({code, b.kind, b.kind > 0 ? 1 : -1, m_days[size_t(makeIndex)], day, maker,
                                    approved ? u8(m_rng.chance(0.7) ? "系统管理员" : "张伟") : QString(), approved,
                                    u8(m_rng.pick(kEmpNames)), oldCode, scCode, clType, client,
                                    u8(b.kind == 2 || b.kind == -2 ? m_rng.pick(kWorkshops) : m_rng.pick(kDepots)),
                                    sumQty, roundMoney(sumTotal), m_rng.chance(0.05) ? u8("加急") : QString()});
                !r)
                return r;
            ++done;
            // The last bill always closes its group, so a final partial group is committed too.
            if (++inTx >= m_o.billsPerTransaction || bi + 1 == m_bills.size()) {
                if (auto r = heads.flush(); !r)
                    return r;
                if (auto r = lines.flush(); !r)
                    return r;
                if (auto r = tx->commit(); !r)
                    return r;
                // Dropping the committed transaction makes the next bill open a fresh one.
                tx.reset();
                inTx = 0;
                say(QStringLiteral("单据 %1 / %2，明细 %3").arg(done).arg(m_bills.size()).arg(lines.total()));
            }
        }
        m_stats.bills = heads.total();
        m_stats.lines = lines.total();
        return {};
    }

    // Launches last, with the finished quantity of the approved receipts and their state.
    Result<void> writeLaunches()
    {
        Transaction tx(m_db);
        if (!tx.ok())
            return tx.error();
        BatchInsert rows(m_db, QStringLiteral("ProductTC"),
                         {QStringLiteral("F_JHcode"), QStringLiteral("F_code"), QStringLiteral("F_name"), QStringLiteral("F_type"),
                          QStringLiteral("F_spec"), QStringLiteral("F_unit"), QStringLiteral("F_TCamount"),
                          QStringLiteral("F_WGamount"), QStringLiteral("F_TCdate"), QStringLiteral("F_TCflag"),
                          QStringLiteral("F_memo1")});
        // Launches dated more than 120 working days before the end count as old.
        const int old = int(m_days.size()) - 120;
        for (const Launch &l : m_launches) {
            const Item &prod = m_products[size_t(l.product)];
            // State 3 when the approved receipts cover the plan, 1 when any bill touched the
            // launch, 2 for half of the old untouched launches, and 0 otherwise.
            int state = 0;
            if (l.received >= l.planned)
                state = 3;
            else if (l.started)
                state = 1;
            else if (l.day < old && m_rng.chance(0.5))
                state = 2;
            // The plan code comes through l.plan, and the finished quantity is the received total
            // built up by writeBills.
            if (auto r = rows.add({m_plans[size_t(l.plan)].code, prod.code, prod.name, prod.type, prod.spec, prod.unit,
                                   l.planned, l.received, m_days[size_t(l.day)], state, QString()});
                !r)
                return r;
        }
        if (auto r = rows.flush(); !r)
            return r;
        m_stats.launches = rows.total();
        return tx.commit();
    }

    Database &m_db;
    GenOptions m_o;
    Rng m_rng;
    std::function<void(const QString &)> m_progress;
    // Filled in piece by piece by the writers and returned by run().
    GenStats m_stats;

    std::vector<QDate> m_days;
    // Items in creation order. Every index stored in bills of materials, launches and bill plans
    // points into these two vectors.
    std::vector<Item> m_materials, m_products;
    // The top category index of each material, parallel to m_materials.
    std::vector<int> m_materialTop;
    std::vector<std::vector<int>> m_materialsByTop;
    // Index-aligned with m_products; each entry is that product's bill of materials.
    std::vector<std::vector<BomLine>> m_boms;
    std::vector<Partner> m_suppliers, m_customers;
    // Only the plans actually written, so days over the 999 limit leave no entry here.
    std::vector<Plan> m_plans;
    std::vector<Launch> m_launches;
    // Launch indexes sorted by day, the order runningLaunch binary-searches.
    std::vector<int> m_launchOrder;
    // Sorted by day in planBills; writeBills walks them in this order.
    std::vector<BillPlan> m_bills;
};

} // namespace

// Starts from a default GenOptions and scales only the counts, each with a floor. A count of 2000
// scaled by 0.01 gives 20 and is raised to 30. Other fields keep their defaults.
GenOptions GenOptions::scaled(double factor)
{
    GenOptions o;
    // decltype keeps each count's own type, int or qint64. llround rounds to nearest, with halves
    // going away from zero.
    auto sc = [&](auto v, decltype(v) least) { return std::max(least, decltype(v)(std::llround(double(v) * factor))); };
    o.materials = sc(o.materials, 30);
    o.products = sc(o.products, 8);
    o.suppliers = sc(o.suppliers, 3);
    o.customers = sc(o.customers, 3);
    o.plans = sc(o.plans, 5);
    o.bills = sc(o.bills, 40);
    o.lines = sc(o.lines, qint64(400));
    return o;
}

Result<GenStats> generateDatabase(Database &db, const GenOptions &options, const std::function<void(const QString &)> &progress)
{
    // Rejected before the database is touched. The generator needs at least one material, product
    // and bill, and every bill writes at least one line.
    if (options.materials < 1 || options.products < 1 || options.bills < 1 || options.lines < options.bills)
        return makeError(QStringLiteral("生成参数不正确"), QStringLiteral("need at least one material, product and bill, and a line per bill"));
    // The generator holds a reference to db and copies the options, so db must outlive the call to
    // run().
    Generator g(db, options, progress);
    return g.run();
}

} // namespace tarvik::bench
