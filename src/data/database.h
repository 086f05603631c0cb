#pragma once

#include "data/result.h"
#include "data/schema.h"

#include <QHash>
#include <QPointer>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QDate>
#include <QVariant>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace tarvik {

// Where a database lives: an SQLite file or a PostgreSQL server named by a
// "postgresql://user:password@host:port/dbname?host=/socket/dir" URI.
struct ConnectionSpec {
    Engine engine = Engine::SQLite;
    QString path; // SQLite file
    QString host;
    int port = -1;
    QString database;
    QString user;
    QString password;
    QString options; // further libpq options, "key=value;..."

    static ConnectionSpec parse(const QString &target);
    static bool isUri(const QString &target);
    QString display() const; // for messages: the file or the URI without its password
};

// One connection to a Tarvik database. All SQL goes through here with bound
// parameters; dialect differences live in the few helpers below.
class Database {
public:
    enum class OpenMode {
        Existing, // the target must already be a Tarvik database; it is never created or changed by a failed open
        Create,   // make a new, empty database (tarvik-admin init)
    };

    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    static Result<std::unique_ptr<Database>> open(const QString &target, OpenMode mode = OpenMode::Existing);

    Engine engine() const { return m_spec.engine; }
    bool isSqlite() const { return m_spec.engine == Engine::SQLite; }
    const ConnectionSpec &spec() const { return m_spec; }
    QString target() const { return m_target; }
    QSqlDatabase &handle() { return m_db; }

    // Runs one statement. Positional parameters bind to "?" markers, named ones to ":name".
    Result<QSqlQuery> exec(const QString &sql, const QVariantList &params = {});
    Result<QSqlQuery> exec(const QString &sql, const QVariantMap &params);
    // First column of the first row (a null QVariant when there is no row). Statements are kept prepared.
    Result<QVariant> scalar(const QString &sql, const QVariantList &params = {});
    // Runs an INSERT and returns the new F_ID.
    Result<qint64> insert(const QString &sql, const QVariantList &params = {});
    Result<qint64> insert(const QString &sql, const QVariantMap &params);

    // Transactions nest: only the outermost one talks to the server; an inner
    // rollback dooms the outer transaction. SQLite write transactions begin IMMEDIATE.
    Result<void> begin();
    // A transaction whose statements write only this connection's own work tables (reports):
    // a plain deferred BEGIN, so it never takes the database's write lock and never waits for
    // another workstation's save, nor for the file check. A rollback restores the work tables.
    // Nothing but work tables may be written inside it.
    Result<void> beginWorkTables();
    bool inWorkTableTransaction() const { return m_depth > 0 && m_workOnly; }
    Result<void> commit();
    void rollback();
    bool inTransaction() const { return m_depth > 0; }
    // Runs after the outermost commit succeeds (at once when no transaction is open).
    void afterCommit(std::function<void()> hook);

    // Statements sent to the engine through this connection, BEGIN and COMMIT included (benchmarks count
    // them). The hook runs just before each one with its number, so a test process can stop at a chosen one.
    qint64 statementCount() const { return m_statements; }
    void resetStatementCount() { m_statements = 0; }
    void setStatementHook(std::function<void(qint64 number)> hook) { m_statementHook = std::move(hook); }

    // While a wait scope is open (a query window's run, sort or far move), each statement is
    // prepared and bound here as always, then only its execution runs on a worker thread while this
    // thread waits in a local event loop that leaves user input for later: windows repaint and
    // timers run during a long statement. Meanwhile the connection is busy: anything else this
    // thread asks of it is refused (kMsgDatabaseBusy) and nothing touches it. Without an
    // application object, or off its thread, statements run directly. What runs in a scope must
    // not process events itself (the wait does).
    class WaitScope {
    public:
        explicit WaitScope(Database &db) : m_db(db) { ++m_db.m_waitScopes; }
        ~WaitScope() { --m_db.m_waitScopes; }
        WaitScope(const WaitScope &) = delete;
        WaitScope &operator=(const WaitScope &) = delete;

