/*
 * Wraps one named Qt SQL connection to either a SQLite file or a PostgreSQL server, chosen by
 * parsing the target text. Opening an existing SQLite file first checks its header and schema on a
 * read-only probe connection. It then configures the real connection and creates the
 * per-connection work tables. Every statement passes admit (busy refusal, value refusal, write
 * gate) and then execute, which may run it on a worker thread while the GUI thread keeps serving
 * events. Transactions nest by a depth counter, and hooks run after the outermost commit. A
 * background quick check decides whether writes are allowed. Backup and compaction round it off.
 */
#include "data/database.h"

#include "data/textorder.h"
#include "data/valuerules.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>

#include <sys/vfs.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <QMutex>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tarvik {

namespace {

// Numbers connections so each Database registers a distinct Qt connection name ("tarvik-0",
// "tarvik-1", …). It is atomic because databases may be opened on several threads.
QAtomicInt connectionCounter;

// When set, the probe replaces the statfs test in isNetworkFileSystem for every caller in the
// process.
std::function<bool(const QString &)> &netFsProbe()
{
    static std::function<bool(const QString &)> probe;
    return probe;
}

QString genericError() { return QStringLiteral("数据库操作失败"); }

// Whether a statement changes the database file: INSERT, UPDATE, DELETE, TRUNCATE or REPLACE of a table that
// is not a work table (those live in each connection's temporary space), VACUUM (not VACUUM INTO,
// which writes a copy), and schema changes other than temporary tables.
bool writesFile(const QString &sql)
{
    // simplified() turns newlines and runs of spaces into single spaces, so the word positions
    // below hold for statements written over several lines.
    const QStringList words = sql.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return false;
    const QString verb = words[0].toUpper();
    auto word = [&](int i) { return i < words.size() ? words[i] : QString(); };
    // Example: the word "\"DepotM\"(F_Code," loses its quotes and is cut at the parenthesis,
    // leaving DepotM. A name findTable does not know counts as a table in the file, so it is gated
    // like any other write.
    auto touchesFile = [](QString table) {
        table.remove(QLatin1Char('"'));
        const int paren = int(table.indexOf(QLatin1Char('(')));
        if (paren >= 0)
            table.truncate(paren);
        const TableDef *def = findTable(table);
        return !(def && def->workTable);
    };
    if (verb == QLatin1String("INSERT") || verb == QLatin1String("REPLACE")) {
        // Skips words such as OR REPLACE up to INTO, so "INSERT OR REPLACE INTO t" finds t.
        int i = 1;
        while (i < words.size() && words[i].toUpper() != QLatin1String("INTO"))
            ++i;
        return touchesFile(word(i + 1));
    }
    if (verb == QLatin1String("DELETE"))
        return touchesFile(word(2));
    if (verb == QLatin1String("TRUNCATE"))
        return touchesFile(word(1).toUpper() == QLatin1String("TABLE") ? word(2) : word(1));
    if (verb == QLatin1String("UPDATE"))
        return touchesFile(word(1));
    if (verb == QLatin1String("VACUUM"))
        return !sql.contains(QLatin1String(" INTO "), Qt::CaseInsensitive);
    // CREATE INDEX and CREATE VIEW also count as writes; only TEMP and TEMPORARY objects are
    // exempt.
    if (verb == QLatin1String("CREATE") || verb == QLatin1String("DROP") || verb == QLatin1String("ALTER")) {
        const QString second = word(1).toUpper();
        return second != QLatin1String("TEMP") && second != QLatin1String("TEMPORARY");
    }
    return false;
}

// Errors of the engine that mean the file itself is damaged.
bool isCorruption(const QString &text)
{
    // Matched case-insensitively on the driver's error text, so these words count wherever they
    // appear in a message.
    return text.contains(QLatin1String("malformed"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("corrupt"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("not a database"), Qt::CaseInsensitive);
}

} // namespace

const QString kMsgDatabaseBusy = QStringLiteral("数据库正在查询，请稍候再试");

const QString kMsgDamagedFileNoWrites =
    QStringLiteral("数据库文件已损坏，为防止损坏扩大，不能再保存任何修改。请从最新的备份恢复数据！");

// ---------------------------------------------------------------- ConnectionSpec

bool ConnectionSpec::isUri(const QString &target)
{
    // Only these two schemes select PostgreSQL; any other text, after trimming, is taken as a
    // SQLite file path.
    const QString t = target.trimmed();
    return t.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        || t.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

ConnectionSpec ConnectionSpec::parse(const QString &target)
{
    ConnectionSpec s;
    if (!isUri(target)) {
        s.engine = Engine::SQLite;
        s.path = target.trimmed();
        return s;
    }
    s.engine = Engine::PostgreSQL;
    const QUrl url(target.trimmed());
    s.host = url.host(QUrl::FullyDecoded);
    // Without a port in the URL this is -1, which later code reads as "use the default".
    s.port = url.port(-1);
    s.user = url.userName(QUrl::FullyDecoded);
    s.password = url.password(QUrl::FullyDecoded);
    s.database = url.path(QUrl::FullyDecoded);
    if (s.database.startsWith(QLatin1Char('/')))
        s.database.remove(0, 1);
    QStringList opts;
    const QUrlQuery query(url);
    for (const auto &item : query.queryItems(QUrl::FullyDecoded)) {
        if (item.first == QLatin1String("host"))
            s.host = item.second;
        else if (item.first == QLatin1String("port"))
            s.port = item.second.toInt();
        else if (item.first == QLatin1String("user"))
            s.user = item.second;
        else if (item.first == QLatin1String("password"))
            s.password = item.second;
        else if (item.first == QLatin1String("dbname"))
            s.database = item.second;
        else
            opts << item.first + QLatin1Char('=') + item.second;
    }
    // Unrecognised query items are joined with ';', the separator Qt's QPSQL connect options use.
    s.options = opts.join(QLatin1Char(';'));
    return s;
}

QString ConnectionSpec::display() const
{
    if (engine == Engine::SQLite)
        return QDir::toNativeSeparators(path);
    QString hostText = host.isEmpty() ? QStringLiteral("localhost") : host;
    if (port > 0)
        hostText += QLatin1Char(':') + QString::number(port);
    return QStringLiteral("postgresql://%1%2/%3").arg(user.isEmpty() ? QString() : user + QLatin1Char('@'), hostText, database);
}

// ---------------------------------------------------------------- values

QDate toDate(const QVariant &v)
{
    // Handles three value forms. A QDate is returned as is; a QDateTime gives its date. Anything
    // else is read as text whose first ten characters are "yyyy-MM-dd", which also covers a SQLite
    // datetime string. Unreadable text gives an invalid date.
    if (v.isNull())
        return {};
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date();
    const QString s = v.toString();
    return QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
}

QString dateText(const QVariant &v)
{
    if (v.isNull())
        return {};
    const QDate d = toDate(v);
    // A value that does not parse as a date is returned as its own text, not as empty.
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : v.toString();
}

bool isSentinelDate(const QVariant &v)
{
    if (v.isNull())
        return true;
    // A null is a sentinel. Otherwise the fixed-width "yyyy-MM-dd" text compares like the dates it
    // writes, so a plain string comparison finds dates before the limit.
    return dateText(v) < QLatin1String("1901-08-14");
}

double roundMoney(double v)
{
    // Rounds to four decimals, the scale of NUMERIC(19,4). For example, 1.23456 becomes 12345.6,
    // rounds to 12346 and gives 1.2346.
    return std::round(v * 10000.0) / 10000.0;
}

// ---------------------------------------------------------------- Database

QString Database::forUpdate() const
{
    // SQLite has no row locks; there, the write lock taken by BEGIN IMMEDIATE already serialises
    // writers.
    return isSqlite() ? QString() : QStringLiteral(" FOR UPDATE");
}

Result<void> Database::lockKey(int space, int key)
{
    if (isSqlite())
        return {};
    // The advisory lock is released when the transaction ends. SQLite needs none, for the same
    // reason forUpdate adds nothing.
    auto r = exec(QStringLiteral("SELECT pg_advisory_xact_lock(?, ?)"), {space, key});
    if (!r)
        return r.error();
    return {};
}

QVariant Database::money(double value) const
{
    // PostgreSQL's NUMERIC(19,4) rounds what it stores; SQLite keeps a double as given.
    return isSqlite() ? roundMoney(value) : value;
}

// Teardown order matters. The worker goes first so no job still uses the connection, then the
// check thread is joined. Cached queries go before the close, and the handle is reset before
// removeDatabase, because Qt warns when a connection is removed while queries or handles still
// refer to it.
Database::~Database()
{
    m_worker.reset();
    if (m_fileCheckThread.joinable())
        m_fileCheckThread.join();
    m_cache.clear();
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
}

// Each Database gets a fresh connection name before connect, so a failed open leaves no name
// shared with another instance.
Result<std::unique_ptr<Database>> Database::open(const QString &target, OpenMode mode)
{
    std::unique_ptr<Database> db(new Database);
    db->m_target = target.trimmed();
    db->m_spec = ConnectionSpec::parse(db->m_target);
    db->m_name = QStringLiteral("tarvik-%1").arg(connectionCounter.fetchAndAddRelaxed(1));
    if (auto r = db->connect(mode); !r)
        return r.error();
    return db;
}

Result<void> Database::probeSqliteFile() const
{
    const QString notOurs = QStringLiteral("“%1”不是本系统的数据库文件").arg(m_spec.display());
    QFileInfo fi(m_spec.path);
    if (!fi.exists() || !fi.isFile())
        return makeError(QStringLiteral("数据库文件“%1”不存在").arg(m_spec.display()));
    // Closing any descriptor of a file drops every POSIX lock this process holds on it, and so the
    // locks of open SQLite connections to it (another process could then delete the WAL under
    // them). The descriptor used to read the header therefore stays open, one per file.
    struct stat st{};
    if (::stat(QFile::encodeName(m_spec.path).constData(), &st) != 0)
        return makeError(QStringLiteral("无法读取数据库文件“%1”").arg(m_spec.display()), QString::fromLocal8Bit(strerror(errno)));
    // The table is keyed by device and inode, so two paths to the same file share one descriptor.
    // Entries are never closed, which keeps the locks described above intact. The mutex guards
    // opens from several threads.
    static QMutex headerFilesLock;
    static QHash<QPair<quint64, quint64>, int> headerFiles; // (device, inode) -> descriptor
    int fd = -1;
    {
        QMutexLocker locker(&headerFilesLock);
        const auto key = qMakePair(quint64(st.st_dev), quint64(st.st_ino));
        fd = headerFiles.value(key, -1);
        if (fd < 0) {
            fd = ::open(QFile::encodeName(m_spec.path).constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return makeError(QStringLiteral("无法读取数据库文件“%1”").arg(m_spec.display()),
                                 QString::fromLocal8Bit(strerror(errno)));
            headerFiles.insert(key, fd);
        }
    }
    QByteArray head(100, '\0');
    // pread leaves the file offset alone, so the shared descriptor needs no further locking for
    // reads.
    const ssize_t got = ::pread(fd, head.data(), 100, 0);
    head.truncate(got < 0 ? 0 : int(got));
    // The 16-byte magic includes its terminating NUL. A file shorter than the 100-byte header
    // fails here too.
    if (head.size() < 100 || !head.startsWith(QByteArray("SQLite format 3\0", 16)))
        return makeError(notOurs, QStringLiteral("missing SQLite header"));
    // Reads n bytes at an offset as a big-endian number, the byte order of the SQLite header. For
    // example, bytes 0x10 0x00 at offset 16 give 4096.
    auto be = [&](int at, int n) {
        quint64 v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 8) | quint8(head[at + i]);
        return v;
    };
    quint64 pageSize = be(16, 2);
    // The SQLite format stores a 65536-byte page as 1, since 65536 does not fit in two bytes.
    if (pageSize == 1)
        pageSize = 65536;
    // A page size must be a power of two of at least 512. 4096 & 4095 is 0 and passes; 3000 fails.
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        return makeError(notOurs, QStringLiteral("bad page size"));
    const quint64 size = quint64(fi.size());
    if (size % pageSize != 0)
        return makeError(notOurs, QStringLiteral("file size is not a whole number of pages (truncated?)"));
    const quint64 pages = be(28, 4);
    // A checkpoint copies page 1 (with the new page count) before the pages after it, so a
    // process killed in the middle of one leaves a file shorter than its header says; the log
    // still holds every page and the next open completes the checkpoint. Only without a log is
    // a short file truncated.
    const bool logged = QFileInfo(m_spec.path + QStringLiteral("-wal")).size() > 0;
    // Under the SQLite format, the header's page count is valid only when the field at 92 equals
    // the change counter at 24. Only then is a short file judged truncated.
    if (!logged && be(92, 4) == be(24, 4) && pages > 0 && pages * pageSize > size)
        return makeError(notOurs, QStringLiteral("file shorter than its header says (truncated)"));
    return {};
}

// Opens the connection in a fixed order: an existing SQLite file is checked by header and
// read-only probe, then the connection is opened and configured. Finally an existing database gets
// its schema check (PostgreSQL) and work tables. A create open makes the file's folder instead and
// skips both later steps.
Result<void> Database::connect(OpenMode mode)
{
    if (m_spec.engine == Engine::SQLite) {
        if (m_spec.path.isEmpty())
            return makeError(QStringLiteral("未指定数据库文件"));
        if (mode == OpenMode::Existing) {
            if (auto r = probeSqliteFile(); !r)
                return r;
            // Look before touching: a read-only connection proves the file holds our tables.
            // Even a read-only look at a database in WAL mode makes its -wal and -shm files;
            // a file that is refused gets none left beside it.
            const QString wal = m_spec.path + QStringLiteral("-wal");
            const QString shm = m_spec.path + QStringLiteral("-shm");
            const bool hadWal = QFileInfo::exists(wal);
            const bool hadShm = QFileInfo::exists(shm);
            Result<void> looked;
            {
                const QString probeName = m_name + QStringLiteral("-probe");
                {
                    // The probe handle and its query live in this inner scope so they are
                    // destroyed before removeDatabase below, which Qt requires.
                    QSqlDatabase probe = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), probeName);
                    probe.setDatabaseName(m_spec.path);
                    probe.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
                    bool good = probe.open();
                    QString detail = probe.lastError().text();
                    QSet<QString> names;
                    if (good) {
                        QSqlQuery q(probe);
                        // Collects every "table.column" of the file in lower case, the same form
                        // checkTables builds for PostgreSQL, so one missingSchemaColumn test
                        // serves both engines.
                        good = q.exec(QStringLiteral("SELECT m.name, p.name FROM sqlite_master AS m "
                                                     "JOIN pragma_table_info(m.name) AS p WHERE m.type = 'table'"));
                        detail = q.lastError().text();
                        while (good && q.next())
                            names.insert(q.value(0).toString().toLower() + QLatin1Char('.') +
                                         q.value(1).toString().toLower());
                    }
                    probe.close();
                    if (!good) {
                        looked = makeError(QStringLiteral("“%1”不是本系统的数据库文件").arg(m_spec.display()), detail);
                    } else if (const QString missing = missingSchemaColumn(names); !missing.isEmpty()) {
                        looked = makeError(QStringLiteral("“%1”不是本系统的数据库文件").arg(m_spec.display()),
                                           QStringLiteral("missing %1").arg(missing));
                    }
                }
                QSqlDatabase::removeDatabase(probeName);
            }
            // A Result is false on failure. A -wal file is removed only if the probe created it
            // and it is still empty, so a log holding real pages is never deleted.
            if (!looked) {
                if (!hadWal && QFileInfo(wal).size() == 0)
                    QFile::remove(wal);
                if (!hadShm)
                    QFile::remove(shm);
                return looked;
            }
        } else {
            QFileInfo fi(m_spec.path);
            // A new database may sit in a folder that does not exist yet; mkpath creates every
            // missing level.
            QDir().mkpath(fi.absolutePath());
        }
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(m_spec.path);
        // The busy timeout lets a statement wait up to ten seconds for another workstation's lock
        // instead of failing at once. The probe waited five.
        m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    } else {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        m_db.setHostName(m_spec.host);
        if (m_spec.port > 0)
            m_db.setPort(m_spec.port);
        m_db.setDatabaseName(m_spec.database);
        m_db.setUserName(m_spec.user);
        m_db.setPassword(m_spec.password);
        // connect_timeout is given first so the options from the target follow it.
        QString opts = QStringLiteral("connect_timeout=10");
        if (!m_spec.options.isEmpty())
            opts += QLatin1Char(';') + m_spec.options;
        m_db.setConnectOptions(opts);
    }
    // Numbers come back as double rather than as exact text, for both engines.
    m_db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!m_db.open())
        return makeError(QStringLiteral("无法连接数据库“%1”").arg(m_spec.display()), m_db.lastError().text());
    if (auto r = configure(); !r)
        return r;
    if (mode == OpenMode::Existing) {
        if (m_spec.engine == Engine::PostgreSQL)
            if (auto r = checkTables(); !r)
                return r;
        if (auto r = createShadowTables(); !r)
            return r;
    }
    return {};
}

