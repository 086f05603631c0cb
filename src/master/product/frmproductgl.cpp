/*
 * Builds the product list window: a toolbar, a search bar, a category tree on the left, and two
 * stacked grids with the products above and the bill-of-materials lines of the current product
 * below. search fills the product row set from a ProductFilter made of the query combo, the
 * content box, the stopped checkbox and the current tree node. Each change of the current product
 * reloads the line set for its F_code through relinkLines, unless an editor has detached the
 * lines. New, copy and change open a modal TFrmProductEdit on this window, which works on the same
 * line set. Printing and report design use the products alone, or the products with the lines of
 * every product the filter matches, linked from F_code to F_mainCode.
 */
#include "master/product/frmproductgl.h"

#include "data/dmdata.h"
#include "data/forms.h"
#include "data/grid/datagrid.h"
#include "data/export/gridexport.h"
#include "data/grid/gridservices.h"
#include "data/prompts.h"
#include "data/report/reportcolumn.h"
#include "data/report/reportservices.h"
#include "data/rowset.h"
#include "data/session.h"
#include "master/categorytree.h"
#include "master/designedcolumns.h"
#include "master/dlgeditgoodtype.h"
#include "master/partnerui.h"
#include "master/product/frmproductedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// Stored layout names of the product grid and the BOM grid; each one keys that grid's designed
// columns, its saved layout and its grid menu.
const QString kProductLayout = QStringLiteral("ProcductInfo1");
const QString kBomLayout = QStringLiteral("ProcductInfo2");

} // namespace

// The BOM columns as designed; buildDesignedColumns gives them to DBGridEh2 before any saved
// layout is loaded over them.
QVector<GridColumn> designedBomColumns()
{
    return designedColumns(kBomLayout);
}

