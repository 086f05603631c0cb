/*
 * Checks the desktop window TFrmBtnImage that the main window opens on its first show: its tabs
 * and buttons, which follow the commands the logged-in role holds, how it reopens after a close,
 * and the about box reached from the main menu. Each test logs in through the scripted login
 * dialog with loginAs before showMain shows and activates the main window, so the desktop is built
 * for that operator. Frames are counted in the MDI area, while message boxes, dialogs and opened
 * links land in ScriptedPrompts instead of on screen.
 */
#include "apptest.h"

#include "admin/desktop/tfrmaboutinfo.h"
#include "admin/desktop/tfrmbtnimage.h"
#include "admin/import/tfrmexcelimport.h"
#include "app/startup.h"
#include "data/session.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace tarvik;
using namespace tarvik::admin;
using namespace tarvik::app;
using namespace tarvik::test;

namespace {

class DesktopTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // When the engine is skipped there is no main window, so the screens are not registered.
        if (IsSkipped())
            return;
        registerLayerScreens();
    }
    void loginAs(const QString &code)
    {
        // One attempt with an empty password, which works for 000 and for the operators these
        // tests add without a password; relogin is true, so a failed attempt does not end the
        // program.
        m_prompts.answerDialog(typeLogin({{code, QString()}}));
        ASSERT_TRUE(ShowLoginDialog(true, &main()));
    }
    void showMain()
    {
        // The first show is what opens the desktop, so the tests log in before calling this.
        main().show();
        QApplication::setActiveWindow(&main());
        settle();
    }
    QList<QMdiSubWindow *> frames() const { return m_main->mdiArea()->subWindowList(); }
    // Hidden tabs stay in the tab widget, so each index is checked for visibility instead of
    // relying on the count.
    static QStringList visibleTabs(TFrmBtnImage *desktop)
    {
        QStringList tabs;
        for (int i = 0; i < desktop->pageControl()->count(); ++i)
            if (desktop->pageControl()->isTabVisible(i))
                tabs << desktop->pageControl()->tabText(i);
        return tabs;
    }
};

TEST_P(DesktopTest, the_first_show_opens_the_desktop_on_its_first_tab_and_the_navigation_item_brings_it_back)
{
    loginAs(QStringLiteral("000"));
    showMain();
    // The desktop is the single frame the first show opened.
    TFrmBtnImage *desktop = findChildForm<TFrmBtnImage>();
    ASSERT_NE(desktop, nullptr);
    EXPECT_EQ(desktop->windowTitle(), QStringLiteral("桌面"));
    ASSERT_EQ(frames().size(), 1);
    // The super user 000 sees all five tabs, in this order.
    EXPECT_EQ(visibleTabs(desktop), QStringList({QStringLiteral("业务管理"), QStringLiteral("查询统计"),
                                                 QStringLiteral("报表中心"), QStringLiteral("基本资料"),
                                                 QStringLiteral("系统管理")}));
    EXPECT_EQ(desktop->pageControl()->currentIndex(), 0);

    // Closed whichever way, "导航图" opens it again on its first tab; a second "导航图" brings the open one.
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        // Moving to tab 3 before the close lets the later check show that the reopened desktop
        // starts on tab 0 and keeps nothing of the old one.
        desktop->pageControl()->setCurrentIndex(3);
        // Way 0 closes the frame, way 1 presses Esc on the desktop, way 2 closes the form from
        // code.
        if (way == 0)
            frames().first()->close();
        else if (way == 1)
            QTest::keyClick(desktop, Qt::Key_Escape);
        else
            desktop->close();
        settle();
        EXPECT_TRUE(frames().isEmpty());
        // Triggered twice: one frame afterwards shows that the second trigger brought forward the
        // window the first one opened.
        main().itemNamed(QStringLiteral("N41"))->trigger();
        main().itemNamed(QStringLiteral("N41"))->trigger();
        settle();
        ASSERT_EQ(frames().size(), 1);
        // The pointer is looked up again and not reused from before the close.
        desktop = findChildForm<TFrmBtnImage>();
        ASSERT_NE(desktop, nullptr);
        EXPECT_EQ(desktop->pageControl()->currentIndex(), 0);
    }
    EXPECT_TRUE(m_prompts.shown.isEmpty()) << m_prompts.texts().join(QLatin1Char('\n')).toStdString();
}