// Sets session options on the new connection. case_sensitive_like=OFF makes LIKE ignore ASCII
// case, matching the ILIKE that likeOperator uses on PostgreSQL. SQLite also gets the
// tarvik_pinyin function that textOrder calls. PostgreSQL only records whether the zh-x-icu
// collation exists; a failed lookup counts as absent.
Result<void> Database::configure()
{
    QStringList pragmas;
    // Temporary b-trees (sorts, GROUP BY, compaction) in files under the page cache: in memory they
    // made the grouped stock statements slower and compaction hold the whole database in RAM
    // (tarvik-bench measures both ways; bench/run runs compaction under tarvik-measure).
    if (isSqlite())
        pragmas << QStringLiteral("PRAGMA journal_mode=WAL") << QStringLiteral("PRAGMA synchronous=FULL")
                << QStringLiteral("PRAGMA temp_store=FILE") << QStringLiteral("PRAGMA case_sensitive_like=OFF");
    else
        pragmas << QStringLiteral("SET client_min_messages TO warning");
    for (const auto &p : pragmas) {
        QSqlQuery q(m_db);
        if (!q.exec(p))
            return dbError(QStringLiteral("无法设置数据库连接"), &q, p);
    }
    if (isSqlite()) {
        if (!registerTextOrderFunction(m_db))
            return makeError(QStringLiteral("无法设置数据库连接"), QStringLiteral("tarvik_pinyin could not be registered"));
    } else {
        QSqlQuery q(m_db);
        m_pinyinCollation = q.exec(QStringLiteral("SELECT 1 FROM pg_collation WHERE collname = 'zh-x-icu'")) && q.next();
    }
    return {};
}

