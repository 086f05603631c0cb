/*
 * Builds and runs the one query window from a QueryDescription. The constructor lays out the tool
 * bar, the filter controls made by buildFilters and makeControl, a DataGrid over a PagedResult, an
 * optional side panel and the status bar, then applies the stored grid layout. Filter controls are
 * kept by lower-case name in m_controls and m_radios. filterValues reads them back into a
 * FilterValues, which runQuery and applyRowFilter hand to a QueryRunner that fills or filters the
 * paged result. Grouping radio groups close the result and retitle columns until the next query,
 * and some list boxes refill from t_code each time they are entered. Navigation, print, design and
 * export stay disabled until a query enables them.
 */
#include "reports/queryscreen.h"

#include "data/dmdata.h"
#include "data/export/gridexport.h"
#include "data/grid/datagrid.h"
#include "data/grid/gridservices.h"
#include "data/listwindow.h"
#include "data/pagedresult.h"
#include "data/prompts.h"
#include "data/report/reportcolumn.h"
#include "data/report/reportservices.h"
#include "data/session.h"
#include "data/widgets/checkeddateedit.h"
#include "master/categorytree.h"
#include "master/clt/dlgcltxz.h"
#include "master/designedcolumns.h"
#include "master/dlggoodxz.h"
#include "master/frmtreecodeman.h"
#include "master/product/dlgproductxz.h"
#include "reports/queryrunner.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QTableView>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QRadioButton>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvik::reports {

namespace {

// The first item of every refilled sub-type list, and the item chosen when the previously chosen
// text is no longer in the list.
const QString kAllSubTypes = QStringLiteral("==全部==");
constexpr int kFilterColumns = 3; // label and control pairs in a row of the filter group

// Example: on the 17th of a month this gives the 1st of the same month and year; it is the
// starting date of every from-date picker.
QDate firstOfMonth()
{
    const QDate d = today();
    return QDate(d.year(), d.month(), 1);
}

} // namespace

