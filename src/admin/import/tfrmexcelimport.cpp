/*
 * Runs a four-page import wizard: the prepare page takes a source file path, the source page opens
 * it as a workbook and shows one sheet through SheetModel, the mapping page pairs the table's
 * fields with the sheet's headings, and the preview page holds the built rows for correction
 * before "完成" hands them to MasterImport or, for line kinds, to the ChooserTarget. Next calls the
 * entering step of the following page, and the wizard advances only when that step succeeds. The
 * steps pass data along through m_workbook, m_sheet, m_mapping and m_preview, and each step
 * rebuilds the state of the page it enters. TDLGeditCurList asks for the single value used in a
 * bulk change of a preview column.
 */
#include "admin/import/tfrmexcelimport.h"

#include "admin/import/billlines.h"
#include "admin/import/masterimport.h"
#include "data/dmdata.h"
#include "data/forms.h"
#include "data/grid/datagrid.h"
#include "data/prompts.h"
#include "master/choosertarget.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace tarvik::admin {

// The chosen sheet as the source page shows it, read only, straight from what was read.
class SheetModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    // The model keeps only a pointer, so whoever owns the SheetData must call setSheet(nullptr)
    // before replacing or destroying it; the reset tells attached views to drop every cached row
    // and column.
    void setSheet(const SheetData *sheet)
    {
        beginResetModel();
        m_sheet = sheet;
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        // The table is flat: child indexes have no rows, and there are no rows or columns until a
        // sheet is set.
        return parent.isValid() || !m_sheet ? 0 : int(m_sheet->rows.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() || !m_sheet ? 0 : int(m_sheet->headings.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!m_sheet || role != Qt::DisplayRole)
            return {};
        // A row shorter than the headings shows empty cells past its end, because SheetData::cell
        // uses QStringList::value.
        return m_sheet->cell(index.row(), index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole || !m_sheet)
            return {};
        if (orientation == Qt::Horizontal)
            return m_sheet->headings.value(section);
        // The vertical header shows each row's number in the sheet, not its position in the model.
        // For example, the first data row under a heading in sheet row 1 shows 2.
        return m_sheet->rowNumbers.value(section);
    }

private:
    const SheetData *m_sheet = nullptr;
};

namespace {

// Button4 switches between kNext and kFinish in showPage, depending on whether the last page is
// shown.
const QString kNext = QStringLiteral("下一步");
const QString kFinish = QStringLiteral("完成");
const QStringList kPageCaptions = {QStringLiteral(" 数据准备 "), QStringLiteral(" 源 文 件 "), QStringLiteral(" 对应字段 "),
                                   QStringLiteral(" 结果预览 ")};

// The wait cursor for as long as the scope lasts.
struct WaitCursor {
    // Override cursors stack, so each constructor is paired with exactly one restore, including on
    // early returns.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// m_kind is held as a reference, so the ImportKind passed in must outlive the dialog.
TfrmExcelImport::TfrmExcelImport(const ImportKind &kind, ChooserTarget *target, QWidget *parent)
    : QDialog(parent ? parent : mainWindow()), m_kind(kind), m_target(target)
{
    setObjectName(QStringLiteral("frmExcelImport"));
    setWindowTitle(QStringLiteral("Excel 数据导入"));
    resize(780, 560);

    auto *layout = new QVBoxLayout(this);
    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("PageControl1"));
    // The tab order is the page index that m_page, showPage, back and next use: 0 prepare, 1
    // source, 2 mapping, 3 preview.
    pages->addTab(buildPreparePage(), kPageCaptions[0]);
    pages->addTab(buildSourcePage(), kPageCaptions[1]);
    pages->addTab(buildMappingPage(), kPageCaptions[2]);
    pages->addTab(buildPreviewPage(), kPageCaptions[3]);
    layout->addWidget(pages, 1);

