/*
 * Presents a RowSource as a flat table whose columns follow the GridColumn list rather than the
 * source's fields. rebindFields maps each column to a field index once, and data and setData reach
 * the source's values through that map. The source's signals become model resets, row inserts and
 * removals, and dataChanged. Each change clears the alignment cache and emits contentChanged. Cell
 * text comes from a per-field display function, a per-field value-text function or gridCellText
 * with the column's format. Colours and bold come from an optional style callback. Editing needs a
 * concrete RowSet behind the source.
 */
#include "data/grid/rowsetmodel.h"

#include "data/grid/displayformat.h"
#include "data/rowset.h"
#include "data/valuerules.h"

#include <QApplication>
#include <QFont>
#include <QPalette>

namespace tarvik {

// Codes as stored in F_footerType. Unknown codes read as None, and footerKindCode maps back, so 1
// and 2 round-trip and everything else saves as 0.
FooterKind footerKindFromCode(int code)
{
    switch (code) {
    case 1: return FooterKind::Text;
    case 2: return FooterKind::Sum;
    default: return FooterKind::None;
    }
}

int footerKindCode(FooterKind kind)
{
    switch (kind) {
    case FooterKind::Text: return 1;
    case FooterKind::Sum: return 2;
    default: return 0;
    }
}

CellStyle CellStyle::redOnButtonFace()
{
    CellStyle s;
    s.text = QColor(Qt::red);
    // The button-face colour is read from the application palette when the style is built, so a
    // later palette change does not alter a style already made.
    s.background = QApplication::palette().color(QPalette::Button);
    return s;
}

RowSetModel::RowSetModel(QObject *parent) : QAbstractTableModel(parent) {}

RowSet *RowSetModel::rowSet() const
{
    // Null when the source is some other RowSource than a RowSet. flags and setData then treat
    // every cell as read-only.
    return qobject_cast<RowSet *>(m_set.data());
}

void RowSetModel::setRowSet(RowSource *set)
{
    // The same source again causes no reset.
    if (m_set == set)
        return;
    beginResetModel();
    // Cuts every connection from the old source, including the destroyed handler, so it can no
    // longer change this model.
    if (m_set)
        disconnect(m_set, nullptr, this, nullptr);
    m_set = set;
    if (m_set) {
        connect(m_set, &RowSource::reset, this, &RowSetModel::onReset);
        connect(m_set, &RowSource::rowInserted, this, &RowSetModel::onRowInserted);
        connect(m_set, &RowSource::rowRemoved, this, &RowSetModel::onRowRemoved);
        connect(m_set, &RowSource::valueChanged, this, &RowSetModel::onValueChanged);
        // A refresh keeps the rows and changes only values, so one dataChanged over the whole
        // table is enough, and the view keeps its selection and current cell.
        connect(m_set, &RowSource::refreshed, this, [this] {
            if (rowCount() > 0 && columnCount() > 0)
                emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
            m_alignCache.clear();
            emit contentChanged();
        });
        // A source destroyed under the model resets it to zero rows with every field index -1.
        connect(m_set, &QObject::destroyed, this, [this] {
            beginResetModel();
            m_set = nullptr;
            rebindFields();
            endResetModel();
            m_alignCache.clear();
            emit contentChanged();
        });
    }
    rebindFields();
    endResetModel();
    m_alignCache.clear();
    emit contentChanged();
}

void RowSetModel::setColumns(const QVector<GridColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    rebindFields();
    endResetModel();
    m_alignCache.clear();
    emit contentChanged();
}

void RowSetModel::updateColumn(int column, const GridColumn &col)
{
    if (column < 0 || column >= m_columns.size())
        return;
    // Only a change of field, compared without regard to case, needs a new field index. Otherwise
    // just the caption is passed on.
    const bool fieldChanged = m_columns[column].field.compare(col.field, Qt::CaseInsensitive) != 0;
    m_columns[column] = col;
    if (fieldChanged)
        rebindFields();
    else if (m_set && !col.title.isEmpty())
        m_set->setFieldCaption(col.field, plainCaption(col.title));
    emit headerDataChanged(Qt::Horizontal, column, column);
    if (rowCount() > 0)
        emit dataChanged(index(0, column), index(rowCount() - 1, column));
    m_alignCache.clear();
    emit contentChanged();
}

void RowSetModel::rebindFields()
{
    // The row count is cached here and otherwise changed only by the row slots, so rowCount stays
    // in step with the begin/end notifications views receive.
    m_rowCount = m_set ? m_set->count() : 0;
    m_fieldIndex.resize(m_columns.size());
    // Every column starts without a display function, then takes the one registered for its
    // lowered field name.
    m_columnText.fill(nullptr, m_columns.size());
    for (int i = 0; i < m_columns.size(); ++i) {
        m_fieldIndex[i] = m_set ? m_set->fieldIndex(m_columns[i].field) : -1;
        if (!m_fieldText.isEmpty())
            m_columnText[i] = m_fieldText.value(m_columns[i].field.toLower());
        // A refused value is named as the grid titles its column.
        if (m_set && !m_columns[i].title.isEmpty())
            m_set->setFieldCaption(m_columns[i].field, plainCaption(m_columns[i].title));
    }
}

// Display functions are bound per column by rebindFields and used only for DisplayRole in data().
// A null fn removes the registration.
void RowSetModel::setFieldDisplay(const QString &field, FieldTextFn fn)
{
    if (fn)
        m_fieldText.insert(field.toLower(), std::move(fn));
    else
        m_fieldText.remove(field.toLower());
    rebindFields();
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
}

// Value-text functions are looked up at every textOf call, so they also change displayText for
// callers outside the view. No rebind is needed.
void RowSetModel::setFieldText(const QString &field, FieldTextFn fn)
{
    if (fn)
        m_valueText.insert(field.toLower(), std::move(fn));
    else
        m_valueText.remove(field.toLower());
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
}

int RowSetModel::fieldOf(int column) const
{
    return m_fieldIndex.value(column, -1);
}

void RowSetModel::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
}

