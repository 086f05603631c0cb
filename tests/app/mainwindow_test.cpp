/*
 * Exercises the main window through the shared application fixture: menus built from the command
 * catalogue, the one-time work done on show, backup on show, the exit question, child windows, the
 * remembered window place, compaction, database choice, window arrangement and desktop utilities.
 * Each test drives the window through command actions or named menu items. The scripted prompt
 * responder records messages, file dialogs, started programs and opened URLs instead of showing
 * anything, and the checks read those records. The fixture registers openers for codes 201 and 202
 * that show two probe forms, and points the probe forms' close log at m_closed so tests can see
 * which children closed and in what order. Tests are parameterised by engine, and those whose
 * behaviour does not depend on it skip when isPg() is true.
 */
#include "apptest.h"

#include "data/commands.h"
#include "data/session.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QMenuBar>
#include <QMdiSubWindow>
#include <QStatusBar>

using namespace tarvik;
using namespace tarvik::app;
using namespace tarvik::test;

namespace {

// Records how many child windows were open when each message was shown.
class CountingPrompts : public ScriptedPrompts {
public:
    // One entry per message, taken before the base responder answers it; -1 when there is no child
    // host, so a count of zero stays distinct from having no host at all.
    QList<int> openChildren;
    int message(const QString &text, int kind, const QString &detail) override
    {
        openChildren << (childHost() ? int(childHost()->subWindowList().size()) : -1);
        // The answer still comes from the scripted base, so counting does not change the flow
        // under test.
        return ScriptedPrompts::message(text, kind, detail);
    }
};

class MainWindowTest : public AppTest {
protected:
    void SetUp() override
    {
        // Base setup runs first and may mark the test skipped; the early return keeps the hooks
        // below from being installed in that case.
        AppTest::SetUp();
        if (IsSkipped())
            return;
        // Probe forms append their caption here as they close; TearDown clears the pointer so no
        // later form writes into a destroyed fixture.
        ProbeForm::closeLog = &m_closed;
        // Two distinct forms give two children with different captions: the checks show 201 as
        // 原材料管理 and 202 as 产成品管理.
        ScreenRegistry::setOpener(201, [] { ShowChildForm<ProbeForm>(); });
        ScreenRegistry::setOpener(202, [] { ShowChildForm<OtherProbeForm>(); });
    }
    void TearDown() override
    {
        ProbeForm::closeLog = nullptr;
        AppTest::TearDown();
    }
    QStringList m_closed;
};

// The entries of a menu as object names ("-" for separators, ">name" for sub-menus).
QStringList entriesOf(QMenu *menu)
{
    QStringList out;
    // A sub-menu is recorded as '>' plus its menu's object name, which is how the expectations
    // tell nImport apart from a plain action.
    for (QAction *a : menu->actions()) {
        if (a->isSeparator())
            out << QStringLiteral("-");
        else if (a->menu())
            out << QLatin1Char('>') + a->menu()->objectName();
        else
            out << a->objectName();
    }
    return out;
}

TEST_P(MainWindowTest, menus_follow_the_command_tree)
{
    QStringList tops;
    // A bar entry is named by its menu's object name when it has a menu, otherwise by the action's
    // own name, followed by its text.
    for (QAction *a : main().menuBar()->actions())
        tops << (a->menu() ? a->menu()->objectName() : a->objectName()) + QLatin1Char(' ') + a->text();
    EXPECT_EQ(tops, QStringList({QStringLiteral("mi100 系统管理"), QStringLiteral("mi200 基本资料"),
                                 QStringLiteral("mi300 业务管理"), QStringLiteral("mi500 查询统计"),
                                 QStringLiteral("mi400 报表中心"), QStringLiteral("vWindows 窗体"),
                                 QStringLiteral("nFz 辅助"), QStringLiteral("N41 导航图")}));
    // Separators, sub-menus and names starting with N or v are kept as written; every other code
    // gets the Action prefix, so "101" expects an action named Action101.
    auto actions = [](std::initializer_list<const char *> names) {
        QStringList l;
        for (const char *n : names)
            l << (QByteArray(n) == "-" || n[0] == '>' || n[0] == 'N' || n[0] == 'v' ? QString::fromUtf8(n)
                                                                                     : QStringLiteral("Action") + QString::fromUtf8(n));
        return l;
    };
    EXPECT_EQ(entriesOf(main().menuNamed(QStringLiteral("mi100"))),
              actions({"101", "102", "103", "110", "-", "104", "105", "108", "109", ">nImport", "-", "N43", "N5"}));
    EXPECT_EQ(entriesOf(main().menuNamed(QStringLiteral("nImport"))), actions({"106", "107", "111", "112"}));
    EXPECT_EQ(entriesOf(main().menuNamed(QStringLiteral("mi200"))),
              actions({"201", "202", "206", "207", "203", "204", "-", "205"}));
    EXPECT_EQ(entriesOf(main().menuNamed(QStringLiteral("mi300"))),
              actions({"301", "302", "-", "303", "304", "305", "306", "307", "308", "309", "310"}));
    EXPECT_EQ(entriesOf(main().menuNamed(QStringLiteral("mi500"))),
              actions({"501", "502", "509", "503", "508", "-", "504", "510", "505", "506", "507"}));
    EXPECT_EQ(entriesOf(main().menuNamed(QStringLiteral("mi400"))),
              actions({"401", "402", "403", "404", "405", "406", "411", "412", "-", "407", "408", "409", "410"}));
    EXPECT_EQ(entriesOf(main().menuNamed(QStringLiteral("vWindows"))),
              actions({"vw1", "vw2", "vw3", "-", "vw4", "vw5", "vw6"}));
    EXPECT_EQ(entriesOf(main().menuNamed(QStringLiteral("nFz"))), actions({"N24", "N25", "-", "N8", "N7", "N27"}));
    // Every catalogue command must have an action whose text equals its caption; the code is
    // streamed into the failure message to show which one differs.
    for (const CommandInfo &c : commandCatalogue())
        EXPECT_EQ(main().commandAction(c.code)->text(), c.caption) << c.code;
}

TEST_P(MainWindowTest, showing_sets_caption_panels_options_and_formats_once)
{
    int desktopOpened = 0;
    // Replaces the desktop opener with a counter, so the test can check it runs once across two
    // shows.
    ScreenRegistry::setOpener(kScreenDesktop, [&] { ++desktopOpened; });
    // Values written to the config before show must appear in the options afterwards: PrintRows
    // becomes 8 and the btm flag becomes BarcodeInput.
    ASSERT_TRUE(config().writeInteger(kSectionConfig, kKeyPrintRows, 8));
    ASSERT_TRUE(config().writeBool(QStringLiteral("Config"), QStringLiteral("btm"), true));
    // Decimal counts turn into format strings on show: 3 amount decimals give 0.###, 4 price
    // decimals give ,0.00## and 0 total decimals give ,0.
    systemOptions().AmountDecimals = 3;
    systemOptions().PriceDecimals = 4;
    systemOptions().TotalDecimals = 0;
    // A fixed clock makes panel 3 predictable, with zero-padded fields: 9:05:03 on 5 March shows
    // as 2024-03-05 09:05:03.
    setFixedNow(QDateTime(QDate(2024, 3, 5), QTime(9, 5, 3)));

    main().show();
    EXPECT_EQ(main().windowTitle(), QStringLiteral("Tarvik生产管理软件v2.25(企业版) "));
    EXPECT_EQ(desktopOpened, 1);
    EXPECT_EQ(main().panel(0)->text(), QStringLiteral(" 当前用户"));
    EXPECT_EQ(main().panel(1)->text(), QStringLiteral(" 系统管理员"));
    EXPECT_EQ(main().panel(2)->text(), QStringLiteral(" 当前日期时间"));
    EXPECT_EQ(main().panel(3)->text(), QStringLiteral(" 2024-03-05 09:05:03"));
    EXPECT_TRUE(main().panel(4)->text().startsWith(kAppTitle));
    EXPECT_EQ(systemOptions().PrintRows, 8);
    EXPECT_TRUE(systemOptions().BarcodeInput);
    EXPECT_EQ(systemOptions().BackupPolicy, 0);
    EXPECT_EQ(systemOptions().AmountFormat, QStringLiteral("0.###"));
    EXPECT_EQ(systemOptions().PriceFormat, QStringLiteral(",0.00##"));
    EXPECT_EQ(systemOptions().TotalFormat, QStringLiteral(",0."));
    EXPECT_EQ(main().Timer1->interval(), 1000);
    EXPECT_TRUE(main().Timer1->isActive());

    // Hiding and showing again must not repeat the one-time work: the desktop counter stays at 1
    // and no message is shown.
    main().hide();
    main().show();
    EXPECT_EQ(desktopOpened, 1);
    EXPECT_TRUE(m_prompts.shown.isEmpty());
}

TEST_P(MainWindowTest, backup_on_show_follows_the_policy)
{
    if (isPg())
        GTEST_SKIP() << "the policy does not depend on the engine";
    // Each case pairs a policy and a day with whether a backup file should appear; policy 2 backs
    // up on 2024-01-08 but not on 01-09, policy 3 on 2024-02-01 but not on 01-08, and 7 and -1
    // give no backup.
    const struct {
        int policy;
        QDate day;
        bool backup;
    } cases[] = {
        {0, QDate(2024, 1, 1), false}, {1, QDate(2024, 1, 9), true},  {2, QDate(2024, 1, 8), true},
        {2, QDate(2024, 1, 9), false}, {3, QDate(2024, 2, 1), true},  {3, QDate(2024, 1, 8), false},
        {7, QDate(2024, 1, 1), false}, {-1, QDate(2024, 1, 1), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.policy).arg(c.day.toString(Qt::ISODate)).toStdString());
        // A fresh folder per case, stored as the backup path in SysInfo, so a file left by an
        // earlier case cannot satisfy a later one.
        QTemporaryDir bak;
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE SysInfo SET F_BakPath = ?"), {bak.path()}).ok());
        ASSERT_TRUE(config().writeInteger(kSectionConfig, kKeyBackupPolicy, c.policy));
        setFixedNow(QDateTime(c.day, QTime(8, 0)));
        // Each case builds and shows its own window, so the check made on show uses that case's
        // policy and date.
        TFrmMain window;
        window.show();
        EXPECT_EQ(QFile::exists(TdmData::BackupFileName(bak.path(), c.day)), c.backup);
        // The policy reaches the options as it was written, even 7 and -1, which back nothing up.
        EXPECT_EQ(systemOptions().BackupPolicy, c.policy);
    }
    EXPECT_TRUE(m_prompts.shown.isEmpty());
}