// A schema check for PostgreSQL, limited to the connection's current schema. Names are lowered so
// they compare with the probe's SQLite names.
Result<void> Database::checkTables()
{
    auto r = exec(QStringLiteral("SELECT lower(table_name), lower(column_name) FROM information_schema.columns "
                                 "WHERE table_schema = current_schema()"));
    if (!r)
        return r.error();
    QSet<QString> names;
    while (r->next())
        names.insert(r->value(0).toString() + QLatin1Char('.') + r->value(1).toString());
    if (const QString missing = missingSchemaColumn(names); !missing.isEmpty())
        return makeError(QStringLiteral("“%1”不是本系统的数据库").arg(m_spec.display()),
                         QStringLiteral("missing %1").arg(missing));
    return {};
}

// Creates every work table on this connection, so each connection has its own set. writesFile
// exempts these tables from the write gate.
Result<void> Database::createShadowTables()
{
    for (const auto &t : schemaTables()) {
        if (!t.workTable)
            continue;
        if (auto r = exec(createTableSql(t, engine(), true)); !r)
            return r.error();
    }
    return {};
}

Error Database::dbError(const QString &message, const QSqlQuery *query, const QString &sql) const
{
    // Takes the statement's error when there is one, else the connection's.
    QString detail = query ? query->lastError().text() : m_db.lastError().text();
    // A damaged file is no connection fault: the details say so first, whatever the caller's message.
    if (isCorruption(detail))
        detail = QStringLiteral("数据库文件已损坏，这部分数据无法读取，请从最新的备份恢复数据。\n") + detail;
    if (!sql.isEmpty())
        detail += QStringLiteral("\n") + sql;
    return makeError(message, detail);
}

