// The bill editor's texts and line entry: stored texts shown and saved back whole, the grid actions and keys.
#include "billeditorfixture.h"

#include "support/scriptedprompts.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QToolButton>

using namespace tarvik;
using namespace tarvik::bills;
using namespace tarvik::test;

namespace {

class BillEntryTest : public BillEditorFixture {
protected:
    // A text far longer than a box takes when typed, with everything SQL or a format string could trip on.
    static QString oddText(const char *field)
    {
        // The two-argument arg puts the field name into %1 and a literal "%1" into %2, so every
        // copy keeps a raw "%1" inside the path that a later arg() call would swallow. Seven
        // copies make the text far longer than any box; the field name makes each column's text
        // distinct, so a text stored in the wrong column fails the comparison.
        return QStringLiteral("%1：仓库“东区”的'单引号'与\"双引号\"，完成 100% 的_率，路径 C:\\数据\\%2\\ 结束；")
            .arg(QString::fromLatin1(field), QStringLiteral("%1"))
            .repeated(7)
            .trimmed();
    }
};

} // namespace

TEST_P(BillEntryTest, long_texts_with_quotes_percent_signs_and_backslashes_are_shown_and_saved_back_whole)
{
    ScriptedPrompts prompts;
    // The order matches shown() below: handler, depot, memo, old code, class type, client,
    // auditor, maker. The two lists are compared element by element.
    const QStringList headerFields = {"F_EmpName", "F_depot", "F_Mem", "F_OldCode", "F_CLtype", "F_client", "F_Auditer",
                                      "F_Maker"};
    // Thirteen line fields; with F_Code and F_Amount they fill the fifteen placeholders of the
    // DepotD insert.
    const QStringList lineFields = {"F_GoodCode", "F_GoodName", "F_Type", "F_Spec", "F_TMcode", "F_Address", "F_Unit",
                                    "F_Mem", "F_ZF1", "F_ZF2", "F_ZF3", "F_ZF4", "F_ZF5"};
    ASSERT_GT(oddText("F_OldCode").size(), 300);

    // Flag 1 runs the receipt editor and -1 the issue editor; the same value goes into both F_Flag
    // and F_OperFlag.
    for (const int flag : {1, -1}) {
        SCOPED_TRACE(flag);
        // Written by another program (an import, an older version), longer than the boxes let anyone type.
        const QString number = bills::BillKind::byFlag(flag).prefix + QStringLiteral("20240304001");
        // Both dates are today, so the bill falls in the list the editor opens on; the assertion
        // on currentNumber below depends on that. The five leading values plus eight header texts
        // fill the thirteen placeholders.
        QVariantList header = {number, flag, flag, today(), today()};
        for (const QString &f : headerFields)
            header << oddText(f.toLatin1().constData());
        ASSERT_TRUE(db().exec("INSERT INTO DepotM (F_Code, F_Flag, F_OperFlag, F_MakeDate, F_date, " + headerFields.join(", ")
                                  + ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                              header)
                        .ok());
        for (int line = 0; line < 2; ++line) {
            // The line index appended to each text keeps the two lines apart, so the stored order
            // read back by F_ID can be checked as "…0" then "…1".
            QVariantList values = {number, 2.0};
            for (const QString &f : lineFields)
                values << oddText(f.toLatin1().constData()) + QString::number(line);
            ASSERT_TRUE(db().exec("INSERT INTO DepotD (F_Code, F_Amount, " + lineFields.join(", ")
                                      + ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                  values)
                            .ok());
        }

        std::unique_ptr<BillEditor> e;
        if (flag == 1)
            e = openEditor<TfrmInGoodDeptGL>();
        else
            e = openEditor<TfrmOutGoodDeptGL>();
        ASSERT_EQ(e->currentNumber(), number);
        auto box = [&](const char *name) { return e->findChild<QLineEdit *>(QString::fromLatin1(name))->text(); };
        auto combo = [&](const char *name) { return e->findChild<QComboBox *>(QString::fromLatin1(name))->currentText(); };
        // The lambdas read the widgets anew on every call, so shown() can be compared again after
        // the editor enters entry.
        auto shown = [&] {
            return QStringList{combo("cbbEmpName"), combo("cbbDepot"),
                               e->findChild<QPlainTextEdit *>("Mem")->toPlainText(), box("edtOldCode"),
                               combo("cbbCLtype"), box("cbeClient"), box("edtAuditer"), box("edtMaker")};
        };
        QStringList expected;
        for (const QString &f : headerFields)
            expected << oddText(f.toLatin1().constData());
        EXPECT_EQ(shown(), expected);
        ASSERT_EQ(e->lines().count(), 2);
        for (int line = 0; line < 2; ++line)
            for (const QString &f : lineFields) {
                const int column = e->grid()->columnIndex(f);
                // columnIndex gives a negative index for an absent field; the ASSERT stops before
                // displayText is asked for that column.
                ASSERT_GE(column, 0) << f.toStdString();
                EXPECT_EQ(e->grid()->displayText(line, column), oddText(f.toLatin1().constData()) + QString::number(line))
                    << f.toStdString();
            }

        // "修改" then "保存" stores the bill as it was; only the maker becomes the operator who saved.
        e->tbEditClick();
        ASSERT_TRUE(e->inEntry());
        EXPECT_EQ(shown(), expected) << "shown whole in entry too";
        e->tbSaveClick();
        ASSERT_FALSE(e->inEntry()) << prompts.texts().join('\n').toStdString();
        for (const QString &f : headerFields) {
            const QString stored = scalarOf(db(), "SELECT " + f + " FROM DepotM WHERE F_Code = ?", {number}).toString();
            // The save overwrites F_Maker with the logged-in operator's name; every other header
            // text must come back exactly as inserted.
            EXPECT_EQ(stored, f == "F_Maker" ? loginContext().OperName : oddText(f.toLatin1().constData()))
                << f.toStdString();
        }
        for (const QString &f : lineFields) {
            // ORDER BY F_ID returns the lines in insertion order, matching the "0", "1" suffixes.
            auto q = db().exec("SELECT " + f + " FROM DepotD WHERE F_Code = ? ORDER BY F_ID", {number});
            ASSERT_TRUE(q.ok());
            QStringList stored;
            while (q->next())
                stored << q->value(0).toString();
            EXPECT_EQ(stored, QStringList({oddText(f.toLatin1().constData()) + "0", oddText(f.toLatin1().constData()) + "1"}))
                << f.toStdString();
        }
    }

    // A caller's texts are not cut either.
    auto e = openEditor<TfrmInGoodDeptGL>();
    ASSERT_TRUE(e->startNewBill());
    e->appendBillLine({{"F_GoodCode", "G1"}, {"F_GoodName", "G1名"}, {"F_Amount", 1.0}});
    // The setters bypass the boxes' typing limit, which is why a text over 300 characters can
    // reach the save this way.
    e->setOldCode(oddText("caller"));
    e->setEmpName(oddText("handler"));
    e->tbSaveClick();
    ASSERT_FALSE(e->inEntry()) << prompts.texts().join('\n').toStdString();
    EXPECT_EQ(scalarOf(db(), "SELECT F_OldCode FROM DepotM WHERE F_Code = ?", {e->currentNumber()}).toString(),
              oddText("caller"));
    EXPECT_EQ(scalarOf(db(), "SELECT F_EmpName FROM DepotM WHERE F_Code = ?", {e->currentNumber()}).toString(),
              oddText("handler"));
    // What is typed keeps the column's limit.
    auto *oldCode = e->findChild<QLineEdit *>("edtOldCode");
    e->tbNewClick();
    // The limit is checked after a new bill starts, when the box is open for typing.
    EXPECT_EQ(oldCode->maxLength(), 50);
}

