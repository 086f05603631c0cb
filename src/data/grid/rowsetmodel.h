#pragma once

#include "data/grid/gridcolumn.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>

#include "data/rowset.h"

namespace tarvik {


// A cell's text as a grid shows it without a screen's own texts: ticks and yes/no fields "是"/"否",
// numbers by the column's picture, day dates "yyyy-MM-dd" (absent dates empty), text as it is.
QString gridCellText(const GridColumn &column, const QVariant &value);

// A table model over the rows of a grid (a RowSet or a paged result) and a list of grid
// columns. It follows the source's signals; edits go through RowSet::setValue (a paged
// result is read only).
class RowSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RowSetModel(QObject *parent = nullptr);

    void setRowSet(RowSource *set);
    RowSource *rowSource() const { return m_set; }
    RowSet *rowSet() const; // the source when it is a RowSet

    const QVector<GridColumn> &columns() const { return m_columns; }
    void setColumns(const QVector<GridColumn> &columns);
    // Changes one column in place (no structural change: widths and visibility are the view's business).
    void updateColumn(int column, const GridColumn &col);
    // Field index in the RowSet of a column, -1 when the RowSet lacks it.
    int fieldOf(int column) const;

    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    // How the cells of a field read on screen (a category path as "钢材 / 圆钢"); the value,
    // what is edited, sorted, printed and exported stay as stored.
    using FieldTextFn = std::function<QString(const QVariant &)>;
    void setFieldDisplay(const QString &field, FieldTextFn fn);
    // What the values of a field read as everywhere: on screen, exported and printed ("单据类型":
    // "原材料入库" for 1). Empty: the value formatted.
    void setFieldText(const QString &field, FieldTextFn fn);
    FieldTextFn fieldText(const QString &field) const { return m_valueText.value(field.toLower()); }
    void setCellStyle(CellStyleFn fn);
    CellStyle cellStyle(int row, int column) const;

    QVariant value(int row, int column) const;
    QString displayText(int row, int column) const;
    // The text a value of this column shows as (exports read rows through a cursor).
    QString textOf(int column, const QVariant &value) const;
    Qt::Alignment alignment(int column) const;
    bool isCheckColumn(int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void contentChanged(); // any row added, removed, changed or replaced (footers recompute)

private:
    void onReset();
    void onRowInserted(int row);
    void onRowRemoved(int row);
    void onValueChanged(int row, int field);
    void rebindFields();

    QPointer<RowSource> m_set;
    QVector<GridColumn> m_columns;
    QVector<int> m_fieldIndex;
    int m_rowCount = 0; // rows announced to the views (the RowSet tells of changes after making them)
    bool m_readOnly = false;
    CellStyleFn m_style;
    QHash<QString, FieldTextFn> m_fieldText;  // by lower-case field name
    QHash<QString, FieldTextFn> m_valueText;  // by lower-case field name
    QVector<FieldTextFn> m_columnText;        // the same by column
    mutable QVector<int> m_alignCache; // default alignments by column, -1 not yet known
};

} // namespace tarvik
