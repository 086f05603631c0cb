/*
 * Runs the SQL for operators (OperList), roles (PartList), the permission catalogue (Limits) and
 * role grants (PartLimit), and does the login and password checks. Reads go through readAll, which
 * runs a parameterised statement and maps each row with a mapper whose column indices must match
 * the column list it is paired with. Saves check the code first, then run their statements inside
 * a Transaction and call commit() only after every statement succeeded. Passwords are written only
 * as hashPassword output and compared only through passwordMatches.
 */
#include "admin/operators/operatorstore.h"

#include "admin/operators/passwordhash.h"
#include "data/dmdata.h"

namespace tarvik::admin {

namespace {

// Shared by operators() and findOperator(), and ends with the FROM clause so callers append WHERE
// or ORDER BY. The LEFT JOIN keeps an operator whose role code matches no role, with an empty role
// name.
const QString kOperatorColumns = QStringLiteral(
    "O.F_ID, O.F_Code, O.F_Name, O.F_PartCode, P.F_Name, O.F_Mem, O.F_Flag,"
    " O.F_new, O.F_edit, O.F_del, O.F_check, O.F_set, O.F_KHedit, O.F_price"
    " FROM OperList O LEFT JOIN PartList P ON O.F_PartCode = P.F_Code");

// Indices follow kOperatorColumns: 0 to 6 are the id, code, name, role code, role name, memo and
// flag, and 7 to 13 are the seven rights in OperatorRights field order, New to Price.
OperatorRecord operatorFrom(const QSqlQuery &q)
{
    OperatorRecord r;
    r.id = q.value(0).toLongLong();
    r.code = q.value(1).toString();
    r.name = q.value(2).toString();
    r.partCode = q.value(3).toString();
    r.partName = q.value(4).toString();
    r.mem = q.value(5).toString();
    r.disabled = q.value(6).toBool();
    r.rights = {q.value(7).toBool(), q.value(8).toBool(), q.value(9).toBool(), q.value(10).toBool(),
                q.value(11).toBool(), q.value(12).toBool(), q.value(13).toBool()};
    return r;
}

const QString kRoleColumns = QStringLiteral("F_ID, F_Code, F_Name, F_Mem, F_Flag FROM PartList");

RoleRecord roleFrom(const QSqlQuery &q)
{
    // Aggregate order is id, code, name, mem, disabled, matching kRoleColumns indices 0 to 4.
    return {q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
            q.value(4).toBool()};
}

template <typename T, typename F>
Result<QList<T>> readAll(Database &db, const QString &sql, const QVariantList &params, F from)
{
    // On a failed statement only the error is returned. A statement with no rows gives an empty
    // list, not an error.
    auto q = db.exec(sql, params);
    if (!q)
        return q.error();
    QList<T> out;
    while (q->next())
        out << from(*q);
    return out;
}

bool isSuper(const QString &code)
{
    // The code is trimmed, so "000 " also counts as the super user.
    return code.trimmed() == kSuperOperator;
}

} // namespace

Result<QList<OperatorRecord>> OperatorStore::operators()
{
    return readAll<OperatorRecord>(m_db, QStringLiteral("SELECT ") + kOperatorColumns + QStringLiteral(" ORDER BY O.F_ID"),
                                   {}, operatorFrom);
}

Result<QList<RoleRecord>> OperatorStore::roles()
{
    return readAll<RoleRecord>(m_db, QStringLiteral("SELECT ") + kRoleColumns + QStringLiteral(" ORDER BY F_ID"), {},
                               roleFrom);
}

Result<QList<RoleRecord>> OperatorStore::offeredRoles()
{
    // In PartList, F_Flag is the disabled flag, so binding false keeps the enabled roles.
    return readAll<RoleRecord>(
        m_db, QStringLiteral("SELECT ") + kRoleColumns + QStringLiteral(" WHERE F_Flag = ? ORDER BY F_ID"), {false},
        roleFrom);
}

Result<QList<PermissionEntry>> OperatorStore::offeredPermissions()
{
    // In Limits, F_Flag true means offered, the opposite sense from PartList.
    return readAll<PermissionEntry>(
        m_db, QStringLiteral("SELECT F_Code, F_Name FROM Limits WHERE F_Flag = ? ORDER BY F_Code"), {true},
        [](const QSqlQuery &q) { return PermissionEntry{q.value(0).toString(), q.value(1).toString()}; });
}

Result<std::optional<OperatorRecord>> OperatorStore::findOperator(const QString &code)
{
    // The code is trimmed before binding; if several rows match, the first is used.
    auto rows = readAll<OperatorRecord>(m_db, QStringLiteral("SELECT ") + kOperatorColumns + QStringLiteral(" WHERE O.F_Code = ?"),
                                        {code.trimmed()}, operatorFrom);
    if (!rows)
        return rows.error();
    if (rows->isEmpty())
        return std::optional<OperatorRecord>();
    return std::optional<OperatorRecord>(rows->first());
}

Result<std::optional<RoleRecord>> OperatorStore::findRole(const QString &code)
{
    auto rows = readAll<RoleRecord>(m_db, QStringLiteral("SELECT ") + kRoleColumns + QStringLiteral(" WHERE F_Code = ?"),
                                    {code.trimmed()}, roleFrom);
    if (!rows)
        return rows.error();
    if (rows->isEmpty())
        return std::optional<RoleRecord>();
    return std::optional<RoleRecord>(rows->first());
}

Result<QStringList> OperatorStore::rolePermissions(const QString &roleCode)
{
    // The join with Limits drops grants whose permission is no longer offered. grantedCommands
    // reads PartLimit alone and keeps them.
    auto rows = readAll<QString>(m_db,
                                 QStringLiteral("SELECT P.F_LmtCode FROM PartLimit P JOIN Limits L ON P.F_LmtCode = L.F_Code"
                                                " WHERE P.F_PartCode = ? AND L.F_Flag = ? ORDER BY P.F_LmtCode"),
                                 {roleCode.trimmed(), true}, [](const QSqlQuery &q) { return q.value(0).toString(); });
    if (!rows)
        return rows.error();
    return QStringList(*rows);
}

Result<bool> OperatorStore::operatorCodeTaken(const QString &code, qint64 exceptId)
{
    auto id = m_db.scalar(QStringLiteral("SELECT F_ID FROM OperList WHERE F_Code = ?"), {code.trimmed()});
    if (!id)
        return id.error();
    // A null value counts as free. The record's own row is not a clash: editing F_ID 5 and finding
    // 5 gives false, while a new record (exceptId 0) clashes with any hit.
    return !id->isNull() && id->toLongLong() != exceptId;
}

Result<bool> OperatorStore::roleCodeTaken(const QString &code, qint64 exceptId)
{
    auto id = m_db.scalar(QStringLiteral("SELECT F_ID FROM PartList WHERE F_Code = ?"), {code.trimmed()});
    if (!id)
        return id.error();
    return !id->isNull() && id->toLongLong() != exceptId;
}

Result<QString> OperatorStore::saveOperator(const OperatorRecord &op, const QString &password)
{
    const QString code = op.code.trimmed();
    // Checks run in order: empty code, empty role, edit of the super user, then a taken code.
    if (code.isEmpty())
        return makeError(kMsgOperCodeEmpty);
    if (op.partCode.trimmed().isEmpty())
        return makeError(kMsgOperRoleEmpty);
    // Only changes to the super user are refused here; a new record with code "000" is stopped
    // only by the taken check below.
    if (op.id != 0 && isSuper(code))
        return makeError(kMsgSuperNoEdit);
    auto taken = operatorCodeTaken(code, op.id);
    if (!taken)
        return saveFailure(taken.error());
    if (*taken)
        return makeError(kMsgOperCodeTaken);

    const OperatorRights &r = op.rights;
    // Both statements share this order: name, role, memo, flag and the seven rights. The insert
    // puts the code in front and the hash at the end to match its column list; the update appends
    // the optional hash, then the id and the code for its WHERE.
    QVariantList values{op.name.trimmed(), op.partCode.trimmed(), op.mem.trimmed(), op.disabled,
                        r.New, r.Edit, r.Del, r.Check, r.Set, r.KHedit, r.Price};
    Transaction tx(m_db);
    if (!tx.ok())
        return saveFailure(tx.error());
    // Placeholder so written holds a value before one of the branches assigns it.
    Result<QSqlQuery> written = makeError(QString());
    if (op.id == 0) {
        values.prepend(code);
        // A new operator always gets a stored hash, even of an empty password.
        values << hashPassword(password);
        written = m_db.exec(QStringLiteral("INSERT INTO OperList (F_Code, F_Name, F_PartCode, F_Mem, F_Flag, F_new, F_edit,"
                                           " F_del, F_check, F_set, F_KHedit, F_price, F_PassWord)"
                                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                            values);
    } else {
        QString sql = QStringLiteral("UPDATE OperList SET F_Name = ?, F_PartCode = ?, F_Mem = ?, F_Flag = ?, F_new = ?,"
                                     " F_edit = ?, F_del = ?, F_check = ?, F_set = ?, F_KHedit = ?, F_price = ?");
        if (!password.isEmpty()) {
            sql += QStringLiteral(", F_PassWord = ?");
            values << hashPassword(password);
        }
        // The code stays as it was saved: the record is found by its key and its code.
        sql += QStringLiteral(" WHERE F_ID = ? AND F_Code = ?");
        values << op.id << code;
        written = m_db.exec(sql, values);
        // Zero rows means no row has both this id and this code. This is reported as a failure, so
        // commit() is never reached.
        if (written && written->numRowsAffected() == 0)
            written = makeError(kMsgSaveFailed, QStringLiteral("operator %1 (F_ID %2) is no longer there").arg(code).arg(op.id));
    }
    if (!written)
        return saveFailure(written.error());
    if (auto c = tx.commit(); !c)
        return saveFailure(c.error());
    return code;
}

Result<QString> OperatorStore::saveRole(const RoleRecord &role, const QStringList &permissionCodes)
{
    const QString code = role.code.trimmed();
    if (code.isEmpty())
        return makeError(kMsgRoleCodeEmpty);
    auto taken = roleCodeTaken(code, role.id);
    if (!taken)
        return saveFailure(taken.error());
    if (*taken)
        return makeError(kMsgRoleCodeTaken);

    Transaction tx(m_db);
    if (!tx.ok())
        return saveFailure(tx.error());
    Result<QSqlQuery> written = makeError(QString());
    if (role.id == 0) {
        written = m_db.exec(QStringLiteral("INSERT INTO PartList (F_Code, F_Name, F_Mem, F_Flag) VALUES (?, ?, ?, ?)"),
                            {code, role.name.trimmed(), role.mem.trimmed(), role.disabled});
    } else {
        written = m_db.exec(QStringLiteral("UPDATE PartList SET F_Name = ?, F_Mem = ?, F_Flag = ? WHERE F_ID = ? AND F_Code = ?"),
                            {role.name.trimmed(), role.mem.trimmed(), role.disabled, role.id, code});
        if (written && written->numRowsAffected() == 0)
            written = makeError(kMsgSaveFailed, QStringLiteral("role %1 (F_ID %2) is no longer there").arg(code).arg(role.id));
    }
    if (!written)
        return saveFailure(written.error());
    // Grants are replaced as a whole: every row for the code is deleted, then each given code is
    // inserted as given, duplicates included. An empty list leaves the role with no grants.
    if (auto d = m_db.exec(QStringLiteral("DELETE FROM PartLimit WHERE F_PartCode = ?"), {code}); !d)
        return saveFailure(d.error());
    for (const QString &permission : permissionCodes)
        if (auto i = m_db.exec(QStringLiteral("INSERT INTO PartLimit (F_PartCode, F_LmtCode) VALUES (?, ?)"),
                               {code, permission});
            !i)
            return saveFailure(i.error());
    if (auto c = tx.commit(); !c)
        return saveFailure(c.error());
    return code;
}

Result<void> OperatorStore::deleteOperator(const QString &code, const QString &actingOperator)
{
    // The acting operator is checked first, so a non-super caller gets this message even when the
    // code is "000".
    if (!isSuper(actingOperator))
        return makeError(kMsgOnlySuperDeletes);
    if (isSuper(code))
        return makeError(kMsgSuperNoDelete);
    // The delete is by code alone; a code that matches no row still returns success.
    if (auto r = m_db.exec(QStringLiteral("DELETE FROM OperList WHERE F_Code = ?"), {code.trimmed()}); !r)
        return r.error();
    return {};
}

Result<void> OperatorStore::deleteRole(const QString &code, const QString &actingOperator)
{
    if (!isSuper(actingOperator))
        return makeError(kMsgOnlySuperDeletes);
    // Both deletes share one transaction. Operators that keep the removed role's code then show an
    // empty role name through the LEFT JOIN in kOperatorColumns.
    Transaction tx(m_db);
    if (!tx.ok())
        return tx.error();
    if (auto r = m_db.exec(QStringLiteral("DELETE FROM PartList WHERE F_Code = ?"), {code.trimmed()}); !r)
        return r.error();
    if (auto r = m_db.exec(QStringLiteral("DELETE FROM PartLimit WHERE F_PartCode = ?"), {code.trimmed()}); !r)
        return r.error();
    return tx.commit();
}

Result<QString> OperatorStore::operatorName(const QString &code)
{
    // Unlike the find methods, the code is bound untrimmed here.
    auto name = m_db.scalar(QStringLiteral("SELECT F_Name FROM OperList WHERE F_Code = ?"), {code});
    if (!name)
        return name.error();
    return name->toString();
}

Result<bool> OperatorStore::checkPassword(const QString &code, const QString &typed)
{
    auto q = m_db.exec(QStringLiteral("SELECT F_ID, F_PassWord FROM OperList WHERE F_Code = ?"), {code});
    if (!q)
        return q.error();
    // An unknown code gives false, not an error, so it looks the same as a wrong password.
    if (!q->next())
        return false;
    const qint64 id = q->value(0).toLongLong();
    const QString stored = q->value(1).toString();
    // finish() releases the read before the upgrade statement runs.
    q->finish();
    if (!passwordMatches(stored, typed))
        return false;
    // The rewrite's result is ignored. Matching on the stored value makes it apply only if the
    // password has not been changed since it was read.
    if (passwordNeedsUpgrade(stored)) {
        // Only the form read is replaced: a password changed meanwhile stays.
        (void)m_db.exec(QStringLiteral("UPDATE OperList SET F_PassWord = ? WHERE F_ID = ? AND F_PassWord = ?"),
                        {hashPassword(typed), id, stored});
    }
    return true;
}

Result<std::optional<LoginRecord>> OperatorStore::loginRecord(const QString &code)
{
    auto q = m_db.exec(QStringLiteral("SELECT F_PartCode, F_new, F_edit, F_del, F_check, F_set, F_KHedit, F_price"
                                      " FROM OperList WHERE F_Code = ?"),
                       {code});
    if (!q)
        return q.error();
    if (!q->next())
        return std::optional<LoginRecord>();
    LoginRecord r;
    r.partCode = q->value(0).toString();
    r.rights = {q->value(1).toBool(), q->value(2).toBool(), q->value(3).toBool(), q->value(4).toBool(),
                q->value(5).toBool(), q->value(6).toBool(), q->value(7).toBool()};
    return std::optional<LoginRecord>(r);
}

Result<QSet<QString>> OperatorStore::grantedCommands(const QString &partCode)
{
    // There is no join with Limits, so grants of permissions no longer offered are included.
    auto q = m_db.exec(QStringLiteral("SELECT F_LmtCode FROM PartLimit WHERE F_PartCode = ?"), {partCode});
    if (!q)
        return q.error();
    QSet<QString> codes;
    while (q->next())
        codes.insert(q->value(0).toString());
    return codes;
}

Result<PasswordChange> OperatorStore::changePassword(const QString &code, const QString &oldPassword,
                                                     const QString &newPassword, const QString &repeat)
{
    auto q = m_db.exec(QStringLiteral("SELECT F_ID, F_PassWord FROM OperList WHERE F_Code = ?"), {code});
    if (!q)
        return q.error();
    if (!q->next())
        return PasswordChange::NoOperator;
    const qint64 id = q->value(0).toLongLong();
    const QString stored = q->value(1).toString();
    q->finish();
    if (!passwordMatches(stored, oldPassword))
        return PasswordChange::WrongOld;
    // The old password is checked first, so a wrong old password is reported even when the new
    // pair also differs.
    if (newPassword.trimmed() != repeat.trimmed())
        return PasswordChange::Mismatch;
    // The update targets the F_ID read above and stores the untrimmed new password's hash.
    if (auto w = m_db.exec(QStringLiteral("UPDATE OperList SET F_PassWord = ? WHERE F_ID = ?"), {hashPassword(newPassword), id}); !w)
        return saveFailure(w.error());
    return PasswordChange::Changed;
}

} // namespace tarvik::admin