// Binds values in the form each engine stores. On SQLite a QDate becomes "yyyy-MM-dd" text and a
// bool becomes 1 or 0. Every other value, and every value on PostgreSQL, passes unchanged.
QVariant Database::bindValue(const QVariant &v, Engine engine)
{
    if (v.isNull())
        return v;
    switch (v.metaType().id()) {
    case QMetaType::QDate: {
        if (engine != Engine::SQLite)
            return v;
        // Day dates are "yyyy-MM-dd" text in SQLite (the ISO form is that text for years of four digits).
        // Rows written one after another mostly bind the same dates (the "no date" of a custom field).
        thread_local QDate lastDate;
        thread_local QString lastText;
        const QDate d = v.toDate();
        // The empty-text test forces formatting on a thread's first call, even when the date
        // equals the default invalid lastDate.
        if (d != lastDate || lastText.isEmpty()) {
            // Years outside 1000–9999 use the explicit pattern, because the ISO form is four-digit
            // text only inside that range.
            lastText = d.year() >= 1000 && d.year() <= 9999 ? d.toString(Qt::ISODate) : d.toString(QStringLiteral("yyyy-MM-dd"));
            lastDate = d;
        }
        return lastText;
    }
    case QMetaType::Bool:
        return engine == Engine::SQLite ? QVariant(v.toBool() ? 1 : 0) : v;
    default:
        return v;
    }
}

// m_busy is set only while execute waits for the worker. A call re-entered from an event handler
// during that wait is refused with kMsgDatabaseBusy instead of using the connection.
Result<void> Database::refuseWhileBusy() const
{
    if (m_busy)
        return makeError(kMsgDatabaseBusy);
    return {};
}

void Database::whenFree(QObject *context, std::function<void()> then)
{
    if (!m_busy) {
        // Even when the database is free the work is queued, not called, so it always runs from
        // the event loop after the caller returns.
        QMetaObject::invokeMethod(context, std::move(then), Qt::QueuedConnection);
        return;
    }
    // Held until releaseBusy. If the context object is destroyed first, the work is dropped.
    m_whenFree.emplace_back(context, std::move(then));
}

// One thread that runs a job at a time for its database, kept for the connection's life (a
// thread started per statement cost tens of microseconds more).
class Database::Worker {
public:
    // Runs at most one job at a time. start fills the single job slot, and serve runs it and sets
    // m_done. One condition variable wakes both sides, which is why every notify is notify_all.
    Worker() : m_thread([this] { serve(); }) {}
    ~Worker()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    // Callers wait for the previous job before starting another. A second start before the first
    // is taken would replace the pending job.
    void start(std::function<void()> job)
    {
        {
            std::lock_guard lock(m_mutex);
            m_job = std::move(job);
            m_done = false;
        }
        m_wake.notify_all();
    }
    // Returns at once when no job was ever started, since m_done starts true.
    void waitUntilDone()
    {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_done; });
    }

private:
    void serve()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stop || m_job; });
                // On a stop request a job already posted still runs; serve returns only with the
                // slot empty.
                if (!m_job)
                    return;
                job = std::move(m_job);
                m_job = nullptr;
            }
            job();
            {
                std::lock_guard lock(m_mutex);
                m_done = true;
            }
            m_wake.notify_all();
        }
    }
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::function<void()> m_job;
    bool m_done = true;
    bool m_stop = false;
    std::thread m_thread;
};

