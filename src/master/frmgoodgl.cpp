/*
 * A list window for raw materials, with a category tree, a search bar and a multi-select grid
 * filled from GoodsStore's search statement. A search combines the query type, the text, the path
 * of the selected tree node and the stopped-items box, and the grid stays empty until the first
 * search. New and edit open TFrmGoodEdit on the same RowSet, and its refresh callback reopens the
 * rows and finds the saved code again. Delete removes a record by F_ID and moves to a neighbouring
 * row, and the grid menu changes the category of the selected rows. updateButtons() sets the
 * actions from the login's rights and keeps the navigator on the current row.
 */
#include "master/frmgoodgl.h"

#include "data/dmdata.h"
#include "data/forms.h"
#include "data/export/gridexport.h"
#include "data/grid/datagrid.h"
#include "data/grid/gridservices.h"
#include "data/prompts.h"
#include "data/report/reportcolumn.h"
#include "data/report/reportservices.h"
#include "data/rowset.h"
#include "data/session.h"
#include "master/categorytree.h"
#include "master/designedcolumns.h"
#include "master/dlgeditgoodtype.h"
#include "master/frmgoodedit.h"
#include "master/goodsstore.h"
#include "master/partnerui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tarvik {

namespace {
// The same name keys the designed columns, the saved grid layout and the grid menu.
const QString kGridName = QStringLiteral("goodgl");
const QString kDeleteCaption = QStringLiteral("系统提示");
} // namespace