TEST_P(MainWindowTest, cancelling_the_exit_question_keeps_everything_open)
{
    main().show();
    main().commandAction(201)->trigger();
    // Queued answers are used in order by the next prompts; this Cancel answers the exit question.
    m_prompts.answerMessages({MsgCancel});
    // close() reports false because the question was cancelled, and the child opened by command
    // 201 stays open.
    EXPECT_FALSE(main().close());
    EXPECT_TRUE(main().isVisible());
    EXPECT_EQ(main().mdiArea()->subWindowList().size(), 1);
    ASSERT_EQ(m_prompts.shown.size(), 1);
    EXPECT_EQ(m_prompts.shown[0].text, QStringLiteral("真的要退出“Tarvik生产管理软件”软件吗？"));
    EXPECT_EQ(m_prompts.shown[0].kind, MsgQuestion);

    // "退出系统" asks the same; OK closes the child windows and the program.
    m_prompts.answerMessages({MsgOk});
    // The N5 item asks the same question; with OK the child form closes, and is logged in
    // m_closed, before the main window hides.
    main().itemNamed(QStringLiteral("N5"))->trigger();
    EXPECT_FALSE(main().isVisible());
    EXPECT_EQ(m_closed, QStringList({QStringLiteral("原材料管理")}));
}

TEST_P(MainWindowTest, a_child_window_that_keeps_unsaved_work_keeps_the_program_open)
{
    main().show();
    main().commandAction(201)->trigger();
    // refuseClose makes the probe form veto its own close, so even after OK to the exit question
    // the main window stays with its one child.
    findChildForm<ProbeForm>()->refuseClose = true;
    m_prompts.answerMessages({MsgOk});
    EXPECT_FALSE(main().close());
    EXPECT_TRUE(main().isVisible());
    EXPECT_EQ(main().mdiArea()->subWindowList().size(), 1);
}

