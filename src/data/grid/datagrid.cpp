/*
 * Wraps a QTableView over a RowSetModel: the model holds the column definitions and rows, a custom
 * header draws sort markers, and a footer widget paints one text or sum per visible column under
 * the table. Changes that add, remove or reorder columns reset the model and reapply geometry in
 * the reset handler, while single-column property changes update the model in place. The current
 * row is kept the same in the view and the RowSource in both directions, with m_syncing stopping
 * each side from echoing the other. m_applying mutes the header's moved and resized signals while
 * the code itself sets geometry, and m_sumsDirty makes footer sums recompute on the next paint.
 */
#include "data/grid/datagrid.h"

#include "data/grid/displayformat.h"
#include "data/grid/griddelegate.h"
#include "data/grid/rowsetmodel.h"
#include "data/rowset.h"
#include "data/rowsource.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvik {

// Titles with the sort markers the title-click handlers set.
class GridHeader : public QHeaderView {
public:
    // Sections are clickable so title clicks reach titleClicked, and movable so the user can drag
    // them; onSectionMoved turns a drag into a column move.
    GridHeader(DataGrid *grid) : QHeaderView(Qt::Horizontal), m_grid(grid)
    {
        setSectionsClickable(true);
        setSectionsMovable(true);
        setDefaultAlignment(Qt::AlignCenter);
        setHighlightSections(false);
    }

protected:
    // The base section is drawn inside save/restore so its painter state cannot leak into the
    // arrow. The arrow is a triangle centred 8 px left of the right edge, with s = 4 giving an 8
    // px base.
    void paintSection(QPainter *painter, const QRect &rect, int logical) const override
    {
        painter->save();
        QHeaderView::paintSection(painter, rect, logical);
        painter->restore();
        // Header sections beyond the grid's columns get no marker, and neither do columns whose
        // marker is None.
        if (logical < 0 || logical >= m_grid->columnCount())
            return;
        const SortMarker m = m_grid->column(logical).sortMarker;
        if (m == SortMarker::None)
            return;
        const int s = 4;
        const QPointF c(rect.right() - 8, rect.center().y());
        QPainterPath path;
        // For Up the base sits 2 px below the centre and the tip 3 px above it, so the triangle
        // points up; the other branch mirrors it.
        if (m == SortMarker::Up) {
            path.moveTo(c.x() - s, c.y() + s / 2.0);
            path.lineTo(c.x() + s, c.y() + s / 2.0);
            path.lineTo(c.x(), c.y() - s / 2.0 - 1);
        } else {
            path.moveTo(c.x() - s, c.y() - s / 2.0);
            path.lineTo(c.x() + s, c.y() - s / 2.0);
            path.lineTo(c.x(), c.y() + s / 2.0 + 1);
        }
        path.closeSubpath();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(path, palette().color(QPalette::Dark));
        painter->restore();
    }

private:
    DataGrid *m_grid;
};

// The table itself: keys go to the grid's signals first, Enter moves on.
class GridView : public QTableView {
public:
    explicit GridView(DataGrid *grid) : QTableView(grid), m_grid(grid) {}

