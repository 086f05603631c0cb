/*
 * Edits one finished product and its bill of materials in a dialog. The header boxes mirror a
 * ProductRecord through showRecord and record, while the material lines are the list window's own
 * BOM row set, held by reference. New and Copy detach that set and reopen it empty; save, reject
 * and the destructor hand it back to the list. Materials arrive either through BomTarget from the
 * material chooser or by typing a code and pressing Enter, and a RowSet signal keeps line totals
 * and stale texts in step. In Change mode the navigator moves through the list's products, asking
 * before edits are thrown away.
 */
#include "master/product/frmproductedit.h"

#include "data/dmdata.h"
#include "data/forms.h"
#include "data/grid/datagrid.h"
#include "data/grid/gridservices.h"
#include "data/prompts.h"
#include "data/rowset.h"
#include "data/schema.h"
#include "data/session.h"
#include "master/categorytree.h"
#include "master/dlggoodxz.h"
#include "master/frmtreecodeman.h"
#include "master/numberbox.h"
#include "master/partnerui.h"
#include "master/product/frmproductgl.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// The unit names feed both the header combo and the grid's F_unit pick list.
const QString kUnitSql = QStringLiteral("SELECT F_name FROM t_code WHERE F_type = 'unit' ORDER BY F_ID");

QLineEdit *textBox(QWidget *parent, const char *name, const char *column)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    // Every header text box is capped by its column in the Product table.
    limitToColumn(e, QStringLiteral("Product"), QString::fromLatin1(column));
    return e;
}

// Money held to 4 places and shown with the currency sign, quantities to 6 places.
const QString kMoneyPicture = QStringLiteral("￥,0.00##;-￥,0.00##");
const QString kQuantityPicture = QStringLiteral(",0.######");

NumberBox *numberBox(QWidget *parent, const char *name, int places, const QString &picture)
{
    auto *b = new NumberBox(parent, places, picture);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QToolButton *navButton(QWidget *parent, const QString &text)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The material fields a BOM line copies.
const char *const kMaterialFields[] = {"F_goodName", "F_type", "F_spec", "F_unit", "F_address"};

} // namespace

QStringList TFrmProductEdit::BomTarget::itemCodes() const
{
    // Codes are tested trimmed but returned as stored; lines with a blank code are skipped.
    QStringList codes;
    for (int row = 0; row < m_editor.m_lines.count(); ++row)
        if (const QString c = m_editor.m_lines.text(row, QStringLiteral("F_goodcode")); !c.trimmed().isEmpty())
            codes << c;
    return codes;
}

QString TFrmProductEdit::BomTarget::ownerValue() const
{
    // Only an existing product has an owner code; New and Copy give an empty string.
    return m_editor.m_mode == ProductEditMode::Change ? m_editor.m_loaded.code : QString();
}

bool TFrmProductEdit::BomTarget::appendLine(const QVariantMap &line)
{
    RowSet &lines = m_editor.m_lines;
    // While the flag is set, the valueChanged handler does not clear the texts as F_goodcode is
    // written; the rollback resets it on return.
    const QScopedValueRollback filling(m_editor.m_fillingLine, true);
    // A chosen material takes the empty line the cursor stands on before a new one is added.
    int row = lines.current();
    // A new line is added unless the current row is a new line with a blank code. For example,
    // with the cursor on a just-appended empty line, the material fills it; on a stored line, a
    // fresh row is appended.
    if (row < 0 || !lines.isNew(row) || !lines.text(row, QStringLiteral("F_goodcode")).trimmed().isEmpty())
        row = lines.append();
    // Keys that the line set has no field for are dropped.
    for (auto it = line.begin(); it != line.end(); ++it)
        if (lines.hasField(it.key()))
            lines.setValue(row, it.key(), it.value());
    // The total is recomputed after amount and price may have been written.
    ProductStore::recomputeLineTotal(lines, row);
    return true;
}

