/*
 * A window for one kind of bill. It has a toolbar, a title band with the browse date and the
 * approval status, a header panel chosen for the kind, an optional barcode band, the line grid,
 * and a bottom band with the maker, the auditor and the making date. The window owns a BillStore
 * on the global data module and a DocumentController that drives browsing, entry and navigation.
 * The controller calls back through the DocumentView methods (showDocument, enterEntry,
 * leaveEntry, showError, the browse date) and signals stateChanged, on which applyState enables
 * the actions according to the login's rights. The build order matters: actions, then widgets,
 * then grid, then keys. The controller starts only on the first show.
 */
#include "bills/billeditor.h"

#include "bills/billheaderpanel.h"
#include "data/dmdata.h"
#include "data/forms.h"
#include "data/grid/datagrid.h"
#include "data/grid/gridservices.h"
#include "data/listwindow.h"
#include "data/prompts.h"
#include "data/schema.h"
#include "data/session.h"
#include "data/widgets/dateedit.h"
#include "master/categorytree.h"
#include "master/lineimporter.h"
#include "master/partnerui.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tarvik::bills {

namespace {

// A field the user can read but neither edit nor reach with Tab, shaded with kReadOnlyShade.
QLineEdit *lockedEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    QPalette p = e->palette();
    p.setColor(QPalette::Base, kReadOnlyShade);
    e->setPalette(p);
    return e;
}

} // namespace

// dmData is dereferenced here, so the data module must be installed before any editor is built.
// buildActions must run before buildUi, because the toolbar looks actions up in m_actions.
// setupGrid needs the m_grid that buildUi creates.
BillEditor::BillEditor(const BillKind &kind, QWidget *parent)
    : QWidget(parent), m_kind(kind), m_store(*dmData, kind), m_controller(m_store, *this),
      m_billLines(m_store, m_controller.lines()), m_productTarget(*this)
{
    setObjectName(kind.screenClass);
    setWindowTitle(kind.caption);
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(14);
    setFont(f);
    buildActions();
    buildUi();
    setupGrid();
    buildKeys();
    connect(&m_controller, &DocumentController::stateChanged, this, &BillEditor::applyState);
    connect(&m_controller, &DocumentController::numberChanged, &m_billLines, &BillLines::setNumber);
    connect(&m_controller, &DocumentController::browseDateChanged, this, [this](const QDate &day) {
        // The blocker stops a date set by the controller from coming back through dateChanged as a
        // new browse date.
        const QSignalBlocker block(m_dtpXzDate);
        m_dtpXzDate->setDate(day);
    });
    // Once stock amounts are read, the grid repaints so that short quantities turn red.
    connect(&m_billLines, &BillLines::stockRead, this, [this] { m_grid->view()->viewport()->update(); });
    // The filter is installed on the whole application and removed in the destructor.
    qApp->installEventFilter(this);
    // Runs after setupGrid, because initialWidth sums the grid's shown columns.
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
    // The frame, the scroll bar and 8 pixels of slack. For example, a 1-pixel frame and a 16-pixel
    // bar give 26 before the columns are added.
    int want = 2 * view->frameWidth() + view->verticalScrollBar()->sizeHint().width() + 8;
    for (int c : m_grid->shownColumns())
        want += m_grid->column(c).width;
    int room = 0;
    if (QMdiArea *area = childHost())
        room = area->viewport()->width() - 16; // the sub-window's frame
    else if (const QScreen *s = screen())
        room = s->availableGeometry().width() - 16;
    // For example, want 1100 with room 1350 gives 1100. Room 700 raises the upper bound to 752,
    // giving 752. Want 600 is lifted to 752.
    return std::clamp(want, 752, std::max(752, room));
}

