#include "admin/backup/databaserestore.h"
#include "admin/admintest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

using namespace tarvik;
using namespace tarvik::admin;
using namespace tarvik::test;

namespace {

// The child is killed (SIGKILL: no destructor, no rollback, no close) once it has announced
// `point`; returns every announcement it made.
QStringList killAt(const QStringList &args, const QByteArray &point)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(ADMIN_TEST_CHILD), args);
    EXPECT_TRUE(child.waitForStarted(10000));
    QStringList seen;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000) {
        if (!child.canReadLine() && !child.waitForReadyRead(60000))
            break;
        const QByteArray line = child.readLine().trimmed();
        seen << QString::fromLatin1(line);
        if (line == point) {
            child.kill();
            child.waitForFinished(10000);
            return seen;
        }
        child.write("\n");
    }
    ADD_FAILURE() << "the child never reached " << point.constData() << " (it said " << seen.join(' ').toStdString() << ")";
    child.kill();
    child.waitForFinished(10000);
    return seen;
}

class KillTest : public AdminTest {
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(QFileInfo::exists(QStringLiteral(ADMIN_TEST_CHILD)));
        if (isPg() && QStandardPaths::findExecutable(QStringLiteral("pg_restore")).isEmpty())
            GTEST_SKIP() << "pg_restore not installed";
        fillSample(db());
    }
    // Only the child holds the database while it works: the checks open it afresh, as after a crash.
    void closeAll()
    {
        dmData = nullptr;
        m_dm.reset();
        testDb().close();
    }
    // The database as a program that starts now finds it: it opens, it is sound, and its rows.
    QString inspect()
    {
        auto opened = Database::open(testDb().target());
        EXPECT_TRUE(opened.ok()) << "the database no longer opens: " << opened.error().message.toStdString() << " "
                                 << opened.error().detail.toStdString();
        if (!opened)
            return {};
        if (!isPg()) {
            EXPECT_EQ((*opened)->integrityCheck().value(), QStringLiteral("ok"));
        }
        return fingerprint(**opened);
    }
};

} // namespace

TEST_P(KillTest, a_restore_killed_at_any_step_leaves_the_old_database_or_the_restored_one)
{
    const QString backup = testDb().dir().filePath(QStringLiteral("dp20240506.back"));
    ASSERT_TRUE(db().backupTo(backup).ok());
    const QString restored = fingerprint(db());
    ASSERT_TRUE(db().exec("DELETE FROM DepotD WHERE F_Code LIKE 'X%'").ok());
    ASSERT_TRUE(db().exec("INSERT INTO t_code (F_type, F_name) VALUES ('unit', '箱')").ok());
    const QString old = fingerprint(db());
    ASSERT_NE(old, restored);
    closeAll();

    const QString copies = testDb().dir().filePath(QStringLiteral("copies"));
    QDir().mkpath(copies);
    const QStringList args{QStringLiteral("restore"), testDb().target(), backup, copies};
    const QStringList steps = isPg() ? QStringList{"proved", "copied", "restoring", "restored", "done"}
                                     : QStringList{"proved", "locked", "folded", "copied", "renamed", "done"};
    for (const QString &step : steps) {
        const QStringList seen = killAt(args, step.toLatin1());
        EXPECT_EQ(seen.last(), step);
        const QString now = inspect();
        if (isPg() && step == "restoring") {
            // pg_restore dies with the program; its one transaction is rolled back, unless it had
            // already committed.
            EXPECT_TRUE(now == old || now == restored) << "killed after " << step.toStdString();
        } else {
            const bool replaced = isPg() ? (step == "restored" || step == "done") : (step == "renamed" || step == "done");
            EXPECT_EQ(now, replaced ? restored : old) << "killed after " << step.toStdString();
        }
        // Start the next round from the old database again.
        if (now != old) {
            auto again = Database::open(testDb().target());
            ASSERT_TRUE(again.ok());
            ASSERT_TRUE((*again)->exec("DELETE FROM DepotD WHERE F_Code LIKE 'X%'").ok());
            ASSERT_TRUE((*again)->exec("INSERT INTO t_code (F_type, F_name) VALUES ('unit', '箱')").ok());
            ASSERT_EQ(fingerprint(**again), old);
        }
    }
    // A later restore clears what a killed one left beside the database.
    if (!isPg()) {
        killAt(args, "proved");
        ASSERT_TRUE(QFileInfo::exists(DatabaseRestore::stagingPath(testDb().target())));
        killAt(args, "done");
        EXPECT_FALSE(QFileInfo::exists(DatabaseRestore::stagingPath(testDb().target())));
        EXPECT_EQ(inspect(), restored);
    }
}

TEST_P(KillTest, a_clearing_killed_at_any_statement_is_all_or_nothing)
{
    const QString before = fingerprint(db());
    closeAll();
    const QStringList args{QStringLiteral("clear"), testDb().target()};
    // The statements of the transaction are announced by number; count them first.
    const QStringList all = killAt(args, "committed");
    const QString cleared = inspect();
    ASSERT_NE(cleared, before);
    ASSERT_GE(all.size(), 20) << all.join(' ').toStdString();
    {
        // Put the rows back for the rounds that kill it half-way.
        auto again = Database::open(testDb().target());
        ASSERT_TRUE(again.ok());
        ASSERT_TRUE((*again)->exec("DELETE FROM PartLimit").ok());
        ASSERT_TRUE((*again)->exec("DELETE FROM PartList").ok());
        fillSample(**again);
    }
    const QString refilled = inspect();
    for (int k = 1; k < all.size(); ++k) {
        killAt(args, QByteArray::number(k));
        EXPECT_EQ(inspect(), refilled) << "killed after statement " << k;
    }
}

TARVIK_ENGINE_TESTS(KillTest);
