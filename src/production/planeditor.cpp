/*
 * The production plan window, for browsing plans by date and for entering or changing one. It is a
 * toolbar of actions, a header group, a grid of plan lines with summed amount and money columns,
 * and read-only maker and auditer fields. The document controller drives it: its stateChanged
 * signal runs applyState, and it calls showDocument, enterEntry, leaveEntry, readyToSave and
 * saveDocument at the matching steps. Line edits recompute F_TotalPrice through
 * onLineValueChanged, with m_filling keeping it from reacting to its own writes. showPlanEditor
 * opens the window as a child form, and execPlanInEditor opens it as a modal dialog on one given
 * plan.
 */
#include "production/planeditor.h"


#include "data/dmdata.h"
#include "data/forms.h"
#include "data/grid/datagrid.h"
#include "data/grid/gridservices.h"
#include "data/listwindow.h"
#include "data/prompts.h"
#include "data/report/reportservices.h"
#include "data/session.h"
#include "data/widgets/dateedit.h"
#include "master/categorytree.h"
#include "master/clt/dlgcltxz.h"
#include "master/partnerui.h"
#include "master/product/dlgproductxz.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik::production {

using bills::SavedDocument;

namespace {

// Name under which the grid's column layout is loaded by LoadGridLayout.
const QString kGridName = QStringLiteral("SCJHbillGL");
// Report template used by both printPlan and designPlan.
const QString kTemplate = QStringLiteral("frSCJHbillGL");

// Field names are compared without regard to case, so "f_goodcode" matches "F_GoodCode".
bool sameField(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Turning read-only off restores the application's normal base colour, so a field that was shaded
// does not keep the shade after it is unlocked.
void shadeReadOnly(QLineEdit *e, bool readOnly)
{
    e->setReadOnly(readOnly);
    QPalette p = e->palette();
    p.setColor(QPalette::Base, readOnly ? kReadOnlyShade : QApplication::palette().color(QPalette::Base));
    e->setPalette(p);
}

} // namespace

// The controller is given the store and this window; the window serves as the view it calls back
// into.
TFrmSCJHbillGL::TFrmSCJHbillGL(QWidget *parent)
    : QWidget(parent), m_store(dmData->db()), m_controller(m_store, *this)
{
    setObjectName(QStringLiteral("FrmSCJHbillGL"));
    setWindowTitle(QStringLiteral("生产计划管理"));
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(14);
    setFont(f);
    // The order matters: buildUi fills the toolbar from m_actions, and setupGrid uses the m_grid
    // that buildUi creates.
    buildActions();
    buildUi();
    setupGrid();
    connect(&m_controller, &bills::DocumentController::stateChanged, this, &TFrmSCJHbillGL::applyState);
    // The blocker keeps the date set here from firing dateChanged, which would hand the same date
    // back to the controller through setBrowseDate.
    connect(&m_controller, &bills::DocumentController::browseDateChanged, this, [this](const QDate &day) {
        const QSignalBlocker block(dtpXzDate);
        dtpXzDate->setDate(day);
    });
    // Keys for the actions; the lambda lets them tell entry apart from browsing.
    bills::makeDocumentKeys(this, m_actions, [this] { return inEntry(); });
    resize(900, 560);
    // Run once by hand, because no stateChanged has arrived yet to set the actions and the header.
    applyState();
}

TFrmSCJHbillGL::~TFrmSCJHbillGL() = default;

void TFrmSCJHbillGL::buildActions()
{
    // Each action's object name is also its key in m_actions. An empty slot leaves it unconnected:
    // the four navigation actions go to the navigator, and tbExit is connected below.
    auto add = [this](const char *name, const QString &text, QStyle::StandardPixmap icon, std::function<void()> slot) {
        auto *a = new QAction(style()->standardIcon(icon), text, this);
        a->setObjectName(QString::fromLatin1(name));
        m_actions.insert(a->objectName(), a);
        if (slot)
            connect(a, &QAction::triggered, this, slot);
    };
    add("tbNew", QStringLiteral("新增"), QStyle::SP_FileIcon, [this] { tbNewClick(); });
    add("tbEdit", QStringLiteral("修改"), QStyle::SP_FileDialogDetailedView, [this] { tbEditClick(); });
    add("tbDel", QStringLiteral("删除"), QStyle::SP_TrashIcon, [this] { tbDelClick(); });
    add("tbFirst", QStringLiteral("首项"), QStyle::SP_MediaSkipBackward, {});
    add("tbPrior", QStringLiteral("前项"), QStyle::SP_MediaSeekBackward, {});
    add("tbNext", QStringLiteral("后项"), QStyle::SP_MediaSeekForward, {});
    add("tbLast", QStringLiteral("末项"), QStyle::SP_MediaSkipForward, {});
    add("tbSave", QStringLiteral("保存"), QStyle::SP_DialogSaveButton, [this] { tbSaveClick(); });
    add("tbCancel", QStringLiteral("取消"), QStyle::SP_DialogCancelButton, [this] { tbCancelClick(); });
    add("tbCheck", QStringLiteral("审核"), QStyle::SP_DialogApplyButton, [this] { tbCheckClick(); });
    add("tbFcheck", QStringLiteral("反审"), QStyle::SP_BrowserReload, [this] { tbFcheckClick(); });
    add("tbPrint", QStringLiteral("打印"), QStyle::SP_FileDialogContentsView, [this] { printPlan(); });
    add("tbSet", QStringLiteral("设置"), QStyle::SP_FileDialogInfoView, [this] { designPlan(); });
    add("tbExit", QStringLiteral("退出"), QStyle::SP_DialogCloseButton, {});
    m_controller.setNavigator(new ListNavigator(m_actions.value(QStringLiteral("tbFirst")),
                                                m_actions.value(QStringLiteral("tbPrior")),
                                                m_actions.value(QStringLiteral("tbNext")),
                                                m_actions.value(QStringLiteral("tbLast")), this));
    // Exit closes only while browsing. applyState also disables it during entry, so a plan being
    // entered cannot be dropped this way.
    connect(m_actions.value(QStringLiteral("tbExit")), &QAction::triggered, this, [this] {
        if (!inEntry())
            close();
    });

    // Context menu for the grid; applyState installs it only during entry.
    m_gridMenu = new QMenu(this);
    auto *addLine = m_gridMenu->addAction(QStringLiteral("增行"), this, &TFrmSCJHbillGL::actAddExecute);
    addLine->setObjectName(QStringLiteral("actAdd"));
    addLine->setShortcut(QKeySequence(Qt::Key_F9));
    auto *delLine = m_gridMenu->addAction(QStringLiteral("删行"), this, &TFrmSCJHbillGL::actDelExecute);
    delLine->setObjectName(QStringLiteral("actDel"));
    delLine->setShortcut(QKeySequence(Qt::Key_F10));
    // Both line actions go into m_actions as well, so they are already in the map when the
    // constructor hands it to makeDocumentKeys.
    for (QAction *a : {addLine, delLine}) {
        a->setShortcutContext(Qt::WidgetShortcut); // the keys come through the window's key handling
        a->setShortcutVisibleInContextMenu(true);
        m_actions.insert(a->objectName(), a);
    }
}

void TFrmSCJHbillGL::buildUi()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(2);
    m_toolBar = new QToolBar(this);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolBar->setIconSize(QSize(20, 20));
    // Each inner list is one toolbar section, with separators between sections. The names must
    // match those given to add, or value() yields a null action.
    const QList<QStringList> groups = {{"tbNew", "tbEdit", "tbDel"},
                                       {"tbFirst", "tbPrior", "tbNext", "tbLast"},
                                       {"tbSave", "tbCancel"},
                                       {"tbCheck", "tbFcheck", "tbPrint", "tbSet"},
                                       {"tbExit"}};
    for (int g = 0; g < groups.size(); ++g) {
        if (g > 0)
            m_toolBar->addSeparator();
        for (const QString &n : groups[g])
            m_toolBar->addAction(m_actions.value(n));
    }
    root->addWidget(m_toolBar);