void BillEditor::keepBrowseTextsReadable(QWidget *band)
{
    // Outside entry the band is disabled, yet what its fields and captions show is there to be read:
    // their disabled texts keep the colours of enabled ones (the read-only fields keep their shade, the
    // others the style's disabled ground); buttons still look disabled.
    QPalette p = band->palette();
    // Disabled text takes the active colour; the other roles, including Button and Base, keep
    // their disabled look.
    for (const auto role : {QPalette::WindowText, QPalette::Text})
        p.setColor(QPalette::Disabled, role, p.color(QPalette::Active, role));
    band->setPalette(p);
}

void BillEditor::buildActions()
{
    // Each action is stored under its object name. action(), applyState and buildUi find it again
    // by that name.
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
    // The four navigation actions are not connected here; ListNavigator takes them over.
    add("tbFirst", QStringLiteral("首项"), QStyle::SP_MediaSkipBackward);
    add("tbPrior", QStringLiteral("前项"), QStyle::SP_MediaSeekBackward);
    add("tbNext", QStringLiteral("后项"), QStyle::SP_MediaSeekForward);
    add("tbLast", QStringLiteral("末项"), QStyle::SP_MediaSkipForward);
    connect(add("tbSave", QStringLiteral("保存"), QStyle::SP_DialogSaveButton), &QAction::triggered, this,
            &BillEditor::tbSaveClick);
    connect(add("tbCancel", QStringLiteral("取消"), QStyle::SP_DialogCancelButton), &QAction::triggered, this,
            &BillEditor::tbCancelClick);
    connect(add("tbCheck", QStringLiteral("审核"), QStyle::SP_DialogApplyButton), &QAction::triggered, this,
            &BillEditor::tbCheckClick);
    connect(add("tbFcheck", QStringLiteral("反审"), QStyle::SP_BrowserReload), &QAction::triggered, this,
            &BillEditor::tbFcheckClick);
    // The plain button prints form 0 with price rights and form 2 without, the same choice
    // firstShow makes by hiding forms 0 and 1.
    connect(add("tbPrint", QStringLiteral("打印"), QStyle::SP_FileDialogContentsView), &QAction::triggered, this,
            [this] { printBill(loginContext().seesPrices() ? 0 : 2); });
    connect(add("tbSet", QStringLiteral("设置"), QStyle::SP_FileDialogInfoView), &QAction::triggered, this,
            [this] { designBill(loginContext().seesPrices() ? 0 : 2); });
    connect(add("tbExit", QStringLiteral("退出"), QStyle::SP_DialogCloseButton), &QAction::triggered, this,
            &BillEditor::tbExitClick);

    m_printMenu = new QMenu(this);
    m_setMenu = new QMenu(this);
    // Three print forms and three design forms, indexed 0 to 2. The object names count from 1.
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
    m_navigator = new ListNavigator(m_actions.value(QStringLiteral("tbFirst")), m_actions.value(QStringLiteral("tbPrior")),
                                    m_actions.value(QStringLiteral("tbNext")), m_actions.value(QStringLiteral("tbLast")), this);
    // The controller drives the navigation actions through this navigator.
    m_controller.setNavigator(m_navigator);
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
    // The menu is attached to the grid only during entry; applyState removes it otherwise.
    for (const char *n : {"actAdd", "actDel", "actDisp", "actSave"})
        m_gridMenu->addAction(m_actions.value(QString::fromLatin1(n)));
}

