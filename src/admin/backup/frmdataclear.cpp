/*
 * Lets the user clear groups of tables: one check box per entry of clearGroups, laid out in two
 * columns by box name, with buttons to tick all, tick none, close or clear. The boxes vector keeps
 * clearGroups order, so a box's position is the index clearData receives. After confirmation the
 * ticked indexes go to clearData in one call, and its result chooses the message.
 */
#include "admin/backup/frmdataclear.h"

#include "admin/backup/dataclearing.h"
#include "data/dmdata.h"
#include "data/forms.h"
#include "data/prompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik::admin {

TFrmDataClear::TFrmDataClear(QWidget *parent)
    : AdminDialog(parent)
{
    setObjectName(QStringLiteral("FrmDataClear"));
    setWindowTitle(QStringLiteral("数据清理"));

    auto *group = new QGroupBox(QStringLiteral("请选择要清理的数据"), this);
    // Boxes are created in clearGroups order, which differs from the screen order; their positions
    // in boxes are the indexes later sent to clearData.
    for (const ClearGroup &g : clearGroups()) {
        auto *b = new QCheckBox(g.caption, group);
        b->setObjectName(g.box);
        boxes.push_back(b);
    }
    // On screen: the business data in the first column, the master data in the second.
    const QStringList left{QStringLiteral("CheckBox1"), QStringLiteral("CheckBox2"), QStringLiteral("CheckBox3"),
                           QStringLiteral("CheckBox4"), QStringLiteral("CheckBox5"), QStringLiteral("CheckBox06")};
    const QStringList right{QStringLiteral("CheckBox6"),  QStringLiteral("CheckBox7"),  QStringLiteral("CheckBox8"),
                            QStringLiteral("CheckBox9"),  QStringLiteral("CheckBox10"), QStringLiteral("CheckBox11"),
                            QStringLiteral("CheckBox12")};
    auto *grid = new QGridLayout(group);
    // box() finds each box by object name, so the grid's order is independent of the order in
    // boxes.
    for (int i = 0; i < left.size(); ++i)
        grid->addWidget(box(left[i]), i, 0);
    for (int i = 0; i < right.size(); ++i)
        grid->addWidget(box(right[i]), i, 1);

    Button1 = new QPushButton(QStringLiteral("确定"), this);
    Button2 = new QPushButton(QStringLiteral("关闭"), this);
    Button3 = new QPushButton(QStringLiteral("全选"), this);
    Button4 = new QPushButton(QStringLiteral("不选"), this);
    // Gives the four buttons the object names Button1 to Button4 in list order.
    int n = 1;
    for (QPushButton *b : {Button1, Button2, Button3, Button4}) {
        b->setObjectName(QStringLiteral("Button%1").arg(n++));
        b->setAutoDefault(false);
    }
    connect(Button1, &QPushButton::clicked, this, &TFrmDataClear::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button3, &QPushButton::clicked, this, [this] { tickAll(true); });
    connect(Button4, &QPushButton::clicked, this, [this] { tickAll(false); });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button3);
    buttons->addWidget(Button4);
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group, 1);
    layout->addLayout(buttons);
    setFixedSize(360, 320);
}

QCheckBox *TFrmDataClear::box(const QString &name) const
{
    // Linear search by object name; returns null when no box has that name.
    for (QCheckBox *b : boxes)
        if (b->objectName() == name)
            return b;
    return nullptr;
}

void TFrmDataClear::tickAll(bool on)
{
    for (QCheckBox *b : boxes)
        b->setChecked(on);
}

void TFrmDataClear::Button1Click()
{
    if (ShowMsg(QStringLiteral("数据清理，将删除所有列表框所选中的所有数据表的数据，\n"
                               "建议您在清理之前，备份当前数据，真的要清除当前数据吗？"),
                MsgQuestion)
        != MsgOk)
        return;
    QList<int> ticked;
    // Position i in boxes is entry i of clearGroups by construction, so i is passed as is.
    for (size_t i = 0; i < boxes.size(); ++i)
        if (boxes[i]->isChecked())
            ticked << int(i);
    // The wait cursor is set by hand and restored right after the call; clearData reports failure
    // through its result, not by throwing.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto r = clearData(dmData->db(), ticked);
    QApplication::restoreOverrideCursor();
    // An error without detail is shown as a warning with its own message. One with detail gets the
    // general connection message, with the detail attached.
    if (!r) {
        // Nothing was removed: the transaction was rolled back whole.
        if (r.error().detail.isEmpty())
            ShowMsg(r.error().message, MsgWarning);
        else
            ShowMsg(QStringLiteral("操作失败，请检查连接..."), MsgError, r.error().detail);
        return;
    }
    ShowMsg(QStringLiteral("数据清理成功！"), MsgInfo);
}

} // namespace tarvik::admin
