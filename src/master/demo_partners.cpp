/*
 * Writes the demo finished products with their bills of materials, then the demo customers and
 * suppliers, all in one transaction. It refuses when Product or t_client already hold any row.
 * Each bill line is resolved by short code against t_goods, so the raw material demo must already
 * be there. A missing material or a failed save returns the error before the commit is reached.
 */
#include "master/demo_partners.h"

#include "data/rowset.h"
#include "master/categorytree.h"
#include "master/partnerstore.h"
#include "master/productstore.h"

#include <QSqlQuery>

namespace tarvik::master {

namespace {

// One bill line: a material found in t_goods by F_PYcode, and the amount of it per unit of
// product.
struct BomLine {
    const char *py; // the material's short code
    double amount;
};

// price is the base selling price and opening the opening quantity; low and high go to deptDown
// and deptUp, and stopped goes to flag.
struct DemoProduct {
    const char *py;
    const char *name;
    const char *type; // "first\\second"
    const char *spec;
    const char *unit;
    double price;
    double opening;
    double low;
    double high;
    bool stopped;
    const char *memo;
    std::initializer_list<BomLine> bom;
};

// There are twelve products, and their order decides their codes: TS16 becomes CP0001 and WZ40Z
// CP0012. Stopped products carry zero limits.
const DemoProduct kProducts[] = {
    {"TS16", "台式电风扇", "电风扇\\台扇", "FS-16 16寸 三档", "台", 88.00, 120, 50, 400, false, "主销型号",
     {{"LZB1", 0.08}, {"TX05", 0.35}, {"DJT", 1}, {"ZC608", 2}, {"DR12", 1}, {"KG3", 1}, {"DYX", 1}, {"LBX", 1},
      {"WZ40", 1}, {"DZ01", 1}, {"LS625", 6}, {"LM6", 6}, {"ZX16", 1}, {"ZX40", 0.25}}},
    {"TS12", "台式电风扇", "电风扇\\台扇", "FS-12 12寸 两档", "台", 68.00, 80, 30, 300, false, "",
     {{"LZB1", 0.06}, {"TX03", 0.28}, {"DJT", 1}, {"ZC608", 2}, {"DR12", 1}, {"KG3", 1}, {"DYX", 1}, {"DZ01", 1},
      {"LS625", 4}, {"LM6", 4}, {"ZX16", 1}}},
    {"TS16B", "台式电风扇(旧款)", "电风扇\\台扇", "FS-16B 16寸", "台", 82.00, 0, 0, 0, true, "已停产，由FS-16替代",
     {{"LZB1", 0.09}, {"TX05", 0.36}, {"DJT", 1}, {"ZC608", 2}, {"KG3", 1}, {"DYX", 1}}},
    {"LD40", "落地电风扇", "电风扇\\落地扇", "FS-40 16寸 升降", "台", 138.00, 60, 30, 200, false, "",
     {{"YG20", 0.6}, {"JG30", 1.2}, {"TX05", 0.4}, {"DJT", 1}, {"ZC6201", 2}, {"DR12", 1}, {"KG3", 1}, {"DSQ", 1},
      {"DYX", 1}, {"LBX", 1}, {"WZ40", 1}, {"FMQ", 0.15}, {"LS816", 8}, {"ZX40", 1}, {"PM1", 1}}},
    {"LD40R", "遥控落地扇", "电风扇\\落地扇", "FS-40R 16寸 遥控", "台", 168.00, 40, 20, 150, false, "带遥控器",
     {{"YG20", 0.6}, {"JG30", 1.2}, {"TX05", 0.4}, {"DJT", 1}, {"ZC6201", 2}, {"DR12", 1}, {"DX10", 2.5},
      {"DYX", 1}, {"LBX", 1}, {"WZ40", 1}, {"FMQ", 0.15}, {"LS816", 8}, {"ZX40", 1}, {"PM1", 1}}},
    {"BS40", "壁挂电风扇", "电风扇\\壁扇", "FB-40 16寸 拉绳", "台", 98.00, 50, 20, 180, false, "",
     {{"DXB05", 0.3}, {"BG20", 0.8}, {"TX05", 0.35}, {"DJT", 1}, {"ZC608", 2}, {"DR12", 1}, {"DYX", 1},
      {"LBX", 1}, {"WZ40", 1}, {"LS625", 8}, {"ZX40", 1}}},
    {"BS30", "壁挂电风扇", "电风扇\\壁扇", "FB-30 12寸", "台", 78.00, 10, 0, 0, true, "小批量停产",
     {{"DXB05", 0.25}, {"BG20", 0.6}, {"TX03", 0.3}, {"DJT", 1}, {"ZC608", 2}, {"DYX", 1}}},
    {"PC20", "窗式排气扇", "排气扇\\窗式", "APC-20 8寸", "台", 45.00, 150, 60, 500, false, "",
     {{"PP1", 0.9}, {"TX03", 0.18}, {"DJT", 1}, {"ZC608", 1}, {"DR12", 1}, {"DYX", 1}, {"ZZ4", 4}, {"ZX40", 0.5}}},
    {"PC25", "窗式排气扇", "排气扇\\窗式", "APC-25 10寸", "台", 55.00, 100, 40, 400, false, "",
     {{"PP1", 1.1}, {"TX03", 0.22}, {"DJT", 1}, {"ZC608", 1}, {"DR12", 1}, {"DYX", 1}, {"ZX40", 0.5}}},
    {"PB25", "吊顶排气扇", "排气扇\\吊顶式", "APB-25 静音", "台", 75.00, 70, 30, 250, false, "卫生间用",
     {{"ABS1", 1.0}, {"DXB05", 0.15}, {"TX03", 0.2}, {"DJT", 1}, {"ZC608", 2}, {"DR12", 1}, {"DX10", 1.5},
      {"ZX40", 0.5}}},
    {"SY40", "铝扇叶", "配件\\扇叶", "Φ400 三叶 成品", "个", 12.00, 300, 100, 800, false, "售后配件",
     {{"LBX", 1}, {"FMQ", 0.02}, {"LS625", 1}}},
    {"WZ40Z", "网罩总成", "配件\\网罩", "Φ400 前后罩", "套", 15.00, 200, 80, 600, false, "售后配件",
     {{"WZ40", 1}, {"LS625", 2}, {"LM6", 2}, {"DQ6", 2}}},
};

// code and both phone fields are read as Latin-1; the other strings are read as UTF-8.
struct DemoPartner {
    const char *code;
    const char *name;
    const char *type;
    const char *salesman;
    const char *linkMan;
    const char *phone;
    const char *handPhone;
    const char *address;
    bool stopped;
    const char *memo;
};

// Eight customers, two of them stopped.
const DemoPartner kCustomers[] = {
    {"KH001", "宁波华联电器批发部", "批发商", "张建国", "周海涛", "0574-87261538", "13805741268", "浙江省宁波市海曙区药行街126号", false, ""},
    {"KH002", "杭州万家福家电商场", "零售商", "李晓红", "沈丽", "0571-85093321", "13906513372", "浙江省杭州市拱墅区湖墅南路88号", false, "月结30天"},
    {"KH003", "上海东润进出口有限公司", "外贸公司", "王磊", "Kevin 陈", "021-64382217", "13601726639", "上海市徐汇区漕溪北路398号", false, "出口东南亚"},
    {"KH004", "温州瓯江五金电器城", "批发商", "张建国", "林国平", "0577-88312456", "13957701183", "浙江省温州市鹿城区车站大道56号", false, ""},
    {"KH005", "合肥安居装饰工程公司", "工程客户", "赵敏", "吴建", "0551-63628890", "13705512264", "安徽省合肥市蜀山区长江西路210号", false, "排气扇工程单"},
    {"KH006", "苏州惠民家电连锁", "零售商", "李晓红", "钱芳", "0512-65213347", "13812774450", "江苏省苏州市姑苏区人民路1045号", false, ""},
    {"KH007", "南昌赣通电器商行", "批发商", "陈志强", "刘小兵", "0791-86274410", "13607915532", "江西省南昌市西湖区中山路77号", true, "长期欠款，已停止供货"},
    {"KH008", "义乌小商品城32区门店", "零售商", "王磊", "何静", "0579-85567711", "13516891127", "浙江省义乌市国际商贸城二区32街", true, "门店已关闭"},
};

// Eight suppliers, one of them stopped.
const DemoPartner kSuppliers[] = {
    {"GY001", "宝钢集团上海钢材销售公司", "钢材供应商", "王磊", "孙志明", "021-26642881", "13917763205", "上海市宝山区牡丹江路1508号", false, "钢板年度协议"},
    {"GY002", "唐山正丰钢铁贸易部", "钢材供应商", "王磊", "马德胜", "0315-2856617", "13903153396", "河北省唐山市路北区建设北路66号", false, ""},
    {"GY003", "宁波北仑标准件厂", "五金供应商", "陈志强", "应国华", "0574-86881209", "13858203317", "浙江省宁波市北仑区新碶镇明州路18号", false, "螺栓螺母"},
    {"GY004", "慈溪长河电线电缆厂", "电气供应商", "赵敏", "胡卫东", "0574-63432210", "13706740981", "浙江省慈溪市长河镇工业区", false, ""},
    {"GY005", "乐清柳市开关电器公司", "电气供应商", "赵敏", "郑永强", "0577-62723356", "13867713348", "浙江省乐清市柳市镇长虹路9号", false, ""},
    {"GY006", "东莞联盛纸品包装有限公司", "包装供应商", "李晓红", "黄伟明", "0769-85561230", "13602688845", "广东省东莞市长安镇乌沙工业区", false, "彩盒印刷"},
    {"GY007", "立邦涂料(中国)宁波经销处", "化工供应商", "陈志强", "唐敏", "0574-87712093", "13738490612", "浙江省宁波市江东区百丈路201号", false, ""},
    {"GY008", "余姚塑料模具加工厂", "五金供应商", "张建国", "邵建平", "0574-62689912", "13586765520", "浙江省余姚市阳明街道舜水北路5号", true, "模具质量问题，已停用"},
};

// Saves each entry as a new partner of the given kind. The first failure stops the loop and
// returns the store's message with the code appended in parentheses. Rows already saved stay
// inside the caller's transaction, which is then never committed.
Result<void> addPartners(PartnerStore &store, PartnerKind kind, const DemoPartner *partners, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const DemoPartner &p = partners[i];
        PartnerRecord r;
        r.code = QString::fromLatin1(p.code);
        r.name = QString::fromUtf8(p.name);
        r.type = QString::fromUtf8(p.type);
        r.empName = QString::fromUtf8(p.salesman);
        r.linkMan = QString::fromUtf8(p.linkMan);
        r.phone = QString::fromLatin1(p.phone);
        r.handPhone = QString::fromLatin1(p.handPhone);
        r.address = QString::fromUtf8(p.address);
        // A stopped entry is saved with useFlag true, which the partner list draws in red.
        r.useFlag = p.stopped;
        r.mem = QString::fromUtf8(p.memo);
        auto saved = store.save(kind, PartnerEditMode::New, r);
        if (!saved)
            return makeError(saved.message() + QStringLiteral("（") + r.code + QStringLiteral("）"), saved.error().detail);
    }
    return {};
}

} // namespace