// Both row sets are children of the window, so they live exactly as long as it does and the grids
// can hold them from the start.
TFrmProductGL::TFrmProductGL(QWidget *parent)
    : QWidget(parent), m_products(new RowSet(this)), m_lines(new RowSet(this))
{
    setObjectName(QStringLiteral("FrmProductGL"));
    setWindowTitle(QStringLiteral("产成品(BOM)管理"));

    ToolBar1 = new QToolBar(this);
    tbNew = addToolButton(ToolBar1, QStringLiteral("tbNew"), QStringLiteral("新增"));
    tbCopy = addToolButton(ToolBar1, QStringLiteral("tbCopy"), QStringLiteral("复制"));
    tbEdit = addToolButton(ToolBar1, QStringLiteral("tbEdit"), QStringLiteral("修改"));
    tbDel = addToolButton(ToolBar1, QStringLiteral("tbDel"), QStringLiteral("删除"));
    ToolBar1->addSeparator();
    tbFirst = addToolButton(ToolBar1, QStringLiteral("tbFirst"), QStringLiteral("首项"));
    tbPrior = addToolButton(ToolBar1, QStringLiteral("tbPrior"), QStringLiteral("前项"));
    tbNext = addToolButton(ToolBar1, QStringLiteral("tbNext"), QStringLiteral("后项"));
    tbLast = addToolButton(ToolBar1, QStringLiteral("tbLast"), QStringLiteral("末项"));
    ToolBar1->addSeparator();
    tbPrint = addToolButton(ToolBar1, QStringLiteral("tbPrint"), QStringLiteral("打印"));
    tbSet = addToolButton(ToolBar1, QStringLiteral("tbSet"), QStringLiteral("设置"));
    tbExport = addToolButton(ToolBar1, QStringLiteral("tbExport"), QStringLiteral("导出"));
    ToolBar1->addSeparator();
    tbExit = addToolButton(ToolBar1, QStringLiteral("tbExit"), QStringLiteral("退出"));

    // With MenuButtonPopup a plain click on 打印 or 设置 runs the product-only list, and the arrow
    // offers the list with or without BOM lines.
    auto *printMenu = new QMenu(this);
    nPrint1 = printMenu->addAction(QStringLiteral("打印产成品档案列表"));
    nPrint2 = printMenu->addAction(QStringLiteral("打印产成品明细列表"));
    tbPrint->setMenu(printMenu);
    tbPrint->setPopupMode(QToolButton::MenuButtonPopup);
    auto *setMenu = new QMenu(this);
    nSet1 = setMenu->addAction(QStringLiteral("设置产成品档案列表"));
    nSet2 = setMenu->addAction(QStringLiteral("设置产成品明细列表"));
    tbSet->setMenu(setMenu);
    tbSet->setPopupMode(QToolButton::MenuButtonPopup);

    // The item index becomes ProductFilter::queryType, which ProductStore::whereOf reads as a
    // ProductQueryType, so the order of these four items has to match that enum.
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems({QStringLiteral("拼音编码"), QStringLiteral("编    码"), QStringLiteral("品    名"),
                         QStringLiteral("规    格")});
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    sbFind = new QToolButton(this);
    sbFind->setObjectName(QStringLiteral("sbFind"));
    sbFind->setText(QStringLiteral("查询"));
    cbStopped = new QCheckBox(QStringLiteral("包含已停用"), this);
    cbStopped->setObjectName(QStringLiteral("cbStopped"));
    // The checked state shows or hides the tree through the toggled connection below; NoFocus
    // keeps a click from taking focus away from the grid or search box.
    sbTree = new QToolButton(this);
    sbTree->setObjectName(QStringLiteral("sbTree"));
    sbTree->setText(QStringLiteral("类型"));
    sbTree->setToolTip(QStringLiteral("显示或隐藏产成品类型"));
    sbTree->setCheckable(true);
    sbTree->setChecked(true);
    sbTree->setFocusPolicy(Qt::NoFocus);
    auto *bar = new QHBoxLayout;
    bar->addWidget(sbTree);
    bar->addWidget(new QLabel(QStringLiteral("查询类型："), this));
    bar->addWidget(ComboBox1);
    bar->addWidget(new QLabel(QStringLiteral("查询内容："), this));
    bar->addWidget(Edit1, 1);
    bar->addWidget(sbFind);
    bar->addWidget(cbStopped);
    bar->addStretch();

    tvType = new QTreeWidget(this);
    tvType->setObjectName(QStringLiteral("tvType"));
    tvType->setHeaderHidden(true);
    tvType->setEditTriggers(QAbstractItemView::NoEditTriggers);

    DBGridEh1 = new DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setRowSet(m_products);
    // Multi-select is what changeCategory reads through selectedRows, so several products can
    // change category at once.
    DBGridEh1->setMultiSelect(true);
    DBGridEh2 = new DataGrid(this);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    DBGridEh2->setRowSet(m_lines);
    buildDesignedColumns();
    showCategoryPathsReadably(DBGridEh1);
    showCategoryPathsReadably(DBGridEh2);
    // Stopped products (F_flag true) are drawn red on button face; all other rows keep the default
    // style.
    DBGridEh1->setCellStyle([this](int row, int) {
        return m_products->value(row, QStringLiteral("F_flag")).toBool() ? CellStyle::redOnButtonFace() : CellStyle{};
    });
    InstallTitleSort(DBGridEh1, SortGroup::A);
    InstallTitleSort(DBGridEh2, SortGroup::A);

    // The product grid takes three parts of the height to the BOM grid's two, and neither can be
    // collapsed to nothing.
    auto *grids = new QSplitter(Qt::Vertical, this);
    grids->addWidget(DBGridEh1);
    grids->addWidget(DBGridEh2);
    grids->setStretchFactor(0, 3);
    grids->setStretchFactor(1, 2);
    grids->setChildrenCollapsible(false);
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(tvType);
    split->addWidget(grids);
    split->setStretchFactor(1, 1);
    // Initial widths only: 180 px for the tree and 760 px for the grids; the user can drag the
    // splitter afterwards.
    split->setSizes({180, 760});

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    lblCount = makeListStatus(StatusBar1).count;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(3);
    layout->addWidget(ToolBar1);
    layout->addLayout(bar);
    layout->addWidget(split, 1);
    layout->addWidget(StatusBar1);
    resize(960, 620);

    // The navigator buttons move the current row of m_products, and each move reaches relinkLines
    // through the currentChanged connection.
    m_nav = new ListNavigator(tbFirst, tbPrior, tbNext, tbLast, this);
    m_nav->setRowSet(m_products);
    connect(tbNew, &QToolButton::clicked, this, &TFrmProductGL::newProduct);
    connect(tbCopy, &QToolButton::clicked, this, &TFrmProductGL::copyProduct);
    connect(tbEdit, &QToolButton::clicked, this, &TFrmProductGL::editProduct);
    connect(tbDel, &QToolButton::clicked, this, &TFrmProductGL::deleteProduct);
    connect(tbPrint, &QToolButton::clicked, this, [this] { printList(false); });
    connect(nPrint1, &QAction::triggered, this, [this] { printList(false); });
    connect(nPrint2, &QAction::triggered, this, [this] { printList(true); });
    connect(tbSet, &QToolButton::clicked, this, [this] { designList(false); });
    connect(nSet1, &QAction::triggered, this, [this] { designList(false); });
    connect(nSet2, &QAction::triggered, this, [this] { designList(true); });
    connect(tbExport, &QToolButton::clicked, this, [this] { ExportGrid(DBGridEh2, QStringLiteral("产成品(BOM)资料"), 1); });
    connect(tbExit, &QToolButton::clicked, this, &QWidget::close);
    connect(sbFind, &QToolButton::clicked, this, &TFrmProductGL::search);
    connect(cbStopped, &QCheckBox::clicked, this, &TFrmProductGL::search);
    connect(tvType, &QTreeWidget::itemDoubleClicked, this, &TFrmProductGL::search);
    connect(sbTree, &QToolButton::toggled, tvType, &QWidget::setVisible);
    // While an editor holds the line set for a new product's lines, moving in the list must not
    // reload it, or the typed lines would be replaced by another product's BOM.
    connect(m_products, &RowSet::currentChanged, this, [this] {
        if (!m_detached)
            relinkLines();
    });
    // Double-click opens the change editor only when tbEdit is enabled, so it obeys the same login
    // right as the button.
    for (DataGrid *g : {DBGridEh1, DBGridEh2})
        connect(g, &DataGrid::doubleClicked, this, [this] { if (tbEdit->isEnabled()) editProduct(); });

    // Only the product grid's menu gets the category command; the BOM grid keeps the plain grid
    // menu.
    GridMenu productMenu = InstallGridMenu(DBGridEh1, kProductLayout);
    nChangeType = productMenu.menu->addAction(QStringLiteral("更改当前所选材料的类型"));
    connect(nChangeType, &QAction::triggered, this, &TFrmProductGL::changeCategory);
    InstallGridMenu(DBGridEh2, kBomLayout);

    // Delete, Home, End and the page keys work by pressing the bound buttons, so a disabled button
    // also blocks its key.
    m_keys = new ListWindowKeys(this);
    m_keys->bind(QKeySequence(Qt::CTRL | Qt::Key_A), tbNew);
    m_keys->bind(QKeySequence(Qt::CTRL | Qt::Key_E), tbEdit);
    m_keys->bind(QKeySequence(Qt::Key_Escape), tbExit);
    m_keys->bind(QKeySequence(Qt::Key_PageUp), tbPrior);
    m_keys->bind(QKeySequence(Qt::Key_PageDown), tbNext);
    m_keys->bind(QKeySequence(Qt::Key_Home), tbFirst);
    m_keys->bind(QKeySequence(Qt::Key_End), tbLast);
    m_keys->bind(QKeySequence(Qt::Key_Delete), tbDel);
    m_keys->bindEnter(Edit1, [this] { search(); });

    // The empty line set gets the ProductDetail columns before the layouts load, so DBGridEh2 has
    // its columns even before any product is current.
    ProductStore::openEmptyBom(*m_lines);
    LoadGridLayout(DBGridEh1, kProductLayout);
    LoadGridLayout(DBGridEh2, kBomLayout);
    // The tree is filled and its root made current before the first search, because search does
    // nothing while the tree has no current item.
    FillCategoryTree(tvType, QStringLiteral("产成品类型"), kProductTypeFlag);
    if (QTreeWidgetItem *root = tvType->topLevelItem(0)) {
        root->setExpanded(true);
        tvType->setCurrentItem(root);
    }
    search();
    FormatGridColumns(DBGridEh1, 1, 1);
    FormatGridColumns(DBGridEh2, 3, 1);
    ApplyCustomFieldCaptions(DBGridEh2);
    updateButtons();
}