// Only a reference to the description is kept. The description must therefore outlive the screen,
// and its filters must not change while the screen lives, because m_refillOnEntry and the chooser
// lambdas hold pointers into m_d.filters.
QueryScreen::QueryScreen(const QueryDescription &description, QWidget *parent) : QWidget(parent), m_d(description)
{
    setObjectName(description.className.mid(1)); // "frmGoodDeptCX", as the forms were named
    setWindowTitle(description.caption);
    resize(960, 600);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tbQuery = addToolButton(ToolBar1, QStringLiteral("tbQuery"), QStringLiteral("查询"));
    popup = new QMenu(this);
    // Each action's run function is copied into its lambda. The same menu is also set as the
    // grid's pop-up menu, so the actions are reachable there even though tbOperate is made only
    // when there are actions.
    for (const QueryAction &a : m_d.actions) {
        QAction *item = popup->addAction(a.caption);
        connect(item, &QAction::triggered, this, [this, run = a.run] { run(*this); });
    }
    if (!m_d.actions.isEmpty()) {
        tbOperate = addToolButton(ToolBar1, QStringLiteral("tbOperate"), QStringLiteral("操作"));
        tbOperate->setMenu(popup);
        tbOperate->setPopupMode(QToolButton::InstantPopup);
    }
    ToolBar1->addSeparator();
    tbFirst = addToolButton(ToolBar1, QStringLiteral("tbFirst"), QStringLiteral("首项"));
    tbPrior = addToolButton(ToolBar1, QStringLiteral("tbPrior"), QStringLiteral("前项"));
    tbNext = addToolButton(ToolBar1, QStringLiteral("tbNext"), QStringLiteral("后项"));
    tbLast = addToolButton(ToolBar1, QStringLiteral("tbLast"), QStringLiteral("末项"));
    ToolBar1->addSeparator();
    tbPrint = addToolButton(ToolBar1, QStringLiteral("tbPrint"), QStringLiteral("打印"));
    tbSet = addToolButton(ToolBar1, QStringLiteral("tbSet"), QStringLiteral("设置"));
    // tbExport stays null on a screen without an export name, so every later use checks it first.
    if (!m_d.exportName.isEmpty())
        tbExport = addToolButton(ToolBar1, QStringLiteral("tbExport"), m_d.exportCaption);
    ToolBar1->addSeparator();
    tbExit = addToolButton(ToolBar1, QStringLiteral("tbExit"), QStringLiteral("退出"));

    filterBox = new QGroupBox(this);
    filterBox->setObjectName(QStringLiteral("GroupBox1"));
    buildFilters();

    m_result = new PagedResult(this);
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setRowSet(m_result);
    // A title sort or 末项 of a large result reads the rows the grid will show in a wait.
    m_result->setReadsWait(true, [this] {
        const QTableView *view = m_grid->view();
        // The max with 1 guards the division against a zero row height. For example, a 400-pixel
        // viewport with 20-pixel rows gives 400 / 20 + 1 = 21 rows to read.
        const int rowHeight = std::max(view->verticalHeader()->defaultSectionSize(), 1);
        return view->viewport()->height() / rowHeight + 1;
    });
    m_grid->setReadOnly(true);
    // Fields listed in checkFields, matched without regard to case, are shown as tick boxes in the
    // designed columns.
    QVector<GridColumn> designed = designedColumns(m_d.gridName);
    for (GridColumn &c : designed)
        if (m_d.checkFields.contains(c.field, Qt::CaseInsensitive))
            c.checkBox = true;
    m_grid->setColumns(designed);
    for (auto it = m_d.valueTexts.begin(); it != m_d.valueTexts.end(); ++it) {
        // The map is copied into the lambda. A null value shows an empty text, and an integer with
        // no entry in the map also shows an empty QString.
        const QMap<int, QString> texts = it.value();
        m_grid->setFieldText(it.key(), [texts](const QVariant &v) { return v.isNull() ? QString() : texts.value(v.toInt()); });
    }
    for (const char *field : {"F_type", "MD_type", "g_type"})
        if (!m_d.valueTexts.contains(QString::fromLatin1(field))) // a field of values with texts is no category
            showCategoryPathsReadably(m_grid, QString::fromLatin1(field));
    if (m_d.rowStyle)
        m_grid->setCellStyle([this](int row, int) { return m_d.rowStyle(*m_result, row); });
    if (m_d.sortGroup)
        InstallTitleSort(m_grid, *m_d.sortGroup == 0 ? SortGroup::A : SortGroup::B, m_result);
    m_grid->setPopupMenu(popup);
    InstallGridMenu(m_grid, m_d.gridName);
    connect(m_grid, &DataGrid::doubleClicked, this, [this](int row) {
        // Double-clicks are passed on only when the description has an openRow handler, a result
        // is open and the row lies within it.
        if (m_d.openRow && m_result->isOpen() && row >= 0 && row < m_result->count())
            m_d.openRow(*this, row);
    });
    // With a queued connection the failure message opens after the paged result's emitting call
    // has returned, not inside it.
    connect(m_result, &PagedResult::failed, this,
            [](const Error &e) { showFailure(kMsgOpenFailed, e); }, Qt::QueuedConnection);

    QWidget *body = m_grid;
    QSplitter *split = nullptr;
    if (m_d.sidePanel) {
        split = new QSplitter(Qt::Horizontal, this);
        split->addWidget(m_grid);
        sidePanel = m_d.sidePanel(*this);
        split->addWidget(sidePanel);
        // The panel takes the room the grid's columns leave, and what the window gains.
        split->setStretchFactor(0, 0);
        split->setStretchFactor(1, 1);
        body = split;
    }

    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    // Four panels are created: panels[2] receives the row count from showCount, and panels[3] is
    // right-aligned.
    panels = makeListStatus(StatusBar, kCompanyName, {150, 150, 100, 50}).panels;
    panels[3]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    progress = new QProgressBar(StatusBar);
    progress->setObjectName(QStringLiteral("ProgressBar1"));
    progress->setMaximumWidth(200);
    progress->setTextVisible(false);
    progress->hide();
    StatusBar->addPermanentWidget(progress);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(3);
    layout->addWidget(ToolBar1);
    layout->addWidget(filterBox);
    layout->addWidget(body, 1);
    layout->addWidget(StatusBar);

    m_nav = new ListNavigator(tbFirst, tbPrior, tbNext, tbLast, this);
    m_nav->setRowSet(m_result);
    connect(tbQuery, &QToolButton::clicked, this, [this] { runQuery(); });
    connect(tbPrint, &QToolButton::clicked, this, &QueryScreen::print);
    connect(tbSet, &QToolButton::clicked, this, &QueryScreen::design);
    if (tbExport)
        connect(tbExport, &QToolButton::clicked, this, &QueryScreen::exportList);
    connect(tbExit, &QToolButton::clicked, this, &QWidget::close);

    m_keys = new ListWindowKeys(this);
    m_keys->bind(QKeySequence(Qt::CTRL | Qt::Key_Q), tbQuery, ListWindowKeys::ShowPressed);
    m_keys->bind(QKeySequence(Qt::Key_Escape), tbExit);
    m_keys->bind(QKeySequence(Qt::Key_PageUp), tbPrior);
    m_keys->bind(QKeySequence(Qt::Key_PageDown), tbNext);
    m_keys->bind(QKeySequence(Qt::Key_Home), tbFirst);
    m_keys->bind(QKeySequence(Qt::Key_End), tbLast);

    // As the screen opens: the stored layout, the number formats, the user's captions.
    LoadGridLayout(m_grid, m_d.gridName);
    // The tick boxes are applied again after the stored layout is loaded, for any check field
    // whose column comes out of that layout without one.
    for (int i = 0; i < m_grid->columnCount(); ++i)
        if (m_d.checkFields.contains(m_grid->column(i).field, Qt::CaseInsensitive) && !m_grid->column(i).checkBox)
            m_grid->setColumnCheckBox(i, true);
    // Number formats and custom captions run after LoadGridLayout, so they act on the columns as
    // loaded.
    FormatGridColumns(m_grid, m_d.formatMode, m_d.priceMode);
    if (m_d.customCaptions)
        ApplyCustomFieldCaptions(m_grid);
    if (split) {
        int columns = 40; // the row marks and the scroll bar
        for (int i : m_grid->shownColumns())
            columns += m_grid->column(i).width;
        // The panel gets the window width left after the grid, but never less than the grid's
        // share. Example: with a 960-pixel window and a column sum of 300, the sizes are {300,
        // 660}; with a sum of 600 they are {600, 600}.
        split->setSizes({columns, std::max(width() - columns, columns)});
    }
    // Columns named by grouping radio groups take the caption of each group's default option,
    // which is option 0.
    titleChosenKeys();
    const LoginContext &who = loginContext();
    // tbSet is shown unless the description limits it to users with the Set right or to the super
    // user; setResultButtons(false) then disables it like the other result buttons until the first
    // query.
    showToolButton(tbSet, !m_d.setRightOnly || who.isSuper() || who.Set);
    setResultButtons(false);
}

