/*
 * Runs the finished-goods chooser in one of two modes on top of ChooserFrame. The constructor
 * builds three search boxes, the result grid with its number formats and red rows, and the
 * category tree. The static pick and appendTo create a dialog, prepare it for picking one code or
 * for appending to a ChooserTarget, then run it modally. Searches are built from the three box
 * texts and the selected category path. Each row is turned into bill-line fields, and the price it
 * carries depends on the target's price kind.
 */
#include "master/product/dlgproductxz.h"

#include "data/dmdata.h"
#include "data/grid/datagrid.h"
#include "data/grid/gridservices.h"
#include "data/prompts.h"
#include "data/rowset.h"
#include "data/session.h"
#include "master/categorytree.h"
#include "master/choosertarget.h"
#include "master/productstore.h"

#include <QLineEdit>

namespace tarvik {

int productTargetPriceKind(int target)
{
    // For example, ProductTargetPlan (12) gives 0, so priceFor keeps the row's own F_price; Sale
    // (32) or any other value gives 3.
    return target == ProductTargetPlan ? 0 : 3;
}

TDLGproductXZ::TDLGproductXZ(QWidget *parent) : ChooserFrame(parent)
{
    setObjectName(QStringLiteral("DLGproductXZ"));
    setWindowTitle(QStringLiteral("产成品选择"));
    edtCode = addSearchBox(QStringLiteral("货    号："), QStringLiteral("edtCode"));
    edtName = addSearchBox(QStringLiteral("品    名："), QStringLiteral("edtName"));
    edtSpec = addSearchBox(QStringLiteral("规    格："), QStringLiteral("edtSpec"), 255);
    // Only the code box is connected here to search on every keystroke.
    connect(edtCode, &QLineEdit::textChanged, this, &ChooserFrame::search);
    // After an append the list starts again at its first row.
    setKeepFollowingRow(false);

    const std::pair<const char *, const char *> cols[] = {
        {"F_code", "货号"},          {"F_name", "品名"},   {"F_type", "类型"},       {"F_spec", "规格"},
        {"F_unit", "单位"},          {"F_price1", "参考单价一"}, {"F_price2", "参考单价二"}, {"F_Memo1", "备注"},
        {"F_amount", "期初库存"},    {"F_price", "单价"},   {"F_totalprice", "金额"}};
    QVector<GridColumn> columns;
    const SystemOptions &o = systemOptions();
    for (const auto &[field, title] : cols) {
        GridColumn c(QString::fromLatin1(field), QString::fromUtf8(title), 80);
        // The match is on the lowercased field name, so F_price, F_price1, F_price2 and
        // F_totalprice take the price format and F_amount the amount format; other columns keep
        // their default, and the footer copies whichever applies.
        const QString f = c.field.toLower();
        if (f.contains(QLatin1String("price")))
            c.displayFormat = o.PriceFormat;
        if (f.contains(QLatin1String("amount")))
            c.displayFormat = o.AmountFormat;
        c.footerFormat = c.displayFormat;
        columns << c;
    }
    // The indices follow cols: 1 is F_name and 2 is F_type.
    columns[1].width = 140;
    columns[2].width = 120;
    grid->setColumns(columns);
    showCategoryPathsReadably(grid);
    // The formats above are this chooser's own; FormatGridColumns only takes the price and money
    // columns away from an operator without the price right.
    FormatGridColumns(grid, 0, 1);
    // Stopped products are offered by the search too; they show red as in the list.
    grid->setCellStyle([this](int row, int) {
        // F_flag is read from the row set behind the grid, so a row with the flag set is drawn red
        // whatever column is asked for.
        return rows->value(row, QStringLiteral("F_flag")).toBool() ? CellStyle::redOnButtonFace() : CellStyle();
    });
    setCategoryTree(QStringLiteral("产成品类型"), kProductTypeFlag);
}

void TDLGproductXZ::preparePick(const QString &startValue)
{
    setPickMode(startValue);
    // Pick mode lists through ProductStore's pick statement, with the count caption in front of
    // the row count.
    list(ProductStore::pickStatement(), QStringLiteral("当前货品数量： "));
}

void TDLGproductXZ::prepareAppend(ChooserTarget *target)
{
    setAppendMode(target);
    // Append mode starts with a search, so the list reflects the boxes and tree as they stand.
    search();
}

QString TDLGproductXZ::pick(const QString &startValue)
{
    TDLGproductXZ dialog;
    dialog.preparePick(startValue);
    prompts().execDialog(dialog);
    return dialog.chosenValue();
}

void TDLGproductXZ::appendTo(ChooserTarget &target)
{
    TDLGproductXZ dialog;
    dialog.prepareAppend(&target);
    prompts().execDialog(dialog);
}

SqlStatement TDLGproductXZ::searchStatement() const
{
    // Every search reads the three boxes and the category path at the moment it runs.
    return ProductStore(dmData->db()).chooserStatement({edtCode->text(), edtName->text(), edtSpec->text(), selectedPath()});
}

QVariantMap TDLGproductXZ::lineFor(int row) const
{
    // The chooser's product columns are renamed to the field names a bill line uses, such as
    // F_code to F_goodcode.
    return {{QStringLiteral("F_goodcode"), rows->value(row, QStringLiteral("F_code"))},
            {QStringLiteral("F_goodName"), rows->value(row, QStringLiteral("F_name"))},
            {QStringLiteral("F_type"), rows->value(row, QStringLiteral("F_type"))},
            {QStringLiteral("F_spec"), rows->value(row, QStringLiteral("F_spec"))},
            {QStringLiteral("F_unit"), rows->value(row, QStringLiteral("F_unit"))}};
}

double TDLGproductXZ::priceFor(int row) const
{
    const double own = rows->value(row, QStringLiteral("F_price")).toDouble();
    // With no target (pick mode) or a kind-0 target, no lookup is made.
    if (!target() || target()->priceKind() == 0)
        return own;
    QString excluded = target()->excludedBill();
    // A null bill text is handed on as an empty, non-null string.
    if (excluded.isNull())
        excluded = QLatin1String("");
    auto price = dmData->LastProductPrice(rows->text(row, QStringLiteral("F_code")), excluded, target()->priceKind());
    if (!price) {
        // A failed lookup is reported and the row's own price is used instead.
        ShowMsg(kMsgOpFailed, MsgError, price.error().detail);
        return own;
    }
    return *price;
}

QVariantMap TDLGproductXZ::itemFor(int row) const
{
    // The base item is kept whole and only "price" is added or overwritten.
    QVariantMap item = ChooserFrame::itemFor(row);
    item.insert(QStringLiteral("price"), priceFor(row));
    return item;
}

} // namespace tarvik
