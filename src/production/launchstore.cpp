/*
 * Reads and writes production launches in ProductTC and derives the remaining plan quantities from
 * plan lines. Each method builds bound SQL and returns a Result; write failures go through
 * saveFailure, refusals through makeError with a message for the user. The work table
 * tempJHproduct is rebuilt by rebuildRemainingPlanLines before openRemainingPlanLines queries it,
 * and callers may delete rows from it in between.
 */
#include "production/launchstore.h"

#include "data/dmdata.h"
#include "data/rowset.h"
#include "data/valuerules.h"
#include "master/categorytree.h"
#include "data/sqlstatement.h"

namespace tarvik::production {

Result<qint64> LaunchStore::add(Launch launch)
{
    // Only a launch without a name is completed from the master; a caller that fills the texts
    // keeps its own copies, and its code is not looked up.
    if (launch.name.isEmpty()) {
        // codeEquals compares F_code to a folded code, so more than one row may match; the ORDER
        // BY puts a row whose code equals the typed text exactly first, then the lowest F_ID, and
        // LIMIT 1 keeps that one.
        auto q = m_db.exec(QStringLiteral("SELECT F_code, F_name, F_type, F_spec, F_unit FROM Product WHERE ")
                               + m_db.codeEquals(QStringLiteral("F_code"))
                               + QStringLiteral(" ORDER BY CASE WHEN F_code = ? THEN 0 ELSE 1 END, F_ID LIMIT 1"),
                           {Database::foldCode(launch.productCode), launch.productCode});
        if (!q)
            return saveFailure(q.error());
        if (!q->next())
            return makeError(QStringLiteral("货号“%1”在产成品资料中不存在，不能投产！").arg(launch.productCode));
        // The code is replaced by the master's spelling, so the launch stores it as the product is
        // stored.
        launch.productCode = q->value(0).toString();
        launch.name = q->value(1).toString();
        launch.type = q->value(2).toString();
        launch.spec = q->value(3).toString();
        launch.unit = q->value(4).toString();
    }
    // The quantity is checked only after the product is found, so an unknown code is reported
    // first.
    if (const QString refused = fieldRefusal({{QStringLiteral("投产数量"), launch.amount}}); !refused.isEmpty())
        return makeError(refused);
    // A new launch starts with nothing completed (F_WGamount 0) and in state LaunchPending; an
    // invalid date is stored as a null QDate, and plan number and remarks are trimmed.
    auto id = m_db.insert(QStringLiteral("INSERT INTO ProductTC (F_JHcode, F_code, F_name, F_type, F_spec, F_unit, F_TCdate,"
                                         " F_TCamount, F_WGamount, F_TCflag, F_memo1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)"),
                          {launch.planCode.trimmed(), launch.productCode, launch.name, launch.type, launch.spec, launch.unit,
                           launch.date.isValid() ? QVariant(launch.date) : QVariant(QMetaType(QMetaType::QDate)),
                           launch.amount, int(LaunchPending), launch.memo.trimmed()});
    if (!id)
        return saveFailure(id.error());
    return *id;
}

Result<void> LaunchStore::setState(qint64 id, int state)
{
    auto r = m_db.exec(QStringLiteral("UPDATE ProductTC SET F_TCflag = ? WHERE F_ID = ?"), {state, id});
    if (!r)
        return r.error();
    return {};
}

Result<Launch> LaunchStore::read(qint64 id)
{
    auto q = m_db.exec(QStringLiteral("SELECT F_ID, F_JHcode, F_code, F_name, F_type, F_spec, F_unit, F_TCdate, F_TCamount,"
                                      " F_WGamount, F_TCflag, F_memo1 FROM ProductTC WHERE F_ID = ?"),
                       {id});
    if (!q)
        return q.error();
    if (!q->next())
        return makeError(QStringLiteral("此投产记录已被删除，请刷新后再操作！"));
    Launch l;
    l.id = q->value(0).toLongLong();
    l.planCode = q->value(1).toString();
    l.productCode = q->value(2).toString();
    l.name = q->value(3).toString();
    l.type = q->value(4).toString();
    l.spec = q->value(5).toString();
    l.unit = q->value(6).toString();
    l.date = toDate(q->value(7));
    l.amount = q->value(8).toDouble();
    l.done = q->value(9).toDouble();
    l.state = q->value(10).toInt();
    l.memo = q->value(11).toString();
    return l;
}

Result<void> LaunchStore::update(const Launch &launch)
{
    if (const QString refused = fieldRefusal({{QStringLiteral("投产数量"), launch.amount}}); !refused.isEmpty())
        return makeError(refused);
    auto r = m_db.exec(QStringLiteral("UPDATE ProductTC SET F_JHcode = ?, F_TCdate = ?, F_TCamount = ?, F_memo1 = ? WHERE F_ID = ?"),
                       {launch.planCode.trimmed(), launch.date.isValid() ? QVariant(launch.date) : QVariant(QMetaType(QMetaType::QDate)),
                        launch.amount, launch.memo.trimmed(), launch.id});
    if (!r)
        return saveFailure(r.error());
    // Zero affected rows is taken to mean the launch no longer exists.
    if (r->numRowsAffected() == 0)
        return makeError(QStringLiteral("此投产记录已被删除，请刷新后再操作！"));
    return {};
}

Result<void> LaunchStore::remove(qint64 id)
{
    if (auto r = m_db.exec(QStringLiteral("DELETE FROM ProductTC WHERE F_ID = ?"), {id}); !r)
        return saveFailure(r.error());
    return {};
}

Result<void> LaunchStore::openList(const LaunchFilter &f, RowSet &rows)
{
    using Match = Database::Match;
    // 1 = 1 lets every optional condition start with AND.
    SqlStatement s(QStringLiteral("SELECT * FROM ProductTC WHERE 1 = 1"));
    if (f.from.isValid())
        s.add(QStringLiteral(" AND F_TCdate >= ?"), {f.from});
    if (f.to.isValid())
        s.add(QStringLiteral(" AND F_TCdate <= ?"), {f.to});
    static const char *columns[] = {"F_JHcode", "F_code", "F_name", "F_type", "F_spec", "F_memo1"};
    // Query types outside 0..5 ignore the text; type 1 (product code) matches as a prefix, the
    // others anywhere, e.g. text "12" with type 1 finds "120" but not "A12".
    if (const QString text = f.text.trimmed(); !text.isEmpty() && f.queryType >= 0 && f.queryType < 6)
        s.add(QStringLiteral(" AND ") + m_db.likeClause(QString::fromLatin1(columns[f.queryType])),
              {Database::likePattern(text, f.queryType == 1 ? Match::Prefix : Match::Contains)});
    if (f.state >= 0)
        s.add(QStringLiteral(" AND F_TCflag = ?"), {f.state});
    s.add(QStringLiteral(" ORDER BY F_code, F_ID"));
    return rows.open(m_db, s.sql, s.params);
}

Result<bool> LaunchStore::planLaunched(const QString &planCode)
{
    auto r = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM ProductTC WHERE F_JHcode = ?"), {planCode.trimmed()});
    if (!r)
        return r.error();
    return r->toInt() > 0;
}

Result<QStringList> LaunchStore::plansWithoutLaunch()
{
    // A plan counts as launched once any ProductTC row carries its number, whatever that launch's
    // state.
    auto q = m_db.exec(QStringLiteral("SELECT F_code FROM jhDepotM m WHERE NOT EXISTS (SELECT 1 FROM ProductTC t"
                                      " WHERE t.F_JHcode = m.F_code) ORDER BY F_code"));
    if (!q)
        return q.error();
    QStringList codes;
    while (q->next())
        codes << q->value(0).toString();
    return codes;
}

Result<void> LaunchStore::rebuildRemainingPlanLines()
{
    // One grouped statement over plan lines and launches into the connection's own work table.
    Transaction tx(m_db);
    if (!tx.ok())
        return tx.error();
    if (auto r = m_db.exec(QStringLiteral("DELETE FROM tempJHproduct")); !r)
        return r.error();
    // Plan lines contribute their quantity as jh and launches theirs as tc, summed per plan,
    // product and texts. Example: a plan line of 100 and two launches of 30 and 50 under the same
    // plan give 100, 80 and 20 remaining; launches reaching 100 drop the line, and launches with
    // no matching plan line never have a positive remainder.
    if (auto r = m_db.exec(QStringLiteral(
            "INSERT INTO tempJHproduct (F_JHcode, F_code, F_name, F_type, F_spec, F_unit, F_JHamount, F_TCamount, F_amount, F_flag)"
            " SELECT F_JHcode, F_code, F_name, F_type, F_spec, F_unit, SUM(jh), SUM(tc), SUM(jh) - SUM(tc), 1 FROM ("
            "SELECT d.F_Code AS F_JHcode, d.F_GoodCode AS F_code, d.F_GoodName AS F_name, d.F_Type AS F_type, d.F_Spec AS F_spec,"
            " d.F_Unit AS F_unit, d.F_Amount AS jh, 0 AS tc FROM jhDepotD d"
            " UNION ALL SELECT F_JHcode, F_code, F_name, F_type, F_spec, F_unit, 0, F_TCamount FROM ProductTC) u"
            " GROUP BY F_JHcode, F_code, F_name, F_type, F_spec, F_unit HAVING SUM(jh) - SUM(tc) > 0"));
        !r)
        return r.error();
    return tx.commit();
}

Result<void> LaunchStore::openRemainingPlanLines(int queryType, const QString &text, const QString &typePath, RowSet &rows)
{
    using Match = Database::Match;
    SqlStatement s(QStringLiteral("SELECT * FROM tempJHproduct WHERE 1 = 1"));
    static const char *columns[] = {"F_JHcode", "F_code", "F_name", "F_spec"};
    if (const QString t = text.trimmed(); !t.isEmpty() && queryType >= 0 && queryType < 4)
        s.add(QStringLiteral(" AND ") + m_db.likeClause(QString::fromLatin1(columns[queryType])), {Database::likePattern(t, Match::Contains)});
    // An empty condition from categoryFilter adds nothing, so every category is listed.
    if (const SqlStatement c = categoryFilter(m_db, QStringLiteral("F_type"), typePath); !c.isEmpty())
        s.add(QStringLiteral(" AND ")).add(c);
    s.add(QStringLiteral(" ORDER BY F_code, F_JHcode"));
    return rows.open(m_db, s.sql, s.params);
}

} // namespace tarvik::production