TFrmProductEdit::TFrmProductEdit(ProductEditMode mode, TFrmProductGL &list, QWidget *parent)
    : QDialog(parent ? parent : mainWindow()), m_mode(mode), m_list(list), m_lines(*list.bomLines()), m_target(*this)
{
    setObjectName(QStringLiteral("FrmProductEdit"));

    auto *head = new QGroupBox(this);
    edtCode = textBox(head, "edtCode", "F_code");
    edtPYcode = textBox(head, "edtPYcode", "F_PYcode");
    edtName = textBox(head, "edtName", "F_name");
    cbeType = textBox(head, "cbeType", "F_type");
    sbType = new QToolButton(head);
    sbType->setText(QStringLiteral("…"));
    sbType->setFocusPolicy(Qt::NoFocus);
    edtSpec = textBox(head, "edtSpec", "F_spec");
    cbbUnit = new QComboBox(head);
    cbbUnit->setObjectName(QStringLiteral("cbbUnit"));
    cbbUnit->setEditable(true);
    cbbUnit->setInsertPolicy(QComboBox::NoInsert);
    limitToColumn(cbbUnit->lineEdit(), QStringLiteral("Product"), QStringLiteral("F_unit"));
    cePrice1 = numberBox(head, "cePrice1", NumberBox::kMoneyPlaces, kMoneyPicture);
    cePrice2 = numberBox(head, "cePrice2", NumberBox::kMoneyPlaces, kMoneyPicture);
    rceDeptUp = numberBox(head, "rceDeptUp", NumberBox::kQuantityPlaces, kQuantityPicture);
    rceDeptDown = numberBox(head, "rceDeptDown", NumberBox::kQuantityPlaces, kQuantityPicture);
    rceAmount = numberBox(head, "rceAmount", NumberBox::kQuantityPlaces, kQuantityPicture);
    cePrice = numberBox(head, "cePrice", NumberBox::kMoneyPlaces, kMoneyPicture);
    ceTotalPrice = numberBox(head, "ceTotalPrice", NumberBox::kMoneyPlaces, kMoneyPicture);
    // The names a refused number is given (the labels below are not the boxes' buddies).
    const std::pair<NumberBox *, const char *> captions[] = {
        {cePrice1, "参考价一"}, {cePrice2, "参考价二"}, {rceDeptUp, "库存上限"}, {rceDeptDown, "库存下限"},
        {rceAmount, "期初数量"}, {cePrice, "单价"},      {ceTotalPrice, "金额"}};
    for (const auto &[box, caption] : captions)
        box->setCaption(QString::fromUtf8(caption));
    Memo1 = new QPlainTextEdit(head);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    // Tab leaves the memo instead of being typed into it.
    Memo1->setTabChangesFocus(true);
    Memo1->setFixedHeight(46);
    cbFlag = new QCheckBox(QStringLiteral("停用"), head);
    cbFlag->setObjectName(QStringLiteral("cbFlag"));

    auto *typeBox = new QHBoxLayout;
    typeBox->setSpacing(0);
    typeBox->addWidget(cbeType, 1);
    typeBox->addWidget(sbType);

    auto *g = new QGridLayout(head);
    auto label = [head](const char *text) { return new QLabel(QString::fromUtf8(text), head); };
    g->addWidget(label("产品编号："), 0, 0);
    g->addWidget(edtCode, 0, 1);
    g->addWidget(label("拼音编码："), 0, 2);
    g->addWidget(edtPYcode, 0, 3);
    g->addWidget(label("产品名称："), 0, 4);
    g->addWidget(edtName, 0, 5);
    g->addWidget(label("产品类型："), 1, 0);
    g->addLayout(typeBox, 1, 1);
    g->addWidget(label("规    格："), 1, 2);
    g->addWidget(edtSpec, 1, 3);
    g->addWidget(label("单    位："), 1, 4);
    g->addWidget(cbbUnit, 1, 5);
    // The price captions are kept so they can be hidden along with their boxes.
    priceLabels = {label("参考价一："), label("参考价二："), label("单    价："), label("金    额：")};
    g->addWidget(priceLabels[0], 2, 0);
    g->addWidget(cePrice1, 2, 1);
    g->addWidget(priceLabels[1], 2, 2);
    g->addWidget(cePrice2, 2, 3);
    g->addWidget(label("库存上限："), 2, 4);
    g->addWidget(rceDeptUp, 2, 5);
    g->addWidget(label("库存下限："), 3, 0);
    g->addWidget(rceDeptDown, 3, 1);
    g->addWidget(label("期初数量："), 3, 2);
    g->addWidget(rceAmount, 3, 3);
    g->addWidget(priceLabels[2], 3, 4);
    g->addWidget(cePrice, 3, 5);
    g->addWidget(priceLabels[3], 4, 0);
    g->addWidget(ceTotalPrice, 4, 1);
    // Prices and money only for an operator with the price right; the values are kept all the same.
    const bool prices = loginContext().seesPrices();
    for (QWidget *w : {static_cast<QWidget *>(cePrice1), static_cast<QWidget *>(cePrice2),
                       static_cast<QWidget *>(cePrice), static_cast<QWidget *>(ceTotalPrice)})
        w->setVisible(prices);
    for (QLabel *l : priceLabels)
        l->setVisible(prices);
    g->addWidget(cbFlag, 4, 2);
    g->addWidget(label("备注信息："), 5, 0, Qt::AlignTop);
    g->addWidget(Memo1, 5, 1, 1, 5);
    // Only the box columns stretch; the caption columns keep their natural width.
    for (int c : {1, 3, 5})
        g->setColumnStretch(c, 1);

    DBGridEh1 = new DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setRowSet(&m_lines);
    // These are the designed columns; prepareGrid later loads a saved layout over them.
    DBGridEh1->setColumns(designedBomColumns());
    showCategoryPathsReadably(DBGridEh1);
    btnAddLine = new QPushButton(QStringLiteral("新增"), this);
    btnAddLine->setObjectName(QStringLiteral("btnAddLine"));
    btnDelLine = new QPushButton(QStringLiteral("删除"), this);
    btnDelLine->setObjectName(QStringLiteral("btnDelLine"));
    popup = new QMenu(this);
    connect(popup->addAction(QStringLiteral("新增")), &QAction::triggered, this, &TFrmProductEdit::addLines);
    connect(popup->addAction(QStringLiteral("删除")), &QAction::triggered, this, &TFrmProductEdit::deleteLine);
    DBGridEh1->setPopupMenu(popup);

    cbContinue = new QCheckBox(QStringLiteral("连续新增"), this);
    cbContinue->setObjectName(QStringLiteral("cbContinue"));
    // Continuous entry is on by default, so after a new product is saved the form resets for the
    // next one.
    cbContinue->setChecked(true);
    cbContinue->setFocusPolicy(Qt::NoFocus);
    navigator = new QWidget(this);
    auto *nav = new QHBoxLayout(navigator);
    nav->setContentsMargins(0, 0, 0, 0);
    sbFirst = navButton(navigator, QStringLiteral("首项"));
    sbPrior = navButton(navigator, QStringLiteral("前项"));
    sbNext = navButton(navigator, QStringLiteral("后项"));
    sbLast = navButton(navigator, QStringLiteral("末项"));
    for (QToolButton *b : {sbFirst, sbPrior, sbNext, sbLast})
        nav->addWidget(b);
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // No button becomes the default, so Enter in a box or the grid does not press one.
    for (QPushButton *b : {btnAddLine, btnDelLine, btnOk, btnCancel})
        b->setAutoDefault(false);

    auto *lineButtons = new QHBoxLayout;
    lineButtons->addWidget(new QLabel(QStringLiteral("原料明细："), this));
    lineButtons->addStretch();
    lineButtons->addWidget(btnAddLine);
    lineButtons->addWidget(btnDelLine);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(cbContinue);
    bottom->addWidget(navigator);
    bottom->addStretch();
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(head);
    layout->addLayout(lineButtons);
    layout->addWidget(DBGridEh1, 1);
    layout->addLayout(bottom);
    resize(820, 560);

    connect(sbType, &QToolButton::clicked, this,
            [this] { setCategoryBoxPath(cbeType, TFrmTreeCodeMan::choose(true, categoryBoxPath(cbeType))); });
    // Either box changing sets the total to amount × price.
    connect(rceAmount, &NumberBox::valueChanged, this, &TFrmProductEdit::recomputeTotal);
    connect(cePrice, &NumberBox::valueChanged, this, &TFrmProductEdit::recomputeTotal);
    connect(btnAddLine, &QPushButton::clicked, this, &TFrmProductEdit::addLines);
    connect(btnDelLine, &QPushButton::clicked, this, &TFrmProductEdit::deleteLine);
    connect(btnOk, &QPushButton::clicked, this, &TFrmProductEdit::save);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmProductEdit::reject);
    connect(sbFirst, &QToolButton::clicked, this, &TFrmProductEdit::moveFirst);
    connect(sbPrior, &QToolButton::clicked, this, &TFrmProductEdit::movePrior);
    connect(sbNext, &QToolButton::clicked, this, &TFrmProductEdit::moveNext);
    connect(sbLast, &QToolButton::clicked, this, &TFrmProductEdit::moveLast);
    connect(DBGridEh1, &DataGrid::enterPressed, this, &TFrmProductEdit::onGridEnter);
    connect(DBGridEh1, &DataGrid::editButtonClicked, this, [this](int, const QString &field) {
        if (field.compare(QLatin1String("F_goodName"), Qt::CaseInsensitive) == 0)
            addLines();
    });
    // Amount or price edits redo the line total. A code edit by the user clears the texts copied
    // for the old code, but not while the editor is filling the line itself.
    connect(&m_lines, &RowSet::valueChanged, this, [this](int row, int field) {
        const QString f = m_lines.fieldName(field).toLower();
        if (f == QLatin1String("f_amount") || f == QLatin1String("f_price"))
            ProductStore::recomputeLineTotal(m_lines, row);
        else if (f == QLatin1String("f_goodcode") && !m_fillingLine)
            clearMaterialTexts(row);
    });
    // The filter refills the unit list each time the combo gains focus.
    cbbUnit->installEventFilter(this);
    new EditorKeys(this, [this] { save(); }, [this] { reject(); });
    InstallTitleSort(DBGridEh1, SortGroup::A);

    // The header and the lines by mode.
    const RowSet &products = *m_list.products();
    // New keeps an empty record, and so does Change or Copy when the list has no current row.
    if (mode != ProductEditMode::New && products.current() >= 0)
        m_loaded = ProductRecord::fromRow(products, products.current());
    // Copy first saves the source lines into a clone, because startEmptyBom reopens m_lines and
    // would lose them. The record's id is set to 0 so it saves as a new product, and the lines are
    // copied back with the filling flag set so their codes do not clear the copied texts.
    if (mode == ProductEditMode::Copy) {
        RowSet clone;
        ProductStore::openEmptyBom(clone);
        ProductStore::copyBomLines(m_lines, clone);
        m_loaded.id = 0;
        startEmptyBom();
        const QScopedValueRollback filling(m_fillingLine, true);
        ProductStore::copyBomLines(clone, m_lines);
    } else if (mode == ProductEditMode::New) {
        startEmptyBom();
    }
    // New and Copy get a blank line to type into; Change shows the stored lines only.
    if (mode != ProductEditMode::Change)
        offerEmptyLine();
    showRecord(m_loaded);
    prepareGrid();
    setMode(mode);
    SetFormPlacement(this, 1);
}

