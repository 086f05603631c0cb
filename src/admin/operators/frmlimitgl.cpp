/*
 * A modal dialog that edits one operator or one role through OperatorStore, with Mode choosing
 * which. The constructor builds all three pages but shows only the operator page in OperatorMode,
 * or the role and permission pages otherwise. It then fills the role list or the permission list
 * and loads the record given by code, or clears the form for a new one. Save validates the fields,
 * asks the store whether the code is in use and writes the record. It then calls onSaved and
 * either closes after an edit or clears the form for the next new record. open() wraps all of this
 * and hands back the saved code.
 */
#include "admin/operators/frmlimitgl.h"

#include "admin/formkeys.h"
#include "admin/operators/operatorstore.h"
#include "data/dmdata.h"
#include "data/forms.h"
#include "data/prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tarvik::admin {

namespace {

QLineEdit *textBox(QWidget *parent, const char *name, int maxLength)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    return e;
}

QCheckBox *checkBox(QWidget *parent, const char *name, const QString &caption)
{
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QPlainTextEdit *memo(QWidget *parent, const char *name)
{
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(QString::fromLatin1(name));
    // Tab moves focus out of the memo instead of inserting a tab character.
    m->setTabChangesFocus(true);
    m->setFixedHeight(72);
    return m;
}

// A fresh OperatorStore on dmData's database for each call; the dialog keeps none between calls.
OperatorStore store()
{
    return OperatorStore(dmData->db());
}

} // namespace

// The code is trimmed once here; an empty code means a new record.
TFrmLimitGl::TFrmLimitGl(Mode mode, const QString &code, QWidget *parent)
    : AdminDialog(parent),
      m_mode(mode), m_editCode(code.trimmed())
{
    setObjectName(QStringLiteral("FrmLimitGl"));
    const bool oper = mode == OperatorMode;
    setWindowTitle(oper ? QStringLiteral("用户权限") : QStringLiteral("角色权限"));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(true);
    tsOper = buildOperatorPage();
    tsPart = buildRolePage();
    tsLimits = buildLimitsPage();
    PageControl1->addTab(tsOper, QStringLiteral(" 操 作 员 "));
    PageControl1->addTab(tsPart, QStringLiteral(" 角    色 "));
    PageControl1->addTab(tsLimits, QStringLiteral(" 权限设置 "));
    // All three tabs exist in both modes; visibility picks either the operator page alone or the
    // role and permission pages.
    PageControl1->setTabVisible(0, oper);
    PageControl1->setTabVisible(1, !oper);
    PageControl1->setTabVisible(2, !oper);
    PageControl1->setCurrentIndex(oper ? 0 : 1);

    CheckBox1 = checkBox(this, "CheckBox1", oper ? QStringLiteral("用户禁用") : QStringLiteral("角色禁用"));
    BitBtn1 = new QPushButton(QStringLiteral("保存"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("退出"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // Not auto-default, so Enter in a line edit does not press Save or Exit.
    for (QPushButton *b : {BitBtn1, BitBtn2})
        b->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmLimitGl::save);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    hint = new QLabel(QStringLiteral("角色指的是权限级别，对于增加的操作员，必须选择角色才可以给他分配操作权限"), this);
    hint->setObjectName(QStringLiteral("hint"));
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: #0000A0;"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(CheckBox1);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addWidget(hint);
    layout->addLayout(buttons);
    setFixedSize(460, 430);

    if (oper) {
        // The lists are filled before loading because loadOperator selects the role by its code in
        // cbbPart, and loadRole ticks items already in clbPartLimit.
        fillRoles();
        if (m_editCode.isEmpty())
            clearOperator();
        else
            m_loaded = loadOperator(m_editCode);
    } else {
        fillPermissions();
        if (m_editCode.isEmpty())
            clearRole();
        else
            m_loaded = loadRole(m_editCode);
    }
}

QWidget *TFrmLimitGl::buildOperatorPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsOper"));
    edtCode = textBox(page, "edtCode", 50);
    edtName = textBox(page, "edtName", 50);
    edtPassWord = textBox(page, "edtPassWord", 64);
    edtPassWord->setEchoMode(QLineEdit::Password);
    cbbPart = new QComboBox(page);
    cbbPart->setObjectName(QStringLiteral("cbbPart"));
    Mem1 = memo(page, "Mem1");
    CheckBox2 = checkBox(page, "CheckBox2", QStringLiteral("新  增"));
    CheckBox3 = checkBox(page, "CheckBox3", QStringLiteral("修  改"));
    CheckBox4 = checkBox(page, "CheckBox4", QStringLiteral("删  除"));
    CheckBox5 = checkBox(page, "CheckBox5", QStringLiteral("审  核"));
    CheckBox6 = checkBox(page, "CheckBox6", QStringLiteral("设  置"));
    cbKHedit = checkBox(page, "cbKHedit", QStringLiteral("客户和供应商编辑"));
    cbPrice = checkBox(page, "cbPrice", QStringLiteral("显示单价和金额"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("用户编号："), edtCode);
    form->addRow(QStringLiteral("用户名称："), edtName);
    form->addRow(QStringLiteral("初始密码："), edtPassWord);
    form->addRow(QStringLiteral("所属角色："), cbbPart);
    form->addRow(QStringLiteral("详细描述："), Mem1);
    auto *rights = new QGroupBox(QStringLiteral("操作权限"), page);
    auto *grid = new QGridLayout(rights);
    const QList<QCheckBox *> boxes{CheckBox2, CheckBox3, CheckBox4, CheckBox5, CheckBox6, cbKHedit, cbPrice};
    // The five record rights in a row; the two longer captions below them, side by side.
    for (int i = 0; i < 5; ++i)
        grid->addWidget(boxes[i], 0, i);
    // The two row-1 captions span two and three of the five columns.
    grid->addWidget(cbKHedit, 1, 0, 1, 2);
    grid->addWidget(cbPrice, 1, 2, 1, 3);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addWidget(rights);
    layout->addStretch(1);
    return page;
}

QWidget *TFrmLimitGl::buildRolePage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsPart"));
    edtPartCode = textBox(page, "edtPartCode", 50);
    edtPartName = textBox(page, "edtPartName", 50);
    Mem2 = memo(page, "Mem2");
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("角色编号："), edtPartCode);
    form->addRow(QStringLiteral("角色名称："), edtPartName);
    form->addRow(QStringLiteral("详细描述："), Mem2);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addStretch(1);
    return page;
}

