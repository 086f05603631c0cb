/*
 * A chooser dialog for raw materials built on ChooserFrame, with code, name and spec search boxes,
 * a category tree and a grid whose columns come from the "dlgGoodXz" design. It runs in one of two
 * modes. pick() prepares pick mode, which lists every material through
 * GoodsStore::chooserPickStatement(), and returns chosenValue() after the modal run. appendTo()
 * prepares append mode for a ChooserTarget, and there the listing comes from searchStatement().
 * lineFor() and priceFor() turn a grid row into a line map and a price, asking the target for
 * stopped-item handling, the bill to exclude and the price kind. New materials can be added
 * through TFrmGoodEdit, after which the search reruns.
 */
#include "master/dlggoodxz.h"

#include "data/dmdata.h"
#include "data/forms.h"
#include "data/grid/datagrid.h"
#include "data/grid/gridservices.h"
#include "data/prompts.h"
#include "data/rowset.h"
#include "data/schema.h"
#include "data/session.h"
#include "master/categorytree.h"
#include "master/choosertarget.h"
#include "master/designedcolumns.h"
#include "master/frmgoodedit.h"
#include "master/goodsstore.h"

#include <QLineEdit>
#include <QPushButton>

namespace tarvik {

TDlgGoodXz::TDlgGoodXz(QWidget *parent) : ChooserFrame(parent)
{
    setObjectName(QStringLiteral("DlgGoodXz"));
    setWindowTitle(QStringLiteral("原材料选择"));
    edtCode = addSearchBox(QStringLiteral("原料编码："), QStringLiteral("edtCode"));
    edtName = addSearchBox(QStringLiteral("原料名称："), QStringLiteral("edtName"), 255);
    edtSpec = addSearchBox(QStringLiteral("原料规格："), QStringLiteral("edtSpec"), 255);
    // Typing in the code box reruns the search at once; the name and spec boxes get no such
    // connection here.
    connect(edtCode, &QLineEdit::textChanged, this, &ChooserFrame::search);
    btnNewGood = addButton(QStringLiteral("新增原材料"));
    connect(btnNewGood, &QPushButton::clicked, this, &TDlgGoodXz::newGood);
    // Only logins with the New right, or the super login, may add a material from the chooser.
    btnNewGood->setEnabled(loginContext().New || loginContext().isSuper());

    grid->setColumns(designedColumns(QStringLiteral("dlgGoodXz")));
    showCategoryPathsReadably(grid);
    LoadGridLayout(grid, QStringLiteral("dlgGoodXz"));
    FormatGridColumns(grid, 1, 1);
    ApplyCustomFieldCaptions(grid);
    // Disabled materials are offered by the search too; they show red as in the list.
    grid->setCellStyle([this](int row, int) {
        // Any row whose F_flag reads as true is drawn red on button face; every other row keeps
        // the default style.
        return rows->value(row, QStringLiteral("F_flag")).toBool() ? CellStyle::redOnButtonFace() : CellStyle();
    });
    setCategoryTree(QStringLiteral("原材料类别"), kGoodTypeFlag);
}

void TDlgGoodXz::preparePick(const QString &startValue)
{
    setPickMode(startValue);
    // Pick mode lists through the fixed pick statement, not searchStatement(), so the search boxes
    // and tree do not narrow this first listing.
    list(GoodsStore::chooserPickStatement(), QStringLiteral("当前原材料数量： "));
}

void TDlgGoodXz::prepareAppend(ChooserTarget *target)
{
    setAppendMode(target);
    // Append mode fills the grid from searchStatement(), so the target's rule on stopped items
    // applies from the first listing.
    search();
}

QString TDlgGoodXz::pick(const QString &startValue)
{
    // The dialog lives on the stack, so chosenValue() is read after execDialog() returns and
    // before the dialog is destroyed.
    TDlgGoodXz dialog;
    dialog.preparePick(startValue);
    prompts().execDialog(dialog);
    return dialog.chosenValue();
}

void TDlgGoodXz::appendTo(ChooserTarget &target)
{
    TDlgGoodXz dialog;
    dialog.prepareAppend(&target);
    prompts().execDialog(dialog);
}

void TDlgGoodXz::newGood()
{
    TFrmGoodEdit editor(TFrmGoodEdit::NewMode, nullptr, true, this);
    // After each save the editor calls back, and the chooser reruns its current search so the new
    // material can be seen; the saved code passed in is not used.
    editor.refresh = [this](const QString &) { search(); };
    SetFormPlacement(&editor, 1);
    prompts().execDialog(editor);
}

SqlStatement TDlgGoodXz::searchStatement() const
{
    // Stopped materials are offered only to a target whose typing takes them too.
    const bool activeOnly = target() && !target()->takesStoppedItems();
    return GoodsStore(dmData->db())
        .chooserStatement({edtCode->text(), edtName->text(), edtSpec->text(), selectedPath(), activeOnly});
}

QVariantMap TDlgGoodXz::lineFor(int row) const
{
    QVariantMap line;
    // The row's F_code and F_name go out under the keys F_goodcode and F_goodName; the four fields
    // after them keep their own names.
    line.insert(QStringLiteral("F_goodcode"), rows->value(row, QStringLiteral("F_code")));
    line.insert(QStringLiteral("F_goodName"), rows->value(row, QStringLiteral("F_name")));
    for (const char *f : {"F_type", "F_spec", "F_address", "F_unit"})
        line.insert(QString::fromLatin1(f), rows->value(row, QString::fromLatin1(f)));
    // Every custom column of the chooser is copied under its own name.
    for (const QString &f : customColumns())
        line.insert(f, rows->value(row, f));
    // The bar code, as typing and scanning copy it (a bill of materials has no column for it).
    line.insert(QStringLiteral("F_TMcode"), rows->value(row, QStringLiteral("F_PYcode")));
    return line;
}

double TDlgGoodXz::priceFor(int row) const
{
    // priceFor() dereferences target(), so it may only be called in append mode.
    const QString code = rows->text(row, QStringLiteral("F_code"));
    // A null text would bind as NULL and match no bill at all.
    QString excluded = target()->excludedBill();
    if (excluded.isNull())
        excluded = QLatin1String("");
    auto price = dmData->LastGoodPrice(code, excluded, target()->priceKind());
    // If the last-price lookup fails, the error is shown and the material's own F_price from the
    // row is used instead.
    if (!price) {
        ShowMsg(kMsgOpFailed, MsgError, price.error().detail);
        return rows->value(row, QStringLiteral("F_price")).toDouble();
    }
    return *price;
}

} // namespace tarvik
