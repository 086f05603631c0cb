#include "production/requirementsquery.h"

#include "data/dmdata.h"
#include "data/rowset.h"
#include "master/categorytree.h"
#include "production/launchstore.h"

namespace tarvik::production {

namespace {

using Match = Database::Match;

// The material filters as clauses on one source's columns (alias `a`; the code column named).
SqlStatement materialClauses(Database &db, const RequirementFilter &f, const QString &code, const QString &name,
                             const QString &type)
{
    SqlStatement s;
    if (const QString c = f.code.trimmed(); !c.isEmpty())
        s.add(QStringLiteral(" AND ") + db.likeClause(code), {Database::likePattern(c, Match::Prefix)});
    if (const QString n = f.name.trimmed(); !n.isEmpty())
        s.add(QStringLiteral(" AND ") + db.likeClause(name), {Database::likePattern(n, Match::Contains)});
    if (const SqlStatement c = categoryFilter(db, type, f.type.trimmed()); !c.isEmpty())
        s.add(QStringLiteral(" AND ")).add(c);
    return s;
}

} // namespace

SqlStatement RequirementsQuery::neededMaterials(const RequirementFilter &f) const
{
    // The materials to list: those of executing launches' bills of materials, by the filters.
    SqlStatement need(QStringLiteral("SELECT pd.F_goodcode FROM ProductDetail pd JOIN ProductTC p ON pd.F_mainCode = p.F_code"
                                     " WHERE p.F_TCflag = ?"),
                      {int(LaunchExecuting)});
    need.add(materialClauses(m_db, f, QStringLiteral("pd.F_goodcode"), QStringLiteral("pd.F_goodName"), QStringLiteral("pd.F_type")));
    if (const QString c = f.productCode.trimmed(); !c.isEmpty())
        need.add(QStringLiteral(" AND ") + m_db.codeEquals(QStringLiteral("p.F_code")), {Database::foldCode(c)});
    if (const QString n = f.productName.trimmed(); !n.isEmpty())
        need.add(QStringLiteral(" AND ") + m_db.likeClause(QStringLiteral("p.F_name")), {Database::likePattern(n, Match::Contains)});
    if (const SqlStatement c = categoryFilter(m_db, QStringLiteral("p.F_type"), f.productType.trimmed()); !c.isEmpty())
        need.add(QStringLiteral(" AND ")).add(c);
    return need;
}

Result<RequirementsQuery::LineRoute> RequirementsQuery::lineRoute(const RequirementFilter &f) const
{
    if (!m_db.isSqlite())
        return LineRoute::ByMaterial;
    // Looking a line up through the item index costs about ten times what reading it among its
    // bill's lines does (measured on a million lines): beyond a tenth of all lines, go by bill.
    // The largest line id stands for the number of lines (no count of the table needed).
    SqlStatement count(QStringLiteral("SELECT COUNT(*), (SELECT MAX(F_ID) FROM DepotD) FROM DepotD WHERE F_GoodCode IN ("));
    count.add(neededMaterials(f)).add(QStringLiteral(")"));
    auto q = m_db.exec(count.sql, count.params);
    if (!q)
        return q.error();
    if (!q->next())
        return LineRoute::ByMaterial;
    const qint64 needed = q->value(0).toLongLong(), lines = q->value(1).toLongLong();
    return needed * 10 > lines ? LineRoute::ByBill : LineRoute::ByMaterial;
}

SqlStatement RequirementsQuery::statement(const RequirementFilter &f, LineRoute route) const
{
    const SqlStatement need = neededMaterials(f);
    auto lineClauses = [&](const QString &a) {
        return materialClauses(m_db, f, a + QStringLiteral(".F_GoodCode"), a + QStringLiteral(".F_GoodName"), a + QStringLiteral(".F_type"));
    };
    SqlStatement s(QStringLiteral("INSERT INTO tempXQgood (F_code, F_name, F_type, F_spec, F_unit, F_XQamount, F_KCamount,"
                                  " F_LYamount, F_amount, F_flag) SELECT F_code, F_name, F_type, F_spec, F_unit, SUM(xq), SUM(kc),"
                                  " SUM(ly), SUM(xq) - SUM(kc) - SUM(ly), 1 FROM ("));
    // Requirement: every executing launch × its product's BOM quantity.
    s.add(QStringLiteral("SELECT d.F_goodcode AS F_code, d.F_goodName AS F_name, d.F_type AS F_type, d.F_spec AS F_spec,"
                         " d.F_unit AS F_unit, d.F_amount * m.F_TCamount AS xq, 0 AS kc, 0 AS ly FROM ProductDetail d"
                         " JOIN ProductTC m ON d.F_mainCode = m.F_code WHERE m.F_TCflag = ? AND d.F_goodcode IN ("),
          {int(LaunchExecuting)});
    s.add(need).add(QStringLiteral(")")).add(lineClauses(QStringLiteral("d")));
    // Opening quantity of the materials not stopped.
    s.add(QStringLiteral(" UNION ALL SELECT g.F_code, g.F_name, g.F_type, g.F_spec, g.F_unit, 0, g.F_amount, 0 FROM t_goods g"
                         " WHERE g.F_flag = ? AND g.F_code IN ("),
          {false});
    s.add(need).add(QStringLiteral(")"));
    s.add(materialClauses(m_db, f, QStringLiteral("g.F_code"), QStringLiteral("g.F_name"), QStringLiteral("g.F_type")));
    // Material lines of the raw-material bills: their signed quantity is stock; requisitions and returns
    // are also requisitioned, unless their plan is that of a completed launch. A launch without a plan
    // number finishes no requisition: requisitions without one (empty or absent) always count.
    // By material, the lines are reached through their material (only the needed ones), each line's
    // bill by its number: "+m.F_Flag" keeps SQLite from probing (kind, number) once per kind instead. The plan
    // numbers of completed launches are gathered once and joined (a NULL or empty plan number matches
    // none), not searched among the launches per line, which took half a minute on a large store.
    // By bill (SQLite): the bills of the four kinds through their kind's index, then their lines; the
    // CROSS JOIN keeps the bills outside and "+d.F_GoodCode" keeps the item index out of it.
    const bool byBill = route == LineRoute::ByBill && m_db.isSqlite();
    s.add(QStringLiteral(" UNION ALL SELECT d.F_GoodCode, d.F_GoodName, d.F_type, d.F_spec, d.F_unit, 0,"
                         " d.F_amount * m.F_OperFlag, CASE WHEN m.F_Flag IN (2, -2) AND c.F_JHcode IS NULL"
                         " THEN -d.F_amount * m.F_OperFlag ELSE 0 END FROM ")
              + (byBill ? QStringLiteral("DepotM m CROSS JOIN DepotD d") : QStringLiteral("DepotD d JOIN DepotM m ON m.F_Code = d.F_Code"))
              + QStringLiteral(" LEFT JOIN (SELECT DISTINCT t.F_JHcode FROM ProductTC t WHERE t.F_TCflag = ? AND t.F_JHcode <> '') c"
                               " ON c.F_JHcode = m.F_OldCode WHERE ")
              + (byBill ? QStringLiteral("m.F_Flag IN (1, -1, 2, -2) AND d.F_Code = m.F_Code AND d.F_flag <> 1 AND +d.F_GoodCode IN (")
                        : QStringLiteral("+m.F_Flag IN (1, -1, 2, -2) AND d.F_flag <> 1 AND d.F_GoodCode IN (")),
          {int(LaunchFinished)});
    s.add(need).add(QStringLiteral(")")).add(lineClauses(QStringLiteral("d")));
    s.add(QStringLiteral(") u GROUP BY F_code, F_name, F_type, F_spec, F_unit HAVING SUM(xq) - SUM(kc) - SUM(ly) > 0"));
    return s;
}

Result<void> RequirementsQuery::run(const RequirementFilter &filter, std::optional<LineRoute> route)
{
    if (!route) {
        auto chosen = lineRoute(filter);
        if (!chosen)
            return chosen.error();
        route = *chosen;
    }
    // Only the connection's own work table is written; the transaction keeps the previous result
    // whole when a step fails.
    Transaction tx(m_db);
    if (!tx.ok())
        return tx.error();
    if (auto r = m_db.exec(QStringLiteral("DELETE FROM tempXQgood")); !r)
        return r.error();
    const SqlStatement s = statement(filter, *route);
    if (auto r = m_db.exec(s.sql, s.params); !r)
        return r.error();
    return tx.commit();
}

Result<void> RequirementsQuery::openResult(RowSet &rows)
{
    return rows.open(m_db, QStringLiteral("SELECT * FROM tempXQgood ORDER BY F_code"));
}

Result<void> RequirementsQuery::openProductMaterials(const QString &productCode, RowSet &rows)
{
    return rows.open(m_db,
                     QStringLiteral("SELECT * FROM tempXQgood WHERE F_code IN (SELECT pd.F_goodcode FROM ProductDetail pd"
                                    " WHERE pd.F_mainCode = ?) ORDER BY F_code"),
                     {productCode});
}

namespace {
const QString kLaunchColumns = QStringLiteral("SELECT m.F_ID, m.F_JHcode, m.F_code, m.F_name, m.F_type, m.F_spec, m.F_unit,"
                                              " m.F_memo1, m.F_TCamount, m.F_WGamount, m.F_TCdate, m.F_TCflag FROM ");
}

Result<void> RequirementsQuery::openLaunchesNeeding(const QString &materialCode, RowSet &rows)
{
    return rows.open(m_db,
                     kLaunchColumns
                         + QStringLiteral("ProductDetail d JOIN ProductTC m ON d.F_mainCode = m.F_code WHERE m.F_TCflag = ?"
                                          " AND d.F_goodcode = ? ORDER BY m.F_TCdate, m.F_ID"),
                     {int(LaunchExecuting), materialCode});
}

Result<void> RequirementsQuery::openExecutingLaunches(const RequirementFilter &f, const QString &planCode, RowSet &rows)
{
    SqlStatement s(kLaunchColumns + QStringLiteral("ProductTC m WHERE m.F_TCflag = ?"), {int(LaunchExecuting)});
    if (const QString c = f.productCode.trimmed(); !c.isEmpty())
        s.add(QStringLiteral(" AND ") + m_db.likeClause(QStringLiteral("m.F_code")), {Database::likePattern(c, Match::Prefix)});
    if (const QString n = f.productName.trimmed(); !n.isEmpty())
        s.add(QStringLiteral(" AND ") + m_db.likeClause(QStringLiteral("m.F_name")), {Database::likePattern(n, Match::Contains)});
    if (const SqlStatement c = categoryFilter(m_db, QStringLiteral("m.F_type"), f.productType.trimmed()); !c.isEmpty())
        s.add(QStringLiteral(" AND ")).add(c);
    if (const QString p = planCode.trimmed(); !p.isEmpty())
        s.add(QStringLiteral(" AND ") + m_db.likeClause(QStringLiteral("m.F_JHcode")), {Database::likePattern(p, Match::Contains)});
    s.add(QStringLiteral(" ORDER BY m.F_TCdate, m.F_ID"));
    return rows.open(m_db, s.sql, s.params);
}

Result<void> RequirementsQuery::openAllLaunchesNeeding(RowSet &rows)
{
    return rows.open(m_db,
                     QStringLiteral("SELECT d.F_goodcode AS F_XQcode, m.F_ID, m.F_JHcode, m.F_code, m.F_name, m.F_type, m.F_spec,"
                                    " m.F_unit, m.F_memo1, m.F_TCamount, m.F_WGamount, m.F_TCdate, m.F_TCflag FROM ProductDetail d"
                                    " JOIN ProductTC m ON d.F_mainCode = m.F_code WHERE m.F_TCflag = ? AND d.F_goodcode IN"
                                    " (SELECT F_code FROM tempXQgood) ORDER BY d.F_goodcode, m.F_TCdate, m.F_ID"),
                     {int(LaunchExecuting)});
}

Result<void> RequirementsQuery::openAllProductMaterials(RowSet &rows)
{
    return rows.open(m_db, QStringLiteral("SELECT pd.F_mainCode AS F_product, x.* FROM tempXQgood x JOIN (SELECT DISTINCT"
                                          " F_mainCode, F_goodcode FROM ProductDetail) pd ON pd.F_goodcode = x.F_code"
                                          " ORDER BY pd.F_mainCode, x.F_code"));
}

Result<QList<QVariantMap>> RequirementsQuery::supplementLines(const RowSet &materials)
{
    QList<QVariantMap> lines;
    for (int row = 0; row < materials.count(); ++row) {
        const double shortage = materials.value(row, QStringLiteral("F_amount")).toDouble();
        if (!(shortage > 0))
            continue;
        const QString code = materials.text(row, QStringLiteral("F_code"));
        auto price = dmData->LastGoodPrice(code, QLatin1String(""), 1);
        if (!price)
            return price.error();
        lines << QVariantMap{{QStringLiteral("F_GoodCode"), code},
                             {QStringLiteral("F_GoodName"), materials.value(row, QStringLiteral("F_name"))},
                             {QStringLiteral("F_Type"), materials.value(row, QStringLiteral("F_type"))},
                             {QStringLiteral("F_Spec"), materials.value(row, QStringLiteral("F_spec"))},
                             {QStringLiteral("F_Unit"), materials.value(row, QStringLiteral("F_unit"))},
                             {QStringLiteral("F_Amount"), shortage},
                             {QStringLiteral("F_Price"), *price},
                             {QStringLiteral("F_TotalPrice"), shortage * *price}};
    }
    return lines;
}

} // namespace tarvik::production
