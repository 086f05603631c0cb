#include "data/database.h"
#include "data/seed.h"
#include "support/testdb.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSqlQuery>

using namespace tarvik;
using namespace tarvik::test;

namespace {

QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

class DatabaseTest : public EngineTest {};

} // namespace

TEST_P(DatabaseTest, new_database_holds_the_required_rows)
{
    EXPECT_EQ(scalarOf(db(), "SELECT count(*) FROM Limits").toInt(), 12 + 7 + 10 + 12 + 10);
    EXPECT_EQ(scalarOf(db(), "SELECT count(*) FROM Limits WHERE F_Flag = true").toInt(), 51);
    EXPECT_EQ(scalarOf(db(), "SELECT F_Name FROM Limits WHERE F_Code = '303'").toString(), QStringLiteral("原材料入库"));
    EXPECT_EQ(scalarOf(db(), "SELECT F_PassWord FROM OperList WHERE F_Code = '000'").toString(), QString());
    EXPECT_EQ(scalarOf(db(), "SELECT count(*) FROM SysInfo").toInt(), 1);
    EXPECT_EQ(scalarOf(db(), "SELECT count(*) FROM KeyValue").toInt(), 12);
    EXPECT_EQ(scalarOf(db(), "SELECT count(*) FROM KeyValue WHERE F_Flag = false").toInt(), 12);
}

TEST_P(DatabaseTest, unique_bill_number_is_enforced)
{
    ASSERT_TRUE(db().exec("INSERT INTO DepotM (F_Code, F_Flag, F_OperFlag) VALUES ('CJD20240101001', 1, 1)").ok());
    EXPECT_FALSE(db().exec("INSERT INTO DepotM (F_Code, F_Flag, F_OperFlag) VALUES ('CJD20240101001', 1, 1)").ok());
    // A new bill is unapproved by the column default, never null.
    EXPECT_FALSE(scalarOf(db(), "SELECT F_CheckFlag FROM DepotM").toBool());
    EXPECT_EQ(scalarOf(db(), "SELECT count(*) FROM DepotM WHERE F_CheckFlag = false").toInt(), 1);
}

TEST_P(DatabaseTest, values_with_quotes_percent_and_backslash_round_trip)
{
    const QString nasty = QStringLiteral("O'Brien \"钢\" 50%_off \\path\\ 中文名称");
    ASSERT_TRUE(db().exec("INSERT INTO t_goods (F_code, F_name) VALUES (?, ?)", {QStringLiteral("A'1"), nasty}).ok());
    EXPECT_EQ(scalarOf(db(), "SELECT F_name FROM t_goods WHERE F_code = ?", {QStringLiteral("A'1")}).toString(), nasty);
    // LIKE finds the literal percent sign and underscore, and letters regardless of case.
    ASSERT_TRUE(db().exec("INSERT INTO t_goods (F_code, F_name) VALUES ('B2', '50 percent off')").ok());
    const QString where = db().likeClause("F_name");
    EXPECT_EQ(scalarOf(db(), "SELECT count(*) FROM t_goods WHERE " + where,
                       {Database::likePattern("50%_", Database::Match::Contains)}).toInt(), 1);
    EXPECT_EQ(scalarOf(db(), "SELECT count(*) FROM t_goods WHERE " + where,
                       {Database::likePattern("o'brien", Database::Match::Prefix)}).toInt(), 1);
    EXPECT_EQ(scalarOf(db(), "SELECT count(*) FROM t_goods WHERE " + where,
                       {Database::likePattern("\\path\\", Database::Match::Contains)}).toInt(), 1);
}

TEST_P(DatabaseTest, day_dates_bind_and_compare_on_both_engines)
{
    ASSERT_TRUE(db().exec("INSERT INTO DepotM (F_Code, F_Flag, F_OperFlag, F_date, F_MakeDate) VALUES (?, 1, 1, ?, ?)",
                          {QStringLiteral("X1"), QDate(2024, 3, 1), QDate(2024, 2, 28)}).ok());
    EXPECT_EQ(scalarOf(db(), "SELECT count(*) FROM DepotM WHERE F_date = ?", {QDate(2024, 3, 1)}).toInt(), 1);
    EXPECT_EQ(scalarOf(db(), "SELECT count(*) FROM DepotM WHERE F_MakeDate >= ? AND F_MakeDate <= ?",
                       {QDate(2024, 2, 1), QDate(2024, 2, 29)}).toInt(), 1);
    EXPECT_EQ(toDate(scalarOf(db(), "SELECT F_date FROM DepotM")), QDate(2024, 3, 1));
    EXPECT_EQ(dateText(scalarOf(db(), "SELECT F_MakeDate FROM DepotM")), QStringLiteral("2024-02-28"));
}

TEST_P(DatabaseTest, nested_transactions_commit_once_and_inner_rollback_dooms_outer)
{
    int hooks = 0;
    {
        Transaction outer(db());
        ASSERT_TRUE(outer.ok());
        {
            Transaction inner(db());
            ASSERT_TRUE(db().exec("INSERT INTO t_code (F_type, F_name) VALUES ('unit', 'kg')").ok());
            db().afterCommit([&] { ++hooks; });
            ASSERT_TRUE(inner.commit().ok());
        }
        EXPECT_EQ(hooks, 0);
        ASSERT_TRUE(outer.commit().ok());
    }
    EXPECT_EQ(hooks, 1);
    {
        Transaction outer(db());
        {
            Transaction inner(db());
            ASSERT_TRUE(db().exec("INSERT INTO t_code (F_type, F_name) VALUES ('unit', 'm')").ok());
            db().afterCommit([&] { ++hooks; });
            // inner goes out of scope without commit: rolled back
        }
        EXPECT_FALSE(outer.commit().ok());
    }
    EXPECT_EQ(hooks, 1);
    EXPECT_EQ(scalarOf(db(), "SELECT count(*) FROM t_code").toInt(), 1);
}

