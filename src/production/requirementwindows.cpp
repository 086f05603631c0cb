/*
 * Builds the two material requirement windows on RequirementsQuery. A shared base lays out the
 * tool bar, the filter bar, two stacked grids and the status bar, and each concrete window
 * supplies its filters and says which list holds materials and which holds launches. "查询" first
 * has the query rewrite the result table and then opens the upper list; every change of the upper
 * row reopens the lower list for that row. "补料" turns the material-side rows into lines of a new
 * raw material receipt, and printing opens a detail set for all rows, linked to the upper list by
 * key fields.
 */
#include "production/requirementwindows.h"

#include "bills/billeditor.h"
#include "data/dmdata.h"
#include "data/export/gridexport.h"
#include "data/forms.h"
#include "data/grid/datagrid.h"
#include "data/grid/gridservices.h"
#include "data/prompts.h"
#include "data/report/reportcolumn.h"
#include "data/report/reportservices.h"
#include "data/session.h"
#include "master/categorytree.h"
#include "master/dlggoodxz.h"
#include "master/frmtreecodeman.h"
#include "master/partnerui.h"
#include "master/product/dlgproductxz.h"
#include "production/launchstore.h"
#include "production/launchwindows.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik::production {

namespace {

GridColumn column(const char *field, const char *title, int width)
{
    // Field names are plain ASCII and read as Latin-1; titles are read as UTF-8 so the Chinese
    // captions in the source arrive intact.
    return GridColumn(QString::fromLatin1(field), QString::fromUtf8(title), width);
}

QVector<GridColumn> materialColumns()
{
    // The fixed fields are those of the requirement result: requirement, stock, requisitioned and
    // shortage amounts beside the material's own texts.
    QVector<GridColumn> cols = {column("F_code", "原料编码", 90),      column("F_name", "原料名称", 130),
                                column("F_type", "类型", 110),        column("F_spec", "规格", 90),
                                column("F_address", "产地", 70),      column("F_unit", "单位", 50),
                                column("F_XQamount", "需求数量", 80), column("F_KCamount", "库存数量", 80),
                                column("F_LYamount", "领用数量", 80), column("F_amount", "短缺数量", 80)};
    // Custom fields are titled with their own names here; grids prepared with custom set get their
    // captions replaced afterwards in prepareGrid.
    for (const QString &c : customColumns())
        cols.append(GridColumn(c, c, 80));
    return cols;
}

QVector<GridColumn> launchColumns()
{
    // Used for the launch list in both windows: the lower grid of the material window and the
    // upper grid of the product window.
    return {column("F_TCdate", "投产日期", 90), column("F_JHcode", "生产单号", 100), column("F_code", "货号", 90),
            column("F_name", "品名", 130),      column("F_type", "类型", 110),       column("F_spec", "规格", 90),
            column("F_unit", "单位", 50),        column("F_TCamount", "投产数量", 80), column("F_WGamount", "完工数量", 80),
            column("F_TCflag", "状态", 50),      column("F_memo1", "备注", 150)};
}

void prepareGrid(DataGrid *grid, RowSet *rows, const QVector<GridColumn> &columns, const QString &layout, bool custom)
{
    // Columns are set before the saved layout is loaded, so the layout named by `layout` finds the
    // columns it adjusts; the same name keys the grid's menu.
    grid->setRowSet(rows);
    grid->setReadOnly(true);
    grid->setColumns(columns);
    showCategoryPathsReadably(grid);
    LoadGridLayout(grid, layout);
    FormatGridColumns(grid, 3, 0);
    if (custom)
        ApplyCustomFieldCaptions(grid);
    // The launch state number is shown through launchStateText; every grid gets this formatter,
    // including material grids that have no F_TCflag column.
    grid->setFieldDisplay(QStringLiteral("F_TCflag"), [](const QVariant &v) { return launchStateText(v.toInt()); });
    InstallTitleSort(grid, SortGroup::A);
    InstallGridMenu(grid, layout);
}

// A filter box with a chooser button at its right end.
QLineEdit *chooserBox(QWidget *parent, const char *name, std::function<void(QLineEdit *)> choose)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    QAction *button = box->addAction(parent->style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    // The lambda holds the box and a copy of the chooser, and the box is the connection's context,
    // so the connection ends with the box.
    QObject::connect(button, &QAction::triggered, box, [box, choose] { choose(box); });
    return box;
}

void addLabelled(QHBoxLayout *bar, QWidget *parent, const QString &label, QWidget *box)
{
    bar->addWidget(new QLabel(label, parent));
    // Stretch 1 lets the boxes share the spare width while the labels keep their natural size.
    bar->addWidget(box, 1);
}

} // namespace

