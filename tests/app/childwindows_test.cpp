/*
 * Opens every registered screen of the command catalogue from the main window and checks that its
 * MDI frame leaves both the frame list and the "窗体" window menu, whichever of four ways it is
 * closed. SetUp registers the screens, shows and activates the main window, then closes whatever
 * that first show opened, so each test counts frames from zero. pressExit and nameOf serve the
 * closing ways, and a ProbeForm shows that a refused close keeps its frame. ScriptedPrompts
 * records any message box, and the catalogue test expects none.
 */
#include "apptest.h"

#include "app/startup.h"
#include "data/commands.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>

using namespace tarvik;
using namespace tarvik::app;
using namespace tarvik::test;

namespace {

// Every screen of the program as the main window opens it.
class ChildWindowTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // When the engine is skipped the base SetUp has built no main window, so nothing below may
        // run.
        if (IsSkipped())
            return;
        registerLayerScreens();
        main().show();
        // An active main window lets the key clicks of the tests reach the focused child form.
        QApplication::setActiveWindow(&main());
        // The first show opens the desktop; each test starts from an empty frame.
        settle();
        main().closeAllChildren();
        settle();
    }

    // The open frames in the MDI area; their count is how the tests tell which screens are open.
    QList<QMdiSubWindow *> frames() const { return m_main->mdiArea()->subWindowList(); }

    // The entries of the window list of "窗体".
    QStringList windowList()
    {
        // The menu is refreshed before it is read, so its list matches the frames open right now.
        main().updateWindowMenu();
        QStringList listed;
        // Only checkable actions are taken as window entries; any other action of the menu is left
        // out.
        for (QAction *a : main().menuNamed(QStringLiteral("vWindows"))->actions())
            if (a->isCheckable())
                listed << a->text();
        return listed;
    }
};

// Presses the form's own "退出", a tool button or a tool bar action.
bool pressExit(QWidget *form)
{
    // A button must be visible within the form and an action only enabled; buttons are tried
    // first, and false means no 退出 was found, which fails the ExitButton case.
    for (QAbstractButton *b : form->findChildren<QAbstractButton *>())
        if (b->text() == QStringLiteral("退出") && b->isVisibleTo(form)) {
            b->click();
            return true;
        }
    for (QAction *a : form->findChildren<QAction *>())
        if (a->text() == QStringLiteral("退出") && a->isEnabled()) {
            a->trigger();
            return true;
        }
    return false;
}

enum class Way { ExitButton, Escape, FrameCloseButton, CloseFromCode };

const char *nameOf(Way way)
{
    switch (way) {
    case Way::ExitButton: return "退出";
    case Way::Escape: return "Esc";
    case Way::FrameCloseButton: return "frame close button";
    case Way::CloseFromCode: return "close()";
    }
    // Reached only for a value outside the four enumerators, so every path returns a string.
    return "";
}

TEST_P(ChildWindowTest, every_screen_closes_its_frame_whichever_way_it_is_closed)
{
    QList<int> childScreens;
    for (const CommandInfo &c : commandCatalogue()) {
        // Catalogue commands with no registered screen are passed over.
        if (!ScreenRegistry::has(c.code))
            continue;
        main().openCommand(c.code);
        settle();
        if (frames().isEmpty()) {
            // A modal dialog (the category and code-list windows): nothing stays behind.
            m_prompts.clear();
            continue;
        }
        // Only commands that open a frame are recorded, for the check against the expected codes
        // at the end.
        childScreens << c.code;
        ASSERT_EQ(frames().size(), 1) << c.code;
        // The first opening is closed before the loop, so each way starts from an empty frame
        // list.
        frames().first()->close();
        settle();

        for (Way way : {Way::ExitButton, Way::Escape, Way::FrameCloseButton, Way::CloseFromCode}) {
            SCOPED_TRACE(QStringLiteral("%1 %2 by %3").arg(c.code).arg(c.caption, QString::fromUtf8(nameOf(way))).toStdString());
            main().openCommand(c.code);
            settle();
            ASSERT_EQ(frames().size(), 1) << "opening the command again makes one window";
            QMdiSubWindow *frame = frames().first();
            QWidget *form = frame->widget();
            ASSERT_NE(form, nullptr);
            // One frame must give exactly one list entry, so the empty list after the close proves
            // the entry left with its frame.
            EXPECT_EQ(windowList().size(), 1);
            switch (way) {
            case Way::ExitButton:
                ASSERT_TRUE(pressExit(form));
                break;
            case Way::Escape: {
                // Key events go to the focused widget, so Esc is sent there when the form has one.
                QWidget *target = form->focusWidget() ? form->focusWidget() : form;
                QTest::keyClick(target, Qt::Key_Escape);
                break;
            }
            case Way::FrameCloseButton:
                frame->close(); // what the frame's close button does
                break;
            case Way::CloseFromCode:
                form->close();
                break;
            }
            settle();
            EXPECT_TRUE(frames().isEmpty());
            EXPECT_TRUE(windowList().isEmpty()) << windowList().join(QLatin1Char(',')).toStdString();
        }
    }
    // The list, material, bill and query screens are among them.
    for (int code : {201, 202, 206, 207, 303, 304, 402, 404, 406, 412, 501, 502, 503, 505, 508, 509})
        EXPECT_TRUE(childScreens.contains(code)) << code;
    // No screen, opened or closed any way, may have raised a message box during the whole run.
    EXPECT_TRUE(m_prompts.shown.isEmpty()) << m_prompts.texts().join(QLatin1Char('\n')).toStdString();
}

TEST_P(ChildWindowTest, a_form_that_keeps_unsaved_work_keeps_its_frame)
{
    // refuseClose makes the probe's closeEvent ignore the event, so close() returns false and the
    // frame, its widget and its visibility must all stay.
    ShowChildForm<ProbeForm>()->refuseClose = true;
    ProbeForm *form = findChildForm<ProbeForm>();
    EXPECT_FALSE(form->close());
    settle();
    ASSERT_EQ(frames().size(), 1);
    EXPECT_EQ(frames().first()->widget(), form);
    EXPECT_TRUE(form->isVisible());

    // Once allowed, the same close takes the frame away and no ProbeForm can be found any more.
    form->refuseClose = false;
    EXPECT_TRUE(form->close());
    settle();
    EXPECT_TRUE(frames().isEmpty());
    EXPECT_EQ(findChildForm<ProbeForm>(), nullptr);
}

TARVIK_ENGINE_TESTS(ChildWindowTest);

} // namespace
