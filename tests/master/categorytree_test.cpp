/*
 * Tests the category tree helpers: CategoryStore for stored category rows, NextCategoryCode for
 * the code a new category gets, FillCategoryTree for building a QTreeWidget, and the conversions
 * between stored backslash paths and the text users see. Each level adds three digits, so
 * 001001001 sits at level 3. Each tree is kept apart by a flag such as kGoodTypeFlag or
 * kProductTypeFlag. add inserts one category and, unless told otherwise, gives it the root path
 * plus its name. codes lists what load returns for a flag.
 */
#include "master/categorytree.h"

#include "support/scriptedprompts.h"
#include "support/testdb.h"
#include "printers.h"

#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QTreeWidget>

using namespace tarvik;
using namespace tarvik::test;

namespace {

class CategoryTreeTest : public EngineTest {
protected:
    // The first field is the code's length, for example 3 for 005 and 6 for 005002; the default
    // path suits only first-level nodes, so deeper ones pass their own.
    void add(const QString &code, const QString &name, const QString &flag = kGoodTypeFlag, QString path = {})
    {
        if (path.isEmpty())
            path = kRootPath + name;
        ASSERT_TRUE(CategoryStore(db()).insert({int(code.size()), code, name, path}, flag).ok());
    }
    // Uses EXPECT rather than ASSERT because it returns a value, and gives an empty string when
    // the call fails.
    QString next(const QString &code, int mode, const QString &flag = kGoodTypeFlag)
    {
        auto r = NextCategoryCode(db(), code, flag, mode);
        EXPECT_TRUE(r.ok()) << r.message().toStdString();
        return r.valueOr(QString());
    }
    QStringList codes(const QString &flag)
    {
        QStringList out;
        auto rows = CategoryStore(db()).load(flag);
        EXPECT_TRUE(rows.ok());
        for (const tNodeData &n : rows.valueOr({}))
            out << n.code;
        return out;
    }
};

} // namespace