// ---------------------------------------------------------------- RequirementWindow

RequirementWindow::RequirementWindow(const QString &objectName, const QString &title, QWidget *parent)
    : QWidget(parent), m_query(dmData->db())
{
    // m_query binds to the shared database connection for the window's whole life.
    setObjectName(objectName);
    setWindowTitle(title);
    resize(1000, 600);
}

// Must run after the concrete window has made its filter boxes and before it prepares grids or
// binds Enter keys, since it creates upperGrid, lowerGrid and m_keys.
void RequirementWindow::build(QLayout *filters)
{
    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tbQuery = addToolButton(bar, QStringLiteral("tbQuery"), QStringLiteral("查询"));
    tbSupplement = addToolButton(bar, QStringLiteral("tbSupplement"), QStringLiteral("补料"));
    bar->addSeparator();
    tbFirst = addToolButton(bar, QStringLiteral("tbFirst"), QStringLiteral("首项"));
    tbPrior = addToolButton(bar, QStringLiteral("tbPrior"), QStringLiteral("前项"));
    tbNext = addToolButton(bar, QStringLiteral("tbNext"), QStringLiteral("后项"));
    tbLast = addToolButton(bar, QStringLiteral("tbLast"), QStringLiteral("末项"));
    bar->addSeparator();
    tbPrint = addToolButton(bar, QStringLiteral("tbPrint"), QStringLiteral("打印"));
    tbSet = addToolButton(bar, QStringLiteral("tbSet"), QStringLiteral("设置"));
    tbExport = addToolButton(bar, QStringLiteral("tbExport"), QStringLiteral("导出"));
    bar->addSeparator();
    tbExit = addToolButton(bar, QStringLiteral("tbExit"), QStringLiteral("退出"));
    // Both buttons carry the same two-item menu; tbSet passes design as true, and clicking either
    // button itself takes item 0, the detailed report.
    tbPrint->setMenu(menuFor(false));
    tbSet->setMenu(menuFor(true));
    for (QToolButton *b : {tbPrint, tbSet})
        b->setPopupMode(QToolButton::MenuButtonPopup);
    connect(tbPrint, &QToolButton::clicked, this, [this] { printReport(0, false); });
    connect(tbSet, &QToolButton::clicked, this, [this] { printReport(0, true); });
    connect(tbQuery, &QToolButton::clicked, this, [this] { query(); });
    connect(tbSupplement, &QToolButton::clicked, this, [this] { supplement(); });
    connect(tbExport, &QToolButton::clicked, this, &RequirementWindow::exportList);
    connect(tbExit, &QToolButton::clicked, this, &QWidget::close);

    upperGrid = new DataGrid(this);
    upperGrid->setObjectName(QStringLiteral("DBGridEh1"));
    lowerGrid = new DataGrid(this);
    lowerGrid->setObjectName(QStringLiteral("DBGridEh2"));
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(upperGrid);
    split->addWidget(lowerGrid);
    split->setSizes({360, 200});
    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    ListStatus panels = makeListStatus(status);
    lblCount = panels.count;
    panels.company->setText(systemOptions().CompanyName + QStringLiteral("  "));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    root->addWidget(bar);
    root->addLayout(filters);
    root->addWidget(split, 1);
    root->addWidget(status);

    // Navigation moves only in the upper list; the lower list follows through the upper list's
    // signals.
    m_nav = new ListNavigator(tbFirst, tbPrior, tbNext, tbLast, this);
    m_nav->setRowSet(&upper);
    m_keys = new ListWindowKeys(this);
    m_keys->bind(QKeySequence(Qt::CTRL | Qt::Key_Q), tbQuery);
    m_keys->bind(QKeySequence(Qt::Key_Escape), tbExit);
    m_keys->bind(QKeySequence(Qt::Key_PageUp), tbPrior);
    m_keys->bind(QKeySequence(Qt::Key_PageDown), tbNext);
    m_keys->bind(QKeySequence(Qt::Key_Home), tbFirst);
    m_keys->bind(QKeySequence(Qt::Key_End), tbLast);
    // Until the first query there is nothing to move in, print, export or supplement.
    for (QToolButton *b : {tbFirst, tbPrior, tbNext, tbLast, tbPrint, tbSet, tbExport, tbSupplement})
        b->setEnabled(false);
}

