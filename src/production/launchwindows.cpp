/*
 * Holds the three production-launch windows: the launch list (TfrmProductTCgl), the chooser that
 * starts launches from products or remaining plan lines (TDLGproductJHXZ), and the editor that
 * stores or changes one launch (TfrmProductTCedit). The list's 新增 runs the chooser, which opens
 * the editor on the picked row; the editor writes through LaunchStore, and the chooser then hides
 * what was launched by way of the connection's work tables tempCode and tempJHproduct. The list
 * reopens its rows after every change and finds the launch again by F_ID, and its state buttons
 * follow LaunchState.
 */
#include "production/launchwindows.h"

#include "data/dmdata.h"
#include "data/export/gridexport.h"
#include "data/forms.h"
#include "data/grid/datagrid.h"
#include "data/grid/gridservices.h"
#include "data/prompts.h"
#include "data/report/reportcolumn.h"
#include "data/report/reportservices.h"
#include "data/session.h"
#include "data/widgets/checkeddateedit.h"
#include "data/widgets/dateedit.h"
#include "master/categorytree.h"
#include "master/numberbox.h"
#include "master/partnerui.h"
#include "data/sqlstatement.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tarvik::production {

namespace {

// The name under which the list grid's layout is stored and loaded by LoadGridLayout.
const QString kListGrid = QStringLiteral("ProductTCgl");

// Looks a column up by name without regard to case and gives an invalid QVariant when it is
// absent, which the callers read as empty text or 0.
QVariant field(const QVariantMap &row, const char *name)
{
    for (auto it = row.begin(); it != row.end(); ++it)
        if (it.key().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return it.value();
    return {};
}

// A grid column whose field and title come from literals; format is the display format, e.g. the
// amount or price format of systemOptions.
GridColumn column(const char *field, const char *title, int width, const QString &format = {})
{
    GridColumn c(QString::fromLatin1(field), QString::fromUtf8(title), width);
    c.displayFormat = format;
    return c;
}

} // namespace

// Text of a LaunchState; 0 and every value not listed read as 待定.
QString launchStateText(int state)
{
    switch (state) {
    case LaunchExecuting: return QStringLiteral("执行");
    case LaunchPaused: return QStringLiteral("暂停");
    case LaunchFinished: return QStringLiteral("完工");
    default: return QStringLiteral("待定");
    }
}

// ---------------------------------------------------------------- TfrmProductTCedit

TfrmProductTCedit::TfrmProductTCedit(Mode mode, const QVariantMap &source, QWidget *parent)
    : QDialog(parent ? parent : mainWindow()), m_mode(mode), m_source(source)
{
    setObjectName(QStringLiteral("frmProductTCedit"));
    setWindowTitle(QStringLiteral("产品投产记录 - 编辑"));
    auto *form = new QFormLayout;
    // The launch date starts at today; only ChangeLaunch replaces it with the stored date.
    dtpTCdate = new DateEdit(today(), this);
    dtpTCdate->setObjectName(QStringLiteral("dtpTCdate"));
    cbbJHcode = new QComboBox(this);
    cbbJHcode->setObjectName(QStringLiteral("cbbJHcode"));
    cbbJHcode->setEditable(true);
    rceAmount = new NumberBox(this, NumberBox::kQuantityPlaces, systemOptions().AmountFormat);
    rceAmount->setObjectName(QStringLiteral("rceAmount"));
    rceAmount->setCaption(QStringLiteral("投产数量"));
    memo1 = new QPlainTextEdit(this);
    memo1->setObjectName(QStringLiteral("memo1"));
    memo1->setTabChangesFocus(true);
    memo1->setFixedHeight(60);
    form->addRow(QStringLiteral("投产日期："), dtpTCdate);
    form->addRow(QStringLiteral("生产单号："), cbbJHcode);
    form->addRow(QStringLiteral("投产数量："), rceAmount);
    form->addRow(QStringLiteral("备    注："), memo1);
    auto *hint = new QLabel(QStringLiteral("生产单号，要填写生产计划单号，这样才会自动完成当前投产记录！"), this);
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: red;"));
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *root = new QVBoxLayout(this);
    root->addLayout(form);
    root->addWidget(hint);
    root->addLayout(buttons);
    // The dialog closes only when confirm stored the launch; otherwise it stays open with the
    // user's entries.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        if (confirm())
            accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The plans without any launch yet; another number may be typed.
    auto plans = LaunchStore(dmData->db()).plansWithoutLaunch();
    if (plans)
        cbbJHcode->addItems(*plans);
    else
        ShowMsg(kMsgOpenFailed, MsgError, plans.error().detail);
    switch (mode) {
    case LaunchProduct:
        // addItems made the first plan number the edit text of the editable combo; a product
        // launch starts with no plan number.
        cbbJHcode->setEditText(QString());
        break;
    case LaunchPlanLine:
        // A plan line brings its plan number and its remaining quantity (F_amount of
        // tempJHproduct) as the proposed launch quantity.
        cbbJHcode->setEditText(field(source, "F_JHcode").toString());
        rceAmount->setValue(field(source, "F_amount").toDouble());
        break;
    case ChangeLaunch:
        // A stored launch without a valid date is shown with today's date.
        dtpTCdate->setDate(toDate(field(source, "F_TCdate")).isValid() ? toDate(field(source, "F_TCdate")) : today());
        cbbJHcode->setEditText(field(source, "F_JHcode").toString());
        rceAmount->setValue(field(source, "F_TCamount").toDouble());
        memo1->setPlainText(field(source, "F_memo1").toString());
        break;
    }
}

// Validates, then writes through LaunchStore and keeps the stored F_ID in m_storedId; returns
// false, after telling the user, on any refusal or failure.
bool TfrmProductTCedit::confirm()
{
    QString refused;
    if (NumberBox::firstRefusal({rceAmount}, &refused)) {
        ShowMsg(refused, MsgWarning);
        return false;
    }
    LaunchStore store(dmData->db());
    // Only the entry fields are set here; the id and the product fields follow by mode.
    Launch l;
    l.planCode = cbbJHcode->currentText().trimmed();
    l.date = dtpTCdate->date();
    l.amount = rceAmount->value();
    l.memo = memo1->toPlainText().trimmed();
    // A change writes only plan number, date, quantity and remarks; the product and its texts of
    // the stored launch stay as they are.
    if (m_mode == ChangeLaunch) {
        l.id = field(m_source, "F_ID").toLongLong();
        if (auto r = store.update(l); !r) {
            // An error without detail is a refusal shown as a warning; one with detail is shown as
            // an error with that detail.
            ShowMsg(r.error().message, r.error().detail.isEmpty() ? MsgWarning : MsgError, r.error().detail);
            return false;
        }
        m_storedId = l.id;
        return true;
    }
    // Only a product launch asks before launching a plan number again; a plan-line launch comes
    // from a line with quantity left, so it goes ahead without the question.
    if (m_mode == LaunchProduct && !l.planCode.isEmpty()) {
        auto launched = store.planLaunched(l.planCode);
        if (!launched) {
            ShowMsg(kMsgOpFailed, MsgError, launched.error().detail);
            return false;
        }
        if (*launched && ShowMsg(QStringLiteral("当前计划单，已经投产，是否再次投产？"), MsgQuestion) != MsgOk)
            return false;
    }
    // The product texts come from the chosen row, of Product or of tempJHproduct; add completes
    // them from the master only when the name is empty.
    l.productCode = field(m_source, "F_code").toString();
    l.name = field(m_source, "F_name").toString();
    l.type = field(m_source, "F_type").toString();
    l.spec = field(m_source, "F_spec").toString();
    l.unit = field(m_source, "F_unit").toString();
    auto id = store.add(l);
    if (!id) {
        ShowMsg(id.error().message, id.error().detail.isEmpty() ? MsgWarning : MsgError, id.error().detail);
        return false;
    }
    m_storedId = *id;
    return true;
}

// ---------------------------------------------------------------- TDLGproductJHXZ

TDLGproductJHXZ::TDLGproductJHXZ(QWidget *parent) : QDialog(parent ? parent : mainWindow())
{
    setObjectName(QStringLiteral("DLGproductJHXZ"));
    setWindowTitle(QStringLiteral("产成品选择"));
    resize(900, 520);
    tvTree = new QTreeWidget(this);
    tvTree->setObjectName(QStringLiteral("tvTree"));
    tvTree->setHeaderHidden(true);
    // Double-clicking a category reruns the search of the current page with that category.
    connect(tvTree, &QTreeWidget::itemDoubleClicked, this, [this] { search(); });

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    edtValue = new QLineEdit(this);
    edtValue->setObjectName(QStringLiteral("edtValue"));
    // Each keystroke reruns the search of the current page.
    connect(edtValue, &QLineEdit::textChanged, this, &TDLGproductJHXZ::search);
    auto *find = new QPushButton(QStringLiteral("查询"), this);
    connect(find, &QPushButton::clicked, this, &TDLGproductJHXZ::search);
    rbProducts = new QRadioButton(QStringLiteral("成品"), this);
    rbPlans = new QRadioButton(QStringLiteral("计划"), this);
    rbProducts->setChecked(true);
    // Switching the radio buttons switches the page, and setPlanPage resets the query types and
    // the text for it.
    connect(rbPlans, &QRadioButton::toggled, this, [this](bool on) { setPlanPage(on); });
    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("查询类型："), this));
    bar->addWidget(ComboBox1);
    bar->addWidget(new QLabel(QStringLiteral("查询内容："), this));
    bar->addWidget(edtValue, 1);
    bar->addWidget(find);
    bar->addSpacing(12);
    bar->addWidget(rbProducts);
    bar->addWidget(rbPlans);

    // Quantity and price columns use the system's display formats.
    const QString amount = systemOptions().AmountFormat;
    const QString price = systemOptions().PriceFormat;
    gridProducts = new DataGrid(this);
    gridProducts->setObjectName(QStringLiteral("DBGridEh1"));
    gridProducts->setRowSet(&products);
    gridProducts->setColumns({column("F_code", "货号", 90), column("F_name", "品名", 140), column("F_type", "类型", 120),
                              column("F_spec", "规格", 90), column("F_unit", "单位", 50),
                              column("F_price1", "参考单价一", 80, price), column("F_price2", "参考单价二", 80, price),
                              column("F_Memo1", "备注", 120)});
    gridPlans = new DataGrid(this);
    gridPlans->setObjectName(QStringLiteral("DBGridEh2"));
    gridPlans->setRowSet(&plans);
    gridPlans->setColumns({column("F_JHcode", "计划单号", 100), column("F_code", "货号", 90), column("F_name", "品名", 140),
                           column("F_type", "类型", 120), column("F_spec", "规格", 90), column("F_unit", "单位", 50),
                           column("F_JHamount", "计划数量", 80, amount), column("F_TCamount", "投产数量", 80, amount),
                           column("F_amount", "未投产数量", 80, amount)});
    // Both views pass their key presses to this dialog's eventFilter, so F2 works while a grid has
    // focus.
    for (DataGrid *g : {gridProducts, gridPlans}) {
        g->setReadOnly(true);
        showCategoryPathsReadably(g);
        g->view()->installEventFilter(this);
    }
    FormatGridColumns(gridProducts, 0, 1);
    connect(gridProducts, &DataGrid::doubleClicked, this, [this](int) { choose(); });
    m_pages = new QStackedWidget(this);
    m_pages->addWidget(gridProducts);
    m_pages->addWidget(gridPlans);

    // "选择" under the pages, and the floating "选择(F2)" over the focused row of each page.
    for (DataGrid *g : {gridProducts, gridPlans}) {
        // One RowButton per page, each following its own grid's current row; both call choose,
        // which acts on the visible page.
        auto *b = new RowButton(QStringLiteral("选择(F2)"), g);
        b->setObjectName(QStringLiteral("btnSelect"));
        connect(b, &QPushButton::clicked, this, &TDLGproductJHXZ::choose);
        (g == gridProducts ? btnSelectProduct : btnSelectPlan) = b;
    }
    lblCount = new QLabel(this);
    btnChoose = new QPushButton(QStringLiteral("选择"), this);
    btnChoose->setObjectName(QStringLiteral("btnChoose"));
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    connect(btnChoose, &QPushButton::clicked, this, &TDLGproductJHXZ::choose);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblCount, 1);
    buttons->addWidget(btnChoose);
    buttons->addWidget(btnClose);

    auto *right = new QWidget(this);
    auto *rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->addLayout(bar);
    rl->addWidget(m_pages, 1);
    rl->addLayout(buttons);
    auto *split = new QSplitter(this);
    split->addWidget(tvTree);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    split->setSizes({200, 700});
    auto *root = new QVBoxLayout(this);
    root->addWidget(split);
    // Key presses that reach the dialog itself also go through eventFilter.
    installEventFilter(this);

    // The tree's top item is the root of the product categories; making it current lets search
    // run, since search does nothing without a current item.
    FillCategoryTree(tvTree, QStringLiteral("产成品类型"), kProductTypeFlag);
    if (QTreeWidgetItem *top = tvTree->topLevelItem(0)) {
        top->setExpanded(true);
        tvTree->setCurrentItem(top);
    }
    // Opens the product page and runs its first search.
    setPlanPage(false);
}

