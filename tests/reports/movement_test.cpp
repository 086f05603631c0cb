// The movement queries in their window: signs and colours, the sub-type list, keys, and the
// double click that opens a bill in its editor only for an operator who may use its command.
#include "reportsfixture.h"

#include "bills/billeditor.h"
#include "data/forms.h"
#include "data/grid/datagrid.h"
#include "data/pagedresult.h"
#include "data/listwindow.h"
#include "reports/screenclasses.h"

#include "data/session.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QTableView>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

using namespace tarvik;
using namespace tarvik::reports;
using namespace tarvik::test;

namespace {

class MovementTest : public ReportsTest {
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        // The base SetUp may skip the test, and a skip in SetUp only returns from SetUp, so this
        // return keeps fillReportsData from running against a database the test will not use.
        if (IsSkipped())
            return;
        fillReportsData(db());
    }
    // Scans every row of the current result in order and returns the first whose F_code equals the
    // code, or -1 when no row has it.
    int rowOf(QueryScreen &s, const QString &code)
    {
        for (int r = 0; r < s.result()->count(); ++r)
            if (s.rowValue(r, "F_code").toString() == code)
                return r;
        return -1;
    }
    // An operator of role "P1" that may use these commands.
    void loginWith(const QList<int> &commands)
    {
        // Starts from a fresh LoginContext so that no operator, role or price right from an
        // earlier login carries over into this one.
        loginContext() = LoginContext{};
        loginContext().OperCode = "101";
        loginContext().PartCode = "P1";
        loginContext().Price = true;
        // Each command number becomes one PartLimit row for role P1, stored as text. An ASSERT
        // failure here ends only this helper, not the calling test.
        for (int c : commands)
            ASSERT_TRUE(db().exec("INSERT INTO PartLimit (F_PartCode, F_LmtCode) VALUES (?, ?)", {"P1", QString::number(c)}).ok());
    }
};

} // namespace

// Sales bills (XSD) and sales returns (XTD) share one query. A return's amount is shown negative,
// so the footer is the signed sum: 10 + (-3) = 7.
TEST_P(MovementTest, sales_count_positive_returns_negative_and_the_footer_nets_them)
{
    TfrmXiaoshouDeptCX s;
    ASSERT_TRUE(s.runQuery());
    EXPECT_EQ(s.rowValue(rowOf(s, "XSD20240315001"), "F_amount").toDouble(), 10.0);
    EXPECT_EQ(s.rowValue(rowOf(s, "XTD20240316001"), "F_amount").toDouble(), -3.0);
    EXPECT_DOUBLE_EQ(s.grid()->footerValue("F_amount"), 7.0);
    EXPECT_DOUBLE_EQ(s.grid()->footerValue("F_totalprice"), 700.0);
    // Banded rows: the second row on RGB 255, 227, 200, the first plain.
    EXPECT_EQ(s.grid()->cellStyle(1, 0).background, QColor(255, 227, 200));
    // An invalid QColor means the row has no background of its own, so only the second row is
    // banded.
    EXPECT_FALSE(s.grid()->cellStyle(0, 0).background.isValid());
}

TEST_P(MovementTest, an_issue_rounded_below_zero_is_red_and_receipts_net_issues)
{
    TfrmGoodDeptCX s;
    ASSERT_TRUE(s.runQuery());
    const int issue25 = rowOf(s, "CCD20240215001"), issue05 = rowOf(s, "CCD20240220001");
    EXPECT_EQ(s.rowValue(issue25, "F_amount").toDouble(), -2.5);
    EXPECT_EQ(s.grid()->cellStyle(issue25, 1).text, QColor(Qt::red)) << "-2.5 is taken as -2";
    EXPECT_FALSE(s.grid()->cellStyle(issue05, 1).text.isValid()) << "-0.5 is taken as 0";
    // The receipt (CJD) row has a positive amount, so it keeps the default text colour.
    EXPECT_FALSE(s.grid()->cellStyle(rowOf(s, "CJD20240105001"), 1).text.isValid());
    // Receipts count positive and issues negative, so the footer is 110 + 5 - 2.5 - 0.5 = 112.
    EXPECT_DOUBLE_EQ(s.grid()->footerValue("F_amount"), 110 + 5 - 2.5 - 0.5);
    // The approval column shows ticks.
    const int check = s.grid()->columnIndex("F_checkFlag");
    // Guards the column() call below, since columnIndex returns a negative index when the field is
    // missing.
    ASSERT_GE(check, 0);
    EXPECT_TRUE(s.grid()->column(check).checkBox);
}