QueryScreen::~QueryScreen()
{
    // The children end after this body; what they report while they go must not reach it.
    disconnect(m_result, nullptr, this, nullptr);
    // Every link from the grid and from the result to this screen goes, including the lambdas that
    // were connected with this screen as their context.
    disconnect(m_grid, nullptr, this, nullptr);
}

// ------------------------------------------------------------------ filters

void QueryScreen::buildFilters()
{
    auto *grid = new QGridLayout(filterBox);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    int cell = 0;
    // Each place takes two grid columns per cell, one for the label and one for the control, with
    // kFilterColumns places per row. Cell 0 goes to row 0, column 0; cell 2 to row 0, column 4;
    // cell 3 to row 1, column 0. A span of 2 starting at cell 2 would wrap first: 2 + 2 > 3, so
    // cell becomes 3. Without a label, the control also covers the label's column.
    auto place = [&](QWidget *label, QWidget *control, int span) {
        if (cell % kFilterColumns + span > kFilterColumns)
            cell += kFilterColumns - cell % kFilterColumns;
        const int row = cell / kFilterColumns;
        const int column = cell % kFilterColumns * 2;
        if (label)
            grid->addWidget(label, row, column);
        grid->addWidget(control, row, label ? column + 1 : column, 1, label ? span * 2 - 1 : span * 2);
        cell += span;
    };
    for (int i = 0; i < m_d.filters.size(); ++i) {
        const FilterDef &f = m_d.filters[i];
        if (f.kind == FilterKind::Date) {
            // The two pickers of a range share one place: "开单日期：" 自 [ ] 至 [ ].
            if (!f.dateFrom && i > 0 && m_d.filters[i - 1].kind == FilterKind::Date)
                continue;
            auto *pair = new QWidget(filterBox);
            auto *row = new QHBoxLayout(pair);
            row->setContentsMargins(0, 0, 0, 0);
            // At most two consecutive date filters, starting at this one, are gathered, each with
            // its own small caption.
            for (int j = i; j < m_d.filters.size() && m_d.filters[j].kind == FilterKind::Date && j < i + 2; ++j) {
                row->addWidget(new QLabel(m_d.filters[j].caption, pair));
                row->addWidget(makeControl(m_d.filters[j]), 1);
            }
            // The pair of pickers shares one row label, dateCaption, and occupies a single place.
            place(new QLabel(m_d.dateCaption, filterBox), pair, 1);
            continue;
        }
        QWidget *control = makeControl(f);
        // Radio and check filters show their caption in their own widget, so they get no separate
        // label.
        if (f.kind == FilterKind::Radio || f.kind == FilterKind::Check)
            place(nullptr, control, 1);
        else
            place(new QLabel(f.caption, filterBox), control, 1);
    }
    // Only the control columns 1, 3 and 5 stretch; the label columns keep their natural width.
    for (int c = 0; c < kFilterColumns; ++c)
        grid->setColumnStretch(c * 2 + 1, 1);
}