QMenu *RequirementWindow::menuFor(bool design)
{
    auto *menu = new QMenu(this);
    // Item 0 is the master-detail report, item 1 the list alone (see the windows' printReport).
    connect(menu->addAction(QStringLiteral("物料需求详细")), &QAction::triggered, this, [this, design] { printReport(0, design); });
    connect(menu->addAction(QStringLiteral("物料需求列表")), &QAction::triggered, this, [this, design] { printReport(1, design); });
    return menu;
}

void RequirementWindow::queried(int count)
{
    // Called only after a successful query, with the upper list's row count; it enables the
    // buttons that build left disabled.
    lblCount->setText(QStringLiteral("记录数/%1").arg(count));
    m_nav->enableAll();
    for (QToolButton *b : {tbPrint, tbSet, tbExport, tbSupplement})
        b->setEnabled(true);
}

void RequirementWindow::exportList()
{
    // Exports whichever grid shows materials: the lower one in the product window, the upper one
    // in the material window.
    ExportGrid(&materialRows() == &lower ? lowerGrid : upperGrid, QStringLiteral("物料需求查询统计列表"), 1);
}

bills::BillEditor *RequirementWindow::supplement()
{
    // Returns nullptr without opening anything when there are no material rows, no permission, the
    // lines fail or no editor opens.
    const RowSet &materials = materialRows();
    if (materials.isEmpty())
        return nullptr;
    // Only for an operator who may enter raw material receipts.
    constexpr int kRawReceiptCommand = 303;
    // A super user skips the permission check.
    if (!loginContext().isSuper() && !dmData->HasPermission(QString::number(kRawReceiptCommand)))
        return nullptr;
    // The lines are computed before any editor opens, so a failure here leaves no half-started
    // receipt.
    auto lines = m_query.supplementLines(materials);
    if (!lines) {
        ShowMsg(kMsgOpFailed, MsgError, lines.error().detail);
        return nullptr;
    }
    bills::BillEditor *receipt = bills::showBillEditor(bills::TfrmInGoodDeptGL::kFlag);
    if (!receipt)
        return nullptr;
    SetFormPlacement(receipt, 1);
    // When the editor refuses a new bill it is still returned, with no lines added.
    if (!receipt->startNewBill())
        return receipt; // a receipt being typed there is not dropped: the editor said why
    for (const QVariantMap &line : *lines)
        receipt->appendBillLine(line);
    // The plan number comes from the current launch row; it is empty when the launch list has no
    // current row.
    receipt->setOldCode(planNumber());
    receipt->setEmpName(loginContext().OperName);
    return receipt;
}

// ---------------------------------------------------------------- TfrmGoodXuQiuList

