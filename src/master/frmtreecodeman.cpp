/*
 * A dialog that shows the category tree of raw materials or of products, and lets the user add,
 * rename and delete categories or, in the two choosing modes, pick one category path. The mode
 * given to the constructor fixes the type flag and caption that every read and write uses. reload
 * fills the tree through FillCategoryTree and selects the root. Each edit first writes through
 * CategoryStore and changes the tree items only after that write succeeds, so the view keeps
 * showing what is stored. choose and maintain run the dialog modally, and choose returns the
 * picked path, or the current one when the dialog is cancelled.
 */
#include "master/frmtreecodeman.h"

#include "data/dmdata.h"
#include "data/forms.h"
#include "data/prompts.h"
#include "master/categorytree.h"
#include "master/dlgentercaption.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tarvik {

// With no parent the dialog hangs under mainWindow(). Only MaintainProducts and ChooseProducts use
// kProductTypeFlag and the product caption; every other mode works on raw-material categories.
TFrmTreeCodeMan::TFrmTreeCodeMan(int mode, QWidget *parent) : QDialog(parent ? parent : mainWindow()), m_mode(mode)
{
    const bool products = mode == MaintainProducts || mode == ChooseProducts;
    m_flag = products ? kProductTypeFlag : kGoodTypeFlag;
    m_caption = products ? QStringLiteral("产成品类型资料") : QStringLiteral("原材料类型资料");
    setObjectName(QStringLiteral("FrmTreeCodeMan"));
    setWindowTitle(m_caption);
    resize(520, 460);

    auto *hint = new QLabel(QStringLiteral("    增加节点，需先选中左边框里的节点成灰色，然后才能选择增加同级节点或子节点"), this);
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));

    tvTree = new QTreeWidget(this);
    tvTree->setObjectName(QStringLiteral("tvTree"));
    tvTree->setHeaderHidden(true);
    tvTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvTree->setDragDropMode(QAbstractItemView::NoDragDrop);
    tvTree->setContextMenuPolicy(Qt::CustomContextMenu);

    btnAddSibling = new QPushButton(QStringLiteral("添加同类(&A)"), this);
    btnAddChild = new QPushButton(QStringLiteral("添加子类(&C)"), this);
    btnEdit = new QPushButton(QStringLiteral("修    改(&E)"), this);
    btnDelete = new QPushButton(QStringLiteral("删除(包含子类)"), this);
    // With autoDefault off, a focused side button does not become the dialog's default. Return
    // then reaches keyPressEvent, which confirms a choice, instead of silently adding or deleting
    // a node.
    for (QPushButton *b : {btnAddSibling, btnAddChild, btnEdit, btnDelete})
        b->setAutoDefault(false);
    connect(btnAddSibling, &QPushButton::clicked, this, &TFrmTreeCodeMan::addSibling);
    connect(btnAddChild, &QPushButton::clicked, this, &TFrmTreeCodeMan::addChild);
    connect(btnEdit, &QPushButton::clicked, this, &TFrmTreeCodeMan::changeNode);
    connect(btnDelete, &QPushButton::clicked, this, &TFrmTreeCodeMan::deleteNode);

    popup = new QMenu(this);
    popup->addAction(QStringLiteral("添加同类(&A)"), this, &TFrmTreeCodeMan::addSibling);
    popup->addAction(QStringLiteral("添加子类(&C)"), this, &TFrmTreeCodeMan::addChild);
    popup->addAction(QStringLiteral("修    改(&E)"), this, &TFrmTreeCodeMan::changeNode);
    popup->addSeparator();
    popup->addAction(QStringLiteral("删除(包含子类)"), this, &TFrmTreeCodeMan::deleteNode);
    // customContextMenuRequested reports the point in viewport coordinates, so it is mapped
    // through the viewport to place the menu under the cursor.
    connect(tvTree, &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { popup->popup(tvTree->viewport()->mapToGlobal(at)); });

    auto *side = new QVBoxLayout;
    side->addWidget(btnAddSibling);
    side->addWidget(btnAddChild);
    side->addWidget(btnEdit);
    side->addWidget(btnDelete);
    side->addStretch();

    pBottom = new QWidget(this);
    btnOk = new QPushButton(QStringLiteral("确定"), pBottom);
    btnCancel = new QPushButton(QStringLiteral("取消"), pBottom);
    btnOk->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    connect(btnOk, &QPushButton::clicked, this, &TFrmTreeCodeMan::confirm);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmTreeCodeMan::reject);
    auto *bottom = new QHBoxLayout(pBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addStretch();
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);
    // The OK/Cancel row exists in every mode but is shown only while choosing.
    pBottom->setVisible(choosing());

    auto *middle = new QHBoxLayout;
    middle->addWidget(tvTree, 1);
    middle->addLayout(side);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addLayout(middle, 1);
    layout->addWidget(pBottom);

    // A double-click confirms only in choosing modes and only on a non-root node. In maintain
    // modes it just toggles the branch, as QTreeWidget does.
    connect(tvTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *node) {
        if (choosing() && node && !isRootNode(node))
            confirm();
    });

    reload();
    tvTree->setFocus();
}

