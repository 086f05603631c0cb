/*
 * Tests the backup and restore window by pressing its buttons with every prompt answered from a
 * script, then checking the messages shown, the files left behind and the database fingerprint.
 * BackupTest's SetUp stores a backup folder inside the test database's directory in
 * SysInfo.F_BakPath. It also fixes the clock so backup and dated-copy names can be predicted,
 * swaps program ending for a counter and sets the restore wait; TearDown puts both hooks back.
 * Each window is a local that is destroyed when its helper returns. A restore hands the data
 * module a new connection, so tests reach it through live() each time instead of keeping a
 * reference.
 */
#include "admin/backup/databaserestore.h"
#include "admin/backup/dlgselectpath.h"
#include "admin/backup/frmdataback.h"
#include "admin/admintest.h"
#include "data/session.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QUrl>

using namespace tarvik;
using namespace tarvik::admin;
using namespace tarvik::test;

namespace {

// Notes, for every message, whether the program had its database open while it was shown: a
// message box runs the event loop, and nothing may meet it without a database.
class WatchingPrompts : public ScriptedPrompts {
public:
    // One entry per message, in the order shown: true when the data module existed and was
    // connected at that moment.
    QList<bool> open;
    // Records first, then hands over to the base class, so the scripted answers still apply and
    // the message still counts as shown.
    int captionedMessage(const QString &caption, const QString &text, int kind, const QString &detail) override
    {
        open << (dmData && dmData->connected());
        return ScriptedPrompts::captionedMessage(caption, text, kind, detail);
    }
};

// The first message of every restore that gets past the access code, and the question a successful
// restore ends with; the tests compare shown texts against both.
const QString kLoseDataQuestion = QStringLiteral("此操作将使上次备份以来的所有数据丢失，是否继续？");
const QString kRestartQuestion = QStringLiteral("数据恢复成功,重新启动当前程序吗？");

class BackupTest : public AdminTest {
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        // A skipped engine or a failed base setup leaves nothing to prepare further.
        if (IsSkipped() || HasFatalFailure())
            return;
        // A PostgreSQL backup runs pg_dump, so without it on the search path every test here would
        // fail for the tool rather than the code.
        if (isPg() && QStandardPaths::findExecutable(QStringLiteral("pg_dump")).isEmpty())
            GTEST_SKIP() << "pg_dump not installed";
        // The name holds a space, a single quote and non-ASCII text. The folder is not created
        // here, which is why the first backup asks to create it.
        m_backups = testDb().dir().filePath(QStringLiteral("备份 'a'"));
        ASSERT_TRUE(live().exec("UPDATE SysInfo SET F_BakPath = ?", {m_backups}).ok());
        // Every name derived from the date or time depends on this value: the backup file of
        // 2024-05-06 and a dated copy named with 20240506-103000.
        setFixedNow(QDateTime(QDate(2024, 5, 6), QTime(10, 30)));
        // Instead of ending the program, a confirmed restart only counts up m_ended, so the tests
        // can check whether it was asked for.
        TFrmDataBack::setProgramEnder([this] { ++m_ended; });
        // TearDown sets this back to -1 and clears the program ender, so no later test inherits
        // them.
        TFrmDataBack::setRestoreWait(1);
        // A restore of an SQLite file needs every other connection closed: the test's own too.
        if (!isPg())
            testDb().close();
    }
    void TearDown() override
    {
        TFrmDataBack::setProgramEnder({});
        TFrmDataBack::setRestoreWait(-1);
        AdminTest::TearDown();
    }
    // The data module's connection: after a restore it is a new one.
    Database &live() { return dmData->db(); }
    // Depends only on the folder and the day, so two backups on the same day aim at the same file
    // and the second one asks before replacing it.
    QString backupFile() const { return TdmData::BackupFileName(m_backups, QDate(2024, 5, 6)); }

