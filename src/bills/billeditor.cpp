#include "bills/billeditor.h"

#include "data/dmdata.h"
#include "data/forms.h"
#include "data/grid/datagrid.h"
#include "data/grid/gridservices.h"
#include "data/prompts.h"
#include "data/schema.h"
#include "data/session.h"
#include "data/widgets/dateedit.h"
#include "master/categorytree.h"
#include "master/partnerui.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvik::bills {

namespace {

QLineEdit *lockedEdit(QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    QPalette p = e->palette();
    p.setColor(QPalette::Base, kReadOnlyShade);
    e->setPalette(p);
    return e;
}

QComboBox *codeListBox(QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

// The property holding a box's typing limit, the length of its column.
const char kTypingLimit[] = "typingLimit";

void limitTo(QLineEdit *edit, const QString &column)
{
    if (const TableDef *t = findTable(QStringLiteral("DepotM")))
        if (const ColumnDef *c = t->column(column); c && c->length > 0) {
            edit->setMaxLength(c->length);
            edit->setProperty(kTypingLimit, c->length);
        }
}

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

} // namespace

BillEditor::BillEditor(const BillKind &kind, QWidget *parent)
    : QWidget(parent), m_kind(kind), m_store(*dmData, kind)
{
    setObjectName(kind.screenClass);
    setWindowTitle(kind.caption);
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(14);
    setFont(f);
    buildActions();
    buildUi();
    setupGrid();
    connect(&m_lines, &RowSet::valueChanged, this, &BillEditor::onLineValueChanged);
    connect(&m_lines, &RowSet::reset, this, [this] {
        m_typingRow = -1;
        refreshStock();
    });
    connect(&m_lines, &RowSet::rowRemoved, this, [this](int row) {
        if (row == m_typingRow)
            m_typingRow = -1;
        else if (row < m_typingRow)
            --m_typingRow;
    });
    connect(&m_lines, &RowSet::rowInserted, this, [this](int row) {
        if (m_typingRow >= row)
            ++m_typingRow;
    });
    qApp->installEventFilter(this);
    resize(initialWidth(), 533);
    applyState();
}

BillEditor::~BillEditor()
{
    qApp->removeEventFilter(this);
}

int BillEditor::initialWidth() const
{
    // Wide enough that the line grid shows its columns without scrolling (a raw material bill's
    // designed columns take about 1,100 pixels, which a 1366-pixel-wide screen holds), as far as the
    // main window's work area, or the screen, has room; never narrower than the designed 752.
    const QTableView *view = m_grid->view();
    int want = 2 * view->frameWidth() + view->verticalScrollBar()->sizeHint().width() + 8;
    for (int c : m_grid->shownColumns())
        want += m_grid->column(c).width;
    int room = 0;
    if (QMdiArea *area = childHost())
        room = area->viewport()->width() - 16; // the sub-window's frame
    else if (const QScreen *s = screen())
        room = s->availableGeometry().width() - 16;
    return std::clamp(want, 752, std::max(752, room));
}

void BillEditor::keepBrowseTextsReadable(QWidget *band)
{
    // Outside entry the band is disabled, yet what its fields and captions show is there to be read:
    // their disabled texts keep the colours of enabled ones (the read-only fields keep their shade, the
    // others the style's disabled ground); buttons still look disabled.
    QPalette p = band->palette();
    for (const auto role : {QPalette::WindowText, QPalette::Text})
        p.setColor(QPalette::Disabled, role, p.color(QPalette::Active, role));
    band->setPalette(p);
}

void BillEditor::buildActions()
{
    auto add = [this](const char *name, const QString &text, QStyle::StandardPixmap icon) {
        auto *a = new QAction(style()->standardIcon(icon), text, this);
        a->setObjectName(QString::fromLatin1(name));
        m_actions.insert(QString::fromLatin1(name), a);
        return a;
    };
    connect(add("tbNew", QStringLiteral("新增"), QStyle::SP_FileIcon), &QAction::triggered, this, &BillEditor::tbNewClick);
    connect(add("tbEdit", QStringLiteral("修改"), QStyle::SP_FileDialogDetailedView), &QAction::triggered, this,
            &BillEditor::tbEditClick);
    connect(add("tbDel", QStringLiteral("删除"), QStyle::SP_TrashIcon), &QAction::triggered, this, &BillEditor::tbDelClick);
    connect(add("tbFirst", QStringLiteral("首项"), QStyle::SP_MediaSkipBackward), &QAction::triggered, this,
            &BillEditor::tbFirstClick);
    connect(add("tbPrior", QStringLiteral("前项"), QStyle::SP_MediaSeekBackward), &QAction::triggered, this,
            &BillEditor::tbPriorClick);
    connect(add("tbNext", QStringLiteral("后项"), QStyle::SP_MediaSeekForward), &QAction::triggered, this,
            &BillEditor::tbNextClick);
    connect(add("tbLast", QStringLiteral("末项"), QStyle::SP_MediaSkipForward), &QAction::triggered, this,
            &BillEditor::tbLastClick);
    connect(add("tbSave", QStringLiteral("保存"), QStyle::SP_DialogSaveButton), &QAction::triggered, this,
            &BillEditor::tbSaveClick);
    connect(add("tbCancel", QStringLiteral("取消"), QStyle::SP_DialogCancelButton), &QAction::triggered, this,
            &BillEditor::tbCancelClick);
    connect(add("tbCheck", QStringLiteral("审核"), QStyle::SP_DialogApplyButton), &QAction::triggered, this,
            &BillEditor::tbCheckClick);
    connect(add("tbFcheck", QStringLiteral("反审"), QStyle::SP_BrowserReload), &QAction::triggered, this,
            &BillEditor::tbFcheckClick);
    connect(add("tbPrint", QStringLiteral("打印"), QStyle::SP_FileDialogContentsView), &QAction::triggered, this,
            [this] { printBill(loginContext().seesPrices() ? 0 : 2); });
    connect(add("tbSet", QStringLiteral("设置"), QStyle::SP_FileDialogInfoView), &QAction::triggered, this,
            [this] { designBill(loginContext().seesPrices() ? 0 : 2); });
    connect(add("tbExit", QStringLiteral("退出"), QStyle::SP_DialogCloseButton), &QAction::triggered, this,
            &BillEditor::tbExitClick);

    m_printMenu = new QMenu(this);
    m_setMenu = new QMenu(this);
    for (int i = 0; i < 3; ++i) {
        QAction *p = m_printMenu->addAction(m_kind.printMenuText(i));
        p->setObjectName(QStringLiteral("nPrint%1").arg(i + 1));
        connect(p, &QAction::triggered, this, [this, i] { printBill(i); });
        m_printItems << p;
        QAction *s = m_setMenu->addAction(m_kind.designMenuText(i));
        s->setObjectName(QStringLiteral("nSet%1").arg(i + 1));
        connect(s, &QAction::triggered, this, [this, i] { designBill(i); });
        m_setItems << s;
    }
    m_actions.value(QStringLiteral("tbPrint"))->setMenu(m_printMenu);
    m_actions.value(QStringLiteral("tbSet"))->setMenu(m_setMenu);

    // Grid actions: the entry-state pop-up menu and their keys (which do nothing outside entry).
    auto grid = [this](const char *name, const QString &text, const QString &key) {
        auto *a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(QKeySequence(key));
        a->setShortcutVisibleInContextMenu(true);
        a->setShortcutContext(Qt::WidgetShortcut); // the keys are taken by the editor's key handler
        m_actions.insert(QString::fromLatin1(name), a);
        return a;
    };
    connect(grid("actAdd", QStringLiteral("增行"), QStringLiteral("F9")), &QAction::triggered, this,
            &BillEditor::actAddExecute);
    connect(grid("actDel", QStringLiteral("删行"), QStringLiteral("F10")), &QAction::triggered, this,
            &BillEditor::actDelExecute);
    connect(grid("actDisp", QStringLiteral("显示字段列表"), QStringLiteral("F11")), &QAction::triggered, this,
            &BillEditor::actDispExecute);
    connect(grid("actSave", QStringLiteral("保存当前设置"), QStringLiteral("F12")), &QAction::triggered, this,
            &BillEditor::actSaveExecute);
    m_gridMenu = new QMenu(this);
    for (const char *n : {"actAdd", "actDel", "actDisp", "actSave"})
        m_gridMenu->addAction(m_actions.value(QString::fromLatin1(n)));
}

QAction *BillEditor::action(const QString &name) const
{
    if (QAction *a = m_actions.value(name))
        return a;
    for (QAction *a : m_printItems + m_setItems)
        if (a->objectName() == name)
            return a;
    return nullptr;
}

void BillEditor::buildUi()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(2);

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolBar->setIconSize(QSize(20, 20));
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
    for (const char *n : {"tbPrint", "tbSet"})
        if (auto *b = qobject_cast<QToolButton *>(m_toolBar->widgetForAction(m_actions.value(QString::fromLatin1(n)))))
            b->setPopupMode(QToolButton::MenuButtonPopup);
    root->addWidget(m_toolBar);