QWidget *TFrmLimitGl::buildLimitsPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsLimits"));
    clbPartLimit = new QListWidget(page);
    clbPartLimit->setObjectName(QStringLiteral("clbPartLimit"));
    Button1 = new QPushButton(QStringLiteral("全选"), page);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("清除"), page);
    Button2->setObjectName(QStringLiteral("Button2"));
    for (QPushButton *b : {Button1, Button2})
        b->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, [this] { tickAll(true); });
    connect(Button2, &QPushButton::clicked, this, [this] { tickAll(false); });
    auto *side = new QVBoxLayout;
    side->addWidget(Button1);
    side->addWidget(Button2);
    side->addStretch(1);
    auto *layout = new QHBoxLayout(page);
    layout->addWidget(clbPartLimit, 1);
    layout->addLayout(side);
    return page;
}

void TFrmLimitGl::fillRoles()
{
    cbbPart->clear();
    // Only the roles the store offers are listed; loadOperator adds a role the operator holds that
    // is not among them.
    auto roles = store().offeredRoles();
    if (!roles) {
        showFailure(kMsgOpFailed, roles.error());
        return;
    }
    for (const RoleRecord &r : *roles)
        cbbPart->addItem(r.name, r.code);
    // No role is preselected, so saveOperator refuses until one is chosen.
    cbbPart->setCurrentIndex(-1);
}