Result<void> fillPartnersDemo(Database &db)
{
    // One scalar adds both counts, so a single row in either table is enough to refuse.
    auto existing = db.scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM Product) + (SELECT COUNT(*) FROM t_client)"));
    if (!existing)
        return existing.error();
    if (existing->toInt() > 0)
        return makeError(QStringLiteral("数据库中已有产成品或往来单位资料，演示数据没有写入。"));

    // The commit at the end is reached only when every product and partner was saved; each error
    // returns before it.
    Transaction tx(db);
    if (!tx.ok())
        return tx.error();

    ProductStore products(db);
    int n = 0;
    for (const DemoProduct &p : kProducts) {
        ProductRecord r;
        // n is raised before it is formatted, so codes start at 1 and are padded to four digits:
        // "CP0001", "CP0002", and so on.
        r.code = QStringLiteral("CP%1").arg(++n, 4, 10, QLatin1Char('0'));
        r.pyCode = QString::fromLatin1(p.py);
        r.name = QString::fromUtf8(p.name);
        // The category path is the root path followed by the two levels written in the table.
        r.type = kRootPath + QString::fromUtf8(p.type);
        r.spec = QString::fromUtf8(p.spec);
        r.unit = QString::fromUtf8(p.unit);
        r.price = p.price;
        // Two extra prices are derived from the base price. For TS16 at 88.00, price1 is 88 × 1.1
        // = 96.8, price2 is 88 × 0.9 = 79.2, and the opening value is 88 × 120 = 10560.
        r.price1 = roundMoney(p.price * 1.1);
        r.price2 = roundMoney(p.price * 0.9);
        r.amount = p.opening;
        r.totalPrice = roundMoney(p.price * p.opening);
        r.deptDown = p.low;
        r.deptUp = p.high;
        r.flag = p.stopped;
        r.memo = QString::fromUtf8(p.memo);

        // Each product gets a fresh RowSet opened with the bill's columns.
        RowSet lines;
        ProductStore::openEmptyBom(lines);
        for (const BomLine &l : p.bom) {
            // If several materials share a short code, the one with the lowest F_ID is used.
            auto q = db.exec(QStringLiteral("SELECT F_code, F_name, F_type, F_spec, F_address, F_unit, F_price "
                                            "FROM t_goods WHERE F_PYcode = ? ORDER BY F_ID LIMIT 1"),
                             {QString::fromLatin1(l.py)});
            if (!q)
                return q.error();
            // A single missing material stops the whole demo with a message naming its short code.
            if (!q->next())
                return makeError(QStringLiteral("演示原材料“%1”不存在，请先写入原材料演示数据。").arg(QLatin1String(l.py)));
            // The line uses the material's own price, and its total is price × amount; for
            // example, amount 0.35 at 20.00 gives 7.00.
            const double price = q->value(6).toDouble();
            lines.appendRow({{QStringLiteral("F_goodcode"), q->value(0)},
                             {QStringLiteral("F_goodName"), q->value(1)},
                             {QStringLiteral("F_type"), q->value(2)},
                             {QStringLiteral("F_spec"), q->value(3)},
                             {QStringLiteral("F_address"), q->value(4)},
                             {QStringLiteral("F_unit"), q->value(5)},
                             {QStringLiteral("F_amount"), l.amount},
                             {QStringLiteral("F_price"), price},
                             {QStringLiteral("F_totalprice"), roundMoney(price * l.amount)}});
        }
        // The product and its bill lines are saved in one call.
        auto saved = products.save(ProductEditMode::New, r, lines);
        if (!saved)
            return makeError(saved.message() + QStringLiteral("（") + r.code + QStringLiteral("）"), saved.error().detail);
    }

    PartnerStore partners(db);
    // Customers are written before suppliers, and the first error is passed back unchanged.
    if (auto r = addPartners(partners, PartnerKind::Customer, kCustomers, std::size(kCustomers)); !r)
        return r;
    if (auto r = addPartners(partners, PartnerKind::Supplier, kSuppliers, std::size(kSuppliers)); !r)
        return r;
    // The result of the commit is the result of the whole fill.
    return tx.commit();
}

} // namespace tarvik::master
