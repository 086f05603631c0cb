/*
 * Drives DateEdit with simulated key presses inside a small form and checks how a date typed over
 * a selected part is read, taken or refused. Each case calls reset to restore 2026-02-10 and a
 * selection, then types with QTest. If isTyping is still true afterwards, the case ends the typing
 * with Enter. ScriptedPrompts records the messages the widget would show, so tests read refusal
 * warnings from it rather than from a dialog. The last test repeats the typing through
 * CheckedDateEdit, whose tick follows an accepted date.
 */
#include "data/widgets/checkeddateedit.h"
#include "data/widgets/dateedit.h"
#include "support/scriptedprompts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tarvik;
using tarvik::test::ScriptedPrompts;

namespace {

// A form with boxes around the date field, so the focus has somewhere to go; it logs the
// keys that reach it (Enter moves on in the program's forms).
class Form : public QWidget {
public:
    // Keys that the date field passed on to the form rather than using itself.
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *e) override { keys << e->key(); }
};

class DateEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The boxes before and after the date field give Tab and focus moves somewhere to go.
        auto *layout = new QVBoxLayout(&m_form);
        m_before = new QLineEdit(&m_form);
        m_edit = new DateEdit(QDate(2026, 2, 10), &m_form);
        m_after = new QLineEdit(&m_form);
        layout->addWidget(m_before);
        layout->addWidget(m_edit);
        layout->addWidget(m_after);
        m_form.show();
        // Activating the window and waiting until it is exposed lets the simulated keys reach the
        // focused date field.
        QApplication::setActiveWindow(&m_form);
        m_edit->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_form));
    }

    // Puts the date back and selects what the user would have selected.
    enum Selection { Whole, YearPart, MonthPart, DayPart };
    void reset(Selection selection)
    {
        m_edit->setDate(QDate(2026, 2, 10));
        m_edit->setFocus();
        // Lets the focus change arrive before the selection is set.
        QApplication::processEvents();
        // Whole selects the entire text of the inner line edit; the other choices select one
        // section of the date.
        if (selection == Whole)
            m_edit->findChild<QLineEdit *>()->selectAll();
        else
            m_edit->setSelectedSection(selection == YearPart    ? QDateTimeEdit::YearSection
                                       : selection == MonthPart ? QDateTimeEdit::MonthSection
                                                                : QDateTimeEdit::DaySection);
        // Clears messages from earlier cases so each case counts only its own.
        m_prompts.clear();
    }
    // The text on screen, which can differ from date() while typing, as with 2026-02-3.
    QString shownText() const { return m_edit->findChild<QLineEdit *>()->text(); }

    // Declared before the form, so it is destroyed after the widgets that may use it.
    ScriptedPrompts m_prompts;
    Form m_form;
    QLineEdit *m_before = nullptr;
    DateEdit *m_edit = nullptr;
    QLineEdit *m_after = nullptr;
};