QWidget *QueryScreen::makeControl(const FilterDef &f)
{
    QWidget *control = nullptr;
    switch (f.kind) {
    case FilterKind::Date: {
        // A from-date starts at the first of the month, and any other date starts at today.
        auto *d = new CheckedDateEdit(f.dateFrom ? firstOfMonth() : today(), false, filterBox);
        control = d;
        break;
    }
    case FilterKind::Text: {
        auto *e = new QLineEdit(filterBox);
        e->setMaxLength(255);
        control = e;
        break;
    }
    case FilterKind::List: {
        auto *c = new QComboBox(filterBox);
        c->setEditable(true);
        // The box is editable, so the user can type freely, while NoInsert keeps typed text out of
        // the item list.
        c->setInsertPolicy(QComboBox::NoInsert);
        control = c;
        // A list marked listOnEntry is filled only when it is entered, through eventFilter. Any
        // other list is filled once here and then starts blank.
        if (f.listOnEntry) {
            m_refillOnEntry.insert(c, &f);
            c->installEventFilter(this);
            // Clicks and focus on an editable combo box reach its line edit, so the filter is
            // installed there too.
            if (c->lineEdit())
                c->lineEdit()->installEventFilter(this);
        } else if (dmData) {
            dmData->FillComboItems(QStringLiteral("SELECT F_name FROM t_code WHERE F_type = ? ORDER BY F_ID"),
                                   {f.listType}, c);
            c->setCurrentIndex(-1);
            c->setEditText(QString());
        }
        break;
    }
    case FilterKind::SubType: {
        auto *c = new QComboBox(filterBox);
        // A sub-type box is not editable; it starts with the description's options and its first
        // option selected, and refills when it is entered.
        c->addItems(f.options);
        c->setCurrentIndex(0);
        m_refillOnEntry.insert(c, &f);
        c->installEventFilter(this);
        control = c;
        break;
    }
    case FilterKind::Radio: {
        auto *box = new QGroupBox(f.caption, filterBox);
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(6, 2, 6, 2);
        auto *group = new QButtonGroup(box);
        // Button ids are the option indexes, so checkedId gives the chosen option directly, and
        // button object names are the filter name followed by that index.
        for (int i = 0; i < f.options.size(); ++i) {
            auto *b = new QRadioButton(f.options[i], box);
            b->setObjectName(f.name + QString::number(i));
            group->addButton(b, i);
            row->addWidget(b);
        }
        if (auto *first = group->button(0))
            first->setChecked(true);
        if (!f.titlesColumn.isEmpty()) {
            // Another grouping: the rows shown were grouped otherwise, so they go until "查询".
            connect(group, &QButtonGroup::idToggled, this, [this](int, bool checked) {
                if (checked)
                    groupingChosen();
            });
        }
        // m_radios keeps the button group, while m_controls receives the group box through the
        // common code at the end.
        m_radios.insert(f.name.toLower(), group);
        control = box;
        break;
    }
    case FilterKind::Check: {
        auto *box = new QCheckBox(f.caption, filterBox);
        // Toggling a tick box filters the rows already shown again, without running the query.
        connect(box, &QCheckBox::toggled, this, &QueryScreen::applyRowFilter);
        control = box;
        break;
    }
    case FilterKind::Chooser: {
        auto *holder = new QWidget(filterBox);
        auto *row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(1);
        auto *e = new QLineEdit(holder);
        e->setObjectName(f.name);
        e->setMaxLength(255);
        auto *b = new QToolButton(holder);
        b->setObjectName(f.name + QStringLiteral("Button"));
        b->setText(QStringLiteral("…"));
        b->setFocusPolicy(Qt::NoFocus);
        // The FilterDef is captured by reference, which relies on it living inside m_d.filters.
        connect(b, &QToolButton::clicked, this, [this, &f] { chooseFor(f); });
        row->addWidget(e, 1);
        row->addWidget(b);
        // The line edit, not its holder, is registered, so control(name) and filterValues read the
        // text directly; the early return skips the common naming and registration below.
        m_controls.insert(f.name.toLower(), e);
        return holder;
    }
    }
    control->setObjectName(f.name);
    m_controls.insert(f.name.toLower(), control);
    return control;
}