    // Title band: the title, the listing date and the approval label.
    auto *band = new QHBoxLayout;
    band->setContentsMargins(8, 2, 8, 2);
    auto *title = new QLabel(QStringLiteral("生产计划"), this);
    QFont tf = font();
    tf.setPixelSize(19);
    tf.setBold(true);
    title->setFont(tf);
    band->addWidget(title);
    band->addStretch(1);
    band->addWidget(new QLabel(QStringLiteral("日    期："), this));
    // The browse date. Each change is passed to the controller, which picks the plans of that day.
    dtpXzDate = new DateEdit(today(), this);
    dtpXzDate->setObjectName(QStringLiteral("dtpXzDate"));
    connect(dtpXzDate, &QDateEdit::dateChanged, this, [this](const QDate &day) { m_controller.setBrowseDate(day); });
    band->addWidget(dtpXzDate);
    band->addSpacing(24);
    // Shows whether the plan is approved; showDocument sets its text and colour.
    Label22 = new QLabel(QStringLiteral("未审核"), this);
    Label22->setObjectName(QStringLiteral("Label22"));
    QFont sf = font();
    sf.setBold(true);
    Label22->setFont(sf);
    band->addWidget(Label22);
    root->addLayout(band);

    // Header group: enabled only while a plan is entered.
    m_headerBox = new QGroupBox(this);
    m_headerBox->setObjectName(QStringLiteral("GroupBox1"));
    auto *g = new QGridLayout(m_headerBox);
    g->setContentsMargins(8, 4, 8, 4);
    auto label = [&](const QString &text, int row, int col) { g->addWidget(new QLabel(text, m_headerBox), row, col); };
    edtCode = new QLineEdit(m_headerBox);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    edtCode->setMaxLength(50);
    dtpMakeDate = new DateEdit(today(), m_headerBox);
    dtpMakeDate->setObjectName(QStringLiteral("dtpMakeDate"));
    cbbEmpName = new QComboBox(m_headerBox);
    cbbEmpName->setObjectName(QStringLiteral("cbbEmpName"));
    cbbEmpName->setEditable(true);
    edtOldCode = new QLineEdit(m_headerBox);
    edtOldCode->setObjectName(QStringLiteral("edtOldCode"));
    edtOldCode->setMaxLength(50);
    cbbDepot = new QComboBox(m_headerBox);
    cbbDepot->setObjectName(QStringLiteral("cbbDepot"));
    cbbDepot->setEditable(true);
    cbeClient = new QLineEdit(m_headerBox);
    cbeClient->setObjectName(QStringLiteral("cbeClient"));
    auto *clientButton = new QToolButton(m_headerBox);
    clientButton->setObjectName(QStringLiteral("cbeClientButton"));
    clientButton->setText(QStringLiteral("…"));
    clientButton->setFocusPolicy(Qt::NoFocus);
    connect(clientButton, &QToolButton::clicked, this, &TFrmSCJHbillGL::cbeClientButtonClick);
    auto *client = new QHBoxLayout;
    client->setSpacing(0);
    client->addWidget(cbeClient, 1);
    client->addWidget(clientButton);
    Memo1 = new QPlainTextEdit(m_headerBox);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFixedHeight(44);
    Memo1->setTabChangesFocus(true);
    label(QStringLiteral("计划单号："), 0, 0);
    g->addWidget(edtCode, 0, 1);
    label(QStringLiteral("开单日期："), 0, 2);
    g->addWidget(dtpMakeDate, 0, 3);
    label(QStringLiteral("经 手 人："), 0, 4);
    g->addWidget(cbbEmpName, 0, 5);
    label(QStringLiteral("原始单号："), 1, 0);
    g->addWidget(edtOldCode, 1, 1);
    label(QStringLiteral("部    门："), 1, 2);
    g->addWidget(cbbDepot, 1, 3);
    label(QStringLiteral("客    户："), 1, 4);
    g->addLayout(client, 1, 5);
    label(QStringLiteral("备    注："), 2, 0);
    g->addWidget(Memo1, 2, 1, 1, 3);
    auto *buttons = new QHBoxLayout;
    // After adding a line, the grid gets the focus only if entry is still on, since actAddExecute
    // does nothing while browsing.
    auto *add = new QPushButton(QStringLiteral("增行(F9)"), m_headerBox);
    add->setObjectName(QStringLiteral("btnAdd"));
    connect(add, &QPushButton::clicked, this, [this] {
        actAddExecute();
        if (inEntry())
            m_grid->view()->setFocus();
    });
    auto *del = new QPushButton(QStringLiteral("删行(F10)"), m_headerBox);
    del->setObjectName(QStringLiteral("btnDel"));
    connect(del, &QPushButton::clicked, this, &TFrmSCJHbillGL::actDelExecute);
    buttons->addWidget(add);
    buttons->addWidget(del);
    g->addLayout(buttons, 2, 4, 1, 2);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    g->setColumnStretch(5, 1);
    // Browsing, the plan shown is there to be read: disabled texts keep their colours.
    QPalette p = m_headerBox->palette();
    // Copies the active colours into the disabled group, so the disabled header group's labels and
    // fields read like enabled ones.
    for (const auto role : {QPalette::WindowText, QPalette::Text})
        p.setColor(QPalette::Disabled, role, p.color(QPalette::Active, role));
    m_headerBox->setPalette(p);
    root->addWidget(m_headerBox);

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    showCategoryPathsReadably(m_grid);
    root->addWidget(m_grid, 1);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 2, 8, 4);
    bottom->addStretch(1);
    bottom->addWidget(new QLabel(QStringLiteral("制 单 人："), this));
    edtMaker = new QLineEdit(this);
    edtMaker->setObjectName(QStringLiteral("edtMaker"));
    bottom->addWidget(edtMaker);
    bottom->addWidget(new QLabel(QStringLiteral("审 核 人："), this));
    edtAuditer = new QLineEdit(this);
    edtAuditer->setObjectName(QStringLiteral("edtAuditer"));
    bottom->addWidget(edtAuditer);
    // Maker and auditer are never typed into: they are shaded, skipped by focus and filled only by
    // showDocument.
    for (QLineEdit *e : {edtMaker, edtAuditer}) {
        shadeReadOnly(e, true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    root->addLayout(bottom);
}

void TFrmSCJHbillGL::setupGrid()
{
    // The empty line set is opened at construction. A failure is reported, but the window is still
    // built.
    if (auto r = m_store.openNewLines(lines()); !r)
        ShowMsg(kMsgOpenFailed, MsgError, r.error().detail);
    m_grid->setRowSet(&lines());
    const SystemOptions &o = systemOptions();
    QVector<GridColumn> cols;
    // The returned reference points into cols and is valid only until the next append. Each one
    // below is used up before col is called again.
    auto col = [&](const char *field, const char *title, int width) -> GridColumn & {
        cols.append(GridColumn(QString::fromLatin1(field), QString::fromUtf8(title), width));
        return cols.last();
    };
    GridColumn &code = col("F_GoodCode", "货号", 90);
    code.footerKind = FooterKind::Text;
    code.footerValue = QStringLiteral("合  计");
    col("F_GoodName", "品名", 130);
    col("F_Type", "类型", 110);
    col("F_Spec", "规格", 90);
    col("F_Unit", "单位", 50);
    GridColumn &qty = col("F_Amount", "数量", 80);
    qty.displayFormat = o.AmountFormat;
    qty.footerKind = FooterKind::Sum;
    qty.footerFormat = o.AmountFormat;
    col("F_Price", "单价", 90).displayFormat = o.PriceFormat;
    GridColumn &total = col("F_TotalPrice", "金额", 100);
    total.displayFormat = o.PriceFormat;
    total.footerKind = FooterKind::Sum;
    total.footerFormat = o.PriceFormat;
    col("F_Memo1", "备注", 150);
    m_grid->setColumns(cols);
    LoadGridLayout(m_grid, kGridName);
    FormatGridColumns(m_grid, 1, 1);
    // The grid starts read-only, and leaveEntry makes it read-only again when entry ends.
    m_grid->setReadOnly(true);
    // Lines with a negative amount, such as -2, are drawn red on the button-face colour; all other
    // lines use the default style.
    m_grid->setCellStyle([this](int row, int) {
        return lines().value(row, QStringLiteral("F_Amount")).toDouble() < 0 ? CellStyle::redOnButtonFace() : CellStyle();
    });
    connect(m_grid, &DataGrid::enterPressed, this, &TFrmSCJHbillGL::onEnterInGrid);
    // The edit button opens the product chooser only during entry and only on the code or name
    // column. The open cell edit is committed first, so the chooser sees the line as typed.
    connect(m_grid, &DataGrid::editButtonClicked, this, [this](int, const QString &field) {
        if (inEntry() && (sameField(field, "F_GoodCode") || sameField(field, "F_GoodName"))) {
            m_grid->commitEdit();
            TDLGproductXZ::appendTo(*this);
        }
    });
    connect(&lines(), &RowSet::valueChanged, this, &TFrmSCJHbillGL::onLineValueChanged);
}

// Keeps F_TotalPrice equal to amount times price when either one changes: an amount of 3 and a
// price of 12.5 give 37.5. m_filling stops the write to F_TotalPrice, and appendLine's bulk fill,
// from calling back in. Nothing is done while browsing.
void TFrmSCJHbillGL::onLineValueChanged(int row, int field)
{
    if (m_filling || !inEntry())
        return;
    const QString name = lines().fieldName(field);
    if (!sameField(name, "F_Amount") && !sameField(name, "F_Price"))
        return;
    m_filling = true;
    lines().setValue(row, QStringLiteral("F_TotalPrice"),
                     lines().value(row, QStringLiteral("F_Amount")).toDouble() * lines().value(row, QStringLiteral("F_Price")).toDouble());
    m_filling = false;
}

// Runs only on the first show: the unapproval action is shown only to super users, then the
// controller starts.
void TFrmSCJHbillGL::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    m_actions.value(QStringLiteral("tbFcheck"))->setVisible(loginContext().isSuper());
    m_controller.start();
}