// Run before the dialog is shown: rebuilds the remaining plan lines and empties tempCode, so the
// plan page shows current quantities and the product page lists every product again; false after a
// failure, which the user has been told.
bool TDLGproductJHXZ::prepare()
{
    LaunchStore store(dmData->db());
    if (auto r = store.rebuildRemainingPlanLines(); !r) {
        ShowMsg(kMsgOpFailed, MsgError, r.error().detail);
        return false;
    }
    if (auto r = dmData->db().exec(QStringLiteral("DELETE FROM tempCode")); !r) {
        ShowMsg(kMsgOpFailed, MsgError, r.error().detail);
        return false;
    }
    // The product page is reopened, because the constructor's search ran before tempCode was
    // emptied.
    setPlanPage(false);
    return true;
}

bool TDLGproductJHXZ::planPage() const
{
    return m_pages->currentIndex() == 1;
}

void TDLGproductJHXZ::setPlanPage(bool on)
{
    {
        // Blocked so that neither the toggled radio button nor clearing the text triggers its own
        // search; one search runs after the block.
        const QSignalBlocker b1(rbPlans), b2(rbProducts), b3(edtValue);
        rbPlans->setChecked(on);
        rbProducts->setChecked(!on);
        m_pages->setCurrentIndex(on ? 1 : 0);
        ComboBox1->clear();
        // The item order is the query type index: plan page 0 plan number, 1 code, 2 name, 3 spec
        // as openRemainingPlanLines expects; product page 0 code, 1 name, 2 spec.
        if (on)
            ComboBox1->addItems({QStringLiteral("计划单号"), QStringLiteral("货号"), QStringLiteral("品名"), QStringLiteral("规格")});
        else
            ComboBox1->addItems({QStringLiteral("货号"), QStringLiteral("品名"), QStringLiteral("规格")});
        edtValue->clear();
    }
    search();
}

