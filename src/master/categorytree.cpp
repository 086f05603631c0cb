/*
 * Builds and serves the category trees of t_treecode. A category's code is its parent's code
 * followed by a three-digit segment. Its stored path is two backslashes followed by the names from
 * the top category down, joined by single backslashes. FillCategoryTree turns the rows, read in
 * code order, into tree items that carry their row as item data, and the path helpers convert
 * between the stored form and the " / " form people read and type. NextCategoryCode and
 * categoryFilter build the SQL for new codes and for category conditions, and CategoryStore reads
 * and writes the rows.
 */
#include "master/categorytree.h"

#include "data/prompts.h"
#include "data/dmdata.h"
#include "data/grid/datagrid.h"

#include <QApplication>
#include <QLineEdit>
#include <QStyle>
#include <QTreeWidget>

namespace tarvik {

namespace {
// The row sits in column 0 under this role; nodeData gives an empty tNodeData for a null item.
constexpr int kNodeRole = Qt::UserRole + 1;
}

tNodeData nodeData(const QTreeWidgetItem *node)
{
    if (!node)
        return {};
    return node->data(0, kNodeRole).value<tNodeData>();
}

void setNodeData(QTreeWidgetItem *node, const tNodeData &data)
{
    node->setData(0, kNodeRole, QVariant::fromValue(data));
}

int nodeLevel(const QTreeWidgetItem *node)
{
    int level = 0;
    for (const QTreeWidgetItem *p = node ? node->parent() : nullptr; p; p = p->parent())
        ++level;
    return level;
}

bool isRootNode(const QTreeWidgetItem *node)
{
    return node && !node->parent();
}

// The root shows a computer, a first-level node with children a folder, and every other node a
// file plus an arrow for the selected state at 16, 24 and 32 pixels.
void updateNodeIcon(QTreeWidgetItem *node)
{
    QStyle *style = QApplication::style();
    if (!node || !style)
        return;
    const int level = nodeLevel(node);
    QIcon icon;
    if (level == 0)
        icon = style->standardIcon(QStyle::SP_ComputerIcon);
    else if (level == 1 && node->childCount() > 0)
        icon = style->standardIcon(QStyle::SP_DirIcon);
    else
        icon = style->standardIcon(QStyle::SP_FileIcon);
    if (level > 0 && !(level == 1 && node->childCount() > 0)) {
        // Such a node shows an image of its own while it is selected.
        const QIcon selected = style->standardIcon(QStyle::SP_ArrowRight);
        for (int size : {16, 24, 32})
            icon.addPixmap(selected.pixmap(size), QIcon::Selected);
    }
    node->setIcon(0, icon);
}

bool FillCategoryTree(QTreeWidget *tree, const QString &rootCaption, const QString &flag)
{
    tree->clear();
    auto *root = new QTreeWidgetItem(tree, QStringList{rootCaption});
    setNodeData(root, tNodeData{0, kRootCode, rootCaption, kRootPath});
    updateNodeIcon(root);
    // The root is in place even when the data cannot be read.
    if (!dmData)
        return false;
    auto rows = CategoryStore(dmData->db()).load(flag);
    if (!rows) {
        ShowMsg(kMsgOpenFailed, MsgError, rows.error().detail);
        return false;
    }
    // Rows come in code order: a longer code goes below the node added last, an
    // equal or shorter one below the nearest ancestor with a shorter code.
    QTreeWidgetItem *current = root;
    for (const tNodeData &row : *rows) {
        // E.g. rows 001, 001001, 001002, 002: 001 goes under the root, 001001 under 001, 001002
        // climbs from 001001 to 001, and 002 climbs back to the root.
        while (current != root && nodeData(current).codeLength >= row.codeLength)
            current = current->parent();
        auto *node = new QTreeWidgetItem(current, QStringList{row.name});
        setNodeData(node, row);
        if (nodeLevel(node) == 1)
            node->setExpanded(true);
        current = node;
    }
    // Icons depend on the children, known only once everything is loaded.
    QList<QTreeWidgetItem *> pending{root};
    // A stack walk over the whole tree, root included.
    while (!pending.isEmpty()) {
        QTreeWidgetItem *n = pending.takeLast();
        updateNodeIcon(n);
        for (int i = 0; i < n->childCount(); ++i)
            pending << n->child(i);
    }
    return true;
}

QString CategoryPath(const QTreeWidgetItem *node, bool fromParent)
{
    const QTreeWidgetItem *at = fromParent && node ? node->parent() : node;
    if (!at || isRootNode(at))
        return kRootPath;
    // E.g. "圆钢" below "钢材": first \圆钢, then \钢材\圆钢 once level 1 is reached; the extra leading
    // backslash gives the stored form.
    QString path = QLatin1Char('\\') + at->text(0);
    while (nodeLevel(at) > 1) {
        at = at->parent();
        path.prepend(QLatin1Char('\\') + at->text(0));
    }
    return QLatin1Char('\\') + path;
}

QString categoryDisplayText(const QString &path)
{
    // Empty parts are skipped, so the leading backslashes vanish and the root path gives an empty
    // text.
    return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts).join(QStringLiteral(" / "));
}