    // 备份 in the window: the compaction question answered `compact`.
    void backUp(std::initializer_list<int> answers)
    {
        TFrmDataBack window;
        // The answers are used in the order the messages appear: {MsgOk, MsgCancel} on a missing
        // folder accepts creating it, then declines the compaction question.
        m_prompts.answerMessages(answers);
        window.BackData->click();
    }
    // 恢复 in the window with the access code, the file and the answers to the questions.
    void restoreFrom(const QString &file, std::initializer_list<int> answers, const QString &code = kRestoreAccessCode)
    {
        TFrmDataBack window;
        // The access-code box gets the code, the file chooser gets the file, and any messages
        // after that take the answers.
        m_prompts.answerText(code);
        m_prompts.answerFile(file);
        m_prompts.answerMessages(answers);
        window.RecoverData->click();
        // Once the click returns, the restore must have put the window back: button enabled again,
        // no longer titled as busy.
        EXPECT_TRUE(window.RecoverData->isEnabled());
        EXPECT_NE(window.windowTitle(), "正在恢复数据....");
    }
    // restoreFrom() with every message watched; the test's own prompts are put back after.
    QList<bool> restoreWatched(const QString &file, std::initializer_list<int> answers)
    {
        // The inner scope destroys the window and the watching prompts before setPrompts restores
        // m_prompts. The shown messages are copied across first, so texts() and shown still work
        // on m_prompts afterwards.
        QList<bool> open;
        {
            WatchingPrompts watching;
            TFrmDataBack window;
            watching.answerText(kRestoreAccessCode);
            watching.answerFile(file);
            watching.answerMessages(answers);
            window.RecoverData->click();
            open = watching.open;
            m_prompts.shown = watching.shown;
        }
        setPrompts(&m_prompts);
        return open;
    }
    QStringList datedCopies()
    {
        // For SQLite the replaced database is kept next to its file; for PostgreSQL the dated copy
        // is searched for in the backup folder.
        const QString folder = isPg() ? m_backups : QFileInfo(testDb().target()).absolutePath();
        return QDir(folder).entryList({QStringLiteral("*恢复前*")}, QDir::Files);
    }

    QString m_backups;
    int m_ended = 0;
};

} // namespace

TEST_P(BackupTest, backup_is_made_checked_and_a_second_one_the_same_day_asks_first)
{
    // The folder is missing: asked, created.
    backUp({MsgOk, MsgCancel});
    EXPECT_EQ(m_prompts.texts(), (QStringList{"当前目录" + m_backups + " 不存在，是否创建！", "是否需要压缩当前数据库！",
                                              "数据备份成功！"}));
    ASSERT_TRUE(QFileInfo::exists(backupFile()));
    // Read as bytes so the second, cancelled backup can be checked against it byte for byte; an
    // empty array if the file can't be opened.
    const QByteArray first = [&] {
        QFile f(backupFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    ASSERT_TRUE(live().exec("INSERT INTO t_code (F_type, F_name) VALUES ('unit', '箱')").ok());
    m_prompts.clear();
    backUp({MsgCancel});
    // Asked before anything else happens; the path is shown with the platform's separators.
    const QString question = "备份文件 \"" + QDir::toNativeSeparators(backupFile()) + "\" 已经存在，\n真的要复盖当前备份吗？";
    EXPECT_EQ(m_prompts.texts(), QStringList{question});
    QFile kept(backupFile());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), first) << "Cancel leaves the day's backup as it was";
    kept.close();

    m_prompts.clear();
    backUp({MsgOk, MsgOk}); // replace, and compact the database
    EXPECT_EQ(m_prompts.texts(), (QStringList{question, "是否需要压缩当前数据库！", "数据备份成功！"}));
    // Only an SQLite backup is a database file that can be opened here. The row added after the
    // first backup proves that the file was really replaced.
    if (!isPg()) {
        auto copy = Database::open(backupFile());
        ASSERT_TRUE(copy.ok());
        EXPECT_EQ(scalarOf(**copy, "SELECT count(*) FROM t_code WHERE F_name = '箱'").toInt(), 1);
    }
    // Nothing with the .part pattern may be left in the folder once a backup has finished.
    EXPECT_TRUE(QDir(m_backups).entryList({"*.part"}).isEmpty());
    EXPECT_TRUE(m_prompts.unexpected.isEmpty()) << m_prompts.unexpected.join('\n').toStdString();
}