// Runs the statement directly unless a wait scope is open and this is the application's main
// thread. In that case the worker runs it while a local event loop serves non-input events, so the
// window repaints during a long query.
bool Database::execute(QSqlQuery &query, const QString &sql)
{
    auto run = [&query, &sql] { return sql.isEmpty() ? query.exec() : query.exec(sql); };
    QCoreApplication *app = QCoreApplication::instance();
    if (m_waitScopes == 0 || !app || QThread::currentThread() != app->thread())
        return run();
    // The connection is used by one thread at a time: the worker while this thread waits, and
    // only this thread before and after (both engines' client libraries allow that).
    m_busy = true;
    bool ok = false;
    QEventLoop wait;
    if (!m_worker)
        m_worker = std::make_unique<Worker>();
    // The job captures the local loop and ok by reference. waitUntilDone below guarantees the job
    // has finished before they go out of scope, even when the loop returned early.
    m_worker->start([&] {
        ok = run();
        QMetaObject::invokeMethod(&wait, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // The loop runs even when the worker is already done: what was posted before the statement
    // is served first, then the worker's quit. While the application quits the loop returns at
    // once and this thread waits for the worker.
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    // Covers the case where the event loop returns before the job is finished, such as while the
    // application quits.
    m_worker->waitUntilDone();
    releaseBusy();
    return ok;
}

void Database::releaseBusy()
{
    m_busy = false;
    // The list is swapped out before dispatch, so work registered by these callbacks goes into a
    // fresh list. All of it is queued, none of it called here.
    for (auto &[context, then] : std::exchange(m_whenFree, {}))
        if (context)
            QMetaObject::invokeMethod(context.data(), std::move(then), Qt::QueuedConnection);
}

void Database::countStatement()
{
    // The hook sees the running total, one per statement sent, including BEGIN, COMMIT and
    // ROLLBACK.
    ++m_statements;
    if (m_statementHook)
        m_statementHook(m_statements);
}

Result<QSqlQuery> Database::exec(const QString &sql, const QVariantList &params)
{
    if (auto r = admit(sql, params); !r)
        return r.error();
    QSqlQuery q(m_db);
    // Forward-only results are streamed rather than buffered for backward scrolling. Callers read
    // rows with next() only.
    q.setForwardOnly(true);
    // Statements without values run unprepared: PostgreSQL cannot prepare DDL and utility statements.
    if (params.isEmpty()) {
        countStatement();
        if (!execute(q, sql))
            return dbError(genericError(), &q, sql);
        return q;
    }
    if (!q.prepare(sql))
        return dbError(genericError(), &q, sql);
    // Positional binding: the i-th value fills the i-th '?' of the statement.
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, bindValue(params[i], engine()));
    countStatement();
    if (!execute(q))
        return dbError(genericError(), &q, sql);
    return q;
}

Result<QSqlQuery> Database::exec(const QString &sql, const QVariantMap &params)
{
    if (auto r = admit(sql, params); !r)
        return r.error();
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        return dbError(genericError(), &q, sql);
    for (auto it = params.begin(); it != params.end(); ++it) {
        // Keys may be given as "code" or ":code"; both bind the ":code" placeholder.
        const QString key = it.key().startsWith(QLatin1Char(':')) ? it.key() : QLatin1Char(':') + it.key();
        q.bindValue(key, bindValue(it.value(), engine()));
    }
    countStatement();
    if (!execute(q))
        return dbError(genericError(), &q, sql);
    return q;
}

// Keeps one prepared query per SQL text, so a statement called repeatedly is prepared once. It
// returns the first column of the first row, or a null QVariant when no row comes back.
Result<QVariant> Database::scalar(const QString &sql, const QVariantList &params)
{
    if (auto r = admit(sql, params); !r)
        return r.error();
    auto it = m_cache.find(sql);
    if (it == m_cache.end()) {
        auto q = std::make_unique<QSqlQuery>(m_db);
        q->setForwardOnly(true);
        if (!q->prepare(sql))
            return dbError(genericError(), q.get(), sql);
        it = m_cache.emplace(sql, std::move(q)).first;
    }
    QSqlQuery &q = *it->second;
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, bindValue(params[i], engine()));
    countStatement();
    if (!execute(q)) {
        Error e = dbError(genericError(), &q, sql);
        // A failed statement is dropped from the cache, so the next call prepares it again from
        // scratch.
        m_cache.erase(it);
        return e;
    }
    QVariant v;
    if (q.next())
        v = q.value(0);
    // finish() releases the result so the cached statement holds no open cursor between calls.
    q.finish();
    return v;
}

Result<qint64> Database::insert(const QString &sql, const QVariantList &params)
{
    // Through the connection's prepared statements: rows inserted one after another with the
    // same columns (a bill's lines) are prepared once, not once per row.
    auto r = scalar(sql + QStringLiteral(" RETURNING F_ID"), params);
    if (!r)
        return r.error();
    if (r->isNull())
        return makeError(genericError(), QStringLiteral("INSERT returned no key"));
    return r->toLongLong();
}

// Named values go through exec, not the cache, so each call prepares its statement again.
Result<qint64> Database::insert(const QString &sql, const QVariantMap &params)
{
    auto r = exec(sql + QStringLiteral(" RETURNING F_ID"), params);
    if (!r)
        return r.error();
    if (!r->next())
        return makeError(genericError(), QStringLiteral("INSERT returned no key"));
    return r->value(0).toLongLong();
}

// Transactions nest by depth, and only the outermost begin talks to the database. On SQLite BEGIN
// IMMEDIATE takes the write lock at once, so a later write cannot fail to upgrade a read lock. The
// write gate runs once, before that lock is taken.
Result<void> Database::begin()
{
    // A save inside a report's work-table transaction would upgrade a deferred transaction.
    Q_ASSERT(!(m_depth > 0 && m_workOnly));
    if (auto r = refuseWhileBusy(); !r)
        return r;
    if (m_depth == 0) {
        if (auto r = writeGate(); !r)
            return r;
        const QString sql = isSqlite() ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN");
        QSqlQuery q(m_db);
        countStatement();
        if (!q.exec(sql))
            return dbError(QStringLiteral("无法开始数据库事务"), &q, sql);
        m_doomed = false;
        m_workOnly = false;
        m_hooks.clear();
    }
    ++m_depth;
    return {};
}

// A transaction for work tables only. It uses a plain BEGIN, which SQLite defers and which takes
// no write lock, and skips the write gate. Inside an ordinary transaction it only deepens the
// count, and writes stay allowed.
Result<void> Database::beginWorkTables()
{
    if (auto r = refuseWhileBusy(); !r)
        return r;
    if (m_depth == 0) {
        QSqlQuery q(m_db);
        countStatement();
        if (!q.exec(QStringLiteral("BEGIN")))
            return dbError(QStringLiteral("无法开始数据库事务"), &q, QStringLiteral("BEGIN"));
        m_doomed = false;
        m_workOnly = true;
        m_hooks.clear();
    }
    ++m_depth;
    return {};
}

// Wraps an expression for pinyin order. SQLite calls the registered function; PostgreSQL uses the
// ICU collation when configure found it, otherwise the expression sorts in its plain order.
QString Database::textOrder(const QString &expression) const
{
    if (isSqlite())
        return QStringLiteral("tarvik_pinyin(%1)").arg(expression);
    return m_pinyinCollation ? expression + QStringLiteral(" COLLATE \"zh-x-icu\"") : expression;
}

Result<void> Database::commit()
{
    Q_ASSERT(m_depth > 0);
    if (auto r = refuseWhileBusy(); !r)
        return r;
    // An inner commit only closes its level; nothing is written until the outermost one.
    if (m_depth > 1) {
        --m_depth;
        return {};
    }
    // An inner level was rolled back, so the whole transaction is rolled back and the outer caller
    // gets an error instead of a partial commit.
    if (m_doomed) {
        rollback();
        return makeError(genericError(), QStringLiteral("an inner transaction was rolled back"));
    }
    // Cached statements are finished so none still holds a cursor when the transaction ends.
    for (auto &entry : m_cache)
        entry.second->finish();
    QSqlQuery q(m_db);
    countStatement();
    if (!q.exec(QStringLiteral("COMMIT"))) {
        Error e = dbError(genericError(), &q, QStringLiteral("COMMIT"));
        rollback();
        return e;
    }
    m_depth = 0;
    m_workOnly = false;
    // The hooks are moved out before they run. A hook that calls afterCommit then runs its work at
    // once (depth is already 0) instead of changing the list being walked.
    auto hooks = std::move(m_hooks);
    m_hooks.clear();
    for (auto &h : hooks)
        h();
    return {};
}

void Database::rollback()
{
    // Only the thread's own caller holding the transaction waits for the statement in flight.
    if (m_depth <= 0 || m_busy)
        return;
    // An inner rollback dooms the outer transaction, whose commit then rolls back and fails.
    if (m_depth > 1) {
        --m_depth;
        m_doomed = true;
        return;
    }
    for (auto &entry : m_cache)
        entry.second->finish();
    QSqlQuery q(m_db);
    countStatement();
    // The ROLLBACK's own result is not checked; the state below is reset in every case, and
    // pending hooks are discarded without running.
    q.exec(QStringLiteral("ROLLBACK"));
    m_depth = 0;
    m_doomed = false;
    m_workOnly = false;
    m_hooks.clear();
}

void Database::afterCommit(std::function<void()> hook)
{
    // Outside a transaction there is nothing to wait for, so the hook runs at once.
    if (m_depth == 0)
        hook();
    else
        m_hooks.push_back(std::move(hook));
}

QString Database::likeOperator() const
{
    // Both operators ignore ASCII case here: SQLite through case_sensitive_like=OFF, PostgreSQL
    // through ILIKE.
    return isSqlite() ? QStringLiteral("LIKE") : QStringLiteral("ILIKE");
}

QString Database::likeClause(const QString &column) const
{
    // The C++ text '\\' puts a single backslash into the SQL as the escape character, matching
    // what likePattern inserts.
    return column + QLatin1Char(' ') + likeOperator() + QStringLiteral(" ? ESCAPE '\\'");
}

// Escapes '\', '%' and '_' so the text matches literally. For example, "50%_a" as Contains gives
// "%50\%\_a%", and "A_" as Prefix gives "A\_%".
QString Database::likePattern(const QString &text, Match match)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    switch (match) {
    case Match::Prefix: return escaped + QLatin1Char('%');
    case Match::Contains: return QLatin1Char('%') + escaped + QLatin1Char('%');
    case Match::Exact: return escaped;
    }
    return escaped;
}

