#pragma once

#include "data/database.h"
#include "data/session.h"

#include <QString>

namespace tarvik::admin {

// The company's particulars: the columns of the one SysInfo row.
struct CompanyInfo {
    QString code;      // F_Code, the company name
    QString name;      // F_Name, the contact address
    QString manager;   // F_Manager
    QString phone;     // F_Phone
    QString handPhone; // F_HandPhone
    QString homepage;  // F_Homepage
    QString email;     // F_Email
    QString enroler;   // F_Enroler
    QString mem;       // F_Mem
};

// Every statement on SysInfo and KeyValue: the company, the options kept in the database,
// the backup folder.
class OptionsStore {
public:
    explicit OptionsStore(Database &db) : m_db(db) {}

    Result<CompanyInfo> company();
    // Writes the trimmed values and returns the company name as stored.
    Result<QString> saveCompany(const CompanyInfo &info);

    // The options of the database into `o`: company name, decimals, automatic codes, and the
    // captions and visibility of the custom columns (KeyValue rows in F_ID order; entries
    // without a row stay empty and hidden).
    Result<void> loadOptions(SystemOptions &o);
    // Decimals, automatic codes and the twelve custom entries, in one transaction. A KeyValue
    // table with fewer than twelve rows gets the missing ones, so no caption is lost.
    Result<void> saveOptions(const SystemOptions &o);

    Result<QString> backupFolder();
    Result<void> setBackupFolder(const QString &folder);

private:
    // Runs an UPDATE of the one SysInfo row; a table without its row gets one first.
    Result<void> updateSysInfo(const QString &assignments, const QVariantList &values);

    Database &m_db;
};

} // namespace tarvik::admin