void TFrmTreeCodeMan::reload()
{
    // Expanding and selecting the top-level root gives the add buttons a node to work on right
    // after opening.
    FillCategoryTree(tvTree, m_caption, m_flag);
    QTreeWidgetItem *root = tvTree->topLevelItem(0);
    root->setExpanded(true);
    selectNode(root);
}

QTreeWidgetItem *TFrmTreeCodeMan::selectedNode() const
{
    return tvTree->currentItem();
}

void TFrmTreeCodeMan::selectNode(QTreeWidgetItem *node)
{
    tvTree->setCurrentItem(node);
    if (node)
        node->setSelected(true);
}

// Walks the whole tree breadth-first from the root. Each non-root node whose stored path equals
// `path` has itself and its ancestors expanded, and the last match in walk order is selected and
// scrolled to. With no match, for example an empty path, the root selected by reload stays
// current.
void TFrmTreeCodeMan::setPresetPath(const QString &path)
{
    QList<QTreeWidgetItem *> pending{tvTree->topLevelItem(0)};
    QTreeWidgetItem *last = nullptr;
    while (!pending.isEmpty()) {
        QTreeWidgetItem *n = pending.takeFirst();
        if (!n)
            continue;
        if (!isRootNode(n) && nodeData(n).path == path) {
            for (QTreeWidgetItem *p = n; p; p = p->parent())
                p->setExpanded(true);
            last = n;
        }
        for (int i = 0; i < n->childCount(); ++i)
            pending << n->child(i);
    }
    if (last) {
        selectNode(last);
        tvTree->scrollToItem(last);
    }
}

void TFrmTreeCodeMan::addSibling()
{
    addNode(false);
}

void TFrmTreeCodeMan::addChild()
{
    addNode(true);
}

// The root may only get children. NextCategoryCode derives the new code from the selected code, or
// from an empty one for the root. A failure with an empty detail is a plain refusal shown as
// information; one with a detail is reported as a failed tree write.
void TFrmTreeCodeMan::addNode(bool child)
{
    QTreeWidgetItem *selected = selectedNode();
    if (!selected)
        return;
    const bool root = isRootNode(selected);
    if (!child && root) {
        ShowMsg(QStringLiteral("不能增加根节点的同类节点，该节点只能增加子节点！"), MsgInfo);
        return;
    }
    const tNodeData at = nodeData(selected);
    auto code = NextCategoryCode(dmData->db(), root ? QString() : at.code, m_flag, child ? CodeChild : CodeSibling);
    if (!code) {
        if (code.error().detail.isEmpty())
            ShowMsg(code.message(), MsgInfo);
        else
            ShowMsg(kMsgTreeWriteFailed, MsgError, code.error().detail);
        return;
    }
    const QString name = TDLGenterCaption::ask(QStringLiteral("添加 ") + at.code + QLatin1Char(' ') + at.name
                                               + (child ? QStringLiteral(" 子类") : QStringLiteral(" 同类")));
    // A blank or all-space name cancels before anything is written.
    if (name.trimmed().isEmpty())
        return;
    // A child's path comes from childCategoryPath under the parent's path, or under kRootPath for
    // the root. A sibling of a level-1 node hangs directly under kRootPath. Deeper siblings join
    // CategoryPath(selected, true) and the name with a backslash.
    QString path;
    if (child)
        path = childCategoryPath(root ? kRootPath : at.path, name);
    else if (nodeLevel(selected) == 1)
        path = kRootPath + name;
    else
        path = CategoryPath(selected, true) + QLatin1Char('\\') + name;

    // The stored code length is the length of the generated code.
    const tNodeData added{int(code->size()), *code, name, path};
    if (auto r = CategoryStore(dmData->db()).insert(added, m_flag); !r) {
        showFailure(kMsgTreeWriteFailed, r.error());
        return;
    }
    // A child goes under the selected node and a sibling under its parent. The parent's icon is
    // refreshed because it may have just gained its first child.
    QTreeWidgetItem *parent = child ? selected : selected->parent();
    auto *node = new QTreeWidgetItem(parent, QStringList{name});
    setNodeData(node, added);
    updateNodeIcon(node);
    updateNodeIcon(parent);
    parent->setExpanded(true);
}