    // Title band.
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto *pl = new QHBoxLayout(panel);
    pl->setContentsMargins(8, 2, 8, 2);
    m_title = new QLabel(m_kind.title, panel);
    QFont tf = font();
    tf.setPixelSize(19);
    tf.setBold(true);
    m_title->setFont(tf);
    pl->addWidget(m_title);
    pl->addStretch(1);
    pl->addWidget(new QLabel(QStringLiteral("日    期："), panel));
    m_dtpXzDate = new DateEdit(today(), panel);
    m_dtpXzDate->setObjectName(QStringLiteral("dtpXzDate"));
    connect(m_dtpXzDate, &QDateEdit::dateChanged, this, [this] {
        if (m_shown && !m_entry)
            loadDayList();
    });
    pl->addWidget(m_dtpXzDate);
    pl->addSpacing(24);
    m_status = new QLabel(QStringLiteral("未审核"), panel);
    m_status->setObjectName(QStringLiteral("Label22"));
    QFont sf = font();
    sf.setBold(true);
    m_status->setFont(sf);
    pl->addWidget(m_status);
    root->addWidget(panel);

    root->addWidget(buildHeaderBox());
    keepBrowseTextsReadable(m_groupBox);
    root->addWidget(buildBarcodeBand());

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    showCategoryPathsReadably(m_grid);
    // The fixed cells (titles and the footer row) are shaded; the lines and scroll bars keep the style's colours.
    for (QWidget *fixed : m_grid->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (fixed == static_cast<QWidget *>(m_grid->view()))
            continue;
        QPalette p = fixed->palette();
        p.setColor(QPalette::Button, kFixedCellShade);
        fixed->setPalette(p);
    }
    {
        QPalette p = m_grid->header()->palette();
        p.setColor(QPalette::Button, kFixedCellShade);
        m_grid->header()->setPalette(p);
    }
    root->addWidget(m_grid, 1);
    if (m_kind.marksShortStock())
        root->addWidget(buildLegend());
    root->addWidget(buildBottomBand());
    keepBrowseTextsReadable(m_pZD);
}