TEST_P(MovementTest, the_sub_type_list_follows_the_direction_and_can_be_cleared)
{
    TfrmGoodDeptCX s;
    s.show();
    auto *types = qobject_cast<QComboBox *>(s.control("cbbCLtype"));
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types->itemText(0), "==全部==");
    // Choice 1 of RadioGroup2 is the receipt direction. The list is read only after the combo is
    // focused and events are processed, so it shows the entries for that direction.
    s.setFilterChoice("RadioGroup2", 1);
    types->setFocus();
    QApplication::processEvents();
    QStringList items;
    for (int i = 0; i < types->count(); ++i)
        items << types->itemText(i);
    EXPECT_EQ(items, QStringList({"==全部==", "采购入库"})) << "the t_code names of kind clrk";
    types->setCurrentIndex(1);
    ASSERT_TRUE(s.runQuery());
    // Both receipt rows have the one sub-type offered, so picking it leaves two rows.
    EXPECT_EQ(s.result()->count(), 2);
    types->setCurrentIndex(0);
    ASSERT_TRUE(s.runQuery());
    EXPECT_EQ(s.result()->count(), 2) << "==全部== clears the sub-type (入库 still chosen)";
    s.setFilterChoice("RadioGroup2", 0);
    ASSERT_TRUE(s.runQuery());
    // Going back to choice 0 of the direction lifts that filter, and all four bills return.
    EXPECT_EQ(s.result()->count(), 4);
}

TEST_P(MovementTest, keys_query_before_the_first_query_and_move_only_when_their_button_may)
{
    // Records any prompt the screen raises; the last check needs none to have appeared.
    ScriptedPrompts p;
    TfrmGoodDeptCX s;
    s.show();
    // Makes the screen the active window so that the simulated key presses reach the focused
    // widget.
    QApplication::setActiveWindow(&s);
    auto *emp = qobject_cast<QComboBox *>(s.control("cbbEmpName"));
    ASSERT_NE(emp, nullptr);
    emp->setFocus();
    QTest::keyClick(emp, Qt::Key_PageUp);
    EXPECT_FALSE(s.hasQueried()) << "前项 is off before a query";
    QTest::keyClick(emp, Qt::Key_Return);
    EXPECT_FALSE(emp->view()->isVisible()) << "Enter does not open the list";
    EXPECT_NE(QApplication::focusWidget(), emp) << "Enter moves to the next control";
    // Ctrl+Q goes to whichever control Enter moved the focus to, not to the combo.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(s.hasQueried()) << "Ctrl+Q before the first query";
    EXPECT_EQ(s.result()->current(), 0);
    s.grid()->view()->setFocus();
    QTest::keyClick(s.grid()->view(), Qt::Key_End);
    // End moves to the last of the four rows (index 3), and the button for the last row is then
    // disabled.
    EXPECT_EQ(s.result()->current(), 3);
    EXPECT_FALSE(s.tbLast->isEnabled());
    QTest::keyClick(s.grid()->view(), Qt::Key_PageUp);
    // Page Up in the grid steps back one row here, from 3 to 2.
    EXPECT_EQ(s.result()->current(), 2);
    QTest::keyClick(s.grid()->view(), Qt::Key_Home);
    EXPECT_EQ(s.result()->current(), 0);
    EXPECT_FALSE(s.tbFirst->isEnabled());
    EXPECT_TRUE(p.shown.isEmpty());
}

TEST_P(MovementTest, a_double_click_opens_the_bill_only_with_the_right_to_its_command)
{
    ScriptedPrompts p;
    // Only commands 502 and 304 are granted to role P1.
    loginWith({502, 304});
    {
        TfrmGoodDeptCX s;
        EXPECT_FALSE(toolButtonShown(s.tbSet)) << "设置 only for 000 or the design right";
        ASSERT_TRUE(s.runQuery());
        // The receipt's command is not granted to this operator, so the double click opens no
        // editor.
        emit s.grid()->doubleClicked(rowOf(s, "CJD20240105001"));
        EXPECT_EQ(findChildForm<bills::TfrmInGoodDeptGL>(), nullptr) << "原材料入库 is hidden from this operator";
        emit s.grid()->doubleClicked(rowOf(s, "CCD20240215001"));
        auto *editor = findChildForm<bills::TfrmOutGoodDeptGL>();
        ASSERT_NE(editor, nullptr) << "原材料出库 may be used";
        EXPECT_EQ(editor->currentNumber(), "CCD20240215001");
        EXPECT_EQ(editor->browseDate(), QDate(2024, 2, 15));
        editor->close();
    }
    // The finished goods queries open the bill in a modal editor of its kind.
    loginAsSuper();
    TfrmProductDeptCX products;
    ASSERT_TRUE(products.runQuery());
    QString shown;
    QDate listed;
    // Runs when the modal editor is shown. It records the number and date the editor was opened
    // on, then accepts so that the dialog's exec returns.
    p.answerDialog([&](QDialog &window) {
        if (auto *editor = window.findChild<bills::BillEditor *>()) {
            shown = editor->currentNumber();
            listed = editor->browseDate();
        }
        return int(QDialog::Accepted);
    });
    emit products.grid()->doubleClicked(0);
    EXPECT_EQ(shown, products.rowValue(0, QStringLiteral("F_code")).toString());
    EXPECT_EQ(listed, toDate(products.rowValue(0, QStringLiteral("F_date"))));
    EXPECT_TRUE(p.texts().isEmpty()) << p.texts().join(' ').toStdString();
    EXPECT_TRUE(p.unexpected.isEmpty()) << p.unexpected.join(' ').toStdString();
    // Runs the pending deferred deletions so that closed windows are destroyed before the test
    // ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TARVIK_ENGINE_TESTS(MovementTest);