void RowSetModel::setCellStyle(CellStyleFn fn)
{
    m_style = std::move(fn);
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

CellStyle RowSetModel::cellStyle(int row, int column) const
{
    return m_style ? m_style(row, column) : CellStyle{};
}

QVariant RowSetModel::value(int row, int column) const
{
    const int f = fieldOf(column);
    // A column without a bound field (-1), or a model without a source, gives an invalid QVariant.
    return (m_set && f >= 0) ? m_set->value(row, f) : QVariant();
}

bool RowSetModel::isCheckColumn(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return false;
    return m_columns[column].checkBox;
}

QString RowSetModel::displayText(int row, int column) const
{
    return textOf(column, value(row, column));
}

QString RowSetModel::textOf(int column, const QVariant &v) const
{
    if (column < 0 || column >= m_columns.size())
        return {};
    if (!m_valueText.isEmpty())
        if (const FieldTextFn fn = m_valueText.value(m_columns[column].field.toLower()))
            return fn(v);
    return gridCellText(m_columns[column], v);
}

// Check columns and bool values show the two fixed words, and a null value shows empty text.
// Everything else goes through formatDisplay with the column's display format.
QString gridCellText(const GridColumn &column, const QVariant &v)
{
    if (column.checkBox || v.metaType().id() == QMetaType::Bool)
        return v.isNull() ? QString() : (v.toBool() ? QStringLiteral("是") : QStringLiteral("否"));
    return formatDisplay(v, column.displayFormat);
}

Qt::Alignment RowSetModel::alignment(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return Qt::AlignLeft | Qt::AlignVCenter;
    switch (m_columns[column].alignment) {
    case ColumnAlign::Left: return Qt::AlignLeft | Qt::AlignVCenter;
    case ColumnAlign::Center: return Qt::AlignHCenter | Qt::AlignVCenter;
    case ColumnAlign::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case ColumnAlign::Default: break;
    }
    // Numbers line up on the right, as the column of a numeric field does by default.
    if (m_alignCache.size() != m_columns.size())
        m_alignCache = QVector<int>(m_columns.size(), -1);
    if (m_alignCache[column] >= 0)
        return Qt::Alignment(m_alignCache[column]);
    Qt::Alignment found = Qt::AlignLeft | Qt::AlignVCenter;
    if (m_set) {
        const int f = fieldOf(column);
        // The first non-null value in the first 20 rows decides. For example, three nulls followed
        // by 12.5 give right alignment. A text value, all nulls or an unbound field give left
        // alignment.
        for (int r = 0; f >= 0 && r < m_set->count() && r < 20; ++r) {
            const QVariant v = m_set->value(r, f);
            if (v.isNull())
                continue;
            if (isNumericValue(v))
                found = Qt::AlignRight | Qt::AlignVCenter;
            break;
        }
    }
    m_alignCache[column] = int(found);
    return found;
}

int RowSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int RowSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant RowSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_set)
        return {};
    const int row = index.row(), col = index.column();
    switch (role) {
    case Qt::DisplayRole:
        // A check column returns no text, so only its check box is drawn.
        if (isCheckColumn(col))
            return {};
        if (col < m_columnText.size() && m_columnText[col])
            return m_columnText[col](value(row, col));
        return displayText(row, col);
    case Qt::EditRole:
        return value(row, col);
    case Qt::CheckStateRole:
        if (isCheckColumn(col))
            return value(row, col).toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignment(col));
    case Qt::ForegroundRole: {
        const CellStyle s = cellStyle(row, col);
        return s.text.isValid() ? QVariant(s.text) : QVariant();
    }
    case Qt::BackgroundRole: {
        const CellStyle s = cellStyle(row, col);
        return s.background.isValid() ? QVariant(s.background) : QVariant();
    }
    case Qt::FontRole: {
        // Without a style callback no font is returned and the view's font applies. With one, only
        // bold is ever given.
        if (!m_style)
            return {};
        if (cellStyle(row, col).bold) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    }
    default:
        return {};
    }
}

