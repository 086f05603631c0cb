/*
 * Reads and writes the stored options in two tables. SysInfo is used as a single row of company
 * particulars, decimals, flags and the backup folder. KeyValue rows, in F_ID order, give the
 * custom columns' captions and visibility. Every SysInfo write goes through updateSysInfo, which
 * first inserts a default row when the table is empty. Each save method runs its statements inside
 * a Transaction and commits only after all of them succeed. Errors come back in Result values, and
 * the save methods wrap them with saveFailure.
 */
#include "admin/options/optionsstore.h"

#include "data/dmdata.h"

namespace tarvik::admin {

Result<CompanyInfo> OptionsStore::company()
{
    auto q = m_db.exec(QStringLiteral("SELECT F_Code, F_Name, F_Manager, F_Phone, F_HandPhone, F_Homepage, F_Email,"
                                      " F_Enroler, F_Mem FROM SysInfo ORDER BY F_ID"));
    if (!q)
        return q.error();
    CompanyInfo c;
    // Only the first row by F_ID is read. With no rows the default CompanyInfo is returned.
    if (q->next())
        c = {q->value(0).toString(), q->value(1).toString(), q->value(2).toString(), q->value(3).toString(),
             q->value(4).toString(), q->value(5).toString(), q->value(6).toString(), q->value(7).toString(),
             q->value(8).toString()};
    return c;
}

Result<void> OptionsStore::updateSysInfo(const QString &assignments, const QVariantList &values)
{
    auto n = m_db.scalar(QStringLiteral("SELECT count(*) FROM SysInfo"));
    if (!n)
        return n.error();
    // The default row has an empty F_Code, 2 for each decimal count and false for the three flags.
    if (n->toInt() == 0)
        if (auto r = m_db.exec(QStringLiteral("INSERT INTO SysInfo (F_Code, F_iAmount, F_iPrice, F_iTotal, F_b2, F_b3, F_b4)"
                                              " VALUES ('', 2, 2, 2, ?, ?, ?)"),
                               {false, false, false});
            !r)
            return r.error();
    // The table has one row; every row is written, as the options have always been.
    if (auto r = m_db.exec(QStringLiteral("UPDATE SysInfo SET ") + assignments, values); !r)
        return r.error();
    return {};
}

Result<QString> OptionsStore::saveCompany(const CompanyInfo &info)
{
    // Any early return leaves the transaction without the commit.
    Transaction tx(m_db);
    if (!tx.ok())
        return saveFailure(tx.error());
    if (auto r = updateSysInfo(QStringLiteral("F_Code = ?, F_Name = ?, F_Manager = ?, F_Phone = ?, F_HandPhone = ?,"
                                              " F_Homepage = ?, F_Email = ?, F_Enroler = ?, F_Mem = ?"),
                               {info.code.trimmed(), info.name.trimmed(), info.manager.trimmed(), info.phone.trimmed(),
                                info.handPhone.trimmed(), info.homepage.trimmed(), info.email.trimmed(),
                                info.enroler.trimmed(), info.mem.trimmed()});
        !r)
        return saveFailure(r.error());
    if (auto c = tx.commit(); !c)
        return saveFailure(c.error());
    // Read back after the commit. Since the update wrote every row, the first row holds the
    // trimmed code just saved.
    auto name = m_db.scalar(QStringLiteral("SELECT F_Code FROM SysInfo ORDER BY F_ID LIMIT 1"));
    if (!name)
        return name.error();
    return name->toString();
}

Result<void> OptionsStore::loadOptions(SystemOptions &o)
{
    auto info = m_db.exec(QStringLiteral("SELECT F_Code, F_iAmount, F_iPrice, F_iTotal, F_b2 FROM SysInfo ORDER BY F_ID"));
    if (!info)
        return info.error();
    if (info->next()) {
        o.CompanyName = info->value(0).toString();
        o.AmountDecimals = info->value(1).toInt();
        o.PriceDecimals = info->value(2).toInt();
        o.TotalDecimals = info->value(3).toInt();
        o.AutoItemCode = info->value(4).toBool();
    }
    // Releases the SysInfo query before the KeyValue query is run.
    info->finish();
    // Rows beyond the twelfth have no entry; entries without a row stay empty and hidden.
    o.CustomCaptions.fill(QString());
    o.CustomVisible.fill(false);
    auto keys = m_db.exec(QStringLiteral("SELECT F_Value, F_Flag FROM KeyValue ORDER BY F_ID"));
    if (!keys)
        return keys.error();
    // Worked example: with 5 KeyValue rows, entries 0..4 are filled and the rest stay empty and
    // hidden. Rows beyond the entry count are never read.
    for (size_t r = 0; r < o.CustomCaptions.size() && keys->next(); ++r) {
        o.CustomCaptions[r] = keys->value(0).toString();
        o.CustomVisible[r] = keys->value(1).toBool();
    }
    return {};
}

Result<void> OptionsStore::saveOptions(const SystemOptions &o)
{
    Transaction tx(m_db);
    if (!tx.ok())
        return saveFailure(tx.error());
    auto ids = m_db.exec(QStringLiteral("SELECT F_ID FROM KeyValue ORDER BY F_ID"));
    if (!ids)
        return saveFailure(ids.error());
    QList<qint64> rows;
    // Collects at most as many row ids as there are entries, in F_ID order.
    while (ids->next() && rows.size() < qsizetype(o.CustomCaptions.size()))
        rows << ids->value(0).toLongLong();
    ids->finish();
    for (size_t r = 0; r < o.CustomCaptions.size(); ++r) {
        // A null caption is stored as an empty string, not as NULL.
        const QVariant caption = o.CustomCaptions[r].isNull() ? QStringLiteral("") : o.CustomCaptions[r];
        const QVariant shown = o.CustomVisible[r];
        // Existing rows are updated in F_ID order and missing ones are inserted. For example, with
        // 8 rows and more entries, entries 0..7 update those rows and each later entry inserts a
        // new row.
        auto w = r < size_t(rows.size())
            ? m_db.exec(QStringLiteral("UPDATE KeyValue SET F_Value = ?, F_Flag = ? WHERE F_ID = ?"),
                        {caption, shown, rows[qsizetype(r)]})
            : m_db.exec(QStringLiteral("INSERT INTO KeyValue (F_Value, F_Flag) VALUES (?, ?)"), {caption, shown});
        if (!w)
            return saveFailure(w.error());
    }
    // F_b3 and F_b4 are written as false on every save.
    if (auto r = updateSysInfo(QStringLiteral("F_iAmount = ?, F_iPrice = ?, F_iTotal = ?, F_b2 = ?, F_b3 = ?, F_b4 = ?"),
                               {o.AmountDecimals, o.PriceDecimals, o.TotalDecimals, o.AutoItemCode, false, false});
        !r)
        return saveFailure(r.error());
    if (auto c = tx.commit(); !c)
        return saveFailure(c.error());
    return {};
}

Result<QString> OptionsStore::backupFolder()
{
    auto f = m_db.scalar(QStringLiteral("SELECT F_BakPath FROM SysInfo ORDER BY F_ID LIMIT 1"));
    if (!f)
        return f.error();
    return f->toString();
}

Result<void> OptionsStore::setBackupFolder(const QString &folder)
{
    Transaction tx(m_db);
    if (!tx.ok())
        return saveFailure(tx.error());
    // The folder is stored trimmed, so surrounding blanks are dropped.
    if (auto r = updateSysInfo(QStringLiteral("F_BakPath = ?"), {folder.trimmed()}); !r)
        return saveFailure(r.error());
    if (auto c = tx.commit(); !c)
        return saveFailure(c.error());
    return {};
}

} // namespace tarvik::admin