TEST_P(MainWindowTest, the_same_command_twice_gives_one_window_brought_to_the_front)
{
    main().show();
    main().commandAction(201)->trigger();
    main().commandAction(202)->trigger();
    ASSERT_EQ(main().mdiArea()->subWindowList().size(), 2);
    QMdiSubWindow *first = main().mdiArea()->subWindowList().first();
    // Minimising the first child lets the check show that a second trigger of 201 restores and
    // activates the existing window instead of adding a third.
    first->showMinimized();
    main().commandAction(201)->trigger();
    EXPECT_EQ(main().mdiArea()->subWindowList().size(), 2);
    EXPECT_EQ(main().mdiArea()->activeSubWindow(), first);
    EXPECT_FALSE(first->isMinimized());

    // The window list of "窗体" names them, the active one checked.
    main().updateWindowMenu();
    QStringList listed;
    for (QAction *a : main().menuNamed(QStringLiteral("vWindows"))->actions())
        if (a->isCheckable())
            listed << a->text() + (a->isChecked() ? QStringLiteral(" *") : QString());
    EXPECT_EQ(listed, QStringList({QStringLiteral("&1 原材料管理 *"), QStringLiteral("&2 产成品管理")}));
}

TEST_P(MainWindowTest, the_window_fills_the_screen_at_first_then_opens_where_it_was_left)
{
    if (isPg())
        GTEST_SKIP() << "the place does not depend on the engine";
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // A normal place inside the work area: offset 30,20 and three quarters of its size, so a
    // 1920x1040 area gives 1440x780.
    const QRect left(screen.x() + 30, screen.y() + 20, screen.width() * 3 / 4, screen.height() * 3 / 4);
    {
        TFrmMain w;
        w.show();
        // With no saved place, the first show is maximised and its normal geometry is the whole
        // work area.
        EXPECT_TRUE(w.isMaximized());
        EXPECT_EQ(w.normalGeometry().size(), screen.size()) << "the work area even where maximising is not acted on";
        w.showNormal();
        w.setGeometry(left);
        // OK answers the exit question, so close() succeeds and the place is saved.
        m_prompts.answerMessages({MsgOk});
        EXPECT_TRUE(w.close());
    }
    // The saved normal place is one x,y,width,height string.
    EXPECT_EQ(config().readString(kSectionConfig, QStringLiteral("MainWindow")),
              QStringLiteral("%1,%2,%3,%4").arg(left.x()).arg(left.y()).arg(left.width()).arg(left.height()));
    {
        TFrmMain w;
        w.show();
        EXPECT_FALSE(w.isMaximized());
        EXPECT_EQ(w.geometry(), left);
        // Closing while maximised keeps the stored normal place, so the third window opens
        // maximised and un-maximises back to it.
        w.showMaximized();
        m_prompts.answerMessages({MsgOk});
        EXPECT_TRUE(w.close());
    }
    {
        TFrmMain w;
        w.show();
        EXPECT_TRUE(w.isMaximized());
        EXPECT_EQ(w.normalGeometry(), left) << "un-maximised it goes back to where it was";
    }
    // A place on no screen (another monitor, gone) is not used.
    ASSERT_TRUE(config().writeString(kSectionConfig, QStringLiteral("MainWindow"), QStringLiteral("-9000,-9000,800,600")));
    ASSERT_TRUE(config().writeBool(kSectionConfig, QStringLiteral("MainWindowMax"), false));
    TFrmMain w;
    w.show();
    EXPECT_TRUE(w.isMaximized());
}

