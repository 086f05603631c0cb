/*
 * Connects a DataGrid to its stored layout rows in cfg_Grid and to the operator's options. Loading
 * replaces the grid's columns from the table, and saving writes each column's current state back
 * by position. The chooser, the format and price functions and the caption and bill set-ups change
 * columns in memory only, finding them by field name through columnIndex. The menu and title-sort
 * installers connect lambdas with the grid as context, so the connections end with the grid.
 * Layout loading filters stored fields against the grid's RowSource only when that source is
 * already open with fields.
 */
#include "data/grid/gridservices.h"

#include "data/dmdata.h"
#include "data/grid/datagrid.h"
#include "data/grid/tfrmdispfieldxz.h"
#include "data/prompts.h"
#include "data/rowset.h"
#include "data/session.h"

#include <QAction>
#include <QMenu>
#include <QSqlQuery>
#include <QSqlRecord>

namespace tarvik {

namespace {

// The eleven custom fields, in the same order as the CustomCaptions and CustomVisible entries that
// ApplyCustomFieldCaptions pairs them with by index n.
const char *const kCustomFields[11] = {"F_ZF1", "F_ZF2", "F_ZF3", "F_ZF4", "F_ZF5", "F_SZ1",
                                       "F_SZ2", "F_SZ3", "F_RQ1", "F_RQ2", "F_RQ3"};

// Looks the column up by name on every call. A name the record lacks gives index -1, for which
// QSqlQuery::value returns an invalid QVariant, so such a column reads as null, empty text, zero
// or false.
QVariant field(const QSqlQuery &q, const char *name)
{
    return q.value(q.record().indexOf(QLatin1String(name)));
}

// A null code, or any code outside 0..2 (say 5), becomes Default, which leaves
// RowSetModel::alignment to choose by the data.
ColumnAlign alignFromCode(const QVariant &v)
{
    if (v.isNull())
        return ColumnAlign::Default;
    switch (v.toInt()) {
    case 0: return ColumnAlign::Left;
    case 1: return ColumnAlign::Center;
    case 2: return ColumnAlign::Right;
    default: return ColumnAlign::Default;
    }
}

// Takes the grid's effective alignment, not the column's ColumnAlign, so a Default column showing
// numbers on the right is saved as 2 and one showing text as 0. Default itself is never written
// back.
int alignCode(DataGrid *grid, int column)
{
    const Qt::Alignment a = grid->cellAlignment(column);
    if (a & Qt::AlignRight)
        return 2;
    if (a & Qt::AlignHCenter)
        return 1;
    return 0;
}

} // namespace

// F_ID breaks ties in F_order so the column order stays stable. Empty field names are dropped in
// SQL, and names that are empty after trimming are dropped again below.
bool LoadGridLayout(DataGrid *grid, const QString &gridName)
{
    if (!grid || !dmData)
        return false;
    auto q = dmData->db().exec(
        QStringLiteral("SELECT F_fieldname, F_caption, F_width, F_visible, F_readonly, F_alignMent, F_displayFormat, "
                       "F_footerValue, F_footerType FROM cfg_Grid "
                       "WHERE lower(F_name) = lower(?) AND F_fieldname <> '' ORDER BY F_order, F_ID"),
        {gridName});
    // On a failed statement the error detail is shown and the grid keeps the columns it has.
    if (!q) {
        ShowMsg(kMsgOpFailed, MsgError, q.error().detail);
        return false;
    }
    // Columns whose field the open RowSet lacks would show nothing and could not be edited.
    RowSource *set = grid->rowSource();
    // With a closed source, or one with no fields yet, no row can be checked, so every stored
    // field is accepted.
    const bool knowsFields = set && set->isOpen() && set->fieldCount() > 0;
    QVector<GridColumn> cols;
    while (q->next()) {
        const QString fieldName = field(*q, "F_fieldname").toString().trimmed();
        if (fieldName.isEmpty() || (knowsFields && !set->hasField(fieldName)))
            continue;
        GridColumn c;
        c.field = fieldName;
        c.title = field(*q, "F_caption").toString();
        const QVariant width = field(*q, "F_width");
        // Only a null width becomes 80; a stored 0 stays 0.
        c.width = width.isNull() ? 80 : width.toInt();
        c.visible = field(*q, "F_visible").toBool();
        c.readOnly = field(*q, "F_readonly").toBool();
        c.alignment = alignFromCode(field(*q, "F_alignMent"));
        c.displayFormat = field(*q, "F_displayFormat").toString();
        // The footer starts with the cell format so totals read like the cells; FormatGridColumns
        // later sets both together.
        c.footerFormat = c.displayFormat;
        c.footerValue = field(*q, "F_footerValue").toString();
        c.footerKind = footerKindFromCode(field(*q, "F_footerType").toInt());
        // What the layout table does not hold stays as the screen designed it.
        if (const int designed = grid->columnIndex(fieldName); designed >= 0) {
            const GridColumn &d = grid->column(designed);
            c.checkBox = d.checkBox;
            c.maxLength = d.maxLength;
            c.pickList = d.pickList;
        }
        cols << c;
    }
    // Rows none of which fit the data set are no layout at all: the designed columns stay.
    if (cols.isEmpty())
        return false;
    // Replaces the whole column list, so designed columns without a layout row disappear.
    grid->setColumns(cols);
    return true;
}

// Issues one UPDATE per column, using the column's current index as F_order, so LoadGridLayout
// restores the present order. It goes on after a failed statement, and the result is false if any
// statement failed.
bool SaveGridLayout(DataGrid *grid, const QString &gridName)
{
    if (!grid || !dmData)
        return false;
    bool allSaved = true;
    // Lowered once here because the WHERE clause compares lower(F_name) with this parameter
    // unchanged.
    const QString name = gridName.toLower();
    for (int i = 0; i < grid->columnCount(); ++i) {
        const GridColumn &c = grid->column(i);
        // A column hidden only because this operator may not see prices keeps its stored row.
        if (c.withheld)
            continue;
        const bool ok = dmData->ExecSql(
            QStringLiteral("UPDATE cfg_Grid SET F_caption = ?, F_width = ?, F_readonly = ?, F_visible = ?, F_order = ?, "
                           "F_alignMent = ?, F_displayFormat = ?, F_footerValue = ?, F_footerType = ? "
                           "WHERE lower(F_name) = ? AND lower(F_fieldname) = lower(?)"),
            {c.title, c.width, c.readOnly, c.visible, i, alignCode(grid, i), c.displayFormat, c.footerValue,
             footerKindCode(c.footerKind), name, c.field});
        allSaved = allSaved && ok;
    }
    return allSaved;
}

bool AskSaveGridLayout(DataGrid *grid, const QString &gridName)
{
    // False both when the operator declines and when saving fails.
    if (ShowMsg(QStringLiteral("真的要保存当前网格设置吗？"), MsgQuestion) != MsgOk)
        return false;
    return SaveGridLayout(grid, gridName);
}

bool ChooseGridColumns(DataGrid *grid)
{
    if (!grid)
        return false;
    // Columns withheld from the operator (prices) are not offered.
    QStringList titles;
    QVector<bool> visible;
    QList<int> offered;
    for (int i = 0; i < grid->columnCount(); ++i) {
        const GridColumn &c = grid->column(i);
        if (c.withheld)
            continue;
        offered << i;
        titles << c.title;
        visible << c.visible;
    }
    TFrmDispFieldXZ dlg(titles, visible, grid->window());
    if (prompts().execDialog(dlg) != QDialog::Accepted)
        return false;
    const QVector<bool> ticks = dlg.ticks();
    // Bounded by both sizes in case the dialog gives back fewer ticks. Only columns whose
    // visibility actually differs are changed.
    for (int line = 0; line < offered.size() && line < ticks.size(); ++line) {
        const int i = offered[line];
        if (grid->column(i).visible != ticks[line])
            grid->setColumnVisible(i, ticks[line]);
    }
    return true;
}

// Matches substrings of the lowered field name. In mode 1, "F_totalPrice" has no "_price" (no
// underscore before price) but contains "totalprice", so it gets TotalFormat. "F_price_amount"
// first takes PriceFormat and then AmountFormat. Any other mode, or no match, leaves fmt a null
// string.
QString columnFormatFor(const QString &field, int mode)
{
    const SystemOptions &o = systemOptions();
    const QString f = field.toLower();
    QString fmt;
    if (mode == 1) {
        // Tests in this order: a later match wins.
        if (f.contains(QLatin1String("_rate")))
            fmt = o.AmountFormat;
        if (f.contains(QLatin1String("_price")))
            fmt = o.PriceFormat;
        if (f.contains(QLatin1String("totalprice")) || f.contains(QLatin1String("cbprice")))
            fmt = o.TotalFormat;
        if (f.contains(QLatin1String("amount")))
            fmt = o.AmountFormat;
    } else if (mode == 3) {
        if (f.contains(QLatin1String("price")))
            fmt = o.TotalFormat;
        if (f.contains(QLatin1String("amount")))
            fmt = o.AmountFormat;
    }
    return fmt;
}

bool FormatGridColumns(DataGrid *grid, int mode, int priceMode)
{
    if (!grid)
        return false;
    const SystemOptions &o = systemOptions();
    // Display and footer formats are always set together, so a column's total is shown like its
    // cells.
    auto setFormat = [grid](int i, const QString &fmt) {
        grid->setColumnDisplayFormat(i, fmt);
        grid->setColumnFooterFormat(i, fmt);
    };
    bool ok = true;
    switch (mode) {
    case 1:
    case 3:
        for (int i = 0; i < grid->columnCount(); ++i)
            if (const QString fmt = columnFormatFor(grid->column(i).field, mode); !fmt.isNull())
                setFormat(i, fmt);
        break;
    case 2: {
        // Mode 2 touches exactly these two fields. A missing one is reported and skipped while the
        // other is still formatted, and ok turns false.
        const std::pair<const char *, QString> wanted[] = {{"f_amount", o.AmountFormat}, {"f_totalprice", o.TotalFormat}};
        for (const auto &[name, fmt] : wanted) {
            const int i = grid->columnIndex(QLatin1String(name));
            if (i < 0) {
                ShowMsg(QStringLiteral("网格中没有字段“%1”的列，无法设置数字显示格式！").arg(QLatin1String(name)),
                        MsgError);
                ok = false;
                continue;
            }
            setFormat(i, fmt);
        }
        break;
    }
    default:
        break;
    }

    // Price handling applies only to operators without the price right. Everyone else gets just
    // the formats.
    if (loginContext().seesPrices())
        return ok;
    // Walks from the end so that removeColumn never shifts a column still to be visited. Any
    // lowered field containing "price" counts, for example "F_cbPrice". Mode 2 also removes every
    // field containing '2', so F_SZ2 and F_RQ2 go too. Mode 3 keeps the column but marks it
    // withheld, and the chooser and save then skip it.
    for (int i = grid->columnCount() - 1; i >= 0; --i) {
        const QString f = grid->column(i).field.toLower();
        const bool price = f.contains(QLatin1String("price"));
        switch (priceMode) {
        case 1:
            if (price)
                grid->removeColumn(i);
            break;
        case 2:
            if (price || f.contains(QLatin1Char('2')))
                grid->removeColumn(i);
            break;
        case 3:
            if (price)
                grid->setColumnWithheld(i, true);
            break;
        default:
            break;
        }
    }
    return ok;
}

void ApplyCustomFieldCaptions(DataGrid *grid)
{
    if (!grid)
        return;
    const SystemOptions &o = systemOptions();
    // Stops at the first missing field. A grid with F_ZF1..F_ZF3 but no F_ZF4 gets only those
    // three captions, even if it has F_SZ1.
    for (int n = 0; n < 11; ++n) {
        const int i = grid->columnIndex(QLatin1String(kCustomFields[n]));
        if (i < 0)
            return;
        grid->setColumnTitle(i, o.CustomCaptions[size_t(n)]);
        grid->setColumnVisible(i, o.CustomVisible[size_t(n)]);
    }
}

void PrepareBillGrid(DataGrid *grid, bool keepAddressEditable)
{
    if (!grid)
        return;
    // Unlocks the whole grid and then every column before locking the fixed ones, so locks left by
    // an earlier set-up do not remain.
    grid->setReadOnly(false);
    if (const int name = grid->columnIndex(QStringLiteral("F_goodName")); name >= 0)
        grid->setColumnEditButton(name, true);
    for (int i = 0; i < grid->columnCount(); ++i)
        grid->setColumnReadOnly(i, false);
    QStringList fixed{QStringLiteral("F_goodName"), QStringLiteral("F_type"), QStringLiteral("F_spec")};
    if (!keepAddressEditable)
        fixed << QStringLiteral("F_address");
    fixed << QStringLiteral("F_unit");
    // Stops at the first fixed field the grid lacks. A grid without F_type leaves F_spec,
    // F_address and F_unit editable.
    for (const QString &f : fixed) {
        const int i = grid->columnIndex(f);
        if (i < 0)
            return;
        grid->setColumnReadOnly(i, true);
    }
}

double GridTotalPrice(DataGrid *grid)
{
    if (!grid)
        return 0.0;
    // Without the price right the column is gone, but the lines still hold the money.
    return grid->footerValue(QStringLiteral("F_totalPrice"));
}

Result<void> SetColumnPickList(const QString &sql, const QVariantList &params, DataGrid *grid, const QString &field)
{
    // Errors are returned for the caller to show. An empty result leaves existing pick lists as
    // they are and still counts as success.
    if (!grid || !dmData)
        return makeError(kMsgOpenFailed);
    auto q = dmData->db().exec(sql, params);
    if (!q)
        return makeError(kMsgOpenFailed, q.error().detail);
    QStringList items;
    // Reads only the first column of each row.
    while (q->next())
        items << q->value(0).toString();
    if (items.isEmpty())
        return {};
    // Every matching column is given the list, since more than one column may show the same field.
    for (int i = 0; i < grid->columnCount(); ++i)
        if (grid->column(i).field.compare(field, Qt::CaseInsensitive) == 0)
            grid->setColumnPickList(i, items);
    return {};
}

GridMenu InstallGridMenu(DataGrid *grid, const QString &gridName)
{
    GridMenu m;
    if (!grid)
        return m;
    // Appends to the grid's existing pop-up menu when there is one, otherwise creates a menu owned
    // by the grid. Each call adds the two actions again.
    m.menu = grid->popupMenu() ? grid->popupMenu() : new QMenu(grid);
    m.showFields = m.menu->addAction(QStringLiteral("显示字段列表"));
    m.saveLayout = m.menu->addAction(QStringLiteral("保存当前设置"));
    QObject::connect(m.showFields, &QAction::triggered, grid, [grid] { ChooseGridColumns(grid); });
    // gridName is captured by value, so the caller's string need not outlive the menu.
    QObject::connect(m.saveLayout, &QAction::triggered, grid, [grid, gridName] { AskSaveGridLayout(grid, gridName); });
    grid->setPopupMenu(m.menu);
    return m;
}

void SortGridByTitle(DataGrid *grid, int column, SortGroup group, RowSource *target)
{
    if (!grid || column < 0 || column >= grid->columnCount())
        return;
    RowSource *set = target ? target : grid->rowSource();
    if (!set || !set->isOpen())
        return;
    // None or Down becomes Up, and Up becomes Down.
    const SortMarker marker = grid->column(column).sortMarker == SortMarker::Up ? SortMarker::Down : SortMarker::Up;
    // The rows are sorted by one column at a time; the other markers would tell an old order.
    for (int i = 0; i < grid->columnCount(); ++i)
        if (i != column && grid->column(i).sortMarker != SortMarker::None)
            grid->setColumnSortMarker(i, SortMarker::None);
    grid->setColumnSortMarker(column, marker);
    const QString f = grid->column(column).field;
    // Leaves after the markers are set, so a memo column's marker still flips while its rows keep
    // their order.
    if (f.toLower().contains(QLatin1String("mem")))
        return;
    // Group A: Up sorts ascending. Group B: Up sorts descending. For example, group B with Down
    // gives false == false, so ascending.
    const bool ascending = (marker == SortMarker::Up) == (group == SortGroup::A);
    set->sort(f, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void InstallTitleSort(DataGrid *grid, SortGroup group, RowSource *target)
{
    if (!grid)
        return;
    // The QPointer notices when the target is destroyed. own tells "no target" (use the grid's
    // source at click time) apart from "target given but gone", in which case clicks are ignored.
    QPointer<RowSource> t(target);
    const bool own = target == nullptr;
    QObject::connect(grid, &DataGrid::titleClicked, grid, [grid, group, t, own](int column) {
        if (!own && !t)
            return;
        SortGridByTitle(grid, column, group, own ? nullptr : t.data());
    });
}

} // namespace tarvik