TFrmProductEdit::~TFrmProductEdit()
{
    // However the editor ends, the list gets its line set back.
    if (!m_done) {
        m_lines.cancelUpdates();
        m_list.setLinesDetached(false);
        m_list.relinkLines();
    }
}

void TFrmProductEdit::setMode(ProductEditMode mode)
{
    m_mode = mode;
    setWindowTitle(mode == ProductEditMode::Change ? QStringLiteral("产成品(BOM)档案 - 修改")
                                                   : QStringLiteral("产成品(BOM)档案 - 新增"));
    // The code of an existing product is locked; New and Copy let it be typed.
    setBoxLocked(edtCode, mode == ProductEditMode::Change);
    cbContinue->setVisible(mode != ProductEditMode::Change);
    // The navigator only makes sense for stored products, and continuous entry only for new ones.
    navigator->setVisible(mode == ProductEditMode::Change);
}

void TFrmProductEdit::startEmptyBom()
{
    // The list is told the line set is detached before it is reopened empty; save, reject and the
    // destructor undo this.
    m_list.setLinesDetached(true);
    ProductStore::openEmptyBom(m_lines);
}

void TFrmProductEdit::offerEmptyLine()
{
    // A new bill of materials has a line to type the first code into (a blank line is never stored).
    if (m_lines.isEmpty()) {
        m_lines.append();
        // The cursor goes to the first column, ready for a code.
        DBGridEh1->setCurrentColumn(0);
    }
}