QString categoryPathFromText(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.contains(QLatin1Char('\\')))
        return t;
    QStringList names;
    for (const QString &name : t.split(QLatin1Char('/')))
        if (!name.trimmed().isEmpty())
            names << name.trimmed();
    // Blank names are dropped, so "/" or " / " gives an empty path.
    return names.isEmpty() ? QString() : kRootPath + names.join(QLatin1Char('\\'));
}

namespace {
const char *const kBoxPath = "tarvikCategoryPath";
const char *const kBoxShown = "tarvikCategoryShown";
} // namespace

void setCategoryBoxPath(QLineEdit *box, const QString &path)
{
    const QString shown = categoryDisplayText(path);
    box->setProperty(kBoxPath, path);
    box->setProperty(kBoxShown, shown);
    box->setText(shown);
}

QString categoryBoxPath(const QLineEdit *box)
{
    // The stored path comes back only while the text is what setCategoryBoxPath wrote; once the
    // text is edited, it is parsed as a path.
    if (box->property(kBoxShown).isValid() && box->text() == box->property(kBoxShown).toString())
        return box->property(kBoxPath).toString();
    return categoryPathFromText(box->text());
}

void showCategoryPathsReadably(DataGrid *grid, const QString &field)
{
    grid->setFieldDisplay(field, [](const QVariant &path) { return categoryDisplayText(path.toString()); });
}

QString childCategoryPath(const QString &parentPath, const QString &name)
{
    // Below the root, the name follows the two backslashes directly, with no third one.
    if (parentPath.trimmed() == kRootPath || parentPath.trimmed().isEmpty())
        return kRootPath + name;
    return parentPath + QLatin1Char('\\') + name;
}

Result<QString> NextCategoryCode(Database &db, const QString &code, const QString &flag, int mode)
{
    const bool child = mode == CodeChild;
    // Child: codes that begin with the code and are at most three characters longer; sibling: the
    // same with the code's last segment cut off, i.e. the parent's level.
    const QString prefix = child ? code : code.left(std::max<qsizetype>(0, code.size() - 3));
    auto max = db.scalar(QStringLiteral("SELECT MAX(F_code) FROM t_treecode WHERE F_code LIKE ? ESCAPE '\\'"
                                        " AND F_flag = ? AND length(F_code) <= ?"),
                         {Database::likePattern(prefix, Database::Match::Prefix), flag, int(prefix.size()) + 3});
    if (!max)
        return max.error();
    // E.g. a child of "001" with children up to "001003" gives "001004"; with none, the maximum is
    // "001" itself, made "001000", giving "001001". A sibling of "001002" beside "001005" gives
    // "001006". No row at all gives "001".
    QString largest = max->isNull() ? QString() : max->toString();
    if (!child) {
        if (!largest.isEmpty() && largest.size() != code.size())
            largest = largest.left(code.size());
    } else if (!largest.isEmpty() && largest.size() == code.size()) {
        largest += QStringLiteral("000"); // no children yet
    }
    if (largest.size() < 3)
        return QStringLiteral("001");
    const QString last = largest.right(3);
    bool ok = false;
    const int n = last.toInt(&ok);
    if (!ok)
        return makeError(QStringLiteral("类别编码“%1”格式不正确，无法生成新编码！").arg(largest));
    // The segment is three digits, so 999 is the last.
    if (n >= kMaxCategoryChildren)
        return makeError(QStringLiteral("此类别下已有999个子类别，不能再增加！"));
    return largest.left(largest.size() - 3) + QStringLiteral("%1").arg(n + 1, 3, 10, QLatin1Char('0'));
}

