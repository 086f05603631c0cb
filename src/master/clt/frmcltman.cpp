/*
 * Builds one window that manages either customers or suppliers: a side list of "全部" plus salesmen
 * or types, a query bar, and a grid over a single RowSet. A click in the side list, the find
 * button, the stopped checkbox and Enter in the query edit all run search, which builds a
 * PartnerFilter from the bar and the side list and lets PartnerStore refill the RowSet. setKind
 * has to run before search so that the layout name, the columns and the side list match the kind,
 * and open calls them in that order. After the new or edit dialog saves, and after a delete, the
 * window searches again and puts the current row back by code or by position.
 */
#include "master/clt/frmcltman.h"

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
#include "master/clt/frmcltedit.h"
#include "master/designedcolumns.h"
#include "master/partnerui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

PartnerSideList::PartnerSideList(QWidget *parent) : QWidget(parent)
{
    // Two columns: the row's index and the salesman or type name.
    vleList = new QTableWidget(0, 2, this);
    vleList->setObjectName(QStringLiteral("vleList"));
    vleList->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("业务员")});
    vleList->verticalHeader()->setVisible(false);
    vleList->horizontalHeader()->setStretchLastSection(true);
    vleList->setColumnWidth(0, 40);
    vleList->setSelectionBehavior(QAbstractItemView::SelectRows);
    vleList->setSelectionMode(QAbstractItemView::SingleSelection);
    vleList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cbbListType = new QComboBox(this);
    cbbListType->setObjectName(QStringLiteral("cbbListType"));
    cbbListType->addItems({QStringLiteral("业务员"), QStringLiteral("类  型")});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(vleList, 1);
    layout->addWidget(cbbListType);
    setMinimumWidth(130);

    // A click emits even on the row that is already current, so clicking it again re-runs the
    // search.
    connect(vleList, &QTableWidget::cellClicked, this, [this] { emit chosen(); });
    // After fill clears the rows the previous row is -1, and fill's own setCurrentCell happens
    // without focus. So only a keyboard move between two real rows emits here, and fill's refill
    // does not emit a second time.
    connect(vleList, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
        // Arrow keys move like clicks do.
        if (row >= 0 && previous >= 0 && row != previous && vleList->hasFocus())
            emit chosen();
    });
    // Switching between salesman and type refills for the kind last given to fill, and that refill
    // emits chosen, so the grid is searched again.
    connect(cbbListType, &QComboBox::activated, this, [this] { fill(m_kind); });
}

PartnerListType PartnerSideList::listType() const
{
    // Index 1 is "类  型". Any other index, including -1, counts as salesman.
    return cbbListType->currentIndex() == 1 ? PartnerListType::Type : PartnerListType::Salesman;
}

void PartnerSideList::fill(PartnerKind kind)
{
    m_kind = kind;
    const PartnerListType type = listType();
    vleList->setHorizontalHeaderLabels(
        {QStringLiteral("序号"), type == PartnerListType::Salesman ? QStringLiteral("业务员") : QStringLiteral("类  型")});
    QStringList names;
    // With no dmData, or when the query fails (a message is shown), the list holds only the "全部"
    // row.
    if (dmData) {
        auto r = PartnerStore(dmData->db()).listNames(kind, type);
        if (r)
            names = *r;
        else
            ShowMsg(kMsgOpenFailed, MsgError, r.error().detail);
    }
    // Clearing first drops the old items, then the list is sized for the names plus "全部". For
    // example, three names give four rows, numbered 0 to 3.
    vleList->setRowCount(0);
    vleList->setRowCount(int(names.size()) + 1);
    auto put = [this](int row, const QString &name) {
        vleList->setItem(row, 0, new QTableWidgetItem(QString::number(row)));
        vleList->setItem(row, 1, new QTableWidgetItem(name));
    };
    put(0, QStringLiteral("全部"));
    for (int i = 0; i < names.size(); ++i)
        put(i + 1, names[i]);
    // Selecting row 0 and then emitting makes every refill search with no side value.
    vleList->setCurrentCell(0, 1);
    emit chosen();
}

PartnerListFilter PartnerSideList::filter() const
{
    PartnerListFilter f;
    f.listType = listType();
    const int row = vleList->currentRow();
    // Row 0 ("全部") or no selection leaves value unset; only a named row puts its text into the
    // filter.
    if (row > 0 && vleList->item(row, 1))
        f.value = vleList->item(row, 1)->text();
    return f;
}