TFrmGoodGl::TFrmGoodGl(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmGoodGl"));
    setWindowTitle(QStringLiteral("原材料管理"));
    resize(900, 560);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // A null slot leaves the button unconnected; the four navigation buttons are given to
    // ListNavigator below, and exit is connected separately.
    auto button = [this](const char *name, const QString &text, void (TFrmGoodGl::*slot)()) {
        QToolButton *b = addToolButton(ToolBar1, QString::fromLatin1(name), text);
        if (slot)
            connect(b, &QToolButton::clicked, this, slot);
        return b;
    };
    tbNew = button("tbNew", QStringLiteral("新增"), &TFrmGoodGl::newGood);
    tbEdit = button("tbEdit", QStringLiteral("修改"), &TFrmGoodGl::editGood);
    tbDel = button("tbDel", QStringLiteral("删除"), &TFrmGoodGl::deleteGood);
    ToolBar1->addSeparator();
    tbFirst = button("tbFirst", QStringLiteral("首项"), nullptr);
    tbPrior = button("tbPrior", QStringLiteral("前项"), nullptr);
    tbNext = button("tbNext", QStringLiteral("后项"), nullptr);
    tbLast = button("tbLast", QStringLiteral("末项"), nullptr);
    ToolBar1->addSeparator();
    tbPrint = button("tbPrint", QStringLiteral("打印"), &TFrmGoodGl::print);
    tbSet = button("tbSet", QStringLiteral("设置"), &TFrmGoodGl::design);
    tbExport = button("tbExport", QStringLiteral("导出"), &TFrmGoodGl::exportList);
    ToolBar1->addSeparator();
    tbExit = button("tbExit", QStringLiteral("退出"), nullptr);
    connect(tbExit, &QToolButton::clicked, this, &QWidget::close);

    auto *bar = new QHBoxLayout;
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems(goodsQueryTypes());
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(255);
    sbFind = new QPushButton(QStringLiteral("查询"), this);
    sbFind->setObjectName(QStringLiteral("sbFind"));
    cbStopped = new QCheckBox(QStringLiteral("包含已停用"), this);
    bar->addWidget(new QLabel(QStringLiteral("查询类型："), this));
    bar->addWidget(ComboBox1);
    bar->addWidget(new QLabel(QStringLiteral("查询内容："), this));
    bar->addWidget(Edit1, 1);
    bar->addWidget(sbFind);
    bar->addWidget(cbStopped);
    connect(sbFind, &QPushButton::clicked, this, &TFrmGoodGl::search);
    connect(cbStopped, &QCheckBox::clicked, this, &TFrmGoodGl::search);
    // Changing the query type only shows and clears the text box; no search is run.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] {
        Edit1->setVisible(true);
        Edit1->clear();
    });

    auto *treePanel = new QWidget(this);
    auto *treeLayout = new QVBoxLayout(treePanel);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    tvTree = new QTreeWidget(treePanel);
    tvTree->setObjectName(QStringLiteral("tvTree"));
    tvTree->setHeaderHidden(true);
    tvTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    treeLayout->addWidget(tvTree);
    // Double-clicking a category runs the search; selecting it alone does not.
    connect(tvTree, &QTreeWidget::itemDoubleClicked, this, [this] { search(); });

    sbTree = new QToolButton(this);
    sbTree->setText(QStringLiteral("类型"));
    sbTree->setToolTip(QStringLiteral("显示或隐藏类型"));
    sbTree->setCheckable(true);
    sbTree->setChecked(true);
    connect(sbTree, &QToolButton::toggled, treePanel, &QWidget::setVisible);
    bar->insertWidget(0, sbTree);

    rows = new RowSet(this);
    grid = new DataGrid(this);
    grid->setObjectName(QStringLiteral("DBGridEh1"));
    grid->setRowSet(rows);
    grid->setReadOnly(true);
    // Multi-selection is what lets changeType() act on several rows at once.
    grid->setMultiSelect(true);
    grid->setColumns(designedColumns(kGridName));
    showCategoryPathsReadably(grid);
    grid->setCellStyle([this](int row, int) {
        return rows->value(row, QStringLiteral("F_flag")).toBool() ? CellStyle::redOnButtonFace() : CellStyle();
    });
    connect(grid, &DataGrid::doubleClicked, this, [this](int) { editGood(); });
    // The enabled state of the buttons is checked again whenever the current row moves or the rows
    // are reset.
    connect(grid, &DataGrid::currentRowChanged, this, [this] { updateButtons(); });
    connect(rows, &RowSet::reset, this, &TFrmGoodGl::updateButtons);
    InstallTitleSort(grid, SortGroup::A);
    GridMenu menu = InstallGridMenu(grid, kGridName);
    popup = menu.menu;
    // The type-change action is added to the grid's standard menu.
    nChangeType = popup->addAction(QStringLiteral("更改当前所选材料的类型"));
    connect(nChangeType, &QAction::triggered, this, &TFrmGoodGl::changeType);

    auto *split = new QSplitter(this);
    split->addWidget(treePanel);
    split->addWidget(grid);
    split->setStretchFactor(1, 1);
    split->setSizes({200, 700});

    statusBar = new QStatusBar(this);
    statusBar->setSizeGripEnabled(false);
    panels = makeListStatus(statusBar).panels;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(ToolBar1);
    layout->addLayout(bar);
    layout->addWidget(split, 1);
    layout->addWidget(statusBar);

    m_nav = new ListNavigator(tbFirst, tbPrior, tbNext, tbLast, this);
    m_nav->setRowSet(rows);
    m_keys = new ListWindowKeys(this);
    m_keys->bind(QKeySequence(Qt::CTRL | Qt::Key_A), tbNew);
    m_keys->bind(QKeySequence(Qt::CTRL | Qt::Key_E), tbEdit);
    // Esc presses exit, so it closes the window.
    m_keys->bind(QKeySequence(Qt::Key_Escape), tbExit);
    m_keys->bind(QKeySequence(Qt::Key_PageUp), tbPrior);
    m_keys->bind(QKeySequence(Qt::Key_PageDown), tbNext);
    m_keys->bind(QKeySequence(Qt::Key_Home), tbFirst);
    m_keys->bind(QKeySequence(Qt::Key_End), tbLast);
    m_keys->bind(QKeySequence(Qt::Key_Delete), tbDel);
    // Enter in the search text runs the search.
    m_keys->bindEnter(Edit1, [this] { search(); });

    // On show: layout, tree, formats; the grid stays empty until the first search.
    LoadGridLayout(grid, kGridName);
    FillCategoryTree(tvTree, QStringLiteral("原材料类型"), kGoodTypeFlag);
    // topLevelItem(0) is used as is, so FillCategoryTree() must leave a root item in the tree.
    tvTree->topLevelItem(0)->setExpanded(true);
    tvTree->setCurrentItem(tvTree->topLevelItem(0));
    FormatGridColumns(grid, 1, 1);
    ApplyCustomFieldCaptions(grid);
    updateButtons();
    tvTree->setFocus();
}

