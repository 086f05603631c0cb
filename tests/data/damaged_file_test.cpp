// A database file whose pages were overwritten is found out right after it is opened, without
// holding up the start: every write is refused from then on, and the user is told the way back.
#include "data/dmdata.h"
#include "support/scriptedprompts.h"
#include "support/testdb.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace tarvik;
using namespace tarvik::test;

namespace {

void waitForMessage(ScriptedPrompts &prompts)
{
    for (int i = 0; i < 250 && prompts.shown.isEmpty(); ++i)
        QTest::qWait(20);
}

} // namespace

TEST(DamagedFile, is_found_after_opening_and_every_write_is_refused_with_the_newest_backup_named)
{
    ScriptedPrompts prompts;
    TestDb made(Engine::SQLite);
    fillWithMaterials(made.db());
    const QString backups = made.dir().filePath(QStringLiteral("备份"));
    ASSERT_TRUE(QDir().mkpath(backups));
    for (const char *name : {"dp20240101.back", "dp20240305.back", "dp2024.back", "readme.txt"}) {
        QFile f(QDir(backups).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(made.db().exec("UPDATE SysInfo SET F_BakPath = ?", {backups}).ok());
    const QString path = made.target();
    made.close();
    damageSqlitePages(path);

    // The file still opens: the header, the schema and the tables' first pages are whole.
    auto opened = Database::open(path);
    ASSERT_TRUE(opened.ok()) << opened.error().detail.toStdString();
    TdmData dm(std::move(*opened));
    dm.StartFileCheck();
    // A write waits for the check's answer rather than going into the file meanwhile.
    EXPECT_FALSE(dm.db().begin().ok());
    EXPECT_EQ(dm.db().waitForFileCheck(), Database::FileState::Damaged);
    EXPECT_FALSE(dm.db().fileCheckReport().isEmpty());

    auto write = dm.db().exec("INSERT INTO t_code (F_type, F_name) VALUES ('unit', '箱')");
    ASSERT_FALSE(write.ok());
    EXPECT_EQ(write.message(), kMsgDamagedFileNoWrites);
    EXPECT_FALSE(dm.db().exec("UPDATE OperList SET F_Mem = 'x'").ok());
    EXPECT_FALSE(dm.db().compact().ok());
    // Reading a damaged page fails with the damage named first in the details.
    QString failedDetail;
    for (const char *sql : {"SELECT * FROM t_goods ORDER BY F_spec", "SELECT F_code FROM t_goods ORDER BY F_code",
                            "SELECT F_type, count(*) FROM t_goods GROUP BY F_type"}) {
        auto read = dm.db().exec(QString::fromLatin1(sql));
        if (!read.ok()) {
            failedDetail = read.error().detail;
            break;
        }
    }
    ASSERT_FALSE(failedDetail.isEmpty()) << "the damaged pages hold materials";
    EXPECT_TRUE(failedDetail.startsWith(QStringLiteral("数据库文件已损坏"))) << failedDetail.toStdString();
    // Reading what is whole goes on, and so does the connection's own scratch space.
    EXPECT_EQ(dm.db().scalar("SELECT count(*) FROM OperList").valueOr(QVariant()).toInt(), 1);
    EXPECT_TRUE(dm.db().exec("DELETE FROM tempCode").ok());
    EXPECT_TRUE(dm.db().exec("INSERT INTO tempCode (F_code) VALUES ('YL00001')").ok());

    waitForMessage(prompts);
    ASSERT_EQ(prompts.shown.size(), 1);
    const auto &told = prompts.shown.first();
    EXPECT_EQ(told.kind, MsgError);
    EXPECT_TRUE(told.text.contains(QStringLiteral("已损坏"))) << told.text.toStdString();
    EXPECT_TRUE(told.text.contains(QDir::toNativeSeparators(QDir(backups).filePath("dp20240305.back"))))
        << told.text.toStdString();
    EXPECT_FALSE(told.detail.isEmpty()) << "what the check found is in the details";
}

TEST(DamagedFile, a_sound_file_is_checked_without_a_word_and_takes_writes)
{
    ScriptedPrompts prompts;
    TestDb made(Engine::SQLite);
    fillWithMaterials(made.db());
    const QString path = made.target();
    made.close();
    auto opened = Database::open(path);
    ASSERT_TRUE(opened.ok());
    TdmData dm(std::move(*opened));
    dm.StartFileCheck();
    EXPECT_TRUE(dm.db().exec("INSERT INTO t_code (F_type, F_name) VALUES ('unit', '箱')").ok());
    EXPECT_EQ(dm.db().fileState(), Database::FileState::Sound);
    QTest::qWait(50);
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST(DamagedFile, the_message_without_backups_says_where_they_would_be)
{
    ScriptedPrompts prompts;
    TestDb made(Engine::SQLite);
    TdmData dm(made.connectAgain());
    EXPECT_TRUE(dm.DamagedFileMessage().contains(QStringLiteral("没有设置备份文件夹")));
    const QString empty = made.dir().filePath(QStringLiteral("empty"));
    ASSERT_TRUE(QDir().mkpath(empty));
    ASSERT_TRUE(made.db().exec("UPDATE SysInfo SET F_BakPath = ?", {empty}).ok());
    EXPECT_TRUE(dm.DamagedFileMessage().contains(QStringLiteral("没有备份文件")));
    EXPECT_TRUE(TdmData::NewestBackup(empty).isEmpty());
}