// m_partners is created in the initializer list, so it exists before the grid and the navigator
// bind to it below.
TfrmCltMan::TfrmCltMan(QWidget *parent) : QWidget(parent), m_partners(new RowSet(this))
{
    setObjectName(QStringLiteral("frmCltMan"));
    setWindowTitle(QStringLiteral("客户资料管理"));

    ToolBar1 = new QToolBar(this);
    tbNew = addToolButton(ToolBar1, QStringLiteral("tbNew"), QStringLiteral("新增"));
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

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems({QStringLiteral("编  号"), QStringLiteral("名  称"), QStringLiteral("联系人"),
                         QStringLiteral("地  址"), QStringLiteral("备  注")});
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    sbFind = new QToolButton(this);
    sbFind->setObjectName(QStringLiteral("sbFind"));
    sbFind->setText(QStringLiteral("查询"));
    cbStopped = new QCheckBox(QStringLiteral("包含已停用"), this);
    cbStopped->setObjectName(QStringLiteral("cbStopped"));
    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("查询类型："), this));
    bar->addWidget(ComboBox1);
    bar->addWidget(new QLabel(QStringLiteral("查询内容："), this));
    bar->addWidget(Edit1, 1);
    bar->addWidget(sbFind);
    bar->addWidget(cbStopped);
    bar->addStretch();

    sideList = new PartnerSideList(this);
    grid = new DataGrid(this);
    grid->setObjectName(QStringLiteral("DBGridEh1"));
    grid->setRowSet(m_partners);
    grid->setMultiSelect(true);
    buildDesignedColumns();
    // Rows whose F_useFlag is true are drawn red on button face. Stopped partners are saved with
    // useFlag set.
    grid->setCellStyle([this](int row, int) {
        return m_partners->value(row, QStringLiteral("F_useFlag")).toBool() ? CellStyle::redOnButtonFace() : CellStyle{};
    });
    InstallTitleSort(grid, SortGroup::A);

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(sideList);
    split->addWidget(grid);
    split->setStretchFactor(1, 1);
    split->setChildrenCollapsible(false);
    // These are only the starting widths; the side list can't collapse, and the grid takes any
    // extra width.
    split->setSizes({170, 730});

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
    resize(900, 560);

    // The navigator moves the RowSet's current row through the four toolbar buttons.
    m_nav = new ListNavigator(tbFirst, tbPrior, tbNext, tbLast, this);
    m_nav->setRowSet(m_partners);
    connect(tbNew, &QToolButton::clicked, this, &TfrmCltMan::newPartner);
    connect(tbEdit, &QToolButton::clicked, this, &TfrmCltMan::editPartner);
    connect(tbDel, &QToolButton::clicked, this, &TfrmCltMan::deletePartner);
    connect(tbPrint, &QToolButton::clicked, this, &TfrmCltMan::printList);
    connect(tbSet, &QToolButton::clicked, this, &TfrmCltMan::designList);
    connect(tbExport, &QToolButton::clicked, this, [this] {
        ExportGrid(grid, m_kind == PartnerKind::Customer ? QStringLiteral("客户资料列表") : QStringLiteral("供应商资料列表"), 1);
    });
    connect(tbExit, &QToolButton::clicked, this, &QWidget::close);
    connect(sbFind, &QToolButton::clicked, this, &TfrmCltMan::search);
    // Checking or unchecking the box searches right away.
    connect(cbStopped, &QCheckBox::clicked, this, &TfrmCltMan::search);
    // Choosing another query column clears the text, so old text is not searched in the new
    // column.
    connect(ComboBox1, &QComboBox::activated, Edit1, &QLineEdit::clear);
    connect(sideList, &PartnerSideList::chosen, this, &TfrmCltMan::search);
    // Double-click follows the same permission as the edit button, because updateButtons sets that
    // button's enabled state.
    connect(grid, &DataGrid::doubleClicked, this, [this] { if (tbEdit->isEnabled()) editPartner(); });

    GridMenu menu = InstallGridMenu(grid, layoutName());
    popup = menu.menu;
    // The layout saved is the one of the kind shown at the time.
    if (menu.saveLayout) {
        // The menu was built with the layout name from construction time, which is always the
        // customer one. Every handler of its save action is removed, and the new one asks
        // layoutName() only when the action is triggered.
        disconnect(menu.saveLayout, &QAction::triggered, nullptr, nullptr);
        connect(menu.saveLayout, &QAction::triggered, this, [this] { AskSaveGridLayout(grid, layoutName()); });
    }

    // Each shortcut is tied to a toolbar button; Enter in the query edit searches.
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

    // The buttons start from the login's rights even before the first search.
    updateButtons();
}

TfrmCltMan::~TfrmCltMan()
{
    // The children end after this body; what they report while they go must not reach it.
    for (QObject *source : {static_cast<QObject *>(m_partners), static_cast<QObject *>(grid),
                            static_cast<QObject *>(sideList)})
        disconnect(source, nullptr, this, nullptr);
}

void TfrmCltMan::buildDesignedColumns()
{
    // The columns come from the design stored under the current kind's layout name.
    grid->setColumns(designedColumns(layoutName()));
}

QString TfrmCltMan::layoutName() const
{
    // This name selects the designed columns, the stored grid layout and the saved layout alike.
    return m_kind == PartnerKind::Customer ? QStringLiteral("cltman") : QStringLiteral("supman");
}

TfrmCltMan *TfrmCltMan::open(PartnerKind kind)
{
    TfrmCltMan *form = ShowChildForm<TfrmCltMan>();
    // setKind goes first so that search uses the new kind's columns and side filter. setKind
    // blocks the side list's signal, so the search has to be called here.
    form->setKind(kind);
    form->search();
    return form;
}

