/*
 * A dialog that creates or changes one customer or supplier record. Each box is tied to a t_client
 * column, and record() and showRecord() copy values between the boxes and a PartnerRecord. In
 * change mode it shows the current row of the caller's RowSet, and the navigator buttons move that
 * row and load it again. save() asks PartnerStore for a refusal first and then saves. It then
 * calls the refresh callback and either closes or clears the boxes for the next new record. The
 * type and salesman lists are read again each time their box gets focus.
 */
#include "master/clt/frmcltedit.h"

#include "data/dmdata.h"
#include "data/forms.h"
#include "data/prompts.h"
#include "data/rowset.h"
#include "data/session.h"
#include "master/partnerui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// Names the box and passes it to limitToColumn() with the t_client column it edits.
QLineEdit *lineEdit(QWidget *parent, const char *name, const char *column)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    limitToColumn(e, QStringLiteral("t_client"), QString::fromLatin1(column));
    return e;
}

QComboBox *comboBox(QWidget *parent, const char *name, const char *column)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(true);
    // NoInsert keeps typed text out of the item list; the text is still read through
    // currentText().
    c->setInsertPolicy(QComboBox::NoInsert);
    limitToColumn(c->lineEdit(), QStringLiteral("t_client"), QString::fromLatin1(column));
    return c;
}

QToolButton *navButton(QWidget *parent, const QString &text)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    // The navigation buttons never take keyboard focus, so Tab moves only between the boxes.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