    bool editing() const { return state() == QAbstractItemView::EditingState; }
    // Posts the cell being edited; false (the editor stays open, the refusal shown) when the
    // column cannot take what was typed.
    bool commitCurrent()
    {
        // Open editors are children of the viewport, so the focus widget is walked up to the
        // viewport's direct child. When focus is outside any editor, nothing is posted and true is
        // returned.
        if (!editing())
            return true;
        QWidget *editor = QApplication::focusWidget();
        while (editor && editor->parentWidget() != viewport())
            editor = editor->parentWidget();
        if (editor) {
            if (const QString refused = m_grid->m_delegate->refusal(editor, currentIndex()); !refused.isEmpty()) {
                m_grid->m_delegate->showRefusal(editor, refused);
                return false;
            }
            // The value is written to the model before the editor closes; NoHint leaves the
            // current cell where it is.
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
        return true;
    }
    void cancelCurrent()
    {
        if (!editing())
            return;
        QWidget *editor = QApplication::focusWidget();
        while (editor && editor->parentWidget() != viewport())
            editor = editor->parentWidget();
        if (editor)
            closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }
    void startEdit() { edit(currentIndex()); }

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        // The event is ignored before keyPressed is emitted, so a connected handler claims the key
        // by accepting it; otherwise it is re-accepted and handled here.
        e->ignore();
        emit m_grid->keyPressed(e);
        if (e->isAccepted())
            return;
        e->accept();
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
            const int col = m_grid->currentColumn();
            // Ctrl+Enter on a column with an edit button reports that button instead of moving on.
            if ((e->modifiers() & Qt::ControlModifier) && col >= 0 && m_grid->column(col).editButton) {
                emit m_grid->editButtonClicked(m_grid->currentRow(), m_grid->column(col).field);
                return;
            }
            m_grid->handleEnter();
            return;
        }
        QTableView::keyPressEvent(e);
    }
    void mouseDoubleClickEvent(QMouseEvent *e) override
    {
        // Double-clicks on empty space below the rows give an invalid index and emit no
        // doubleClicked.
        const QModelIndex idx = indexAt(e->position().toPoint());
        QTableView::mouseDoubleClickEvent(e);
        if (idx.isValid())
            emit m_grid->doubleClicked(idx.row());
    }
    void scrollContentsBy(int dx, int dy) override
    {
        QTableView::scrollContentsBy(dx, dy);
        // Only horizontal scrolls refresh the footer, because its cells follow the columns'
        // horizontal positions; this also marks the sums dirty.
        if (dx)
            m_grid->refreshFooters();
    }

private:
    DataGrid *m_grid;
};

// The footer row under the table, cell for cell under the visible columns.
class GridFooter : public QWidget {
public:
    GridFooter(DataGrid *grid, GridView *view) : QWidget(grid), m_grid(grid), m_view(view)
    {
        setAutoFillBackground(false);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        // One row height plus 4 px.
        return QSize(100, m_view->verticalHeader()->defaultSectionSize() + 4);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QPalette pal = palette();
        p.fillRect(rect(), pal.color(QPalette::Button));
        const QHeaderView *h = m_view->horizontalHeader();
        // The footer lies in the same zero-margin layout as the view, so x0 is where the viewport
        // starts: the view's frame plus the vertical header when shown.
        const int x0 = m_view->frameWidth()
            + (m_view->verticalHeader()->isVisible() ? m_view->verticalHeader()->width() : 0);
        const int viewportWidth = m_view->viewport()->width();
        p.setClipRect(QRect(x0, 0, viewportWidth, height()));
        p.setPen(pal.color(QPalette::Mid));
        // Sections are walked in visual order; sectionViewportPosition already includes the scroll
        // offset. Example: x0 = 1 and a section at viewport position -30 with width 80 gives a
        // cell from -29 to 50, clipped to start at 1.
        for (int v = 0; v < h->count(); ++v) {
            const int logical = h->logicalIndex(v);
            if (h->isSectionHidden(logical))
                continue;
            const int x = x0 + h->sectionViewportPosition(logical);
            const QRect cell(x, 0, h->sectionSize(logical), height() - 1);
            if (cell.right() < x0 || cell.left() > x0 + viewportWidth)
                continue;
            p.setPen(pal.color(QPalette::Mid));
            p.drawRect(cell.adjusted(0, 0, -1, 0));
            const QString text = m_grid->footerText(logical);
            if (text.isEmpty())
                continue;
            p.setPen(pal.color(QPalette::ButtonText));
            // The text uses the column's cell alignment, inset 3 px on the left and 4 px on the
            // right.
            p.drawText(cell.adjusted(3, 0, -4, 0), int(m_grid->cellAlignment(logical)) | Qt::TextSingleLine, text);
        }
    }

private:
    DataGrid *m_grid;
    GridView *m_view;
};

