/*
 * Gives each test a fresh database. On SQLite it is a file made by createDatabase in the TestDb's
 * own temporary folder. On PostgreSQL it is a copy of a template that pgTemplate builds once per
 * schema fingerprint and caches per process. EngineTest::SetUp sets up a TestDb and a TdmData on a
 * second connection, publishes the TdmData as dmData, logs in as super user and clears the fixed
 * time. TearDown undoes this in reverse order. The other helpers fill, damage or query a database
 * for single tests.
 */
#include "support/testdb.h"

#include "data/seed.h"
#include "data/session.h"
#include "data/stocktotals.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QUrl>

#include <unistd.h>

namespace tarvik::test {

QString pgServerUri()
{
    return qEnvironmentVariable("TARVIK_TEST_PG");
}

std::vector<Engine> testEngines()
{
    // Both engines are always listed; the PostgreSQL cases skip themselves without a server.
    return {Engine::SQLite, Engine::PostgreSQL};
}

std::string engineName(const ::testing::TestParamInfo<Engine> &info)
{
    return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

namespace {

// The URI of the server with another database name.
QString withDatabase(const QString &uri, const QString &dbName)
{
    QUrl url(uri);
    url.setPath(QLatin1Char('/') + dbName);
    return url.toString();
}

// A failure is recorded as a non-fatal test failure and gives nullptr, so every caller has to
// check the result.
std::unique_ptr<Database> adminConnection()
{
    auto db = Database::open(pgServerUri(), Database::OpenMode::Create);
    if (!db) {
        ADD_FAILURE() << "cannot reach TARVIK_TEST_PG: " << db.error().detail.toStdString();
        return nullptr;
    }
    return std::move(*db);
}

// One template database per schema, made by the init code and shared by all
// test processes (an advisory lock keeps two processes from building it at once);
// every test copies it. Its name carries a fingerprint of the schema and seed.
QString pgTemplate()
{
    // Once a name is cached, every later call in the process returns it without touching the
    // server. An early return with an empty result caches nothing, so the next call tries again.
    static QMutex mutex;
    static QString name;
    QMutexLocker lock(&mutex);
    if (!name.isEmpty())
        return name;
    auto admin = adminConnection();
    if (!admin)
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // The fingerprint covers the DDL, the stock totals SQL and the designed grid layouts, so a
    // change to any of them gives a new template name instead of reusing an old one. The name is
    // tarvik_tmpl_ followed by the first 12 hex digits of the SHA-1.
    hash.addData((schemaDdl(Engine::PostgreSQL) + StockTotals(*admin).createSql()).join(';').toUtf8());
    for (const auto &[grid, rows] : designedGridLayouts()) {
        hash.addData(grid.toUtf8());
        for (const auto &r : rows)
            hash.addData((r.field + r.caption + r.displayFormat + r.footerValue + QString::number(r.width)).toUtf8());
    }
    const QString candidate = QStringLiteral("tarvik_tmpl_") + QString::fromLatin1(hash.result().toHex().left(12));
    // A session-level advisory lock makes test processes on the same server take turns. The first
    // one builds the template, and the rest find it in pg_database once they get the lock.
    if (auto r = admin->exec(QStringLiteral("SELECT pg_advisory_lock(7305)")); !r) {
        ADD_FAILURE() << r.error().detail.toStdString();
        return {};
    }
    auto exists = admin->scalar(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = ?"), {candidate});
    if (exists && exists->toInt() == 0) {
        // The template is built under a _new name and renamed only when complete, so a half-built
        // database never carries the real name. A _new leftover from an interrupted run is dropped
        // first.
        const QString building = candidate + QStringLiteral("_new");
        (void)admin->exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(building));
        bool good = admin->exec(QStringLiteral("CREATE DATABASE %1").arg(building)).ok();
        if (good) {
            auto created = Database::open(withDatabase(pgServerUri(), building), Database::OpenMode::Create);
            good = created.ok() && initializeDatabase(**created).ok();
        }
        good = good && admin->exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(building, candidate)).ok();
        if (!good)
            ADD_FAILURE() << "cannot build the PostgreSQL template database";
    }
    (void)admin->exec(QStringLiteral("SELECT pg_advisory_unlock(7305)"));
    name = candidate;
    return name;
}

// Counts upward from 0 within the process. Together with the process id this keeps database names
// apart across parallel test processes.
int nextDbNumber()
{
    static QAtomicInt n;
    return n.fetchAndAddRelaxed(1);
}

} // namespace

TestDb::TestDb(Engine engine) : m_engine(engine)
{
    if (engine == Engine::SQLite) {
        m_target = m_dir.filePath(QStringLiteral("Korvel.db"));
        auto db = createDatabase(m_target);
        if (!db) {
            ADD_FAILURE() << db.error().message.toStdString() << " " << db.error().detail.toStdString();
            return;
        }
        m_db = std::move(*db);
        return;
    }
    const QString tmpl = pgTemplate();
    // Example: in process 4121 the first two TestDb objects get tarvik_t_4121_0 and
    // tarvik_t_4121_1.
    m_pgName = QStringLiteral("tarvik_t_%1_%2").arg(getpid()).arg(nextDbNumber());
    {
        // The admin connection lives only inside this block, so it is closed before the test's own
        // connection opens.
        auto admin = adminConnection();
        if (!admin)
            return;
        (void)admin->exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(m_pgName));
        if (auto r = admin->exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(m_pgName, tmpl)); !r) {
            ADD_FAILURE() << r.error().detail.toStdString();
            return;
        }
    }
    m_target = withDatabase(pgServerUri(), m_pgName);
    reopen();
}