TEST_F(DateEditTest, a_whole_date_typed_over_the_selection_is_taken)
{
    const struct {
        Selection selection;
        const char *typed;
        QDate date;
    } cases[] = {
        {Whole, "2026-03-15", QDate(2026, 3, 15)},
        {Whole, "20260315", QDate(2026, 3, 15)},
        {Whole, "2026/3/15", QDate(2026, 3, 15)},
        {Whole, "1999.12.1", QDate(1999, 12, 1)}, // the day is taken when the typing ends (Enter below)
        {YearPart, "2024-02-29", QDate(2024, 2, 29)},
        {YearPart, "3-15", QDate(2026, 3, 15)},   // month and day of the date's year
        {MonthPart, "315", QDate(2026, 3, 15)},   // a month of 3 has no second digit
        {MonthPart, "12-5", QDate(2026, 12, 5)},
        {DayPart, "28", QDate(2026, 2, 28)},
        {DayPart, "5", QDate(2026, 2, 5)},        // ends with Enter below
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        reset(c.selection);
        QSignalSpy changed(m_edit, &QDateEdit::dateChanged);
        QTest::keyClicks(m_edit, QString::fromLatin1(c.typed));
        // Typing that could still go on, such as a one-digit day, is ended with Enter, and the
        // Return key must also reach the form.
        if (m_edit->isTyping()) {
            m_form.keys.clear();
            QTest::keyClick(m_edit, Qt::Key_Return);
            EXPECT_EQ(m_form.keys, QList<int>({Qt::Key_Return})) << "Enter goes on to the form";
        }
        EXPECT_EQ(m_edit->date(), c.date);
        EXPECT_EQ(shownText(), c.date.toString(QStringLiteral("yyyy-MM-dd")));
        EXPECT_FALSE(m_edit->isTyping());
        // An accepted date emits dateChanged exactly once.
        EXPECT_EQ(changed.count(), 1);
        EXPECT_TRUE(m_prompts.shown.isEmpty()) << m_prompts.texts().join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(DateEditTest, an_impossible_date_is_refused_with_a_message_and_the_field_keeps_its_date)
{
    const struct {
        Selection selection;
        const char *typed;
        const char *named; // the date the message names
    } cases[] = {
        {DayPart, "30", "2026-02-30"},
        {YearPart, "02-30", "2026-02-30"},
        {Whole, "2025-02-29", "2025-02-29"},
        {Whole, "2026-4-31", "2026-4-31"},
        {MonthPart, "13", "2026-13"},
        {MonthPart, "00", "2026-00"},
        {Whole, "26-", "2026-26"},     // read as month and day
        {DayPart, "0", "2026-02-0"},  // ends with Enter
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        reset(c.selection);
        QSignalSpy changed(m_edit, &QDateEdit::dateChanged);
        QTest::keyClicks(m_edit, QString::fromLatin1(c.typed));
        if (m_edit->isTyping())
            QTest::keyClick(m_edit, Qt::Key_Return);
        EXPECT_EQ(m_edit->date(), QDate(2026, 2, 10));
        EXPECT_EQ(shownText(), QStringLiteral("2026-02-10"));
        EXPECT_EQ(changed.count(), 0);
        ASSERT_EQ(m_prompts.shown.size(), 1);
        // The warning quotes the date as the user typed it, such as 2026-4-31, not a normalised
        // form.
        EXPECT_TRUE(m_prompts.shown[0].text.contains(QStringLiteral("“%1”").arg(QString::fromLatin1(c.named))))
            << m_prompts.shown[0].text.toStdString();
        EXPECT_EQ(m_prompts.shown[0].kind, MsgWarning);
        // After a refusal, the focus stays in the date field.
        EXPECT_EQ(QApplication::focusWidget(), m_edit);
    }

    // Out of the field's range.
    reset(Whole);
    // A real date that lies before the field's range; the message names the range.
    QTest::keyClicks(m_edit, QStringLiteral("1899-12-31"));
    EXPECT_EQ(m_edit->date(), QDate(2026, 2, 10));
    ASSERT_EQ(m_prompts.shown.size(), 1);
    EXPECT_TRUE(m_prompts.shown[0].text.contains(QStringLiteral("1900-01-01 至 3001-12-31")));
}

TEST_F(DateEditTest, leaving_the_field_ends_the_typing)
{
    // A good part-typed date is taken.
    reset(DayPart);
    QTest::keyClicks(m_edit, QStringLiteral("3"));
    EXPECT_TRUE(m_edit->isTyping());
    EXPECT_EQ(shownText(), QStringLiteral("2026-02-3"));
    // Moving the focus away takes the part-typed day, giving 2026-02-03 without a message.
    m_after->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(m_edit->date(), QDate(2026, 2, 3));
    EXPECT_TRUE(m_prompts.shown.isEmpty());

    // A bad one is refused and the focus comes back to the date.
    reset(MonthPart);
    QTest::keyClicks(m_edit, QStringLiteral("0"));
    QTest::keyClick(m_edit, Qt::Key_Tab);
    // Processing events lets the refusal pull the focus back before it is checked.
    QApplication::processEvents();
    EXPECT_EQ(m_edit->date(), QDate(2026, 2, 10));
    ASSERT_EQ(m_prompts.shown.size(), 1);
    EXPECT_TRUE(m_prompts.shown[0].text.contains(QStringLiteral("“2026-0”")));
    EXPECT_EQ(QApplication::focusWidget(), m_edit);

    // Switching to another window says nothing: a bad date is dropped, a good one taken.
    reset(DayPart);
    QTest::keyClicks(m_edit, QStringLiteral("3"));
    // Imitates a switch to another window with a focus-out of that reason; the test expects no
    // message.
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(m_edit, &away);
    EXPECT_EQ(m_edit->date(), QDate(2026, 2, 3));
    EXPECT_TRUE(m_prompts.shown.isEmpty());
}

TEST_F(DateEditTest, backspace_takes_back_one_character_and_esc_drops_the_typing)
{
    reset(Whole);
    QTest::keyClicks(m_edit, QStringLiteral("2026-03-1"));
    EXPECT_EQ(shownText(), QStringLiteral("2026-03-1"));
    QTest::keyClick(m_edit, Qt::Key_Backspace);
    QTest::keyClick(m_edit, Qt::Key_Backspace);
    // Two backspaces remove the 1 and the dash; the third removes the 3, leaving 2026-0, so typing
    // 4-20 gives month 04 and day 20.
    EXPECT_EQ(shownText(), QStringLiteral("2026-03"));
    QTest::keyClick(m_edit, Qt::Key_Backspace);
    QTest::keyClicks(m_edit, QStringLiteral("4-20"));
    EXPECT_EQ(m_edit->date(), QDate(2026, 4, 20));

    reset(Whole);
    QTest::keyClicks(m_edit, QStringLiteral("2025-1"));
    // Escape drops the typing and shows the stored date again.
    QTest::keyClick(m_edit, Qt::Key_Escape);
    EXPECT_FALSE(m_edit->isTyping());
    EXPECT_EQ(shownText(), QStringLiteral("2026-02-10"));
    EXPECT_EQ(m_edit->date(), QDate(2026, 2, 10));

    // The arrow keys still step the selected part.
    reset(DayPart);
    // With the day selected, Up steps 10 to 11 instead of starting typing.
    QTest::keyClick(m_edit, Qt::Key_Up);
    EXPECT_EQ(m_edit->date(), QDate(2026, 2, 11));
    EXPECT_TRUE(m_prompts.shown.isEmpty());
}

TEST(CheckedDateEditTyping, a_typed_date_ticks_the_picker_and_a_refused_one_does_not)
{
    ScriptedPrompts prompts;
    QWidget form;
    auto *edit = new CheckedDateEdit(QDate(2026, 2, 10), false, &form);
    form.show();
    QApplication::setActiveWindow(&form);
    edit->setFocus();
    edit->dateEdit()->setSelectedSection(QDateTimeEdit::DaySection);
    // Day 31 does not exist in February, so the date is refused with one warning and the box stays
    // unticked.
    QTest::keyClicks(edit->dateEdit(), QStringLiteral("31"));
    EXPECT_FALSE(edit->isChecked());
    EXPECT_EQ(prompts.shown.size(), 1);
    edit->dateEdit()->setSelectedSection(QDateTimeEdit::YearSection);
    // A whole date typed over the year is accepted and ticks the box.
    QTest::keyClicks(edit->dateEdit(), QStringLiteral("2026-03-31"));
    EXPECT_TRUE(edit->isChecked());
    EXPECT_EQ(edit->checkedDate(), QDate(2026, 3, 31));
}

} // namespace