// Looks in m_actions first, then among the print and design items by object name, for example
// "nPrint2". Returns null when no action has that name.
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
    // With MenuButtonPopup, a click on the button prints or designs the default form, while the
    // arrow opens the choice of forms.
    for (const char *n : {"tbPrint", "tbSet"})
        if (auto *b = qobject_cast<QToolButton *>(m_toolBar->widgetForAction(m_actions.value(QString::fromLatin1(n)))))
            b->setPopupMode(QToolButton::MenuButtonPopup);
    root->addWidget(m_toolBar);
    root->addWidget(buildTitleBand());

    // The panel depends on the kind. connectHeader must follow, because it also wires the
    // production signals when the kind has a product line.
    m_header = BillHeaderPanel::create(m_kind, this);
    connectHeader();
    root->addWidget(m_header);
    keepBrowseTextsReadable(m_header);
    root->addWidget(buildBarcodeBand());

    // The kind chooses where the warning note goes: here above the grid, or in the title band.
    if (m_kind.notePlace == NotePlace::AboveGrid) {
        // At the right above the grid.
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->addStretch(1);
        m_note = warningNote(m_kind.note, this);
        m_note->setMaximumWidth(520);
        row->addWidget(m_note, 2);
        root->addLayout(row);
    }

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
    if (m_kind.legend) {
        m_legend = warningNote(QStringLiteral("数量显示成红色时，证明当前库存不足，完成此订单后，库存为负！"), this);
        m_legend->setObjectName(QStringLiteral("pLegend"));
        // One line as wide as its text: wrapped into the band's height it lost its second line.
        if (auto *text = m_legend->findChild<QLabel *>(QStringLiteral("noteText")))
            text->setWordWrap(false);
        // A fixed height of 27 pixels for the one-line legend.
        m_legend->setFixedHeight(27);
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(m_legend, 0, Qt::AlignLeft);
        row->addStretch(1);
        root->addLayout(row);
    }
    root->addWidget(buildBottomBand());
    // The bottom band is disabled in browse for most kinds, yet its fields must stay readable.
    keepBrowseTextsReadable(m_pZD);
}

QWidget *BillEditor::buildTitleBand()
{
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
    // Starts at today. Each change the user makes becomes the controller's browse date.
    m_dtpXzDate = new DateEdit(today(), panel);
    m_dtpXzDate->setObjectName(QStringLiteral("dtpXzDate"));
    connect(m_dtpXzDate, &QDateEdit::dateChanged, this, [this](const QDate &day) { m_controller.setBrowseDate(day); });
    pl->addWidget(m_dtpXzDate);
    pl->addSpacing(24);
    // Shows "未审核" until showDocument shows an approved bill.
    m_status = new QLabel(QStringLiteral("未审核"), panel);
    m_status->setObjectName(QStringLiteral("Label22"));
    QFont sf = font();
    sf.setBold(true);
    m_status->setFont(sf);
    pl->addWidget(m_status);
    if (m_kind.notePlace == NotePlace::TitleBand) {
        pl->addSpacing(16);
        m_note = warningNote(m_kind.note, panel);
        m_note->setMaximumWidth(360);
        pl->addWidget(m_note, 1);
    }
    return panel;
}

void BillEditor::connectHeader()
{
    connect(m_header, &BillHeaderPanel::addLineClicked, this, [this] {
        actAddExecute();
        // From the button straight on to typing the line (a new bill itself starts at its date).
        if (inEntry())
            m_grid->view()->setFocus();
    });
    connect(m_header, &BillHeaderPanel::deleteLineClicked, this, &BillEditor::actDelExecute);
    connect(m_header, &BillHeaderPanel::clientButtonClicked, this, &BillEditor::cbeClientButtonClick);
    // The extra product signals are connected only for kinds with a product line, where
    // productPanel is not null.
    if (ProductionHeaderPanel *p = productPanel()) {
        connect(p, &ProductionHeaderPanel::productButtonClicked, this, &BillEditor::cbeGoodCodeButtonClick);
        connect(p, &ProductionHeaderPanel::productCodeEntered, this, &BillEditor::onProductCodeEntered);
        connect(p, &ProductionHeaderPanel::quantityOrPriceChanged, this, &BillEditor::onProductQuantityOrPrice);
    }
}

ProductionHeaderPanel *BillEditor::productPanel() const
{
    // Returns the header as a production panel for kinds with a product line, and null for every
    // other kind.
    return m_kind.hasProductLine() ? static_cast<ProductionHeaderPanel *>(m_header) : nullptr;
}

