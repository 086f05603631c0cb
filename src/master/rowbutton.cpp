/*
 * Floats a button over the grid's current row and keeps it there: the constructor wires scrolling,
 * row changes, row-set resets and viewport resizes or shows to place, which recomputes the
 * geometry or hides the button.
 */
#include "master/rowbutton.h"

#include "data/grid/datagrid.h"
#include "data/rowsource.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>

namespace tarvik {

// The viewport is the parent, so the geometry that place sets is in viewport coordinates, the same
// frame as the cells' visual rectangles.
RowButton::RowButton(const QString &text, DataGrid *grid) : QPushButton(text, grid->view()->viewport()), m_grid(grid)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    hide();
    QTableView *view = grid->view();
    view->viewport()->installEventFilter(this);
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &RowButton::place);
    connect(grid, &DataGrid::currentRowChanged, this, &RowButton::place);
    if (RowSource *rows = grid->rowSource())
        connect(rows, &RowSource::reset, this, &RowButton::place);
}

bool RowButton::shown() const
{
    return isVisibleTo(m_grid->view()->viewport());
}

void RowButton::place()
{
    const RowSource *rows = m_grid->rowSource();
    const int row = rows ? rows->current() : -1;
    const QList<int> columns = m_grid->shownColumns();
    if ((m_wanted && !m_wanted()) || !rows || rows->count() == 0 || row < 0 || columns.isEmpty()) {
        hide();
        return;
    }
    QTableView *view = m_grid->view();
    const QRect cell = view->visualRect(view->model()->index(row, columns.first()));
    QWidget *viewport = view->viewport();
    // A row scrolled out above or below the viewport hides the button instead of drawing it
    // outside.
    if (!cell.isValid() || cell.bottom() < 0 || cell.top() > viewport->height()) {
        hide();
        return;
    }
    // The height is the row's height or the button's preferred height less 6, whichever is larger;
    // e.g. a 20-pixel row and a 30-pixel hint give 24.
    const int height = std::max(cell.height(), sizeHint().height() - 6);
    setGeometry(viewport->width() * 2 / 3, cell.top(), sizeHint().width(), height);
    show();
    raise();
}

bool RowButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid->view()->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        place();
    return QPushButton::eventFilter(watched, event);
}

} // namespace tarvik