// Lowers ASCII A–Z only and leaves every other character alone, so "Ab-Ä" becomes "ab-Ä". Text
// without an uppercase ASCII letter is returned as is, with no copy.
QString Database::foldCode(const QString &code)
{
    const auto upper = [](QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); };
    if (std::none_of(code.cbegin(), code.cend(), upper))
        return code;
    QString folded = code;
    for (QChar &c : folded)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return folded;
}

QString Database::codeEquals(const QString &column) const
{
    return codeKey(column) + QStringLiteral(" = ?");
}

QString Database::exactCodeClause(const QString &column) const
{
    // Takes two values in this order: the code's key first, then the code exactly as stored.
    return QStringLiteral("(%1 = ? AND %2 = ?)").arg(codeKey(column), column);
}

QString Database::codePrefixClause(const QString &column) const
{
    const QString key = codeKey(column);
    // The key appears twice, so callers bind the two bounds from codePrefixBounds in order.
    return QStringLiteral("(%1 >= ? AND %1 < ?)").arg(key);
}

// Example: prefix "AB" gives the bounds "ab" and "ac", so "ab" and "ab12" fall inside and "ac"
// does not.
QVariantList Database::codePrefixBounds(const QString &prefix)
{
    // Both keys order text by code point (NOCASE and the C collation compare UTF-8 bytes), so
    // the codes that start with the prefix are those from it up to the prefix whose last
    // character is the next one. An empty prefix takes every code.
    const QString low = foldCode(prefix);
    QList<uint> points = low.toUcs4();
    if (points.isEmpty())
        return {QStringLiteral(""), QString::fromUcs4(U"\U0010FFFF", 1)};
    uint &last = points.last();
    if (last >= 0x10FFFF)
        points.append(0x10FFFF); // no next character: near enough for text no code holds
    else
        last = last + 1 == 0xD800 ? 0xE000 : last + 1;
    return {low, QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), points.size())};
}

