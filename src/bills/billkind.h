#pragma once

#include "data/dmdata.h"

#include <QString>
#include <QStringList>

#include <array>

namespace tarvik::bills {

// Which header columns a kind writes: raw = ±1, production = ±2, finished = ±3, sales = ±5.
enum class BillGroup { Raw, Production, Finished, Sales };

// Everything that tells the eight stock bill kinds apart. The editor, the
// store and the printing read it; nothing else is switched on the kind. (The
// choosers' append targets are the editor itself: it tells them its owner
// column, price kind and excluded bill as a ChooserTarget.)
struct BillKind {
    int flag = 0;       // DepotM.F_Flag
    int operFlag = 0;   // DepotM.F_OperFlag: +1 in, -1 out
    BillGroup group = BillGroup::Raw;
    StockKind store = StockRaw;
    QString prefix;       // "CJD"
    QString screenClass;  // "TfrmInGoodDeptGL"
    QString caption;      // window caption "原材料入库管理"
    QString title;        // title band "原材料入库"
    int commandCode = 0;  // main-window command that opens the editor
    QString documentName; // "原材料入库": "真的要删除当前" + name + "单 " + number + "吗？"
    QString printName;    // "原材料入库": "打印" + name + "单" ...
    QString gridName;     // saved line-grid layout
    QString templateBase; // "frInGoodDeptGL"; the three templates are base, base + "1", base + "2"
    QString makeDateCaption;
    QString typeCaption;  // empty: no movement type box
    QString typeCodeList; // t_code.F_type of the type box
    QString clientCaption; // empty: no partner box
    int clientChooserFlag = -1; // 0 suppliers, 1 customers
    int priceKind = 0;    // bill kind whose last line price is the default price
    bool stockTest = false; // approval tests the stock and the editor marks short quantities
    int importKind = 0;   // spreadsheet import kind of "Excel导入" (0: the editor has no such button)
    QString missingItemMessage;   // "%1" = code
    QString deleteLineQuestion;   // "%1" = item name

    bool hasProductLine() const { return group == BillGroup::Production; }
    bool productStore() const { return store == StockProduct; }
    bool hasBarcode() const { return !productStore(); }
    bool hasScCode() const { return group == BillGroup::Finished || group == BillGroup::Sales; }
    bool hasType() const { return !typeCodeList.isEmpty(); }
    bool hasClient() const { return !clientCaption.isEmpty(); }
    // Issue-type kinds draw a short quantity red and show the legend; the others draw negative lines red.
    bool marksShortStock() const { return stockTest; }

    QString templateName(int index) const; // 0, 1, 2
    QString printMenuText(int index) const;
    QString designMenuText(int index) const;
    QString deleteBillQuestion(const QString &number) const;

    static const std::array<BillKind, 8> &all();
    // The kind with this F_Flag; asserts on an unknown flag.
    static const BillKind &byFlag(int flag);
};

} // namespace tarvik::bills