TEST_P(BillEntryTest, a_scanned_bar_code_drops_a_new_line_whose_code_was_typed_but_never_entered)
{
    ScriptedPrompts prompts;
    auto e = openEditor<TfrmInGoodDeptGL>();
    // Bar-code mode is switched on so the scan box below takes input.
    e->barcodeButton()->setChecked(true);
    QTableView *view = e->grid()->view();
    enum class Leave { Tab, Click };
    for (const Leave leave : {Leave::Tab, Leave::Click}) {
        SCOPED_TRACE(int(leave));
        e->tbNewClick();
        ASSERT_TRUE(e->grid()->focusField("F_GoodCode"));
        typeCell(*e, "G1"); // entered: looked up, on to the quantity
        typeCell(*e, "2");  // a new line
        // Entering the quantity on the first line opens a second, blank line; that is the line G3
        // is typed into.
        ASSERT_EQ(e->lines().count(), 2);

        // The next code is typed, and the cell left without Enter.
        for (QChar c : QStringLiteral("G3"))
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view, c.toLatin1());
        if (leave == Leave::Tab) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        } else {
            const QRect cell = view->visualRect(view->model()->index(1, e->grid()->columnIndex("F_Amount")));
            // Clicking the quantity cell of row 1 leaves the code cell the way a mouse user would;
            // the Tab branch covers the keyboard.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        }
        // Lets the cell editor commit its text to the model before the line is read.
        QApplication::processEvents();
        ASSERT_EQ(e->lines().text(1, "F_GoodCode"), QStringLiteral("G3"));
        // The code was committed without Enter, so no lookup ran and the line has a code but no
        // name.
        EXPECT_TRUE(e->lines().text(1, "F_GoodName").isEmpty()) << "never looked up";

        // 69G2 is G2's bar code in the fixture's master, as the stored F_TMcode in the next tests
        // shows.
        e->barcodeEdit()->setText("69G2");
        QTest::keyClick(e->barcodeEdit(), Qt::Key_Return);
        ASSERT_EQ(e->lines().count(), 2) << "the line being typed gave way to the scanned one";
        EXPECT_EQ(e->lines().text(0, "F_GoodCode"), QStringLiteral("G1"));
        EXPECT_DOUBLE_EQ(e->lines().value(0, "F_Amount").toDouble(), 2);
        EXPECT_EQ(e->lines().text(1, "F_GoodCode"), QStringLiteral("G2"));
        EXPECT_EQ(e->lines().text(1, "F_GoodName"), QStringLiteral("G2名"));

        // A scanned line is never the line being typed: the next scan keeps it.
        e->barcodeEdit()->setText("69G1");
        QTest::keyClick(e->barcodeEdit(), Qt::Key_Return);
        EXPECT_EQ(e->lines().count(), 3);
        e->tbSaveClick();
        ASSERT_FALSE(e->inEntry()) << prompts.texts().join('\n').toStdString();
        EXPECT_EQ(storedLines(e->currentNumber()), 3);
    }
    // Across both passes no message at all was shown: neither the dropped G3 line nor the save
    // asked anything.
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.texts().join('\n').toStdString();
}

