#include "production/launchstore.h"

#include "data/dmdata.h"
#include "data/valuerules.h"

namespace tarvik::production {

Result<qint64> LaunchStore::add(Launch launch)
{
    if (launch.name.isEmpty()) {
        auto q = m_db.exec(QStringLiteral("SELECT F_code, F_name, F_type, F_spec, F_unit FROM Product WHERE ")
                               + m_db.codeEquals(QStringLiteral("F_code"))
                               + QStringLiteral(" ORDER BY CASE WHEN F_code = ? THEN 0 ELSE 1 END, F_ID LIMIT 1"),
                           {Database::foldCode(launch.productCode), launch.productCode});
        if (!q)
            return saveFailure(q.error());
        if (!q->next())
            return makeError(QStringLiteral("货号“%1”在产成品资料中不存在，不能投产！").arg(launch.productCode));
        launch.productCode = q->value(0).toString();
        launch.name = q->value(1).toString();
        launch.type = q->value(2).toString();
        launch.spec = q->value(3).toString();
        launch.unit = q->value(4).toString();
    }
    if (const QString refused = fieldRefusal({{QStringLiteral("投产数量"), launch.amount}}); !refused.isEmpty())
        return makeError(refused);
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

} // namespace tarvik::production
