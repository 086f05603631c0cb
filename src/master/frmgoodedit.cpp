/*
 * A modal form that creates or changes one raw material and writes it through GoodsStore as a
 * GoodsRecord. build() makes the widgets and layout. applyOptions() then shows or hides the custom
 * fields and prices, and sets number formats, according to the system options and the login.
 * record() and loadRecord() convert between the boxes and a GoodsRecord. In change mode the form
 * shows m_list's current row and can step through that list; in new mode an automatic code may be
 * fetched. save() validates, writes, passes the saved code to the refresh callback, and then
 * either closes or clears the form for the next entry.
 */
#include "master/frmgoodedit.h"

#include "data/dmdata.h"
#include "data/forms.h"
#include "data/prompts.h"
#include "data/rowset.h"
#include "data/session.h"
#include "data/widgets/checkeddateedit.h"
#include "master/categorytree.h"
#include "master/codelist.h"
#include "master/frmtreecodeman.h"
#include "master/numberbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

namespace tarvik {

namespace {

// Creates a NumberBox showing the given number of decimal places and names it so it can be found
// by object name.
NumberBox *numberBox(QWidget *parent, const char *name, int places)
{
    auto *box = new NumberBox(parent, places);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// Creates a named line edit capped at maxLength characters, 255 unless a caller passes another
// limit.
QLineEdit *textBox(QWidget *parent, const char *name, int maxLength = 255)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(maxLength);
    return edit;
}

} // namespace

// fromChooser marks a form opened from a chooser: the continue box is hidden and every successful
// save closes the form.
TFrmGoodEdit::TFrmGoodEdit(Mode mode, RowSet *list, bool fromChooser, QWidget *parent)
    : QDialog(parent ? parent : mainWindow()), m_mode(mode), m_list(list), m_fromChooser(fromChooser)
{
    setObjectName(QStringLiteral("FrmGoodEdit"));
    setWindowTitle(mode == NewMode ? QStringLiteral("商品信息编辑 - 新增") : QStringLiteral("商品信息编辑 - 修改"));
    // build() must run before applyOptions(), because applyOptions() works through the custom
    // labels and their buddies.
    build();
    applyOptions();
    if (mode == ChangeMode) {
        // An existing record's code cannot be switched to automatic.
        cbCode->setEnabled(false);
        loadCurrentRow();
    } else if (systemOptions().AutoItemCode) {
        // The box starts unchecked, so this emits toggled, which fetches the code and takes the
        // code box out of the tab order.
        cbCode->setChecked(true); // fills the code box
    }
    // An automatic code is not typed: the name comes first then.
    (cbCode->isChecked() ? edtName : edtCode)->setFocus();
}

void TFrmGoodEdit::build()
{
    edtCode = textBox(this, "edtCode", 50);
    cbCode = new QCheckBox(QStringLiteral("自动"), this);
    cbCode->setObjectName(QStringLiteral("cbCode"));
    edtName = textBox(this, "edtName");
    edtpycode = textBox(this, "edtpycode", 50);
    // Holds the category path; it is read and written only through categoryBoxPath() and
    // setCategoryBoxPath().
    cbeType = textBox(this, "cbeType");
    cbeTypeButton = new QToolButton(this);
    cbeTypeButton->setText(QStringLiteral("…"));
    cbeTypeButton->setFocusPolicy(Qt::NoFocus);
    edtSpec = textBox(this, "edtSpec");
    edtAddress = textBox(this, "edtAddress");
    cbbUnit = new QComboBox(this);
    cbbUnit->setObjectName(QStringLiteral("cbbUnit"));
    cbbUnit->setEditable(true);
    // The filter refills the unit list each time the combo box gains focus.
    cbbUnit->installEventFilter(this);
    // lineEdit() exists only for an editable combo box, so setEditable(true) must come before this
    // call.
    cbbUnit->lineEdit()->setMaxLength(50);
    rceHdepot = numberBox(this, "rceHdepot", NumberBox::kQuantityPlaces);
    rceDdepot = numberBox(this, "rceDdepot", NumberBox::kQuantityPlaces);
    cePrice1 = numberBox(this, "cePrice1", NumberBox::kMoneyPlaces);
    cePrice2 = numberBox(this, "cePrice2", NumberBox::kMoneyPlaces);
    rceAmount = numberBox(this, "rceAmount", NumberBox::kQuantityPlaces);
    cePrice = numberBox(this, "cePrice", NumberBox::kMoneyPlaces);
    ceTotalPrice = numberBox(this, "ceTotalPrice", NumberBox::kMoneyPlaces);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setTabChangesFocus(true);
    Memo1->setFixedHeight(54);
    cbFlag = new QCheckBox(QStringLiteral("停用"), this);
    cbFlag->setObjectName(QStringLiteral("cbFlag"));

    connect(cbCode, &QCheckBox::toggled, this, [this](bool on) {
        // An automatic code is not typed: the box leaves the tab order.
        edtCode->setFocusPolicy(on ? Qt::ClickFocus : Qt::StrongFocus);
        if (on)
            fillAutoCode();
    });
    connect(cbeTypeButton, &QToolButton::clicked, this, &TFrmGoodEdit::chooseType);
    // The total follows every change of quantity or price; a total typed by hand is overwritten by
    // the next such change.
    connect(rceAmount, &QDoubleSpinBox::valueChanged, this, &TFrmGoodEdit::recomputeTotal);
    connect(cePrice, &QDoubleSpinBox::valueChanged, this, &TFrmGoodEdit::recomputeTotal);

    auto *grid = new QGridLayout;
    auto label = [this](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, this);
        l->setBuddy(buddy);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    auto codeRow = new QHBoxLayout;
    codeRow->addWidget(edtCode, 1);
    codeRow->addWidget(cbCode);
    auto typeRow = new QHBoxLayout;
    typeRow->setSpacing(0);
    typeRow->addWidget(cbeType, 1);
    typeRow->addWidget(cbeTypeButton);

    int r = 0;
    grid->addWidget(label(QStringLiteral("原料编码："), edtCode), r, 0);
    grid->addLayout(codeRow, r, 1);
    grid->addWidget(label(QStringLiteral("原料名称："), edtName), r, 2);
    grid->addWidget(edtName, r, 3);
    ++r;
    grid->addWidget(label(QStringLiteral("条    码："), edtpycode), r, 0);
    grid->addWidget(edtpycode, r, 1);
    grid->addWidget(label(QStringLiteral("类    型："), cbeType), r, 2);
    grid->addLayout(typeRow, r, 3);
    ++r;
    grid->addWidget(label(QStringLiteral("规    格："), edtSpec), r, 0);
    grid->addWidget(edtSpec, r, 1);
    grid->addWidget(label(QStringLiteral("产    地："), edtAddress), r, 2);
    grid->addWidget(edtAddress, r, 3);
    ++r;
    grid->addWidget(label(QStringLiteral("单    位："), cbbUnit), r, 0);
    grid->addWidget(cbbUnit, r, 1);
    grid->addWidget(cbFlag, r, 3);
    ++r;
    grid->addWidget(label(QStringLiteral("最高库存："), rceHdepot), r, 0);
    grid->addWidget(rceHdepot, r, 1);
    grid->addWidget(label(QStringLiteral("最低库存："), rceDdepot), r, 2);
    grid->addWidget(rceDdepot, r, 3);
    ++r;
    // priceLabels keeps the four price labels so that applyOptions() can hide them together with
    // their boxes.
    priceLabels[0] = label(QStringLiteral("参考单价A"), cePrice1);
    priceLabels[1] = label(QStringLiteral("参考单价B"), cePrice2);
    grid->addWidget(priceLabels[0], r, 0);
    grid->addWidget(cePrice1, r, 1);
    grid->addWidget(priceLabels[1], r, 2);
    grid->addWidget(cePrice2, r, 3);
    ++r;
    grid->addWidget(label(QStringLiteral("期初数量："), rceAmount), r, 0);
    grid->addWidget(rceAmount, r, 1);
    priceLabels[2] = label(QStringLiteral("单    价："), cePrice);
    grid->addWidget(priceLabels[2], r, 2);
    grid->addWidget(cePrice, r, 3);
    ++r;
    priceLabels[3] = label(QStringLiteral("金    额："), ceTotalPrice);
    grid->addWidget(priceLabels[3], r, 2);
    grid->addWidget(ceTotalPrice, r, 3);
    ++r;
    grid->addWidget(label(QStringLiteral("备    注："), Memo1), r, 0, Qt::AlignTop | Qt::AlignRight);
    grid->addWidget(Memo1, r, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    auto *custom = new QGroupBox(QStringLiteral("自定义项"), this);
    custom->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *cgrid = new QGridLayout(custom);
    QList<QWidget *> customBoxes;
    // The custom boxes go in a fixed order of five text boxes, three number boxes and three date
    // boxes, so index i pairs customLabels[i] with customBoxes[i] and with CustomVisible[i] and
    // CustomCaptions[i].
    for (int i = 0; i < 5; ++i)
        customBoxes << (edtZF[i] = textBox(custom, QStringLiteral("edtZF%1").arg(i + 1).toLatin1().constData()));
    for (int i = 0; i < 3; ++i)
        customBoxes << (rceSZ[i] = numberBox(custom, QStringLiteral("rceSZ%1").arg(i + 1).toLatin1().constData(), NumberBox::kQuantityPlaces));
    for (int i = 0; i < 3; ++i) {
        dtpRQ[i] = new CheckedDateEdit(today(), false, custom);
        dtpRQ[i]->setObjectName(QStringLiteral("dtpRQ%1").arg(i + 1));
        customBoxes << dtpRQ[i];
    }
    // The labels are only made here; applyOptions() places the visible ones in the group's grid.
    for (int i = 0; i < 11; ++i) {
        customLabels[i] = new QLabel(custom);
        customLabels[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        customLabels[i]->setBuddy(customBoxes[i]);
    }
    cgrid->setColumnStretch(1, 1);
    cgrid->setColumnStretch(3, 1);

    cbContinue = new QCheckBox(QStringLiteral("连续新增"), this);
    // Continuous entry is on by default but offered only for a new record that was not opened from
    // a chooser.
    cbContinue->setChecked(true);
    cbContinue->setVisible(m_mode == NewMode && !m_fromChooser);

    navigator = new QWidget(this);
    auto *nav = new QHBoxLayout(navigator);
    nav->setContentsMargins(0, 0, 0, 0);
    // Each button moves m_list's current row and reloads the form; the bar is shown only in change
    // mode.
    const std::pair<QString, void (TFrmGoodEdit::*)()> moves[] = {
        {QStringLiteral("首项"), &TFrmGoodEdit::moveFirst}, {QStringLiteral("前项"), &TFrmGoodEdit::movePrior},
        {QStringLiteral("后项"), &TFrmGoodEdit::moveNext}, {QStringLiteral("末项"), &TFrmGoodEdit::moveLast}};
    for (const auto &[text, slot] : moves) {
        auto *b = new QToolButton(navigator);
        b->setText(text);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QToolButton::clicked, this, slot);
        nav->addWidget(b);
    }
    navigator->setVisible(m_mode == ChangeMode);

    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    // With no auto-default button, Enter does not press OK; keyPressEvent() moves focus instead.
    btnOk->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    connect(btnOk, &QPushButton::clicked, this, &TFrmGoodEdit::save);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmGoodEdit::reject);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(cbContinue);
    bottom->addWidget(navigator);
    bottom->addStretch();
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(custom);
    layout->addStretch();
    layout->addLayout(bottom);
    resize(620, 520);

    // Sets the tab order of the main fields; the custom boxes are not part of this chain.
    const QList<QWidget *> order{edtCode, edtName, edtpycode, cbeType, edtSpec, edtAddress, cbbUnit, cbFlag,
                                 rceHdepot, rceDdepot, cePrice1, cePrice2, rceAmount, cePrice, ceTotalPrice, Memo1};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TFrmGoodEdit::applyOptions()
{
    const SystemOptions &o = systemOptions();
    for (int i = 0; i < 11; ++i) {
        QWidget *box = customLabels[i]->buddy();
        const bool visible = o.CustomVisible[size_t(i)];
        customLabels[i]->setText(o.CustomCaptions[size_t(i)] + QStringLiteral("："));
        customLabels[i]->setVisible(visible);
        box->setVisible(visible);
    }
    // Logins that may not see prices get neither the four price boxes nor their labels.
    const bool prices = loginContext().seesPrices();
    for (QWidget *w : {static_cast<QWidget *>(cePrice1), static_cast<QWidget *>(cePrice2),
                       static_cast<QWidget *>(cePrice), static_cast<QWidget *>(ceTotalPrice)})
        w->setVisible(prices);
    for (QLabel *l : priceLabels)
        l->setVisible(prices);
    // The options' pictures decide the places shown; the value held keeps its own.
    for (QDoubleSpinBox *b : {cePrice1, cePrice2, cePrice})
        static_cast<NumberBox *>(b)->setDisplayFormat(o.PriceFormat);
    static_cast<NumberBox *>(ceTotalPrice)->setDisplayFormat(o.TotalFormat);
    for (QDoubleSpinBox *b : {rceHdepot, rceDdepot})
        static_cast<NumberBox *>(b)->setDisplayFormat(o.AmountFormat);

    // Only the custom fields in use take a place, in their order.
    auto *cgrid = static_cast<QGridLayout *>(customLabels[0]->parentWidget()->layout());
    // Visible fields are placed two per row in the order of their indices. For example, if only 0,
    // 3 and 8 are visible, they land at row 0 columns 0/1, row 0 columns 2/3 and row 1 columns
    // 0/1.
    int shown = 0;
    for (int i = 0; i < 11; ++i) {
        QWidget *box = customLabels[i]->buddy();
        // Each pair is removed before it is placed again, so a second run does not leave the same
        // widget twice in the grid.
        cgrid->removeWidget(customLabels[i]);
        cgrid->removeWidget(box);
        if (!o.CustomVisible[size_t(i)])
            continue;
        cgrid->addWidget(customLabels[i], shown / 2, (shown % 2) * 2);
        cgrid->addWidget(box, shown / 2, (shown % 2) * 2 + 1);
        ++shown;
    }
    // The custom group is hidden when no custom field is in use.
    customLabels[0]->parentWidget()->setVisible(shown > 0);
}

void TFrmGoodEdit::recomputeTotal()
{
    // For example, a price of 2.5 and a quantity of 4 give a total of 10.
    ceTotalPrice->setValue(cePrice->value() * rceAmount->value());
}

GoodsRecord TFrmGoodEdit::record() const
{
    GoodsRecord g;
    // The id of the loaded record is carried along, so saveChange() can tell which record to
    // update.
    g.id = m_id;
    g.code = edtCode->text();
    g.name = edtName->text();
    g.pycode = edtpycode->text();
    // The type is read as a category path, not as the raw text of the box.
    g.type = categoryBoxPath(cbeType);
    g.spec = edtSpec->text();
    g.address = edtAddress->text();
    g.unit = cbbUnit->currentText();
    g.hdepot = rceHdepot->value();
    g.ddepot = rceDdepot->value();
    g.price1 = cePrice1->value();
    g.price2 = cePrice2->value();
    g.amount = rceAmount->value();
    g.price = cePrice->value();
    g.totalPrice = ceTotalPrice->value();
    g.memo = Memo1->toPlainText();
    g.stopped = cbFlag->isChecked();
    for (int i = 0; i < 5; ++i)
        g.zf[size_t(i)] = edtZF[size_t(i)]->text();
    for (int i = 0; i < 3; ++i)
        g.sz[size_t(i)] = rceSZ[size_t(i)]->value();
    for (int i = 0; i < 3; ++i)
        g.rq[size_t(i)] = dtpRQ[size_t(i)]->checkedDate();
    return g;
}

void TFrmGoodEdit::loadRecord(const GoodsRecord &g)
{
    m_id = g.id;
    edtCode->setText(g.code);
    edtName->setText(g.name);
    edtpycode->setText(g.pycode);
    setCategoryBoxPath(cbeType, g.type);
    edtSpec->setText(g.spec);
    edtAddress->setText(g.address);
    cbbUnit->setEditText(g.unit);
    rceHdepot->setValue(g.hdepot);
    rceDdepot->setValue(g.ddepot);
    cePrice1->setValue(g.price1);
    cePrice2->setValue(g.price2);
    // The stored value is shown as stored, not recomputed from price and quantity.
    {
        // The blockers last only for this block, so later edits of quantity or price again
        // recompute the total.
        const QSignalBlocker a(rceAmount), p(cePrice);
        rceAmount->setValue(g.amount);
        cePrice->setValue(g.price);
    }
    ceTotalPrice->setValue(g.totalPrice);
    Memo1->setPlainText(g.memo);
    cbFlag->setChecked(g.stopped);
    for (int i = 0; i < 5; ++i)
        edtZF[size_t(i)]->setText(g.zf[size_t(i)]);
    for (int i = 0; i < 3; ++i)
        rceSZ[size_t(i)]->setValue(g.sz[size_t(i)]);
    for (int i = 0; i < 3; ++i) {
        const QDate d = g.rq[size_t(i)];
        // An invalid date is passed on as a null QVariant.
        dtpRQ[size_t(i)]->setStoredDate(d.isValid() ? QVariant(d) : QVariant());
    }
    // The code as loaded, trimmed, is kept and passed to saveChange() as the old code even if the
    // user edits the code box.
    m_oldCode = g.code.trimmed();
}

void TFrmGoodEdit::loadCurrentRow()
{
    // With no list or no current row, the boxes keep their present contents.
    if (!m_list || m_list->current() < 0)
        return;
    loadRecord(GoodsRecord::fromRow(*m_list, m_list->current()));
}

void TFrmGoodEdit::clearFields()
{
    // The typed code and the id survive the clearing; every other field goes back to GoodsRecord's
    // defaults.
    GoodsRecord empty;
    empty.code = edtCode->text();
    empty.id = m_id;
    loadRecord(empty);
    // The dates are reset to today after the load, which sets them from the empty record.
    for (CheckedDateEdit *d : dtpRQ)
        d->setDate(today());
}

void TFrmGoodEdit::fillAutoCode()
{
    auto code = GoodsStore(dmData->db()).nextCode();
    // If fetching the code fails, the error is shown and the code box keeps its previous text.
    if (!code) {
        ShowMsg(kMsgOpFailed, MsgError, code.error().detail);
        return;
    }
    edtCode->setText(*code);
}

void TFrmGoodEdit::chooseType()
{
    // The tree chooser starts at the current path, and its answer is written back into the box.
    setCategoryBoxPath(cbeType, TFrmTreeCodeMan::choose(false, categoryBoxPath(cbeType)));
}

bool TFrmGoodEdit::save()
{
    GoodsStore store(dmData->db());
    const GoodsRecord g = record();
    // A number beyond the stored range (typed, or a total computed from price and quantity) or a
    // text the database cannot hold is refused first, naming its box.
    QList<NumberBox *> numbers;
    for (QDoubleSpinBox *b : {rceHdepot, rceDdepot, cePrice1, cePrice2, rceAmount, cePrice, ceTotalPrice})
        numbers << static_cast<NumberBox *>(b);
    for (QDoubleSpinBox *b : rceSZ)
        numbers << static_cast<NumberBox *>(b);
    QString refused;
    // Checks run in this order: number ranges, then text and value limits, then the code, then the
    // write. The first number box refused takes the focus.
    if (NumberBox *box = NumberBox::firstRefusal(numbers, &refused)) {
        ShowMsg(refused, MsgWarning);
        box->setFocus();
        return false;
    }
    if (refused = GoodsStore::valueRefusal(g); !refused.isEmpty()) {
        ShowMsg(refused, MsgWarning);
        return false;
    }
    // An automatic code can apply only to a new record.
    const bool autoCode = m_mode == NewMode && cbCode->isChecked();
    // An error means the check itself failed. A non-empty value is a message refusing the code,
    // and an empty value lets the save go on.
    auto check = store.checkCode(g, m_mode == NewMode, autoCode);
    if (!check) {
        showFailure(kMsgSaveFailed, check.error());
        return false;
    }
    // The code box takes the focus unless the refusal is the automatic-code digits message, for a
    // code the user did not type.
    auto refuse = [this](const QString &message) {
        ShowMsg(message, MsgInfo);
        if (message != kMsgGoodsAutoCodeDigits)
            edtCode->setFocus();
        return false;
    };
    if (!check->isEmpty())
        return refuse(*check);

    Result<void> saved;
    if (m_mode == NewMode) {
        // The id returned for the new record is not kept; only a failure is taken from it.
        auto id = store.saveNew(g, autoCode);
        if (!id)
            saved = id.error();
    } else {
        saved = store.saveChange(g, m_oldCode);
    }
    if (!saved) {
        // The checks ran again inside the transaction (another workstation may have saved meanwhile).
        if (saved.error().detail.isEmpty())
            return refuse(saved.message());
        // A failure that carries detail is shown as an error, and the form stays open.
        ShowMsg(saved.message(), MsgError, saved.error().detail);
        return false;
    }
    // The trimmed code is passed on so the list can put its cursor on the saved material.
    const QString code = g.code.trimmed();
    if (refresh)
        refresh(code);
    // Change mode and chooser use always close after a save; new mode stays open only while
    // continuous entry is checked.
    if (m_fromChooser || m_mode == ChangeMode) {
        accept();
    } else if (cbContinue->isChecked()) {
        clearFields();
        if (autoCode) {
            // The code just saved is taken: the next material gets the next automatic code.
            fillAutoCode();
            edtName->setFocus();
        } else {
            edtCode->setFocus();
        }
    } else {
        accept();
    }
    return true;
}

void TFrmGoodEdit::moveTo(int row)
{
    if (!m_list || m_list->isEmpty())
        return;
    // The row is clamped to the list. For example, with 5 rows and row 4 current, moveNext() asks
    // for row 5 and stays on row 4.
    m_list->setCurrent(std::clamp(row, 0, m_list->count() - 1));
    loadCurrentRow();
}

void TFrmGoodEdit::moveFirst() { moveTo(0); }
// Without a list the row passed does not matter, because moveTo() returns at once.
void TFrmGoodEdit::movePrior() { moveTo(m_list ? m_list->current() - 1 : 0); }
void TFrmGoodEdit::moveNext() { moveTo(m_list ? m_list->current() + 1 : 0); }
void TFrmGoodEdit::moveLast() { moveTo(m_list ? m_list->count() - 1 : 0); }

void TFrmGoodEdit::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Ctrl+S saves only when Control is the only modifier held.
    if (key == Qt::Key_S && event->modifiers() == Qt::ControlModifier) {
        save();
        return;
    }
    if (key == Qt::Key_Escape) {
        reject();
        return;
    }
    // Enter or Return with no modifier moves focus to the next box.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        focusNextChild(); // the memo keeps Enter for its lines
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFrmGoodEdit::eventFilter(QObject *watched, QEvent *event)
{
    // The unit list is refilled from the unit code list each time the combo box gets focus.
    if (watched == cbbUnit && event->type() == QEvent::FocusIn)
        FillCodeListItems(cbbUnit, kCodeUnit);
    return QDialog::eventFilter(watched, event);
}

} // namespace tarvik
