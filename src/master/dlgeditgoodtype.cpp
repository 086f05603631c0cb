/*
 * Asks for one goods category path for a bulk type change. The path can only be set through the
 * category chooser, because the edit box is read-only. accept refuses an empty box. ask runs the
 * dialog modally and returns the chosen path, or an empty string when it was not accepted.
 */
#include "master/dlgeditgoodtype.h"

#include "data/forms.h"
#include "data/prompts.h"
#include "master/categorytree.h"
#include "master/frmtreecodeman.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

// With no parent given, the main window is used as the parent.
TDlgEditGoodType::TDlgEditGoodType(bool products, QWidget *parent)
    : QDialog(parent ? parent : mainWindow()), m_products(products)
{
    setObjectName(QStringLiteral("DlgEditGoodType"));
    setWindowTitle(QStringLiteral("批量修改货品类型"));
    auto *label = new QLabel(QStringLiteral("商品类型："), this);
    edtType = new QLineEdit(this);
    edtType->setObjectName(QStringLiteral("edtType"));
    // Read-only, so only chooseType fills the box.
    edtType->setReadOnly(true);
    edtType->setMinimumWidth(280);
    sbType = new QToolButton(this);
    sbType->setText(QStringLiteral("…"));
    sbType->setToolTip(QStringLiteral("选择类型"));
    connect(sbType, &QToolButton::clicked, this, &TDlgEditGoodType::chooseType);
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, &TDlgEditGoodType::accept);
    connect(btnCancel, &QPushButton::clicked, this, &TDlgEditGoodType::reject);

    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(edtType, 1);
    row->addWidget(sbType);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
}

QString TDlgEditGoodType::path() const
{
    return categoryBoxPath(edtType);
}

void TDlgEditGoodType::chooseType()
{
    // The current path is passed as the starting point; m_products selects whether the chooser
    // shows the product tree.
    setCategoryBoxPath(edtType, TFrmTreeCodeMan::choose(m_products, path()));
}

void TDlgEditGoodType::accept()
{
    // Text that is only whitespace counts as empty, and the dialog stays open.
    if (edtType->text().trimmed().isEmpty()) {
        ShowMsg(QStringLiteral("商品类型名称不能为空！"), MsgInfo);
        return;
    }
    QDialog::accept();
}

QString TDlgEditGoodType::ask(bool products)
{
    TDlgEditGoodType dialog(products);
    // Cancel or close gives an empty string, which an accepted dialog can't give because accept
    // refuses an empty box.
    if (prompts().execDialog(dialog) != QDialog::Accepted)
        return {};
    return dialog.path();
}

} // namespace tarvik