DataGrid::DataGrid(QWidget *parent) : QWidget(parent)
{
    m_model = new RowSetModel(this);
    m_view = new GridView(this);
    // The header is installed before the model is set so it sizes its sections from the model.
    m_view->setHorizontalHeader(new GridHeader(this));
    m_view->setModel(m_model);
    m_delegate = new GridDelegate(this);
    m_view->setItemDelegate(m_delegate);
    m_view->verticalHeader()->setVisible(false);
    // Row height is the font height plus 8 px; the footer's height follows from it.
    m_view->verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 8);
    m_view->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setTabKeyNavigation(true);
    m_view->setWordWrap(false);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_footer = new GridFooter(this, m_view);
    // Grids start read-only, with no edit triggers, until setReadOnly(false).
    setReadOnly(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_footer);
    // The footer stays hidden until some column has a footer kind (updateFooterVisibility).
    m_footer->hide();
    // Focus given to the grid goes to the table.
    setFocusProxy(m_view);

    QHeaderView *h = m_view->horizontalHeader();
    connect(h, &QHeaderView::sectionClicked, this, [this](int logical) { emit titleClicked(logical); });
    connect(h, &QHeaderView::sectionMoved, this, &DataGrid::onSectionMoved);
    connect(h, &QHeaderView::sectionResized, this, &DataGrid::onSectionResized);
    // The footer repaints whenever section geometry or the horizontal scroll position changes, so
    // its cells stay under their columns.
    connect(h, &QHeaderView::geometriesChanged, m_footer, qOverload<>(&QWidget::update));
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
    connect(m_model, &RowSetModel::contentChanged, this, [this] {
        // Data changes make the cached footer sums stale.
        m_sumsDirty = true;
        m_footer->update();
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // After a reset, widths, hidden state and visual order are laid out again from the column
        // list, and the view's current cell is set again from the row source's current row.
        applyColumnGeometry();
        onRowSetCurrentChanged(rowSource() ? rowSource()->current() : -1);
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] {
        if (rowSource())
            onRowSetCurrentChanged(rowSource()->current());
    });
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, &DataGrid::onViewCurrentChanged);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    // Right-clicks do nothing until setPopupMenu has given a menu; the position is mapped from
    // viewport to screen coordinates.
    connect(m_view, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (m_menu)
            m_menu->popup(m_view->viewport()->mapToGlobal(pos));
    });
}

void DataGrid::setPopupMenu(QMenu *menu)
{
    m_menu = menu;
}

QMenu *DataGrid::popupMenu() const
{
    return m_menu;
}

DataGrid::~DataGrid() = default;

QTableView *DataGrid::view() const
{
    return m_view;
}

QHeaderView *DataGrid::header() const
{
    return m_view->horizontalHeader();
}

void DataGrid::setRowSet(RowSource *set)
{
    // Every connection from the old source to this grid is dropped, so its currentChanged no
    // longer moves this view.
    if (RowSource *old = m_model->rowSource())
        disconnect(old, nullptr, this, nullptr);
    m_model->setRowSet(set);
    if (set)
        connect(set, &RowSource::currentChanged, this, &DataGrid::onRowSetCurrentChanged);
    // The view then follows the new source's current row, or reports -1 when there is no source.
    onRowSetCurrentChanged(set ? set->current() : -1);
}

RowSource *DataGrid::rowSource() const
{
    return m_model->rowSource();
}

RowSet *DataGrid::rowSet() const
{
    return m_model->rowSet();
}

// ---------------------------------------------------------------- columns

const QVector<GridColumn> &DataGrid::columns() const
{
    return m_model->columns();
}

int DataGrid::columnCount() const
{
    return int(m_model->columns().size());
}

const GridColumn &DataGrid::column(int i) const
{
    // Out of range (a field the grid lacks) gives an empty column rather than a crash.
    static const GridColumn none;
    if (i < 0 || i >= columnCount())
        return none;
    return m_model->columns()[i];
}