QString TDLGproductJHXZ::selectedPath() const
{
    // No current item or the root gives an empty path, which searches every category.
    if (!tvTree->currentItem() || isRootNode(tvTree->currentItem()))
        return QString();
    return nodeData(tvTree->currentItem()).path;
}

void TDLGproductJHXZ::search()
{
    // Until the tree has a current item, neither page is opened.
    if (!tvTree->currentItem())
        return;
    Database &db = dmData->db();
    const QString text = edtValue->text().trimmed();
    // The target is chosen before the open so the count below names the page that was searched.
    RowSet &target = planPage() ? plans : products;
    Result<void> r;
    if (planPage()) {
        r = LaunchStore(db).openRemainingPlanLines(ComboBox1->currentIndex(), text, selectedPath(), plans);
    } else {
        // Products already launched from this chooser are left out (tempCode).
        SqlStatement s(QStringLiteral("SELECT p.* FROM Product p") + tempCodeJoin(QStringLiteral("p.F_code")) + QStringLiteral(" WHERE ")
                       + kNotOnTarget);
        // Indexed by the product page's combo: 0 code, 1 name, 2 spec, each matched anywhere in
        // the text.
        static const char *columns[] = {"p.F_code", "p.F_name", "p.F_spec"};
        if (const int type = ComboBox1->currentIndex(); !text.isEmpty() && type >= 0 && type < 3)
            s.add(QStringLiteral(" AND ") + db.likeClause(QString::fromLatin1(columns[type])),
                  {Database::likePattern(text, Database::Match::Contains)});
        if (const SqlStatement c = categoryFilter(db, QStringLiteral("p.F_type"), selectedPath()); !c.isEmpty())
            s.add(QStringLiteral(" AND ")).add(c);
        s.add(QStringLiteral(" ORDER BY p.F_code"));
        r = products.open(db, s.sql, s.params);
    }
    if (!r)
        ShowMsg(kMsgOpenFailed, MsgError, r.error().detail);
    // The count is of the current page's rows, also after a failed open.
    lblCount->setText(QStringLiteral("当前货品数量： %1 个").arg(target.count()));
}

