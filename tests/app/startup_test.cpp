/*
 * Tests start-up from an empty program folder: how the database is chosen and opened from the
 * config's data-source entry or the default data/Korvel.db, the file dialog when that fails, the
 * login and the main window. Each test gets its own temporary program folder and a cleared screen
 * registry. The ScriptedPrompts member answers file dialogs and the login dialog from queued
 * answers and records every message, so the checks read what would have been shown. A successful
 * start() leaves a visible main window and dmData set; a failed one leaves neither. TearDown
 * removes any network file-system probe a test installed and resets the program folder.
 */
#include "apptest.h"

#include "app/startup.h"
#include "data/seed.h"
#include "data/session.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using namespace tarvik;
using namespace tarvik::app;
using tarvik::test::ScriptedPrompts;
using tarvik::test::typeLogin;

namespace {

// Returns empty for a missing or unreadable file, the same as for a zero-length one; the refusal
// test compares these bytes to show a file was left unchanged.
QByteArray bytesOf(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        // The config and the default database resolve below this folder, so each test starts with
        // no config file.
        setProgramFolder(m_folder.path());
        ScreenRegistry::clear();
    }
    void TearDown() override
    {
        // The probe setter is static, so a test's stub must be removed or it would reach the next
        // test.
        Database::setNetworkFsProbe(nullptr);
        setProgramFolder({});
    }
    QString path(const QString &name) const { return QDir(m_folder.path()).filePath(name); }
    // A Tarvik database at the given place below the program folder.
    QString makeDatabase(const QString &name)
    {
        // Parent folders are made first so that names with sub-folders, such as 工厂 数据/账套.db with
        // its space, can be created.
        QDir().mkpath(QFileInfo(path(name)).absolutePath());
        auto db = createDatabase(path(name));
        // EXPECT rather than ASSERT, so the path is still returned after a failed creation.
        EXPECT_TRUE(db.ok()) << db.error().detail.toStdString();
        return path(name);
    }
    void writeDs(const QString &value) { ASSERT_TRUE(config().writeString(kSectionConfig, kKeyDataSource, value)); }

    QTemporaryDir m_folder;
    ScriptedPrompts m_prompts;
};

TEST_F(StartupTest, without_config_ini_the_default_database_opens_and_only_the_login_writes_the_file)
{
    const QString def = makeDatabase(QStringLiteral("data/Korvel.db"));
    // Answers the login dialog with operator 000 and an empty second field.
    m_prompts.answerDialog(typeLogin({{QStringLiteral("000"), QString()}}));
    {
        Startup s;
        ASSERT_TRUE(s.start());
        ASSERT_NE(s.mainWindow(), nullptr);
        // Canonical paths are compared, because the target may name the same file in a different
        // form.
        EXPECT_EQ(QFileInfo(s.dataModule()->databaseTarget()).canonicalFilePath(), QFileInfo(def).canonicalFilePath());
        EXPECT_EQ(dmData, s.dataModule());
        EXPECT_TRUE(s.mainWindow()->isVisible());
        // Splash texts are recorded in order; the login line alternates between three and five
        // dots, twice each here.
        EXPECT_EQ(s.splashTexts(),
                  QStringList({QStringLiteral("系统正在启动，请稍候 ....."), QStringLiteral("正在连接数据库 ....."),
                               QStringLiteral("连接成功，正在登录 ..."), QStringLiteral("连接成功，正在登录 ....."),
                               QStringLiteral("连接成功，正在登录 ..."), QStringLiteral("连接成功，正在登录 .....")}));
        EXPECT_EQ(loginContext().OperCode, QStringLiteral("000"));
        // Closes without the exit question, so no message is recorded on the way out.
        s.mainWindow()->closeWithoutAsking();
    }
    // Destroying Startup at the end of the block clears the global dmData.
    EXPECT_EQ(dmData, nullptr);
    EXPECT_TRUE(m_prompts.fileDialogs.isEmpty());
    EXPECT_TRUE(m_prompts.shown.isEmpty());
    EXPECT_TRUE(m_prompts.unexpected.isEmpty()) << m_prompts.unexpected.join(QLatin1Char('\n')).toStdString();
    // Opening the default database writes no data-source key; only the login writes to the config,
    // storing the operator code.
    EXPECT_FALSE(config().hasKey(kSectionConfig, kKeyDataSource));
    EXPECT_EQ(config().readString(kSectionConfig, kKeyCurOperCode), QStringLiteral("000"));
}