void TFrmTreeCodeMan::changeNode()
{
    QTreeWidgetItem *selected = selectedNode();
    if (!selected || isRootNode(selected))
        return;
    const tNodeData at = nodeData(selected);
    const QString name = TDLGenterCaption::ask(
        QStringLiteral("修改类别 ") + at.code + QLatin1Char(' ') + at.name + QStringLiteral(" 子类"), selected->text(0));
    if (name.trimmed().isEmpty())
        return;
    // The new path is built from the parent's stored path. The comparison ignores case and outer
    // spaces, so renaming a node under kRootPath from "Steel" to "steel" gives equal paths and
    // stores nothing.
    const QString parentPath = nodeData(selected->parent()).path;
    const QString newPath = parentPath.trimmed() == kRootPath ? kRootPath + name : parentPath + QLatin1Char('\\') + name;
    const QString oldPath = CategoryPath(selected, false);
    if (newPath.trimmed().toLower() == oldPath.trimmed().toLower())
        return;
    if (auto r = CategoryStore(dmData->db()).rename(at.code, m_flag, name, newPath); !r) {
        showFailure(kMsgTreeWriteFailed, r.error());
        return;
    }
    // The item text and data are changed only after the rename is stored.
    selected->setText(0, name);
    setNodeData(selected, tNodeData{at.codeLength, at.code, name, newPath});
}

void TFrmTreeCodeMan::deleteNode()
{
    QTreeWidgetItem *selected = selectedNode();
    if (!selected)
        return;
    if (isRootNode(selected)) {
        ShowMsg(QStringLiteral("不能删除根节点！"), MsgInfo);
        return;
    }
    const tNodeData at = nodeData(selected);
    // The question changes when the node has children, because removeSubtree deletes them along
    // with the node.
    const QString question = selected->childCount() > 0
        ? QStringLiteral("此节点包含有子节点，真的要删除所有的子节点吗？")
        : QStringLiteral("真的要删除当前节点 “") + at.code + at.name + QStringLiteral("” 吗？");
    if (ShowMsg(question, MsgQuestion) != MsgOk)
        return;
    if (auto r = CategoryStore(dmData->db()).removeSubtree(at.code, m_flag); !r) {
        // The rows are still there: the view keeps showing them.
        ShowMsg(r.message(), MsgError, r.error().detail);
        return;
    }
    QTreeWidgetItem *parent = selected->parent();
    // Deleting the item also deletes its child items. If Qt leaves no current item afterwards,
    // selection falls back to the parent.
    delete selected;
    updateNodeIcon(parent);
    selectNode(tvTree->currentItem() ? tvTree->currentItem() : parent);
}

void TFrmTreeCodeMan::confirm()
{
    // In maintain modes OK is hidden and this returns at once. In choosing modes only a non-root
    // node yields a path.
    if (!choosing())
        return;
    QTreeWidgetItem *selected = selectedNode();
    if (!selected || isRootNode(selected)) {
        ShowMsg(QStringLiteral("不能选择根节点！"), MsgInfo);
        return;
    }
    m_chosen = nodeData(selected).path;
    accept();
}

void TFrmTreeCodeMan::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        reject();
        return;
    }
    // In choosing modes Return and Enter are consumed even on the root, but without the message
    // the OK button shows. In maintain modes they fall through to QDialog.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && choosing()) {
        QTreeWidgetItem *selected = selectedNode();
        if (selected && !isRootNode(selected))
            confirm();
        return;
    }
    if (key == Qt::Key_Delete) {
        deleteNode();
        return;
    }
    // Only Ctrl+S with no other modifier renames the node; Ctrl+Shift+S goes to QDialog.
    if (key == Qt::Key_S && event->modifiers() == Qt::ControlModifier) {
        changeNode();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Any result other than Accepted returns `current` unchanged.
QString TFrmTreeCodeMan::choose(bool products, const QString &current)
{
    TFrmTreeCodeMan form(products ? ChooseProducts : ChooseGoods);
    form.setPresetPath(current);
    if (prompts().execDialog(form) != QDialog::Accepted)
        return current;
    return form.chosenPath();
}

// Edits are written as they are made, so closing the dialog has nothing left to save.
void TFrmTreeCodeMan::maintain(bool products)
{
    TFrmTreeCodeMan form(products ? MaintainProducts : MaintainGoods);
    prompts().execDialog(form);
}

} // namespace tarvik