// Opens the editor on the current row of the visible page, in the mode of that page; nothing
// happens without a current row.
void TDLGproductJHXZ::choose()
{
    RowSet &set = planPage() ? plans : products;
    if (set.isEmpty() || set.current() < 0)
        return;
    const int mode = planPage() ? TfrmProductTCedit::LaunchPlanLine : TfrmProductTCedit::LaunchProduct;
    TfrmProductTCedit editor(TfrmProductTCedit::Mode(mode), set.rowMap(set.current()), this);
    if (prompts().execDialog(editor) == QDialog::Accepted)
        launched(mode);
}

// After an accepted editor, takes the launched row off the chooser's page and searches again.
void TDLGproductJHXZ::launched(int mode)
{
    RowSet &set = mode == TfrmProductTCedit::LaunchPlanLine ? plans : products;
    if (set.current() < 0)
        return;
    // Both writes touch only the connection's work tables, never ProductTC; the plan delete
    // removes every tempJHproduct row of that plan and product, whatever their texts.
    if (mode == TfrmProductTCedit::LaunchProduct) {
        // The product drops out of the product page; a failure here only leaves it listed.
        (void)dmData->db().exec(QStringLiteral("INSERT INTO tempCode (F_code) VALUES (?)"), {set.text(set.current(), QStringLiteral("F_code"))});
    } else {
        // The launched plan line leaves the page; the others keep their quantities until the next opening.
        (void)dmData->db().exec(QStringLiteral("DELETE FROM tempJHproduct WHERE F_JHcode = ? AND F_code = ?"),
                          {set.text(set.current(), QStringLiteral("F_JHcode")), set.text(set.current(), QStringLiteral("F_code"))});
    }
    search();
}

