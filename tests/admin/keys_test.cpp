/*
 * Drives admin windows with real key presses through QTest to check the keyboard rules. Enter
 * moves between fields but presses only push buttons, stays a line break inside a memo, and opens
 * the current row of a list. Esc leaves without saving, and the folder chooser scrolls to and
 * focuses the folder it starts at. Each test builds its window on the AdminTest fixture, using its
 * db(), m_prompts and folder(), and shows the window active before sending keys so that focus
 * changes can be observed. The tests are value-parameterised (TEST_P) and registered by the
 * closing TARVIK_ENGINE_TESTS line.
 */
#include "admin/backup/dlgselectpath.h"
#include "admin/backup/frmdataclear.h"
#include "admin/operators/frmlimitgl.h"
#include "admin/operators/frmopergl.h"
#include "admin/operators/operatorstore.h"
#include "admin/options/frmsysinfogl.h"
#include "admin/admintest.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

using namespace tarvik;
using namespace tarvik::admin;
using namespace tarvik::test;

namespace {

class KeysTest : public AdminTest {
protected:
    // Shows the window and makes it the active one. QApplication::focusWidget follows setFocus
    // only in an active window, so every focus assertion below depends on calling this before any
    // key is sent.
    static void showActive(QWidget &w)
    {
        w.show();
        QApplication::setActiveWindow(&w);
    }
};

} // namespace

TEST_P(KeysTest, enter_moves_through_the_fields_and_presses_only_push_buttons)
{
    TfrmSysInfoGl options;
    showActive(options);
    // Turns to the second page so that the custom-column boxes are shown; a hidden widget cannot
    // take the focus.
    options.PageControl1->setCurrentIndex(1);
    QCheckBox *shown = options.customBoxes[1];
    QLineEdit *caption = options.customEdits[1];
    shown->setFocus(Qt::TabFocusReason);
    QTest::keyClick(shown, Qt::Key_Space);
    ASSERT_TRUE(shown->isChecked());
    // Enter on a check box moves on to the next field and leaves the box as it is.
    QTest::keyClick(shown, Qt::Key_Return);
    EXPECT_TRUE(shown->isChecked());
    // The caption edit with the same index as the box is expected to come next in the focus order.
    EXPECT_EQ(QApplication::focusWidget(), caption);
    caption->selectAll();
    QTest::keyClicks(caption, QStringLiteral("Color"));
    QTest::keyClick(caption, Qt::Key_Return);
    EXPECT_EQ(caption->text(), QStringLiteral("Color"));
    // Enter leaves the edit but must not press a button: the dialog is still visible on the next
    // line.
    EXPECT_NE(QApplication::focusWidget(), caption);
    EXPECT_TRUE(options.isVisible());
    // Enter on a push button presses it.
    options.btnClose->setFocus(Qt::TabFocusReason);
    QTest::keyClick(options.btnClose, Qt::Key_Return);
    EXPECT_FALSE(options.isVisible());
    EXPECT_EQ(options.result(), QDialog::Rejected);

    // Inside a memo Enter is a line break; Esc closes the dialog without saving.
    TFrmLimitGl role(TFrmLimitGl::OperatorMode, QString());
    showActive(role);
    role.CheckBox3->setFocus(Qt::TabFocusReason);
    // Key_Enter (the keypad key) is expected to behave like Return.
    QTest::keyClick(role.CheckBox3, Qt::Key_Enter);
    EXPECT_TRUE(role.CheckBox3->isChecked()) << "a new operator's right stays ticked";
    EXPECT_NE(QApplication::focusWidget(), role.CheckBox3);
    role.Mem1->setFocus();
    QTest::keyClicks(role.Mem1, QStringLiteral("a"));
    QTest::keyClick(role.Mem1, Qt::Key_Return);
    QTest::keyClicks(role.Mem1, QStringLiteral("b"));
    EXPECT_EQ(role.Mem1->toPlainText(), QStringLiteral("a\nb"));
    QTest::keyClick(role.Mem1, Qt::Key_Escape);
    EXPECT_FALSE(role.isVisible());
    // Only the operator row the fixture starts with remains, so Esc saved nothing.
    EXPECT_EQ(scalarOf(db(), "SELECT count(*) FROM OperList").toInt(), 1);

    TFrmDataClear clearing;
    showActive(clearing);
    clearing.box(QStringLiteral("CheckBox1"))->setFocus(Qt::TabFocusReason);
    QTest::keyClick(clearing.box(QStringLiteral("CheckBox1")), Qt::Key_Space);
    // Sends Enter to whatever holds the focus after Space, which is still CheckBox1.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(clearing.box(QStringLiteral("CheckBox1"))->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), clearing.box(QStringLiteral("CheckBox2")));
    // No prompt shown means Enter neither pressed a button nor started a clearing.
    EXPECT_TRUE(m_prompts.shown.isEmpty()) << "nothing was cleared";
}

