#pragma once

#include "data/stockformula.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace tarvik {

// Which header columns a kind writes: raw = ±1, production = ±2, finished = ±3, sales = ±5.
enum class BillGroup { Raw, Production, Finished, Sales };

// What the approval of a bill does to the production launches (ProductTC) of its plan number.
enum class LaunchEffect {
    None,
    MarkExecuting,   // the launch of the plan and the bill's product is under way (requisition)
    RecordCompleted, // completed quantity from approved receipts less issues; finished when reached (receipt)
    CloseWhenSold,   // finished when sales less returns reach the completed quantity (sale)
};

// Where a kind's warning note (a picture and red text) stands on the editor.
enum class NotePlace { None, TitleBand, HeaderBox, AboveGrid };

// A product's default price on any bill is its last finished goods receipt price: the kind looked in.
inline constexpr int kProductPriceKind = 3;

// Everything that tells the eight stock bill kinds apart, as data. The bill
// store, the stock formula, the editor and printing read it; nothing else is
// switched on the kind's flag.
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
    QStringList designedTypes; // what the type box offers before it is first entered
    QString clientCaption; // empty: no partner box
    int clientChooserFlag = -1; // 0 suppliers, 1 customers
    int priceKind = 0;    // bill kind whose last line price is the default price
    bool stockTest = false; // approval tests the stock and the editor marks short quantities red
    bool legend = false;    // the band that explains the red quantities
    int importKind = 0;     // spreadsheet import kind of "Excel导入" (0: the editor has no such button)
    int itemChooserTarget = 0;    // the material chooser's target (raw, production) or the product chooser's
    int productChooserTarget = 0; // production bills: the product chooser's target that fills the header
    // Production bills: a product chosen, or its quantity or price changed, replaces the material
    // lines by its bill of materials (requisition); otherwise choosing a product appends them (return).
    bool bomReplacesLines = false;
    LaunchEffect launchEffect = LaunchEffect::None;
    QString planColumn; // the header column that holds the plan number (ProductTC.F_JHcode)
    QString note;       // the kind's warning note
    NotePlace notePlace = NotePlace::None;
    QStringList tabOrder; // object names of the header's controls, in tab order
    QString missingItemMessage;   // "%1" = code
    QString deleteLineQuestion;   // "%1" = item name

    bool hasProductLine() const { return group == BillGroup::Production; }
    bool productStore() const { return store == StockProduct; }
    bool hasBarcode() const { return !productStore(); }
    bool hasScCode() const { return group == BillGroup::Finished || group == BillGroup::Sales; }
    bool hasType() const { return !typeCodeList.isEmpty(); }
    bool hasClient() const { return !clientCaption.isEmpty(); }
    // Outbound kinds with a stock test draw a short quantity red; the others draw negative lines red.
    bool marksShortStock() const { return stockTest; }
    // The header columns a kind writes besides those of every bill.
    bool writesType() const { return group == BillGroup::Raw || group == BillGroup::Finished; }
    bool writesClient() const { return group == BillGroup::Raw || group == BillGroup::Sales; }

    QString templateName(int index) const; // 0, 1, 2
    QString printMenuText(int index) const;
    QString designMenuText(int index) const;
    QString deleteBillQuestion(const QString &number) const;

    static const std::array<BillKind, 8> &all();
    // The kind with this F_Flag; asserts on an unknown flag.
    static const BillKind &byFlag(int flag);
    static bool isKnown(int flag);
    // The kinds whose lines move the stock of one store, in table order.
    static QList<int> flagsOf(StockKind store);
    // The same as statement text, "1, -1, -2, 2": constants of the program, so a plan stays fixed.
    static QString flagsSql(StockKind store);
    static QString flagsSql(BillGroup group);
};

} // namespace tarvik