TEST_P(BackupTest, settings_are_saved_and_a_refused_folder_stops_the_backup)
{
    TFrmDataBack window;
    EXPECT_EQ(window.edtBackPath->text(), m_backups);
    // An empty folder cannot be made.
    window.edtBackPath->setText("  ");
    m_prompts.answerMessages({MsgOk});
    window.BackData->click();
    EXPECT_EQ(m_prompts.texts(), (QStringList{"当前目录 不存在，是否创建！", "目录 创建失败,请检测路径是否合法!"}));
    // 确定 with a folder that cannot be made (below a file) stores nothing and stays open.
    const QString file = testDb().dir().filePath("a-file");
    // A plain file, so making a folder below it has to fail.
    QFile(file).open(QIODevice::WriteOnly);
    const QString below = file + "/备份";
    window.edtBackPath->setText(below);
    m_prompts.clear();
    m_prompts.answerMessages({MsgOk});
    window.Button1->click();
    EXPECT_EQ(m_prompts.texts(), (QStringList{"当前目录" + below + " 不存在，是否创建！", "目录" + below + "创建失败,请检测路径是否合法!"}));
    // The refused folder keeps the dialog from being accepted and leaves F_BakPath unchanged.
    EXPECT_NE(window.result(), QDialog::Accepted);
    EXPECT_EQ(scalarOf(live(), "SELECT F_BakPath FROM SysInfo").toString(), m_backups);

    m_prompts.clear();
    const QString other = testDb().dir().filePath("其它/备份");
    window.edtBackPath->setText(other);
    // Policy button 2 must end up both in the live system options and in the configuration file.
    window.policies->button(2)->click();
    m_prompts.answerMessages({MsgOk});
    window.Button1->click();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_TRUE(QFileInfo(other).isDir());
    EXPECT_EQ(scalarOf(live(), "SELECT F_BakPath FROM SysInfo").toString(), other);
    EXPECT_EQ(systemOptions().BackupPolicy, 2);
    EXPECT_EQ(config().readInteger(kSectionConfig, kKeyBackupPolicy, 0), 2);
    EXPECT_EQ(m_prompts.texts().last(), "当前软件设置更改成功！");

    // The folder chooser hands back the folder chosen, or the one given when cancelled.
    m_prompts.answerDialog([&](QDialog &d) {
        static_cast<TDlgSelectPath &>(d).setCurrentFolder(m_backups);
        return QDialog::Accepted;
    });
    EXPECT_EQ(TDlgSelectPath::choose(other), m_backups);
    m_prompts.answerDialog([](QDialog &) { return QDialog::Rejected; });
    EXPECT_EQ(TDlgSelectPath::choose(other), other);
}

TEST_P(BackupTest, a_wrong_access_code_touches_nothing)
{
    fillSample(live());
    const QString before = fingerprint(live());
    // A wrong code stops before the file chooser is shown, and nothing is asked afterwards.
    restoreFrom(QString(), {}, "582946");
    EXPECT_EQ(m_prompts.texts(), QStringList{"对不起,恢复密码错误，你没有恢复数据的权限！"});
    EXPECT_TRUE(m_prompts.fileDialogs.isEmpty());
    m_prompts.clear();
    {
        TFrmDataBack window;
        // A cancelled code box shows no message at all.
        m_prompts.answerText(std::nullopt); // the box cancelled
        window.RecoverData->click();
    }
    EXPECT_TRUE(m_prompts.shown.isEmpty());
    EXPECT_EQ(fingerprint(live()), before);
    // No dated copy means nothing was replaced.
    EXPECT_TRUE(datedCopies().isEmpty());
}

