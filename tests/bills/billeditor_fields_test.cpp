// The bill editor's header fields as typed: dates, drop-down lists, the text boxes' own keys.
#include "billeditorfixture.h"

#include "support/scriptedprompts.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace tarvik;
using namespace tarvik::bills;
using namespace tarvik::test;

namespace {

class BillFieldsTest : public BillEditorFixture {};

// Selects the whole text of a date field and types over it, as a store keeper does.
void typeDate(QDateEdit *field, const QString &text)
{
    field->setFocus();
    QApplication::processEvents();
    field->findChild<QLineEdit *>()->selectAll();
    QTest::keyClicks(field, text);
    QApplication::processEvents();
}

} // namespace

TEST_P(BillFieldsTest, dates_are_typed_whole_and_an_impossible_one_is_refused)
{
    ScriptedPrompts prompts;
    const QString earlier = storeBill(1, {{"G1", 2}}, QDate(2024, 2, 20));
    auto e = openEditor<TfrmInGoodDeptGL>();

    // The day list follows a date typed over the whole field.
    auto *day = e->findChild<QDateEdit *>("dtpXzDate");
    ASSERT_NE(day, nullptr);
    typeDate(day, QStringLiteral("2024-02-20"));
    EXPECT_EQ(day->date(), QDate(2024, 2, 20));
    EXPECT_EQ(e->findChild<QLineEdit *>("edtCode")->text(), earlier);
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.texts().join(QLatin1Char('\n')).toStdString();

    e->tbNewClick();
    ASSERT_TRUE(e->inEntry());
    auto *made = e->findChild<QDateEdit *>("dtpMakeDate");
    ASSERT_NE(made, nullptr);
    typeDate(made, QStringLiteral("2024-02-30"));
    EXPECT_EQ(made->date(), QDate(2024, 3, 4)) << "the field keeps its date";
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_TRUE(prompts.shown[0].text.contains(QStringLiteral("“2024-02-30”")));
    EXPECT_EQ(QApplication::focusWidget(), made);
    typeDate(made, QStringLiteral("2024-03-01"));
    EXPECT_EQ(made->date(), QDate(2024, 3, 1));
    EXPECT_EQ(prompts.shown.size(), 1);
}

TEST_P(BillFieldsTest, the_first_down_arrow_in_an_empty_list_gives_its_first_entry)
{
    ScriptedPrompts prompts;
    for (const char *name : {"冲压车间", "装配车间", "仓库"})
        ASSERT_TRUE(db().exec("INSERT INTO t_code (F_type, F_name) VALUES ('depot', ?)", {QString::fromUtf8(name)}).ok());
    auto e = openEditor<TfrmInGoodDeptGL>();
    e->tbNewClick();
    ASSERT_TRUE(e->inEntry());
    auto *depot = e->findChild<QComboBox *>("cbbDepot");
    ASSERT_NE(depot, nullptr);
    depot->setFocus(); // entering the box fills it
    QApplication::processEvents();
    ASSERT_EQ(depot->count(), 3);
    EXPECT_EQ(depot->currentText(), QString());
    QTest::keyClick(depot, Qt::Key_Down);
    EXPECT_EQ(depot->currentText(), QStringLiteral("冲压车间"));
    QTest::keyClick(depot, Qt::Key_Down);
    EXPECT_EQ(depot->currentText(), QStringLiteral("装配车间"));
}

TEST_P(BillFieldsTest, ctrl_a_is_new_while_browsing_and_selects_a_text_box_s_text_while_typing)
{
    ScriptedPrompts prompts;
    const QString earlier = storeBill(1, {{"G1", 2}}, QDate(2024, 2, 20));
    auto e = openEditor<TfrmInGoodDeptGL>();
    auto *day = e->findChild<QDateEdit *>("dtpXzDate");
    day->setFocus();
    QApplication::processEvents();
    // A whole date typed over the box's selected part, no Ctrl+A needed.
    QTest::keyClicks(day, QStringLiteral("2024-02-20"));
    EXPECT_EQ(day->date(), QDate(2024, 2, 20));
    EXPECT_EQ(e->findChild<QLineEdit *>("edtCode")->text(), earlier);

    // Browsing, Ctrl+A is "新增" wherever the focus stands (after Esc it stands in the date box).
    day->setFocus();
    QApplication::processEvents();
    QTest::keyClick(day, Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(e->inEntry());

    // Typing a bill, a text box keeps the key: it selects the box's text.
    auto *oldCode = e->findChild<QLineEdit *>("edtOldCode");
    ASSERT_NE(oldCode, nullptr);
    oldCode->setFocus();
    QTest::keyClicks(oldCode, QStringLiteral("PO-17"));
    QTest::keyClick(oldCode, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(oldCode->selectedText(), QStringLiteral("PO-17"));
    EXPECT_TRUE(e->inEntry());
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.texts().join(QLatin1Char('\n')).toStdString();

    // Esc from any header field leaves the focus in the editor, so the next Ctrl+A starts a bill again.
    for (const char *field : {"edtOldCode", "cbbDepot", "dtpMakeDate"}) {
        SCOPED_TRACE(field);
        prompts.answerAllMessages(MsgOk);
        if (!e->inEntry())
            e->tbNewClick();
        auto *w = e->findChild<QWidget *>(field);
        ASSERT_NE(w, nullptr);
        w->setFocus();
        QApplication::processEvents();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QApplication::processEvents();
        ASSERT_FALSE(e->inEntry());
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(e->isAncestorOf(focus)) << focus->metaObject()->className();
        QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
        EXPECT_TRUE(e->inEntry());
    }
}

TEST_P(BillFieldsTest, from_the_memo_tab_and_enter_on_the_add_line_button_lead_into_the_blank_line)
{
    ScriptedPrompts prompts;
    auto e = openEditor<TfrmInGoodDeptGL>();
    QTest::keyClick(e->grid()->view(), Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(e->lines().count(), 1) << "a new bill starts with its blank line";
    EXPECT_TRUE(e->findChild<QDateEdit *>("dtpMakeDate")->hasFocus()) << "a new bill starts at its date";
    auto *memo = e->findChild<QPlainTextEdit *>();
    ASSERT_NE(memo, nullptr);
    memo->setFocus();
    QApplication::processEvents();
    QTest::keyClick(memo, Qt::Key_Tab);
    QApplication::processEvents();
    auto *add = e->findChild<QPushButton *>("Button1");
    ASSERT_EQ(QApplication::focusWidget(), add);
    QTest::keyClick(add, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(e->lines().count(), 1) << "the blank line is typed into, not a second one added";
    EXPECT_EQ(QApplication::focusWidget(), e->grid()->view());
    // Keys go where the focus is, as they do on screen (the first one opens the cell's editor).
    for (const char key : {'g', '1'}) {
        QTest::keyClick(QApplication::focusWidget(), key);
        QApplication::processEvents();
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(e->lines().text(0, QStringLiteral("F_GoodCode")), QStringLiteral("G1"));
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.texts().join(QLatin1Char('\n')).toStdString();
}

TARVIK_ENGINE_TESTS(BillFieldsTest);