    auto *bottom = new QHBoxLayout;
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setVisible(false);
    bottom->addWidget(ProgressBar1, 1);
    bottom->addStretch();
    Button3 = new QPushButton(QStringLiteral("上一步"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button4 = new QPushButton(kNext, this);
    Button4->setObjectName(QStringLiteral("Button4"));
    Button5 = new QPushButton(QStringLiteral("取  消"), this);
    Button5->setObjectName(QStringLiteral("Button5"));
    for (QPushButton *b : {Button3, Button4, Button5}) {
        // With autoDefault off, none of the three buttons becomes the one that Enter presses while
        // it has focus.
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    layout->addLayout(bottom);
    connect(Button3, &QPushButton::clicked, this, &TfrmExcelImport::back);
    connect(Button4, &QPushButton::clicked, this, &TfrmExcelImport::next);
    connect(Button5, &QPushButton::clicked, this, &QDialog::reject);

    // edtSamplePath exists only after buildPreparePage has run above, so this line must come after
    // the addTab calls.
    edtSamplePath->setText(QDir::toNativeSeparators(samplePath(kind)));
    // Hides every tab but the first and sets the button states for page 0.
    showPage(0);
}

TfrmExcelImport::~TfrmExcelImport() = default;

QString TfrmExcelImport::samplePath(const ImportKind &kind)
{
    // Joins the sample folder with the kind's sampleFile name, whether or not that file exists;
    // openSample checks that.
    return QDir(sampleFolder()).filePath(kind.sampleFile);
}

int TfrmExcelImport::run(int kind, ChooserTarget *target)
{
    const ImportKind *k = ImportKind::byKind(kind);
    // A target is required exactly for the kinds that import lines, and it must be absent for the
    // others.
    Q_ASSERT(k && (target != nullptr) == k->importsLines());
    TfrmExcelImport dlg(*k, target);
    SetFormPlacement(&dlg, 1);
    return prompts().execDialog(dlg);
}

// Builds a box with one word-wrapped label per line, in the given order.
QGroupBox *TfrmExcelImport::explanation(QWidget *parent, const QStringList &lines)
{
    auto *box = new QGroupBox(QStringLiteral("说明"), parent);
    auto *l = new QVBoxLayout(box);
    for (const QString &line : lines) {
        auto *label = new QLabel(line, box);
        label->setWordWrap(true);
        l->addWidget(label);
    }
    return box;
}

QWidget *TfrmExcelImport::buildPreparePage()
{
    auto *page = new QWidget(this);
    auto *l = new QVBoxLayout(page);
    auto *welcome = new QLabel(QStringLiteral("欢迎使用Tarvik数据导入向导"), page);
    QFont big = welcome->font();
    big.setBold(true);
    big.setPixelSize(20);
    welcome->setFont(big);
    l->addWidget(welcome);
    l->addSpacing(24);

    l->addWidget(new QLabel(QStringLiteral("您可以参考以下模版来制做导入源文件"), page));
    auto *sampleRow = new QHBoxLayout;
    edtSamplePath = new QLineEdit(page);
    edtSamplePath->setObjectName(QStringLiteral("edtSamplePath"));
    edtSamplePath->setReadOnly(true);
    Button1 = new QPushButton(QStringLiteral("打开"), page);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAutoDefault(false);
    sampleRow->addWidget(edtSamplePath, 1);
    sampleRow->addWidget(Button1);
    l->addLayout(sampleRow);
    l->addSpacing(24);

    l->addWidget(new QLabel(QStringLiteral("请选择要导入的Excel源文件"), page));
    auto *sourceRow = new QHBoxLayout;
    edtXlsFileName = new QLineEdit(page);
    edtXlsFileName->setObjectName(QStringLiteral("edtXlsFileName"));
    Button2 = new QPushButton(QStringLiteral("打开"), page);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);
    sourceRow->addWidget(edtXlsFileName, 1);
    sourceRow->addWidget(Button2);
    l->addLayout(sourceRow);
    l->addStretch(1);
    connect(Button1, &QPushButton::clicked, this, &TfrmExcelImport::openSample);
    connect(Button2, &QPushButton::clicked, this, &TfrmExcelImport::chooseSource);
    return page;
}

QWidget *TfrmExcelImport::buildSourcePage()
{
    auto *page = new QWidget(this);
    auto *l = new QVBoxLayout(page);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("请选择一个表名："), page));
    ComboBox1 = new QComboBox(page);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setMinimumWidth(200);
    top->addWidget(ComboBox1);
    top->addStretch(1);
    l->addLayout(top);
    DBGridEh1 = new QTableView(page);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    // The model is parented to the view, so it is destroyed with the view; it stays empty until a
    // sheet is read.
    m_sheetModel = new SheetModel(DBGridEh1);
    DBGridEh1->setModel(m_sheetModel);
    DBGridEh1->horizontalHeader()->setDefaultSectionSize(75);
    DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEh1->setWordWrap(false);
    l->addWidget(DBGridEh1, 1);
    l->addWidget(new QLabel(QStringLiteral("以上是要导入的数据，请检查是否有误！"), page));
    // activated fires only when the user picks an item, which is why openSource calls sheetChosen
    // itself after filling the list.
    connect(ComboBox1, &QComboBox::activated, this, &TfrmExcelImport::sheetChosen);
    return page;
}

QWidget *TfrmExcelImport::buildMappingPage()
{
    auto *page = new QWidget(this);
    auto *l = new QHBoxLayout(page);
    DBGridEh2 = new DataGrid(page);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    // These fields are only a placeholder until enterMapping sets the real fields, which also
    // include the hidden S_Field.
    m_mapping.setFields({QStringLiteral("F_fieldName"), QStringLiteral("F_Field")});
    DBGridEh2->setRowSet(&m_mapping);
    GridColumn name(QStringLiteral("F_fieldName"), QStringLiteral("源字段名"), 140);
    // Only F_Field can be changed; the source field names come from the database.
    name.readOnly = true;
    DBGridEh2->addColumn(name);
    DBGridEh2->addColumn(GridColumn(QStringLiteral("F_Field"), QStringLiteral("对应的Excel字段"), 180));
    // A grid is read-only until told: the Excel heading of each field is chosen (or cleared) here.
    DBGridEh2->setReadOnly(false);
    l->addWidget(DBGridEh2, 3);
    auto *box = explanation(page, {QStringLiteral("“源字段名”是指在本系统资料中显示的字段名称（中文）；"),
                                   QStringLiteral("“对应的Excel字段”是指在Excel表格中显示的第一行名称（中文）。"),
                                   QStringLiteral("请从对应的Excel字段列表中选择相对应的项目来，匹配源字段；"
                                                  "若没有对应的源字段，请把该源字段清为空白即可。")});
    auto *side = new QVBoxLayout;
    side->addWidget(box);
    side->addStretch(1);
    l->addLayout(side, 2);
    return page;
}

QWidget *TfrmExcelImport::buildPreviewPage()
{
    auto *page = new QWidget(this);
    auto *l = new QVBoxLayout(page);
    DBGridEh3 = new DataGrid(page);
    DBGridEh3->setObjectName(QStringLiteral("DBGridEh3"));
    // Multi-selection lets the bulk column change and the row deletion act on several rows at
    // once.
    DBGridEh3->setMultiSelect(true);
    DBGridEh3->setRowSet(&m_preview);
    // The preview is corrected in place before the write.
    DBGridEh3->setReadOnly(false);
    // The fixed column on the left: the row numbers a refusal names, and where rows are selected.
    DBGridEh3->view()->verticalHeader()->setVisible(true);
    auto *menu = new QMenu(DBGridEh3);
    actChangeColumn = menu->addAction(QStringLiteral("批量修改当前所选列"));
    actChangeColumn->setObjectName(QStringLiteral("actChangeColumn"));
    actDeleteRows = menu->addAction(QStringLiteral("删除当前指定所选行"));
    actDeleteRows->setObjectName(QStringLiteral("actDeleteRows"));
    connect(actChangeColumn, &QAction::triggered, this, &TfrmExcelImport::changeSelectedColumn);
    connect(actDeleteRows, &QAction::triggered, this, &TfrmExcelImport::deleteSelectedRows);
    DBGridEh3->setPopupMenu(menu);
    l->addWidget(DBGridEh3, 1);
    l->addWidget(explanation(page, {QStringLiteral("以上表格处于预览状态，未正式导入数据库中，"),
                                    QStringLiteral("你可以在些表格中将各项补充完整。"),
                                    QStringLiteral("要批量修改时，请先把鼠标移动在左边的固定列上，当鼠标变为黑箭头时，再配合CTRL或SHIFT键"),
                                    QStringLiteral("来选择要修改的行，然后右键点击要修改的某列，在弹出的对话框中输入要修改的值即可。"),
                                    QStringLiteral("对于不需要导入的行（系统中不允许导入空行，如果出现空行，可以选中空行），然后删除。")}));
    return page;
}

void TfrmExcelImport::showPage(int page)
{
    // back and next use m_page to decide which entering step or edit cancellation applies.
    m_page = page;
    // Only the current page's tab is shown.
    for (int i = 0; i < pages->count(); ++i)
        pages->setTabVisible(i, i == page);
    pages->setCurrentIndex(page);
    // Back is disabled on the first page, and on the last page Button4 reads "完成" and calls finish
    // through next.
    Button3->setEnabled(page > 0);
    Button4->setText(page == 3 ? kFinish : kNext);
}

// ---------------------------------------------------------------- page 0

void TfrmExcelImport::openSample()
{
    const QString file = samplePath(m_kind);
    // The file's existence is checked before anything tries to open it.
    if (!QFileInfo::exists(file)) {
        ShowMsg(QStringLiteral("例子Excel文件不存在，请检查！"), MsgInfo);
        return;
    }
    // openUrl returning false means nothing opened the file, so the warning names the native path.
    if (!prompts().openUrl(QUrl::fromLocalFile(file)))
        ShowMsg(QStringLiteral("无法打开例子文件“%1”，请检查系统中是否安装了能打开Excel文件的程序（如 LibreOffice）。")
                    .arg(QDir::toNativeSeparators(file)),
                MsgWarning);
}

void TfrmExcelImport::chooseSource()
{
    // The file dialog starts in the folder of the path already typed, or in the home folder when
    // the field is blank.
    const QString start = edtXlsFileName->text().trimmed().isEmpty()
        ? QDir::homePath()
        : QFileInfo(edtXlsFileName->text().trimmed()).absolutePath();
    const QString file = prompts().openFile(QStringLiteral("请选择excel源文件"), start,
                                            {QStringLiteral("Excel文件 (*.xlsx *.xls)"),
                                             QStringLiteral("CSV文本文件 (*.csv *.txt)"), QStringLiteral("所有文件 (*)")});
    // A cancelled dialog returns an empty name and leaves the field unchanged.
    if (!file.isEmpty())
        edtXlsFileName->setText(QDir::toNativeSeparators(file));
}

// ---------------------------------------------------------------- navigation

void TfrmExcelImport::back()
{
    if (m_page == 0)
        return;
    // Any pending cell edit on the page being left is discarded. Going back clears no data,
    // because the next Next rebuilds it.
    if (m_page == 2)
        DBGridEh2->cancelEdit();
    if (m_page == 3)
        DBGridEh3->cancelEdit();
    showPage(m_page - 1);
}

void TfrmExcelImport::next()
{
    // Each case advances only when its entering step returns true; on failure that step has
    // already shown its message.
    switch (m_page) {
    case 0:
        if (openSource())
            showPage(1);
        break;
    case 1:
        if (enterMapping())
            showPage(2);
        break;
    case 2:
        if (enterPreview())
            showPage(3);
        break;
    default:
        finish();
        break;
    }
}

// ---------------------------------------------------------------- page 1

bool TfrmExcelImport::openSource()
{
    const QString file = QDir::fromNativeSeparators(edtXlsFileName->text().trimmed());
    // The field must name an existing regular file, so a folder or a missing path is refused here.
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        ShowMsg(QStringLiteral("请选择要导入的excel源文件！"), MsgInfo);
        return false;
    }
    std::unique_ptr<Workbook> book;
    {
        // The wait cursor is limited to the opening of the file.
        WaitCursor wait;
        auto opened = openWorkbook(file);
        if (!opened) {
            ShowMsg(opened.error().message, MsgInfo, opened.error().detail);
            return false;
        }
        book = std::move(*opened);
    }
    // The previous workbook and sheet are replaced only after the new file opened, so a failed
    // open returns above and leaves them untouched.
    m_workbook = std::move(book);
    m_sheet = SheetData();
    m_sheetModel->setSheet(nullptr);
    ComboBox1->clear();
    // Filling the combo box and setting its index emit no activated signal, so the first sheet is
    // read directly.
    ComboBox1->addItems(m_workbook->sheetNames());
    ComboBox1->setCurrentIndex(0);
    sheetChosen(0);
    return true;
}