void TfrmCltMan::setKind(PartnerKind kind)
{
    // The first call counts as a change even for Customer, the default kind, so columns, layout
    // and side list get loaded once.
    const bool first = !m_kindSet;
    const bool changed = first || kind != m_kind;
    m_kind = kind;
    m_kindSet = true;
    setWindowTitle(kind == PartnerKind::Customer ? QStringLiteral("客户资料管理") : QStringLiteral("供应商资料管理"));
    // Setting the same kind again only resets the title.
    if (!changed)
        return;
    // Each kind has its own layout; a kind without stored rows shows the designed columns.
    buildDesignedColumns();
    LoadGridLayout(grid, layoutName());
    // The type list differs by kind; the salesman list is shared.
    const QSignalBlocker block(sideList);
    sideList->fill(kind);
}

void TfrmCltMan::search()
{
    // With no database nothing runs, and the grid keeps its old rows and count.
    if (!dmData)
        return;
    PartnerFilter f;
    f.queryType = ComboBox1->currentIndex();
    f.text = Edit1->text();
    f.includeStopped = cbStopped->isChecked();
    f.list = sideList->filter();
    auto r = PartnerStore(dmData->db()).search(*m_partners, m_kind, f);
    if (!r) {
        ShowMsg(kMsgOpenFailed, MsgError, r.error().detail);
        // On failure the RowSet is closed so the grid shows no stale rows; the count below is then
        // taken from the closed set.
        m_partners->close();
    }
    lblCount->setText(QStringLiteral("记录数：") + QString::number(m_partners->count()));
    // After a refill the navigator's buttons are all enabled again.
    m_nav->enableAll();
    updateButtons();
}

void TfrmCltMan::updateButtons()
{
    // A super user gets all four buttons whatever the single rights say.
    const LoginContext &login = loginContext();
    tbNew->setEnabled(login.New || login.isSuper());
    tbEdit->setEnabled(login.Edit || login.isSuper());
    tbDel->setEnabled(login.Del || login.isSuper());
    tbSet->setEnabled(login.Set || login.isSuper());
}

void TfrmCltMan::refreshTo(const QString &code)
{
    // The dialog passes the saved code. The list is searched again and the row with that F_Code is
    // located, so the edited or new partner becomes current.
    search();
    m_partners->locate(QStringLiteral("F_Code"), code);
}

void TfrmCltMan::newPartner()
{
    // The dialog lives on the stack and runs modally through execDialog. It shares m_partners, so
    // in change mode it reads and moves through these rows.
    TfrmCltEdit edit(m_kind, PartnerEditMode::New, m_partners, this);
    edit.setRefresh([this](const QString &code) { refreshTo(code); });
    prompts().execDialog(edit);
}

void TfrmCltMan::editPartner()
{
    if (m_partners->isEmpty()) {
        ShowMsg(QStringLiteral("此表为空，没有记录需要修改！"), MsgError);
        return;
    }
    TfrmCltEdit edit(m_kind, PartnerEditMode::Change, m_partners, this);
    edit.setRefresh([this](const QString &code) { refreshTo(code); });
    prompts().execDialog(edit);
}

void TfrmCltMan::deletePartner()
{
    // With no current row the command does nothing, and no message is shown.
    if (m_partners->isEmpty() || m_partners->current() < 0)
        return;
    const QString name = m_partners->text(QStringLiteral("F_Name"));
    if (ShowMsg(QStringLiteral("真的要删除当前客户名称为：“") + name + QStringLiteral("”的资料吗？"), MsgQuestion,
                MsgCaption{QStringLiteral("系统提示")})
        != MsgOk)
        return;
    // The delete goes by the current row's F_ID; the name shown in the question is only for the
    // user.
    auto r = PartnerStore(dmData->db()).remove(m_partners->value(QStringLiteral("F_ID")).toLongLong());
    if (!r) {
        ShowMsg(r.message(), MsgError, r.error().detail);
        return;
    }
    // The index is taken before search refills the set. Restoring the same index lands on the row
    // that followed the deleted one if the order is unchanged; for example, deleting row 3 of 10
    // leaves the former row 4 current.
    const int row = m_partners->current();
    search();
    m_partners->setCurrent(row);
}

void TfrmCltMan::printList()
{
    // The report name follows the kind, and the columns are taken from the grid, so the print
    // matches the visible columns.
    PrintListReport(m_kind == PartnerKind::Customer ? QStringLiteral("frcltMan") : QStringLiteral("frSupMan"),
                    *m_partners, reportColumnsOf(*grid));
}

void TfrmCltMan::designList()
{
    // Same report name and columns as printList, opened for design instead of printing.
    DesignListReport(m_kind == PartnerKind::Customer ? QStringLiteral("frcltMan") : QStringLiteral("frSupMan"),
                     *m_partners, reportColumnsOf(*grid));
}

} // namespace tarvik