int DataGrid::columnIndex(const QString &field) const
{
    // Fields match without regard to case; the first match wins, and -1 means the grid has no such
    // field.
    const auto &cols = m_model->columns();
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void DataGrid::structuralChange(const std::function<void(QVector<GridColumn> &)> &change)
{
    // The current row and the current column's field name are kept so that the same cell can be
    // found again after the reset.
    const int row = currentRow();
    const QString currentField = currentColumn() >= 0 ? column(currentColumn()).field : QString();
    // Any open editor is dropped unposted, since the reset would destroy it.
    m_view->cancelCurrent();
    QVector<GridColumn> cols = m_model->columns();
    change(cols);
    // m_syncing makes the reset handler's row sync and view-driven row changes return early; the
    // current cell is restored below instead.
    m_syncing = true;
    m_model->setColumns(cols); // resets the model; geometry follows in the reset handler
    m_syncing = false;
    // Found by field, not by index. Example: current field "qty" at index 3 with column 1 removed
    // is found again at index 2. When the field is gone, the first visible column is used, or 0.
    const int col = currentField.isEmpty() ? -1 : columnIndex(currentField);
    if (row >= 0 && row < rowCount())
        m_view->setCurrentIndex(m_model->index(row, col >= 0 ? col : std::max(firstVisibleColumn(), 0)));
    m_sumsDirty = true;
    updateFooterVisibility();
    emit columnsChanged();
}

int DataGrid::addColumn(const GridColumn &col)
{
    insertColumn(columnCount(), col);
    return columnCount() - 1;
}

void DataGrid::insertColumn(int at, const GridColumn &col)
{
    // The position is clamped. Example: at = 10 with 3 columns inserts at the end, index 3.
    structuralChange([&](QVector<GridColumn> &cols) { cols.insert(std::clamp(at, 0, int(cols.size())), col); });
}

void DataGrid::removeColumn(int i)
{
    if (i < 0 || i >= columnCount())
        return;
    structuralChange([&](QVector<GridColumn> &cols) { cols.removeAt(i); });
}

void DataGrid::clearColumns()
{
    structuralChange([](QVector<GridColumn> &cols) { cols.clear(); });
}

void DataGrid::setColumns(const QVector<GridColumn> &columns)
{
    structuralChange([&](QVector<GridColumn> &cols) { cols = columns; });
}

void DataGrid::setColumn(int i, const GridColumn &col)
{
    if (i < 0 || i >= columnCount())
        return;
    // Replacing a column goes through updateColumnProperty, so it does not reset the model.
    updateColumnProperty(i, [&](GridColumn &c) { c = col; });
}

void DataGrid::moveColumn(int from, int to)
{
    if (from < 0 || from >= columnCount() || to < 0 || to >= columnCount() || from == to)
        return;
    structuralChange([&](QVector<GridColumn> &cols) { cols.move(from, to); });
}

// Changes one column without a model reset. Hidden state and width are set under m_applying so
// onSectionResized does not write the width back. The header repaints for the sort marker, and the
// footer for its text.
void DataGrid::updateColumnProperty(int i, const std::function<void(GridColumn &)> &change)
{
    if (i < 0 || i >= columnCount())
        return;
    GridColumn c = column(i);
    change(c);
    m_model->updateColumn(i, c);
    m_applying = true;
    m_view->setColumnHidden(i, !c.visible);
    if (c.visible && m_view->columnWidth(i) != c.width)
        m_view->setColumnWidth(i, c.width);
    m_applying = false;
    updateFooterVisibility();
    m_view->horizontalHeader()->viewport()->update();
    m_footer->update();
}

void DataGrid::setColumnField(int i, const QString &field)
{
    updateColumnProperty(i, [&](GridColumn &c) { c.field = field; });
}
void DataGrid::setColumnTitle(int i, const QString &title)
{
    updateColumnProperty(i, [&](GridColumn &c) { c.title = title; });
}
void DataGrid::setColumnWidth(int i, int width)
{
    updateColumnProperty(i, [&](GridColumn &c) { c.width = width; });
}
void DataGrid::setColumnVisible(int i, bool visible)
{
    updateColumnProperty(i, [&](GridColumn &c) { c.visible = visible; });
}
void DataGrid::setColumnReadOnly(int i, bool readOnly)
{
    updateColumnProperty(i, [&](GridColumn &c) { c.readOnly = readOnly; });
}
void DataGrid::setColumnAlignment(int i, ColumnAlign alignment)
{
    updateColumnProperty(i, [&](GridColumn &c) { c.alignment = alignment; });
}
void DataGrid::setColumnDisplayFormat(int i, const QString &format)
{
    updateColumnProperty(i, [&](GridColumn &c) { c.displayFormat = format; });
}
void DataGrid::setColumnFooterFormat(int i, const QString &format)
{
    updateColumnProperty(i, [&](GridColumn &c) { c.footerFormat = format; });
}
void DataGrid::setColumnFooterKind(int i, FooterKind kind)
{
    updateColumnProperty(i, [&](GridColumn &c) { c.footerKind = kind; });
}
void DataGrid::setColumnFooterValue(int i, const QString &text)
{
    updateColumnProperty(i, [&](GridColumn &c) { c.footerValue = text; });
}
void DataGrid::setColumnEditButton(int i, bool shown)
{
    updateColumnProperty(i, [&](GridColumn &c) { c.editButton = shown; });
}
void DataGrid::setColumnPickList(int i, const QStringList &items)
{
    updateColumnProperty(i, [&](GridColumn &c) { c.pickList = items; });
}
void DataGrid::setColumnCheckBox(int i, bool checkBox)
{
    updateColumnProperty(i, [&](GridColumn &c) { c.checkBox = checkBox; });
}
void DataGrid::setColumnMaxLength(int i, int length)
{
    updateColumnProperty(i, [&](GridColumn &c) { c.maxLength = length; });
}
void DataGrid::setColumnSortMarker(int i, SortMarker marker)
{
    updateColumnProperty(i, [&](GridColumn &c) { c.sortMarker = marker; });
}

void DataGrid::setColumnWithheld(int i, bool withheld)
{
    // Withholding also hides the column; clearing withheld leaves visibility as it is.
    updateColumnProperty(i, [&](GridColumn &c) {
        c.withheld = withheld;
        if (withheld)
            c.visible = false;
    });
}

void DataGrid::applyColumnGeometry()
{
    // Runs after every reset. Example: a visible column with width 0 is laid out 4 px wide.
    m_applying = true;
    const auto &cols = m_model->columns();
    QHeaderView *h = m_view->horizontalHeader();
    for (int i = 0; i < cols.size(); ++i) {
        // Visual order is column order: undo any section moves the header still remembers.
        if (h->visualIndex(i) != i)
            h->moveSection(h->visualIndex(i), i);
        m_view->setColumnHidden(i, !cols[i].visible);
        if (cols[i].visible)
            m_view->setColumnWidth(i, std::max(cols[i].width, 4));
    }
    m_applying = false;
    updateFooterVisibility();
    m_footer->update();
}

// Only user drags get here; moves made by code run under m_applying. Visual and column indexes
// match because applyColumnGeometry keeps them aligned.
void DataGrid::onSectionMoved(int, int oldVisual, int newVisual)
{
    if (m_applying)
        return;
    // Keep display order and column order the same: put the section back and move the column.
    m_applying = true;
    // Moving the section back emits sectionMoved again, which m_applying ignores. moveColumn then
    // reorders the column list, and the reset lays the sections out in the new order. Example: a
    // drag from visual 1 to 3 becomes moveColumn(1, 3).
    m_view->horizontalHeader()->moveSection(newVisual, oldVisual);
    m_applying = false;
    moveColumn(oldVisual, newVisual);
}

void DataGrid::onSectionResized(int logical, int, int newSize)
{
    // Only user resizes of shown columns are kept as the column's width. Widths set by code,
    // hiding (size 0) and unchanged sizes are skipped, and the model is updated without a reset.
    if (m_applying || m_syncing || logical < 0 || logical >= columnCount() || newSize <= 0)
        return;
    if (m_view->isColumnHidden(logical))
        return;
    GridColumn c = column(logical);
    if (c.width == newSize)
        return;
    c.width = newSize;
    m_model->updateColumn(logical, c);
    m_footer->update();
}

// ---------------------------------------------------------------- state

void DataGrid::setReadOnly(bool readOnly)
{
    // An open editor is dropped unposted before editing is turned off.
    if (readOnly)
        m_view->cancelCurrent();
    m_model->setReadOnly(readOnly);
    // When editable, a double-click, any key, the edit key or a click on the selected cell opens
    // the editor.
    m_view->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                                     : QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed
                                           | QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    m_view->viewport()->update();
}

bool DataGrid::isReadOnly() const
{
    return m_model->isReadOnly();
}

void DataGrid::setMultiSelect(bool multi)
{
    m_multi = multi;
    // Multi-select picks whole rows with Ctrl/Shift ranges; otherwise one cell is selected.
    m_view->setSelectionBehavior(multi ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    m_view->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

bool DataGrid::isMultiSelect() const
{
    return m_multi;
}

int DataGrid::rowCount() const
{
    return m_model->rowCount();
}

int DataGrid::currentRow() const
{
    // The row source, not the view, holds the current row; without a source it is -1.
    if (RowSource *s = rowSource())
        return s->current();
    return -1;
}

void DataGrid::setCurrentRow(int row)
{
    if (RowSource *s = rowSource())
        s->setCurrent(row);
}

int DataGrid::currentColumn() const
{
    const QModelIndex idx = m_view->currentIndex();
    if (idx.isValid())
        return idx.column();
    // With no current cell, the column last current is used, else the first visible column, which
    // is -1 when none is visible.
    return m_lastColumn >= 0 && m_lastColumn < columnCount() ? m_lastColumn : firstVisibleColumn();
}

void DataGrid::setCurrentColumn(int column)
{
    if (column < 0 || column >= columnCount())
        return;
    // The column is remembered even without a current row, so a later row sync lands on it.
    m_lastColumn = column;
    const int row = currentRow();
    if (row < 0 || row >= rowCount())
        return;
    if (!m_view->commitCurrent())
        return; // the cell keeps its editor until what was typed is corrected
    m_view->setCurrentIndex(m_model->index(row, column));
    m_view->scrollTo(m_model->index(row, column));
}

bool DataGrid::focusField(const QString &field)
{
    const int col = columnIndex(field);
    if (col < 0)
        return false;
    setCurrentColumn(col);
    m_view->setFocus();
    return true;
}

// Example: ranges over rows 2-4 and 3-6 give rows 2 to 6, each once.
QList<int> DataGrid::selectedRows() const
{
    // The selection's ranges, marked row by row: linear in the rows, whatever
    // the number of columns (select-all on a long query list is one range).
    const int count = m_model->rowCount();
    std::vector<char> marked(size_t(std::max(count, 0)), 0);
    for (const QItemSelectionRange &range : m_view->selectionModel()->selection())
        for (int r = std::max(range.top(), 0); r <= range.bottom() && r < count; ++r)
            marked[size_t(r)] = 1;
    QList<int> rows;
    for (int r = 0; r < count; ++r)
        if (marked[size_t(r)])
            rows << r;
    // With nothing selected, the current row counts as the selection.
    if (rows.isEmpty() && currentRow() >= 0)
        rows << currentRow();
    return rows;
}

int DataGrid::firstVisibleColumn() const
{
    const auto &cols = columns();
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].visible)
            return i;
    return -1;
}

int DataGrid::nextVisibleColumn(int from) const
{
    const auto &cols = columns();
    for (int i = from + 1; i < cols.size(); ++i)
        if (cols[i].visible)
            return i;
    return -1;
}

void DataGrid::onViewCurrentChanged()
{
    const QModelIndex idx = m_view->currentIndex();
    if (!idx.isValid())
        return;
    // Column changes are reported even during a sync made by code; row changes further down are
    // not.
    if (idx.column() != m_lastColumn) {
        m_lastColumn = idx.column();
        emit currentColumnChanged(m_lastColumn);
    }
    if (m_syncing)
        return;
    RowSource *s = rowSource();
    // The row is pushed into the source under m_syncing, so the source's currentChanged does not
    // move the view back.
    if (s && s->current() != idx.row()) {
        m_syncing = true;
        s->setCurrent(idx.row());
        m_syncing = false;
    }
    if (idx.row() != m_lastRow) {
        m_lastRow = idx.row();
        emit currentRowChanged(m_lastRow);
    }
}

void DataGrid::onRowSetCurrentChanged(int row)
{
    // Ignored while this grid is itself pushing a row into the source or resetting columns.
    if (m_syncing)
        return;
    // A row that is out of range, such as -1 or any row of an empty result, clears the current row
    // and is reported once.
    if (row < 0 || row >= rowCount()) {
        if (m_lastRow != -1) {
            m_lastRow = -1;
            emit currentRowChanged(-1);
        }
        return;
    }
    // The view's column is kept; failing that the remembered one, and failing that the first
    // visible column or 0.
    int col = m_view->currentIndex().isValid() ? m_view->currentIndex().column() : m_lastColumn;
    if (col < 0 || col >= columnCount())
        col = std::max(firstVisibleColumn(), 0);
    // The view is touched only when the cell differs and there are columns to put it on.
    if (columnCount() > 0 && (m_view->currentIndex().row() != row || m_view->currentIndex().column() != col)) {
        m_syncing = true;
        // The row set moved on: a refused cell (its message shown) is dropped rather than posted.
        if (!m_view->commitCurrent())
            m_view->cancelCurrent();
        const QModelIndex at = m_model->index(row, col);
        m_view->setCurrentIndex(at);
        // A move made by the program selects that row alone, whatever keys are held: with Ctrl down
        // (an editor saved by Ctrl+S moving its list) the view would toggle it into the selection.
        m_view->selectionModel()->select(at, QItemSelectionModel::ClearAndSelect
                                                 | (m_multi ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate));
        m_view->scrollTo(at);
        m_syncing = false;
    }
    if (row != m_lastRow) {
        m_lastRow = row;
        emit currentRowChanged(row);
    }
}

bool DataGrid::isEditing() const
{
    return m_view->editing();
}

bool DataGrid::commitEdit()
{
    return m_view->commitCurrent();
}

void DataGrid::cancelEdit()
{
    m_view->cancelCurrent();
}

void DataGrid::editCurrentCell()
{
    m_view->setFocus();
    m_view->startEdit();
}

void DataGrid::handleEnter()
{
    const int row = currentRow();
    const int col = currentColumn();
    bool handled = false;
    // A handler connected to enterPressed can set handled to take over Enter.
    emit enterPressed(row, col, &handled);
    if (handled)
        return;
    // Enter moves to the next visible column, wrapping to the first column of the next row.
    const int next = nextVisibleColumn(currentColumn());
    if (next >= 0) {
        setCurrentColumn(next);
        return;
    }
    const int first = firstVisibleColumn();
    if (first < 0)
        return;
    const int r = currentRow();
    // Example: visible columns 0, 2 and 3, at column 3 of row 5 out of 10, moves to row 6, column
    // 0. On the last row it stays on the row and goes to the first column.
    if (r + 1 < rowCount())
        setCurrentRow(r + 1);
    setCurrentColumn(first);
}

// ---------------------------------------------------------------- footers

double DataGrid::fieldSum(const QString &field) const
{
    // The row source sums the field over its rows; without a source or with an unknown field the
    // result is 0.
    RowSource *s = rowSource();
    if (!s)
        return 0.0;
    const int f = s->fieldIndex(field);
    return f < 0 ? 0.0 : s->sum(f);
}

double DataGrid::footerValue(const QString &field) const
{
    const int col = columnIndex(field);
    // Fields the grid lacks are summed on each call, without caching.
    if (col < 0)
        return fieldSum(field);
    // Every Sum column is recomputed in one pass when the cache is dirty or the column count has
    // changed; later calls read the cache.
    if (m_sumsDirty || m_sums.size() != columnCount()) {
        m_sums = QVector<double>(columnCount(), 0.0);
        for (int i = 0; i < columnCount(); ++i)
            if (column(i).footerKind == FooterKind::Sum)
                m_sums[i] = fieldSum(column(i).field);
        m_sumsDirty = false;
    }
    return column(col).footerKind == FooterKind::Sum ? m_sums[col] : fieldSum(field);
}

// Text footers show their fixed value, Sum footers the cached sum formatted with footerFormat;
// other kinds show nothing.
QString DataGrid::footerText(int i) const
{
    if (i < 0 || i >= columnCount())
        return {};
    const GridColumn &c = column(i);
    switch (c.footerKind) {
    case FooterKind::Text:
        return c.footerValue;
    case FooterKind::Sum:
        return formatNumber(footerValue(c.field), c.footerFormat);
    default:
        return {};
    }
}

bool DataGrid::hasFooter() const
{
    for (const auto &c : columns())
        if (c.footerKind != FooterKind::None)
            return true;
    return false;
}

void DataGrid::updateFooterVisibility()
{
    m_footer->setVisible(hasFooter());
}

void DataGrid::refreshFooters()
{
    // Each horizontal scroll comes through here, so the sums are recomputed on the next footer
    // paint.
    m_sumsDirty = true;
    m_footer->update();
}

void DataGrid::setCellStyle(CellStyleFn fn)
{
    m_model->setCellStyle(std::move(fn));
}

CellStyle DataGrid::cellStyle(int row, int column) const
{
    return m_model->cellStyle(row, column);
}

// ---------------------------------------------------------------- shown texts

QVariant DataGrid::value(int row, int column) const
{
    return m_model->value(row, column);
}

void DataGrid::setFieldDisplay(const QString &field, std::function<QString(const QVariant &)> text)
{
    m_model->setFieldDisplay(field, std::move(text));
}

void DataGrid::setFieldText(const QString &field, std::function<QString(const QVariant &)> text)
{
    m_model->setFieldText(field, std::move(text));
}

std::function<QString(const QVariant &)> DataGrid::fieldText(const QString &field) const
{
    return m_model->fieldText(field);
}

QString DataGrid::displayText(int row, int column) const
{
    return m_model->displayText(row, column);
}

QString DataGrid::displayTextOf(int column, const QVariant &value) const
{
    return m_model->textOf(column, value);
}

Qt::Alignment DataGrid::cellAlignment(int column) const
{
    return m_model->alignment(column);
}

QList<int> DataGrid::shownColumns() const
{
    // Column order, which is also display order because applyColumnGeometry keeps the sections
    // unmoved.
    QList<int> out;
    for (int i = 0; i < columnCount(); ++i)
        if (column(i).visible)
            out << i;
    return out;
}

QStringList DataGrid::shownTitles() const
{
    QStringList out;
    for (int c : shownColumns())
        out << column(c).title;
    return out;
}

// Every row is built in memory as the display text the cells show.
QList<QStringList> DataGrid::shownRows() const
{
    const QList<int> cols = shownColumns();
    QList<QStringList> rows;
    for (int r = 0; r < rowCount(); ++r) {
        QStringList line;
        for (int c : cols)
            line << displayText(r, c);
        rows << line;
    }
    return rows;
}

QStringList DataGrid::shownFooters() const
{
    // One entry per shown column, empty for columns without a footer.
    QStringList out;
    for (int c : shownColumns())
        out << footerText(c);
    return out;
}

} // namespace tarvik
