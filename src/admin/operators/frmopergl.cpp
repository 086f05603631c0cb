/*
 * Lists operators and roles on two tabs; New, Change and Delete act on whichever tab is showing.
 * New and Change open TFrmLimitGl with a callback that reloads the lists after each save. Delete
 * confirms and then calls OperatorStore directly. Each list is rebuilt from the store after a
 * change, with a running number in column 0, so columns 1 and 2 always hold the code and the name.
 */
#include "admin/operators/frmopergl.h"

#include "admin/formkeys.h"
#include "admin/operators/frmlimitgl.h"
#include "admin/operators/operatorstore.h"
#include "data/dmdata.h"
#include "data/forms.h"
#include "data/prompts.h"
#include "data/session.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tarvik::admin {

namespace {

// Builds a flat, single-selection tree used as a multi-column list; widths are applied by index,
// and columns without a width keep the default.
QTreeWidget *listView(QWidget *parent, const char *name, const QStringList &titles, const QList<int> &widths)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHeaderLabels(titles);
    for (int i = 0; i < widths.size(); ++i)
        list->setColumnWidth(i, widths[i]);
    return list;
}

void addRow(QTreeWidget *list, bool disabled, const QStringList &texts)
{
    // Column 0 is numbered from the current row count, so the third row added shows "3"; the given
    // texts fill the columns from 1 onward.
    auto *item = new QTreeWidgetItem(list, QStringList{QString::number(list->topLevelItemCount() + 1)} + texts);
    // Disabled rows get image 1 and the others image 0.
    item->setIcon(0, listImage(disabled ? 1 : 0));
}

} // namespace

TFrmOperGl::TFrmOperGl(QWidget *parent)
    : AdminDialog(parent)
{
    setObjectName(QStringLiteral("FrmOperGl"));
    setWindowTitle(QStringLiteral("操作员管理"));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    lvOperList = listView(this, "lvOperList",
                          {QStringLiteral("序"), QStringLiteral("编号"), QStringLiteral("用户名称"), QStringLiteral("角色"),
                           QStringLiteral("用户描述")},
                          {40, 60, 80, 80, 180});
    lvPartList = listView(this, "lvPartList",
                          {QStringLiteral("序"), QStringLiteral("编号"), QStringLiteral("角色名称"), QStringLiteral("角色描述")},
                          {40, 60, 80, 180});
    PageControl1->addTab(lvOperList, QStringLiteral(" 用户列表 "));
    PageControl1->addTab(lvPartList, QStringLiteral(" 角色列表 "));

    BitBtn1 = new QPushButton(QStringLiteral("新增"), this);
    BitBtn2 = new QPushButton(QStringLiteral("修改"), this);
    BitBtn3 = new QPushButton(QStringLiteral("删除"), this);
    BitBtn4 = new QPushButton(QStringLiteral("关闭"), this);
    // n names the buttons BitBtn1 to BitBtn4 in the order of the list.
    int n = 1;
    for (QPushButton *b : {BitBtn1, BitBtn2, BitBtn3, BitBtn4}) {
        b->setObjectName(QStringLiteral("BitBtn%1").arg(n++));
        b->setAutoDefault(false);
    }
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmOperGl::Action1);
    connect(BitBtn2, &QPushButton::clicked, this, &TFrmOperGl::Action2);
    connect(BitBtn3, &QPushButton::clicked, this, &TFrmOperGl::Action3);
    connect(BitBtn4, &QPushButton::clicked, this, &QDialog::reject);
    // Action2 picks its list from the current tab, which is the tab that holds the list just
    // double-clicked.
    for (QTreeWidget *list : {lvOperList, lvPartList})
        connect(list, &QTreeWidget::itemDoubleClicked, this, &TFrmOperGl::Action2);

    hint = new QLabel(QStringLiteral("增加用户权限时，应该先增加角色(指的是同一类权限的用户)，然后在选择用户所属的角色，就可以了"), this);
    hint->setObjectName(QStringLiteral("hint"));
    hint->setWordWrap(true);
    hint->setFrameShape(QFrame::StyledPanel);
    hint->setMargin(4);
    hint->setStyleSheet(QStringLiteral("color: #0000A0;"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {BitBtn1, BitBtn2, BitBtn3, BitBtn4})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addWidget(hint);
    layout->addLayout(buttons);
    resize(525, 400);

    // Only the super user deletes operators and roles.
    BitBtn3->setVisible(loginContext().isSuper());
    fillOperators();
    fillRoles();
    PageControl1->setCurrentIndex(0);
}

int TFrmOperGl::currentPage() const
{
    // The 0-based tab index becomes 1 for operators and 2 for roles. Callers test only for 1, so
    // any other value, including 0 from index -1, is treated as roles.
    return PageControl1->currentIndex() + 1;
}