void TfrmExcelImport::sheetChosen(int index)
{
    // The view and the sheet are cleared first, so a failed read leaves an empty sheet, which
    // enterMapping then refuses.
    m_sheetModel->setSheet(nullptr);
    m_sheet = SheetData();
    if (!m_workbook || index < 0)
        return;
    // The lambda that runs at once limits the wait cursor to the read, so any error message
    // appears with the normal cursor.
    Result<SheetData> read = [&] {
        WaitCursor wait;
        return m_workbook->readSheet(index);
    }();
    if (!read) {
        ShowMsg(read.error().message, MsgInfo, read.error().detail);
        return;
    }
    m_sheet = std::move(*read);
    m_sheetModel->setSheet(&m_sheet);
}

// ---------------------------------------------------------------- page 2

bool TfrmExcelImport::enterMapping()
{
    // A sheet is empty when it has no headings, which happens when every row of the sheet is
    // blank.
    if (m_sheet.isEmpty()) {
        ShowMsg(QStringLiteral("工作表“%1”中没有数据，请选择其他工作表！").arg(ComboBox1->currentText()), MsgInfo);
        return false;
    }
    // Loads the field pairs that the kind's table has in the database; any failure shows the
    // generic open-failed message with its detail.
    auto rows = loadMapping(dmData->db(), m_kind.table);
    if (!rows) {
        ShowMsg(kMsgOpenFailed, MsgError, rows.error().detail);
        return false;
    }
    // Without at least one stored field pair there are no fields to map, so the import cannot go
    // on.
    if (rows->isEmpty()) {
        ShowMsg(QStringLiteral("数据库中没有“%1”的导入字段对应（cfg_import），无法导入！请用 tarvik-admin upgrade 补上。")
                    .arg(m_kind.table),
                MsgWarning);
        return false;
    }
    // matchHeadings receives the rows and the sheet's headings before they are copied into the
    // grid, so whatever it sets in a row's field is the grid's starting choice.
    matchHeadings(*rows, m_sheet.headings);
    // Drops any pending edit before the rows are replaced, so it cannot land on the new rows.
    DBGridEh2->cancelEdit();
    // S_Field is held but not shown; mappingRows reads it back, and it becomes the field name of
    // the matching preview column.
    m_mapping.setFields({QStringLiteral("S_Field"), QStringLiteral("F_fieldName"), QStringLiteral("F_Field")});
    for (const MappingRow &r : std::as_const(*rows))
        m_mapping.appendRow({{QStringLiteral("S_Field"), r.sField},
                             {QStringLiteral("F_fieldName"), r.fieldName},
                             {QStringLiteral("F_Field"), r.field}});
    m_mapping.setCurrent(0);
    // The pick list starts with an empty entry so that a field can be unmapped. For example,
    // headings [编号, 名称] give ["", 编号, 名称].
    QStringList pick{QString()};
    pick << m_sheet.headings;
    DBGridEh2->setColumnPickList(DBGridEh2->columnIndex(QStringLiteral("F_Field")), pick);
    return true;
}