QWidget *BillEditor::headerBox() const
{
    return m_header;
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
    // Production bills have a product quantity "rceAmount" in the header: the band's own is "RxCalcEdit1".
    m_rceAmount->setObjectName(m_kind.hasProductLine() ? QStringLiteral("RxCalcEdit1") : QStringLiteral("rceAmount"));
    m_rceAmount->setDecimals(4);
    // The wide range admits negative quantities. Each scan counts 1 unless the user changes it.
    m_rceAmount->setRange(-1e9, 1e9);
    m_rceAmount->setValue(1);
    m_rceAmount->setFocusPolicy(Qt::ClickFocus);
    l->addWidget(m_rceAmount, 1);
    l->addStretch(2);
    // Hidden at first. applyState shows the band only during entry, and only when the barcode
    // button exists and is checked.
    m_pTM->setVisible(false);
    return m_pTM;
}

QWidget *BillEditor::buildBottomBand()
{
    m_pZD = new QWidget(this);
    m_pZD->setObjectName(QStringLiteral("pZD"));
    auto *l = new QHBoxLayout(m_pZD);
    l->setContentsMargins(8, 2, 8, 4);
    // Only kinds with barcodes get the button. Otherwise m_sbTM stays null, and firstShow and
    // applyState both check for that.
    if (m_kind.hasBarcode()) {
        m_sbTM = new QToolButton(m_pZD);
        m_sbTM->setObjectName(QStringLiteral("sbTM"));
        m_sbTM->setText(QStringLiteral("条码输入"));
        m_sbTM->setCheckable(true);
        connect(m_sbTM, &QToolButton::toggled, this, &BillEditor::onBarcodeToggled);
        l->addWidget(m_sbTM);
    }
    // The spreadsheet import lives above the editors; a program built without it shows no button.
    if (m_kind.importKind > 0 && hasLineImporter()) {
        m_sbExcel = new QPushButton(QStringLiteral("Excel导入"), m_pZD);
        m_sbExcel->setObjectName(QStringLiteral("sbExcel"));
        connect(m_sbExcel, &QPushButton::clicked, this, [this] {
            // The import runs only in entry, and only after any half-typed cell has been
            // committed.
            if (inEntry() && m_grid->commitEdit())
                runLineImporter(m_kind.importKind, *this);
        });
        l->addWidget(m_sbExcel);
    }
    l->addStretch(1);
    // The captions get a colon only for product-store kinds.
    const QString colon = m_kind.productStore() ? QStringLiteral("：") : QString();
    l->addWidget(new QLabel(QStringLiteral("制 单 人") + colon, m_pZD));
    m_edtMaker = lockedEdit(m_pZD, "edtMaker");
    l->addWidget(m_edtMaker);
    l->addWidget(new QLabel(QStringLiteral("审 核 人") + colon, m_pZD));
    m_edtAuditer = lockedEdit(m_pZD, "edtAuditer");
    l->addWidget(m_edtAuditer);
    l->addWidget(new QLabel(QStringLiteral("制单日期") + colon, m_pZD));
    m_edtDate = new QLineEdit(m_pZD);
    m_edtDate->setObjectName(QStringLiteral("edtDate"));
    m_edtDate->setInputMask(QString());
    // Free text of at most 10 characters, the length of the yyyy-MM-dd date that showDocument
    // writes here.
    m_edtDate->setMaxLength(10);
    m_edtDate->setPlaceholderText(QStringLiteral("yyyy-MM-dd"));
    l->addWidget(m_edtDate);
    return m_pZD;
}