TEST_P(MainWindowTest, commands_without_a_screen_say_so)
{
    // Each command shows one info message with kMsgNotAvailable; the responder is cleared per code
    // so the counts stay per command.
    for (int code : {305, 510}) { // screens that later layers register
        m_prompts.clear();
        main().commandAction(code)->trigger();
        ASSERT_EQ(m_prompts.shown.size(), 1);
        EXPECT_EQ(m_prompts.shown[0].text, kMsgNotAvailable);
        EXPECT_EQ(m_prompts.shown[0].kind, MsgInfo);
    }
    m_prompts.clear();
    // Named items N7 and N41 give the same message, and no child window is created by any of these
    // triggers.
    main().itemNamed(QStringLiteral("N7"))->trigger();
    main().itemNamed(QStringLiteral("N41"))->trigger();
    EXPECT_EQ(m_prompts.texts(), QStringList(2, kMsgNotAvailable));
    EXPECT_TRUE(main().mdiArea()->subWindowList().isEmpty());
}

TEST_P(MainWindowTest, compaction_closes_every_child_window_first)
{
    {
    CountingPrompts counting; // replaces the fixture's responder in this block
    main().show();
    main().commandAction(201)->trigger();
    main().commandAction(202)->trigger();
    ASSERT_TRUE(db().exec(QStringLiteral("DELETE FROM cfg_Grid")).ok());
    // Command 108 closes the children from last opened to first and then compacts; openChildren
    // {0} shows the success message came only after both were gone.
    main().commandAction(108)->trigger();
    EXPECT_EQ(m_closed, QStringList({QStringLiteral("产成品管理"), QStringLiteral("原材料管理")})); // last to first
    ASSERT_EQ(counting.shown.size(), 1);
    EXPECT_EQ(counting.shown[0].text, QStringLiteral("压缩数据库成功！"));
    EXPECT_EQ(counting.shown[0].kind, MsgInfo);
    EXPECT_EQ(counting.openChildren, QList<int>({0}));
    // The data module goes on working on the same database.
    EXPECT_EQ(dm().QueryInt(QStringLiteral("SELECT COUNT(*) FROM OperList")), 1);
    }
    // Re-registers the fixture's responder, since the one used inside the block no longer exists.
    setPrompts(&m_prompts);
}