    private:
        Database &m_db;
    };
    // The window thread reads a statement's rows one by one while the windows go on repainting
    // (an export of a whole result): the connection is busy as while a statement is in flight,
    // so nothing else reaches it between two rows (on PostgreSQL another statement would end the
    // reading of a result fetched row by row). Only the reading's own query goes on.
    class BusyScope {
    public:
        explicit BusyScope(Database &db) : m_db(db) { m_db.m_busy = true; }
        ~BusyScope() { m_db.releaseBusy(); }
        BusyScope(const BusyScope &) = delete;
        BusyScope &operator=(const BusyScope &) = delete;

    private:
        Database &m_db;
    };
    bool isBusy() const { return m_busy; }
    // Runs `then` on the context's thread once no statement is in flight (queued; skipped when the
    // context has gone).
    void whenFree(QObject *context, std::function<void()> then);

    // Dialect helpers.
    QString likeOperator() const; // matches letters without regard to case on both engines
    // An expression that orders text in pinyin without regard to case (textSortKey): SQLite
    // tarvik_pinyin(expr), PostgreSQL expr COLLATE "zh-x-icu" (the server's ICU collation; a
    // server built without ICU orders by its default collation).
    QString textOrder(const QString &expression) const;
    // "column LIKE ? ESCAPE '\'" (or ILIKE) for a pattern made by likePattern().
    QString likeClause(const QString &column) const;
    enum class Match { Prefix, Contains, Exact };
    static QString likePattern(const QString &text, Match match);

    // Item, partner and bar codes: compared without regard to the case of A-Z, alike on both
    // engines, through the caseless indexes of the schema (codeKeySql).
    QString codeKey(const QString &column) const { return codeKeySql(column, engine()); }
    static QString foldCode(const QString &code); // A-Z to a-z, nothing else
    // "key = ?", bound to foldCode(code).
    QString codeEquals(const QString &column) const;
    // A prefix of a code without case, as a range of the key that its index answers:
    // "(key >= ? AND key < ?)", bound to codePrefixBounds(prefix). Wildcards are plain characters.
    QString codePrefixClause(const QString &column) const;
    static QVariantList codePrefixBounds(const QString &prefix);
    // One spelling exactly, found through the caseless index: "(key = ? AND column = ?)", bound
    // to exactCodeParams(code) (lines carry their item's code as the master spells it).
    QString exactCodeClause(const QString &column) const;
    static QVariantList exactCodeParams(const QString &code) { return {foldCode(code), code}; }

    // Locks and money, each engine its own way. A write transaction on SQLite (BEGIN IMMEDIATE)
    // already holds the file's one write lock, so the locks below are PostgreSQL's alone.
    // " FOR UPDATE" after a SELECT inside a write transaction: the rows read stay locked until commit.
    QString forUpdate() const;
    // A lock on (space, key) held until the transaction ends (pg_advisory_xact_lock).
    Result<void> lockKey(int space, int key);
    // A money value as it is bound: rounded to the 4 decimals NUMERIC(19,4) keeps on PostgreSQL.
    QVariant money(double value) const;

    // Maintenance.
    // A consistent online copy, checked before it is put in place: SQLite VACUUM INTO, then
    // quick_check of the copy; PostgreSQL pg_dump -Fc, then pg_restore --list of the archive.
    Result<void> backupTo(const QString &file);
    // The PostgreSQL tools (pg_dump, pg_restore) reach this database through "--dbname=" + this
    // connection string, with the password in their environment (PGPASSWORD).
    QString pgConnInfo() const;
    QProcessEnvironment pgToolEnvironment() const;
    // The message for a PostgreSQL tool that could not be started: it is not installed.
    static QString pgToolMissing(const QString &tool);
    Result<void> compact();
    Result<QString> integrityCheck(bool quick = false); // "ok" when sound