TFrmGoodGl::~TFrmGoodGl()
{
    // The children die after this body, the tool bar and its actions before the rows: the
    // model reset the rows' end causes must not reach updateButtons().
    disconnect(grid, nullptr, this, nullptr);
    disconnect(rows, nullptr, this, nullptr);
}

bool TFrmGoodGl::search()
{
    QTreeWidgetItem *node = tvTree->currentItem();
    // With no tree node selected, nothing is searched and false is returned.
    if (!node)
        return false;
    GoodsSearch s;
    s.type = ComboBox1->currentIndex();
    s.text = Edit1->text();
    // The root node stands for every category and sends an empty path.
    s.categoryPath = isRootNode(node) ? QString() : nodeData(node).path;
    s.includeStopped = cbStopped->isChecked();
    const SqlStatement st = GoodsStore(dmData->db()).searchStatement(s);
    // If the query fails, false is returned, and the rows and m_searched are left as they were.
    if (!dmData->OpenQuery(st.sql, st.params, *rows))
        return false;
    m_searched = true;
    if (!rows->isEmpty())
        rows->setCurrent(0);
    panels[2]->setText(QStringLiteral("记录数：%1").arg(rows->count()));
    updateButtons();
    return true;
}

void TFrmGoodGl::refresh(const QString &code)
{
    // Before any search has opened the rows, a refresh runs a full search; after that it reopens
    // the rows.
    if (!rows->isOpen()) {
        search();
    } else if (auto r = rows->reopen(dmData->db()); !r) {
        ShowMsg(kMsgOpenFailed, MsgError, r.error().detail);
    }
    // An empty code leaves the current row where reopening put it.
    if (!code.isEmpty())
        rows->locate(QStringLiteral("F_code"), code);
    panels[2]->setText(QStringLiteral("记录数：%1").arg(rows->count()));
    updateButtons();
}

void TFrmGoodGl::openEditor(bool isNew)
{
    // The editor gets the same RowSet, so its navigator moves this list's current row.
    TFrmGoodEdit editor(isNew ? TFrmGoodEdit::NewMode : TFrmGoodEdit::ChangeMode, rows, false, this);
    editor.refresh = [this](const QString &code) { refresh(code); };
    SetFormPlacement(&editor, 1);
    prompts().execDialog(editor);
}

void TFrmGoodGl::newGood()
{
    // The double-click and the new, edit and delete slots can run without a button press, so each
    // of them checks the enabled state that updateButtons() sets from the login's rights.
    if (!tbNew->isEnabled())
        return;
    openEditor(true);
}

void TFrmGoodGl::editGood()
{
    if (!tbEdit->isEnabled())
        return;
    if (rows->isEmpty() || rows->current() < 0) {
        ShowMsg(QStringLiteral("此表为空，没有记录需要修改！"), MsgError);
        return;
    }
    openEditor(false);
}