TFrmProductGL::~TFrmProductGL()
{
    // The row sets end among the children, after this body: nothing they or the grids report
    // then may reach the window (relinking the lines would query a half-destroyed window).
    for (QObject *source : {static_cast<QObject *>(m_products), static_cast<QObject *>(m_lines),
                            static_cast<QObject *>(DBGridEh1), static_cast<QObject *>(DBGridEh2)})
        disconnect(source, nullptr, this, nullptr);
}

TFrmProductGL *TFrmProductGL::open()
{
    return ShowChildForm<TFrmProductGL>();
}

void TFrmProductGL::buildDesignedColumns()
{
    DBGridEh1->setColumns(designedColumns(kProductLayout));
    DBGridEh2->setColumns(designedBomColumns());
}

// Focus goes to the tree only on the first show; a later show leaves focus where the user put it.
void TFrmProductGL::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        tvType->setFocus();
    }
}

// A root node means every category, so categoryPath stays empty; with no current node the filter
// also carries no category.
ProductFilter TFrmProductGL::currentFilter() const
{
    ProductFilter f;
    f.queryType = ComboBox1->currentIndex();
    f.text = Edit1->text();
    f.includeStopped = cbStopped->isChecked();
    if (QTreeWidgetItem *node = tvType->currentItem())
        f.categoryPath = isRootNode(node) ? QString() : nodeData(node).path;
    return f;
}