TfrmGoodXuQiuList::TfrmGoodXuQiuList(QWidget *parent)
    : RequirementWindow(QStringLiteral("frmGoodXuQiuList"), QStringLiteral("物料需求查询统计"), parent)
{
    auto *filters = new QHBoxLayout;
    // The chooser starts from the box's current text and replaces it with the picked material
    // code.
    cbeGoodCode = chooserBox(this, "cbeGoodCode", [](QLineEdit *box) { box->setText(TDlgGoodXz::pick(box->text())); });
    edtGoodName = new QLineEdit(this);
    edtGoodName->setObjectName(QStringLiteral("edtGoodName"));
    cbeType = chooserBox(this, "cbeType", [](QLineEdit *box) {
        setCategoryBoxPath(box, TFrmTreeCodeMan::choose(false, categoryBoxPath(box)));
    });
    addLabelled(filters, this, QStringLiteral("原料编号："), cbeGoodCode);
    addLabelled(filters, this, QStringLiteral("原料名称："), edtGoodName);
    addLabelled(filters, this, QStringLiteral("原料类型："), cbeType);
    // build runs after the three boxes exist, since it places the filter layout and creates m_keys
    // used below.
    build(filters);
    for (QLineEdit *box : {cbeGoodCode, edtGoodName, cbeType})
        m_keys->bindEnter(box, [this] { query(); });
    // Materials above, with custom fields; launches below, without.
    prepareGrid(upperGrid, &upper, materialColumns(), QStringLiteral("GoodXuQiuList1"), true);
    prepareGrid(lowerGrid, &lower, launchColumns(), QStringLiteral("GoodXuQiuList2"), false);
    // Both a move of the current row and a reset of the upper list refresh the lower list, so
    // after a query the lower list matches the new first row.
    connect(&upper, &RowSet::currentChanged, this, &TfrmGoodXuQiuList::showLaunches);
    connect(&upper, &RowSet::reset, this, &TfrmGoodXuQiuList::showLaunches);
}

bool TfrmGoodXuQiuList::query()
{
    // Only the material fields are set; the product fields stay empty.
    RequirementFilter f;
    f.code = cbeGoodCode->text();
    f.name = edtGoodName->text();
    f.type = categoryBoxPath(cbeType);
    // A failing run returns before openResult, so the upper list keeps the previous rows.
    if (auto r = m_query.run(f); !r) {
        ShowMsg(kMsgOpFailed, MsgError, r.error().detail);
        return false;
    }
    if (auto r = m_query.openResult(upper); !r) {
        ShowMsg(kMsgOpenFailed, MsgError, r.error().detail);
        return false;
    }
    queried(upper.count());
    return true;
}

void TfrmGoodXuQiuList::showLaunches()
{
    // With no current material the lower list is closed rather than left showing launches of a
    // material no longer selected.
    if (upper.isEmpty() || upper.current() < 0) {
        lower.close();
        return;
    }
    if (auto r = m_query.openLaunchesNeeding(upper.text(QStringLiteral("F_code")), lower); !r)
        ShowMsg(kMsgOpenFailed, MsgError, r.error().detail);
}

QString TfrmGoodXuQiuList::planNumber() const
{
    // The plan number of the launch selected in the lower list, or an empty string.
    return lower.isEmpty() || lower.current() < 0 ? QString() : lower.text(QStringLiteral("F_JHcode"));
}

void TfrmGoodXuQiuList::printReport(int item, bool design)
{
    // With nothing queried only the designer opens, so a layout can be edited before any query.
    if (upper.isEmpty() && !design)
        return;
    if (item == 1) {
        (design ? DesignListReport : PrintListReport)(QStringLiteral("frGoodXuQiuList1"), upper, reportColumnsOf(*upperGrid), {});
        return;
    }
    // Every (material, launch) pair is loaded afresh on each print; each upper row's F_code picks
    // the detail rows whose F_XQcode equals it.
    RowSet all;
    if (auto r = m_query.openAllLaunchesNeeding(all); !r) {
        ShowMsg(kMsgOpenFailed, MsgError, r.error().detail);
        return;
    }
    const ReportDetail detail{all, reportColumnsOf(*lowerGrid), QStringLiteral("F_code"), QStringLiteral("F_XQcode")};
    (design ? DesignMasterDetailReport : PrintMasterDetailReport)(QStringLiteral("frGoodXuQiuList"), upper,
                                                                   reportColumnsOf(*upperGrid), detail, {});
}

// ---------------------------------------------------------------- TfrmProductXuQiuList