TEST_P(DatabaseTest, work_tables_are_private_to_each_connection)
{
    auto other = testDb().connectAgain();
    ASSERT_TRUE(other);
    ASSERT_TRUE(db().exec("INSERT INTO tempCode (F_code) VALUES ('mine')").ok());
    EXPECT_EQ(scalarOf(*other, "SELECT count(*) FROM tempCode").toInt(), 0);
    ASSERT_TRUE(other->exec("INSERT INTO tempCode (F_code) VALUES ('theirs1'), ('theirs2')").ok());
    EXPECT_EQ(scalarOf(db(), "SELECT count(*) FROM tempCode").toInt(), 1);
    EXPECT_EQ(scalarOf(*other, "SELECT count(*) FROM tempCode").toInt(), 2);
}

TARVIK_ENGINE_TESTS(DatabaseTest);

// ---------------------------------------------------------------- opening files

TEST(DatabaseOpen, files_that_are_not_tarvik_databases_are_refused_unchanged)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("missing.db");
    EXPECT_FALSE(Database::open(missing).ok());
    EXPECT_FALSE(QFile::exists(missing)) << "a failed open must not create the file";

    const QString garbage = dir.filePath("garbage.db");
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray bytes;
        for (int i = 0; i < 8192; ++i)
            bytes += char((i * 7919) % 251);
        f.write(bytes);
    }
    const QString foreign = dir.filePath("foreign.db");
    {
        auto db = Database::open(foreign, Database::OpenMode::Create);
        ASSERT_TRUE(db.ok());
        ASSERT_TRUE((*db)->exec("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)").ok());
        ASSERT_TRUE((*db)->exec("PRAGMA journal_mode=DELETE").ok());
    }
    const QString truncated = dir.filePath("truncated.db");
    {
        auto db = createDatabase(dir.filePath("good.db"));
        ASSERT_TRUE(db.ok());
        for (int i = 0; i < 300; ++i)
            ASSERT_TRUE((*db)->exec("INSERT INTO t_goods (F_code, F_name) VALUES (?, ?)",
                                    {QString::number(i), QString(200, QChar(0x94A2))}).ok());
        ASSERT_TRUE((*db)->exec("PRAGMA journal_mode=DELETE").ok());
    }
    {
        QFile good(dir.filePath("good.db"));
        ASSERT_TRUE(good.open(QIODevice::ReadOnly));
        QByteArray bytes = good.readAll();
        QFile t(truncated);
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        t.write(bytes.left(bytes.size() / 2));
    }
    for (const QString &path : {garbage, foreign, truncated}) {
        const QByteArray before = fileHash(path);
        auto db = Database::open(path);
        EXPECT_FALSE(db.ok()) << path.toStdString();
        if (!db.ok()) {
            EXPECT_FALSE(db.error().message.isEmpty());
        }
        EXPECT_EQ(fileHash(path), before) << path.toStdString() << " was changed by the attempt";
        EXPECT_FALSE(QFile::exists(path + "-wal"));
    }
    EXPECT_TRUE(Database::open(dir.filePath("good.db")).ok());
}

TEST(DatabaseOpen, network_file_systems_are_recognised)
{
    struct Case {
        long type;
        bool network;
    } cases[] = {{0x6969, true},      {0xFF534D42, true}, {0xFE534D42, true}, {0x517B, true},
                 {0xEF53, false} /* ext4 */, {0x58465342, false} /* xfs */, {0x01021994, false} /* tmpfs */};
    for (const auto &c : cases)
        EXPECT_EQ(Database::isNetworkFsType(c.type), c.network) << std::hex << c.type;
    QTemporaryDir dir;
    EXPECT_FALSE(Database::isNetworkFileSystem(dir.path()));
}

TEST(ConnectionSpec, parses_files_and_postgres_uris)
{
    auto file = ConnectionSpec::parse("  /data/Korvel.db ");
    EXPECT_EQ(file.engine, Engine::SQLite);
    EXPECT_EQ(file.path, QStringLiteral("/data/Korvel.db"));
    auto pg = ConnectionSpec::parse("postgresql://keeper:s%40cret@db.local:5433/tarvik?sslmode=disable");
    EXPECT_EQ(pg.engine, Engine::PostgreSQL);
    EXPECT_EQ(pg.host, QStringLiteral("db.local"));
    EXPECT_EQ(pg.port, 5433);
    EXPECT_EQ(pg.user, QStringLiteral("keeper"));
    EXPECT_EQ(pg.password, QStringLiteral("s@cret"));
    EXPECT_EQ(pg.database, QStringLiteral("tarvik"));
    EXPECT_EQ(pg.options, QStringLiteral("sslmode=disable"));
    EXPECT_FALSE(pg.display().contains("cret"));
    auto sock = ConnectionSpec::parse("postgresql:///tarvik?host=/tmp/pg");
    EXPECT_EQ(sock.host, QStringLiteral("/tmp/pg"));
    EXPECT_EQ(sock.database, QStringLiteral("tarvik"));
}
