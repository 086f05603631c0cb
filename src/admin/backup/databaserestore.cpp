/*
 * Restores a backup over the open database in two calls: prove() checks a chosen file and
 * remembers it in m_file, and install() puts it in place and returns the path of a dated copy of
 * what it replaced. For SQLite, proving copies the file to a staging name beside the database,
 * integrity-checks the copy and turns its journal mode to DELETE. Installing locks the live file
 * through a private Qt connection, folds its log, copies it through a ".part" name, removes its
 * side files and renames the staging copy over it. For PostgreSQL, proving lists the archive with
 * pg_restore and passes the columns its schema creates to missingSchemaColumn; installing dumps
 * the database, then runs pg_restore in one transaction, cancelling it when its session stays
 * blocked past m_waitSeconds. m_staging names the staging copy until the rename succeeds, and the
 * destructor deletes it otherwise.
 */
#include "admin/backup/databaserestore.h"

#include "data/schema.h"
#include "data/session.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace tarvik::admin {

namespace {

const QString kNotOurBackup = QStringLiteral("“%1”不是本系统的有效备份，不能用它恢复数据。");
const QString kRestoreFailed = QStringLiteral("恢复失败！");

// Numbers each lock connection name and each pg_restore session name; the atomic fetch gives
// concurrent restores in one process different values.
QAtomicInt lockCounter;

QString stamp()
{
    return now().toString(QStringLiteral("yyyyMMdd-hhmmss"));
}

// A free name for the copy of the database being replaced.
QString datedName(const QString &folder, const QString &base, const QString &suffix)
{
    // Example: base "shop" and suffix ".db" give "shop.恢复前<stamp>.db"; if that name or its ".part"
    // exists, "-2" is inserted before the suffix, then "-3", and so on. The ".part" check matters
    // because copyOpenFile writes there first.
    const QString head = QDir(folder).filePath(base + QStringLiteral(".恢复前") + stamp());
    QString name = head + suffix;
    for (int n = 2; QFileInfo::exists(name) || QFileInfo::exists(name + QStringLiteral(".part")); ++n)
        name = head + QStringLiteral("-%1").arg(n) + suffix;
    return name;
}

void removeSideFiles(const QString &path)
{
    // Missing side files are harmless: QFile::remove just returns false for them.
    for (const char *side : {"-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(side));
}

// Opens only to fsync and close. A caller can pass O_DIRECTORY to sync a folder, making a rename
// in it durable. Returns false when either open or fsync fails.
bool syncPath(const QString &path, int flags = O_RDONLY)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

QString systemError()
{
    // Must run right after the failing system call, before another call can overwrite errno.
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Copies the bytes of an open file to `to` (synced), through a ".part" name.
Result<void> copyOpenFile(int fd, const QString &to)
{
    const QString part = to + QStringLiteral(".part");
    QFile out(part);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return makeError(kRestoreFailed, QStringLiteral("cannot write %1: %2").arg(part, out.errorString()));
    // pread takes an explicit offset, so the copy neither depends on nor moves the descriptor's
    // file position.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    off_t at = 0;
    for (;;) {
        const ssize_t got = ::pread(fd, buffer.data(), size_t(buffer.size()), at);
        if (got < 0) {
            const QString why = systemError();
            out.remove();
            return makeError(kRestoreFailed, QStringLiteral("cannot read the database: %1").arg(why));
        }
        if (got == 0)
            break;
        if (out.write(buffer.constData(), got) != got) {
            const QString why = out.errorString();
            out.remove();
            return makeError(kRestoreFailed, QStringLiteral("cannot write %1: %2").arg(part, why));
        }
        at += got;
    }
    // flush hands Qt's buffer to the descriptor, and fsync puts it on disk before the rename. This
    // ensures the final name never points at unsynced bytes.
    if (!out.flush() || ::fsync(out.handle()) != 0) {
        out.remove();
        return makeError(kRestoreFailed, QStringLiteral("cannot write %1").arg(part));
    }
    out.close();
    // Until this rename succeeds, only the ".part" name exists.
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(to).constData()) != 0) {
        const QString why = systemError();
        QFile::remove(part);
        return makeError(kRestoreFailed, QStringLiteral("cannot name the copy %1: %2").arg(to, why));
    }
    return {};
}

// The tables and columns a schema-only listing of a pg_dump archive creates, as "table.column".
QSet<QString> createdColumns(const QString &ddl)
{
    QSet<QString> names;
    // Each match is one CREATE TABLE block of the listing: optional UNLOGGED, optional schema
    // prefix, an optionally quoted name, then a body matched lazily up to its own "\n);". Example:
    // 'CREATE TABLE public."Goods" (\n    "Code" text,\n    CONSTRAINT pk ...\n);' yields
    // "goods.code", and the CONSTRAINT line is skipped.
    static const QRegularExpression table(QStringLiteral("CREATE (?:UNLOGGED )?TABLE (?:\"?[^\\s.\"]+\"?\\.)?\"?([^\\s\"(]+)\"? \\(\\n(.*?)\\n\\);"),
                                          QRegularExpression::DotMatchesEverythingOption);
    for (auto it = table.globalMatch(ddl); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1).toLower();
        for (const QString &line : m.captured(2).split(QLatin1Char('\n'))) {
            QString column = line.trimmed().section(QLatin1Char(' '), 0, 0);
            column.remove(QLatin1Char('"'));
            if (!column.isEmpty() && column.toUpper() != QLatin1String("CONSTRAINT"))
                names.insert(name + QLatin1Char('.') + column.toLower());
        }
    }
    return names;
}

struct ToolRun {
    bool started = false;
    int exitCode = -1;
    QString errors;
};

// exitCode stays -1 when the tool never started or crashed. A caller testing for a non-zero exit
// therefore also rejects a crash. Stderr is read only after the exit.
ToolRun runTool(const QString &program, const QStringList &args, QByteArray *output = nullptr)
{
    QProcess p;
    p.start(program, args);
    ToolRun run;
    run.started = p.waitForStarted(-1);
    if (!run.started)
        return run;
    if (output) {
        // Read as it comes: a large listing would otherwise fill the pipe and stop the tool.
        while (p.state() != QProcess::NotRunning) {
            // Waits at most a second per pass, so the loop notices the exit even when no output
            // arrives.
            p.waitForReadyRead(1000);
            *output += p.readAllStandardOutput();
        }
        *output += p.readAllStandardOutput();
    }
    p.waitForFinished(-1);
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.errors = QString::fromLocal8Bit(p.readAllStandardError());
    return run;
}

} // namespace