void BillEditor::setDesignedColumns()
{
    // The display formats: the quantity shows at most two decimals, the price two to four
    // decimals, and the money exactly two.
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
    // The code column's footer shows the total caption, while the quantity and amount footers sum
    // their columns.
    code.footerKind = FooterKind::Text;
    code.footerValue = QStringLiteral("合  计");
    col("F_GoodName", raw ? QStringLiteral("原料名称") : QStringLiteral("品名"), 130);
    col("F_Type", QStringLiteral("类型"), 110);
    col("F_Spec", QStringLiteral("规格"), 90);
    // Only raw-material kinds show the barcode and origin columns and the custom columns. The note
    // column comes last for every kind.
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
    if (auto r = m_store.openLines(QString(), lines()); !r)
        ShowMsg(kMsgOpenFailed, MsgError, r.error().detail);
    m_grid->setRowSet(&lines());
    setDesignedColumns();
    // The saved layout is applied over the designed columns. Custom captions are applied only to
    // raw-material kinds.
    LoadGridLayout(m_grid, m_kind.gridName);
    FormatGridColumns(m_grid, 1, 1);
    if (!m_kind.productStore())
        ApplyCustomFieldCaptions(m_grid);
    // The grid stays read-only outside entry; prepareLineGrid opens it for typing.
    m_grid->setReadOnly(true);
    m_grid->setCellStyle([this](int row, int column) -> CellStyle {
        // Kinds that mark short stock colour only the quantity cell red, and only on lines that
        // isShort reports.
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
        if (std::round(lines().value(row, QStringLiteral("F_Amount")).toDouble()) < 0)
            return CellStyle::redOnButtonFace();
        return {};
    });
    connect(m_grid, &DataGrid::enterPressed, this, &BillEditor::onEnterInGrid);
    connect(m_grid, &DataGrid::editButtonClicked, this, &BillEditor::onEditButton);
    connect(m_grid, &DataGrid::doubleClicked, this, [this](int) {
        // A double click edits only when tbEdit is enabled, that is, in browse with the edit
        // right.
        if (QAction *edit = m_actions.value(QStringLiteral("tbEdit")); edit->isEnabled())
            tbEditClick();
    });
}

void BillEditor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Runs on every show; firstShow guards itself with m_shown.
    firstShow();
}

void BillEditor::firstShow()
{
    if (m_shown)
        return;
    m_shown = true;
    // Reverse approval is shown only to super users, while applyState enables it in every browse
    // state.
    m_actions.value(QStringLiteral("tbFcheck"))->setVisible(loginContext().isSuper());
    if (m_sbTM)
        m_sbTM->setChecked(systemOptions().BarcodeInput);
    // Without the price right only the bill without unit price and amount is printed or designed.
    const bool prices = loginContext().seesPrices();
    // Without price rights, forms 0 and 1 are hidden and only form 2 stays.
    for (int i = 0; i < 2; ++i) {
        m_printItems[i]->setVisible(prices);
        m_setItems[i]->setVisible(prices);
    }
    // The controller starts here on the first show, not in the constructor.
    m_controller.start();
}

