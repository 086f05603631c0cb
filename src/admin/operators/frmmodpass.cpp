/*
 * Lets the logged-in operator change their own password. The constructor looks up the operator's
 * name for the top label and builds three masked fields. The OK button passes the three texts to
 * OperatorStore::changePassword, shows one message for each outcome and then accepts the dialog.
 */
#include "admin/operators/frmmodpass.h"

#include "admin/formkeys.h"
#include "admin/operators/operatorstore.h"
#include "data/dmdata.h"
#include "data/forms.h"
#include "data/prompts.h"
#include "data/session.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik::admin {

TfrmModPass::TfrmModPass(QWidget *parent)
    : AdminDialog(parent)
{
    setObjectName(QStringLiteral("frmModPass"));
    setWindowTitle(QStringLiteral("更改密码"));
    // The dialog is not deleted when it closes, so the object stays alive after it is closed.
    setAttribute(Qt::WA_DeleteOnClose, false);

    QString name;
    // If the name lookup fails, the error is shown but the dialog still opens, with no name after
    // the label text.
    auto found = OperatorStore(dmData->db()).operatorName(loginContext().OperCode);
    if (found)
        name = *found;
    else
        showFailure(kMsgOpFailed, found.error());
    Label1 = new QLabel(QStringLiteral("当前操作员：") + name, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    // Builds each password box the same way: masked echo, a 64-character limit and an object name.
    auto passwordBox = [this](const char *objectName) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(objectName));
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(64);
        return e;
    };
    edtOldPass = passwordBox("edtOldPass");
    edtNewPass = passwordBox("edtNewPass");
    edtAdjustPass = passwordBox("edtAdjustPass");
    BitBtn1 = new QPushButton(QStringLiteral("确定(&O)"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("取消(&C)"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // With autoDefault off, Enter in a field does not press either button through the dialog's
    // default-button handling.
    for (QPushButton *b : {BitBtn1, BitBtn2})
        b->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        BitBtn1Click();
        accept();
    });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    auto *form = new QFormLayout;
    form->setVerticalSpacing(14);
    form->addRow(QStringLiteral("旧 密 码："), edtOldPass);
    form->addRow(QStringLiteral("新 密 码："), edtNewPass);
    form->addRow(QStringLiteral("再输一遍："), edtAdjustPass);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 24, 30, 20);
    layout->addWidget(Label1);
    layout->addSpacing(12);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setFixedSize(380, 298);
    edtOldPass->setFocus();
}

void TfrmModPass::BitBtn1Click()
{
    auto changed = OperatorStore(dmData->db())
                       .changePassword(loginContext().OperCode, edtOldPass->text(), edtNewPass->text(),
                                       edtAdjustPass->text());
    // A database failure shows the save error and skips the outcome messages below.
    if (!changed) {
        showFailure(kMsgSaveFailed, changed.error());
        return;
    }
    switch (*changed) {
    // The logged-in code matches no operator: no message is shown.
    case PasswordChange::NoOperator:
        break;
    case PasswordChange::WrongOld:
        ShowMsg(QStringLiteral("旧口令输入错误，不能更改！"), MsgWarning);
        break;
    case PasswordChange::Mismatch:
        ShowMsg(QStringLiteral("新口令错误，不能更改！"), MsgInfo);
        // Only the new pair is cleared; the old password stays so just the new one is retyped.
        edtNewPass->clear();
        edtAdjustPass->clear();
        break;
    case PasswordChange::Changed:
        ShowMsg(QStringLiteral("更改口令成功！"), MsgInfo);
        break;
    }
}

} // namespace tarvik::admin