SqlStatement categoryFilter(Database &db, const QString &column, const QString &path)
{
    // Root or blank path: an empty statement, no condition.
    if (path.trimmed().isEmpty() || path == kRootPath)
        return {};
    // A plain prefix would also take in a sibling whose name starts with this one's ("钢" and "钢材").
    return {QStringLiteral("(%1 = ? OR %2)").arg(column, db.likeClause(column)),
            {path, Database::likePattern(path + QLatin1Char('\\'), Database::Match::Prefix)}};
}

Result<QVector<tNodeData>> CategoryStore::load(const QString &flag)
{
    // Ordering by code puts each parent before its children, which FillCategoryTree relies on.
    auto q = m_db.exec(QStringLiteral("SELECT F_code, F_name, F_likecode FROM t_treecode WHERE F_flag = ? ORDER BY F_code"),
                       {flag});
    if (!q)
        return q.error();
    QVector<tNodeData> rows;
    while (q->next()) {
        const QString code = q->value(0).toString();
        rows.push_back({int(code.size()), code, q->value(1).toString(), q->value(2).toString()});
    }
    return rows;
}

Result<void> CategoryStore::insert(const tNodeData &node, const QString &flag)
{
    if (node.name.trimmed().isEmpty())
        return makeError(QStringLiteral("类别名称不能为空！"));
    auto r = m_db.exec(QStringLiteral("INSERT INTO t_treecode (F_code, F_name, F_likecode, F_flag) VALUES (?, ?, ?, ?)"),
                       {node.code, node.name, node.path, flag});
    // An error carrying a detail is reported with the category window's write-failure text plus
    // that detail; one without is passed on as it is.
    if (!r)
        return r.error().detail.isEmpty() ? r.error() : makeError(kMsgTreeWriteFailed, r.error().detail);
    return {};
}

Result<void> CategoryStore::rename(const QString &code, const QString &flag, const QString &name, const QString &path)
{
    if (name.trimmed().isEmpty())
        return makeError(QStringLiteral("类别名称不能为空！"));
    auto r = m_db.exec(QStringLiteral("UPDATE t_treecode SET F_name = ?, F_likecode = ? WHERE F_code = ? AND F_flag = ?"),
                       {name, path, code, flag});
    if (!r)
        return r.error().detail.isEmpty() ? r.error() : makeError(kMsgTreeWriteFailed, r.error().detail);
    return {};
}

Result<void> CategoryStore::removeSubtree(const QString &code, const QString &flag)
{
    if (code.isEmpty() || code == kRootCode)
        return makeError(QStringLiteral("不能删除根节点！"));
    // Every code starting with this one is removed, e.g. "001" takes "001", "001002" and
    // "001002001".
    auto r = m_db.exec(QStringLiteral("DELETE FROM t_treecode WHERE F_code LIKE ? ESCAPE '\\' AND F_flag = ?"),
                       {Database::likePattern(code, Database::Match::Prefix), flag});
    if (!r)
        return r.error().detail.isEmpty() ? r.error() : makeError(kMsgOpFailed, r.error().detail);
    return {};
}

} // namespace tarvik