// For PostgreSQL, the default wait rises from 3 to 20 seconds; a later setWaitSeconds still
// overrides it.
DatabaseRestore::DatabaseRestore(QString target) : m_target(std::move(target)), m_spec(ConnectionSpec::parse(m_target))
{
    if (m_spec.engine == Engine::PostgreSQL)
        m_waitSeconds = 20;
}

DatabaseRestore::~DatabaseRestore()
{
    // Non-empty only between a proveSqlite that created the copy and a successful rename, so a
    // failed or abandoned restore leaves nothing beside the database.
    if (!m_staging.isEmpty()) {
        QFile::remove(m_staging);
        removeSideFiles(m_staging);
    }
}

QString DatabaseRestore::stagingPath(const QString &databasePath)
{
    return databasePath + QStringLiteral(".restore-check");
}

void DatabaseRestore::stage(const char *name)
{
    if (m_stage)
        m_stage(name);
}

Result<void> DatabaseRestore::prove(const QString &file)
{
    // Cleared first, so a failed prove leaves install() refusing even after an earlier success.
    m_file.clear();
    auto r = m_spec.engine == Engine::SQLite ? proveSqlite(file) : provePostgres(file);
    if (!r)
        return r;
    m_file = file;
    stage("proved");
    return {};
}

Result<QString> DatabaseRestore::install(Database *open)
{
    if (m_file.isEmpty())
        return makeError(kRestoreFailed, QStringLiteral("no proved backup to install"));
    if (m_spec.engine == Engine::SQLite) {
        Q_ASSERT(!open);
        return installSqlite();
    }
    Q_ASSERT(open);
    return installPostgres(*open);
}