void TFrmOperGl::fillOperators()
{
    // The list is cleared before the read, so a failed read leaves it empty rather than showing
    // the old rows.
    lvOperList->clear();
    auto rows = OperatorStore(dmData->db()).operators();
    if (!rows) {
        showFailure(kMsgOpenFailed, rows.error());
        return;
    }
    for (const OperatorRecord &r : *rows)
        addRow(lvOperList, r.disabled, {r.code, r.name, r.partName, r.mem});
}

void TFrmOperGl::fillRoles()
{
    lvPartList->clear();
    auto rows = OperatorStore(dmData->db()).roles();
    if (!rows) {
        showFailure(kMsgOpenFailed, rows.error());
        return;
    }
    for (const RoleRecord &r : *rows)
        addRow(lvPartList, r.disabled, {r.code, r.name, r.mem});
}

QString TFrmOperGl::selectedCode(QTreeWidget *list, QString *name) const
{
    QTreeWidgetItem *item = list->currentItem();
    // A current item is not enough: it must also be selected, so a deselected row counts as no
    // choice.
    if (!item || !item->isSelected())
        return {};
    if (name)
        *name = item->text(2);
    // The code is trimmed before the super-user and emptiness checks; the name from column 2 is
    // returned as shown.
    return item->text(1).trimmed();
}

void TFrmOperGl::keyPressEvent(QKeyEvent *event)
{
    // Only plain Return or Enter counts, and only while focus is in one of the lists with a
    // current item. Every other key goes to the base class.
    const bool enter = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier;
    QWidget *focus = QApplication::focusWidget();
    if (enter && (focus == lvOperList || focus == lvPartList) && static_cast<QTreeWidget *>(focus)->currentItem()) {
        Action2();
        return;
    }
    AdminDialog::keyPressEvent(event);
}

void TFrmOperGl::Action1()
{
    // A role save also reloads the operators, because the operator list shows role names.
    if (currentPage() == 1)
        TFrmLimitGl::open(TFrmLimitGl::OperatorMode, QString(), [this] { fillOperators(); });
    else
        TFrmLimitGl::open(TFrmLimitGl::RoleMode, QString(), [this] { fillRoles(); fillOperators(); });
}

void TFrmOperGl::Action2()
{
    if (currentPage() == 1) {
        const QString code = selectedCode(lvOperList);
        if (code.isEmpty()) {
            ShowMsg(QStringLiteral("请选择要修改的行！"), MsgError);
            return;
        }
        // The super operator is refused here before the dialog opens; the store refuses an edit of
        // it as well.
        if (code == kSuperOperator) {
            ShowMsg(kMsgSuperNoEdit, MsgWarning);
            return;
        }
        TFrmLimitGl::open(TFrmLimitGl::OperatorMode, code, [this] { fillOperators(); });
    } else {
        const QString code = selectedCode(lvPartList);
        if (code.isEmpty()) {
            ShowMsg(QStringLiteral("请选择要修改的行！"), MsgError);
            return;
        }
        TFrmLimitGl::open(TFrmLimitGl::RoleMode, code, [this] { fillRoles(); fillOperators(); });
    }
}

void TFrmOperGl::Action3()
{
    // Action3 is public, so this check does not rely on the delete button being hidden.
    if (!loginContext().isSuper())
        return;
    const bool operators = currentPage() == 1;
    QString name;
    const QString code = selectedCode(operators ? lvOperList : lvPartList, &name);
    if (code.isEmpty()) {
        ShowMsg(QStringLiteral("请选择要删除的行！"), MsgWarning);
        return;
    }
    OperatorStore store(dmData->db());
    if (operators) {
        if (code == kSuperOperator) {
            ShowMsg(kMsgSuperNoDelete, MsgWarning);
            return;
        }
        if (ShowMsg(QStringLiteral("真的要删除当前用户") + name + QStringLiteral("吗？"), MsgQuestion) != MsgOk)
            return;
        // The store repeats the super-user checks. A failure is shown, but the list is reloaded
        // either way.
        if (auto r = store.deleteOperator(code, loginContext().OperCode); !r)
            showFailure(kMsgOpFailed, r.error());
        fillOperators();
    } else {
        if (ShowMsg(QStringLiteral("真的要删除当前角色") + name + QStringLiteral("吗？"), MsgQuestion) != MsgOk)
            return;
        if (auto r = store.deleteRole(code, loginContext().OperCode); !r)
            showFailure(kMsgOpFailed, r.error());
        fillRoles();
        fillOperators(); // their role column shows empty now
    }
}

} // namespace tarvik::admin