void TFrmSCJHbillGL::closeEvent(QCloseEvent *event)
{
    // During entry any answer other than OK leaves the window open.
    if (inEntry() && ShowMsg(QStringLiteral("当前单据尚未保存，真的要放弃录入并关闭窗口吗？"), MsgQuestion) != MsgOk) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// Opens the editor directly on one plan. Setting m_shown here keeps showEvent from also calling
// start(), and applies the same tbFcheck visibility that showEvent would have set.
void TFrmSCJHbillGL::openPlan(const QString &number, const QDate &planDate)
{
    m_controller.openOn(number, planDate);
    if (!m_shown) {
        m_shown = true;
        m_actions.value(QStringLiteral("tbFcheck"))->setVisible(loginContext().isSuper());
    }
}

void TFrmSCJHbillGL::setBrowseDate(const QDate &day)
{
    dtpXzDate->setDate(day);
}

// New, edit, delete, approve and design need browsing plus the matching right, or a super user.
// Print, exit and unapproval need only browsing. Save and cancel need entry.
void TFrmSCJHbillGL::applyState()
{
    const LoginContext &who = loginContext();
    const bool entry = inEntry();
    const bool browse = !entry;
    auto set = [this](const char *name, bool on) { m_actions.value(QString::fromLatin1(name))->setEnabled(on); };
    set("tbNew", browse && (who.New || who.isSuper()));
    set("tbEdit", browse && (who.Edit || who.isSuper()));
    set("tbDel", browse && (who.Del || who.isSuper()));
    set("tbCheck", browse && (who.Check || who.isSuper()));
    set("tbSet", browse && (who.Set || who.isSuper()));
    for (const char *n : {"tbPrint", "tbExit", "tbFcheck"})
        set(n, browse);
    set("tbSave", entry);
    set("tbCancel", entry);
    // The focus is read before the header is disabled. If it was inside the header when browsing
    // resumes, it moves to the browse date instead of staying on a disabled field.
    QWidget *focus = QApplication::focusWidget();
    const bool hadFocus = focus && m_headerBox->isAncestorOf(focus);
    dtpXzDate->setEnabled(browse);
    m_headerBox->setEnabled(entry);
    m_grid->setPopupMenu(entry ? m_gridMenu : nullptr);
    if (browse && hadFocus)
        dtpXzDate->setFocus();
}

// ---------------------------------------------------------------- DocumentView

void TFrmSCJHbillGL::showDocument(int row)
{
    // A negative row means no stored plan. The default PlanHeader then shows empty fields and
    // today's date, with the current operator as maker.
    const bool stored = row >= 0;
    PlanHeader h;
    if (stored)
        h = PlanHeader::fromRow(dayList(), row);
    edtCode->setText(h.code);
    // The plan number can be edited only for a new plan during entry; stored plans and browsing
    // keep it locked.
    shadeReadOnly(edtCode, stored || !inEntry());
    // A plan date that is absent (or sorts before 1901-08-14) shows today.
    dtpMakeDate->setDate(h.makeDate.isValid() ? h.makeDate : today());
    cbbEmpName->setEditText(h.empName);
    edtOldCode->setText(h.oldCode);
    cbbDepot->setEditText(h.depot);
    cbeClient->setText(h.client);
    Memo1->setPlainText(h.memo);
    edtMaker->setText(stored ? h.maker : loginContext().OperName);
    edtAuditer->setText(h.auditer);
    Label22->setText(h.checked ? QStringLiteral("已审核") : QStringLiteral("未审核"));
    Label22->setStyleSheet(h.checked ? QStringLiteral("color: red;") : QStringLiteral("color: black;"));
}

// Fills the employee and department lists from t_code by type and keeps the money column
// read-only. The code column gets its chooser button. A new plan unlocks the number, focuses it
// and starts one blank line; a stored plan keeps its number and starts at the date.
void TFrmSCJHbillGL::enterEntry(bool isNew)
{
    // Without dmData the two lists keep the items they already have.
    if (dmData) {
        dmData->FillComboItems(QStringLiteral("SELECT F_name FROM t_code WHERE F_type = ? ORDER BY F_ID"), {QStringLiteral("empname")}, cbbEmpName);
        dmData->FillComboItems(QStringLiteral("SELECT F_name FROM t_code WHERE F_type = ? ORDER BY F_ID"), {QStringLiteral("depot")}, cbbDepot);
    }
    PrepareBillGrid(m_grid, false);
    if (const int total = m_grid->columnIndex(QStringLiteral("F_TotalPrice")); total >= 0)
        m_grid->setColumnReadOnly(total, true);
    if (const int code = m_grid->columnIndex(QStringLiteral("F_GoodCode")); code >= 0)
        m_grid->setColumnEditButton(code, true);
    if (isNew) {
        shadeReadOnly(edtCode, false);
        edtCode->setFocus();
        actAddExecute();
    } else {
        shadeReadOnly(edtCode, true);
        dtpMakeDate->setFocus();
    }
}

void TFrmSCJHbillGL::leaveEntry()
{
    // Any open cell edit is dropped rather than committed, then the chooser buttons are removed
    // from both the code and name columns.
    m_grid->cancelEdit();
    for (const char *f : {"F_GoodCode", "F_GoodName"})
        if (const int c = m_grid->columnIndex(QString::fromLatin1(f)); c >= 0)
            m_grid->setColumnEditButton(c, false);
    m_grid->setReadOnly(true);
    shadeReadOnly(edtCode, true);
}

// Returning false keeps the editor in entry. The open cell edit is committed first, so the
// empty-number test and the store's line check see the last typed value.
bool TFrmSCJHbillGL::readyToSave()
{
    if (!m_grid->commitEdit())
        return false;
    if (edtCode->text().trimmed().isEmpty()) {
        ShowMsg(QStringLiteral("计划单号不能为空！"), MsgInfo);
        edtCode->setFocus();
        return false;
    }
    if (auto r = m_store.checkLines(lines()); !r) {
        ShowMsg(r.error().message, bills::messageKindOf(r.error()), r.error().detail);
        return false;
    }
    return true;
}

// The header is collected from the widgets; id is the value the controller passes in. The returned
// SavedDocument carries the stored id and code from the store.
Result<SavedDocument> TFrmSCJHbillGL::saveDocument(qint64 id)
{
    PlanHeader h;
    h.id = id;
    h.code = edtCode->text();
    h.makeDate = dtpMakeDate->date();
    h.empName = cbbEmpName->currentText();
    h.oldCode = edtOldCode->text();
    h.depot = cbbDepot->currentText();
    h.client = cbeClient->text();
    h.memo = Memo1->toPlainText();
    h.auditer = edtAuditer->text();
    auto saved = m_store.save(h, lines());
    if (!saved) {
        // Focus goes back to the plan number only when the store's error text is exactly this
        // duplicate-number message.
        if (saved.error().message == QStringLiteral("计划单号不能重复，请检查！"))
            edtCode->setFocus();
        return saved.error();
    }
    // The plan is listed on its plan date.
    return SavedDocument{saved->id, saved->code, h.makeDate};
}

// ---------------------------------------------------------------- lines

QStringList TFrmSCJHbillGL::itemCodes() const
{
    // One code per line, in row order, blank codes included.
    QStringList codes;
    const RowSet &set = m_controller.lines();
    for (int row = 0; row < set.count(); ++row)
        codes << set.text(row, QStringLiteral("F_GoodCode"));
    return codes;
}

// The trimmed plan number, passed as the owner to LastProductPrice.
QString TFrmSCJHbillGL::ownerValue() const
{
    return edtCode->text().trimmed();
}

int TFrmSCJHbillGL::lineToTypeInto()
{
    // The blank last line is typed into before another is added.
    const int last = lines().count() - 1;
    // With three lines whose last code is "  ", row 2 is returned and nothing is appended.
    if (last >= 0 && lines().text(last, QStringLiteral("F_GoodCode")).trimmed().isEmpty())
        return last;
    return lines().append();
}

// Refused while browsing. The current line is filled if its code is blank, otherwise a new line is
// appended. Only keys the line set has as fields are copied. A zero or missing amount becomes 1,
// and the total is then computed by hand because m_filling held back onLineValueChanged: a price
// of 8 with no amount gives amount 1 and total 8.
bool TFrmSCJHbillGL::appendLine(const QVariantMap &line)
{
    if (!inEntry())
        return false;
    const int current = lines().current();
    const int row = current >= 0 && lines().text(current, QStringLiteral("F_GoodCode")).trimmed().isEmpty() ? current : lines().append();
    m_filling = true;
    for (auto it = line.begin(); it != line.end(); ++it) {
        if (!lines().hasField(it.key()))
            continue;
        lines().setValue(row, it.key(), it.value());
    }
    if (lines().value(row, QStringLiteral("F_Amount")).toDouble() == 0)
        lines().setValue(row, QStringLiteral("F_Amount"), 1.0);
    m_filling = false;
    onLineValueChanged(row, lines().fieldIndex(QStringLiteral("F_Amount")));
    m_grid->setCurrentRow(row);
    return true;
}

// The store fills the line from the typed product code. A failed lookup and an unknown code are
// both reported and give false. The last price is then looked up for the code and this plan's
// number; a failed price lookup is reported but still counts as success.
bool TFrmSCJHbillGL::enterProductCode(int row)
{
    auto found = m_store.fillLineFromProduct(lines(), row);
    if (!found) {
        ShowMsg(found.error().message, bills::messageKindOf(found.error()), found.error().detail);
        return false;
    }
    if (!*found) {
        ShowMsg(QStringLiteral("该成品编号 \"%1\" 不存在，请检查输入？").arg(lines().text(row, QStringLiteral("F_GoodCode")).trimmed()), MsgInfo);
        return false;
    }
    if (dmData) {
        auto price = dmData->LastProductPrice(lines().text(row, QStringLiteral("F_GoodCode")), ownerValue(), 1);
        if (price)
            lines().setValue(row, QStringLiteral("F_Price"), *price);
        else
            ShowMsg(kMsgOpFailed, MsgError, price.error().detail);
    }
    return true;
}

// Acts only during entry, on the code column, and when the code is not blank. An unknown code sets
// *handled so the cursor stays on the code. A known code moves the cursor to the amount column.
void TFrmSCJHbillGL::onEnterInGrid(int row, int column, bool *handled)
{
    if (!inEntry() || row < 0 || row >= lines().count())
        return;
    const QString field = m_grid->column(column).field;
    if (!sameField(field, "F_GoodCode") || lines().text(row, QStringLiteral("F_GoodCode")).trimmed().isEmpty())
        return;
    if (!enterProductCode(row)) {
        *handled = true;
        return;
    }
    if (const int qty = m_grid->columnIndex(QStringLiteral("F_Amount")); qty >= 0) {
        m_grid->setCurrentColumn(qty);
        *handled = true;
    }
}

void TFrmSCJHbillGL::actAddExecute()
{
    // Nothing is added if the open cell edit cannot be committed. Otherwise the cursor goes to the
    // blank last line, or to a new one, at its first column.
    if (!inEntry() || !m_grid->commitEdit())
        return;
    m_grid->setCurrentRow(lineToTypeInto());
    m_grid->setCurrentColumn(0);
}

void TFrmSCJHbillGL::actDelExecute()
{
    if (!inEntry() || lines().isEmpty() || lines().current() < 0)
        return;
    // The open cell edit is dropped first, so it is not written into the row being removed.
    m_grid->cancelEdit();
    lines().remove(lines().current());
}

void TFrmSCJHbillGL::cbeClientButtonClick()
{
    if (!inEntry())
        return;
    // The customer chooser starts from the current text, and its result replaces the field.
    cbeClient->setText(TDlgCltXz::choose(PartnerKind::Customer, cbeClient->text()));
}

void TFrmSCJHbillGL::printPlan()
{
    // Printing needs browsing and a shown plan. The plan is read again, and if it is gone or the
    // current number changed, a warning is shown instead of printing.
    if (inEntry() || !m_controller.hasDocument())
        return;
    // The plan as stored: read again first.
    const QString number = m_controller.currentNumber();
    m_controller.reloadOn(number);
    if (!m_controller.hasDocument() || m_controller.currentNumber() != number) {
        ShowMsg(bills::kMsgBillGone, MsgWarning);
        return;
    }
    // The report header is a one-row set holding only the current plan of the day list, with the
    // day list's fields.
    RowSet header;
    header.setFields(dayList().fieldNames());
    header.appendRow(dayList().rowMap(dayList().current()));
    PrintBillReport(kTemplate, header, lines());
}

void TFrmSCJHbillGL::designPlan()
{
    if (inEntry())
        return;
    // Designing uses the whole day list as the header data, not one row.
    DesignBillReport(kTemplate, dayList(), lines());
}

// ---------------------------------------------------------------- callers

TFrmSCJHbillGL *showPlanEditor()
{
    // Opens or brings up the editor as a child form of the main window.
    auto *e = ShowChildForm<TFrmSCJHbillGL>();
    SetFormPlacement(e, 1);
    return e;
}

// Hosts a new editor in a modal dialog sized to the editor, opened on the given plan. The exit
// action also accepts the dialog; since applyState disables exit during entry, that can happen
// only while browsing. Returns what execDialog returns.
int execPlanInEditor(const QString &number, const QDate &planDate)
{
    QDialog window(mainWindow());
    window.setWindowTitle(QStringLiteral("生产计划管理"));
    auto *l = new QVBoxLayout(&window);
    l->setContentsMargins(0, 0, 0, 0);
    auto *e = new TFrmSCJHbillGL(&window);
    l->addWidget(e);
    window.resize(e->size());
    e->openPlan(number, planDate);
    QObject::connect(e->action(QStringLiteral("tbExit")), &QAction::triggered, &window, &QDialog::accept);
    return prompts().execDialog(window);
}

} // namespace tarvik::production