void TFrmGoodGl::deleteGood()
{
    // Deleting needs the Del right and a current row.
    if (!tbDel->isEnabled() || rows->isEmpty() || rows->current() < 0)
        return;
    const int row = rows->current();
    if (ShowMsg(QStringLiteral("真的要删除商品") + rows->text(row, QStringLiteral("F_name")) + QStringLiteral("吗？"),
                MsgQuestion, MsgCaption{kDeleteCaption})
        != MsgOk)
        return;
    // If the delete fails, nothing is refreshed.
    if (!dmData->DeleteRecordById(QStringLiteral("t_Goods"), rows->value(row, QStringLiteral("F_ID"))))
        return;
    // The neighbour's code is read before refresh() reopens the rows. For example, with 3 rows,
    // deleting row 1 picks row 2's code, deleting row 2 picks row 1's, and deleting a sole row
    // picks none.
    const QString following = row + 1 < rows->count() ? rows->text(row + 1, QStringLiteral("F_code"))
                            : row > 0               ? rows->text(row - 1, QStringLiteral("F_code"))
                                                    : QString();
    refresh(following);
}

void TFrmGoodGl::changeType()
{
    if (ShowMsg(QStringLiteral("真的要改变当前所选商品的类型吗？"), MsgQuestion) != MsgOk)
        return;
    // A blank answer ends the change without touching any row.
    const QString path = TDlgEditGoodType::ask(false);
    if (path.trimmed().isEmpty())
        return;
    // Without a selection model or with nothing selected, the list stays empty and the user is
    // told to select rows.
    const QList<int> selected = grid->view()->selectionModel() && grid->view()->selectionModel()->hasSelection()
        ? grid->selectedRows()
        : QList<int>();
    if (selected.isEmpty()) {
        ShowMsg(QStringLiteral("请选择需要更改类型的货品资料！"), MsgInfo);
        return;
    }
    GoodsStore store(dmData->db());
    // Each selected row is written through its own changeCategory() call.
    for (int row : selected) {
        // A row that cannot be written is skipped; the others still change.
        store.changeCategory({rows->value(row, QStringLiteral("F_ID"))}, path);
    }
    // What is shown is what is stored: nothing is left pending.
    if (auto r = rows->reopen(dmData->db()); !r)
        ShowMsg(kMsgOpenFailed, MsgError, r.error().detail);
    // Footers are refreshed after the reopen so that their totals match the reloaded rows.
    grid->refreshFooters();
}

void TFrmGoodGl::moveFirst()
{
    // Each of the four move slots only forwards to the navigator, which moves the shared rows.
    m_nav->moveFirst();
}

void TFrmGoodGl::movePrior()
{
    m_nav->movePrior();
}

void TFrmGoodGl::moveNext()
{
    m_nav->moveNext();
}

void TFrmGoodGl::moveLast()
{
    m_nav->moveLast();
}

QString TFrmGoodGl::templateName() const
{
    // The login's PriceHidden value is appended to the template name, so each value of it gets its
    // own report template.
    return QStringLiteral("frGoodGl") + loginContext().PriceHidden;
}

void TFrmGoodGl::print()
{
    PrintListReport(templateName(), *rows, reportColumnsOf(*grid));
}

void TFrmGoodGl::design()
{
    // Designing the report needs the Set right.
    if (!tbSet->isEnabled())
        return;
    DesignListReport(templateName(), *rows, reportColumnsOf(*grid));
}

void TFrmGoodGl::exportList()
{
    // The grid is exported under a fixed list title.
    ExportGrid(grid, QStringLiteral("原材料资料列表"), 1);
}

void TFrmGoodGl::updateButtons()
{
    const LoginContext &who = loginContext();
    const bool super = who.isSuper();
    tbNew->setEnabled(super || who.New);
    tbEdit->setEnabled(super || who.Edit);
    tbDel->setEnabled(super || who.Del);
    tbSet->setEnabled(super || who.Set);
    // A rows reset can arrive before m_nav exists, because that connection is made earlier in the
    // constructor, so the null check is needed.
    if (m_nav)
        m_nav->followCurrent();
}

} // namespace tarvik