TEST_P(KeysTest, enter_on_a_row_of_the_operator_window_opens_it)
{
    // A false F_Flag makes the role an enabled one, so the role list gets a row.
    ASSERT_TRUE(db().exec("INSERT INTO PartList (F_Code, F_Name, F_Flag) VALUES ('01', '仓库', ?)", {false}).ok());
    TFrmOperGl window;
    showActive(window);
    window.lvOperList->setFocus();
    // The only operator row is the fixture's "000", so Enter tries to edit it and gets the no-edit
    // message.
    window.lvOperList->setCurrentItem(window.lvOperList->topLevelItem(0));
    QTest::keyClick(window.lvOperList, Qt::Key_Return);
    EXPECT_EQ(m_prompts.texts(), QStringList{kMsgSuperNoEdit});

    window.PageControl1->setCurrentIndex(1);
    window.lvPartList->setFocus();
    window.lvPartList->setCurrentItem(window.lvPartList->topLevelItem(0));
    QString opened;
    // Records the role code the opened dialog shows, then rejects it so that nothing is saved.
    m_prompts.answerDialog([&opened](QDialog &d) {
        opened = static_cast<TFrmLimitGl &>(d).edtPartCode->text();
        return QDialog::Rejected;
    });
    QTest::keyClick(window.lvPartList, Qt::Key_Enter);
    EXPECT_EQ(opened, QStringLiteral("01"));
    EXPECT_TRUE(window.isVisible());
    // An empty unexpected list shows that no unplanned prompt or dialog came up.
    EXPECT_TRUE(m_prompts.unexpected.isEmpty()) << m_prompts.unexpected.join('\n').toStdString();
}

TEST_P(KeysTest, the_folder_chooser_shows_the_folder_it_starts_at)
{
    // Deep below many sibling folders, so that it is out of sight unless the list scrolls to it.
    QDir base(folder());
    // Creates sixty siblings named a00 to a59 (for example, i = 5 gives "a05"). Since "z" sorts
    // after all of them, the target lies below the first screenful.
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(base.mkpath(QStringLiteral("a%1").arg(i, 2, 10, QLatin1Char('0'))));
    const QString wanted = base.filePath(QStringLiteral("z/备份"));
    ASSERT_TRUE(base.mkpath(wanted));

    TDlgSelectPath dlg(wanted);
    showActive(dlg);
    QTreeView *tree = dlg.DirectoryListBox1;
    auto *model = static_cast<QFileSystemModel *>(tree->model());
    // True only when the current index is the wanted folder and its whole rectangle lies inside
    // the viewport.
    auto inSight = [&] {
        const QModelIndex current = tree->currentIndex();
        return current.isValid() && QDir::cleanPath(model->filePath(current)) == QDir::cleanPath(wanted)
            && tree->viewport()->rect().contains(tree->visualRect(current));
    };
    QElapsedTimer clock;
    clock.start();
    // QFileSystemModel fills its rows in the background, so the check is polled every 50 ms for up
    // to 10 s instead of asserted once.
    while (!inSight() && clock.elapsed() < 10000)
        QTest::qWait(50);
    EXPECT_TRUE(inSight());
    // currentFolder may give native separators, so it is converted before being compared.
    EXPECT_EQ(QDir::fromNativeSeparators(dlg.currentFolder()), wanted);
    EXPECT_EQ(QApplication::focusWidget(), tree) << "the arrow keys walk the folders";
}

TARVIK_ENGINE_TESTS(KeysTest);