TEST_P(BillEntryTest, a_mistyped_code_takes_the_line_s_texts_away_and_the_save_names_the_line)
{
    for (const int flag : {1, -1}) {
        SCOPED_TRACE(flag);
        ScriptedPrompts prompts;
        std::unique_ptr<BillEditor> e;
        if (flag == 1)
            e = openEditor<TfrmInGoodDeptGL>();
        else
            e = openEditor<TfrmOutGoodDeptGL>();
        QTableView *view = e->grid()->view();
        e->tbNewClick();
        ASSERT_TRUE(e->grid()->focusField("F_GoodCode"));
        typeCell(*e, "G1");
        typeCell(*e, "2"); // on to a new line
        ASSERT_EQ(e->lines().text(0, "F_GoodName"), QStringLiteral("G1名"));

        // Back on the first line, its code overtyped with one the master lacks.
        e->grid()->setCurrentRow(0);
        ASSERT_TRUE(e->grid()->focusField("F_GoodCode"));
        typeCell(*e, "L0013");
        // Exactly one prompt: the kind's missing-item message with the typed code substituted.
        EXPECT_EQ(prompts.texts(), QStringList{e->kind().missingItemMessage.arg("L0013")});
        for (const char *f : {"F_GoodName", "F_Spec", "F_Unit", "F_Type", "F_Address", "F_TMcode", "F_ZF1", "F_Price"})
            EXPECT_TRUE(e->lines().text(0, f).isEmpty()) << f << ": G1's texts and price went with its code";
        EXPECT_DOUBLE_EQ(e->lines().value(0, "F_Amount").toDouble(), 2) << "the quantity stays";
        prompts.clear();
        QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(e->inEntry());
        // The line number in the message is 1-based, so row 0 is named "第1行".
        EXPECT_EQ(prompts.texts(), QStringList{"第1行的编码“L0013”不存在，不能保存！请更正编码或删除此行。"});
        // DepotM is empty because the tables are cleared at the end of each pass; without that,
        // the second flag would see the first flag's bill.
        EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM DepotM").toInt(), 0);
        EXPECT_EQ(e->grid()->currentRow(), 0);
        // The refused save puts the cursor back on the offending line's code cell so it can be
        // corrected.
        EXPECT_EQ(currentField(*e), QStringLiteral("F_GoodCode")) << "the cursor on the line named";

        // Overtyped with a known code and left with Tab, never entered: the save looks it up.
        for (QChar c : QStringLiteral("G2"))
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view, c.toLatin1());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(e->lines().text(0, "F_GoodCode"), QStringLiteral("G2"));
        // Left with Tab, the new code is stored on the line but not looked up, so the name is
        // still the one cleared by the failed lookup.
        EXPECT_TRUE(e->lines().text(0, "F_GoodName").isEmpty());
        prompts.clear();
        QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
        ASSERT_FALSE(e->inEntry()) << prompts.texts().join('\n').toStdString();
        auto q = db().exec("SELECT F_GoodCode, F_GoodName, F_Spec, F_Unit, F_TMcode, F_Amount, F_Price FROM DepotD"
                           " WHERE F_Code = ?",
                           {e->currentNumber()});
        ASSERT_TRUE(q.ok());
        ASSERT_TRUE(q->next());
        EXPECT_EQ(q->value(0).toString(), QStringLiteral("G2"));
        EXPECT_EQ(q->value(1).toString(), QStringLiteral("G2名"));
        // Spec, unit and bar code all come from G2's master row, filled in by the lookup the save
        // runs.
        EXPECT_EQ(q->value(2).toString(), QStringLiteral("规格"));
        EXPECT_EQ(q->value(3).toString(), QStringLiteral("千克"));
        EXPECT_EQ(q->value(4).toString(), QStringLiteral("69G2"));
        EXPECT_DOUBLE_EQ(q->value(5).toDouble(), 2);
        EXPECT_DOUBLE_EQ(q->value(6).toDouble(), 4) << "G2's own price (its master price), not G1's";
        EXPECT_FALSE(q->next()) << "the blank line is dropped";
        // Both tables are emptied so the next flag's pass starts with no stored bills, as its
        // count check expects.
        ASSERT_TRUE(db().exec("DELETE FROM DepotM").ok());
        ASSERT_TRUE(db().exec("DELETE FROM DepotD").ok());
    }
}