QWidget *BillEditor::headerBox() const
{
    return m_groupBox;
}

QWidget *BillEditor::buildHeaderBox()
{
    m_groupBox = new QGroupBox(this);
    m_groupBox->setObjectName(QStringLiteral("GroupBox1"));
    auto *g = new QGridLayout(m_groupBox);
    g->setContentsMargins(6, 4, 6, 4);
    g->setHorizontalSpacing(4);
    g->setVerticalSpacing(3);

    m_edtCode = lockedEdit(m_groupBox);
    m_edtCode->setObjectName(QStringLiteral("edtCode"));
    m_dtpMakeDate = new DateEdit(today(), m_groupBox);
    m_dtpMakeDate->setObjectName(QStringLiteral("dtpMakeDate"));
    m_cbbDepot = codeListBox(m_groupBox);
    m_cbbDepot->setObjectName(QStringLiteral("cbbDepot"));
    m_cbbEmpName = codeListBox(m_groupBox);
    m_cbbEmpName->setObjectName(QStringLiteral("cbbEmpName"));
    m_mem = new QPlainTextEdit(m_groupBox);
    m_mem->setObjectName(QStringLiteral("Mem"));
    m_mem->setTabChangesFocus(true);
    m_mem->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_mem->setFixedHeight(44);
    m_edtOldCode = new QLineEdit(m_groupBox);
    m_edtOldCode->setObjectName(m_kind.hasScCode() ? QStringLiteral("edtOLDcode") : QStringLiteral("edtOldCode"));
    limitTo(m_edtOldCode, QStringLiteral("F_OldCode"));
    m_button1 = new QPushButton(QStringLiteral("增行"), m_groupBox);
    m_button1->setObjectName(QStringLiteral("Button1"));
    m_button2 = new QPushButton(QStringLiteral("删行"), m_groupBox);
    m_button2->setObjectName(QStringLiteral("Button2"));
    connect(m_button1, &QPushButton::clicked, this, [this] {
        actAddExecute();
        // From the button straight on to typing the line (a new bill itself starts at its date).
        if (m_entry)
            m_grid->view()->setFocus();
    });
    connect(m_button2, &QPushButton::clicked, this, &BillEditor::actDelExecute);

    if (m_kind.hasType()) {
        m_cbbCLtype = codeListBox(m_groupBox);
        m_cbbCLtype->setObjectName(m_kind.productStore() ? QStringLiteral("cbbCPtype") : QStringLiteral("cbbCLtype"));
    }
    QWidget *clientField = nullptr;
    if (m_kind.hasClient()) {
        clientField = new QWidget(m_groupBox);
        auto *cl = new QHBoxLayout(clientField);
        cl->setContentsMargins(0, 0, 0, 0);
        cl->setSpacing(0);
        m_cbeClient = new QLineEdit(clientField);
        m_cbeClient->setObjectName(QStringLiteral("cbeClient"));
        limitTo(m_cbeClient, QStringLiteral("F_client"));
        m_cbeClientButton = new QToolButton(clientField);
        m_cbeClientButton->setObjectName(QStringLiteral("cbeClientButton"));
        m_cbeClientButton->setText(QStringLiteral("…"));
        m_cbeClientButton->setFocusPolicy(Qt::NoFocus);
        connect(m_cbeClientButton, &QToolButton::clicked, this, &BillEditor::cbeClientButtonClick);
        cl->addWidget(m_cbeClient, 1);
        cl->addWidget(m_cbeClientButton);
        // A partner's full name, such as "慈溪长河电线电缆有限公司", is read whole.
        m_cbeClient->setMinimumWidth(m_cbeClient->fontMetrics().horizontalAdvance(QString(13, QChar(0x56FD))) + 12);
    }
    if (m_kind.hasScCode()) {
        m_edtSCcode = new QLineEdit(m_groupBox);
        m_edtSCcode->setObjectName(QStringLiteral("edtSCcode"));
        limitTo(m_edtSCcode, QStringLiteral("F_SCcode"));
    }

    auto put = [g](int row, int col, QLabel *label, QWidget *field, int span = 1) {
        g->addWidget(label, row, col * 2);
        g->addWidget(field, row, col * 2 + 1, 1, span);
    };
    QWidget *buttons = new QWidget(m_groupBox);
    auto *bl = new QHBoxLayout(buttons);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->addWidget(m_button1);
    bl->addWidget(m_button2);

    QList<QWidget *> tabOrder;
    if (m_kind.group == BillGroup::Raw) {
        put(0, 0, caption(QStringLiteral("单据编号："), m_groupBox), m_edtCode);
        put(0, 1, caption(m_kind.makeDateCaption, m_groupBox), m_dtpMakeDate);
        put(0, 2, caption(m_kind.typeCaption, m_groupBox), m_cbbCLtype);
        put(1, 0, caption(m_kind.clientCaption, m_groupBox), clientField);
        put(1, 1, caption(QStringLiteral("部    门："), m_groupBox), m_cbbDepot);
        put(1, 2, caption(QStringLiteral("经 手 人："), m_groupBox), m_cbbEmpName);
        put(2, 0, caption(QStringLiteral("备    注："), m_groupBox), m_mem);
        put(2, 1, caption(QStringLiteral("生产单号："), m_groupBox), m_edtOldCode);
        g->addWidget(buttons, 2, 5);
        tabOrder = {m_dtpMakeDate, m_cbbCLtype, m_cbeClient, m_cbbDepot, m_cbbEmpName, m_edtOldCode, m_mem, m_button1, m_button2};
    } else {
        // Product store (finished goods and sales) and production bills share this form.
        put(0, 0, caption(QStringLiteral("单据编号："), m_groupBox), m_edtCode);
        put(0, 1, caption(m_kind.makeDateCaption, m_groupBox), m_dtpMakeDate);
        if (m_cbbCLtype)
            put(0, 2, caption(m_kind.typeCaption, m_groupBox), m_cbbCLtype);
        else
            put(0, 2, caption(QStringLiteral("经 手 人："), m_groupBox), m_cbbEmpName);
        put(1, 0, caption(QStringLiteral("部    门："), m_groupBox), m_cbbDepot);
        if (clientField)
            put(1, 1, caption(m_kind.clientCaption, m_groupBox), clientField);
        if (m_cbbCLtype)
            put(1, 2, caption(QStringLiteral("经 手 人："), m_groupBox), m_cbbEmpName);
        if (m_edtSCcode) {
            put(2, 0, caption(QStringLiteral("生产单号："), m_groupBox), m_edtSCcode);
            put(3, 0, caption(QStringLiteral("原始单号："), m_groupBox), m_edtOldCode);
        } else {
            put(2, 0, caption(QStringLiteral("生产单号："), m_groupBox), m_edtOldCode);
        }
        g->addWidget(caption(QStringLiteral("备    注："), m_groupBox), 2, 2);
        g->addWidget(m_mem, 2, 3, 2, 3);
        g->addWidget(buttons, 4, 1);
        tabOrder = {m_dtpMakeDate, m_cbbEmpName, m_cbbDepot, m_cbeClient, m_cbbCLtype, m_edtSCcode, m_edtOldCode, m_mem,
                    m_button1, m_button2};
    }
    tabOrder.removeAll(nullptr);
    for (int i = 0; i + 1 < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i], tabOrder[i + 1]);
    // The first field column (number, supplier or handler, remark) holds the longest texts.
    g->setColumnStretch(1, 3);
    g->setColumnStretch(3, 2);
    g->setColumnStretch(5, 2);
    return m_groupBox;
}