QList<MappingRow> TfrmExcelImport::mappingRows() const
{
    QList<MappingRow> rows;
    // Reads the rows back in grid order. The Excel field is trimmed, so a choice of only spaces
    // counts as unmapped.
    for (int r = 0; r < m_mapping.count(); ++r)
        rows << MappingRow{m_mapping.text(r, QStringLiteral("S_Field")), m_mapping.text(r, QStringLiteral("F_fieldName")),
                           m_mapping.text(r, QStringLiteral("F_Field")).trimmed()};
    return rows;
}

// ---------------------------------------------------------------- page 3

bool TfrmExcelImport::enterPreview()
{
    // A pending edit that does not commit keeps the wizard on the mapping page.
    if (!DBGridEh2->commitEdit())
        return false;
    QList<MappingRow> rows = mappingRows();
    // A heading typed into the mapping must be one the sheet has.
    bool anyMapped = false;
    // Each non-empty choice must match a heading exactly. The first one that does not gets the
    // grid cursor on its row and field.
    for (int r = 0; r < rows.size(); ++r) {
        if (rows[r].field.isEmpty())
            continue;
        anyMapped = true;
        if (!m_sheet.headings.contains(rows[r].field)) {
            ShowMsg(QStringLiteral("字段“%1”出错：Excel表中没有这一列，请从列表中选择对应的Excel字段，或清为空白！")
                        .arg(rows[r].field),
                    MsgError);
            DBGridEh2->setCurrentRow(r);
            DBGridEh2->focusField(QStringLiteral("F_Field"));
            return false;
        }
    }
    // Leaving every field empty would build rows with no values, so at least one mapping is
    // required.
    if (!anyMapped) {
        ShowMsg(QStringLiteral("没有选择任何对应的Excel字段，请至少为一个源字段选择对应的Excel字段！"), MsgInfo);
        return false;
    }

    WaitCursor wait;
    // A range of at least 1 keeps a sheet with no data rows from giving a 0-to-0 range, which
    // QProgressBar draws as a busy indicator.
    ProgressBar1->setRange(0, std::max(1, int(m_sheet.rows.size())));
    ProgressBar1->setValue(1);
    ProgressBar1->setVisible(true);
    // Built apart from the grid: a long sheet would otherwise redraw it once per row.
    DBGridEh3->setRowSet(nullptr);
    // The callback updates the progress bar on every 1000th sheet row; for example, row 2000 sets
    // the value to 2001. Processing events without user input repaints the window while blocking
    // clicks in the middle of the build.
    buildPreview(m_sheet, rows, m_preview, [this](int sheetRow) {
        if (sheetRow % 1000 == 0) {
            ProgressBar1->setValue(sheetRow + 1);
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    });
    DBGridEh3->setRowSet(&m_preview);
    // The preview is corrected in place before the write.
    DBGridEh3->setReadOnly(false);
    // Every mapping row, mapped or not, gets a preview column keyed by S_Field and captioned with
    // F_fieldName, in the mapping's order.
    QVector<GridColumn> columns;
    for (const MappingRow &m : std::as_const(rows)) {
        GridColumn c(m.sField, m.fieldName, 75);
        c.alignment = ColumnAlign::Left;
        columns << c;
    }
    DBGridEh3->setColumns(columns);
    ProgressBar1->setVisible(false);
    return true;
}

void TfrmExcelImport::changeSelectedColumn()
{
    // Commits the cell being typed first, so the bulk value is applied on top of it and does not
    // lose it.
    if (!DBGridEh3->commitEdit())
        return;
    QList<int> rows;
    // selectedRows counts only rows whose whole width is selected, as happens when rows are picked
    // on the vertical header.
    for (const QModelIndex &i : DBGridEh3->view()->selectionModel()->selectedRows())
        rows << i.row();
    if (rows.isEmpty()) {
        ShowMsg(QStringLiteral("请选中要更新的行，前面的固定行显示为箭头，\n表示选中行！"), MsgInfo);
        return;
    }
    // The column of the current cell, the one right-clicked, names the field to change.
    const QString field = DBGridEh3->column(DBGridEh3->currentColumn()).field;
    if (field.isEmpty())
        return;
    const QString value = TDLGeditCurList::ask(this);
    // An empty answer means cancel, so a blank value cannot be applied in bulk.
    if (value.isEmpty())
        return;
    for (int r : std::as_const(rows))
        m_preview.setValue(r, field, value);
}

void TfrmExcelImport::deleteSelectedRows()
{
    // The row being edited may be removed, so its pending edit is dropped instead of committed.
    DBGridEh3->cancelEdit();
    QList<int> rows;
    for (const QModelIndex &i : DBGridEh3->view()->selectionModel()->selectedRows())
        rows << i.row();
    // Without whole-row selections, the current row alone is removed after its own confirmation;
    // with no current row nothing happens.
    if (rows.isEmpty()) {
        const int current = DBGridEh3->currentRow();
        if (current < 0)
            return;
        if (ShowMsg(QStringLiteral("真的要删除当前行吗？"), MsgQuestion) == MsgOk)
            m_preview.remove(current);
        return;
    }
    if (ShowMsg(QStringLiteral("真的要删除当前选中的多行数据吗？"), MsgQuestion) != MsgOk)
        return;
    // Rows are removed from the highest index down, so earlier removals do not shift the later
    // ones. For example, {2, 5} removes 5 and then 2; the other order would delete the row that
    // was at 6.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int r : std::as_const(rows))
        m_preview.remove(r);
}

// ---------------------------------------------------------------- finish

void TfrmExcelImport::showRefusal(const Error &error, int row, const QString &field)
{
    // The prefix states that nothing was imported, because a refusal writes no rows at all.
    ShowMsg(QStringLiteral("导入失败，没有导入任何数据：\n") + error.message, MsgError, error.detail);
    // A row of -1 or past the end means there is no row to point at, so only the message is shown.
    if (row >= 0 && row < m_preview.count()) {
        DBGridEh3->setCurrentRow(row);
        if (!field.isEmpty())
            DBGridEh3->focusField(field);
    }
}

void TfrmExcelImport::finish()
{
    // A cell edit that fails to commit stops the write.
    if (!DBGridEh3->commitEdit())
        return;
    if (m_preview.count() == 0) {
        ShowMsg(QStringLiteral("没有可导入的数据！"), MsgInfo);
        return;
    }
    // The dialog closes only when the write succeeds; otherwise it stays on the preview with the
    // rows as they were.
    if (m_kind.importsLines() ? finishLines() : finishMaster())
        accept();
}

bool TfrmExcelImport::finishMaster()
{
    MasterImport import(dmData->db(), m_kind);
    // The wait cursor is limited to the run, so both the refusal and the success messages appear
    // with the normal cursor.
    Result<ImportOutcome> done = [&] {
        WaitCursor wait;
        return import.run(m_preview);
    }();
    if (!done) {
        // On failure, MasterImport's refusal supplies the row and field to put the cursor on.
        showRefusal(done.error(), import.refusal().row, import.refusal().field);
        return false;
    }
    // Nothing written means either no row had a code or a name (the existing list is empty) or
    // every code was already present. In both cases the wizard stays open.
    if (done->written == 0) {
        ShowMsg(done->existing.isEmpty()
                    ? QStringLiteral("没有可导入的数据！预览中的行既没有编号也没有名称。")
                    : QStringLiteral("预览中所有行的编号都已经存在，没有导入任何数据！"),
                MsgInfo);
        return false;
    }
    ShowMsg(importSuccessMessage(*done), MsgInfo);
    return true;
}

bool TfrmExcelImport::finishLines()
{
    // Without a bill, line kinds write nothing; run asserts that a target is present for them.
    if (!m_target)
        return false;
    RowRefusal refusal;
    // billLinesFromPreview fills `refusal` with the offending row and field when it fails.
    auto lines = billLinesFromPreview(dmData->db(), m_preview, *m_target, &refusal);
    if (!lines) {
        showRefusal(lines.error(), refusal.row, refusal.field);
        return false;
    }
    if (lines->lines.isEmpty()) {
        ShowMsg(QStringLiteral("没有可导入的数据！预览中的行既没有编码也没有名称。"), MsgInfo);
        return false;
    }
    for (const QVariantMap &line : std::as_const(lines->lines)) {
        // appendLine returning false means the bill is not being entered or edited, so the import
        // stops and the dialog stays open.
        if (!m_target->appendLine(line)) {
            ShowMsg(QStringLiteral("单据不在录入状态，不能导入明细！请先点“新增”或“修改”。"), MsgWarning);
            return false;
        }
    }
    QString text = QStringLiteral("导入非常成功，请检查资料表核对！\n共导入 %1 行明细，保存单据后才会记入库存。")
                       .arg(lines->lines.size());
    // Rows with neither a code nor a name are counted in `dropped` and reported, not imported.
    if (lines->dropped > 0)
        text += QStringLiteral("\n另有 %1 行既没有编码也没有名称，没有导入。").arg(lines->dropped);
    ShowMsg(text, MsgInfo);
    return true;
}

// ---------------------------------------------------------------- TDLGeditCurList

TDLGeditCurList::TDLGeditCurList(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DLGeditCurList"));
    setWindowTitle(QStringLiteral("批量修改当前列"));
    auto *l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QStringLiteral("请输入要填写的字段值："), this));
    edtCurValue = new QLineEdit(this);
    edtCurValue->setObjectName(QStringLiteral("edtCurValue"));
    l->addWidget(edtCurValue);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    // The OK button is the default button, so Enter in the text field confirms.
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    l->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(320, 120);
}

QString TDLGeditCurList::ask(QWidget *parent)
{
    TDLGeditCurList dlg(parent);
    // Any outcome other than acceptance returns an empty string, which the caller treats as
    // "change nothing".
    if (prompts().execDialog(dlg) != QDialog::Accepted || dlg.result() != QDialog::Accepted)
        return QString();
    return dlg.edtCurValue->text();
}

} // namespace tarvik::admin