TEST_P(BillEntryTest, the_amount_is_quantity_times_price_a_zero_quantity_is_refused_and_the_saved_bill_is_shown)
{
    ScriptedPrompts prompts;
    const QDate yesterday = today().addDays(-1);
    // A bill dated yesterday gives the editor something to show on that date, so the save's switch
    // to today's list can be seen.
    const QString older = storeBill(1, {{"G2", 1}}, yesterday);
    auto e = openEditor<TfrmInGoodDeptGL>();
    e->setBrowseDate(yesterday);
    ASSERT_EQ(e->currentNumber(), older);
    QTableView *view = e->grid()->view();
    e->tbNewClick();
    const QString number = e->currentNumber();
    ASSERT_TRUE(e->grid()->focusField("F_GoodCode"));
    typeCell(*e, "G1");
    // A quantity of 120.5 times the price of 72 typed next gives 120 × 72 + 0.5 × 72 = 8640 + 36 =
    // 8676.
    typeCell(*e, "120.5");
    e->grid()->setCurrentRow(0);
    ASSERT_TRUE(e->grid()->focusField("F_Price"));
    typeCell(*e, "72");
    EXPECT_DOUBLE_EQ(e->lines().value(0, "F_TotalPrice").toDouble(), 8676);
    // The amount cell takes no typing: it is quantity × price.
    e->grid()->setCurrentRow(0);
    ASSERT_TRUE(e->grid()->focusField("F_TotalPrice"));
    typeCell(*e, "9999");
    // The typed 9999 is discarded and the product stays 8676.
    EXPECT_DOUBLE_EQ(e->lines().value(0, "F_TotalPrice").toDouble(), 8676);

    // A line with a code and no quantity: Ctrl+S refuses it as Enter does.
    e->grid()->setCurrentRow(1);
    ASSERT_TRUE(e->grid()->focusField("F_GoodCode"));
    // Entering G3 looks it up and moves on to the quantity, which is left empty.
    typeCell(*e, "G3");
    prompts.clear();
    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(prompts.texts(),
              QStringList{"对不起，货品数量不能为零！第2行“G3”的数量为零，请填写数量或删除此行。"});
    EXPECT_TRUE(e->inEntry());
    EXPECT_EQ(storedLines(number), 0);
    // The refused save leaves the cursor in the empty quantity cell, so the next typeCell fills
    // it.
    EXPECT_EQ(currentField(*e), QStringLiteral("F_Amount"));
    typeCell(*e, "3");
    prompts.clear();
    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
    ASSERT_FALSE(e->inEntry()) << prompts.texts().join('\n').toStdString();
    EXPECT_TRUE(prompts.shown.isEmpty());

    // Browsing yesterday, the bill made today is the one shown after the save, in today's list.
    EXPECT_EQ(e->currentNumber(), number);
    // The save switches the browse date from yesterday to the new bill's day, so it is the one
    // shown.
    EXPECT_EQ(e->browseDate(), today());
    EXPECT_EQ(e->lines().count(), 2);
    EXPECT_DOUBLE_EQ(scalarOf(db(), "SELECT F_TotalPrice FROM DepotD WHERE F_Code = ? AND F_GoodCode = 'G1'", {number})
                         .toDouble(),
                     8676);
    // The header total is the sum of the lines: 8676 for G1 plus 3 × 1 for G3 gives 8679.
    EXPECT_DOUBLE_EQ(scalarOf(db(), "SELECT F_TotalPrice FROM DepotM WHERE F_Code = ?", {number}).toDouble(), 8679)
        << "G3: 3 at its master price 1";
}