// ---------------------------------------------------------------- SQLite

Result<void> DatabaseRestore::proveSqlite(const QString &file)
{
    const QString live = m_spec.path;
    // The canonical path is empty for a missing file. Comparing canonical paths also catches the
    // live database or its staging copy when reached through a link or a relative path.
    const QString chosen = QFileInfo(file).canonicalFilePath();
    if (chosen.isEmpty() || !QFileInfo(file).isFile())
        return makeError(QStringLiteral("备份文件“%1”不存在！").arg(QDir::toNativeSeparators(file)));
    if (chosen == QFileInfo(live).canonicalFilePath() || chosen == QFileInfo(stagingPath(live)).canonicalFilePath())
        return makeError(QStringLiteral("“%1”是正在使用的数据库文件，不能用它恢复数据！请选择备份文件。")
                             .arg(QDir::toNativeSeparators(file)));
    const QString staging = stagingPath(live);
    // QFile::copy fails when the target exists, so a leftover staging copy from an earlier attempt
    // must go first.
    QFile::remove(staging);
    removeSideFiles(staging);
    // Set before copying, so that the destructor removes a partial or rejected copy.
    m_staging = staging;
    if (!QFile::copy(file, staging))
        return makeError(QStringLiteral("无法把备份文件复制到数据库所在的文件夹，不能恢复数据！"),
                         QStringLiteral("%1 -> %2").arg(file, staging));
    // A database copied while in use may hold its last saves in its log: they come along.
    if (QFileInfo(file + QStringLiteral("-wal")).size() > 0)
        QFile::copy(file + QStringLiteral("-wal"), staging + QStringLiteral("-wal"));

    const QString notOurs = kNotOurBackup.arg(QDir::toNativeSeparators(file));
    {
        // The copy's connection lives only in this scope, so it is closed before the side files
        // are removed and the file synced.
        auto copy = Database::open(staging);
        if (!copy)
            return makeError(notOurs, copy.error().message + QLatin1Char('\n') + copy.error().detail);
        auto check = (*copy)->integrityCheck(false);
        if (!check)
            return makeError(notOurs, check.error().detail);
        if (*check != QLatin1String("ok"))
            return makeError(QStringLiteral("备份文件“%1”已损坏：完整性检查发现了错误，不能用它恢复数据。")
                                 .arg(QDir::toNativeSeparators(file)),
                             *check);
        // One file without a log: the copy is installed as it is.
        auto mode = (*copy)->exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        if (!mode || !mode->next() || mode->value(0).toString().toLower() != QLatin1String("delete"))
            return makeError(kRestoreFailed, QStringLiteral("the staging copy keeps its log"));
    }
    removeSideFiles(staging);
    if (!syncPath(staging))
        return makeError(kRestoreFailed, QStringLiteral("cannot sync %1").arg(staging));
    return {};
}