bool QueryScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Only focus-in and mouse presses are looked at, and the event is always passed on, so nothing
    // is consumed here.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress) {
        QWidget *w = qobject_cast<QWidget *>(watched);
        // The line edit of an editable combo box stands for the box.
        if (w && !m_refillOnEntry.contains(w) && w->parentWidget() && m_refillOnEntry.contains(w->parentWidget()))
            w = w->parentWidget();
        if (const FilterDef *f = w ? m_refillOnEntry.value(w) : nullptr) {
            auto *combo = static_cast<QComboBox *>(w);
            // Once per entry: the box keeps its list while it has the focus.
            if (event->type() == QEvent::FocusIn || !combo->hasFocus())
                refillList(*f);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QueryScreen::refillList(const FilterDef &f)
{
    // The refill needs both the combo box and a database; without either, the list stays as it is.
    auto *combo = qobject_cast<QComboBox *>(control(f.name));
    if (!combo || !dmData)
        return;
    if (f.kind == FilterKind::List) {
        // The typed text is saved and put back, because refilling the items would otherwise
        // replace it.
        const QString typed = combo->currentText();
        dmData->FillComboItems(QStringLiteral("SELECT F_name FROM t_code WHERE F_type = ? ORDER BY F_ID"), {f.listType},
                               combo);
        combo->setEditText(typed);
        return;
    }
    // A sub-type list follows the direction chosen: its kinds of t_code, "==全部==" first
    // so the filter can be cleared again; with "全部" the list stays as it is.
    const int direction = m_radios.contains(f.dependsOn.toLower()) ? m_radios.value(f.dependsOn.toLower())->checkedId() : 0;
    const QString type = f.dependentLists.value(direction);
    if (type.isEmpty())
        return;
    const QString chosen = combo->currentText();
    // A throwaway combo box only collects the t_code names; the real box is rebuilt in one step
    // from the items.
    QComboBox fresh;
    dmData->FillComboItems(QStringLiteral("SELECT F_name FROM t_code WHERE F_type = ? ORDER BY F_ID"), {type}, &fresh);
    QStringList items{kAllSubTypes};
    for (int i = 0; i < fresh.count(); ++i)
        items << fresh.itemText(i);
    // Signals stay blocked while the box is cleared and refilled, so the intermediate index
    // changes are never reported.
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItems(items);
    const int at = combo->findText(chosen);
    // The previous choice is kept if it is still listed; otherwise index 0, kAllSubTypes, is
    // selected.
    combo->setCurrentIndex(at >= 0 ? at : 0);
}

void QueryScreen::chooseFor(const FilterDef &f)
{
    // Each picker starts from the box's current text and returns the text to put back; the
    // category kinds go through the path helpers instead of the plain text.
    auto *box = qobject_cast<QLineEdit *>(control(f.name));
    if (!box)
        return;
    switch (f.chooser) {
    case ChooserKind::Material:
        box->setText(TDlgGoodXz::pick(box->text()));
        break;
    case ChooserKind::Product:
        box->setText(TDLGproductXZ::pick(box->text()));
        break;
    case ChooserKind::Supplier:
        box->setText(TDlgCltXz::choose(PartnerKind::Supplier, box->text()));
        break;
    case ChooserKind::Customer:
        box->setText(TDlgCltXz::choose(PartnerKind::Customer, box->text()));
        break;
    case ChooserKind::MaterialCategory:
    case ChooserKind::ProductCategory:
        setCategoryBoxPath(box, TFrmTreeCodeMan::choose(f.chooser == ChooserKind::ProductCategory, categoryBoxPath(box)));
        break;
    case ChooserKind::None:
        break;
    }
    // Focus returns to the box after the dialog, because the button itself never takes focus.
    box->setFocus();
}

QWidget *QueryScreen::control(const QString &name) const
{
    // Lookup ignores case, matching the lower-case keys inserted by makeControl; an unknown name
    // gives null.
    return m_controls.value(name.toLower());
}

FilterValues QueryScreen::filterValues() const
{
    FilterValues v;
    for (const FilterDef &f : m_d.filters) {
        QWidget *c = control(f.name);
        switch (f.kind) {
        case FilterKind::Date:
            // A date is set only while its picker is ticked, so an unticked date leaves its name
            // absent from the values.
            if (auto *d = qobject_cast<CheckedDateEdit *>(c); d && d->isChecked())
                v.set(f.name, d->date());
            break;
        case FilterKind::Text:
            // The static casts rely on makeControl having created, for each kind, the widget type
            // cast to here.
            v.set(f.name, static_cast<QLineEdit *>(c)->text());
            break;
        case FilterKind::Chooser: {
            auto *e = static_cast<QLineEdit *>(c);
            const bool category = f.chooser == ChooserKind::MaterialCategory || f.chooser == ChooserKind::ProductCategory;
            // Category choosers give the stored category path rather than the visible text.
            v.set(f.name, category ? categoryBoxPath(e) : e->text());
            break;
        }
        case FilterKind::List:
        case FilterKind::SubType:
            v.set(f.name, static_cast<QComboBox *>(c)->currentText());
            break;
        case FilterKind::Radio:
            if (QButtonGroup *g = m_radios.value(f.name.toLower()))
                v.set(f.name, std::max(g->checkedId(), 0));
            break;
        case FilterKind::Check:
            v.set(f.name, static_cast<QCheckBox *>(c)->isChecked());
            break;
        }
    }
    return v;
}

void QueryScreen::setFilterText(const QString &name, const QString &text)
{
    QWidget *c = control(name);
    // A chooser's registered control is its line edit, so chooser filters are handled by this
    // branch as well.
    if (auto *e = qobject_cast<QLineEdit *>(c)) {
        e->setText(text);
    } else if (auto *combo = qobject_cast<QComboBox *>(c)) {
        if (combo->isEditable()) {
            combo->setEditText(text);
        } else {
            // On a non-editable box a missing text is appended first, so the following findText
            // always finds it.
            if (combo->findText(text) < 0)
                combo->addItem(text);
            combo->setCurrentIndex(combo->findText(text));
        }
    }
}

void QueryScreen::setFilterDate(const QString &name, const QDate &date)
{
    if (auto *d = qobject_cast<CheckedDateEdit *>(control(name))) {
        // An invalid date leaves the picker's date unchanged and only unticks it.
        if (date.isValid())
            d->setDate(date);
        d->setChecked(date.isValid());
    }
}

void QueryScreen::setFilterChoice(const QString &name, int choice)
{
    // An unknown name or a choice with no button is ignored. Checking a button emits idToggled,
    // which on a grouping group closes the result just as a click does.
    if (QButtonGroup *g = m_radios.value(name.toLower()))
        if (QAbstractButton *b = g->button(choice))
            b->setChecked(true);
}

// ------------------------------------------------------------------ query

void QueryScreen::groupingChosen()
{
    // The rows shown belong to the previous grouping, so the result closes, the buttons are
    // disabled and the count drops to 0.
    m_result->close();
    setResultButtons(false);
    showCount();
    titleChosenKeys();
}

void QueryScreen::titleChosenKeys()
{
    const FilterValues values = filterValues();
    for (const FilterDef &f : m_d.filters)
        if (!f.titlesColumn.isEmpty())
            if (const int column = m_grid->columnIndex(f.titlesColumn); column >= 0)
                m_grid->setColumnTitle(column, f.options.value(values.choice(f.name)));
}

void QueryScreen::setResultButtons(bool enabled)
{
    m_nav->enable(enabled);
    tbPrint->setEnabled(enabled);
    tbSet->setEnabled(enabled);
    if (tbExport)
        tbExport->setEnabled(enabled);
}

void QueryScreen::showCount()
{
    // A closed result shows a count of 0, for example "记录数/0".
    panels[2]->setText(QStringLiteral("记录数/%1").arg(m_result->isOpen() ? m_result->count() : 0));
}

bool QueryScreen::runQuery()
{
    // Without a database, nothing changes and the query reports failure.
    if (!dmData)
        return false;
    // The buttons are enabled before the query runs, and stay so when it fails.
    setResultButtons(true);
    const FilterValues values = filterValues();
    const QueryRunner runner(m_d, dmData->db());
    const bool steps = bool(m_d.steps);
    if (steps) {
        // The range starts at stepCount + 1, and the runner's callback may raise the maximum to
        // the real number of steps.
        progress->setRange(0, m_d.stepCount + 1);
        progress->setValue(0);
        progress->show();
        m_result->hold(true); // the work tables are rebuilt under it
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Result<void> r;
    {
        // Each statement runs while the windows go on repainting (the grid from the pages it
        // holds, the progress bar as the steps advance); input waits until the run ends.
        const Database::WaitScope wait(dmData->db());
        // The runner fills m_result directly, and its progress callback moves the bar.
        r = runner.run(values, *m_result, [this](int done, int total) {
            // A screen's steps may depend on the store (a step per range of bills).
            progress->setMaximum(total);
            progress->setValue(done);
        });
    }
    QApplication::restoreOverrideCursor();
    if (steps) {
        m_result->hold(false);
        progress->hide();
    }
    // The wait scope has already ended and the cursor has been restored here, so the failure
    // message shows with the normal cursor.
    if (!r) {
        showFailure(kMsgOpenFailed, r.error());
        return false;
    }
    // Navigation, the row count, the description's resultShown hook and the queried signal all
    // follow only a successful run.
    m_queried = true;
    m_nav->enableAll();
    showCount();
    if (m_d.resultShown)
        m_d.resultShown(*this);
    emit queried();
    return true;
}

void QueryScreen::applyRowFilter()
{
    // Row filtering applies only to an open result; before the first query a toggled tick box does
    // nothing.
    if (!dmData || !m_result->isOpen())
        return;
    Result<void> r;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const Database::WaitScope wait(dmData->db());
        // A fresh QueryRunner builds the row filter from the current filter values, and the result
        // filters the rows it already holds.
        r = m_result->setRowFilter(QueryRunner(m_d, dmData->db()).rowFilter(filterValues()));
        QApplication::restoreOverrideCursor();
    }
    if (!r) {
        showFailure(kMsgOpenFailed, r.error());
        return;
    }
    showCount();
    if (m_d.resultShown)
        m_d.resultShown(*this);
}

QVariant QueryScreen::rowValue(int row, const QString &field) const
{
    return m_result->valueOf(row, field);
}

// ------------------------------------------------------------------ print, design, export

QString QueryScreen::templateName() const
{
    // When priceSuffix is set, the login's PriceHidden text is appended to the template base name.
    return m_d.templateBase + (m_d.priceSuffix ? loginContext().PriceHidden : QString());
}

QVariant QueryScreen::reportVariable(const QString &name) const
{
    // The description's variable hook is asked first; only an invalid answer falls through to the
    // built-in names, which are matched without regard to case.
    if (m_d.variable)
        if (const QVariant v = m_d.variable(*this, name); v.isValid())
            return v;
    if (name.compare(QLatin1String("memoDate"), Qt::CaseInsensitive) == 0) {
        const FilterValues v = filterValues();
        return DateRangeCaption(v.date(m_d.dateFromName), v.date(m_d.dateToName), m_d.memoPrefix);
    }
    if (name.compare(QLatin1String("sCurKHname"), Qt::CaseInsensitive) == 0)
        return systemOptions().CompanyName;
    return {};
}

void QueryScreen::print()
{
    // Printing needs an enabled button and an open result, so it never prints a closed result.
    if (!tbPrint->isEnabled() || !m_result->isOpen())
        return;
    PrintListReport(templateName(), *m_result, reportColumnsOf(*m_grid),
                    [this](const QString &name) { return reportVariable(name); });
}

void QueryScreen::design()
{
    // Design also requires tbSet to be shown, which depends on the user's Set right when
    // setRightOnly is true.
    if (!tbSet->isEnabled() || !toolButtonShown(tbSet))
        return;
    DesignListReport(templateName(), *m_result, reportColumnsOf(*m_grid),
                     [this](const QString &name) { return reportVariable(name); });
}

void QueryScreen::exportList()
{
    if (!tbExport || !tbExport->isEnabled())
        return;
    // The grid is exported as it is displayed, under the description's export name.
    ExportGrid(m_grid, m_d.exportName, 1);
}

} // namespace tarvik::reports