// Without a database module or a selected tree node nothing is queried and the count label stays
// as it was.
void TFrmProductGL::search()
{
    if (!dmData || !tvType->currentItem())
        return;
    auto r = ProductStore(dmData->db()).search(*m_products, currentFilter());
    // On failure the product set is closed so the grid shows no stale rows; the code below still
    // runs so the lines and the count follow that empty state.
    if (!r) {
        ShowMsg(kMsgOpenFailed, MsgError, r.error().detail);
        m_products->close();
    }
    if (!m_detached)
        relinkLines();
    lblCount->setText(QStringLiteral("记录数：") + QString::number(m_products->count()));
    m_nav->enableAll();
}

// Only records the flag; nothing reloads here, so after reattaching, the current product's lines
// come back with the next relinkLines call or product change.
void TFrmProductGL::setLinesDetached(bool detached)
{
    m_detached = detached;
}

// Loads the BOM of the current product's F_code into m_lines; with no current product, or when the
// query fails, the set is emptied but keeps its columns.
void TFrmProductGL::relinkLines()
{
    if (!dmData)
        return;
    // No product: an empty line set (with the table's columns, so the grid keeps its layout).
    if (m_products->current() < 0) {
        ProductStore::openEmptyBom(*m_lines);
        return;
    }
    auto r = ProductStore(dmData->db()).openBom(*m_lines, m_products->text(QStringLiteral("F_code")));
    if (!r) {
        ShowMsg(kMsgOpenFailed, MsgError, r.error().detail);
        ProductStore::openEmptyBom(*m_lines);
    }
}

// search runs first because it may replace every row; locate then finds the row whose F_code
// matches.
void TFrmProductGL::refreshTo(const QString &code)
{
    search();
    m_products->locate(QStringLiteral("F_code"), code);
}

// Each command is enabled by its own login right or by a super user; copying needs the New right,
// and printing and export are not gated.
void TFrmProductGL::updateButtons()
{
    const LoginContext &login = loginContext();
    tbNew->setEnabled(login.New || login.isSuper());
    tbCopy->setEnabled(login.New || login.isSuper());
    tbEdit->setEnabled(login.Edit || login.isSuper());
    tbDel->setEnabled(login.Del || login.isSuper());
    tbSet->setEnabled(login.Set || login.isSuper());
}

// The editor is a local object tied to this window; execDialog runs it to the end, so it is
// destroyed before this method returns.
void TFrmProductGL::openEditor(ProductEditMode mode)
{
    TFrmProductEdit edit(mode, *this);
    prompts().execDialog(edit);
}

void TFrmProductGL::newProduct()
{
    openEditor(ProductEditMode::New);
}

// Copy needs a current product to copy from, so an empty list only shows a message.
void TFrmProductGL::copyProduct()
{
    if (m_products->isEmpty()) {
        ShowMsg(QStringLiteral("此表为空，没有记录可以复制！"), MsgError);
        return;
    }
    openEditor(ProductEditMode::Copy);
}