TEST_P(BillEntryTest, grid_actions_buttons_and_the_delete_key_with_each_editor_s_questions)
{
    // Each editor asks its own delete questions; the question texts for flag 1 and flag -1 differ.
    struct Kind {
        int flag;
        const char *lineQuestion; // "%1": the line's material name
        const char *billQuestion; // "%1": the number
    };
    struct Case {
        const char *what;
        bool entry;
        std::function<void(BillEditor &)> act;
        int answer;           // to the question asked, if any
        bool asksLine;        // the delete-line question
        bool asksBill;        // the delete-bill question
        const char *question; // another question expected
        const char *dialog;   // the title of a dialog expected
        int lineChange;       // lines shown afterwards, less the two of the bill
    };
    // key sends a key to the grid view; button clicks a push button found by object name. Each
    // returns an action to run on the editor under test.
    auto key = [](Qt::Key k) { return [k](BillEditor &e) { QTest::keyClick(e.grid()->view(), k); }; };
    auto button = [](const char *name) {
        return [name](BillEditor &e) { e.findChild<QPushButton *>(QString::fromLatin1(name))->click(); };
    };
    // In entry, F9 and 增行 add a line, and a confirmed F10 or 删行 removes the current one. Outside
    // entry, F9–F12 ask nothing and change nothing. Delete outside entry asks the delete-bill
    // question, and the Cancel answer keeps the bill.
    const QList<Case> cases = {
        {"F9", true, key(Qt::Key_F9), MsgOk, false, false, nullptr, nullptr, +1},
        {"增行", true, button("Button1"), MsgOk, false, false, nullptr, nullptr, +1},
        {"F9 outside entry", false, key(Qt::Key_F9), MsgOk, false, false, nullptr, nullptr, 0},
        {"F10 outside entry", false, key(Qt::Key_F10), MsgOk, false, false, nullptr, nullptr, 0},
        {"F11 outside entry", false, key(Qt::Key_F11), MsgCancel, false, false, nullptr, nullptr, 0},
        {"F12 outside entry", false, key(Qt::Key_F12), MsgOk, false, false, nullptr, nullptr, 0},
        {"F10", true, key(Qt::Key_F10), MsgOk, true, false, nullptr, nullptr, -1},
        {"F10 cancelled", true, key(Qt::Key_F10), MsgCancel, true, false, nullptr, nullptr, 0},
        {"删行", true, button("Button2"), MsgOk, true, false, nullptr, nullptr, -1},
        {"F11", true, key(Qt::Key_F11), MsgCancel, false, false, nullptr, "字段列表", 0},
        {"F12 cancelled", true, key(Qt::Key_F12), MsgCancel, false, false, "真的要保存当前网格设置吗？", nullptr, 0},
        {"Delete in entry", true, key(Qt::Key_Delete), MsgOk, false, false, nullptr, nullptr, 0},
        {"Delete outside entry", false, key(Qt::Key_Delete), MsgCancel, false, true, nullptr, nullptr, 0},
    };
    for (const Kind &kind : {Kind{1, "真的要删除当前材料 \"%1\" 吗？", "真的要删除当前原材料入库单 %1吗？"},
                             Kind{-1, "真的要删除当前原材料 \"%1\" 吗？", "真的要删除当前原材料出库单 %1吗？"}}) {
        // A stored bill with G1 (quantity 1) and G2 (quantity 2) gives each case two lines to act
        // on.
        const QString number = storeBill(kind.flag, {{"G1", 1}, {"G2", 2}});
        std::unique_ptr<BillEditor> e;
        if (kind.flag == 1)
            e = openEditor<TfrmInGoodDeptGL>();
        else
            e = openEditor<TfrmOutGoodDeptGL>();
        const QString layoutRows = "SELECT COUNT(*) FROM cfg_Grid WHERE lower(F_name) = lower(?)";
        // The grid-layout row count is taken before any case, so the end of the loop can show the
        // cancelled F12 wrote nothing to cfg_Grid. lower() on both sides makes the name match
        // case-insensitive.
        const int layout = scalarOf(db(), layoutRows, {e->kind().gridName}).toInt();
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(kind.flag) + " " + c.what);
            ScriptedPrompts prompts;
            // A fresh script per case answers the single expected question with the case's answer
            // and records every dialog's title while rejecting it.
            prompts.answerMessages({c.answer});
            QStringList dialogs;
            prompts.answerDialog([&](QDialog &d) {
                dialogs << d.windowTitle();
                return int(QDialog::Rejected);
            });
            // Reopening the bill for each case discards what the previous case did to the lines.
            e->openBill(number, today());
            ASSERT_EQ(e->currentNumber(), number);
            if (c.entry) {
                e->tbEditClick();
                ASSERT_TRUE(e->inEntry());
            }
            e->grid()->setCurrentRow(0);
            // Row 0 is made current and the view gets focus, so keys reach the grid and a line
            // delete targets G1.
            e->grid()->view()->setFocus();
            c.act(*e);
            QApplication::processEvents();

            QStringList questions;
            if (c.asksLine)
                questions << QString::fromUtf8(kind.lineQuestion).arg("G1名");
            if (c.asksBill)
                questions << QString::fromUtf8(kind.billQuestion).arg(number);
            if (c.question)
                questions << QString::fromUtf8(c.question);
            EXPECT_EQ(prompts.texts(), questions);
            EXPECT_EQ(dialogs, c.dialog ? QStringList{QString::fromUtf8(c.dialog)} : QStringList{});
            EXPECT_EQ(e->lines().count(), 2 + c.lineChange);
            if (c.lineChange < 0) {
                // After row 0 is deleted, G2's line moves up to row 0.
                EXPECT_EQ(e->lines().text(0, "F_GoodCode"), QStringLiteral("G2")) << "the current line went";
            }
            EXPECT_EQ(storedLines(number), 2) << "a grid action stores nothing";
            // Leaving entry without saving returns the editor to browsing before the next case
            // opens the bill again.
            if (e->inEntry())
                e->tbCancelClick();
        }
        EXPECT_EQ(scalarOf(db(), layoutRows, {e->kind().gridName}).toInt(), layout) << "no layout was saved";
    }
}