void TFrmProductEdit::prepareGrid()
{
    LoadGridLayout(DBGridEh1, QStringLiteral("ProcductInfo2"));
    ApplyCustomFieldCaptions(DBGridEh1);
    FormatGridColumns(DBGridEh1, 3, 1);
    DBGridEh1->setReadOnly(false);
    // Only these fields and the custom columns can be edited; every other column becomes
    // read-only.
    QStringList editable = {QStringLiteral("f_goodcode"), QStringLiteral("f_price"), QStringLiteral("f_amount"),
                            QStringLiteral("f_totalprice"), QStringLiteral("f_memo1"), QStringLiteral("f_unit")};
    for (const QString &c : customColumns())
        editable << c.toLower();
    for (int i = 0; i < DBGridEh1->columnCount(); ++i) {
        const QString f = DBGridEh1->column(i).field.toLower();
        DBGridEh1->setColumnReadOnly(i, !editable.contains(f));
        // F_goodname gets an edit button, which the constructor wires to open the material
        // chooser.
        DBGridEh1->setColumnEditButton(i, f == QLatin1String("f_goodname"));
        // The maximum length follows the ProductDetail schema where it gives a positive length.
        if (const ColumnDef *c = findTable(QStringLiteral("ProductDetail"))->column(f); c && c->length > 0)
            DBGridEh1->setColumnMaxLength(i, c->length);
    }
    // A pick list that fails to open is reported, and the column stays editable without it.
    if (auto r = SetColumnPickList(kUnitSql, {}, DBGridEh1, QStringLiteral("F_unit")); !r)
        ShowMsg(kMsgOpenFailed, MsgError, r.error().detail);
}

