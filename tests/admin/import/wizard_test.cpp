/*
 * Tests the Excel import wizard by driving it as a user would, through its four pages: file,
 * sheet, column mapping and an editable preview. It also checks that a finished import writes
 * master rows or hands bill lines to an editor or target. Each TEST_P builds a TfrmExcelImport, or
 * opens one through a command or an editor button, and writes its workbooks into the fixture's
 * temporary directory. m_prompts is shared by every test: it records each message, file dialog and
 * opened URL, and answers modal dialogs through queued callbacks, so a test must queue an answer
 * before the click that opens the dialog. The helpers select preview rows, pick from or type into
 * grid cells, and press Next until a given page.
 */
#include "admin/import/importscreens.h"
#include "admin/import/tfrmexcelimport.h"
#include "admin/import/workbookfiles.h"
#include "admin/import/xlsreader.h"
#include "bills/billeditorfixture.h"
#include "data/forms.h"
#include "data/grid/datagrid.h"
#include "master/fakechoosertarget.h"
#include "master/lineimporter.h"
#include "support/scriptedprompts.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::admin;
using namespace tarvik::test;

namespace {

// Concatenates every value of every cfg_import row in F_ID order, each followed by '|'. Two dumps
// are equal only when the table's content and row order are both unchanged; a failed query leaves
// the result empty.
QString dumpMapping(Database &db)
{
    auto q = db.exec(QStringLiteral("SELECT F_tablename, S_Field, F_FieldName, F_Field, F_iFlag FROM cfg_import ORDER BY F_ID"));
    QString out;
    // The null check on q makes a failed exec end the loop instead of dereferencing nothing.
    while (q && q->next())
        for (int i = 0; i < 5; ++i)
            out += q->value(i).toString() + QLatin1Char('|');
    return out;
}

// Selects whole rows of the preview, as Ctrl+clicks on its fixed column do.
void selectRows(DataGrid *grid, const QList<int> &rows)
{
    QItemSelectionModel *s = grid->view()->selectionModel();
    // Clearing first makes the list replace the selection, so an empty list leaves no row
    // selected.
    s->clearSelection();
    for (int r : rows)
        s->select(grid->view()->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Chooses an entry of a cell's pick list as a user does: the cell's editor, the entry, Enter.
void chooseInGrid(DataGrid *grid, int row, const QString &field, const QString &text)
{
    grid->setCurrentRow(row);
    ASSERT_TRUE(grid->focusField(field));
    // Without this flush, findChild could return the old, not yet deleted combo instead of the
    // editor just opened.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the editor of an earlier choice
    grid->editCurrentCell();
    auto *combo = grid->view()->findChild<QComboBox *>();
    ASSERT_TRUE(grid->isEditing() && combo) << "no editor opens on " << field.toStdString();
    // An empty text finds the blank entry; the assertion fails if the entry is absent. Because the
    // helper returns void, a failed ASSERT only leaves the helper, and the test's own later checks
    // then fail.
    const int i = combo->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    combo->setCurrentIndex(i);
    QTest::keyClick(combo, Qt::Key_Return);
}

// Types over a cell as a user does.
void typeInGrid(DataGrid *grid, int row, const QString &field, const QString &text)
{
    grid->setCurrentRow(row);
    ASSERT_TRUE(grid->focusField(field));
    grid->editCurrentCell();
    // The focused widget after editCurrentCell is taken as the cell's editor, so the grid must be
    // shown for focus to land there.
    auto *cell = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(cell, nullptr) << "no editor opens on " << field.toStdString();
    // Selecting everything first makes insert replace the cell's old text instead of adding to it.
    cell->selectAll();
    cell->insert(text); // as an input method commits it
    // Return commits the edit into the grid's row set.
    QTest::keyClick(cell, Qt::Key_Return);
}

// Presses "下一步" until the wizard stands on `page` or stays where it was.
void walkTo(TfrmExcelImport &w, int page)
{
    while (w.page() < page) {
        const int before = w.page();
        w.Button4->click();
        // A click that does not move the page means the wizard refused, for example after a
        // prompt; callers must check page() afterwards.
        if (w.page() == before)
            return;
    }
}

class WizardTest : public BillEditorFixture {
protected:
    void SetUp() override
    {
        BillEditorFixture::SetUp();
        // A skipped base setup means no database, so the screens are not registered.
        if (IsSkipped())
            return;
        // Registration lets ScreenRegistry::open find the import commands by code.
        registerImportScreens();
    }
    void TearDown() override
    {
        // Global registries and settings are reset so no test sees another's screens, line
        // importer or sample folder.
        ScreenRegistry::clear();
        setLineImporter({});
        setSampleFolder({});
        BillEditorFixture::TearDown();
    }
    QString file(const QString &name) const { return m_dir.filePath(name); }
    // The workbook has an empty first sheet, to test the refusal of a sheet without data, and a
    // sheet with a header row and three rows. M3 has no unit and no quantity. EXPECT_TRUE is used
    // because a value-returning function cannot hold an ASSERT.
    QString materialsSheet()
    {
        const QString f = file(QStringLiteral("materials.xlsx"));
        EXPECT_TRUE(writeWorkbook(
            f, {{QStringLiteral("空表"), {}},
                {QStringLiteral("材料"),
                 {{QStringLiteral("原料编码"), QStringLiteral("原料名称"), QStringLiteral("单位"), QStringLiteral("期初数量"),
                   QStringLiteral("仓位")},
                  {QStringLiteral("M1"), QStringLiteral("圆钢"), QStringLiteral("公斤"), 10.0, QStringLiteral("A区")},
                  {QStringLiteral("M2"), QStringLiteral("钢板"), QStringLiteral("张"), 5.0, QStringLiteral("B区")},
                  {QStringLiteral("M3"), QStringLiteral("螺栓"), QVariant(), QVariant(), QStringLiteral("C区")}}}}));
        return f;
    }
    // The LIKE pattern counts only codes written from the materials sheet, leaving out G-coded
    // goods used by other tests.
    int goods() { return scalarOf(db(), QStringLiteral("SELECT count(*) FROM t_goods WHERE F_code LIKE 'M%'")).toInt(); }

    ScriptedPrompts m_prompts;
    QTemporaryDir m_dir;
};

TEST_P(WizardTest, the_wizard_walks_its_pages_corrects_the_preview_and_writes_the_rows)
{
    // Snapshot taken before the run, so the end can prove the wizard never saved its mapping
    // edits.
    const QString mappingBefore = dumpMapping(db());
    // Kind 1 is the kind that command 106 opens in a later test, whose sample is sample1.xlsx.
    TfrmExcelImport w(*ImportKind::byKind(1));
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Excel 数据导入"));
    EXPECT_TRUE(w.edtSamplePath->text().endsWith(QStringLiteral("sample1.xlsx")));
    // Button3 goes back a page, so it is disabled on the first page.
    EXPECT_FALSE(w.Button3->isEnabled());

    // No file, or a file that is no spreadsheet: the wizard stays on its first page.
    w.Button4->click();
    const QString noise = file(QStringLiteral("noise.xls"));
    {
        QFile f(noise);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Twenty arbitrary bytes under an .xls name, so the file reaches the reader and is refused
        // as no spreadsheet.
        f.write(QByteArray("\x01\x02\x00\x03 not a workbook", 20));
    }
    w.edtXlsFileName->setText(noise);
    w.Button4->click();
    EXPECT_EQ(w.page(), 0);
    EXPECT_EQ(m_prompts.texts(), QStringList({QStringLiteral("请选择要导入的excel源文件！"), notASpreadsheetMessage(noise)}));
    m_prompts.clear();

    // The source button fills the file name.
    m_prompts.answerFile(materialsSheet());
    w.Button2->click();
    EXPECT_EQ(m_prompts.fileDialogs, QStringList{QStringLiteral("请选择excel源文件")});
    w.Button4->click();
    ASSERT_EQ(w.page(), 1);
    // One entry per sheet: the empty one and the materials sheet.
    EXPECT_EQ(w.ComboBox1->count(), 2);
    // Only the current page's tab is shown.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(w.pages->isTabVisible(i), i == 1) << i;
    // The first sheet is selected by default and has no data, so Next is refused with a prompt
    // naming it.
    w.Button4->click(); // the first sheet is empty
    EXPECT_EQ(w.page(), 1);
    EXPECT_EQ(m_prompts.texts(), QStringList{QStringLiteral("工作表“空表”中没有数据，请选择其他工作表！")});
    m_prompts.clear();
    w.ComboBox1->setCurrentIndex(1);
    // sheetChosen is called as well as setting the index, so the source grid is loaded for sheet
    // 1. Its header row becomes 5 columns over 3 data rows.
    w.sheetChosen(1);
    EXPECT_EQ(w.DBGridEh1->model()->rowCount(), 3);
    EXPECT_EQ(w.DBGridEh1->model()->columnCount(), 5);

    w.Button4->click();
    ASSERT_EQ(w.page(), 2);
    RowSet &mapping = w.mapping();
    // Finds the mapping row for the F_unit field, or -1, which the assertion below turns into a
    // failure.
    const int unitRow = [&] {
        for (int r = 0; r < mapping.count(); ++r)
            if (mapping.text(r, QStringLiteral("S_Field")) == QLatin1String("F_unit"))
                return r;
        return -1;
    }();
    ASSERT_GE(unitRow, 0);
    // The default mapping already pairs F_unit with the sheet heading of the same meaning.
    EXPECT_EQ(mapping.text(unitRow, QStringLiteral("F_Field")), QStringLiteral("单位"));
    // The mapping is chosen in its grid; the blank entry leaves the column out of the preview.
    chooseInGrid(w.DBGridEh2, unitRow, QStringLiteral("F_Field"), QString());
    EXPECT_EQ(mapping.text(unitRow, QStringLiteral("F_Field")), QString());
    w.Button4->click();
    ASSERT_EQ(w.page(), 3);
    // With the mapping cleared, F_unit is left empty in the preview while mapped fields such as
    // F_name are still read from the sheet.
    EXPECT_EQ(w.preview().text(0, QStringLiteral("F_unit")), QString());
    EXPECT_EQ(w.preview().text(0, QStringLiteral("F_name")), QStringLiteral("圆钢"));
    w.Button3->click();
    ASSERT_EQ(w.page(), 2);
    chooseInGrid(w.DBGridEh2, unitRow, QStringLiteral("F_Field"), QStringLiteral("单位"));
    EXPECT_EQ(mapping.text(unitRow, QStringLiteral("F_Field")), QStringLiteral("单位"));
    // A heading typed that the sheet lacks stops the wizard on the mapping.
    mapping.setValue(unitRow, QStringLiteral("F_Field"), QStringLiteral("规格型号"));
    w.Button4->click();
    EXPECT_EQ(w.page(), 2);
    EXPECT_EQ(m_prompts.texts(),
              QStringList{QStringLiteral("字段“规格型号”出错：Excel表中没有这一列，请从列表中选择对应的Excel字段，或清为空白！")});
    m_prompts.clear();
    mapping.setValue(unitRow, QStringLiteral("F_Field"), QStringLiteral("单位"));

    w.Button4->click();
    ASSERT_EQ(w.page(), 3);
    // On the last page Next becomes the finish button, and the progress bar stays hidden until
    // writing starts.
    EXPECT_EQ(w.Button4->text(), QStringLiteral("完成"));
    EXPECT_FALSE(w.ProgressBar1->isVisible());
    RowSet &preview = w.preview();
    ASSERT_EQ(preview.count(), 3);
    // The preview grid has one column per mapping row, titled by the sheet heading; the first
    // column is the code.
    EXPECT_EQ(w.DBGridEh3->columnCount(), mapping.count());
    EXPECT_EQ(w.DBGridEh3->column(0).title, QStringLiteral("原料编码"));

    // Back to the mapping and forward again: the preview is read from the sheet again.
    preview.setValue(0, QStringLiteral("F_name"), QStringLiteral("改过的"));
    w.Button3->click();
    EXPECT_EQ(w.page(), 2);
    EXPECT_EQ(w.Button4->text(), QStringLiteral("下一步"));
    w.Button4->click();
    ASSERT_EQ(w.page(), 3);
    EXPECT_EQ(preview.text(0, QStringLiteral("F_name")), QStringLiteral("圆钢"));
    // A cell of the preview is typed over.
    typeInGrid(w.DBGridEh3, 2, QStringLiteral("F_name"), QStringLiteral("六角螺栓"));
    EXPECT_EQ(preview.text(2, QStringLiteral("F_name")), QStringLiteral("六角螺栓"));

    // "批量修改当前所选列": nothing selected is told; selected rows take the typed value.
    w.DBGridEh3->setCurrentRow(0);
    // The current column chooses which field the batch change writes; the current row alone does
    // not choose the rows.
    ASSERT_TRUE(w.DBGridEh3->focusField(QStringLiteral("F_unit")));
    selectRows(w.DBGridEh3, {});
    w.actChangeColumn->trigger();
    EXPECT_EQ(m_prompts.texts(), QStringList{QStringLiteral("请选中要更新的行，前面的固定行显示为箭头，\n表示选中行！")});
    m_prompts.clear();
    selectRows(w.DBGridEh3, {0, 2});
    // The callback stands in for the modal dialog: it types the value, presses OK and returns the
    // result that exec would have returned.
    m_prompts.answerDialog([](QDialog &d) {
        auto &ask = static_cast<TDLGeditCurList &>(d);
        EXPECT_EQ(ask.windowTitle(), QStringLiteral("批量修改当前列"));
        ask.edtCurValue->setText(QStringLiteral("件"));
        ask.btnOk->click();
        return ask.result();
    });
    w.actChangeColumn->trigger();
    // Only selected rows 0 and 2 change; row 1 keeps its unit from the sheet.
    EXPECT_EQ(preview.text(0, QStringLiteral("F_unit")), QStringLiteral("件"));
    EXPECT_EQ(preview.text(1, QStringLiteral("F_unit")), QStringLiteral("张"));
    EXPECT_EQ(preview.text(2, QStringLiteral("F_unit")), QStringLiteral("件"));
    // "取消" changes nothing.
    m_prompts.answerDialog([](QDialog &d) {
        auto &ask = static_cast<TDLGeditCurList &>(d);
        ask.edtCurValue->setText(QStringLiteral("套"));
        ask.btnCancel->click();
        return ask.result();
    });
    // The cancelled dialog leaves row 0 as set by the earlier batch change.
    w.actChangeColumn->trigger();
    EXPECT_EQ(preview.text(0, QStringLiteral("F_unit")), QStringLiteral("件"));

    // "删除当前指定所选行": the selected rows go after the question.
    selectRows(w.DBGridEh3, {1});
    // MsgOk answers the confirmation, so selected row 1 (M2) is removed and 3 rows become 2.
    m_prompts.answerMessages({MsgOk});
    w.actDeleteRows->trigger();
    EXPECT_EQ(m_prompts.texts(), QStringList{QStringLiteral("真的要删除当前选中的多行数据吗？")});
    ASSERT_EQ(preview.count(), 2);
    m_prompts.clear();

    // Finishing writes M1 and M3, so 2 goods. M3 carries the batch unit and the typed name, not
    // the sheet's values.
    w.Button4->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    ASSERT_EQ(m_prompts.shown.size(), 1);
    EXPECT_TRUE(m_prompts.shown[0].text.startsWith(QStringLiteral("导入非常成功，请检查资料表核对！")));
    EXPECT_EQ(goods(), 2);
    EXPECT_EQ(scalarOf(db(), QStringLiteral("SELECT F_unit FROM t_goods WHERE F_code = 'M3'")).toString(), QStringLiteral("件"));
    EXPECT_EQ(scalarOf(db(), QStringLiteral("SELECT F_name FROM t_goods WHERE F_code = 'M3'")).toString(), QStringLiteral("六角螺栓"));
    EXPECT_EQ(dumpMapping(db()), mappingBefore) << "the mapping kept in the database is never written";
    // Any prompt that no queued answer expected would be listed here.
    EXPECT_TRUE(m_prompts.unexpected.isEmpty()) << m_prompts.unexpected.join(QLatin1Char('\n')).toStdString();
}

TEST_P(WizardTest, a_refused_row_keeps_the_wizard_on_its_page_with_the_preview_as_it_was)
{
    TfrmExcelImport w(*ImportKind::byKind(1));
    w.show();
    w.edtXlsFileName->setText(materialsSheet());
    // Page 1 must be reached before the sheet can be chosen; only then can the walk go on to the
    // preview.
    walkTo(w, 1);
    w.ComboBox1->setCurrentIndex(1);
    w.sheetChosen(1);
    walkTo(w, 3);
    ASSERT_EQ(w.page(), 3);
    RowSet &preview = w.preview();
    preview.setValue(0, QStringLiteral("F_name"), QStringLiteral("已改名"));
    // Row 1's quantity is set to a non-number, while row 0 carries an edit that must outlive the
    // refusal.
    preview.setValue(1, QStringLiteral("F_amount"), QStringLiteral("五"));
    w.Button4->click();
    // The refusal keeps the wizard open on the preview instead of closing it.
    EXPECT_EQ(w.page(), 3);
    EXPECT_TRUE(w.isVisible());
    ASSERT_EQ(m_prompts.shown.size(), 1);
    EXPECT_EQ(m_prompts.shown[0].kind, MsgError);
    // The preview's row index 1 is reported as row 2, and the message names the column by its
    // sheet heading.
    EXPECT_TRUE(m_prompts.shown[0].text.contains(QStringLiteral("第2行：“期初数量”的值“五”不是有效的数字")))
        << m_prompts.shown[0].text.toStdString();
    EXPECT_EQ(preview.count(), 3);
    EXPECT_EQ(preview.text(0, QStringLiteral("F_name")), QStringLiteral("已改名"));
    // The grid moves to the offending cell: row 1, column F_amount.
    EXPECT_EQ(w.DBGridEh3->currentRow(), 1);
    EXPECT_EQ(w.DBGridEh3->column(w.DBGridEh3->currentColumn()).field, QStringLiteral("F_amount"));
    // No goods are written: one bad row stops the whole import.
    EXPECT_EQ(goods(), 0);

    m_prompts.clear();
    preview.setValue(1, QStringLiteral("F_amount"), QStringLiteral("5"));
    w.Button4->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // Once the value is fixed, all three rows are written and row 0's earlier edit is kept.
    EXPECT_EQ(goods(), 3);
    EXPECT_EQ(scalarOf(db(), QStringLiteral("SELECT F_name FROM t_goods WHERE F_code = 'M1'")).toString(), QStringLiteral("已改名"));
}

// The .xls helper really dies (here a helper that starts its answer and is killed by a signal, as
// freexl reading outside its buffers ends it): the file is refused as damaged, in the wizard's own
// words, the wizard stays on its first page, and the same file opens once the helper is sound.
TEST_P(WizardTest, an_xls_file_whose_reading_helper_crashes_is_refused_and_the_wizard_goes_on)
{
    const QString xls = file(QStringLiteral("materials.xls"));
    // The bundled .xls file is one that the default helper reads, as the end of the test shows.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TARVIK_ADMIN_TEST_DATA "/materials.xls"), xls));
    const QString crashing = file(QStringLiteral("crashing-helper"));
    {
        QFile script(crashing);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf TXR1\nkill -ABRT $$\n");
        script.close();
        // Owner execute permission lets the script run as the reader program.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The destructor resets the reader program even when an ASSERT leaves the test early, so later
    // tests use the default helper.
    struct Restore {
        ~Restore() { setXlsReaderProgram({}); }
    } restore;
    setXlsReaderProgram(crashing);

    TfrmExcelImport w(*ImportKind::byKind(1));
    w.show();
    w.edtXlsFileName->setText(xls);
    w.Button4->click();
    EXPECT_EQ(w.page(), 0);
    ASSERT_EQ(m_prompts.shown.size(), 1);
    EXPECT_EQ(m_prompts.shown[0].text, QStringLiteral("文件“materials.xls”已损坏或不完整，无法读取！请在Excel中打开检查并另存后再导入。"));
    // The detail, unlike the main text, carries the helper's failure.
    EXPECT_TRUE(m_prompts.shown[0].detail.contains(QStringLiteral("a crash"))) << m_prompts.shown[0].detail.toStdString();

    m_prompts.clear();
    setXlsReaderProgram({});
    // The same file name is still set, so Next with the default helper opens it and moves to the
    // sheet page.
    w.Button4->click();
    EXPECT_EQ(w.page(), 1);
    EXPECT_TRUE(m_prompts.shown.isEmpty());
    EXPECT_GT(w.DBGridEh1->model()->rowCount(), 0);
}

TEST_P(WizardTest, the_commands_run_the_wizard_for_their_kinds_and_the_sample_opens)
{
    QList<int> kinds;
    // Each command code opens the wizard modally, and the queued callback answers it before open
    // returns.
    for (int code : {106, 107, 111, 112}) {
        m_prompts.answerDialog([&kinds](QDialog &d) {
            auto &w = static_cast<TfrmExcelImport &>(d);
            kinds << w.kind().kind;
            EXPECT_EQ(w.page(), 0);
            // Button5 then ends the dialog whose result the callback returns.
            w.Button1->click(); // the sample, handed to the desktop
            w.Button5->click();
            return w.result();
        });
        ASSERT_TRUE(ScreenRegistry::open(code));
    }
    // Codes 106, 107, 111 and 112 open kinds 1 to 4 in that order.
    EXPECT_EQ(kinds, QList<int>({1, 2, 3, 4}));
    QStringList opened;
    // m_prompts records each URL handed to the desktop instead of opening it.
    for (const QUrl &u : m_prompts.openedUrls)
        opened << QFileInfo(u.toLocalFile()).fileName();
    EXPECT_EQ(opened, QStringList({QStringLiteral("sample1.xlsx"), QStringLiteral("sample2.xlsx"), QStringLiteral("sample3.xlsx"),
                                   QStringLiteral("sample4.xlsx")}));

    // An empty folder holds no sample, so Button1 reports that the sample is missing; the wizard
    // need not be shown for this.
    setSampleFolder(m_dir.path());
    TfrmExcelImport w(*ImportKind::byKind(1));
    w.Button1->click();
    EXPECT_EQ(m_prompts.texts(), QStringList{QStringLiteral("例子Excel文件不存在，请检查！")});
}

// Drives the wizard of "Excel导入" through to "完成" on a sheet of bill lines.
std::function<int(QDialog &)> importLines(const QString &sheet, int *kind = nullptr)
{
    // The returned callback fills the file name, walks to the preview and presses finish only if
    // the preview was reached. It writes the kind through kind when given, and returns the
    // dialog's result.
    return [sheet, kind](QDialog &d) {
        auto &w = static_cast<TfrmExcelImport &>(d);
        if (kind)
            *kind = w.kind().kind;
        w.edtXlsFileName->setText(sheet);
        walkTo(w, 3);
        if (w.page() == 3)
            w.Button4->click();
        return w.result();
    };
}

TEST_P(WizardTest, excel_import_of_the_raw_material_editors_puts_lines_into_the_bill_being_edited)
{
    const QString sheet = file(QStringLiteral("lines.xlsx"));
    // g1 is in lower case; G2 has only a quantity; G3 has a quantity and an amount but no price.
    ASSERT_TRUE(writeWorkbook(sheet, {{QStringLiteral("明细"),
                                       {{QStringLiteral("原料编码"), QStringLiteral("原料名称"), QStringLiteral("数量"),
                                         QStringLiteral("单价"), QStringLiteral("金额")},
                                        {QStringLiteral("g1"), QStringLiteral("表上的名字"), 2.0, 3.0, QVariant()},
                                        {QStringLiteral("G2"), QVariant(), 5.0, QVariant(), QVariant()},
                                        {QStringLiteral("G3"), QVariant(), 4.0, QVariant(), 10.0}}}}));
    auto e = openEditor<bills::TfrmInGoodDeptGL>();
    e->tbNewClick();
    ASSERT_TRUE(e->inEntry());
    const QString number = e->currentNumber();
    auto *excel = e->findChild<QPushButton *>(QStringLiteral("sbExcel"));
    ASSERT_NE(excel, nullptr);
    int kind = 0;
    m_prompts.answerDialog(importLines(sheet, &kind));
    // The editor's Excel button opens the wizard with kind 10, which the queued callback drives to
    // the end.
    excel->click();
    EXPECT_EQ(kind, 10);
    ASSERT_EQ(m_prompts.shown.size(), 1);
    EXPECT_TRUE(m_prompts.shown[0].text.startsWith(QStringLiteral("导入非常成功"))) << m_prompts.shown[0].text.toStdString();
    RowSet &lines = e->lines();
    // The new bill's empty line is filled by the first imported row, so three rows give three
    // lines, not four.
    ASSERT_EQ(lines.count(), 3) << "the empty line of 新增 is taken first";
    EXPECT_EQ(lines.text(0, QStringLiteral("F_GoodCode")), QStringLiteral("G1")) << "the master's spelling";
    EXPECT_EQ(lines.text(0, QStringLiteral("F_GoodName")), QStringLiteral("G1名")) << "the master's texts";
    EXPECT_EQ(lines.text(0, QStringLiteral("F_TMcode")), QStringLiteral("69G1"));
    EXPECT_EQ(lines.text(0, QStringLiteral("F_Code")), number);
    EXPECT_DOUBLE_EQ(lines.value(0, QStringLiteral("F_Price")).toDouble(), 3);
    // A quantity and a price: 2 × 3 = 6.
    EXPECT_DOUBLE_EQ(lines.value(0, QStringLiteral("F_TotalPrice")).toDouble(), 6);
    EXPECT_DOUBLE_EQ(lines.value(1, QStringLiteral("F_Price")).toDouble(), 4) << "no price: the default a typed line gets";
    // An amount and a quantity only: 10 / 4 = 2.5.
    EXPECT_DOUBLE_EQ(lines.value(2, QStringLiteral("F_Price")).toDouble(), 2.5) << "an amount only: amount over quantity";
    EXPECT_DOUBLE_EQ(lines.value(2, QStringLiteral("F_TotalPrice")).toDouble(), 10);
    EXPECT_EQ(scalarOf(db(), QStringLiteral("SELECT count(*) FROM DepotD")).toInt(), 0) << "nothing is written by the import";

    m_prompts.clear();
    // The lines reach DepotD only when the bill is saved, each carrying the bill's number.
    e->tbSaveClick();
    EXPECT_FALSE(e->inEntry()) << m_prompts.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(storedLines(number), 3);
    EXPECT_EQ(scalarOf(db(), QStringLiteral("SELECT count(*) FROM DepotD WHERE F_Code IS NULL OR F_Code = ''")).toInt(), 0);
}

TEST_P(WizardTest, the_issue_editor_takes_no_stopped_material_and_a_refusal_appends_nothing)
{
    // Marking G3 stopped makes its row unusable in the issue editor.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE t_goods SET F_flag = true WHERE F_code = 'G3'")).ok());
    const QString sheet = file(QStringLiteral("issue.xlsx"));
    ASSERT_TRUE(writeWorkbook(sheet, {{QStringLiteral("明细"),
                                       {{QStringLiteral("原料编码"), QStringLiteral("数量")},
                                        {QStringLiteral("G1"), 1.0},
                                        {QStringLiteral("G3"), 1.0}}}}));
    auto e = openEditor<bills::TfrmOutGoodDeptGL>();
    e->tbNewClick();
    int kind = 0;
    m_prompts.answerDialog([&](QDialog &d) {
        // importLines presses finish, the refusal keeps the wizard on the preview, and Button5
        // then ends it.
        const int result = importLines(sheet, &kind)(d);
        EXPECT_EQ(static_cast<TfrmExcelImport &>(d).page(), 3) << "the wizard stays on its page";
        static_cast<TfrmExcelImport &>(d).Button5->click();
        return result;
    });
    e->findChild<QPushButton *>(QStringLiteral("sbExcel"))->click();
    EXPECT_EQ(kind, 11);
    ASSERT_EQ(m_prompts.shown.size(), 1);
    EXPECT_EQ(m_prompts.shown[0].text,
              QStringLiteral("导入失败，没有导入任何数据：\n第2行：原材料“G3”已停用，不能用在这种单据上！"));
    // Only the new bill's empty line is left: G1, though valid, is not appended, because one
    // refused row stops the whole import.
    EXPECT_EQ(e->lines().count(), 1);
    EXPECT_TRUE(e->lines().text(0, QStringLiteral("F_GoodCode")).isEmpty());
}

TEST_P(WizardTest, the_production_bill_kinds_put_lines_into_their_target_the_same_way)
{
    const QString sheet = file(QStringLiteral("requisition.xlsx"));
    ASSERT_TRUE(writeWorkbook(sheet, {{QStringLiteral("明细"),
                                       {{QStringLiteral("原料编码"), QStringLiteral("数量")},
                                        {QStringLiteral("G2"), 3.0},
                                        {QStringLiteral("NOPE"), 1.0}}}}));
    for (int kind : {12, 13}) {
        SCOPED_TRACE(kind);
        // A fresh target per kind, with only the fields each run needs set.
        FakeChooserTarget target;
        target.owner = target.excluded = QStringLiteral("SLD20240304001");
        target.kind = kind == 12 ? -2 : 2;
        target.takesStopped = false;
        m_prompts.clear();
        m_prompts.answerDialog(importLines(sheet));
        // runLineImporter opens the wizard for the kind and hands the finished lines to the
        // target.
        ASSERT_TRUE(runLineImporter(kind, target));
        ASSERT_EQ(m_prompts.shown.size(), 1);
        EXPECT_EQ(m_prompts.shown[0].text, QStringLiteral("导入失败，没有导入任何数据：\n第2行：“原料编码”为“NOPE”的原材料不存在！"
                                                          "请先在原材料管理中建立它，或在预览中改正。"));
        // The unknown code NOPE refuses the whole sheet, so even the valid G2 line is not
        // delivered.
        EXPECT_TRUE(target.lines.isEmpty());
    }
    const QString good = file(QStringLiteral("return.xlsx"));
    ASSERT_TRUE(writeWorkbook(good, {{QStringLiteral("明细"), {{QStringLiteral("原料编码"), QStringLiteral("数量")},
                                                              {QStringLiteral("G2"), 3.0}}}}));
    // A default target, apart from its owner, accepts the one G2 line.
    FakeChooserTarget target;
    target.owner = QStringLiteral("TLD20240304001");
    m_prompts.answerDialog(importLines(good));
    ASSERT_TRUE(runLineImporter(13, target));
    ASSERT_EQ(target.lines.size(), 1);
    // Each delivered line takes the target's owner as its F_code.
    EXPECT_EQ(target.lines[0].value(QStringLiteral("F_code")).toString(), QStringLiteral("TLD20240304001"));
    EXPECT_EQ(target.lines[0].value(QStringLiteral("F_goodcode")).toString(), QStringLiteral("G2"));
    EXPECT_DOUBLE_EQ(target.lines[0].value(QStringLiteral("F_amount")).toDouble(), 3);
}

// TEST_P cases need an instantiation; this macro provides the parameters WizardTest runs with.
TARVIK_ENGINE_TESTS(WizardTest);

} // namespace