QWidget *BillEditor::buildBarcodeBand()
{
    m_pTM = new QWidget(this);
    m_pTM->setObjectName(QStringLiteral("pTM"));
    auto *l = new QHBoxLayout(m_pTM);
    l->setContentsMargins(8, 0, 8, 0);
    l->addWidget(new QLabel(QStringLiteral("条    码："), m_pTM));
    m_edtTM = new QLineEdit(m_pTM);
    m_edtTM->setObjectName(QStringLiteral("edtTM"));
    l->addWidget(m_edtTM, 2);
    l->addWidget(new QLabel(QStringLiteral("数    量："), m_pTM));
    m_rceAmount = new QDoubleSpinBox(m_pTM);
    m_rceAmount->setObjectName(QStringLiteral("rceAmount"));
    m_rceAmount->setDecimals(4);
    m_rceAmount->setRange(-1e9, 1e9);
    m_rceAmount->setValue(1);
    m_rceAmount->setFocusPolicy(Qt::ClickFocus);
    l->addWidget(m_rceAmount, 1);
    l->addStretch(2);
    m_pTM->setVisible(false);
    return m_pTM;
}

QWidget *BillEditor::buildLegend()
{
    m_legend = new QWidget(this);
    m_legend->setObjectName(QStringLiteral("pLegend"));
    auto *l = new QHBoxLayout(m_legend);
    l->setContentsMargins(4, 0, 4, 0);
    auto *icon = new QLabel(m_legend);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(20, 20));
    l->addWidget(icon);
    auto *text = new QLabel(QStringLiteral("数量显示成红色时，证明当前库存不足，完成此订单后，库存为负！"), m_legend);
    QFont f = font();
    f.setPixelSize(13);
    text->setFont(f);
    QPalette p = text->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    text->setPalette(p);
    l->addWidget(text);
    l->addStretch(1);
    m_legend->setFixedHeight(27);
    return m_legend;
}

