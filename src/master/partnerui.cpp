/*
 * Helpers for the master-data screens: one caps a line edit at the schema length of a column, the
 * other shades a box and takes it out of the tab order.
 */
#include "master/partnerui.h"

#include "data/schema.h"

#include <QLineEdit>
#include <QPalette>

namespace tarvik {

void limitToColumn(QLineEdit *edit, const QString &table, const QString &column)
{
    // An unknown table or column, or a length of zero or less, leaves the box's current limit as
    // it is.
    if (const TableDef *t = findTable(table))
        if (const ColumnDef *c = t->column(column); c && c->length > 0)
            edit->setMaxLength(c->length);
}

void setBoxLocked(QLineEdit *edit, bool locked)
{
    edit->setReadOnly(locked);
    edit->setFocusPolicy(locked ? Qt::NoFocus : Qt::StrongFocus);
    QPalette pal = edit->palette();
    // Unlocking takes the base colour of a default palette, not one saved before locking.
    pal.setColor(QPalette::Base, locked ? kReadOnlyShade : QPalette().color(QPalette::Base));
    edit->setPalette(pal);
}

} // namespace tarvik