TEST_P(MainWindowTest, compaction_stops_when_a_child_window_stays_open)
{
    main().show();
    main().commandAction(201)->trigger();
    findChildForm<ProbeForm>()->refuseClose = true;
    // A child that refuses to close stops compaction before it runs: there is neither a success
    // nor a failure message, and the child stays.
    main().commandAction(108)->trigger();
    EXPECT_TRUE(m_prompts.shown.isEmpty());
    EXPECT_EQ(main().mdiArea()->subWindowList().size(), 1);
}

TEST_P(MainWindowTest, compaction_failure_is_reported)
{
    if (isPg())
        GTEST_SKIP() << "the refusal inside a transaction is the same on both engines";
    main().show();
    ASSERT_TRUE(dm().db().begin().ok()); // VACUUM cannot run inside a transaction
    main().commandAction(108)->trigger();
    // Rolled back after the command, so the open transaction does not outlive the check.
    dm().db().rollback();
    ASSERT_EQ(m_prompts.shown.size(), 1);
    EXPECT_EQ(m_prompts.shown[0].text, QStringLiteral("压缩数据库失败！"));
    EXPECT_EQ(m_prompts.shown[0].kind, MsgError);
}

TEST_P(MainWindowTest, choosing_a_network_database_writes_ds_and_keeps_the_running_one)
{
    const QString running = dm().databaseTarget();
    // An empty answer cancels the dialog, and no data-source key is written.
    m_prompts.answerFile(QString());
    main().commandAction(109)->trigger();
    EXPECT_FALSE(config().hasKey(kSectionConfig, kKeyDataSource));

    // The chosen path need not exist: the command only records it, and the data module keeps using
    // the running database, as the OperList query confirms.
    const QString chosen = QDir(folder()).filePath(QStringLiteral("共享/Korvel.db"));
    m_prompts.answerFile(chosen);
    main().commandAction(109)->trigger();
    // Both triggers opened a file dialog with the same title.
    EXPECT_EQ(m_prompts.fileDialogs, QStringList(2, QStringLiteral("连接网络数据库")));
    EXPECT_EQ(config().readString(kSectionConfig, kKeyDataSource), chosen);
    EXPECT_EQ(dm().databaseTarget(), running);
    EXPECT_EQ(dm().QueryText(QStringLiteral("SELECT F_Code FROM OperList")), QStringLiteral("000"));
    EXPECT_TRUE(m_prompts.shown.isEmpty());
}

TEST_P(MainWindowTest, window_commands_arrange_and_close_the_children)
{
    main().show();
    main().commandAction(201)->trigger();
    main().commandAction(202)->trigger();
    // Geometries are checked in viewport coordinates; creation order makes subs[0] the 201 form.
    const QRect area = main().mdiArea()->viewport()->rect();
    const auto subs = main().mdiArea()->subWindowList(QMdiArea::CreationOrder);

    main().itemNamed(QStringLiteral("vw2"))->trigger(); // stacked, each as wide as the frame
    // Two children split the height, so a 600-high viewport puts the second at top 300 and runs it
    // to the bottom.
    EXPECT_EQ(subs[0]->geometry(), QRect(0, 0, area.width(), area.height() / 2));
    EXPECT_EQ(subs[1]->geometry().top(), area.height() / 2);
    EXPECT_EQ(subs[1]->geometry().bottom(), area.bottom());

    main().itemNamed(QStringLiteral("vw3"))->trigger(); // side by side, each as high as the frame
    EXPECT_EQ(subs[0]->geometry(), QRect(0, 0, area.width() / 2, area.height()));
    EXPECT_EQ(subs[1]->geometry().right(), area.right());

    main().mdiArea()->setActiveSubWindow(subs[0]);
    // vw4 moves activation from the first child to the next one.
    main().itemNamed(QStringLiteral("vw4"))->trigger();
    EXPECT_EQ(main().mdiArea()->activeSubWindow(), subs[1]);
    // vw5 closes only the active child, the 202 form. It is reopened so that vw6 can close both,
    // which logs the later-opened one first.
    main().itemNamed(QStringLiteral("vw5"))->trigger();
    EXPECT_EQ(m_closed, QStringList({QStringLiteral("产成品管理")}));
    main().commandAction(202)->trigger();
    main().itemNamed(QStringLiteral("vw6"))->trigger();
    EXPECT_EQ(m_closed, QStringList({QStringLiteral("产成品管理"), QStringLiteral("产成品管理"),
                                     QStringLiteral("原材料管理")}));
    EXPECT_TRUE(main().mdiArea()->subWindowList().isEmpty());
}

