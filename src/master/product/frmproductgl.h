#pragma once

#include "data/grid/gridcolumn.h"
#include "master/productstore.h"

#include <QWidget>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QStatusBar;
class QToolBar;
class QToolButton;
class QTreeWidget;

namespace tarvik {

class DataGrid;
class ListNavigator;
class ListWindowKeys;
class RowSet;

// The BOM grid's columns as designed (a stored layout "ProcductInfo2" may replace them).
QVector<GridColumn> designedBomColumns();

// "产成品(BOM)管理": the product list with the bill of materials of the
// current product below it. The window owns the BOM line set the editor works on.
class TFrmProductGL : public QWidget {
    Q_OBJECT
public:
    explicit TFrmProductGL(QWidget *parent = nullptr);
    ~TFrmProductGL() override;

    // The command "产成品管理".
    static TFrmProductGL *open();

    RowSet *products() const { return m_products; }
    RowSet *bomLines() const { return m_lines; }
    ProductFilter currentFilter() const;

    // The BOM line set follows the current product, unless an editor has taken it
    // for a new product's lines.
    void setLinesDetached(bool detached);
    bool linesDetached() const { return m_detached; }
    void relinkLines();
    // Re-runs the search and stands on the product with this code.
    void refreshTo(const QString &code);

    QToolBar *ToolBar1 = nullptr;
    QToolButton *tbNew = nullptr;
    QToolButton *tbCopy = nullptr;
    QToolButton *tbEdit = nullptr;
    QToolButton *tbDel = nullptr;
    QToolButton *tbFirst = nullptr;
    QToolButton *tbPrior = nullptr;
    QToolButton *tbNext = nullptr;
    QToolButton *tbLast = nullptr;
    QToolButton *tbPrint = nullptr;
    QToolButton *tbSet = nullptr;
    QToolButton *tbExport = nullptr;
    QToolButton *tbExit = nullptr;
    QAction *nPrint1 = nullptr; // 打印产成品档案列表
    QAction *nPrint2 = nullptr; // 打印产成品明细列表
    QAction *nSet1 = nullptr;
    QAction *nSet2 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QToolButton *sbFind = nullptr;
    QCheckBox *cbStopped = nullptr;
    QToolButton *sbTree = nullptr;
    QTreeWidget *tvType = nullptr;
    DataGrid *DBGridEh1 = nullptr; // products
    DataGrid *DBGridEh2 = nullptr; // BOM lines
    QStatusBar *StatusBar1 = nullptr;
    QLabel *lblCount = nullptr;
    QAction *nChangeType = nullptr; // 更改当前所选材料的类型

public slots:
    void search();
    void newProduct();
    void copyProduct();
    void editProduct();
    void deleteProduct();
    void changeCategory();
    void printList(bool withLines);
    void designList(bool withLines);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void openEditor(ProductEditMode mode);
    void buildDesignedColumns();
    void updateButtons();

    RowSet *m_products;
    RowSet *m_lines;
    bool m_detached = false;
    bool m_shown = false;
    ListNavigator *m_nav = nullptr;
    ListWindowKeys *m_keys = nullptr;
};

} // namespace tarvik