TEST_P(BackupTest, restore_puts_back_every_row_and_keeps_the_replaced_database)
{
    fillSample(live());
    // Creates the missing folder, declines compaction.
    backUp({MsgOk, MsgCancel});
    ASSERT_TRUE(QFileInfo::exists(backupFile()));
    const QString backedUp = fingerprint(live());

    // Work after the backup: a bill removed, a partner added, a price changed.
    ASSERT_TRUE(live().exec("DELETE FROM DepotD WHERE F_Code = 'CJD20240506001'").ok());
    ASSERT_TRUE(live().exec("DELETE FROM DepotM WHERE F_Code = 'CJD20240506001'").ok());
    ASSERT_TRUE(live().exec("INSERT INTO t_client (F_operFlag, F_Code, F_Name) VALUES (1, 'K2', '新客户')").ok());
    ASSERT_TRUE(live().exec("UPDATE t_goods SET F_price = 9.75").ok());
    const QString worked = fingerprint(live());
    ASSERT_NE(worked, backedUp);

    m_prompts.clear();
    // Two messages, and the data module had a database at each, even the one shown after the swap.
    EXPECT_EQ(restoreWatched(backupFile(), {MsgOk, MsgCancel}), (QList<bool>{true, true}));
    EXPECT_EQ(m_prompts.texts(), (QStringList{kLoseDataQuestion, kRestartQuestion}));
    // Declining the restart leaves the program running on the restored database.
    EXPECT_EQ(m_ended, 0);
    EXPECT_EQ(fingerprint(live()), backedUp) << "the restored database holds the backup row for row";

    // The database replaced is kept, dated.
    const QStringList copies = datedCopies();
    ASSERT_EQ(copies.size(), 1) << copies.join(',').toStdString();
    EXPECT_TRUE(copies[0].contains("恢复前20240506-103000")) << copies[0].toStdString();
    // shown[1] is the restart question; its detail names the dated copy.
    EXPECT_TRUE(m_prompts.shown[1].detail.contains(copies[0])) << "the restart question says where it went";
    if (!isPg()) {
        // The copy holds the work done after the backup, and no staging file is left beside the
        // database.
        auto kept = Database::open(QFileInfo(testDb().target()).absoluteDir().filePath(copies[0]));
        ASSERT_TRUE(kept.ok()) << kept.error().detail.toStdString();
        EXPECT_EQ(fingerprint(**kept), worked);
        EXPECT_FALSE(QFileInfo::exists(DatabaseRestore::stagingPath(testDb().target())));
    }

    // The program works on: a save lands in the restored database.
    EXPECT_TRUE(dmData->ExecSql("INSERT INTO t_code (F_type, F_name) VALUES ('unit', '件')"));

    // Answered OK the program ends.
    m_prompts.clear();
    // The second restore confirms the restart question, so the program ender runs once.
    restoreFrom(backupFile(), {MsgOk, MsgOk});
    EXPECT_EQ(m_ended, 1);
    EXPECT_EQ(fingerprint(live()), backedUp);
    EXPECT_TRUE(m_prompts.unexpected.isEmpty()) << m_prompts.unexpected.join('\n').toStdString();
}

TEST_P(BackupTest, restore_refuses_what_is_not_a_sound_backup_of_this_program)
{
    fillSample(live());
    backUp({MsgOk, MsgCancel});
    ASSERT_TRUE(live().exec("INSERT INTO t_code (F_type, F_name) VALUES ('unit', '箱')").ok());
    const QString before = fingerprint(live());

    const QString text = testDb().dir().filePath("readme.back");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Neither an SQLite file nor a PostgreSQL archive.
        f.write("这不是数据库。\nnot a database\n");
    }
    const QString truncated = testDb().dir().filePath("truncated.back");
    {
        QFile in(backupFile());
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QFile out(truncated);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // Keeps half the file plus 100 bytes: a 10000-byte backup gives 5100. The start of the
        // file stays intact, so it looks like a backup until it is read further.
        out.write(in.readAll().left(in.size() / 2 + 100));
    }
    // A database of another program: the same engine, other tables.
    const QString foreign = testDb().dir().filePath("other.back");
    QString foreignDb;
    if (!isPg()) {
        // A raw Qt connection under its own name. The handle is emptied before removeDatabase,
        // because Qt warns if a connection is removed while a QSqlDatabase still refers to it.
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "foreign");
        other.setDatabaseName(foreign);
        ASSERT_TRUE(other.open());
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec("CREATE TABLE Customers (id INTEGER PRIMARY KEY, name TEXT)"));
        ASSERT_TRUE(q.exec("INSERT INTO Customers (name) VALUES ('x')"));
        q.finish();
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase("foreign");
    } else {
        // A database of its own on the server, named after this process, dumped in custom format
        // (-Fc) to the file the restore will be offered.
        auto admin = Database::open(pgServerUri(), Database::OpenMode::Create);
        ASSERT_TRUE(admin.ok());
        foreignDb = QStringLiteral("tarvik_foreign_%1").arg(QCoreApplication::applicationPid());
        (void)(*admin)->exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(foreignDb));
        ASSERT_TRUE((*admin)->exec(QStringLiteral("CREATE DATABASE %1").arg(foreignDb)).ok());
        QUrl url(pgServerUri());
        url.setPath("/" + foreignDb);
        auto other = Database::open(url.toString(), Database::OpenMode::Create);
        ASSERT_TRUE(other.ok());
        ASSERT_TRUE((*other)->exec("CREATE TABLE customers (id serial PRIMARY KEY, name text)").ok());
        QProcess dump;
        dump.setProcessEnvironment((*other)->pgToolEnvironment());
        dump.start("pg_dump", {"-Fc", "-f", foreign, "--dbname=" + (*other)->pgConnInfo()});
        ASSERT_TRUE(dump.waitForFinished(60000));
        ASSERT_EQ(dump.exitCode(), 0);
    }

    // Each file gets the same answers and must end with an error message and no restart question,
    // with the open data unchanged.
    for (const QString &file : {text, truncated, foreign}) {
        SCOPED_TRACE(file.toStdString());
        m_prompts.clear();
        restoreFrom(file, {MsgOk, MsgCancel});
        ASSERT_FALSE(m_prompts.shown.isEmpty());
        // Refused when proved, or (a PostgreSQL archive cut short) failed inside its one transaction.
        const auto &last = m_prompts.shown.last();
        EXPECT_EQ(last.kind, MsgError);
        // Any of these texts counts: one of the refusals, or the plain failure message.
        EXPECT_TRUE(last.text.contains("不是本系统的有效备份") || last.text.contains("已损坏") || last.text == "恢复失败！")
            << last.text.toStdString() << "\n" << last.detail.toStdString();
        EXPECT_FALSE(m_prompts.texts().contains(kRestartQuestion));
        EXPECT_EQ(fingerprint(live()), before) << "the open database is unchanged";
    }
    EXPECT_FALSE(QFileInfo::exists(DatabaseRestore::stagingPath(testDb().target())));
    if (!isPg()) {
        EXPECT_TRUE(datedCopies().isEmpty()) << "nothing was replaced";
        // The chosen files are read, never written.
        EXPECT_FALSE(QFileInfo::exists(truncated + "-wal"));
    }
    // WITH (FORCE) drops the database even if a connection to it is still open.
    if (!foreignDb.isEmpty())
        if (auto admin = Database::open(pgServerUri(), Database::OpenMode::Create))
            (void)(*admin)->exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(foreignDb));
}