TEST_P(BillEntryTest, excel_import_tells_the_user_it_is_not_available_yet)
{
    // The raw-material editors and the production requisition and return alike.
    for (int flag : {1, -1, -2, 2}) {
        ScriptedPrompts prompts;
        // Each flag builds its own editor through makeBillEditor, and the unique_ptr deletes it at
        // the end of the iteration.
        std::unique_ptr<BillEditor> e(makeBillEditor(flag));
        e->show();
        e->tbNewClick();
        e->findChild<QPushButton *>("sbExcel")->click();
        ASSERT_EQ(prompts.shown.size(), 1) << flag;
        EXPECT_EQ(prompts.shown[0].text, QStringLiteral("Excel导入功能尚未提供，请逐行录入或使用条码输入。"));
        EXPECT_EQ(prompts.shown[0].kind, MsgInfo);
        // A new bill holds its one blank line; the import click adds nothing to it.
        EXPECT_EQ(e->lines().count(), 1) << "the bill is as it was";
        EXPECT_TRUE(e->inEntry());
        e->tbCancelClick();
    }
}

TARVIK_ENGINE_TESTS(BillEntryTest);

TEST_P(BillEntryTest, codes_and_bar_codes_are_found_without_case_and_the_line_takes_the_master_s_spelling)
{
    ScriptedPrompts prompts;
    auto e = openEditor<TfrmInGoodDeptGL>();
    e->barcodeButton()->setChecked(true);
    e->tbNewClick();
    ASSERT_TRUE(e->grid()->focusField("F_GoodCode"));
    // A lowercase code still finds G1, and the line takes the master's uppercase spelling.
    typeCell(*e, "g1");
    EXPECT_EQ(e->lines().text(0, "F_GoodCode"), QStringLiteral("G1"));
    EXPECT_EQ(e->lines().text(0, "F_GoodName"), QStringLiteral("G1名"));
    // The field name is compared in lower case, so only the field itself matters, not how its name
    // is cased.
    EXPECT_EQ(currentField(*e).toLower(), QStringLiteral("f_amount")) << "found: on to the quantity";
    typeCell(*e, "2");

    // A lowercase bar code finds G2, and the line stores the master's uppercase bar code.
    e->barcodeEdit()->setText("69g2");
    QTest::keyClick(e->barcodeEdit(), Qt::Key_Return);
    ASSERT_EQ(e->lines().count(), 2);
    EXPECT_EQ(e->lines().text(1, "F_GoodCode"), QStringLiteral("G2"));
    EXPECT_EQ(e->lines().text(1, "F_TMcode"), QStringLiteral("69G2"));
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.texts().join('\n').toStdString();

    e->tbSaveClick();
    ASSERT_FALSE(e->inEntry()) << prompts.texts().join('\n').toStdString();
    // The IN list uses the master's spelling, so this counts 2 only if both lines were stored as
    // G1 and G2 rather than as typed.
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM DepotD WHERE F_Code = ? AND F_GoodCode IN ('G1', 'G2')",
                       {e->currentNumber()})
                  .toInt(),
              2);
}