Result<QString> DatabaseRestore::installSqlite()
{
    const QString live = m_spec.path;
    const QFileInfo info(live);
    // A distinct connection name keeps concurrent restores from sharing a QSqlDatabase
    // registration. The name is removed only after the object has gone out of scope, as Qt
    // requires.
    const QString name = QStringLiteral("tarvik-restore-lock-%1").arg(lockCounter.fetchAndAddRelaxed(1));
    // Kept open until the lock is released: closing any descriptor of a file drops every POSIX
    // lock this process holds on it, and so the lock below.
    int fd = -1;
    QString copy;
    Result<void> done;
    {
        QSqlDatabase lock = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        lock.setDatabaseName(live);
        // The busy timeout makes BEGIN EXCLUSIVE wait up to m_waitSeconds for other connections
        // before it reports the database in use.
        lock.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_waitSeconds * 1000));
        // Returns empty on success and error text otherwise; when asked, stores the first column
        // of the first row.
        auto run = [&lock](const QString &sql, QString *answer = nullptr) -> QString {
            QSqlQuery q(lock);
            if (!q.exec(sql))
                return q.lastError().text().isEmpty() ? QStringLiteral("failed: ") + sql : q.lastError().text();
            if (answer && q.next())
                *answer = q.value(0).toString();
            return {};
        };
        done = [&]() -> Result<void> {
            if (!lock.open())
                return makeError(kRestoreFailed, lock.lastError().text());
            // In exclusive locking mode, the lock taken by BEGIN EXCLUSIVE stays held after COMMIT
            // until the connection closes. This keeps the file locked through the copy and the
            // rename.
            if (const QString e = run(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE")); !e.isEmpty())
                return makeError(kRestoreFailed, e);
            if (const QString e = run(QStringLiteral("BEGIN EXCLUSIVE")); !e.isEmpty())
                return makeError(kMsgDatabaseInUse, e);
            if (const QString e = run(QStringLiteral("COMMIT")); !e.isEmpty())
                return makeError(kMsgDatabaseInUse, e);
            stage("locked");
            QString mode;
            if (const QString e = run(QStringLiteral("PRAGMA journal_mode=DELETE"), &mode); !e.isEmpty())
                return makeError(kMsgDatabaseInUse, e);
            if (mode.toLower() != QLatin1String("delete"))
                return makeError(kRestoreFailed, QStringLiteral("the log of the database could not be folded (%1)").arg(mode));
            stage("folded");
            // Opened only after the lock is held, and closed only after lock.close(), for the
            // reason given above.
            fd = ::open(QFile::encodeName(live).constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return makeError(kRestoreFailed, QStringLiteral("cannot read %1: %2").arg(live, systemError()));
            // Example: live "/d/shop.db" gives datedName("/d", "shop", ".db"); a file without a
            // suffix gets no trailing dot.
            copy = datedName(info.absolutePath(), info.completeBaseName(),
                             info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix());
            if (auto c = copyOpenFile(fd, copy); !c)
                return c;
            stage("copied");
            // The old file's journal and log must not be read with the new file.
            for (const char *side : {"-journal", "-wal", "-shm"}) {
                const QString f = live + QLatin1String(side);
                if (QFileInfo::exists(f) && !QFile::remove(f))
                    return makeError(kRestoreFailed, QStringLiteral("cannot remove %1").arg(f));
            }
            // This is the single switch. Afterwards the staging name no longer exists, so
            // m_staging is cleared and the destructor leaves the restored database alone.
            if (std::rename(QFile::encodeName(m_staging).constData(), QFile::encodeName(live).constData()) != 0)
                return makeError(kRestoreFailed, QStringLiteral("cannot rename %1: %2").arg(m_staging, systemError()));
            m_staging.clear();
            // Syncs the folder so the rename survives a crash; its result is not checked.
            syncPath(info.absolutePath(), O_RDONLY | O_DIRECTORY);
            stage("renamed");
            return {};
        }();
        // Closing the connection releases the exclusive lock.
        lock.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (fd >= 0)
        ::close(fd);
    // On failure, the dated copy, if already written, stays on disk, but its name is not returned.
    if (!done)
        return done.error();
    return copy;
}

// ---------------------------------------------------------------- PostgreSQL

Result<void> DatabaseRestore::provePostgres(const QString &file)
{
    if (!QFileInfo(file).isFile())
        return makeError(QStringLiteral("备份文件“%1”不存在！").arg(QDir::toNativeSeparators(file)));
    const QString notOurs = kNotOurBackup.arg(QDir::toNativeSeparators(file));
    // This run only proves pg_restore can read the archive. When the tool fails to start, the
    // error names it as missing.
    ToolRun list = runTool(QStringLiteral("pg_restore"), {QStringLiteral("--list"), file}, nullptr);
    if (!list.started)
        return makeError(Database::pgToolMissing(QStringLiteral("pg_restore")));
    if (list.exitCode != 0)
        return makeError(notOurs, list.errors);
    QByteArray ddl;
    // Writes the schema DDL to stdout, which runTool drains while the tool runs.
    ToolRun schema = runTool(QStringLiteral("pg_restore"),
                             {QStringLiteral("--schema-only"), QStringLiteral("--file=-"), file}, &ddl);
    if (schema.exitCode != 0)
        return makeError(notOurs, schema.errors);
    if (const QString missing = missingSchemaColumn(createdColumns(QString::fromUtf8(ddl))); !missing.isEmpty())
        return makeError(notOurs, QStringLiteral("missing %1").arg(missing));
    return {};
}

Result<QString> DatabaseRestore::installPostgres(Database &db)
{
    // Uses m_copyFolder only when it is non-blank and an existing directory; otherwise it uses the
    // archive's own folder.
    const QString folder = !m_copyFolder.trimmed().isEmpty() && QFileInfo(m_copyFolder).isDir()
        ? m_copyFolder
        : QFileInfo(m_file).absolutePath();
    const QString copy = datedName(folder, m_spec.database, QStringLiteral(".back"));
    // The dump is finished before the restore starts; if it fails, nothing is restored.
    if (auto r = db.backupTo(copy); !r)
        return makeError(kRestoreFailed, r.error().message + QLatin1Char('\n') + r.error().detail);
    stage("copied");

    QProcess restore;
    QProcessEnvironment env = db.pgToolEnvironment();
    // Its session is found by this name: an archive sets lock_timeout to 0 itself, so the wait
    // for other workstations is watched from here.
    const QString session = QStringLiteral("tarvik-restore-%1-%2").arg(QCoreApplication::applicationPid()).arg(lockCounter.fetchAndAddRelaxed(1));
    // PGAPPNAME becomes the session's application_name, which the pg_stat_activity queries below
    // match. The process id plus the counter keep it unique.
    env.insert(QStringLiteral("PGAPPNAME"), session);
    restore.setProcessEnvironment(env);
    // Dies with this program: a restore nobody waits for is rolled back, not finished unseen.
    restore.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    restore.start(QStringLiteral("pg_restore"),
                  {QStringLiteral("--clean"), QStringLiteral("--if-exists"), QStringLiteral("--single-transaction"),
                   QStringLiteral("--exit-on-error"), QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
                   QStringLiteral("--dbname=") + db.pgConnInfo(), m_file});
    if (!restore.waitForStarted(-1))
        return makeError(Database::pgToolMissing(QStringLiteral("pg_restore")), restore.errorString());
    stage("restoring");
    // Another workstation in the middle of a transaction holds locks the restore must wait for.
    // Waiting longer than m_waitSeconds, the restore is cancelled: its one transaction is rolled
    // back and nothing has changed.
    bool gaveWay = false;
    QElapsedTimer blocked;
    // Polls every 200 ms, each time asking whether the restore's backend is blocked by other
    // sessions.
    while (!restore.waitForFinished(200)) {
        auto waiting = db.scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE application_name = ?"
                                                " AND cardinality(pg_blocking_pids(pid)) > 0"),
                                 {session});
        // A failed query or an unblocked poll resets the timer. Only a continuous block counts:
        // with m_waitSeconds 20, a block must last over 20 seconds unbroken.
        if (!waiting || waiting->toInt() == 0) {
            blocked.invalidate();
            continue;
        }
        if (!blocked.isValid())
            blocked.start();
        if (!gaveWay && blocked.elapsed() > qint64(m_waitSeconds) * 1000) {
            // The cancel is sent once. With --single-transaction and --exit-on-error, the
            // cancelled statement makes pg_restore roll back and exit non-zero.
            gaveWay = true;
            (void)db.exec(QStringLiteral("SELECT pg_cancel_backend(pid) FROM pg_stat_activity WHERE application_name = ?"),
                          {session});
        }
    }
    const QString errors = QString::fromLocal8Bit(restore.readAllStandardError());
    // gaveWay selects the in-use message for a restore this loop cancelled.
    if (restore.exitStatus() != QProcess::NormalExit || restore.exitCode() != 0)
        return makeError(gaveWay ? kMsgDatabaseInUse : kRestoreFailed, errors);
    stage("restored");
    return copy;
}

} // namespace tarvik::admin