QWidget *BillEditor::buildBottomBand()
{
    m_pZD = new QWidget(this);
    m_pZD->setObjectName(QStringLiteral("pZD"));
    auto *l = new QHBoxLayout(m_pZD);
    l->setContentsMargins(8, 2, 8, 4);
    if (m_kind.hasBarcode()) {
        m_sbTM = new QToolButton(m_pZD);
        m_sbTM->setObjectName(QStringLiteral("sbTM"));
        m_sbTM->setText(QStringLiteral("条码输入"));
        m_sbTM->setCheckable(true);
        connect(m_sbTM, &QToolButton::toggled, this, &BillEditor::onBarcodeToggled);
        l->addWidget(m_sbTM);
    }
    if (m_kind.importKind > 0) {
        m_sbExcel = new QPushButton(QStringLiteral("Excel导入"), m_pZD);
        m_sbExcel->setObjectName(QStringLiteral("sbExcel"));
        connect(m_sbExcel, &QPushButton::clicked, this, [] {
            ShowMsg(QStringLiteral("Excel导入功能尚未提供，请逐行录入或使用条码输入。"), MsgInfo);
        });
        l->addWidget(m_sbExcel);
    }
    l->addStretch(1);
    const QString colon = m_kind.productStore() ? QStringLiteral("：") : QString();
    l->addWidget(new QLabel(QStringLiteral("制 单 人") + colon, m_pZD));
    m_edtMaker = lockedEdit(m_pZD);
    m_edtMaker->setObjectName(QStringLiteral("edtMaker"));
    l->addWidget(m_edtMaker);
    l->addWidget(new QLabel(QStringLiteral("审 核 人") + colon, m_pZD));
    m_edtAuditer = lockedEdit(m_pZD);
    m_edtAuditer->setObjectName(QStringLiteral("edtAuditer"));
    l->addWidget(m_edtAuditer);
    l->addWidget(new QLabel(QStringLiteral("制单日期") + colon, m_pZD));
    m_edtDate = new QLineEdit(m_pZD);
    m_edtDate->setObjectName(QStringLiteral("edtDate"));
    m_edtDate->setInputMask(QString());
    m_edtDate->setMaxLength(10);
    m_edtDate->setPlaceholderText(QStringLiteral("yyyy-MM-dd"));
    l->addWidget(m_edtDate);
    return m_pZD;
}