bool RowSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // The flags check refuses read-only, unbound and RowSet-less cells before anything is written.
    if (!index.isValid() || !m_set || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    const int f = fieldOf(index.column());
    RowSet *set = rowSet();
    if (f < 0 || !set)
        return false;
    if (role == Qt::CheckStateRole) {
        // Stored as a bool: Checked gives true, while Unchecked and PartiallyChecked both give
        // false.
        set->setValue(index.row(), f, QVariant(value.toInt() == Qt::Checked));
        return true;
    }
    if (role != Qt::EditRole)
        return false;
    set->setValue(index.row(), f, value);
    return true;
}

Qt::ItemFlags RowSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int col = index.column();
    const bool editable = !m_readOnly && col < m_columns.size() && !m_columns[col].readOnly && fieldOf(col) >= 0
        && rowSet();
    if (editable)
        fl |= isCheckColumn(col) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return fl;
}

QVariant RowSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and out-of-range sections fall back to the base class. Titles are centred.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_columns[section].title;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

void RowSetModel::onReset()
{
    beginResetModel();
    rebindFields();
    endResetModel();
    m_alignCache.clear();
    emit contentChanged();
}

void RowSetModel::onRowInserted(int row)
{
    // The RowSet has already added the row; announce it now.
    beginInsertRows({}, row, row);
    m_rowCount = m_set ? m_set->count() : 0;
    endInsertRows();
    m_alignCache.clear();
    emit contentChanged();
}

void RowSetModel::onRowRemoved(int row)
{
    // A removed row at or beyond the model's own count is a row the view was never told about, so
    // a full reset is used instead of announcing it.
    if (row >= m_rowCount) {
        onReset();
        return;
    }
    beginRemoveRows({}, row, row);
    m_rowCount = m_set ? m_set->count() : 0;
    endRemoveRows();
    m_alignCache.clear();
    emit contentChanged();
}

void RowSetModel::onValueChanged(int row, int)
{
    // A style may depend on any field of the row (a negative quantity reddens the whole line).
    if (columnCount() > 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    m_alignCache.clear();
    emit contentChanged();
}

} // namespace tarvik