TEST_P(BackupTest, restore_gives_way_to_another_workstation_and_changes_nothing)
{
    fillSample(live());
    backUp({MsgOk, MsgCancel});
    ASSERT_TRUE(live().exec("INSERT INTO t_code (F_type, F_name) VALUES ('unit', '箱')").ok());
    const QString before = fingerprint(live());

    // A second connection stands for another workstation; it already sees the row added after the
    // backup.
    auto other = testDb().connectAgain();
    ASSERT_TRUE(other);
    ASSERT_EQ(scalarOf(*other, "SELECT count(*) FROM t_code WHERE F_name = '箱'").toInt(), 1);
    // On PostgreSQL the other workstation is in the middle of a save.
    std::unique_ptr<Transaction> pending;
    if (isPg()) {
        pending = std::make_unique<Transaction>(*other);
        ASSERT_TRUE(other->exec("UPDATE t_goods SET F_price = 2").ok());
    }

    m_prompts.clear();
    // Three messages, all with the database open: the question, the in-use warning, then the
    // failure, whose detail begins by saying the original database is unchanged.
    EXPECT_EQ(restoreWatched(backupFile(), {MsgOk, MsgCancel}), (QList<bool>{true, true, true}));
    EXPECT_EQ(m_prompts.texts(), (QStringList{kLoseDataQuestion, kMsgDatabaseInUse, "恢复失败！"}));
    EXPECT_EQ(m_prompts.shown[1].kind, MsgWarning);
    EXPECT_TRUE(m_prompts.shown[2].detail.startsWith("原来的数据库没有改变。"));
    // The pending transaction ends before the checks; both connections then read the data from
    // before the restore, so its price change was not kept.
    pending.reset();
    EXPECT_EQ(fingerprint(live()), before);
    EXPECT_EQ(fingerprint(*other), before);
    EXPECT_TRUE(dmData->ExecSql("INSERT INTO t_code (F_type, F_name) VALUES ('unit', '件')"))
        << "the program goes on with its database";
    if (!isPg()) {
        EXPECT_TRUE(datedCopies().isEmpty());
    }
}

