#include "admin/options/liveoptions.h"

#include "data/dmdata.h"
#include "data/grid/datagrid.h"
#include "data/schema.h"

#include <QApplication>

namespace tarvik::admin {

namespace {

// The new picture of a column whose number picture is `shown`, by the field rules the grids
// set their formats with; `shown` itself when the column does not show an option's picture.
QString newPicture(const QString &field, const QString &shown, const SystemOptions &before, const SystemOptions &after)
{
    if (shown.isEmpty())
        return shown;
    const QString f = field.toLower();
    if (f.contains(QLatin1String("amount")) || f.contains(QLatin1String("_rate")))
        return shown == before.AmountFormat ? after.AmountFormat : shown;
    if (f.contains(QLatin1String("price"))) {
        const bool total = f.contains(QLatin1String("totalprice")) || f.contains(QLatin1String("cbprice"));
        // Unit prices show the price picture, or the amount picture in the grids that give every
        // money column that one.
        if (!total && shown == before.PriceFormat)
            return after.PriceFormat;
        if (shown == before.TotalFormat)
            return after.TotalFormat;
    }
    return shown;
}

void refreshGrid(DataGrid *grid, const SystemOptions &before, const SystemOptions &after)
{
    for (int i = 0; i < grid->columnCount(); ++i) {
        const GridColumn &c = grid->column(i);
        const QString cell = newPicture(c.field, c.displayFormat, before, after);
        const QString footer = newPicture(c.field, c.footerFormat, before, after);
        if (cell != c.displayFormat)
            grid->setColumnDisplayFormat(i, cell);
        if (footer != grid->column(i).footerFormat)
            grid->setColumnFooterFormat(i, footer);
    }
    const QStringList &custom = customColumns();
    for (int n = 0; n < custom.size(); ++n) {
        const int i = grid->columnIndex(custom[n]);
        if (i < 0)
            continue;
        if (before.CustomCaptions[size_t(n)] != after.CustomCaptions[size_t(n)])
            grid->setColumnTitle(i, after.CustomCaptions[size_t(n)]);
        if (before.CustomVisible[size_t(n)] != after.CustomVisible[size_t(n)])
            grid->setColumnVisible(i, after.CustomVisible[size_t(n)]);
    }
}

} // namespace

void applyOptions(SystemOptions after)
{
    const SystemOptions before = systemOptions();
    systemOptions() = std::move(after);
    if (dmData)
        dmData->BuildDisplayFormats();
    const SystemOptions &now = systemOptions();
    for (QWidget *w : QApplication::allWidgets())
        if (auto *grid = qobject_cast<DataGrid *>(w))
            refreshGrid(grid, before, now);
}

} // namespace tarvik::admin
