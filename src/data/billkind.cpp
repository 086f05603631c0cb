/*
 * Builds the fixed table of eight stock bill kinds once and answers questions about it: lookup by
 * flag, the flags of a stock store or a header group as lists or statement text, and the texts of
 * print menus and delete questions. Each pair's first kind is written in full, and its partner
 * copies it and overrides only what differs, so any field not reassigned carries over from the
 * kind copied. The table order (raw receipt and issue, requisition and return, finished receipt
 * and issue, sales return and sale) is the order flagsOf and flagsSql report.
 */
#include "data/billkind.h"

namespace tarvik {

namespace {

const QString kMissingMaterialSpaced = QStringLiteral("材料 \"%1\" 不存在，请检查输入？");
const QString kMissingGoods = QStringLiteral("商品\"%1\"不存在，请检查输入？");
const QString kMissingProduct = QStringLiteral("该货品编号 \"%1\" 不存在，请检查输入？");
const QString kDeleteMaterial = QStringLiteral("真的要删除当前材料 \"%1\" 吗？");
const QString kDeleteRawMaterial = QStringLiteral("真的要删除当前原材料 \"%1\" 吗？");
const QString kDeleteProduct = QStringLiteral("真的要删除当前货品 \"%1\" 吗？");

// Each kind is filled in place on its array element. A copy (rout, ret, pout, sret, sale) is taken
// only after its source is complete, so the source must be fully set before the assignment that
// copies it.
std::array<BillKind, 8> buildKinds()
{
    std::array<BillKind, 8> k;

    BillKind &rin = k[0];
    rin.flag = 1;
    rin.operFlag = 1;
    rin.group = BillGroup::Raw;
    rin.store = StockRaw;
    rin.prefix = QStringLiteral("CJD");
    rin.screenClass = QStringLiteral("TfrmInGoodDeptGL");
    rin.caption = QStringLiteral("原材料入库管理");
    rin.title = QStringLiteral("原材料入库");
    rin.commandCode = 303;
    rin.documentName = QStringLiteral("原材料入库");
    rin.printName = QStringLiteral("原材料入库");
    rin.gridName = QStringLiteral("inGoodDeptGL");
    rin.templateBase = QStringLiteral("frInGoodDeptGL");
    rin.makeDateCaption = QStringLiteral("入库日期：");
    rin.typeCaption = QStringLiteral("入库类型：");
    rin.typeCodeList = QStringLiteral("clrk");
    rin.clientCaption = QStringLiteral("供 应 商：");
    rin.clientChooserFlag = 0;
    rin.priceKind = 1;
    rin.importKind = 10;
    rin.itemChooserTarget = 1;
    rin.tabOrder = {QStringLiteral("dtpMakeDate"), QStringLiteral("cbbCLtype"), QStringLiteral("cbeClient"),
                    QStringLiteral("cbbDepot"),    QStringLiteral("cbbEmpName"), QStringLiteral("edtOldCode"),
                    QStringLiteral("Mem"),         QStringLiteral("Button1"),   QStringLiteral("Button2")};
    rin.missingItemMessage = kMissingMaterialSpaced;
    rin.deleteLineQuestion = kDeleteMaterial;

    // rout keeps rin's group, store, partner caption, supplier chooser flag (0) and tab order.
    // Everything not set below carries over; stockTest and legend are switched on only for the
    // issue.
    BillKind &rout = k[1];
    rout = rin;
    rout.flag = -1;
    rout.operFlag = -1;
    rout.prefix = QStringLiteral("CCD");
    rout.screenClass = QStringLiteral("TfrmOutGoodDeptGL");
    rout.caption = QStringLiteral("原材料出库管理");
    rout.title = QStringLiteral("原材料出库");
    rout.commandCode = 304;
    rout.documentName = QStringLiteral("原材料出库");
    rout.printName = QStringLiteral("原材料出库");
    rout.gridName = QStringLiteral("OutGoodDeptGL");
    rout.templateBase = QStringLiteral("frOutGoodDeptGL");
    rout.makeDateCaption = QStringLiteral("出库日期：");
    rout.typeCaption = QStringLiteral("出库类型：");
    rout.typeCodeList = QStringLiteral("clck");
    rout.priceKind = -1;
    rout.stockTest = true;
    rout.legend = true;
    rout.importKind = 11;
    rout.itemChooserTarget = 2;
    rout.missingItemMessage = kMissingGoods;
    rout.deleteLineQuestion = kDeleteRawMaterial;

    // req starts from a default BillKind, not a copy. typeCaption, typeCodeList and clientCaption
    // stay empty, so hasType and hasClient are false for it.
    BillKind &req = k[2];
    req.flag = -2;
    req.operFlag = -1;
    req.group = BillGroup::Production;
    req.store = StockRaw;
    req.prefix = QStringLiteral("LCD");
    req.screenClass = QStringLiteral("TfrmOutGoodLYGL");
    req.caption = QStringLiteral("材料生产领用管理");
    req.title = QStringLiteral("材料生产领用");
    req.commandCode = 305;
    req.documentName = QStringLiteral("材料生产领用");
    req.printName = QStringLiteral("材料生产领用");
    req.gridName = QStringLiteral("outGoodLYgl");
    req.templateBase = QStringLiteral("frOutGoodLYgl");
    req.makeDateCaption = QStringLiteral("领用日期：");
    req.priceKind = -2;
    req.stockTest = true;
    req.legend = true;
    req.importKind = 12;
    req.itemChooserTarget = 3;
    // Only production kinds set a product chooser target; it fills the header's product, and
    // hasProductLine is true for this group.
    req.productChooserTarget = 22;
    req.bomReplacesLines = true;
    req.launchEffect = LaunchEffect::MarkExecuting;
    req.planColumn = QStringLiteral("F_OldCode");
    req.note = QStringLiteral("生产单号，要填写生产计划单号，当货号不为空时，当前计划单开始执行！");
    req.notePlace = NotePlace::TitleBand;
    req.tabOrder = {QStringLiteral("dtpMakeDate"), QStringLiteral("cbbEmpName"), QStringLiteral("edtOldCode"),
                    QStringLiteral("cbbDepot"),    QStringLiteral("cbeGoodCode"), QStringLiteral("rceAmount"),
                    QStringLiteral("cePrice"),     QStringLiteral("Mem"),        QStringLiteral("Button1"),
                    QStringLiteral("Button2")};
    req.missingItemMessage = kMissingGoods;
    req.deleteLineQuestion = kDeleteRawMaterial;

    BillKind &ret = k[3];
    // ret keeps req's Production group, raw store, plan column F_OldCode, tab order and delete
    // question. It resets the requisition-only switches (stock test, legend, BOM replacement,
    // launch effect, note) by hand, since the copy would keep them.
    ret = req;
    ret.flag = 2;
    ret.operFlag = 1;
    ret.prefix = QStringLiteral("LTD");
    ret.screenClass = QStringLiteral("TfrmInGoodLYgl");
    ret.caption = QStringLiteral("生产领用退料管理");
    ret.title = QStringLiteral("生产领用退料");
    ret.commandCode = 306;
    ret.documentName = QStringLiteral("生产领用退料");
    ret.printName = QStringLiteral("领用退料");
    ret.gridName = QStringLiteral("inGoodLYgl");
    ret.templateBase = QStringLiteral("frInGoodLYgl");
    ret.makeDateCaption = QStringLiteral("退料日期：");
    ret.priceKind = 2;
    ret.stockTest = false;
    ret.legend = false;
    ret.importKind = 13;
    ret.itemChooserTarget = 4;
    ret.productChooserTarget = 23;
    ret.bomReplacesLines = false;
    ret.launchEffect = LaunchEffect::None;
    ret.note.clear();
    ret.notePlace = NotePlace::None;
    ret.missingItemMessage = kMissingMaterialSpaced;

    // pin starts from a default BillKind: Finished group, product store, no partner box.
    // hasBarcode is false here because productStore is true.
    BillKind &pin = k[4];
    pin.flag = 3;
    pin.operFlag = 1;
    pin.group = BillGroup::Finished;
    pin.store = StockProduct;
    pin.prefix = QStringLiteral("PJD");
    pin.screenClass = QStringLiteral("TfrmInProductDeptGL");
    pin.caption = QStringLiteral("产成品入库管理");
    pin.title = QStringLiteral("产成品入库");
    pin.commandCode = 307;
    pin.documentName = QStringLiteral("产成品入库");
    pin.printName = QStringLiteral("产成品入库");
    pin.gridName = QStringLiteral("inProductDeptGL");
    pin.templateBase = QStringLiteral("frInProductDeptGL");
    pin.makeDateCaption = QStringLiteral("入库日期：");
    pin.typeCaption = QStringLiteral("入库类型：");
    pin.typeCodeList = QStringLiteral("cprk");
    // designedTypes carries over to pout and sret by copy; sret clears it below.
    pin.designedTypes = {QStringLiteral("生产入库"), QStringLiteral("借出还入"), QStringLiteral("购买入库"),
                         QStringLiteral("其他入库")};
    // Every product-store kind defaults to the last finished goods receipt price.
    pin.priceKind = kProductPriceKind;
    pin.itemChooserTarget = 1;
    pin.launchEffect = LaunchEffect::RecordCompleted;
    pin.planColumn = QStringLiteral("F_SCcode");
    pin.note = QStringLiteral("生产单号，要填写生产计划单号，当产成品入库数量大于0时，当前计划单开始执行！");
    pin.notePlace = NotePlace::HeaderBox;
    pin.tabOrder = {QStringLiteral("dtpMakeDate"), QStringLiteral("cbbEmpName"), QStringLiteral("edtSCcode"),
                    QStringLiteral("Mem"),         QStringLiteral("Button1"),    QStringLiteral("Button2"),
                    QStringLiteral("edtOLDcode"),  QStringLiteral("cbbCPtype"),  QStringLiteral("cbbDepot")};
    pin.missingItemMessage = kMissingProduct;
    pin.deleteLineQuestion = kDeleteProduct;

    BillKind &pout = k[5];
    // pout keeps pin's designed types, the product price kind, plan column F_SCcode and the
    // missing-item and delete texts. Its launch effect goes back to None, and its note moves above
    // the grid.
    pout = pin;
    pout.flag = -3;
    pout.operFlag = -1;
    pout.prefix = QStringLiteral("PCD");
    pout.screenClass = QStringLiteral("TfrmOutProductDeptGL");
    pout.caption = QStringLiteral("产成品出库管理");
    pout.title = QStringLiteral("产成品出库");
    pout.commandCode = 308;
    pout.documentName = QStringLiteral("产成品出库");
    pout.printName = QStringLiteral("产成品出库");
    pout.gridName = QStringLiteral("OutProductDeptGL");
    pout.templateBase = QStringLiteral("frOutProductDeptGL");
    pout.makeDateCaption = QStringLiteral("出库日期：");
    pout.typeCaption = QStringLiteral("出库类型：");
    pout.typeCodeList = QStringLiteral("cpck");
    pout.stockTest = true;
    pout.legend = true;
    pout.itemChooserTarget = 2;
    pout.launchEffect = LaunchEffect::None;
    pout.note = QStringLiteral("生产单号，要填写生产计划单号，当产成品出库数量大于或等于投产数量时，当前计划单完工！");
    pout.notePlace = NotePlace::AboveGrid;
    pout.tabOrder = {QStringLiteral("dtpMakeDate"), QStringLiteral("Mem"),       QStringLiteral("cbbEmpName"),
                     QStringLiteral("edtSCcode"),   QStringLiteral("edtOLDcode"), QStringLiteral("cbbCPtype"),
                     QStringLiteral("cbbDepot"),    QStringLiteral("Button1"),    QStringLiteral("Button2")};

    BillKind &sret = k[6];
    // sret copies pin but becomes the Sales group. The type fields are cleared, so hasType and
    // writesType are false. The partner box becomes the customer chooser (flag 1). Its command
    // code 310 sits at k[6] while sale at k[7] gets 309, so table order is not command order.
    sret = pin;
    sret.flag = 5;
    sret.operFlag = 1;
    sret.group = BillGroup::Sales;
    sret.prefix = QStringLiteral("XTD");
    sret.screenClass = QStringLiteral("TfrmInXiaoshouDeptGL");
    sret.caption = QStringLiteral("成品销售退货管理");
    sret.title = QStringLiteral("成品销售退货");
    sret.commandCode = 310;
    // The sales return prints and asks as a finished goods receipt.
    sret.documentName = QStringLiteral("产成品入库");
    sret.printName = QStringLiteral("产成品入库");
    sret.gridName = QStringLiteral("inXiaoshouDeptGL");
    sret.templateBase = QStringLiteral("frInXiaoshouDeptGL");
    // Kept as the issue date caption even though this kind has operFlag +1.
    sret.makeDateCaption = QStringLiteral("出库日期：");
    sret.typeCaption.clear();
    sret.typeCodeList.clear();
    sret.designedTypes.clear();
    sret.itemChooserTarget = 31;
    sret.launchEffect = LaunchEffect::None;
    sret.note.clear();
    sret.notePlace = NotePlace::None;
    sret.tabOrder = {QStringLiteral("dtpMakeDate"), QStringLiteral("cbbEmpName"), QStringLiteral("cbbDepot"),
                     QStringLiteral("cbeClient"),   QStringLiteral("edtSCcode"),  QStringLiteral("edtOLDcode"),
                     QStringLiteral("Mem"),         QStringLiteral("Button1"),    QStringLiteral("Button2")};
    sret.clientCaption = QStringLiteral("客    户：");
    sret.clientChooserFlag = 1;

    BillKind &sale = k[7];
    // sale keeps sret's customer box, empty type box, date caption, tab order, price kind and plan
    // column. It adds the stock test, the legend and CloseWhenSold.
    sale = sret;
    sale.flag = -5;
    sale.operFlag = -1;
    sale.prefix = QStringLiteral("XSD");
    sale.screenClass = QStringLiteral("TfrmOutXiaoshouDeptGL");
    sale.caption = QStringLiteral("成品销售出库管理");
    sale.title = QStringLiteral("成品销售出库");
    sale.commandCode = 309;
    sale.documentName = QStringLiteral("产成品出库");
    sale.printName = QStringLiteral("产成品出库");
    sale.gridName = QStringLiteral("OutXiaoshouDeptGL");
    sale.templateBase = QStringLiteral("frOutXiaoshouDeptGL");
    sale.stockTest = true;
    sale.legend = true;
    sale.itemChooserTarget = 32;
    sale.launchEffect = LaunchEffect::CloseWhenSold;

    return k;
}

} // namespace

// Any index of 0 or below gives the bare base; a positive one is appended. For the raw receipt, 0
// gives "frInGoodDeptGL" and 2 gives "frInGoodDeptGL2". No upper bound is checked here.
QString BillKind::templateName(int index) const
{
    return index <= 0 ? templateBase : templateBase + QString::number(index);
}

namespace {
// Shared by the print and design menus so the two always name the same template: 1 is A4, 2 omits
// price and amount, and every other index, 0 included, is the plain "单".
QString menuSuffix(int index)
{
    switch (index) {
    case 1: return QStringLiteral("单(A4)");
    case 2: return QStringLiteral("单(不含单价和金额)");
    default: return QStringLiteral("单");
    }
}
} // namespace

QString BillKind::printMenuText(int index) const
{
    // For the raw receipt, index 1 gives "打印原材料入库单(A4)". The sales kinds read as finished receipt
    // or issue through their printName.
    return QStringLiteral("打印") + printName + menuSuffix(index);
}

QString BillKind::designMenuText(int index) const
{
    return QStringLiteral("设置") + printName + menuSuffix(index);
}

QString BillKind::deleteBillQuestion(const QString &number) const
{
    // Uses documentName, so a sales return asks "真的要删除当前产成品入库单 " followed by the number and "吗？",
    // the same as a finished receipt.
    return QStringLiteral("真的要删除当前") + documentName + QStringLiteral("单 ") + number + QStringLiteral("吗？");
}

const std::array<BillKind, 8> &BillKind::all()
{
    // A function-local static is initialised once, on first use, and C++ makes that initialisation
    // thread-safe. The returned reference stays valid for the rest of the program.
    static const std::array<BillKind, 8> kinds = buildKinds();
    return kinds;
}

bool BillKind::isKnown(int flag)
{
    // Flags are distinct across the table, so the first match is the only one.
    for (const auto &k : all())
        if (k.flag == flag)
            return true;
    return false;
}

// Lists flags in table order. StockRaw gives [1, -1, -2, 2] and StockProduct gives [3, -3, 5, -5].
QList<int> BillKind::flagsOf(StockKind store)
{
    QList<int> flags;
    for (const auto &k : all())
        if (k.store == store)
            flags << k.flag;
    return flags;
}

QString BillKind::flagsSql(StockKind store)
{
    QStringList flags;
    for (int f : flagsOf(store))
        flags << QString::number(f);
    // A store with no kinds gives an empty string, which the caller must not put inside an IN
    // list.
    return flags.join(QStringLiteral(", "));
}

// Lists the flags of one group: Raw gives "1, -1", Production "-2, 2", Finished "3, -3", Sales "5,
// -5".
QString BillKind::flagsSql(BillGroup group)
{
    QStringList flags;
    for (const auto &k : all())
        if (k.group == group)
            flags << QString::number(k.flag);
    return flags.join(QStringLiteral(", "));
}

const BillKind &BillKind::byFlag(int flag)
{
    for (const auto &k : all())
        if (k.flag == flag)
            return k;
    // With assertions enabled an unknown flag stops here. Without them, the call falls through and
    // returns the first kind, the raw receipt with flag 1.
    Q_ASSERT_X(false, "BillKind::byFlag", "unknown bill kind");
    return all()[0];
}

} // namespace tarvik
