/*
 * Builds the queries and writes of t_client, where suppliers and customers share one table, told
 * apart by F_operFlag holding the int of PartnerKind. The search and chooser paths append
 * conditions to a SQL string and push their parameters into a list in the same order, so each
 * placeholder meets its value. Saving first asks refusal() about the trimmed code, then writes the
 * editable fields inside one transaction; code and kind are written only by the insert.
 */
#include "master/partnerstore.h"

#include "data/dmdata.h"
#include "data/rowset.h"

namespace tarvik {

namespace {

// Appends one LIKE condition and its single pattern, matched as the caller asks, keeping the
// parameter list in step with the SQL text.
void addLike(QString &sql, QVariantList &params, const Database &db, const QString &column, const QString &text,
             Database::Match match)
{
    sql += QStringLiteral(" AND ") + db.likeClause(column);
    params << Database::likePattern(text, match);
}

} // namespace

PartnerRecord PartnerRecord::fromRow(const RowSet &s, int row)
{
    PartnerRecord r;
    // A null F_ID converts to 0, the same as PartnerRecord's default id.
    r.id = s.value(row, QStringLiteral("F_ID")).toLongLong();
    r.code = s.text(row, QStringLiteral("F_Code"));
    r.name = s.text(row, QStringLiteral("F_Name"));
    r.type = s.text(row, QStringLiteral("F_type"));
    r.empName = s.text(row, QStringLiteral("F_empName"));
    r.linkMan = s.text(row, QStringLiteral("F_LinkMan"));
    r.phone = s.text(row, QStringLiteral("F_Phone"));
    r.handPhone = s.text(row, QStringLiteral("F_handPhone"));
    r.fax = s.text(row, QStringLiteral("F_fax"));
    r.address = s.text(row, QStringLiteral("F_Address"));
    r.postcode = s.text(row, QStringLiteral("F_Postcode"));
    r.bank = s.text(row, QStringLiteral("F_bank"));
    r.account = s.text(row, QStringLiteral("F_account"));
    r.rateCode = s.text(row, QStringLiteral("F_ratecode"));
    r.homepage = s.text(row, QStringLiteral("F_homepage"));
    r.email = s.text(row, QStringLiteral("F_Email"));
    r.enrol = s.text(row, QStringLiteral("F_Enrol"));
    r.mem = s.text(row, QStringLiteral("F_Mem"));
    r.useFlag = s.value(row, QStringLiteral("F_useFlag")).toBool();
    return r;
}

void PartnerStore::addListFilter(QString &sql, QVariantList &params, const PartnerListFilter &list) const
{
    // An empty value is the "全部" entry of the left list and adds no condition.
    if (list.value.isEmpty())
        return;
    // The salesman list matches F_empName and the type list matches F_type, each against one
    // placeholder.
    sql += list.listType == PartnerListType::Salesman ? QStringLiteral(" AND F_empName = ?")
                                                      : QStringLiteral(" AND F_type = ?");
    params << list.value;
}

Result<void> PartnerStore::search(RowSet &partners, PartnerKind kind, const PartnerFilter &f)
{
    QString sql = QStringLiteral("SELECT * FROM t_client WHERE (F_operFlag = ?)");
    QVariantList params = {int(kind)};
    // Only trimmed text is searched; blank text such as "  " leaves every partner of the kind.
    const QString text = f.text.trimmed();
    if (!text.isEmpty()) {
        // An int outside the enum's values matches no case and so adds no text condition.
        switch (PartnerQueryType(f.queryType)) {
        case PartnerQueryType::Code:
            sql += QStringLiteral(" AND ") + m_db.codePrefixClause(QStringLiteral("F_Code"));
            params += Database::codePrefixBounds(text);
            break;
        case PartnerQueryType::Name: addLike(sql, params, m_db, QStringLiteral("F_Name"), text, Database::Match::Contains); break;
        case PartnerQueryType::LinkMan: addLike(sql, params, m_db, QStringLiteral("F_LinkMan"), text, Database::Match::Contains); break;
        case PartnerQueryType::Address: addLike(sql, params, m_db, QStringLiteral("F_Address"), text, Database::Match::Contains); break;
        case PartnerQueryType::Memo: addLike(sql, params, m_db, QStringLiteral("F_Mem"), text, Database::Match::Contains); break;
        }
    }
    // Stopped partners are left out unless asked for; this condition has no parameter, so params
    // stay in order.
    if (!f.includeStopped)
        sql += QStringLiteral(" AND (F_useFlag = false)");
    addListFilter(sql, params, f.list);
    sql += QStringLiteral(" ORDER BY ") + m_db.codeKey(QStringLiteral("F_Code"));
    return partners.open(m_db, sql, params);
}

Result<void> PartnerStore::chooserSearch(RowSet &partners, PartnerKind kind, const PartnerChooserFilter &f)
{
    const SqlStatement s = chooserStatement(kind, f);
    return partners.open(m_db, s.sql, s.params);
}

SqlStatement PartnerStore::chooserStatement(PartnerKind kind, const PartnerChooserFilter &f) const
{
    // Unlike search(), stopped partners are always excluded, and each of the three boxes matches
    // anywhere in its column, the code included.
    QString sql = QStringLiteral("SELECT * FROM t_client WHERE (F_useFlag = false) AND (F_operFlag = ?)");
    QVariantList params = {int(kind)};
    if (!f.code.trimmed().isEmpty())
        addLike(sql, params, m_db, QStringLiteral("F_Code"), f.code.trimmed(), Database::Match::Contains);
    if (!f.name.trimmed().isEmpty())
        addLike(sql, params, m_db, QStringLiteral("F_Name"), f.name.trimmed(), Database::Match::Contains);
    if (!f.phone.trimmed().isEmpty())
        addLike(sql, params, m_db, QStringLiteral("F_Phone"), f.phone.trimmed(), Database::Match::Contains);
    addListFilter(sql, params, f.list);
    // Plain column order here, where search() sorts by the database's code key.
    sql += QStringLiteral(" ORDER BY F_Code, F_type");
    return {sql, params};
}

QString PartnerStore::typeListSql(PartnerKind kind)
{
    // Customers read clttype entries and suppliers suptype ones; empty-string names are left out
    // in SQL.
    return kind == PartnerKind::Customer
               ? QStringLiteral("SELECT DISTINCT F_name FROM t_code WHERE (F_name <> '') AND F_type = 'clttype' ORDER BY F_name")
               : QStringLiteral("SELECT DISTINCT F_name FROM t_code WHERE (F_name <> '') AND F_type = 'suptype' ORDER BY F_name");
}

QString PartnerStore::salesmanListSql()
{
    return QStringLiteral("SELECT DISTINCT F_name FROM t_code WHERE (F_type = 'empname') ORDER BY F_name");
}

Result<QStringList> PartnerStore::listNames(PartnerKind kind, PartnerListType listType)
{
    auto q = m_db.exec(listType == PartnerListType::Salesman ? salesmanListSql() : typeListSql(kind));
    if (!q)
        return q.error();
    QStringList names;
    while (q->next()) {
        const QString n = q->value(0).toString();
        // Names blank after trimming are skipped, but kept names are not trimmed: " A " is listed
        // as " A ".
        if (!n.trimmed().isEmpty())
            names << n;
    }
    return names;
}

Result<QString> PartnerStore::refusal(PartnerKind kind, PartnerEditMode mode, const PartnerRecord &record)
{
    const QString code = record.code.trimmed();
    if (code.isEmpty())
        return QStringLiteral("当前客户编号不能为空！");
    // Codes are one without regard to the case of their letters.
    auto id = m_db.scalar(QStringLiteral("SELECT F_ID FROM t_client WHERE F_operFlag = ? AND %1 ORDER BY F_ID LIMIT 1")
                              .arg(m_db.codeEquals(QStringLiteral("F_Code"))),
                          {int(kind), Database::foldCode(code)});
    // A failed lookup is an error, told apart from a refusal, which is a successful non-empty
    // string.
    if (!id)
        return id.error();
    // A null id means the code is free in this kind. Only the lowest matching F_ID is compared, so
    // in Change mode a record passes only when it is that row itself.
    if (!id->isNull() && !(mode == PartnerEditMode::Change && id->toLongLong() == record.id))
        return kind == PartnerKind::Supplier ? QStringLiteral("供应商编号重复，请重新输入！")
                                             : QStringLiteral("客户编号重复，请重新输入！");
    return QString();
}

Result<qint64> PartnerStore::save(PartnerKind kind, PartnerEditMode mode, const PartnerRecord &in)
{
    // refusal() runs before the transaction begins; a lookup failure goes through saveFailure and
    // a refusal message through makeError.
    auto refused = refusal(kind, mode, in);
    if (!refused)
        return saveFailure(refused.error());
    if (!refused->isEmpty())
        return makeError(*refused);

    // The order of these values is that of the columns in both the UPDATE's SET list and the
    // INSERT after F_Code; both statements rely on it.
    const QVariantList fields = {in.name.trimmed(),     in.type.trimmed(),     in.linkMan.trimmed(),
                                 in.phone.trimmed(),    in.address.trimmed(),  in.postcode.trimmed(),
                                 in.fax.trimmed(),      in.handPhone.trimmed(), in.mem.trimmed(),
                                 in.useFlag,            in.bank.trimmed(),     in.account.trimmed(),
                                 in.rateCode.trimmed(), in.homepage.trimmed(), in.email.trimmed(),
                                 in.enrol.trimmed(),    in.empName.trimmed()};
    Transaction tx(m_db);
    if (!tx.ok())
        return saveFailure(tx.error());
    qint64 id = in.id;
    if (mode == PartnerEditMode::Change) {
        QVariantList params = fields;
        // F_ID goes last for the WHERE; F_Code and F_operFlag are not in the SET list, so a change
        // never rewrites code or kind.
        params << in.id;
        auto r = m_db.exec(QStringLiteral("UPDATE t_client SET F_Name = ?, F_type = ?, F_LinkMan = ?, F_Phone = ?, "
                                          "F_Address = ?, F_Postcode = ?, F_fax = ?, F_handPhone = ?, F_Mem = ?, "
                                          "F_useFlag = ?, F_bank = ?, F_account = ?, F_ratecode = ?, "
                                          "F_homepage = ?, F_Email = ?, F_Enrol = ?, F_empName = ? WHERE F_ID = ?"),
                           params);
        if (!r)
            return saveFailure(r.error());
    } else {
        QVariantList params = {in.code.trimmed()};
        // The trimmed code first and the kind last frame the shared fields, giving nineteen values
        // for the nineteen placeholders.
        params << fields << int(kind);
        auto r = m_db.insert(QStringLiteral("INSERT INTO t_client (F_Code, F_Name, F_type, F_LinkMan, F_Phone, "
                                            "F_Address, F_Postcode, F_fax, F_handPhone, F_Mem, F_useFlag, F_bank, "
                                            "F_account, F_ratecode, F_homepage, F_Email, F_Enrol, F_empName, "
                                            "F_operFlag) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                            "?, ?)"),
                             params);
        if (!r)
            return saveFailure(r.error());
        id = *r;
    }
    if (auto c = tx.commit(); !c)
        return saveFailure(c.error());
    return id;
}

Result<void> PartnerStore::remove(qint64 id)
{
    // The count of deleted rows is not looked at, so only a failing statement is reported.
    auto r = m_db.exec(QStringLiteral("DELETE FROM t_client WHERE F_ID = ?"), {id});
    if (!r)
        return Error{kMsgDeleteFailed, r.error().detail};
    return {};
}

} // namespace tarvik
