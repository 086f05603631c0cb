/*
 * Describes the data-clearing choices as a fixed table of groups, each a list of parameterised
 * DELETE statements, and runs the chosen groups. clearGroups builds the table once, and the
 * clearing window makes one check box per entry. clearData sorts and de-duplicates the chosen
 * indexes, so groups always run in table order. It executes every statement inside one Transaction
 * and commits only after the last one succeeds.
 */
#include "admin/backup/dataclearing.h"

#include <algorithm>

namespace tarvik::admin {

namespace {

// The lines of a pair of bill kinds, then their headers.
std::vector<ClearGroup::Statement> billsOfKind(int kind)
{
    // Lines are deleted before headers because the subquery finds the lines through their headers'
    // F_Flag; with the headers gone it would match nothing. For kind 3 both statements bind 3 and
    // -3.
    return {{QStringLiteral("DELETE FROM DepotD WHERE F_Code IN (SELECT F_Code FROM DepotM WHERE F_Flag = ? OR F_Flag = ?)"),
             {kind, -kind}},
            {QStringLiteral("DELETE FROM DepotM WHERE F_Flag = ? OR F_Flag = ?"), {kind, -kind}}};
}

// Unconditional delete of a whole table with no parameters; the table name is joined into the SQL
// text, and clearGroups passes only literal names.
ClearGroup::Statement all(const char *table)
{
    return {QStringLiteral("DELETE FROM ") + QLatin1String(table), {}};
}

} // namespace

const std::vector<ClearGroup> &clearGroups()
{
    // Function-local static: built on the first call and then returned by reference. The box names
    // tie each entry to a check box of the clearing window.
    static const std::vector<ClearGroup> groups{
        {QStringLiteral("CheckBox1"), QStringLiteral("生产计划"), {all("jhDepotD"), all("jhDepotM")}},
        {QStringLiteral("CheckBox2"), QStringLiteral("产品投产"), {all("ProductTC")}},
        {QStringLiteral("CheckBox3"), QStringLiteral("材料出入库"), billsOfKind(1)},
        {QStringLiteral("CheckBox4"), QStringLiteral("材料领用"), billsOfKind(2)},
        {QStringLiteral("CheckBox5"), QStringLiteral("产品出入库"), billsOfKind(3)},
        {QStringLiteral("CheckBox06"), QStringLiteral("产品销售"), billsOfKind(5)},
        {QStringLiteral("CheckBox6"), QStringLiteral("原材料资料"), {all("t_goods")}},
        {QStringLiteral("CheckBox7"), QStringLiteral("产成品资料"), {all("Product"), all("ProductDetail")}},
        {QStringLiteral("CheckBox8"), QStringLiteral("原材料类型"),
         {{QStringLiteral("DELETE FROM t_treecode WHERE F_flag = ?"), {QStringLiteral("goodtype")}}}},
        {QStringLiteral("CheckBox9"), QStringLiteral("产成品类型"),
         {{QStringLiteral("DELETE FROM t_treecode WHERE F_flag = ?"), {QStringLiteral("producttype")}}}},
        {QStringLiteral("CheckBox10"), QStringLiteral("选项..."), {all("t_code")}},
        {QStringLiteral("CheckBox11"), QStringLiteral("客户资料"),
         {{QStringLiteral("DELETE FROM t_client WHERE F_operFlag = ?"), {1}}}},
        {QStringLiteral("CheckBox12"), QStringLiteral("供应厂商"),
         {{QStringLiteral("DELETE FROM t_client WHERE F_operFlag = ?"), {0}}}},
    };
    return groups;
}

Result<void> clearData(Database &db, const QList<int> &ticked)
{
    // Sorting and de-duplicating makes groups run in table order whatever order the indexes arrive
    // in, and a repeated index runs once; for example {4, 1, 4} becomes {1, 4}.
    QList<int> order = ticked;
    std::sort(order.begin(), order.end());
    order.erase(std::unique(order.begin(), order.end()), order.end());
    Transaction tx(db);
    if (!tx.ok())
        return tx.error();
    const auto &groups = clearGroups();
    for (int g : order) {
        // Indexes outside the table are skipped rather than failing the transaction.
        if (g < 0 || g >= int(groups.size()))
            continue;
        // The first failing statement returns its error before commit, so the later statements and
        // groups are not run.
        for (const auto &s : groups[size_t(g)].statements)
            if (auto r = db.exec(s.sql, s.params); !r)
                return r.error();
    }
    // The commit's own result is returned, so a failed commit is reported like a failed statement.
    return tx.commit();
}

} // namespace tarvik::admin