TEST_F(StartupTest, connection_without_config_ini_writes_nothing)
{
    makeDatabase(QStringLiteral("data/Korvel.db"));
    Startup s;
    EXPECT_NE(s.connectDatabase(), nullptr);
    // Connecting alone creates no config file.
    EXPECT_FALSE(QFile::exists(config().fileName()));
}

TEST_F(StartupTest, blank_ds_means_the_default_database)
{
    const QString def = makeDatabase(QStringLiteral("data/Korvel.db"));
    // A whitespace-only data source counts as unset and leads to the default database without a
    // dialog.
    writeDs(QStringLiteral("   "));
    Startup s;
    auto db = s.connectDatabase();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(QFileInfo(db->spec().path).canonicalFilePath(), QFileInfo(def).canonicalFilePath());
    EXPECT_TRUE(m_prompts.fileDialogs.isEmpty());
}

TEST_F(StartupTest, a_missing_database_asks_for_the_file_and_remembers_a_good_choice)
{
    const QString good = makeDatabase(QStringLiteral("工厂 数据/账套.db"));
    writeDs(path(QStringLiteral("gone.db")));
    // The first answer is another missing file, so the dialog repeats; the second is the good
    // database, which is then stored as the data source.
    m_prompts.answerFile(path(QStringLiteral("also-missing.db")));
    m_prompts.answerFile(good);
    m_prompts.answerDialog(typeLogin({{QStringLiteral("000"), QString()}}));
    {
        Startup s;
        ASSERT_TRUE(s.start());
        EXPECT_EQ(s.dataModule()->databaseTarget(), good);
        s.mainWindow()->closeWithoutAsking();
    }
    // Asked until the choice opened; no message on the way.
    EXPECT_EQ(m_prompts.fileDialogs.size(), 2);
    EXPECT_TRUE(m_prompts.shown.isEmpty());
    EXPECT_EQ(config().readString(kSectionConfig, kKeyDataSource), good);

    // The next start opens the chosen file at once.
    m_prompts.fileDialogs.clear();
    m_prompts.answerDialog(typeLogin({{QStringLiteral("000"), QString()}}));
    Startup next;
    ASSERT_TRUE(next.start());
    EXPECT_EQ(next.dataModule()->databaseTarget(), good);
    EXPECT_TRUE(m_prompts.fileDialogs.isEmpty());
    next.mainWindow()->closeWithoutAsking();
}

TEST_F(StartupTest, cancelling_the_file_dialog_ends_without_main_window_or_login)
{
    writeDs(path(QStringLiteral("gone.db")));
    m_prompts.answerFile(QString());
    Startup s;
    EXPECT_FALSE(s.start());
    EXPECT_EQ(s.mainWindow(), nullptr);
    EXPECT_EQ(s.dataModule(), nullptr);
    EXPECT_EQ(dmData, nullptr);
    EXPECT_EQ(m_prompts.fileDialogs.size(), 1);
    EXPECT_TRUE(m_prompts.shown.isEmpty());
    // Every queued answer was used, and nothing was asked that had no answer queued.
    EXPECT_TRUE(m_prompts.allAnswersUsed());
    EXPECT_TRUE(m_prompts.unexpected.isEmpty()) << m_prompts.unexpected.join(QLatin1Char('\n')).toStdString();
    // A cancel leaves the broken data-source entry as it was.
    EXPECT_EQ(config().readString(kSectionConfig, kKeyDataSource), path(QStringLiteral("gone.db")));
}