bool TDLGproductJHXZ::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // F2 is consumed here whether or not the button is shown, so it never reaches the focused
        // widget.
        if (k->key() == Qt::Key_F2) {
            // F2 presses the floating button, and only while it is shown.
            if (RowButton *b = selectButton(); b->shown())
                b->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The dialog is built, prepared and run modally; it is not shown when preparing the work tables
// fails.
void TDLGproductJHXZ::run(QWidget *parent)
{
    TDLGproductJHXZ dialog(parent);
    if (!dialog.prepare())
        return;
    prompts().execDialog(dialog);
}

// ---------------------------------------------------------------- TfrmProductTCgl

TfrmProductTCgl::TfrmProductTCgl(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmProductTCgl"));
    setWindowTitle(QStringLiteral("产品投产管理"));
    resize(980, 560);
    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tbNew = addToolButton(bar, QStringLiteral("tbNew"), QStringLiteral("新增"));
    tbEdit = addToolButton(bar, QStringLiteral("tbEdit"), QStringLiteral("修改"));
    tbDel = addToolButton(bar, QStringLiteral("tbDel"), QStringLiteral("删除"));
    bar->addSeparator();
    tbFirst = addToolButton(bar, QStringLiteral("tbFirst"), QStringLiteral("首项"));
    tbPrior = addToolButton(bar, QStringLiteral("tbPrior"), QStringLiteral("前项"));
    tbNext = addToolButton(bar, QStringLiteral("tbNext"), QStringLiteral("后项"));
    tbLast = addToolButton(bar, QStringLiteral("tbLast"), QStringLiteral("末项"));
    bar->addSeparator();
    tbPause = addToolButton(bar, QStringLiteral("tbPause"), QStringLiteral("暂停"));
    tbFinish = addToolButton(bar, QStringLiteral("tbFinish"), QStringLiteral("完工"));
    tbRun = addToolButton(bar, QStringLiteral("tbRun"), QStringLiteral("执行"));
    bar->addSeparator();
    tbPrint = addToolButton(bar, QStringLiteral("tbPrint"), QStringLiteral("打印"));
    tbSet = addToolButton(bar, QStringLiteral("tbSet"), QStringLiteral("设置"));
    tbExport = addToolButton(bar, QStringLiteral("tbExport"), QStringLiteral("导出"));
    bar->addSeparator();
    tbExit = addToolButton(bar, QStringLiteral("tbExit"), QStringLiteral("退出"));
    connect(tbNew, &QToolButton::clicked, this, &TfrmProductTCgl::newLaunch);
    connect(tbEdit, &QToolButton::clicked, this, &TfrmProductTCgl::editLaunch);
    connect(tbDel, &QToolButton::clicked, this, &TfrmProductTCgl::deleteLaunch);
    // The three state buttons all go through setState, which asks, writes and reports.
    connect(tbRun, &QToolButton::clicked, this, [this] { setState(LaunchExecuting); });
    connect(tbPause, &QToolButton::clicked, this, [this] { setState(LaunchPaused); });
    connect(tbFinish, &QToolButton::clicked, this, [this] { setState(LaunchFinished); });
    connect(tbPrint, &QToolButton::clicked, this, &TfrmProductTCgl::print);
    connect(tbSet, &QToolButton::clicked, this, &TfrmProductTCgl::design);
    connect(tbExport, &QToolButton::clicked, this, &TfrmProductTCgl::exportList);
    connect(tbExit, &QToolButton::clicked, this, &QWidget::close);

    auto *filters = new QHBoxLayout;
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems({QStringLiteral("生产单号"), QStringLiteral("货号"), QStringLiteral("品名"), QStringLiteral("类型"),
                         QStringLiteral("规格"), QStringLiteral("备注")});
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // The date boxes start unticked, from the first of this month to today; an unticked box adds
    // no date condition.
    dtpFromDate = new CheckedDateEdit(QDate(today().year(), today().month(), 1), false, this);
    dtpFromDate->setObjectName(QStringLiteral("dtpFromDate"));
    dtpToDate = new CheckedDateEdit(today(), false, this);
    dtpToDate->setObjectName(QStringLiteral("dtpToDate"));
    auto *find = new QPushButton(QStringLiteral("查询"), this);
    filters->addWidget(new QLabel(QStringLiteral("查询类型："), this));
    filters->addWidget(ComboBox1);
    filters->addWidget(new QLabel(QStringLiteral("查询内容："), this));
    filters->addWidget(Edit1, 1);
    filters->addWidget(new QLabel(QStringLiteral("投产日期：自"), this));
    filters->addWidget(dtpFromDate);
    filters->addWidget(new QLabel(QStringLiteral("至"), this));
    filters->addWidget(dtpToDate);
    filters->addWidget(find);
    connect(find, &QPushButton::clicked, this, &TfrmProductTCgl::search);
    // Typing, ticking or changing either date, and picking a state each reopen the list at once.
    connect(Edit1, &QLineEdit::textChanged, this, &TfrmProductTCgl::search);
    connect(dtpFromDate, &CheckedDateEdit::changed, this, &TfrmProductTCgl::search);
    connect(dtpToDate, &CheckedDateEdit::changed, this, &TfrmProductTCgl::search);

    auto *states = new QWidget(this);
    auto *sl = new QVBoxLayout(states);
    RadioGroup1 = new QButtonGroup(this);
    const QStringList stateTexts = {QStringLiteral("全部"), QStringLiteral("待定"), QStringLiteral("执行"), QStringLiteral("暂停"),
                                    QStringLiteral("完工")};
    // Button ids 0..4 follow the texts; filter subtracts 1, so 全部 gives -1 (every state) and the
    // rest match LaunchState 0..3.
    for (int i = 0; i < stateTexts.size(); ++i) {
        auto *b = new QRadioButton(stateTexts[i], states);
        RadioGroup1->addButton(b, i);
        sl->addWidget(b);
    }
    sl->addStretch(1);
    RadioGroup1->button(0)->setChecked(true);
    connect(RadioGroup1, &QButtonGroup::idClicked, this, &TfrmProductTCgl::search);

    // Several rows may be selected, but every action works on the current row only.
    grid = new DataGrid(this);
    grid->setObjectName(QStringLiteral("DBGridEh1"));
    grid->setRowSet(&rows);
    grid->setReadOnly(true);
    grid->setMultiSelect(true);
    const QString amount = systemOptions().AmountFormat;
    grid->setColumns({column("F_JHcode", "生产单号", 100), column("F_code", "货号", 90), column("F_name", "品名", 130),
                      column("F_type", "类型", 110), column("F_spec", "规格", 90), column("F_unit", "单位", 50),
                      column("F_TCdate", "投产日期", 90), column("F_TCamount", "投产数量", 80, amount),
                      column("F_WGamount", "完成数量", 80, amount), column("F_TCflag", "状态", 50), column("F_memo1", "备注", 150)});
    // The state column shows launchStateText instead of the stored number.
    grid->setFieldDisplay(QStringLiteral("F_TCflag"), [](const QVariant &v) { return launchStateText(v.toInt()); });
    showCategoryPathsReadably(grid);
    // Paused launches draw red on the button face; finished ones use the same style with blue
    // text; the others keep the default.
    grid->setCellStyle([this](int row, int) {
        const int state = rows.value(row, QStringLiteral("F_TCflag")).toInt();
        if (state == LaunchPaused)
            return CellStyle::redOnButtonFace();
        if (state == LaunchFinished) {
            CellStyle s = CellStyle::redOnButtonFace();
            s.text = QColor(Qt::blue);
            return s;
        }
        return CellStyle();
    });
    connect(grid, &DataGrid::doubleClicked, this, [this](int) { editLaunch(); });
    // The state buttons follow the current row and each reopened row set.
    connect(grid, &DataGrid::currentRowChanged, this, &TfrmProductTCgl::updateStateButtons);
    connect(&rows, &RowSet::reset, this, &TfrmProductTCgl::updateStateButtons);
    InstallTitleSort(grid, SortGroup::A);
    GridMenu menu = InstallGridMenu(grid, QStringLiteral("producttcgl"));
    QAction *first = menu.menu->actions().value(0);
    // Each menu entry clicks its tool button, and a disabled button ignores the click, so the
    // entries follow the buttons' enabled state; they go before the grid menu's own first entry.
    auto item = [&](const QString &text, QToolButton *button) {
        QAction *a = new QAction(text, menu.menu);
        connect(a, &QAction::triggered, button, &QToolButton::click);
        menu.menu->insertAction(first, a);
    };
    item(QStringLiteral("新增"), tbNew);
    item(QStringLiteral("修改"), tbEdit);
    item(QStringLiteral("删除"), tbDel);
    item(QStringLiteral("执行"), tbRun);
    item(QStringLiteral("暂停"), tbPause);
    item(QStringLiteral("完工"), tbFinish);
    item(QStringLiteral("导出"), tbExport);
    menu.menu->insertSeparator(first);

    auto *split = new QSplitter(this);
    split->addWidget(states);
    split->addWidget(grid);
    split->setStretchFactor(1, 1);
    split->setSizes({90, 880});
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

    // The navigator drives the first, prior, next and last buttons; ListWindowKeys binds the
    // paging and editing keys to the same tool buttons.
    m_nav = new ListNavigator(tbFirst, tbPrior, tbNext, tbLast, this);
    m_nav->setRowSet(&rows);
    m_keys = new ListWindowKeys(this);
    m_keys->bind(QKeySequence(Qt::CTRL | Qt::Key_A), tbNew);
    m_keys->bind(QKeySequence(Qt::CTRL | Qt::Key_E), tbEdit);
    m_keys->bind(QKeySequence(Qt::Key_Escape), tbExit);
    m_keys->bind(QKeySequence(Qt::Key_PageUp), tbPrior);
    m_keys->bind(QKeySequence(Qt::Key_PageDown), tbNext);
    m_keys->bind(QKeySequence(Qt::Key_Home), tbFirst);
    m_keys->bind(QKeySequence(Qt::Key_End), tbLast);
    m_keys->bindEnter(Edit1, [this] { search(); });

    // The saved layout is loaded before formatting and before the first search opens the rows.
    LoadGridLayout(grid, kListGrid);
    FormatGridColumns(grid, 3, 0);
    search();
}

LaunchFilter TfrmProductTCgl::filter() const
{
    LaunchFilter f;
    f.from = dtpFromDate->checkedDate();
    f.to = dtpToDate->checkedDate();
    f.queryType = ComboBox1->currentIndex();
    f.text = Edit1->text();
    // Radio id 0 (全部) gives state -1; ids 1..4 give 0..3.
    f.state = RadioGroup1->checkedId() - 1;
    return f;
}

void TfrmProductTCgl::search()
{
    if (auto r = LaunchStore(dmData->db()).openList(filter(), rows); !r)
        ShowMsg(kMsgOpenFailed, MsgError, r.error().detail);
    lblCount->setText(QStringLiteral("记录数：%1").arg(rows.count()));
    m_nav->enableAll();
    updateStateButtons();
}

void TfrmProductTCgl::updateStateButtons()
{
    // Allowed moves: pause only an executing launch, finish an executing or paused one, run any
    // launch not executing; e.g. a finished launch (3) can only be run again.
    const bool any = !rows.isEmpty() && rows.current() >= 0;
    const int state = any ? rows.value(QStringLiteral("F_TCflag")).toInt() : -1;
    tbPause->setEnabled(any && state == LaunchExecuting);
    tbFinish->setEnabled(any && (state == LaunchExecuting || state == LaunchPaused));
    tbRun->setEnabled(any && state != LaunchExecuting);
}

void TfrmProductTCgl::newLaunch()
{
    TDLGproductJHXZ::run(this);
    // What the chooser launched is listed at once.
    const qint64 id = rows.isEmpty() || rows.current() < 0 ? 0 : rows.value(QStringLiteral("F_ID")).toLongLong();
    // The F_ID read before the search is that of the row current before the chooser ran; locate
    // moves back to it in the reopened list, and a list that was empty keeps the search's
    // position.
    search();
    if (id)
        rows.locate(QStringLiteral("F_ID"), id);
}

void TfrmProductTCgl::editLaunch()
{
    if (rows.isEmpty() || rows.current() < 0) {
        ShowMsg(QStringLiteral("此表为空，没有记录需要修改！"), MsgError);
        return;
    }
    // The F_ID is taken before the dialog, because search replaces the rows; locate then finds the
    // changed launch again.
    const qint64 id = rows.value(QStringLiteral("F_ID")).toLongLong();
    TfrmProductTCedit editor(TfrmProductTCedit::ChangeLaunch, rows.rowMap(rows.current()), this);
    if (prompts().execDialog(editor) != QDialog::Accepted)
        return;
    search();
    rows.locate(QStringLiteral("F_ID"), id);
}

void TfrmProductTCgl::deleteLaunch()
{
    if (rows.isEmpty() || rows.current() < 0)
        return;
    // The question names the launch by name and by date as yyyy-MM-dd.
    const QString question = QStringLiteral("真的要删除当前品名为：“%1”,投产日期为“%2”的资料吗？")
                                 .arg(rows.text(QStringLiteral("F_name")),
                                      toDate(rows.value(QStringLiteral("F_TCdate"))).toString(QStringLiteral("yyyy-MM-dd")));
    // Only an OK answer deletes; the removal is by F_ID, so other rows with the same name and date
    // are unaffected.
    if (ShowMsg(question, MsgQuestion, MsgCaption{QStringLiteral("系统提示")}) != MsgOk)
        return;
    if (auto r = LaunchStore(dmData->db()).remove(rows.value(QStringLiteral("F_ID")).toLongLong()); !r) {
        ShowMsg(r.error().message, MsgError, r.error().detail);
        return;
    }
    search();
}

void TfrmProductTCgl::setState(int state)
{
    if (rows.isEmpty() || rows.current() < 0)
        return;
    // Indexed by LaunchState; index 0 (待定) is never used, since only the three buttons call
    // setState, with 1..3.
    static const QString questions[] = {QString(), QStringLiteral("真的要执行当前产品记录吗？"), QStringLiteral("真的要暂停当前产品记录的执行吗？"),
                                        QStringLiteral("真的要完工产品记录的执行吗？")};
    static const QString done[] = {QString(), QStringLiteral("产品记录执行成功！"), QStringLiteral("暂停执行当前产品记录成功！"),
                                   QStringLiteral("当前产品记录执行完工成功！")};
    // Cancelling the question leaves the state and the list untouched.
    if (ShowMsg(questions[state], MsgQuestion) != MsgOk)
        return;
    const qint64 id = rows.value(QStringLiteral("F_ID")).toLongLong();
    auto r = LaunchStore(dmData->db()).setState(id, state);
    // The list is reopened and the same launch located before any message, so the grid shows what
    // is stored whether or not the write succeeded.
    search();
    rows.locate(QStringLiteral("F_ID"), id);
    updateStateButtons();
    // A failure is told as a failure, not followed by the success box.
    if (!r) {
        ShowMsg(kMsgOpFailed, MsgError, r.error().detail);
        return;
    }
    ShowMsg(done[state], MsgInfo);
}

void TfrmProductTCgl::print()
{
    // Both the printed and the designed report resolve the variable memoDate to the caption of the
    // ticked date range; every other name gives an invalid QVariant.
    const QString range = DateRangeCaption(*dtpFromDate, *dtpToDate);
    PrintListReport(QStringLiteral("frProductTCgl"), rows, reportColumnsOf(*grid), [range](const QString &name) -> QVariant {
        if (name.compare(QLatin1String("memoDate"), Qt::CaseInsensitive) == 0)
            return range;
        return {};
    });
}

void TfrmProductTCgl::design()
{
    const QString range = DateRangeCaption(*dtpFromDate, *dtpToDate);
    DesignListReport(QStringLiteral("frProductTCgl"), rows, reportColumnsOf(*grid), [range](const QString &name) -> QVariant {
        if (name.compare(QLatin1String("memoDate"), Qt::CaseInsensitive) == 0)
            return range;
        return {};
    });
}

void TfrmProductTCgl::exportList()
{
    ExportGrid(grid, QStringLiteral("货品投产统计列表"), 1);
}

TfrmProductTCgl *showLaunchList()
{
    // The list opens as a child form, and SetFormPlacement positions it with placement 1, as
    // command 205's dialog is placed.
    auto *w = ShowChildForm<TfrmProductTCgl>();
    SetFormPlacement(w, 1);
    return w;
}

} // namespace tarvik::production