void TFrmProductGL::editProduct()
{
    if (m_products->isEmpty()) {
        ShowMsg(QStringLiteral("此表为空，没有记录需要修改！"), MsgError);
        return;
    }
    openEditor(ProductEditMode::Change);
}

// The current row index is kept across the new search, so the selection stays at the same
// position: deleting row 4 of 10 leaves row 4 on what was row 5.
void TFrmProductGL::deleteProduct()
{
    if (m_products->isEmpty() || m_products->current() < 0)
        return;
    const QString code = m_products->text(QStringLiteral("F_code"));
    if (ShowMsg(QStringLiteral("真的要删除当前产品编号为") + code + QStringLiteral("产品吗？"), MsgQuestion) != MsgOk)
        return;
    auto r = ProductStore(dmData->db()).remove(code);
    if (!r) {
        ShowMsg(r.message(), MsgError, r.error().detail);
        return;
    }
    const int row = m_products->current();
    search();
    m_products->setCurrent(row);
}

// The user confirms first and then picks the new category path; a blank path counts as cancelled.
void TFrmProductGL::changeCategory()
{
    if (ShowMsg(QStringLiteral("真的要改变当前所选货品的类型吗？"), MsgQuestion) != MsgOk)
        return;
    const QString path = TDlgEditGoodType::ask(true);
    if (path.trimmed().isEmpty())
        return;
    // An empty product set gives no rows, even if the grid still reports a selection.
    const QList<int> rows = m_products->isEmpty() ? QList<int>() : DBGridEh1->selectedRows();
    if (rows.isEmpty()) {
        ShowMsg(QStringLiteral("请选择需要更改类型的货品资料！"), MsgInfo);
        return;
    }
    // Rows are turned into F_ID values before the update, because the reopen below can reorder or
    // renumber the rows.
    QList<QVariant> ids;
    for (int row : rows)
        ids << m_products->value(row, QStringLiteral("F_ID"));
    ProductStore(dmData->db()).changeCategory(ids, path);
    // Reopens the product set with its last query, so the changed categories show without
    // rebuilding the filter.
    auto r = m_products->reopen(dmData->db());
    if (!r)
        ShowMsg(kMsgOpenFailed, MsgError, r.error().detail);
}

// Prints nothing for an empty list. Without lines it prints the products with the product grid's
// columns.
void TFrmProductGL::printList(bool withLines)
{
    if (m_products->isEmpty())
        return;
    if (!withLines) {
        PrintListReport(QStringLiteral("frProductGL"), *m_products, reportColumnsOf(*DBGridEh1));
        return;
    }
    // The lines are loaded for the whole current filter, not only the current product, and into a
    // local set so the window's own line set stays on the current product.
    RowSet lines;
    if (auto r = ProductStore(dmData->db()).bomLinesOf(lines, currentFilter()); !r) {
        ShowMsg(kMsgOpenFailed, MsgError, r.error().detail);
        return;
    }
    PrintMasterDetailReport(QStringLiteral("frProductGL1"), *m_products, reportColumnsOf(*DBGridEh1),
                            ReportDetail{lines, reportColumnsOf(*DBGridEh2), QStringLiteral("F_code"),
                                         QStringLiteral("F_mainCode")});
}

// Same data as printList, so the designer sees the fields the printed report gets; unlike
// printList it works on an empty list as well.
void TFrmProductGL::designList(bool withLines)
{
    if (!withLines) {
        DesignListReport(QStringLiteral("frProductGL"), *m_products, reportColumnsOf(*DBGridEh1));
        return;
    }
    RowSet lines;
    if (auto r = ProductStore(dmData->db()).bomLinesOf(lines, currentFilter()); !r) {
        ShowMsg(kMsgOpenFailed, MsgError, r.error().detail);
        return;
    }
    DesignMasterDetailReport(QStringLiteral("frProductGL1"), *m_products, reportColumnsOf(*DBGridEh1),
                             ReportDetail{lines, reportColumnsOf(*DBGridEh2), QStringLiteral("F_code"),
                                          QStringLiteral("F_mainCode")});
}

} // namespace tarvik
