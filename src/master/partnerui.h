#pragma once

#include "data/listwindow.h"

#include <QColor>
#include <QString>

class QLineEdit;

namespace tarvik {

// Shading of read-only boxes and of the fixed grid cells of the master screens.
inline const QColor kReadOnlyShade{163, 150, 242}; // TColor 15898019 ($F296A3)
inline const QColor kFixedCellShade{255, 205, 155}; // 10210815

// Limits what a box takes to the typed length of a column.
void limitToColumn(QLineEdit *edit, const QString &table, const QString &column);
// A read-only box: shaded, out of the tab order.
void setBoxLocked(QLineEdit *edit, bool locked);

} // namespace tarvik