TfrmProductXuQiuList::TfrmProductXuQiuList(QWidget *parent)
    : RequirementWindow(QStringLiteral("frmProductXuQiuList"), QStringLiteral("货品物料需求查询统计"), parent)
{
    auto *filters = new QHBoxLayout;
    // The chooser replaces the box's text with a picked product code.
    cbeCode = chooserBox(this, "cbeCode", [](QLineEdit *box) { box->setText(TDLGproductXZ::pick(box->text())); });
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    cbeType = chooserBox(this, "cbeType", [](QLineEdit *box) {
        setCategoryBoxPath(box, TFrmTreeCodeMan::choose(true, categoryBoxPath(box)));
    });
    edtSpec = new QLineEdit(this);
    edtSpec->setObjectName(QStringLiteral("edtSpec"));
    edtSCcode = new QLineEdit(this);
    edtSCcode->setObjectName(QStringLiteral("edtSCcode"));
    addLabelled(filters, this, QStringLiteral("货    号："), cbeCode);
    addLabelled(filters, this, QStringLiteral("品    名："), edtName);
    addLabelled(filters, this, QStringLiteral("类    型："), cbeType);
    addLabelled(filters, this, QStringLiteral("规    格："), edtSpec);
    addLabelled(filters, this, QStringLiteral("生产单号："), edtSCcode);
    build(filters);
    for (QLineEdit *box : {cbeCode, edtName, cbeType, edtSpec, edtSCcode})
        m_keys->bindEnter(box, [this] { query(); });
    // The layout is the other way round from the material window: launches above, materials with
    // custom fields below.
    prepareGrid(upperGrid, &upper, launchColumns(), QStringLiteral("productXuQiuList2"), false);
    prepareGrid(lowerGrid, &lower, materialColumns(), QStringLiteral("productXuQiuList1"), true);
    // The lower materials follow the current launch, including after a query resets the upper
    // list.
    connect(&upper, &RowSet::currentChanged, this, &TfrmProductXuQiuList::showMaterials);
    connect(&upper, &RowSet::reset, this, &TfrmProductXuQiuList::showMaterials);
}

bool TfrmProductXuQiuList::query()
{
    // Only the product fields are set; the plan-number box filters the launch list alone and never
    // reaches run.
    RequirementFilter f;
    f.productCode = cbeCode->text();
    f.productName = edtName->text();
    f.productType = categoryBoxPath(cbeType);
    // The launches are listed by product code as a prefix; the materials are those of the products
    // the code names exactly (their amounts from every executing launch).
    if (auto r = m_query.run(f); !r) {
        ShowMsg(kMsgOpFailed, MsgError, r.error().detail);
        return false;
    }
    // The launches are opened only after run succeeded, so a failure in run leaves both lists as
    // they were.
    if (auto r = m_query.openExecutingLaunches(f, edtSCcode->text(), upper); !r) {
        ShowMsg(kMsgOpenFailed, MsgError, r.error().detail);
        return false;
    }
    queried(upper.count());
    return true;
}

void TfrmProductXuQiuList::showMaterials()
{
    // The current launch's product code; an empty code closes the lower list.
    const QString product = upper.isEmpty() || upper.current() < 0 ? QString() : upper.text(QStringLiteral("F_code"));
    if (product.isEmpty()) {
        lower.close();
        return;
    }
    if (auto r = m_query.openProductMaterials(product, lower); !r)
        ShowMsg(kMsgOpenFailed, MsgError, r.error().detail);
}

QString TfrmProductXuQiuList::planNumber() const
{
    // The plan number of the current launch in the upper list, or an empty string.
    return upper.isEmpty() || upper.current() < 0 ? QString() : upper.text(QStringLiteral("F_JHcode"));
}

void TfrmProductXuQiuList::printReport(int item, bool design)
{
    if (upper.isEmpty() && !design)
        return;
    RowSet all;
    if (auto r = m_query.openAllProductMaterials(all); !r) {
        ShowMsg(kMsgOpenFailed, MsgError, r.error().detail);
        return;
    }
    // Both print items are master-detail, differing only in report name: each launch's F_code, its
    // product, picks the materials whose F_product equals it.
    const ReportDetail detail{all, reportColumnsOf(*lowerGrid), QStringLiteral("F_code"), QStringLiteral("F_product")};
    (design ? DesignMasterDetailReport : PrintMasterDetailReport)(
        item == 1 ? QStringLiteral("frProductXuQiuList1") : QStringLiteral("frProductXuQiuList"), upper, reportColumnsOf(*upperGrid),
        detail, {});
}

} // namespace tarvik::production