ProductRecord TFrmProductEdit::record() const
{
    ProductRecord r;
    // Only Change carries the stored id; New and Copy save with 0.
    r.id = m_mode == ProductEditMode::Change ? m_loaded.id : 0;
    r.code = edtCode->text();
    r.pyCode = edtPYcode->text();
    r.name = edtName->text();
    r.type = categoryBoxPath(cbeType);
    r.spec = edtSpec->text();
    r.unit = cbbUnit->currentText();
    r.price1 = cePrice1->value();
    r.price2 = cePrice2->value();
    r.deptUp = rceDeptUp->value();
    r.deptDown = rceDeptDown->value();
    r.amount = rceAmount->value();
    r.price = cePrice->value();
    r.totalPrice = ceTotalPrice->value();
    r.memo = Memo1->toPlainText();
    r.flag = cbFlag->isChecked();
    return r;
}

void TFrmProductEdit::showRecord(const ProductRecord &r)
{
    edtCode->setText(r.code);
    edtPYcode->setText(r.pyCode);
    edtName->setText(r.name);
    setCategoryBoxPath(cbeType, r.type);
    edtSpec->setText(r.spec);
    cbbUnit->setEditText(r.unit);
    cePrice1->setValue(r.price1);
    cePrice2->setValue(r.price2);
    rceDeptUp->setValue(r.deptUp);
    rceDeptDown->setValue(r.deptDown);
    {
        // The stored value is shown as stored, not recomputed.
        const QSignalBlocker a(rceAmount), p(cePrice);
        rceAmount->setValue(r.amount);
        cePrice->setValue(r.price);
    }
    // The total is also set from the record, after the blocked pair, so it shows the stored
    // figure.
    ceTotalPrice->setValue(r.totalPrice);
    Memo1->setPlainText(r.memo);
    cbFlag->setChecked(r.flag);
}

void TFrmProductEdit::clearHeader()
{
    // m_loaded is reset too, so headerChanged then compares against an empty record.
    m_loaded = ProductRecord{};
    showRecord(m_loaded);
}