void BillEditor::setDesignedColumns()
{
    const QString amount = QStringLiteral(",0.##;-,0.##");
    const QString price = QStringLiteral("￥,0.00##;-￥,0.00##");
    const QString money = QStringLiteral("￥,0.00;-￥,0.00");
    QVector<GridColumn> cols;
    auto col = [&](const char *field, const QString &title, int width) -> GridColumn & {
        cols.append(GridColumn(QString::fromLatin1(field), title, width));
        return cols.last();
    };
    const bool raw = !m_kind.productStore();
    GridColumn &code = col("F_GoodCode", raw ? QStringLiteral("原料编码") : QStringLiteral("货号"), 90);
    code.footerKind = FooterKind::Text;
    code.footerValue = QStringLiteral("合  计");
    col("F_GoodName", raw ? QStringLiteral("原料名称") : QStringLiteral("品名"), 130);
    col("F_Type", QStringLiteral("类型"), 110);
    col("F_Spec", QStringLiteral("规格"), 90);
    if (raw) {
        col("F_TMcode", QStringLiteral("条码"), 100);
        col("F_Address", QStringLiteral("产地"), 80);
    }
    col("F_Unit", QStringLiteral("单位"), 50);
    GridColumn &qty = col("F_Amount", QStringLiteral("数量"), 80);
    qty.displayFormat = amount;
    qty.footerKind = FooterKind::Sum;
    qty.footerFormat = QStringLiteral("0.##");
    col("F_Price", QStringLiteral("单价"), 90).displayFormat = price;
    GridColumn &total = col("F_TotalPrice", QStringLiteral("金额"), 100);
    total.displayFormat = money;
    total.footerKind = FooterKind::Sum;
    total.footerFormat = price;
    if (raw)
        for (const QString &c : customColumns())
            cols.append(GridColumn(c, c, 80));
    col("F_Mem", QStringLiteral("备注"), 150);
    m_grid->setColumns(cols);
}

void BillEditor::setupGrid()
{
    // The line set gets its fields before the layout is read (the layout skips fields it lacks).
    if (auto r = m_store.openLines(QString(), m_lines); !r)
        ShowMsg(kMsgOpenFailed, MsgError, r.error().detail);
    m_grid->setRowSet(&m_lines);
    setDesignedColumns();
    LoadGridLayout(m_grid, m_kind.gridName);
    FormatGridColumns(m_grid, 1, 1);
    if (!m_kind.productStore())
        ApplyCustomFieldCaptions(m_grid);
    m_grid->setReadOnly(true);
    m_grid->setCellStyle([this](int row, int column) -> CellStyle {
        if (m_kind.marksShortStock()) {
            const GridColumn &c = m_grid->column(column);
            if (c.field.compare(QLatin1String("F_Amount"), Qt::CaseInsensitive) == 0 && isShort(row)) {
                CellStyle s;
                s.text = QColor(Qt::red);
                return s;
            }
            return {};
        }
        // Inbound kinds: a line whose quantity, taken as the nearest whole number, is below 0.
        if (std::round(m_lines.value(row, QStringLiteral("F_Amount")).toDouble()) < 0)
            return CellStyle::redOnButtonFace();
        return {};
    });
    connect(m_grid, &DataGrid::enterPressed, this, &BillEditor::onEnterInGrid);
    connect(m_grid, &DataGrid::editButtonClicked, this, &BillEditor::onEditButton);
    connect(m_grid, &DataGrid::doubleClicked, this, [this](int) {
        if (QAction *edit = m_actions.value(QStringLiteral("tbEdit")); edit->isEnabled())
            tbEditClick();
    });
}