TEST_P(DesktopTest, tabs_follow_the_menus_and_buttons_their_commands_a_missing_right_does_nothing)
{
    // Role 03 gets no record rights and an empty password, so loginAs can log in as 301.
    addOperator(db(), QStringLiteral("301"), QStringLiteral("仓管"), QString(), QStringLiteral("03"));
    // Only commands 303, 506 and 201 are granted; the expected tabs and buttons below all follow
    // from these three.
    grant(db(), QStringLiteral("03"), {QStringLiteral("303"), QStringLiteral("506"), QStringLiteral("201")});
    loginAs(QStringLiteral("301"));
    showMain();
    TFrmBtnImage *desktop = findChildForm<TFrmBtnImage>();
    ASSERT_NE(desktop, nullptr);
    // No report permission: no "报表中心"; the query tab follows "查询统计", shown for 506.
    EXPECT_EQ(visibleTabs(desktop), QStringList({QStringLiteral("业务管理"), QStringLiteral("查询统计"),
                                                 QStringLiteral("基本资料")}));

    // Buttons bound to a command show it, or disappear with it.
    EXPECT_TRUE(desktop->button(QStringLiteral("yw501"))->isHidden());
    // Buttons with no grant of their own command are hidden, those bound to a granted one stay.
    EXPECT_FALSE(desktop->button(QStringLiteral("BitBtn13"))->isHidden());
    EXPECT_EQ(desktop->button(QStringLiteral("BitBtn13"))->text(), QStringLiteral("当前原材料库存"));
    EXPECT_FALSE(desktop->button(QStringLiteral("SpeedButton9"))->isHidden());
    EXPECT_TRUE(desktop->button(QStringLiteral("SpeedButton9"))->text().isEmpty()) << "a picture without text";
    EXPECT_FALSE(desktop->button(QStringLiteral("bb201"))->isHidden());
    EXPECT_TRUE(desktop->button(QStringLiteral("bb202"))->isHidden());
    // Buttons with a handler keep their caption and stay.
    EXPECT_FALSE(desktop->button(QStringLiteral("sb304"))->isHidden());
    EXPECT_EQ(desktop->button(QStringLiteral("sb304"))->text(), QStringLiteral("原材料出库"));

    // A handler whose command the role lacks does nothing and says nothing.
    desktop->button(QStringLiteral("sb304"))->click();
    desktop->button(QStringLiteral("sb202"))->click();
    settle();
    EXPECT_EQ(frames().size(), 1);
    EXPECT_TRUE(m_prompts.shown.isEmpty()) << m_prompts.texts().join(QLatin1Char('\n')).toStdString();
    // One it holds runs its command.
    desktop->button(QStringLiteral("sb303"))->click();
    settle();
    // The desktop and the new 303 screen make two frames.
    ASSERT_EQ(frames().size(), 2);
    EXPECT_EQ(frames().last()->widget()->windowTitle(), QStringLiteral("原材料入库管理"));

    // A re-login changes the menus, not the tabs of the open desktop; its next showing follows them.
    loginAs(QStringLiteral("000"));
    // The open desktop keeps the three tabs of the earlier operator.
    EXPECT_EQ(visibleTabs(desktop).size(), 3);
    EXPECT_FALSE(desktop->button(QStringLiteral("yw501"))->isHidden()) << "bound buttons follow their commands";
    // Only a fresh desktop, shown after every frame is closed, is built with the five tabs of 000.
    main().closeAllChildren();
    settle();
    main().showDesktop();
    settle();
    EXPECT_EQ(visibleTabs(findChildForm<TFrmBtnImage>()).size(), 5);
}

TEST_P(DesktopTest, a_role_holding_an_import_runs_it_from_the_system_tab)
{
    addOperator(db(), QStringLiteral("302"), QStringLiteral("录入员"), QString(), QStringLiteral("05"));
    // Role 05 holds only command 106, so only the system tab is shown.
    grant(db(), QStringLiteral("05"), {QStringLiteral("106")});
    loginAs(QStringLiteral("302"));
    showMain();
    TFrmBtnImage *desktop = findChildForm<TFrmBtnImage>();
    ASSERT_NE(desktop, nullptr);
    EXPECT_EQ(visibleTabs(desktop), QStringList{QStringLiteral("系统管理")});
    int kind = 0;
    // The answer records which import kind the dialog was opened with and rejects it, so nothing
    // is imported.
    m_prompts.answerDialog([&kind](QDialog &d) {
        kind = static_cast<TfrmExcelImport &>(d).kind().kind;
        return QDialog::Rejected;
    });
    desktop->button(QStringLiteral("sb106"))->click();
    // Had sb107 opened a dialog, it would show in unexpected, since the one queued answer is used
    // by the sb106 dialog.
    desktop->button(QStringLiteral("sb107"))->click(); // not held: nothing
    // 1 is the kind sb106 gives the dialog.
    EXPECT_EQ(kind, 1);
    EXPECT_TRUE(m_prompts.allAnswersUsed());
    EXPECT_TRUE(m_prompts.unexpected.isEmpty()) << m_prompts.unexpected.join(QLatin1Char('\n')).toStdString();
}

TEST_P(DesktopTest, the_about_box_shows_the_product_and_opens_its_links)
{
    loginAs(QStringLiteral("000"));
    showMain();
    bool checked = false;
    m_prompts.answerDialog([&](QDialog &d) {
        auto &about = static_cast<TfrmAboutInfo &>(d);
        about.show();
        EXPECT_EQ(about.windowTitle(), QStringLiteral("关于我们"));
        EXPECT_EQ(about.size(), QSize(472, 378));
        EXPECT_EQ(about.Label1->text(), kProductName + kVersion);
        EXPECT_TRUE(about.Label1->font().bold());
        EXPECT_TRUE(about.Label7->font().underline());
        EXPECT_EQ(about.Label7->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_TRUE(about.Memo2->isReadOnly());
        // Clicking the two link labels puts both links into openedUrls instead of opening them.
        QTest::mouseClick(about.Label7, Qt::LeftButton);
        QTest::mouseClick(about.Label8, Qt::LeftButton);
        // Button1 ends the dialog, and its result is handed back as the outcome of the run.
        about.Button1->click();
        checked = true;
        return about.result();
    });
    // N7 opens the about box through the scripted prompts, where the answer above runs its checks.
    main().itemNamed(QStringLiteral("N7"))->trigger();
    ASSERT_TRUE(checked);
    // The site link comes first; the second is a mailto link with a subject in its query.
    ASSERT_EQ(m_prompts.openedUrls.size(), 2);
    EXPECT_EQ(m_prompts.openedUrls[0], QUrl(kVendorSite));
    EXPECT_EQ(m_prompts.openedUrls[1].scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(m_prompts.openedUrls[1].path(), kVendorMail);
    EXPECT_TRUE(m_prompts.openedUrls[1].query().startsWith(QStringLiteral("subject=")));
}

TARVIK_ENGINE_TESTS(DesktopTest);

} // namespace