Result<QString> Database::integrityCheck(bool quick)
{
    // PostgreSQL has no such check here and always reports "ok".
    if (!isSqlite())
        return QStringLiteral("ok");
    auto r = exec(quick ? QStringLiteral("PRAGMA quick_check") : QStringLiteral("PRAGMA integrity_check"));
    if (!r)
        return r.error();
    QStringList lines;
    while (r->next())
        lines << r->value(0).toString();
    // A sound file gives exactly one line, "ok"; a damaged one gives one line per problem found.
    return lines.join(QLatin1Char('\n'));
}

// Checks in a fixed order. A busy connection is refused first, then any value valueRefusal names.
// Outside a transaction a file write must pass the write gate; inside one, begin has already
// passed it.
Result<void> Database::admit(const QString &sql, const QVariantList &params)
{
    if (auto r = refuseWhileBusy(); !r)
        return r;
    for (const QVariant &v : params)
        if (const QString refusal = valueRefusal(v); !refusal.isEmpty())
            return makeError(refusal);
    if (m_depth == 0 && writesFile(sql))
        return writeGate();
    // A report's transaction holds no write lock: a write to the database itself would need one.
    if (m_depth > 0 && m_workOnly && writesFile(sql))
        return makeError(genericError(), QStringLiteral("a work-table transaction writes only work tables: ") + sql);
    return {};
}

Result<void> Database::admit(const QString &sql, const QVariantMap &params)
{
    return admit(sql, params.values());
}

// Blocks until the background check answers. Only Damaged refuses; Sound and Unknown both let
// writes through.
Result<void> Database::writeGate()
{
    if (waitForFileCheck() == FileState::Damaged)
        return makeError(kMsgDamagedFileNoWrites);
    return {};
}

void Database::startFileCheck(std::function<void(FileState, const QString &)> answered)
{
    // Runs at most once per Database: the thread stays joinable until the destructor joins it, so
    // later calls return here.
    if (!isSqlite() || m_fileCheckThread.joinable())
        return;
    {
        std::lock_guard lock(m_fileCheck->mutex);
        m_fileCheck->state = FileState::Checking;
        m_fileCheck->report.clear();
    }
    const QString path = m_spec.path;
    const QString name = m_name + QStringLiteral("-check");
    std::shared_ptr<FileCheck> check = m_fileCheck;
    // The thread holds its own shared_ptr to the check state and copies the path and name, so it
    // reads no member of the Database.
    m_fileCheckThread = std::thread([path, name, check, answered = std::move(answered)]() {
        FileState state = FileState::Unknown;
        QString report;
        {
            // A connection belongs to the thread that made it: this one is made, used and removed here.
            QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            c.setDatabaseName(path);
            c.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=10000"));
            if (!c.open()) {
                report = c.lastError().text();
                // An open or query failure marks the file damaged only when the text shows
                // corruption; a lock timeout, for instance, leaves it Unknown.
                state = isCorruption(report) ? FileState::Damaged : FileState::Unknown;
            } else {
                QSqlQuery q(c);
                if (!q.exec(QStringLiteral("PRAGMA quick_check"))) {
                    report = q.lastError().text();
                    state = isCorruption(report) ? FileState::Damaged : FileState::Unknown;
                } else {
                    QStringList lines;
                    while (q.next())
                        lines << q.value(0).toString();
                    report = lines.join(QLatin1Char('\n'));
                    // Anything but the single line "ok" counts as damage.
                    state = lines == QStringList{QStringLiteral("ok")} ? FileState::Sound : FileState::Damaged;
                }
                q.finish();
                c.close();
            }
        }
        QSqlDatabase::removeDatabase(name);
        {
            std::lock_guard lock(check->mutex);
            check->state = state;
            check->report = report;
        }
        check->answered.notify_all();
        // The callback is queued onto the application object's thread, so it runs on the main
        // thread and never on this one.
        if (answered && QCoreApplication::instance())
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [answered, state, report] { answered(state, report); },
                Qt::QueuedConnection);
    });
}

Database::FileState Database::fileState() const
{
    std::lock_guard lock(m_fileCheck->mutex);
    return m_fileCheck->state;
}

Database::FileState Database::waitForFileCheck()
{
    std::unique_lock lock(m_fileCheck->mutex);
    // Blocks the calling thread until the state leaves Checking. That happens only if
    // startFileCheck has run.
    m_fileCheck->answered.wait(lock, [this] { return m_fileCheck->state != FileState::Checking; });
    return m_fileCheck->state;
}

QString Database::fileCheckReport() const
{
    std::lock_guard lock(m_fileCheck->mutex);
    return m_fileCheck->report;
}

// Writes to "file.part" and replaces the target only after the copy has been checked, so a failed
// backup never replaces an earlier one. The copy sits in the target's folder, so the final rename
// stays on one file system.
Result<void> Database::backupTo(const QString &file)
{
    const QString part = file + QStringLiteral(".part");
    QFile::remove(part);
    if (isSqlite()) {
        // VACUUM cannot run inside a transaction.
        if (inTransaction())
            return makeError(QStringLiteral("数据备份失败！"), QStringLiteral("backup inside a transaction"));
        // The path is bound as a value; writesFile treats VACUUM INTO as no write, so the
        // damaged-file gate does not block a backup.
        if (auto r = exec(QStringLiteral("VACUUM INTO ?"), {QDir::toNativeSeparators(part)}); !r) {
            QFile::remove(part);
            return makeError(QStringLiteral("数据备份失败！"), r.error().detail);
        }
        // Check the copy on its own connection before it replaces anything.
        {
            // Opening the copy through open() runs the full header, schema and work-table checks
            // on it, just as for a real database.
            auto copy = Database::open(part, OpenMode::Existing);
            if (!copy) {
                QFile::remove(part);
                return makeError(QStringLiteral("数据备份失败！"), copy.error().detail);
            }
            auto check = (*copy)->integrityCheck(true);
            if (!check || *check != QLatin1String("ok")) {
                copy->reset();
                QFile::remove(part);
                return makeError(QStringLiteral("数据备份失败！"), check ? *check : check.error().detail);
            }
            // Leave a single-file copy behind: fold the WAL back into the file.
            (void)(*copy)->exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        }
        QFile::remove(part + QStringLiteral("-wal"));
        QFile::remove(part + QStringLiteral("-shm"));
    } else {
        QProcess dump;
        dump.setProcessEnvironment(pgToolEnvironment());
        // The custom archive format (-Fc) is what pg_restore --list reads below. The password
        // travels in the environment, not on the command line.
        dump.start(QStringLiteral("pg_dump"), {QStringLiteral("-Fc"), QStringLiteral("-f"), part,
                                               QStringLiteral("--dbname=") + pgConnInfo()});
        // A start failure, usually a missing program, gets the install hint; the timeout of -1
        // waits without limit.
        if (!dump.waitForStarted(-1))
            return makeError(pgToolMissing(QStringLiteral("pg_dump")), dump.errorString());
        if (!dump.waitForFinished(-1) || dump.exitStatus() != QProcess::NormalExit || dump.exitCode() != 0) {
            QFile::remove(part);
            return makeError(QStringLiteral("数据备份失败！"), QString::fromLocal8Bit(dump.readAllStandardError()) + dump.errorString());
        }
        // The archive must read back: its table of contents lists every object.
        QProcess list;
        list.start(QStringLiteral("pg_restore"), {QStringLiteral("--list"), part});
        if (!list.waitForStarted(-1)) {
            QFile::remove(part);
            return makeError(pgToolMissing(QStringLiteral("pg_restore")), list.errorString());
        }
        if (!list.waitForFinished(-1) || list.exitStatus() != QProcess::NormalExit || list.exitCode() != 0) {
            QFile::remove(part);
            return makeError(QStringLiteral("数据备份失败！"), QString::fromLocal8Bit(list.readAllStandardError()));
        }
    }
    // rename() replaces an existing file in one step.
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(file).constData()) != 0) {
        QFile::remove(part);
        return makeError(QStringLiteral("数据备份失败！"), QStringLiteral("rename failed"));
    }
    return {};
}