void TFrmProductEdit::recomputeTotal()
{
    // For example, an amount of 2.5 and a price of 4 give 10.
    ceTotalPrice->setValue(rceAmount->value() * cePrice->value());
}

bool TFrmProductEdit::headerChanged() const
{
    // Every field except id is compared, and the doubles exactly, so any retyped number counts as
    // a change.
    const ProductRecord now = record();
    const ProductRecord &was = m_loaded;
    return now.code != was.code || now.pyCode != was.pyCode || now.name != was.name || now.type != was.type
        || now.spec != was.spec || now.unit != was.unit || now.price1 != was.price1 || now.price2 != was.price2
        || now.deptUp != was.deptUp || now.deptDown != was.deptDown || now.amount != was.amount
        || now.price != was.price || now.totalPrice != was.totalPrice || now.memo != was.memo || now.flag != was.flag;
}

bool TFrmProductEdit::save()
{
    // The steps run in a fixed order: commit the open cell, check the lines, check the numbers,
    // ask the store for a refusal, then save.
    if (!DBGridEh1->commitEdit())
        return false; // the cell being edited refused what was typed
    if (!checkLinesBeforeSave())
        return false;
    QString refusedNumber;
    // The boxes are checked in this order, and the first one that refuses is focused with its
    // message.
    if (NumberBox *box = NumberBox::firstRefusal(
            {cePrice1, cePrice2, rceDeptUp, rceDeptDown, rceAmount, cePrice, ceTotalPrice}, &refusedNumber)) {
        ShowMsg(refusedNumber, MsgWarning);
        box->setFocus();
        return false;
    }
    ProductStore store(dmData->db());
    const ProductRecord r = record();
    // A failed query comes back as an error, a business refusal as a non-empty message, and a
    // clean pass as an empty one.
    auto refused = store.refusal(m_mode, r);
    if (!refused) {
        showFailure(kMsgSaveFailed, refused.error());
        return false;
    }
    if (!refused->isEmpty()) {
        ShowMsg(*refused, MsgInfo);
        edtCode->setFocus();
        return false;
    }
    auto id = store.save(m_mode, r, m_lines);
    if (!id) {
        ShowMsg(id.message(), MsgError, id.error().detail);
        return false;
    }
    // The list is given its lines back and refreshed onto the saved code, trimmed.
    const QString code = r.code.trimmed();
    m_list.setLinesDetached(false);
    m_list.refreshTo(code);
    // Change, or New without continuous entry, closes the dialog. Otherwise the form resets to a
    // fresh New with an empty BOM and a blank line.
    if (m_mode == ProductEditMode::Change || !cbContinue->isChecked()) {
        m_done = true;
        accept();
        return true;
    }
    clearHeader();
    setMode(ProductEditMode::New);
    startEmptyBom();
    offerEmptyLine();
    edtCode->setFocus();
    return true;
}

void TFrmProductEdit::reject()
{
    // The open cell is dropped before the line updates are discarded.
    DBGridEh1->cancelEdit();
    m_lines.cancelUpdates();
    // Change never detached the lines, so only New and Copy hand them back.
    if (m_mode != ProductEditMode::Change) {
        m_list.setLinesDetached(false);
        m_list.relinkLines();
    }
    // m_done is set before the dialog closes, so the destructor does not undo the lines a second
    // time.
    m_done = true;
    QDialog::reject();
}

void TFrmProductEdit::closeEvent(QCloseEvent *event)
{
    // Closing the window goes through reject, unless save or reject has already finished.
    if (!m_done)
        reject();
    event->accept();
}

void TFrmProductEdit::addLines()
{
    // The material chooser appends here (target 11); it stays open until closed.
    DBGridEh1->commitEdit();
    TDlgGoodXz::appendTo(m_target);
}

void TFrmProductEdit::deleteLine()
{
    // Nothing happens on an empty set or when no row is current.
    if (m_lines.isEmpty() || m_lines.current() < 0)
        return;
    // The confirmation names the current line's material.
    const QString name = m_lines.text(QStringLiteral("F_goodName"));
    if (ShowMsg(QStringLiteral("真的要删除当前原料名为 \"") + name + QStringLiteral("\"的原料吗？"), MsgQuestion) != MsgOk)
        return;
    DBGridEh1->cancelEdit();
    m_lines.remove(m_lines.current());
}