// `list` may be null; the navigator and loadCurrent() then do nothing.
TfrmCltEdit::TfrmCltEdit(PartnerKind kind, PartnerEditMode mode, RowSet *list, QWidget *parent)
    : QDialog(parent ? parent : mainWindow()), m_kind(kind), m_mode(mode), m_list(list)
{
    setObjectName(QStringLiteral("frmCltEdit"));
    const bool customer = kind == PartnerKind::Customer;
    setWindowTitle((customer ? QStringLiteral("客户资料") : QStringLiteral("供应商资料"))
                   + (mode == PartnerEditMode::New ? QStringLiteral(" - 新增") : QStringLiteral(" - 修改")));

    edtcode = lineEdit(this, "edtcode", "F_Code");
    edtName = lineEdit(this, "edtName", "F_Name");
    cbbType = comboBox(this, "cbbType", "F_type");
    cbbEmpName = comboBox(this, "cbbEmpName", "F_empName");
    edtLinkman = lineEdit(this, "edtLinkman", "F_LinkMan");
    edtAddress = lineEdit(this, "edtAddress", "F_Address");
    edtPostcode = lineEdit(this, "edtPostcode", "F_Postcode");
    edthandphone = lineEdit(this, "edthandphone", "F_handPhone");
    edtFax = lineEdit(this, "edtFax", "F_fax");
    edtphone = lineEdit(this, "edtphone", "F_Phone");
    edtbank = lineEdit(this, "edtbank", "F_bank");
    edtAccount = lineEdit(this, "edtAccount", "F_account");
    edtRateCode = lineEdit(this, "edtRateCode", "F_ratecode");
    edthomePage = lineEdit(this, "edthomePage", "F_homepage");
    edtEmail = lineEdit(this, "edtEmail", "F_Email");
    edtEnrol = lineEdit(this, "edtEnrol", "F_Enrol");
    Mem = new QPlainTextEdit(this);
    Mem->setObjectName(QStringLiteral("Mem"));
    Mem->setTabChangesFocus(true);
    Mem->setFixedHeight(60);
    cbUseFlag = new QCheckBox(QStringLiteral("停用"), this);
    cbUseFlag->setObjectName(QStringLiteral("cbUseFlag"));
    cbContinue = new QCheckBox(QStringLiteral("连续新增"), this);
    cbContinue->setObjectName(QStringLiteral("cbContinue"));
    // Checked by default: in new mode a save clears the boxes and keeps the dialog open for the
    // next record.
    cbContinue->setChecked(true);
    cbContinue->setFocusPolicy(Qt::NoFocus);

    // The event filter refreshes these two lists on FocusIn; see eventFilter().
    cbbType->installEventFilter(this);
    cbbEmpName->installEventFilter(this);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    struct Field {
        const char *label;
        QWidget *box;
    };
    const Field left[] = {{"编    号：", edtcode},     {"类    型：", cbbType},    {"联 系 人：", edtLinkman},
                          {"邮    编：", edtPostcode}, {"传    真：", edtFax},     {"开户银行：", edtbank},
                          {"纳 税 号：", edtRateCode}, {"电子邮箱：", edtEmail}};
    const Field right[] = {{"名    称：", edtName},      {"业 务 员：", cbbEmpName}, {"地    址：", edtAddress},
                           {"手    机：", edthandphone}, {"固定电话：", edtphone},   {"银行帐号：", edtAccount},
                           {"公司主页：", edthomePage},  {"公司法人：", edtEnrol}};
    // Both arrays hold 8 entries, and the loop depends on that count.
    for (int i = 0; i < 8; ++i) {
        grid->addWidget(new QLabel(QString::fromUtf8(left[i].label), this), i, 0);
        grid->addWidget(left[i].box, i, 1);
        grid->addWidget(new QLabel(QString::fromUtf8(right[i].label), this), i, 2);
        grid->addWidget(right[i].box, i, 3);
    }
    grid->addWidget(new QLabel(QStringLiteral("备    注："), this), 8, 0, Qt::AlignTop);
    // The memo takes row 8 and spans columns 1 to 3.
    grid->addWidget(Mem, 8, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    // Tab order: left column then right column row by row, as the boxes read.
    QWidget *prev = nullptr;
    // The order runs edtcode, edtName, cbbType, cbbEmpName and so on down to edtEmail, edtEnrol,
    // then the memo and the checkbox.
    for (int i = 0; i < 8; ++i)
        for (QWidget *w : {left[i].box, right[i].box}) {
            if (prev)
                setTabOrder(prev, w);
            prev = w;
        }
    setTabOrder(prev, Mem);
    setTabOrder(Mem, cbUseFlag);

    navigator = new QWidget(this);
    auto *nav = new QHBoxLayout(navigator);
    nav->setContentsMargins(0, 0, 0, 0);
    sbFirst = navButton(navigator, QStringLiteral("首项"));
    sbPrior = navButton(navigator, QStringLiteral("前项"));
    sbNext = navButton(navigator, QStringLiteral("后项"));
    sbLast = navButton(navigator, QStringLiteral("末项"));
    for (QToolButton *b : {sbFirst, sbPrior, sbNext, sbLast})
        nav->addWidget(b);
    connect(sbFirst, &QToolButton::clicked, this, &TfrmCltEdit::moveFirst);
    connect(sbPrior, &QToolButton::clicked, this, &TfrmCltEdit::movePrior);
    connect(sbNext, &QToolButton::clicked, this, &TfrmCltEdit::moveNext);
    connect(sbLast, &QToolButton::clicked, this, &TfrmCltEdit::moveLast);

    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton *b : {btnOk, btnCancel})
        b->setAutoDefault(false);
    connect(btnOk, &QPushButton::clicked, this, &TfrmCltEdit::save);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmCltEdit::reject);
    // Only a login with KHedit, or a super user, can save; save() and the Enter key both check
    // this same enabled state.
    btnOk->setEnabled(loginContext().KHedit || loginContext().isSuper());

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(cbUseFlag);
    bottom->addWidget(cbContinue);
    bottom->addWidget(navigator);
    bottom->addStretch();
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(bottom);
    resize(620, sizeHint().height());

    // The accept key saves only while OK is enabled; the other key cancels.
    m_keys = new EditorKeys(this, [this] { if (btnOk->isEnabled()) save(); }, [this] { reject(); });

    // In change mode the code cannot be edited, and the boxes start from the list's current row;
    // new mode starts blank.
    if (m_mode == PartnerEditMode::Change) {
        setBoxLocked(edtcode, true);
        loadCurrent();
    }
    // This runs before a caller can call setFromChooser(), so setFromChooser() runs it again.
    updateModeWidgets();
    SetFormPlacement(this, 1);
}

void TfrmCltEdit::setFromChooser(bool fromChooser)
{
    m_fromChooser = fromChooser;
    updateModeWidgets();
}

void TfrmCltEdit::updateModeWidgets()
{
    // "连续新增" is shown only for a new record not opened from a chooser; the navigator only in
    // change mode, outside a chooser and with a list.
    cbContinue->setVisible(m_mode == PartnerEditMode::New && !m_fromChooser);
    navigator->setVisible(m_mode == PartnerEditMode::Change && !m_fromChooser && m_list);
}