TEST_F(StartupTest, files_that_are_not_our_database_are_refused_unchanged)
{
    const QString real = makeDatabase(QStringLiteral("data/Korvel.db"));
    const QByteArray realBytes = bytesOf(real);

    // An SQLite file of another program.
    const QString foreign = path(QStringLiteral("other.sqlite"));
    {
        // Builds a valid SQLite file that belongs to no Tarvik schema, on its own named
        // connection, and closes and removes that connection before the cases read its bytes.
        QSqlDatabase f = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        f.setDatabaseName(foreign);
        ASSERT_TRUE(f.open());
        QSqlQuery q(f);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)")));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO notes (body) VALUES ('keep me')")));
        f.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("foreign"));

    // Five refusals: text garbage, the real database short by 1000 bytes, cut to half, an empty
    // file, and the other program's SQLite file.
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"garbage.db", QByteArray("这不是数据库 not a database at all\n").repeated(200)},
        {"truncated.db", realBytes.left(realBytes.size() - 1000)},
        {"half-pages.db", realBytes.left(realBytes.size() / 2)},
        {"empty.db", QByteArray()},
        {"other.sqlite", bytesOf(foreign)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name));
        // other.sqlite already exists from above and is not rewritten.
        if (!QFile::exists(file)) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }
        writeDs(file);
        m_prompts.fileDialogs.clear();
        // Each refusal leads to one file dialog, cancelled here so start() fails.
        m_prompts.answerFile(QString());
        Startup s;
        EXPECT_FALSE(s.start());
        EXPECT_EQ(m_prompts.fileDialogs.size(), 1);
        // A refused file keeps its bytes, and no SQLite -wal or -journal file appears beside it,
        // so checking the file must not write to it.
        EXPECT_EQ(bytesOf(file), c.bytes);
        EXPECT_FALSE(QFile::exists(file + QStringLiteral("-wal")));
        EXPECT_FALSE(QFile::exists(file + QStringLiteral("-journal")));
    }
    EXPECT_TRUE(m_prompts.shown.isEmpty());
}

TEST_F(StartupTest, a_database_on_a_network_file_system_is_warned_about_once)
{
    const QString def = makeDatabase(QStringLiteral("data/Korvel.db"));
    QStringList probed;
    // The stub reports every path as network storage and records each path it is asked about.
    Database::setNetworkFsProbe([&](const QString &p) {
        probed << p;
        return true;
    });
    m_prompts.answerDialog(typeLogin({{QStringLiteral("000"), QString()}}));
    Startup s;
    ASSERT_TRUE(s.start());
    // Exactly one warning, naming network file systems and PostgreSQL, and start-up still
    // succeeds.
    ASSERT_EQ(m_prompts.shown.size(), 1);
    EXPECT_EQ(m_prompts.shown[0].kind, MsgWarning);
    EXPECT_TRUE(m_prompts.shown[0].text.contains(QStringLiteral("网络文件系统")));
    EXPECT_TRUE(m_prompts.shown[0].text.contains(QStringLiteral("PostgreSQL")));
    EXPECT_TRUE(probed.contains(s.dataModule()->db().spec().path));
    s.mainWindow()->closeWithoutAsking();
}

TEST_F(StartupTest, a_local_database_gets_no_warning)
{
    makeDatabase(QStringLiteral("data/Korvel.db"));
    Database::setNetworkFsProbe([](const QString &) { return false; });
    Startup s;
    EXPECT_NE(s.connectDatabase(), nullptr);
    EXPECT_TRUE(m_prompts.shown.isEmpty());
}

TEST_F(StartupTest, ds_may_name_a_postgresql_server)
{
    if (test::pgServerUri().isEmpty())
        GTEST_SKIP() << "TARVIK_TEST_PG is not set";
    test::TestDb server(Engine::PostgreSQL);
    // Spaces around the URI are trimmed before it is read as a server target, and no file dialog
    // follows.
    writeDs(QStringLiteral("  ") + server.target() + QStringLiteral("  "));
    Startup s;
    auto db = s.connectDatabase();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->engine(), Engine::PostgreSQL);
    EXPECT_TRUE(m_prompts.fileDialogs.isEmpty());
}

TEST_F(StartupTest, an_unreachable_server_is_explained_before_the_file_dialog_and_ds_is_kept)
{
    // A socket folder that does not exist: the connection fails at once, no server needed.
    const QString uri = QStringLiteral("postgresql://keeper@/tarvik?host=") + path(QStringLiteral("no-server"));
    writeDs(uri);
    m_prompts.answerFile(QString());
    Startup s;
    EXPECT_FALSE(s.start());
    // The server error comes first with a non-empty detail, then the file dialog; after a cancel
    // the URI stays as the data source.
    ASSERT_EQ(m_prompts.shown.size(), 1);
    EXPECT_EQ(m_prompts.shown[0].kind, MsgError);
    EXPECT_TRUE(m_prompts.shown[0].text.startsWith(QStringLiteral("无法连接数据库服务器")));
    EXPECT_FALSE(m_prompts.shown[0].detail.trimmed().isEmpty());
    EXPECT_EQ(m_prompts.fileDialogs.size(), 1);
    EXPECT_EQ(config().readString(kSectionConfig, kKeyDataSource), uri);
}

