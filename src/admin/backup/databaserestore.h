#pragma once

#include "data/database.h"

#include <QString>

#include <functional>

namespace tarvik::admin {

// The code a user types before a restore.
inline const QString kRestoreAccessCode = QStringLiteral("582947");
inline const QString kMsgDatabaseInUse = QStringLiteral("数据库正在被使用！请确定已关闭其它使用该数据库程序！");

// Puts a backup in the place of the database open now, in two steps, so that a bad file never
// replaces anything and the database replaced is never lost.
//
// SQLite. prove() copies the chosen file beside the database ("<file>.restore-check") and proves
// the copy: an SQLite file whose every table and column is there and whose integrity_check says
// "ok". The chosen file itself is never opened for writing. install() then, with every
// connection of this program to the database closed:
//   1. takes an exclusive lock on the database (locking_mode=EXCLUSIVE and a write transaction).
//      SQLite grants it only when no other connection has the file open: in WAL mode every open
//      connection holds a shared lock for as long as it is open. Another workstation, or another
//      window of this program, that still has the database open makes the restore stop with
//      kMsgDatabaseInUse, before anything changed. While the lock is held nobody can read or
//      write the file, nor open it anew;
//   2. folds the write-ahead log into the file (journal_mode=DELETE), so the file alone is the
//      whole database and no log of the old file is left to be read with the new one;
//   3. copies that file to "<name>.恢复前<yyyyMMdd-hhmmss>.<suffix>" beside it (written to a
//      ".part" name and renamed, so a half copy never carries the final name);
//   4. removes the old file's -journal, -wal and -shm and renames the proved copy over the
//      database: one atomic step, so the path names either the old database, whole, or the
//      restored one; then releases the lock.
// Nobody writes into the replaced file: nobody but this connection had it open, and whoever
// opens the path afterwards opens the restored database.
//
// PostgreSQL. prove() reads the archive's table of contents (pg_restore --list) and the tables
// it creates (every table and column of the schema must be there). install() dumps the database
// as it is to "<dbname>.恢复前<yyyyMMdd-hhmmss>.back" in the backup folder (pg_dump -Fc, checked)
// and restores the archive with pg_restore --clean --single-transaction: the whole restore is
// one transaction inside the same database, so it is all or nothing, other workstations wait
// for it (20 seconds at most, then the restore is cancelled with kMsgDatabaseInUse and nothing changed) and
// then read and write the restored tables. No database is replaced. A pg_restore left behind by
// a program that was killed is killed with it, so its transaction is rolled back.
class DatabaseRestore {
public:
    // `target`: the database open now (file path or postgresql:// URI).
    explicit DatabaseRestore(QString target);
    ~DatabaseRestore(); // removes a staging copy that was not installed
    DatabaseRestore(const DatabaseRestore &) = delete;
    DatabaseRestore &operator=(const DatabaseRestore &) = delete;

    // Runs after each step: "proved"; SQLite "locked", "folded", "copied", "renamed";
    // PostgreSQL "copied", "restoring" (pg_restore started), "restored". Tests stop there.
    void setStageHook(std::function<void(const char *stage)> hook) { m_stage = std::move(hook); }
    // Where the copy of a PostgreSQL database goes (the chosen file's folder when empty).
    void setDatedCopyFolder(const QString &folder) { m_copyFolder = folder; }
    // Seconds to wait for other connections (SQLite) or for their locks (PostgreSQL).
    void setWaitSeconds(int seconds) { m_waitSeconds = seconds; }

    Result<void> prove(const QString &file);
    // SQLite: `open` must be null (every connection of this program closed). PostgreSQL: the
    // open connection, whose parameters the tools use. Returns the dated copy of the database
    // replaced.
    Result<QString> install(Database *open);

    // The staging copy of an SQLite database.
    static QString stagingPath(const QString &databasePath);

private:
    Result<void> proveSqlite(const QString &file);
    Result<void> provePostgres(const QString &file);
    Result<QString> installSqlite();
    Result<QString> installPostgres(Database &db);
    void stage(const char *name);

    QString m_target;
    ConnectionSpec m_spec;
    QString m_file;     // the chosen file, once proved
    QString m_staging;  // SQLite: the proved copy
    QString m_copyFolder;
    int m_waitSeconds = 3;
    std::function<void(const char *)> m_stage;
};

} // namespace tarvik::admin