PartnerRecord TfrmCltEdit::record() const
{
    // m_id comes from the last showRecord(); for a new record it is the id of a default
    // PartnerRecord.
    PartnerRecord r;
    r.id = m_id;
    r.code = edtcode->text();
    r.name = edtName->text();
    r.type = cbbType->currentText();
    r.empName = cbbEmpName->currentText();
    r.linkMan = edtLinkman->text();
    r.phone = edtphone->text();
    r.handPhone = edthandphone->text();
    r.fax = edtFax->text();
    r.address = edtAddress->text();
    r.postcode = edtPostcode->text();
    r.bank = edtbank->text();
    r.account = edtAccount->text();
    r.rateCode = edtRateCode->text();
    r.homepage = edthomePage->text();
    r.email = edtEmail->text();
    r.enrol = edtEnrol->text();
    r.mem = Mem->toPlainText();
    r.useFlag = cbUseFlag->isChecked();
    return r;
}

void TfrmCltEdit::showRecord(const PartnerRecord &r)
{
    // The id is kept outside the boxes so that record() can send it back to the store.
    m_id = r.id;
    edtcode->setText(r.code);
    edtName->setText(r.name);
    cbbType->setEditText(r.type);
    cbbEmpName->setEditText(r.empName);
    edtLinkman->setText(r.linkMan);
    edtphone->setText(r.phone);
    edthandphone->setText(r.handPhone);
    edtFax->setText(r.fax);
    edtAddress->setText(r.address);
    edtPostcode->setText(r.postcode);
    edtbank->setText(r.bank);
    edtAccount->setText(r.account);
    edtRateCode->setText(r.rateCode);
    edthomePage->setText(r.homepage);
    edtEmail->setText(r.email);
    edtEnrol->setText(r.enrol);
    Mem->setPlainText(r.mem);
    cbUseFlag->setChecked(r.useFlag);
}

void TfrmCltEdit::clearFields()
{
    // A default record also resets m_id, so the next save starts from an empty record.
    showRecord(PartnerRecord{});
}

void TfrmCltEdit::loadCurrent()
{
    // Nothing is shown when there is no list or it has no current row.
    if (m_list && m_list->current() >= 0)
        showRecord(PartnerRecord::fromRow(*m_list, m_list->current()));
}

void TfrmCltEdit::moveTo(int row)
{
    // An empty or missing list leaves the boxes as they are.
    if (!m_list || m_list->isEmpty())
        return;
    m_list->setCurrent(row);
    loadCurrent();
}

void TfrmCltEdit::moveFirst() { moveTo(0); }
// The target row comes from the list's current row, for example current 3 gives 2 for prior and 4
// for next.
void TfrmCltEdit::movePrior() { moveTo(m_list ? m_list->current() - 1 : 0); }
void TfrmCltEdit::moveNext() { moveTo(m_list ? m_list->current() + 1 : 0); }
void TfrmCltEdit::moveLast() { moveTo(m_list ? m_list->count() - 1 : 0); }

bool TfrmCltEdit::save()
{
    if (!btnOk->isEnabled())
        return false;
    PartnerStore store(dmData->db());
    const PartnerRecord r = record();
    auto refused = store.refusal(m_kind, m_mode, r);
    // A failed refusal check and a refusal with a message both stop the save; only an empty
    // message lets it go on.
    if (!refused) {
        showFailure(kMsgSaveFailed, refused.error());
        return false;
    }
    if (!refused->isEmpty()) {
        ShowMsg(*refused, MsgInfo);
        // Focus returns to the code box, where a refused code can be corrected.
        edtcode->setFocus();
        return false;
    }
    auto id = store.save(m_kind, m_mode, r);
    if (!id) {
        ShowMsg(id.message(), MsgError, id.error().detail);
        return false;
    }
    // A new record reports its trimmed typed code; in change mode the box is locked, so its text
    // is the stored code.
    const QString code = m_mode == PartnerEditMode::New ? r.code.trimmed() : edtcode->text();
    // In change mode the id from the store replaces the one that was loaded.
    if (m_mode == PartnerEditMode::Change)
        m_id = *id;
    if (m_refresh)
        m_refresh(code);
    // A dialog opened from a chooser, a change, or "连续新增" left unchecked closes after one save;
    // otherwise the boxes are cleared for the next record.
    if (m_fromChooser || m_mode == PartnerEditMode::Change || !cbContinue->isChecked()) {
        accept();
        return true;
    }
    clearFields();
    edtcode->setFocus();
    return true;
}

bool TfrmCltEdit::eventFilter(QObject *watched, QEvent *event)
{
    // The event is passed on in every case, so focus still reaches the combo box.
    if (event->type() == QEvent::FocusIn) {
        // The code lists are read again each time a box is entered.
        if (watched == cbbType)
            dmData->FillComboItems(PartnerStore::typeListSql(m_kind), {}, cbbType);
        else if (watched == cbbEmpName)
            dmData->FillComboItems(PartnerStore::salesmanListSql(), {}, cbbEmpName);
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tarvik