Result<std::optional<QVariantMap>> TFrmProductEdit::lookUpMaterial(const QString &code)
{
    // The code is found without regard to the case of its letters; the line takes the material's spelling.
    Database &db = dmData->db();
    // The code is matched regardless of case. An exact-case match sorts first, then the lowest
    // F_ID, and LIMIT keeps one row; for example, typing "ab1" when both "AB1" and "ab1" exist
    // picks "ab1".
    auto q = db.exec(
        QStringLiteral("SELECT F_code, F_name, F_type, F_spec, F_unit, F_address, F_PYcode, F_ZF1, F_ZF2, F_ZF3, F_ZF4, "
                       "F_ZF5, F_SZ1, F_SZ2, F_SZ3, F_RQ1, F_RQ2, F_RQ3 FROM t_goods WHERE %1"
                       " ORDER BY CASE WHEN F_code = ? THEN 0 ELSE 1 END, F_ID LIMIT 1")
            .arg(db.codeEquals(QStringLiteral("F_code"))),
        {Database::foldCode(code), code});
    // The error is shown here, so callers only stop.
    if (!q) {
        ShowMsg(kMsgOpenFailed, MsgError, q.error().detail);
        return q.error();
    }
    // A code that is not found gives an empty optional, which is not an error.
    if (!q->next())
        return std::optional<QVariantMap>();
    QVariantMap material;
    const QSqlRecord rec = q->record();
    for (int i = 0; i < rec.count(); ++i)
        material.insert(rec.fieldName(i).toLower(), q->value(i));
    return std::optional<QVariantMap>(material);
}

void TFrmProductEdit::fillFromMaterial(int row, const QVariantMap &material, bool asEntered)
{
    const QScopedValueRollback filling(m_fillingLine, true);
    // The code was found without regard to case: the line takes the material's own spelling.
    m_lines.setValue(row, QStringLiteral("F_goodcode"), material.value(QStringLiteral("f_code")));
    const char *const from[] = {"f_name", "f_type", "f_spec", "f_unit", "f_address"};
    // from[i] feeds kMaterialFields[i], such as f_name to F_goodName, so the two arrays must keep
    // the same order.
    for (int i = 0; i < 5; ++i)
        m_lines.setValue(row, QString::fromLatin1(kMaterialFields[i]), material.value(QString::fromLatin1(from[i])));
    // Custom columns are overwritten when the code was entered; otherwise only empty ones are
    // filled.
    for (const QString &c : customColumns())
        if (asEntered || m_lines.value(row, c).isNull())
            m_lines.setValue(row, c, material.value(c.toLower()));
    // Lines of a stored product carry its code as F_mainCode.
    if (m_mode == ProductEditMode::Change)
        m_lines.setValue(row, QStringLiteral("F_mainCode"), m_loaded.code);
    if (asEntered || m_lines.value(row, QStringLiteral("F_price")).isNull()) {
        const QString code = material.value(QStringLiteral("f_code")).toString();
        // The default price is the kind-1 LastGoodPrice, or 0 if the lookup fails.
        m_lines.setValue(row, QStringLiteral("F_price"), dmData->LastGoodPrice(code, QString(), 1).valueOr(0));
    }
}

void TFrmProductEdit::clearMaterialTexts(int row)
{
    // The texts and the default price were taken for the code the user has just overtyped: they
    // belong to another material (the quantity stays).
    QStringList fields = customColumns();
    fields << QStringLiteral("F_price");
    for (const char *f : kMaterialFields)
        fields << QString::fromLatin1(f);
    // Fields the line set lacks are skipped.
    for (const QString &f : fields)
        if (m_lines.hasField(f))
            m_lines.setValue(row, f, QVariant());
}

bool TFrmProductEdit::materialChanged(int row) const
{
    QStringList fields = {QStringLiteral("F_goodcode")};
    for (const char *f : kMaterialFields)
        fields << QString::fromLatin1(f);
    // Only the code and the copied material texts count; changes to quantity or price do not force
    // a new lookup.
    return m_lines.changedSinceLoaded(row, fields);
}