void TFrmLimitGl::fillPermissions()
{
    clbPartLimit->clear();
    auto permissions = store().offeredPermissions();
    if (!permissions) {
        showFailure(kMsgOpFailed, permissions.error());
        return;
    }
    for (const PermissionEntry &p : *permissions) {
        auto *item = new QListWidgetItem(p.name, clbPartLimit);
        // The permission code is kept in UserRole; loadRole and saveRole match and collect by it,
        // never by the shown name.
        item->setData(Qt::UserRole, p.code);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

void TFrmLimitGl::tickAll(bool on)
{
    for (int i = 0; i < clbPartLimit->count(); ++i)
        clbPartLimit->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void TFrmLimitGl::clearOperator()
{
    // m_id is 0 for a blank form; loading sets it to the record's id, and saving passes it to the
    // store together with the code.
    m_id = 0;
    for (QLineEdit *e : {edtCode, edtName, edtPassWord})
        e->clear();
    Mem1->clear();
    cbbPart->setCurrentIndex(-1);
    CheckBox1->setChecked(false);
    // A new operator starts with every record right.
    for (QCheckBox *b : {CheckBox2, CheckBox3, CheckBox4, CheckBox5, CheckBox6, cbKHedit, cbPrice})
        b->setChecked(true);
    edtCode->setFocus();
}

void TFrmLimitGl::clearRole()
{
    m_id = 0;
    edtPartCode->clear();
    edtPartName->clear();
    Mem2->clear();
    CheckBox1->setChecked(false);
    // A new role starts with no permission ticked, unlike a new operator, whose rights all start
    // on.
    tickAll(false);
    edtPartCode->setFocus();
}

void TFrmLimitGl::lockCode(QLineEdit *edit)
{
    // An existing record's code cannot be edited; its box is disabled and painted with
    // kLockedCodeColour.
    edit->setEnabled(false);
    QPalette p = edit->palette();
    p.setColor(QPalette::Disabled, QPalette::Base, QColor::fromRgb(kLockedCodeColour));
    edit->setPalette(p);
    edit->setAutoFillBackground(true);
}

bool TFrmLimitGl::loadOperator(const QString &code)
{
    // found is a result holding an optional: a store failure, no such operator, or the record.
    auto found = store().findOperator(code);
    if (!found) {
        showFailure(kMsgOpenFailed, found.error());
        return false;
    }
    if (!*found) {
        ShowMsg(QStringLiteral("用户“%1”已不存在！").arg(code), MsgWarning);
        return false;
    }
    const OperatorRecord &r = **found;
    m_id = r.id;
    edtCode->setText(r.code);
    lockCode(edtCode);
    edtName->setText(r.name);
    // The stored password is a hash and cannot be shown: the box starts empty and an empty box
    // keeps the password as it is.
    edtPassWord->clear();
    edtPassWord->setPlaceholderText(QStringLiteral("不修改密码请留空"));
    // Example: a partCode that is not offered but has a name is appended as that name with the
    // disabled suffix and selected; with no code or no name, role stays -1 and nothing is
    // selected.
    int role = cbbPart->findData(r.partCode);
    if (role < 0 && !r.partCode.isEmpty() && !r.partName.isEmpty()) {
        // A disabled role is offered to nobody new, but the operator who holds it keeps it.
        cbbPart->addItem(r.partName + QStringLiteral("（已禁用）"), r.partCode);
        role = cbbPart->count() - 1;
    }
    cbbPart->setCurrentIndex(role);
    Mem1->setPlainText(r.mem);
    CheckBox1->setChecked(r.disabled);
    CheckBox2->setChecked(r.rights.New);
    CheckBox3->setChecked(r.rights.Edit);
    CheckBox4->setChecked(r.rights.Del);
    CheckBox5->setChecked(r.rights.Check);
    CheckBox6->setChecked(r.rights.Set);
    cbKHedit->setChecked(r.rights.KHedit);
    cbPrice->setChecked(r.rights.Price);
    edtName->setFocus();
    return true;
}

bool TFrmLimitGl::loadRole(const QString &code)
{
    auto found = store().findRole(code);
    if (!found) {
        showFailure(kMsgOpenFailed, found.error());
        return false;
    }
    if (!*found) {
        ShowMsg(QStringLiteral("角色“%1”已不存在！").arg(code), MsgWarning);
        return false;
    }
    const RoleRecord &r = **found;
    m_id = r.id;
    edtPartCode->setText(r.code);
    lockCode(edtPartCode);
    edtPartName->setText(r.name);
    Mem2->setPlainText(r.mem);
    CheckBox1->setChecked(r.disabled);
    // Permissions are read after the role itself; a failure here leaves the fields filled but
    // reports the load as failed.
    auto held = store().rolePermissions(r.code);
    if (!held) {
        showFailure(kMsgOpenFailed, held.error());
        return false;
    }
    for (int i = 0; i < clbPartLimit->count(); ++i) {
        QListWidgetItem *item = clbPartLimit->item(i);
        // Items are matched by the code in UserRole; a code the role holds that is not in the list
        // ticks nothing.
        item->setCheckState(held->contains(item->data(Qt::UserRole).toString()) ? Qt::Checked : Qt::Unchecked);
    }
    edtPartName->setFocus();
    return true;
}

void TFrmLimitGl::refused(const QString &message, QWidget *focus)
{
    // Refusals are shown as information and move focus to the field at fault, when one is given.
    ShowMsg(message, MsgInfo);
    if (focus)
        focus->setFocus();
}

void TFrmLimitGl::save()
{
    // Taken before saving, so the choice below follows the state the dialog was in when Save was
    // pressed.
    const bool wasNew = isNew();
    const bool saved = m_mode == OperatorMode ? saveOperator() : saveRole();
    if (!saved)
        return;
    // onSaved runs after every successful save, including each of several new records added while
    // the dialog stays open.
    if (onSaved)
        onSaved();
    // An edited record closes the dialog; after a new one, the form is cleared for the next.
    if (!wasNew) {
        accept();
        return;
    }
    if (m_mode == OperatorMode)
        clearOperator();
    else
        clearRole();
}

bool TFrmLimitGl::saveOperator()
{
    const QString code = edtCode->text().trimmed();
    if (code.isEmpty()) {
        refused(kMsgOperCodeEmpty, edtCode);
        return false;
    }
    // No selection and an item with a blank code both count as no role.
    if (cbbPart->currentIndex() < 0 || cbbPart->currentData().toString().trimmed().isEmpty()) {
        refused(kMsgOperRoleEmpty, cbbPart);
        return false;
    }
    // Whether the code is in use is asked before anything is written; a failed check is a save
    // failure, not a refusal.
    auto taken = store().operatorCodeTaken(code, m_id);
    if (!taken) {
        showFailure(kMsgSaveFailed, taken.error());
        return false;
    }
    if (*taken) {
        refused(kMsgOperCodeTaken, edtCode);
        return false;
    }
    OperatorRecord r;
    r.id = m_id;
    r.code = code;
    r.name = edtName->text();
    r.partCode = cbbPart->currentData().toString();
    r.mem = Mem1->toPlainText();
    r.disabled = CheckBox1->isChecked();
    // Braced in the order New, Edit, Del, Check, Set, KHedit, Price, the order loadOperator reads
    // them in; reordering these boxes changes which right each one sets.
    r.rights = {CheckBox2->isChecked(), CheckBox3->isChecked(), CheckBox4->isChecked(), CheckBox5->isChecked(),
                CheckBox6->isChecked(), cbKHedit->isChecked(), cbPrice->isChecked()};
    // The password box text is passed as it is; loadOperator explains what an empty box means.
    auto saved = store().saveOperator(r, edtPassWord->text());
    if (!saved) {
        // An error without detail is a refusal the store worded itself, shown with focus on the
        // code; one with detail is reported as a save failure.
        if (saved.error().detail.isEmpty())
            refused(saved.error().message, edtCode);
        else
            ShowMsg(kMsgSaveFailed, MsgError, saved.error().detail);
        return false;
    }
    // The code the store returns is kept for the caller of open().
    m_savedCode = *saved;
    return true;
}

bool TFrmLimitGl::saveRole()
{
    const QString code = edtPartCode->text().trimmed();
    if (code.isEmpty()) {
        refused(kMsgRoleCodeEmpty, edtPartCode);
        return false;
    }
    auto taken = store().roleCodeTaken(code, m_id);
    if (!taken) {
        showFailure(kMsgSaveFailed, taken.error());
        return false;
    }
    if (*taken) {
        refused(kMsgRoleCodeTaken, edtPartCode);
        return false;
    }
    RoleRecord r;
    r.id = m_id;
    r.code = code;
    r.name = edtPartName->text();
    r.mem = Mem2->toPlainText();
    r.disabled = CheckBox1->isChecked();
    QStringList ticked;
    // Only ticked items are sent, by the codes in their UserRole.
    for (int i = 0; i < clbPartLimit->count(); ++i)
        if (clbPartLimit->item(i)->checkState() == Qt::Checked)
            ticked << clbPartLimit->item(i)->data(Qt::UserRole).toString();
    auto saved = store().saveRole(r, ticked);
    if (!saved) {
        if (saved.error().detail.isEmpty())
            refused(saved.error().message, edtPartCode);
        else
            ShowMsg(kMsgSaveFailed, MsgError, saved.error().detail);
        return false;
    }
    m_savedCode = *saved;
    return true;
}

QString TFrmLimitGl::open(Mode mode, const QString &code, std::function<void()> saved)
{
    // Built on the stack and run modally; if the record could not be loaded, the dialog is never
    // shown and the result is empty.
    TFrmLimitGl dlg(mode, code);
    if (!dlg.loaded())
        return {};
    // Set after construction, so loading never triggers it.
    dlg.onSaved = std::move(saved);
    SetFormPlacement(&dlg, 1);
    prompts().execDialog(dlg);
    return dlg.savedCode();
}

} // namespace tarvik::admin