    // The file's own check (SQLite): PRAGMA quick_check on a read-only connection of its own in a
    // thread, so opening a large database does not wait for it. Writes wait for its answer (BEGIN,
    // and a statement that changes the file outside a transaction); a damaged file refuses every
    // write from then on, reads go on. `answered` runs on the main thread once the answer is known.
    // PostgreSQL checks its own files: nothing is started there.
    enum class FileState { Unchecked, Checking, Sound, Damaged, Unknown };
    void startFileCheck(std::function<void(FileState state, const QString &report)> answered = {});
    FileState fileState() const;
    FileState waitForFileCheck();
    QString fileCheckReport() const; // what quick_check said, when it found damage

    // SQLite files on NFS/CIFS and the like: their locks cannot be trusted.
    static bool isNetworkFileSystem(const QString &path);
    static bool isNetworkFsType(long fsType);
    static void setNetworkFsProbe(std::function<bool(const QString &)> probe); // tests

    static QVariant bindValue(const QVariant &v, Engine engine);

private:
    Database() = default;
    Result<void> connect(OpenMode mode);
    Result<void> probeSqliteFile() const;
    Result<void> checkTables();
    Result<void> configure();
    Result<void> createShadowTables();
    Error dbError(const QString &message, const QSqlQuery *query, const QString &sql) const;
    void countStatement();
    // QSqlQuery::exec of a prepared statement (sql empty) or of the text, on a worker while a wait
    // scope is open.
    bool execute(QSqlQuery &query, const QString &sql = {});
    Result<void> refuseWhileBusy() const;
    void releaseBusy(); // no longer busy: what waited for it runs
    // Refuses a statement whose values cannot be stored alike on both engines, or that writes a
    // damaged file (and holds a write until the file check has answered).
    Result<void> admit(const QString &sql, const QVariantList &params);
    Result<void> admit(const QString &sql, const QVariantMap &params);
    Result<void> writeGate();

    ConnectionSpec m_spec;
    QString m_target;
    QString m_name;
    QSqlDatabase m_db;
    int m_depth = 0;
    bool m_doomed = false;
    bool m_workOnly = false;
    bool m_pinyinCollation = false; // PostgreSQL: "zh-x-icu" exists
    std::vector<std::function<void()>> m_hooks;
    std::unordered_map<QString, std::unique_ptr<QSqlQuery>> m_cache;
    qint64 m_statements = 0;
    std::function<void(qint64)> m_statementHook;
    int m_waitScopes = 0;
    bool m_busy = false;
    class Worker;
    std::unique_ptr<Worker> m_worker; // the thread statements of a wait run on, made at the first wait
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_whenFree;

    struct FileCheck {
        mutable std::mutex mutex;
        std::condition_variable answered;
        FileState state = FileState::Unchecked;
        QString report;
    };
    std::shared_ptr<FileCheck> m_fileCheck = std::make_shared<FileCheck>();
    std::thread m_fileCheckThread;
};

// The refusal of a statement while another one of the connection is in flight.
extern const QString kMsgDatabaseBusy;
// The refusal of a write into a file the check found damaged.
extern const QString kMsgDamagedFileNoWrites;

class Transaction {
public:
    enum Kind { Write, WorkTablesOnly };
    explicit Transaction(Database &db, Kind kind = Write)
        : m_db(db), m_begin(kind == Write ? db.begin() : db.beginWorkTables()), m_active(m_begin.ok())
    {
    }
    ~Transaction()
    {
        if (m_active)
            m_db.rollback();
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool ok() const { return m_begin.ok(); }
    const Error &error() const { return m_begin.error(); }
    Result<void> commit()
    {
        m_active = false;
        return m_db.commit();
    }
    void rollback()
    {
        if (m_active)
            m_db.rollback();
        m_active = false;
    }

private:
    Database &m_db;
    Result<void> m_begin;
    bool m_active;
};

// Values read back from either engine.
QDate toDate(const QVariant &v);          // QDate or "yyyy-MM-dd..." text
QString dateText(const QVariant &v);      // "yyyy-MM-dd", empty for null
bool isSentinelDate(const QVariant &v);   // absent dates: text before "1901-08-14" (or null)
double roundMoney(double v);              // 4 decimals

} // namespace tarvik