TEST_F(StartupTest, a_damaged_database_is_told_once_the_splash_is_gone_and_takes_no_writes)
{
    const QString def = makeDatabase(QStringLiteral("data/Korvel.db"));
    {
        auto db = Database::open(def);
        ASSERT_TRUE(db.ok());
        // Rows are added and the connection closed before damageSqlitePages alters the file.
        test::fillWithMaterials(**db);
    }
    test::damageSqlitePages(def);
    m_prompts.answerDialog(typeLogin({{QStringLiteral("000"), QString()}}));
    Startup s;
    ASSERT_TRUE(s.start()) << m_prompts.texts().join('\n').toStdString();
    // The damage message comes after the splash is gone, so the test processes events for up to
    // 250 × 20 ms = 5 s waiting for it.
    for (int i = 0; i < 250 && m_prompts.shown.isEmpty(); ++i)
        QTest::qWait(20);
    ASSERT_EQ(m_prompts.shown.size(), 1);
    EXPECT_EQ(m_prompts.shown[0].kind, MsgError);
    EXPECT_TRUE(m_prompts.shown[0].text.contains(QStringLiteral("已损坏"))) << m_prompts.shown[0].text.toStdString();
    // Writes through the data module are then refused with kMsgDamagedFileNoWrites.
    auto write = dmData->db().exec(QStringLiteral("INSERT INTO t_code (F_type, F_name) VALUES ('unit', '箱')"));
    ASSERT_FALSE(write.ok());
    EXPECT_EQ(write.message(), kMsgDamagedFileNoWrites);
    s.mainWindow()->closeWithoutAsking();
}

TEST_F(StartupTest, a_cancelled_start_up_login_ends_the_program)
{
    makeDatabase(QStringLiteral("data/Korvel.db"));
    // The dialog answer clicks Cancel on the login form and returns the dialog's result.
    m_prompts.answerDialog([](QDialog &d) {
        static_cast<TfrmOperLogin &>(d).btnCancel->click();
        return d.result();
    });
    Startup s;
    EXPECT_FALSE(s.start());
    EXPECT_EQ(s.mainWindow(), nullptr);
    EXPECT_TRUE(m_prompts.shown.isEmpty()); // no exit question on the way out
}

TEST_F(StartupTest, qt_own_dialogs_menus_and_calendars_speak_chinese_and_numbers_keep_their_form)
{
    makeDatabase(QStringLiteral("data/Korvel.db"));
    m_prompts.answerDialog(typeLogin({{QStringLiteral("000"), QString()}}));
    Startup s;
    ASSERT_TRUE(s.start());

    // After start-up the default locale is zh_CN.
    EXPECT_EQ(QLocale().name(), QStringLiteral("zh_CN"));
    // The file dialog, the text boxes' right-click menu, the standard buttons, the calendar.
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("查找范围："));
    QLineEdit box;
    // The caller owns the menu that createStandardContextMenu returns, hence the unique_ptr.
    std::unique_ptr<QMenu> menu(box.createStandardContextMenu());
    QStringList items;
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            items << a->text().section(QLatin1Char('\t'), 0, 0);
    EXPECT_EQ(items, QStringList({QStringLiteral("撤消(&U)"), QStringLiteral("重做(&R)"), QStringLiteral("剪切(&T)"),
                                  QStringLiteral("复制(&C)"), QStringLiteral("粘贴(&P)"), QStringLiteral("删除"),
                                  QStringLiteral("全选")}));
    QDialogButtonBox buttons(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    QCalendarWidget calendar;
    EXPECT_EQ(calendar.locale().monthName(12), QStringLiteral("十二月"));
    EXPECT_EQ(calendar.locale().dayName(1, QLocale::ShortFormat), QStringLiteral("周一"));

    // Numbers as the program reads and shows them: a decimal point, no grouping in typed text.
    EXPECT_EQ(QLocale().decimalPoint(), QStringLiteral("."));
    bool ok = false;
    EXPECT_EQ(QLocale().toDouble(QStringLiteral("1234.5"), &ok), 1234.5);
    EXPECT_TRUE(ok);
    EXPECT_EQ(QString::number(1234.5, 'f', 2), QStringLiteral("1234.50"));
    s.mainWindow()->closeWithoutAsking();
}

} // namespace