void TestDb::reopen()
{
    // The old connection is closed before the new one opens. If opening fails, m_db stays null.
    m_db.reset();
    auto db = Database::open(m_target);
    if (!db) {
        ADD_FAILURE() << db.error().message.toStdString() << " " << db.error().detail.toStdString();
        return;
    }
    m_db = std::move(*db);
}

std::unique_ptr<Database> TestDb::connectAgain() const
{
    auto db = Database::open(m_target);
    if (!db) {
        ADD_FAILURE() << db.error().detail.toStdString();
        return nullptr;
    }
    return std::move(*db);
}

// The own connection goes first. WITH (FORCE) ends any sessions still open, such as ones from
// connectAgain, so the drop is not refused.
TestDb::~TestDb()
{
    m_db.reset();
    if (m_engine == Engine::PostgreSQL && !m_pgName.isEmpty()) {
        if (auto admin = Database::open(pgServerUri(), Database::OpenMode::Create))
            (void)(*admin)->exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_pgName));
    }
}

void EngineTest::SetUp()
{
    // For PostgreSQL without TARVIK_TEST_PG, SQLite is used instead and the skip comes at the end.
    const bool noServer = GetParam() == Engine::PostgreSQL && pgServerUri().isEmpty();
    // Without a server the case is skipped; a SQLite database still stands in so that the
    // set-up code of derived fixtures runs harmlessly before the skip takes effect.
    m_testDb = std::make_unique<TestDb>(noServer ? Engine::SQLite : GetParam());
    ASSERT_TRUE(m_testDb->db().handle().isOpen());
    // The data module takes its own connection to the test database.
    m_dm = std::make_unique<TdmData>(m_testDb->connectAgain());
    dmData = m_dm.get();
    loginAsSuper();
    setFixedNow({});
    if (noServer)
        GTEST_SKIP() << "TARVIK_TEST_PG is not set";
}

void EngineTest::TearDown()
{
    // dmData is cleared before the module it points to is destroyed. The module's connection
    // closes before TestDb drops a PostgreSQL database.
    dmData = nullptr;
    m_dm.reset();
    m_testDb.reset();
    setFixedNow({});
}

void fillWithMaterials(Database &db)
{
    Transaction tx(db);
    ASSERT_TRUE(tx.ok());
    // All 3000 rows go in one transaction. An ASSERT failure returns from the function at once and
    // leaves it uncommitted.
    for (int i = 0; i < 3000; ++i)
        ASSERT_TRUE(db.exec("INSERT INTO t_goods (F_code, F_name, F_spec, F_price) VALUES (?, ?, ?, ?)",
                            {QStringLiteral("YL%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("圆钢 %1").arg(i),
                             QString(40, QChar(0x89C4)), i * 1.5})
                        .ok());
    ASSERT_TRUE(tx.commit().ok());
}

void damageSqlitePages(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // The page size of 4096 is assumed here, not read from the file. More than 50 pages are
    // required so the three targets land on distinct pages.
    const qint64 pageSize = 4096;
    const qint64 pages = f.size() / pageSize;
    ASSERT_GT(pages, 50);
    QRandomGenerator random(20240506);
    // Example with 200 pages: pages 110, 140 and 170 are overwritten, starting at byte 110×4096.
    // The fixed seed gives the same noise on every run.
    for (double at : {0.55, 0.7, 0.85}) {
        QByteArray noise(int(pageSize), '\0');
        for (char &c : noise)
            c = char(random.bounded(256));
        ASSERT_TRUE(f.seek(qint64(double(pages) * at) * pageSize));
        ASSERT_EQ(f.write(noise), pageSize);
    }
}

void loginAsSuper()
{
    LoginContext &c = loginContext();
    // The context is reset before the rights are granted, and systemOptions goes back to defaults,
    // so settings one test changed do not carry over to the next.
    c = LoginContext{};
    c.OperCode = QStringLiteral("000");
    c.OperName = QStringLiteral("系统管理员");
    c.New = c.Edit = c.Del = c.Check = c.Set = c.KHedit = c.Price = true;
    systemOptions() = SystemOptions{};
}

QVariant scalarOf(Database &db, const QString &sql, const QVariantList &params)
{
    // EXPECT rather than ASSERT, so the test goes on and gets an invalid QVariant on error.
    auto r = db.scalar(sql, params);
    EXPECT_TRUE(r.ok()) << r.error().detail.toStdString();
    return r.ok() ? *r : QVariant();
}

} // namespace tarvik::test