TEST_P(MainWindowTest, utilities_start_what_the_desktop_has_or_say_what_is_missing)
{
    // With program starts failing, N24 tries more than one program and then shows one message
    // naming 计算器.
    m_prompts.programsStart = false;
    main().itemNamed(QStringLiteral("N24"))->trigger();
    ASSERT_EQ(m_prompts.shown.size(), 1);
    EXPECT_TRUE(m_prompts.shown[0].text.contains(QStringLiteral("计算器")));
    EXPECT_GT(m_prompts.startedPrograms.size(), 1); // several programs were tried

    m_prompts.clear();
    m_prompts.startedPrograms.clear();
    m_prompts.programsStart = true;
    // When starts succeed, N25 stops at the first program and shows nothing.
    main().itemNamed(QStringLiteral("N25"))->trigger();
    EXPECT_EQ(m_prompts.startedPrograms.size(), 1);
    EXPECT_TRUE(m_prompts.shown.isEmpty());

    // Help: a clear message while help.html is missing, the file itself once it is there.
    main().itemNamed(QStringLiteral("N8"))->trigger();
    ASSERT_EQ(m_prompts.shown.size(), 1);
    EXPECT_TRUE(m_prompts.shown[0].text.contains(QStringLiteral("help.html")));
    EXPECT_TRUE(m_prompts.openedUrls.isEmpty());
    // An empty help.html in the program folder is enough for N8 to open it as a local file URL.
    // N27 opens kVendorSite, and the message count stays at the earlier one.
    QFile help(QDir(folder()).filePath(QStringLiteral("help.html")));
    ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    help.close();
    main().itemNamed(QStringLiteral("N8"))->trigger();
    main().itemNamed(QStringLiteral("N27"))->trigger();
    EXPECT_EQ(m_prompts.openedUrls, QList<QUrl>({QUrl::fromLocalFile(help.fileName()), QUrl(kVendorSite)}));
    EXPECT_EQ(m_prompts.shown.size(), 1);
}

// TEST_P tests run only once instantiated; this macro does that for the fixture, whose parameter
// is an Engine, as GetParam below shows.
TARVIK_ENGINE_TESTS(MainWindowTest);

} // namespace

// Not a check: saves the main window and the login dialog as pictures for a person to look at
// (TARVIK_LOOK_DIR=folder).
TEST_P(MainWindowTest, pictures_for_review)
{
    const QString dir = qEnvironmentVariable("TARVIK_LOOK_DIR");
    // Pictures are saved only when the folder variable is set, and only in the SQLite run, so they
    // are written once.
    if (dir.isEmpty() || GetParam() != Engine::SQLite)
        GTEST_SKIP() << "TARVIK_LOOK_DIR is not set";
    main().resize(1024, 700);
    main().show();
    ShowChildForm<ProbeForm>();
    // Events are processed before each grab so that layout and painting have happened.
    QApplication::processEvents();
    main().grab().save(QDir(dir).filePath(QStringLiteral("main.png")));
    // The menu is popped up so it paints, then grabbed, then hidden so it does not stay open for
    // the login grab.
    main().menuNamed(QStringLiteral("mi300"))->popup(main().mapToGlobal(QPoint(120, 30)));
    QApplication::processEvents();
    main().menuNamed(QStringLiteral("mi300"))->grab().save(QDir(dir).filePath(QStringLiteral("menu300.png")));
    main().menuNamed(QStringLiteral("mi300"))->hide();
    TfrmOperLogin login(false, &main());
    login.show();
    QApplication::processEvents();
    login.grab().save(QDir(dir).filePath(QStringLiteral("login.png")));
}