void BillEditor::closeEvent(QCloseEvent *event)
{
    // Closing during entry drops the bill being typed: only when the user says so.
    if (inEntry() && ShowMsg(QStringLiteral("当前单据尚未保存，真的要放弃录入并关闭窗口吗？"), MsgQuestion) != MsgOk) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void BillEditor::applyState()
{
    const LoginContext &who = loginContext();
    const bool entry = inEntry();
    const bool browse = !entry;
    // True when the focused widget is this window or inside it, and is still enabled.
    const auto focusHere = [this] {
        QWidget *f = QApplication::focusWidget();
        return f && (f == this || isAncestorOf(f)) && f->isEnabled();
    };
    // Taken before anything is disabled, so the later check can tell whether the focus was lost by
    // this call.
    const bool hadFocus = focusHere();
    auto set = [this](const char *name, bool on) { m_actions.value(QString::fromLatin1(name))->setEnabled(on); };
    set("tbNew", browse && (who.New || who.isSuper()));
    set("tbEdit", browse && (who.Edit || who.isSuper()));
    set("tbDel", browse && (who.Del || who.isSuper()));
    set("tbCheck", browse && (who.Check || who.isSuper()));
    set("tbSet", browse && (who.Set || who.isSuper()));
    // The design menu items follow the same right as tbSet, and the print items below are enabled
    // in every browse state.
    for (QAction *s : m_setItems)
        s->setEnabled(browse && (who.Set || who.isSuper()));
    set("tbPrint", browse);
    for (QAction *p : m_printItems)
        p->setEnabled(browse);
    set("tbExit", browse);
    set("tbFcheck", browse);
    set("tbSave", entry);
    set("tbCancel", entry);
    m_dtpXzDate->setEnabled(browse);
    // The header can be edited only during entry.
    m_header->setEnabled(entry);
    // The product-store bottom band is never disabled: the making date may be typed at any time.
    m_pZD->setEnabled(entry || m_kind.productStore());
    // Passing null removes the grid's pop-up menu outside entry.
    m_grid->setPopupMenu(entry ? m_gridMenu : nullptr);
    m_pTM->setVisible(entry && m_sbTM && m_sbTM->isChecked());
    // The header field that had the focus is disabled now: the focus goes to the day box, not out of
    // the window (where Ctrl+A and the other keys would reach nothing).
    if (browse && hadFocus && !focusHere())
        m_dtpXzDate->setFocus();
}

QDate BillEditor::browseDate() const
{
    return m_dtpXzDate->date();
}

void BillEditor::setBrowseDate(const QDate &day)
{
    m_dtpXzDate->setDate(day);
}

// ---------------------------------------------------------------- DocumentView

void BillEditor::showDocument(int row)
{
    // A non-negative row shows that bill from the day's list. An approved bill's status is shown
    // in red.
    if (row >= 0) {
        const RowSet &list = dayList();
        const BillHeader h = BillHeader::fromRow(list, row);
        m_header->showBill(list, row);
        m_edtMaker->setText(h.maker);
        m_edtAuditer->setText(h.auditer);
        m_edtDate->setText(h.date);
        m_status->setText(h.checked ? QStringLiteral("已审核") : QStringLiteral("未审核"));
        m_status->setStyleSheet(h.checked ? QStringLiteral("color: red;") : QStringLiteral("color: black;"));
        return;
    }
    // A negative row shows a blank bill with the current number and today as the making date.
    m_header->showBlank(currentNumber());
    m_edtMaker->clear();
    m_edtAuditer->clear();
    m_edtDate->setText(today().toString(QStringLiteral("yyyy-MM-dd")));
    m_status->setText(QStringLiteral("未审核"));
    m_status->setStyleSheet(QStringLiteral("color: black;"));
}

void BillEditor::enterEntry(bool isNew)
{
    // A bill is typed starting from its making date. A new bill also gets one empty line straight
    // away.
    m_header->dtpMakeDate->setFocus();
    prepareLineGrid();
    if (isNew)
        actAddExecute();
}

void BillEditor::leaveEntry()
{
    endLineEditing();
}

void BillEditor::prepareLineGrid()
{
    // The product-store flag is passed on to PrepareBillGrid.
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
    // Does nothing before the grid exists.
    if (!m_grid)
        return;
    // Discards a cell edit that was never committed, then removes the chooser buttons that entry
    // added.
    m_grid->cancelEdit();
    for (const char *f : {"F_GoodCode", "F_GoodName"})
        if (const int c = m_grid->columnIndex(QString::fromLatin1(f)); c >= 0)
            m_grid->setColumnEditButton(c, false);
    m_grid->setReadOnly(true);
}

void BillEditor::showError(const Error &error)
{
    // The message kind is chosen from the error itself.
    ShowMsg(error.message, messageKindOf(error), error.detail);
}

void BillEditor::refillCodeList(QComboBox *box)
{
    // Asks the header which code list the box shows. An empty type, or no installed data module,
    // leaves the box as it is.
    const QString type = m_header->codeListOf(box);
    if (type.isEmpty() || !dmData)
        return;
    // Refills the box from t_code for that type, in F_ID order.
    dmData->FillComboItems(QStringLiteral("SELECT F_name FROM t_code WHERE F_type = ? ORDER BY F_ID"), {type}, box);
}

} // namespace tarvik::bills