void BillEditor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    firstShow();
}

void BillEditor::firstShow()
{
    if (m_shown)
        return;
    m_shown = true;
    m_actions.value(QStringLiteral("tbFcheck"))->setVisible(loginContext().isSuper());
    if (m_sbTM)
        m_sbTM->setChecked(systemOptions().BarcodeInput);
    // Without the price right only the bill without unit price and amount is printed or designed.
    const bool prices = loginContext().seesPrices();
    for (int i = 0; i < 2; ++i) {
        m_printItems[i]->setVisible(prices);
        m_setItems[i]->setVisible(prices);
    }
    setEntry(false);
    loadDayList();
}

void BillEditor::closeEvent(QCloseEvent *event)
{
    // Closing during entry drops the bill being typed: only when the user says so.
    if (m_entry && ShowMsg(QStringLiteral("当前单据尚未保存，真的要放弃录入并关闭窗口吗？"), MsgQuestion) != MsgOk) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void BillEditor::setEntry(bool entry)
{
    m_entry = entry;
    if (!entry) {
        m_atBegin = m_atEnd = false;
        endLineEditing();
    }
    applyState();
}

void BillEditor::applyState()
{
    const LoginContext &who = loginContext();
    const bool browse = !m_entry;
    auto set = [this](const char *name, bool on) { m_actions.value(QString::fromLatin1(name))->setEnabled(on); };
    set("tbNew", browse && (who.New || who.isSuper()));
    set("tbEdit", browse && (who.Edit || who.isSuper()));
    set("tbDel", browse && (who.Del || who.isSuper()));
    set("tbCheck", browse && (who.Check || who.isSuper()));
    set("tbSet", browse && (who.Set || who.isSuper()));
    for (QAction *s : m_setItems)
        s->setEnabled(browse && (who.Set || who.isSuper()));
    set("tbFirst", browse && !m_atBegin);
    set("tbPrior", browse && !m_atBegin);
    set("tbNext", browse && !m_atEnd);
    set("tbLast", browse && !m_atEnd);
    set("tbPrint", browse);
    for (QAction *p : m_printItems)
        p->setEnabled(browse);
    set("tbExit", browse);
    set("tbFcheck", browse);
    set("tbSave", m_entry);
    set("tbCancel", m_entry);
    m_dtpXzDate->setEnabled(browse);
    m_groupBox->setEnabled(m_entry);
    m_pZD->setEnabled(m_entry || m_kind.productStore());
    m_grid->setPopupMenu(m_entry ? m_gridMenu : nullptr);
    m_pTM->setVisible(m_entry && m_sbTM && m_sbTM->isChecked());
}

QDate BillEditor::browseDate() const
{
    return m_dtpXzDate->date();
}

void BillEditor::setBrowseDate(const QDate &day)
{
    m_dtpXzDate->setDate(day);
}

void BillEditor::loadDayList()
{
    if (auto r = m_store.openDayList(browseDate(), m_dayList); !r) {
        ShowMsg(kMsgOpenFailed, MsgError, r.error().detail);
        m_dayList.close();
    }
    if (m_dayList.isEmpty()) {
        showBlankBill();
        return;
    }
    if (m_billToShow.trimmed().isEmpty() || !m_dayList.locate(QStringLiteral("F_Code"), m_billToShow))
        m_dayList.setCurrent(m_billToShow.trimmed().isEmpty() ? m_dayList.count() - 1 : 0);
    showCurrentBill();
}

void BillEditor::showBlankBill()
{
    m_currentNumber.clear();
    m_edtCode->clear();
    m_dtpMakeDate->setDate(today());
    for (QComboBox *box : {m_cbbEmpName, m_cbbCLtype, m_cbbDepot})
        if (box)
            box->setEditText(QString());
    m_mem->clear();
    for (QLineEdit *box : {m_edtOldCode, m_edtSCcode, m_cbeClient})
        if (box)
            setWholeText(box, QString());
    m_edtMaker->clear();
    m_edtAuditer->clear();
    m_edtDate->setText(today().toString(QStringLiteral("yyyy-MM-dd")));
    m_status->setText(QStringLiteral("未审核"));
    m_status->setStyleSheet(QStringLiteral("color: black;"));
    loadLines(m_currentNumber);
}

void BillEditor::showCurrentBill()
{
    if (!requireBill()) {
        showBlankBill();
        return;
    }
    const BillHeader h = BillHeader::fromRow(m_dayList, m_dayList.current());
    m_currentNumber = h.code;
    m_edtCode->setText(h.code);
    m_dtpMakeDate->setDate(h.makeDate.isValid() ? h.makeDate : today());
    m_cbbEmpName->setEditText(h.empName);
    m_cbbDepot->setEditText(h.depot);
    if (m_cbbCLtype)
        m_cbbCLtype->setEditText(h.clType);
    if (m_cbeClient)
        setWholeText(m_cbeClient, h.client);
    setWholeText(m_edtOldCode, h.oldCode);
    if (m_edtSCcode)
        setWholeText(m_edtSCcode, h.scCode);
    m_mem->setPlainText(h.mem);
    m_edtMaker->setText(h.maker);
    m_edtAuditer->setText(h.auditer);
    m_edtDate->setText(h.date);
    m_status->setText(h.checked ? QStringLiteral("已审核") : QStringLiteral("未审核"));
    m_status->setStyleSheet(h.checked ? QStringLiteral("color: red;") : QStringLiteral("color: black;"));
    loadLines(h.code);
}

void BillEditor::loadLines(const QString &number)
{
    if (auto r = m_store.openLines(number, m_lines); !r) {
        ShowMsg(kMsgOpenFailed, MsgError, r.error().detail);
        m_lines.cancelUpdates();
    }
}

bool BillEditor::shownApproved() const
{
    return requireBill() && m_dayList.value(QStringLiteral("F_CheckFlag")).toBool();
}

void BillEditor::prepareLineGrid()
{
    PrepareBillGrid(m_grid, m_kind.productStore());
    // The amount is quantity × price, recomputed whenever either changes: it is never typed.
    if (const int total = m_grid->columnIndex(QStringLiteral("F_TotalPrice")); total >= 0)
        m_grid->setColumnReadOnly(total, true);
    // The chooser opens from the code column as well as from the name column.
    if (const int code = m_grid->columnIndex(QStringLiteral("F_GoodCode")); code >= 0)
        m_grid->setColumnEditButton(code, true);
}

void BillEditor::endLineEditing()
{
    if (!m_grid)
        return;
    m_grid->cancelEdit();
    for (const char *f : {"F_GoodCode", "F_GoodName"})
        if (const int c = m_grid->columnIndex(QString::fromLatin1(f)); c >= 0)
            m_grid->setColumnEditButton(c, false);
    m_grid->setReadOnly(true);
}

void BillEditor::setWholeText(QLineEdit *edit, const QString &text)
{
    // The column itself keeps any length (imports and other programs may write more than is typed
    // here); a box that cut it would save the cut text back.
    const QVariant limit = edit->property(kTypingLimit);
    if (limit.isValid())
        edit->setMaxLength(std::max(limit.toInt(), int(text.size())));
    edit->setText(text);
}

void BillEditor::showError(const Error &error)
{
    ShowMsg(error.message, messageKindOf(error), error.detail);
}

void BillEditor::refillCodeList(QComboBox *box)
{
    QString type;
    if (box == m_cbbEmpName)
        type = QStringLiteral("empname");
    else if (box == m_cbbDepot)
        type = QStringLiteral("depot");
    else if (box == m_cbbCLtype)
        type = m_kind.typeCodeList;
    if (type.isEmpty() || !dmData)
        return;
    dmData->FillComboItems(QStringLiteral("SELECT F_name FROM t_code WHERE F_type = ? ORDER BY F_ID"), {type}, box);
}

} // namespace tarvik::bills