TEST_P(BackupTest, restore_replaces_a_damaged_database)
{
    if (isPg())
        GTEST_SKIP() << "a PostgreSQL server keeps its own files";
    fillWithMaterials(live());
    backUp({MsgOk, MsgCancel});
    const QString backedUp = fingerprint(live());
    const QString path = testDb().target();
    // Closes the data module's connection so the file can be damaged on disk.
    dmData->replaceDatabase(nullptr).reset();
    damageSqlitePages(path);
    auto opened = Database::open(path);
    ASSERT_TRUE(opened.ok()) << "the damage is inside the file: it still opens";
    dmData->replaceDatabase(std::move(opened).value());
    // The no-op callback ignores any report; waitForFileCheck then has to find the damage, or the
    // test has no damaged database to replace.
    dmData->StartFileCheck([](const QString &, const QString &) {});
    ASSERT_EQ(dmData->db().waitForFileCheck(), Database::FileState::Damaged);

    m_prompts.clear();
    restoreFrom(backupFile(), {MsgOk, MsgCancel});
    EXPECT_EQ(m_prompts.texts(), (QStringList{kLoseDataQuestion, kRestartQuestion}));
    // The restored file passes the integrity check and a new file check, and holds the backup's
    // rows.
    EXPECT_EQ(live().integrityCheck().value(), "ok");
    EXPECT_EQ(fingerprint(live()), backedUp);
    EXPECT_EQ(live().waitForFileCheck(), Database::FileState::Sound);
}

TEST_P(BackupTest, postgresql_workstations_go_on_with_the_restored_tables)
{
    if (!isPg())
        GTEST_SKIP() << "an SQLite restore waits until no other workstation has the file open";
    fillSample(live());
    auto other = testDb().connectAgain();
    ASSERT_TRUE(other);
    const QString priceOf = "SELECT F_price FROM t_goods WHERE F_code = ?";
    // The other session runs the same parameterised query before and after the restore, so it must
    // read the restored table through a statement it has already used.
    ASSERT_EQ(scalarOf(*other, priceOf, {"YL1"}).toDouble(), 1.5); // now a prepared statement of that session
    backUp({MsgOk, MsgCancel});
    ASSERT_TRUE(live().exec("UPDATE t_goods SET F_price = 9").ok());
    ASSERT_EQ(scalarOf(*other, priceOf, {"YL1"}).toDouble(), 9.0);

    m_prompts.clear();
    restoreFrom(backupFile(), {MsgOk, MsgCancel});
    ASSERT_EQ(m_prompts.texts(), (QStringList{kLoseDataQuestion, kRestartQuestion}));
    // The other session's connection survives the restore and reads the restored price, 1.5
    // instead of 9.
    EXPECT_EQ(scalarOf(*other, priceOf, {"YL1"}).toDouble(), 1.5) << "the other session reads the restored table";
    // That session's write shows up through the data module's connection, so both use the same
    // database.
    EXPECT_TRUE(other->exec("INSERT INTO t_code (F_type, F_name) VALUES ('unit', '桶')").ok());
    EXPECT_EQ(scalarOf(live(), "SELECT count(*) FROM t_code WHERE F_name = '桶'").toInt(), 1)
        << "and writes into the database everyone uses";
}

TEST_P(BackupTest, missing_postgresql_tools_are_named)
{
    if (!isPg())
        GTEST_SKIP() << "SQLite needs no tools";
    const QByteArray path = qgetenv("PATH");
    const QString empty = testDb().dir().filePath("empty-bin");
    QDir().mkpath(empty);
    // The folder exists beforehand, so the backup asks nothing before it fails, and needs no
    // answers.
    ASSERT_TRUE(QDir().mkpath(m_backups));
    // An empty folder as the whole search path, so neither pg_dump nor pg_restore can be found.
    qputenv("PATH", QFile::encodeName(empty));
    backUp({});
    const QString file = testDb().dir().filePath("x.back");
    QFile(file).open(QIODevice::WriteOnly);
    restoreFrom(file, {});
    // The search path is put back before any assertion, because a failed ASSERT returns at once
    // and would otherwise leave it broken for later tests.
    qputenv("PATH", path);
    // One message for the failed backup, naming pg_dump and postgresql-client, and one for the
    // restore, naming pg_restore.
    ASSERT_EQ(m_prompts.shown.size(), 2);
    EXPECT_EQ(m_prompts.shown[0].text, "数据备份失败！");
    EXPECT_TRUE(m_prompts.shown[0].detail.contains("pg_dump")) << m_prompts.shown[0].detail.toStdString();
    EXPECT_TRUE(m_prompts.shown[0].detail.contains("postgresql-client"));
    EXPECT_EQ(m_prompts.shown[1].text, Database::pgToolMissing("pg_restore"));
}

// Instantiates the parameterised cases; isPg() tells each run which engine it has.
TARVIK_ENGINE_TESTS(BackupTest);