QString Database::pgConnInfo() const
{
    // Each value quoted, so a name starting with "-" or holding "=" is read as the name it is.
    auto quoted = [](QString v) {
        // Backslash and single quote are escaped for the libpq keyword/value form; for example,
        // a'b becomes 'a\'b'.
        v.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
        return QLatin1Char('\'') + v + QLatin1Char('\'');
    };
    QStringList parts{QStringLiteral("dbname=") + quoted(m_spec.database)};
    if (!m_spec.host.isEmpty())
        parts << QStringLiteral("host=") + quoted(m_spec.host);
    if (m_spec.port > 0)
        parts << QStringLiteral("port=") + QString::number(m_spec.port);
    if (!m_spec.user.isEmpty())
        parts << QStringLiteral("user=") + quoted(m_spec.user);
    // Each "key=value" option is passed through with its value quoted. Parts without '=', or with
    // nothing before it, are dropped.
    for (const QString &option : m_spec.options.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = option.indexOf(QLatin1Char('='));
        if (eq > 0)
            parts << option.left(eq).trimmed() + QLatin1Char('=') + quoted(option.mid(eq + 1));
    }
    return parts.join(QLatin1Char(' '));
}

QProcessEnvironment Database::pgToolEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only a password from the target is set, so without one the tools fall back on the
    // environment's own settings.
    if (!m_spec.password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), m_spec.password);
    return env;
}

QString Database::pgToolMissing(const QString &tool)
{
    return QStringLiteral("没有找到 PostgreSQL 的程序 %1，无法完成操作。请在本机安装 PostgreSQL 客户端程序"
                          "（Debian 软件包 postgresql-client）。").arg(tool);
}

// Refused inside a transaction, where VACUUM cannot run. The statement cache is cleared first so
// no prepared statement of this connection stays open during the VACUUM. On PostgreSQL, ANALYZE
// also refreshes the planner statistics.
Result<void> Database::compact()
{
    if (inTransaction())
        return makeError(QStringLiteral("压缩数据库失败！"), QStringLiteral("compaction inside a transaction"));
    m_cache.clear();
    auto r = exec(isSqlite() ? QStringLiteral("VACUUM") : QStringLiteral("VACUUM (ANALYZE)"));
    // An error without detail (busy, or a damaged file) is returned as it is; database failures
    // get the compaction message.
    if (!r)
        return r.error().detail.isEmpty() ? r.error() : makeError(QStringLiteral("压缩数据库失败！"), r.error().detail);
    if (isSqlite()) {
        // VACUUM writes every page through the WAL; truncate it, or the disk the compaction freed
        // stays taken by a -wal file as large as the database until the last connection closes.
        // Another workstation reading at this moment only makes the truncation wait for the next
        // checkpoint, which is no failure.
        if (auto q = exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")); q)
            while (q->next()) {
            }
    }
    return {};
}

bool Database::isNetworkFsType(long fsType)
{
    // Masked to 32 bits because f_type may arrive sign-extended. A value such as 0xFF534D42,
    // negative as a 32-bit int, would otherwise miss its case.
    switch (static_cast<unsigned long>(fsType) & 0xFFFFFFFFul) {
    case 0x6969ul:      // NFS
    case 0x517Bul:      // SMB
    case 0xFF534D42ul:  // CIFS
    case 0xFE534D42ul:  // SMB2
    case 0x01021997ul:  // 9P
    case 0x5346414Ful:  // AFS
    case 0x65735546ul:  // FUSE (sshfs and friends)
    case 0x47504653ul:  // GPFS
    case 0x0BD00BD0ul:  // Lustre
    case 0x73757245ul:  // Coda
    case 0x00C36400ul:  // Ceph
        return true;
    default:
        return false;
    }
}

bool Database::isNetworkFileSystem(const QString &path)
{
    if (netFsProbe())
        return netFsProbe()(path);
    QFileInfo fi(path);
    // Tests the folder, which exists even when the database file is not created yet.
    const QString dir = fi.isDir() ? fi.absoluteFilePath() : fi.absolutePath();
    struct statfs st;
    // A failed statfs counts as a local file system.
    if (statfs(QFile::encodeName(dir).constData(), &st) != 0)
        return false;
    return isNetworkFsType(static_cast<long>(st.f_type));
}

void Database::setNetworkFsProbe(std::function<bool(const QString &)> probe)
{
    // Replaces the test for the whole process; an empty function restores the statfs test.
    netFsProbe() = std::move(probe);
}

} // namespace tarvik