TEST_P(CategoryTreeTest, next_code_follows_the_largest_code_of_the_level)
{
    EXPECT_EQ(next(QString(), CodeChild), "001") << "first category of an empty tree";
    // Pads each number to three digits, giving codes 001 to 007.
    for (int i = 1; i <= 7; ++i)
        add(QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("类%1").arg(i));
    add("005002", "子2");
    add("005003", "子3");
    add("001001", "子", kProductTypeFlag); // the other tree has its own codes

    struct Case {
        const char *code;
        int mode;
        const char *expected;
    } cases[] = {
        {"", CodeChild, "008"},        // child of the root after 001..007
        {"003", CodeSibling, "008"},   // the next after the largest, not the next free number
        {"005", CodeChild, "005004"},  // after the largest child
        {"005002", CodeSibling, "005004"},
        {"001", CodeChild, "001001"},  // no children yet
        {"006", CodeChild, "006001"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(next(QString::fromLatin1(c.code), c.mode), QString::fromLatin1(c.expected)) << c.code << " mode " << c.mode;
    // The product tree has only 001001 under 001, so it gets 001002 whatever the goods tree holds.
    EXPECT_EQ(next("001", CodeChild, kProductTypeFlag), "001002");
}

TEST_P(CategoryTreeTest, a_parent_with_a_999th_child_refuses_another_instead_of_wrapping)
{
    add("005", "五金");
    add("005998", "甲", kGoodTypeFlag, "\\\\五金\\甲");
    EXPECT_EQ(next("005", CodeChild), "005999");
    add("005999", "乙", kGoodTypeFlag, "\\\\五金\\乙");
    // Both asking for a child of 005 and asking for a sibling of 005999 are refused, because 999
    // is already the largest child.
    for (auto [code, mode] : {std::pair{"005", CodeChild}, std::pair{"005999", CodeSibling}}) {
        auto r = NextCategoryCode(db(), QString::fromLatin1(code), kGoodTypeFlag, mode);
        ASSERT_FALSE(r.ok()) << code;
        EXPECT_EQ(r.message(), "此类别下已有999个子类别，不能再增加！");
    }
    add("999", "末");
    // With 999 present at the first level, a new first-level category is refused as well.
    EXPECT_FALSE(NextCategoryCode(db(), QString(), kGoodTypeFlag, CodeChild).ok()) << "999 first-level categories";
}

TEST_P(CategoryTreeTest, fill_builds_the_hierarchy_and_paths_come_from_the_names_shown)
{
    add("001", "钢材");
    add("001001", "圆钢", kGoodTypeFlag, "\\\\钢材\\圆钢");
    add("001001001", "Q235", kGoodTypeFlag, "\\\\钢材\\圆钢\\Q235");
    add("001002", "板材", kGoodTypeFlag, "\\\\钢材\\板材");
    add("002", "五金");
    // A product category with code 001 must not appear in the goods tree built below.
    add("001", "成品", kProductTypeFlag);

    QTreeWidget tree;
    // The root gets the given caption, with kRootCode and kRootPath, rather than a stored row.
    ASSERT_TRUE(FillCategoryTree(&tree, "原材料类型", kGoodTypeFlag));
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem *root = tree.topLevelItem(0);
    EXPECT_EQ(root->text(0), "原材料类型");
    EXPECT_EQ(nodeData(root).code, kRootCode);
    EXPECT_EQ(nodeData(root).path, kRootPath);
    ASSERT_EQ(root->childCount(), 2);
    QTreeWidgetItem *steel = root->child(0);
    ASSERT_EQ(steel->childCount(), 2);
    EXPECT_TRUE(steel->isExpanded()) << "first-level nodes open";
    // child(0) of the steel node is 圆钢, whose first child is Q235.
    QTreeWidgetItem *q235 = steel->child(0)->child(0);
    ASSERT_NE(q235, nullptr);
    EXPECT_EQ(nodeData(q235).code, "001001001");
    EXPECT_EQ(nodeLevel(q235), 3);
    EXPECT_EQ(steel->child(1)->text(0), "板材");
    EXPECT_EQ(root->child(1)->text(0), "五金");
    // Images: root, first level with children, others; the others have a selected image of their own.
    auto image = [](QTreeWidgetItem *n, QIcon::Mode mode) { return n->icon(0).pixmap(16, mode).toImage(); };
    EXPECT_NE(image(root, QIcon::Normal), image(steel, QIcon::Normal));
    EXPECT_NE(image(steel, QIcon::Normal), image(q235, QIcon::Normal));
    EXPECT_EQ(image(q235, QIcon::Normal), image(root->child(1), QIcon::Normal)) << "a first-level node without children";
    EXPECT_NE(image(q235, QIcon::Selected), image(q235, QIcon::Normal));

    EXPECT_EQ(CategoryPath(q235, false), "\\\\钢材\\圆钢\\Q235");
    // With true, the path of the node's parent is returned instead of its own.
    EXPECT_EQ(CategoryPath(q235, true), "\\\\钢材\\圆钢");
    EXPECT_EQ(CategoryPath(steel, false), "\\\\钢材");
    EXPECT_EQ(childCategoryPath(kRootPath, "新"), "\\\\新");
    EXPECT_EQ(childCategoryPath("\\\\钢材", "新"), "\\\\钢材\\新");
}

TEST_P(CategoryTreeTest, rename_changes_one_row_and_delete_removes_one_subtree_of_one_flag)
{
    add("001", "钢材");
    add("001001", "圆钢", kGoodTypeFlag, "\\\\钢材\\圆钢");
    add("001001001", "Q235", kGoodTypeFlag, "\\\\钢材\\圆钢\\Q235");
    add("002", "五金");
    add("001", "成品", kProductTypeFlag);
    add("001001", "整机", kProductTypeFlag, "\\\\成品\\整机");

    CategoryStore store(db());
    // The name and path contain quotes and a space, so the store must bind or quote them.
    ASSERT_TRUE(store.rename("001", kGoodTypeFlag, "钢 '材'", "\\\\钢 '材'").ok());
    EXPECT_EQ(scalarOf(db(), "SELECT F_likecode FROM t_treecode WHERE F_code = '001' AND F_flag = 'goodtype'").toString(),
              "\\\\钢 '材'");
    EXPECT_EQ(scalarOf(db(), "SELECT F_likecode FROM t_treecode WHERE F_code = '001001' AND F_flag = 'goodtype'").toString(),
              "\\\\钢材\\圆钢")
        << "descendants keep their stored paths";
    EXPECT_EQ(scalarOf(db(), "SELECT F_name FROM t_treecode WHERE F_code = '001' AND F_flag = 'producttype'").toString(), "成品");

    // Removes 001 and everything under it in the goods tree only; the product rows with the same
    // codes remain.
    ASSERT_TRUE(store.removeSubtree("001", kGoodTypeFlag).ok());
    EXPECT_EQ(codes(kGoodTypeFlag), QStringList{"002"});
    EXPECT_EQ(codes(kProductTypeFlag), (QStringList{"001", "001001"}));
    EXPECT_FALSE(store.removeSubtree(kRootCode, kGoodTypeFlag).ok());
    EXPECT_FALSE(store.insert({3, "003", "  ", "\\\\  "}, kGoodTypeFlag).ok()) << "blank names are refused";
}

TEST_P(CategoryTreeTest, category_filter_takes_descendants_but_not_siblings_sharing_a_prefix)
{
    // B's path contains _ and %, which are SQL LIKE wildcards, and C's path starts with the same
    // text as A's without lying under it.
    for (auto [code, type] : {std::pair{"A", "\\\\钢"}, std::pair{"B", "\\\\钢\\圆_钢%"}, std::pair{"C", "\\\\钢材"},
                              std::pair{"D", "\\\\五金"}})
        ASSERT_TRUE(db().exec("INSERT INTO t_goods (F_code, F_type) VALUES (?, ?)", {QString::fromUtf8(code), QString::fromUtf8(type)}).ok());
    auto codesIn = [&](const QString &path) {
        // The filter comes back as SQL text with its parameters; an empty filter adds no WHERE
        // clause.
        SqlStatement f = categoryFilter(db(), "F_type", path);
        QString sql = "SELECT F_code FROM t_goods" + (f.isEmpty() ? QString() : " WHERE " + f.sql) + " ORDER BY F_code";
        auto q = db().exec(sql, f.params);
        EXPECT_TRUE(q.ok());
        QStringList out;
        while (q->next())
            out << q->value(0).toString();
        return out;
    };
    EXPECT_EQ(codesIn("\\\\钢"), (QStringList{"A", "B"}));
    EXPECT_EQ(codesIn("\\\\钢\\圆_钢%"), QStringList{"B"});
    // The root path matches every row.
    EXPECT_EQ(codesIn(kRootPath), (QStringList{"A", "B", "C", "D"}));
}

TARVIK_ENGINE_TESTS(CategoryTreeTest);

TEST(CategoryPathText, paths_read_as_names_and_read_back_as_paths)
{
    const struct {
        const char *path;
        const char *shown;
    } cases[] = {
        {"\\\\钢材\\圆钢", "钢材 / 圆钢"},
        {"\\\\钢材", "钢材"},
        {"\\\\", ""},
        {"", ""},
        {"钢材\\钢板", "钢材 / 钢板"}, // a path stored without its leading backslashes
    };
    for (const auto &c : cases) {
        EXPECT_EQ(categoryDisplayText(QString::fromUtf8(c.path)), QString::fromUtf8(c.shown)) << c.path;
        // The round trip is checked only for paths with the leading backslashes and a name,
        // because the other cases cannot be told apart by their shown text.
        if (QString::fromUtf8(c.path).startsWith(QStringLiteral("\\\\")) && QString::fromUtf8(c.path).size() > 2) {
            EXPECT_EQ(categoryPathFromText(QString::fromUtf8(c.shown)), QString::fromUtf8(c.path)) << c.path;
        }
    }
    // Spaces around each name are trimmed when the text is read back.
    EXPECT_EQ(categoryPathFromText(QStringLiteral(" 五金件/ 紧固件 ")), QStringLiteral("\\\\五金件\\紧固件"));
    EXPECT_EQ(categoryPathFromText(QStringLiteral("\\\\旧\\路径")), QStringLiteral("\\\\旧\\路径")) << "typed as a path";
    EXPECT_EQ(categoryPathFromText(QStringLiteral("  ")), QString());

    // An editor's box gives back the stored path exactly until the text is changed.
    QLineEdit box;
    setCategoryBoxPath(&box, QStringLiteral("\\\\钢材\\圆钢 "));
    EXPECT_EQ(box.text(), QStringLiteral("钢材 / 圆钢 "));
    // The box keeps the exact stored path, trailing space included, until its text is changed.
    EXPECT_EQ(categoryBoxPath(&box), QStringLiteral("\\\\钢材\\圆钢 "));
    box.setText(QStringLiteral("钢材 / 钢板"));
    EXPECT_EQ(categoryBoxPath(&box), QStringLiteral("\\\\钢材\\钢板"));
}

