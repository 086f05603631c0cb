#pragma once

#include "data/database.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarvik::admin {

// The built-in super user: every permission and right; nobody edits or deletes it, and only
// it deletes operators and roles.
inline const QString kSuperOperator = QStringLiteral("000");

// The seven record rights of an operator.
struct OperatorRights {
    bool New = true;
    bool Edit = true;
    bool Del = true;
    bool Check = true;
    bool Set = true;
    bool KHedit = true;
    bool Price = true;
};

// One row of OperList, with the name of its role.
struct OperatorRecord {
    qint64 id = 0; // F_ID; 0 for an operator not saved yet
    QString code, name, partCode, partName, mem;
    bool disabled = false;
    OperatorRights rights;
};

// One row of PartList.
struct RoleRecord {
    qint64 id = 0;
    QString code, name, mem;
    bool disabled = false;
};

// One permission of the catalogue (Limits) as the role page lists it.
struct PermissionEntry {
    QString code, name;
};

// What the login reads for an operator.
struct LoginRecord {
    QString partCode;
    OperatorRights rights;
};

enum class PasswordChange { NoOperator, WrongOld, Mismatch, Changed };

// The messages of the operator and role rules.
inline const QString kMsgSuperNoEdit = QStringLiteral("此用户为系统专用用户，不能被编辑！");
inline const QString kMsgSuperNoDelete = QStringLiteral("此用户为系统专用用户，不能被删除！");
inline const QString kMsgOnlySuperDeletes = QStringLiteral("只有系统超级用户“000”才能删除用户和角色！");
inline const QString kMsgOperCodeEmpty = QStringLiteral("操作员编号不能为空！");
inline const QString kMsgOperRoleEmpty = QStringLiteral("角色类型不能为空，请选择角色！");
inline const QString kMsgOperCodeTaken = QStringLiteral("操作员编号重复!");
inline const QString kMsgRoleCodeEmpty = QStringLiteral("角色编号不能为空！");
inline const QString kMsgRoleCodeTaken = QStringLiteral("角色编号重复!");

// Every statement on operators, roles and permissions, and those of the login: the windows
// hold none. Roles and permissions are found by their codes, never by their names.
class OperatorStore {
public:
    explicit OperatorStore(Database &db) : m_db(db) {}

    Result<QList<OperatorRecord>> operators();
    Result<QList<RoleRecord>> roles();
    // Roles an operator may be given: those not disabled.
    Result<QList<RoleRecord>> offeredRoles();
    // The catalogue rows offered on the role page (F_Flag true), in code order.
    Result<QList<PermissionEntry>> offeredPermissions();
    Result<std::optional<OperatorRecord>> findOperator(const QString &code);
    Result<std::optional<RoleRecord>> findRole(const QString &code);
    // The offered permissions the role holds.
    Result<QStringList> rolePermissions(const QString &roleCode);

    Result<bool> operatorCodeTaken(const QString &code, qint64 exceptId);
    Result<bool> roleCodeTaken(const QString &code, qint64 exceptId);

    // Saves a new operator (id 0) or changes one; returns the trimmed code. The password is
    // stored as a hash; on a changed operator an empty password leaves the stored one alone,
    // on a new operator it is the empty password.
    Result<QString> saveOperator(const OperatorRecord &op, const QString &password);
    // Saves a role and replaces its permissions by the given codes, in one transaction.
    Result<QString> saveRole(const RoleRecord &role, const QStringList &permissionCodes);
    // Only the super user deletes, and never itself. A role goes with its permissions;
    // operators keep its code.
    Result<void> deleteOperator(const QString &code, const QString &actingOperator);
    Result<void> deleteRole(const QString &code, const QString &actingOperator);

    // The login.
    Result<QString> operatorName(const QString &code);
    // Whether the typed password is the operator's (false for an unknown code). A matching
    // password stored in the old scrambled form (or hashed at a lower cost) is rewritten as a
    // hash; a failure to rewrite does not keep the operator out.
    Result<bool> checkPassword(const QString &code, const QString &typed);
    Result<std::optional<LoginRecord>> loginRecord(const QString &code);
    // The permission codes the role holds.
    Result<QSet<QString>> grantedCommands(const QString &partCode);

    // The password change of the logged-in operator.
    Result<PasswordChange> changePassword(const QString &code, const QString &oldPassword, const QString &newPassword,
                                          const QString &repeat);

private:
    Database &m_db;
};

} // namespace tarvik::admin