bool TFrmProductEdit::checkLinesBeforeSave()
{
    // A line is never stored with another material's texts: a new or changed line is looked up again
    // (a code typed and left with Tab or a click never was), and one whose code the master lacks is
    // named and the save refused. Stored lines left as they were keep their copies.
    for (int row = 0; row < m_lines.count(); ++row) {
        const QString code = m_lines.text(row, QStringLiteral("F_goodcode")).trimmed();
        if (code.isEmpty() || !materialChanged(row))
            continue;
        // A failed query has already been reported, so the save just stops.
        auto material = lookUpMaterial(code);
        if (!material)
            return false;
        if (!*material) {
            clearMaterialTexts(row);
            ShowMsg(QStringLiteral("第%1行的原料编码“%2”不存在，不能保存！请更正编码或删除此行。").arg(row + 1).arg(code),
                    MsgInfo);
            DBGridEh1->setCurrentRow(row);
            DBGridEh1->focusField(QStringLiteral("F_goodcode"));
            return false;
        }
        // Texts are refreshed, while price and custom columns keep any values already present.
        fillFromMaterial(row, **material, false);
    }
    return true;
}

void TFrmProductEdit::onGridEnter(int row, int column, bool *handled)
{
    // Enter outside a cell, or on a line without a code, is left to the grid.
    if (row < 0 || column < 0)
        return;
    const QString code = m_lines.text(row, QStringLiteral("F_goodcode")).trimmed();
    if (code.isEmpty())
        return;
    const QString field = DBGridEh1->column(column).field.toLower();
    if (field == QLatin1String("f_goodcode")) {
        *handled = true;
        auto material = lookUpMaterial(code);
        // The not-found message only appears for an empty result, because a query error was
        // already shown.
        if (material && !*material)
            ShowMsg(QStringLiteral("材料 \"") + code + QStringLiteral("\" 不存在，请检查输入？"), MsgInfo);
        if (!material || !*material) {
            DBGridEh1->setCurrentColumn(0);
            return;
        }
        fillFromMaterial(row, **material);
        // From the code straight to the quantity.
        DBGridEh1->focusField(QStringLiteral("F_amount"));
        return;
    }
    if (field == QLatin1String("f_amount")) {
        *handled = true;
        // A zero quantity is refused and no line is added.
        if (m_lines.value(row, QStringLiteral("F_amount")).toDouble() == 0) {
            ShowMsg(QStringLiteral("对不起，材料数量不能为零！"), MsgInfo);
            return;
        }
        // A valid quantity ends the line: a new one is appended and the cursor goes back to its
        // code.
        m_lines.append();
        DBGridEh1->setCurrentColumn(0);
    }
}

void TFrmProductEdit::moveTo(int row)
{
    RowSet &products = *m_list.products();
    // Moves out of range, or onto the row already shown, are ignored. For example, moveNext on the
    // last row asks for count, and movePrior on row 0 asks for -1.
    if (products.isEmpty() || row < 0 || row >= products.count() || row == products.current())
        return;
    // The open cell is committed first, so its value counts toward the change check.
    DBGridEh1->commitEdit();
    if ((headerChanged() || m_lines.hasPendingChanges())
        && ShowMsg(QStringLiteral("当前产品资料已修改，要放弃修改吗？"), MsgQuestion) != MsgOk)
        return;
    // Unsaved line edits are discarded before the list switches products.
    m_lines.cancelUpdates();
    products.setCurrent(row); // the list re-links the lines to the product shown
    m_loaded = ProductRecord::fromRow(products, row);
    showRecord(m_loaded);
}

void TFrmProductEdit::moveFirst() { moveTo(0); }
void TFrmProductEdit::movePrior() { moveTo(m_list.products()->current() - 1); }
void TFrmProductEdit::moveNext() { moveTo(m_list.products()->current() + 1); }
void TFrmProductEdit::moveLast() { moveTo(m_list.products()->count() - 1); }

bool TFrmProductEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cbbUnit && event->type() == QEvent::FocusIn)
        dmData->FillComboItems(kUnitSql, {}, cbbUnit);
    // The event is never consumed, so the combo still receives the focus.
    return QDialog::eventFilter(watched, event);
}

} // namespace tarvik
