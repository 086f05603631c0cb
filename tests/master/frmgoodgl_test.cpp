/*
 * Exercises the material list window TFrmGoodGl and the registry that opens the master-data
 * windows by command code. GoodListTest seeds four materials, one of them stopped, and two
 * categories. The tests drive the window through search(), the query-type combo, the category
 * tree, toolbar actions and grid keys, checking the row set behind the grid and the database.
 * Editors and dialogs the window opens are answered by callbacks queued on ScriptedPrompts before
 * the action runs; any dialog without a queued answer is recorded in p.unexpected. The last case
 * registers the master screens and checks that list windows open as single children and settings
 * open as modal dialogs.
 */
#include "master/frmgoodgl.h"

#include "data/forms.h"
#include "master/screens.h"

#include "data/grid/datagrid.h"
#include "data/rowset.h"
#include "data/session.h"
#include "master/categorytree.h"
#include "master/clt/frmcltman.h"
#include "master/dlgeditgoodtype.h"
#include "master/frmgoodedit.h"
#include "master/goodsstore.h"
#include "master/product/frmproductgl.h"
#include "support/scriptedprompts.h"
#include "support/testdb.h"
#include "printers.h"

#include <QToolButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

using namespace tarvik;
using namespace tarvik::test;

namespace {

class GoodListTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Seeds a material through the store with a given code, name, category path, address and
        // stopped flag. The paths start with the same two-backslash prefix as the root path used
        // by category searches.
        auto add = [&](const char *code, const char *name, const char *type, const char *address, bool stopped) {
            GoodsRecord g;
            g.code = QString::fromLatin1(code);
            g.name = QString::fromUtf8(name);
            g.type = QString::fromUtf8(type);
            g.address = QString::fromUtf8(address);
            g.stopped = stopped;
            ASSERT_TRUE(GoodsStore(db()).saveNew(g, false).ok());
        };
        add("GL01", "圆钢", "\\\\钢材", "鞍山", false);
        add("GL02", "板材", "\\\\钢材", "唐山", false);
        add("WJ01", "螺栓", "\\\\五金", "鞍山", false);
        add("WJ02", "旧螺母", "\\\\五金", "", true);
        // One category row for each path the materials use, so the tree has a node to filter by
        // and names to display.
        ASSERT_TRUE(CategoryStore(db()).insert({3, "001", "钢材", "\\\\钢材"}, kGoodTypeFlag).ok());
        ASSERT_TRUE(CategoryStore(db()).insert({3, "002", "五金", "\\\\五金"}, kGoodTypeFlag).ok());
    }
    // Returns the codes in the row set's current order, which is the order the grid shows.
    QStringList listed(TFrmGoodGl &w)
    {
        QStringList out;
        for (int i = 0; i < w.rows->count(); ++i)
            out << w.rows->text(i, "F_code");
        return out;
    }
    // Replaces the grid selection with whole rows, since the batch type change acts only on
    // selected rows.
    void selectRows(TFrmGoodGl &w, std::initializer_list<int> rows)
    {
        QItemSelectionModel *sel = w.grid->view()->selectionModel();
        sel->clearSelection();
        for (int r : rows)
            sel->select(w.grid->view()->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};

} // namespace

TEST_P(GoodListTest, empty_until_searched_then_filters_by_bar_tree_and_stopped)
{
    ScriptedPrompts p;
    TFrmGoodGl w;
    EXPECT_EQ(w.windowTitle(), "原材料管理");
    // The list stays empty until search() is called.
    EXPECT_EQ(w.rows->count(), 0);
    EXPECT_EQ(w.tvTree->topLevelItem(0)->text(0), "原材料类型");
    EXPECT_EQ(w.grid->column(0).title, "原料编码");

    ASSERT_TRUE(w.search());
    EXPECT_EQ(listed(w), (QStringList{"GL01", "GL02", "WJ01"})) << "root: every active material";
    // The third status panel shows the row count after each search.
    EXPECT_EQ(w.panels[2]->text(), "记录数：3");
    // Clicking the stopped box re-runs the search, which adds WJ02 as the fourth row and paints
    // its text red.
    w.cbStopped->click();
    EXPECT_EQ(listed(w).size(), 4);
    EXPECT_EQ(w.grid->cellStyle(3, 0).text, QColor(Qt::red)) << "stopped rows are red";
    EXPECT_FALSE(w.grid->cellStyle(0, 0).text.isValid());

    // Of the active materials, only GL01 and WJ01 carry this address, and Enter in the box runs
    // the search.
    w.ComboBox1->setCurrentIndex(GoodsByAddress);
    w.Edit1->setText("鞍山");
    QTest::keyClick(w.Edit1, Qt::Key_Return);
    EXPECT_EQ(listed(w), (QStringList{"GL01", "WJ01"}));
    w.ComboBox1->setCurrentIndex(GoodsByName);
    EXPECT_EQ(w.Edit1->text(), QString()) << "a new query type clears the content";

    // Child 1 of the root is the second category. The type switch cleared the text, and the
    // stopped box ticked earlier keeps WJ02 in the result.
    w.tvTree->setCurrentItem(w.tvTree->topLevelItem(0)->child(1));
    w.search();
    EXPECT_EQ(listed(w), (QStringList{"WJ01", "WJ02"}));
    EXPECT_TRUE(p.shown.isEmpty());
}

TEST_P(GoodListTest, delete_asks_and_change_opens_the_editor_on_the_current_row)
{
    ScriptedPrompts p;
    TFrmGoodGl w;
    // Nothing has been searched, so the row set is empty and editing only shows the empty-table
    // message.
    w.editGood();
    EXPECT_EQ(p.texts(), QStringList{"此表为空，没有记录需要修改！"});
    w.search();
    w.rows->locate("F_code", "GL02");

    p.clear();
    // The callback stands in for the user: it renames GL02, saves, and returns the dialog's result
    // to the window.
    p.answerDialog([](QDialog &d) {
        auto &e = dynamic_cast<TFrmGoodEdit &>(d);
        EXPECT_EQ(e.mode(), TFrmGoodEdit::ChangeMode);
        EXPECT_EQ(e.edtCode->text(), "GL02");
        e.edtName->setText("热轧板");
        e.save();
        return e.result();
    });
    w.editGood();
    // After the editor is accepted, the list is refreshed and relocated on the code, so the
    // current row shows the new name.
    EXPECT_EQ(w.rows->text(w.rows->current(), "F_name"), "热轧板") << "the list is searched again and stays on the code";

    // Answers the delete question with OK; the question names the material by its current name.
    p.answerMessages({MsgOk});
    w.deleteGood();
    EXPECT_EQ(p.texts(), QStringList{"真的要删除商品热轧板吗？"});
    EXPECT_EQ(p.shown[0].kind, MsgQuestion);
    EXPECT_EQ(p.shown[0].caption, "系统提示");
    // GL02 is gone and the stopped WJ02 stays out of the list, while the table still holds three
    // rows, WJ02 among them.
    EXPECT_EQ(listed(w), (QStringList{"GL01", "WJ01"}));
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM t_goods").toInt(), 3);
}

TEST_P(GoodListTest, continuous_add_with_automatic_codes_saves_each_new_material_and_selects_only_the_last)
{
    ScriptedPrompts p;
    GoodsRecord last;
    last.code = "YL0007";
    // The true argument also stores the automatic-code option, asserted next, so the editor opened
    // by newGood draws its codes after YL0007.
    ASSERT_TRUE(GoodsStore(db()).saveNew(last, true).ok());
    ASSERT_TRUE(systemOptions().AutoItemCode);
    TFrmGoodGl w;
    w.search();
    p.answerDialog([](QDialog &d) {
        auto &e = dynamic_cast<TFrmGoodEdit &>(d);
        EXPECT_EQ(e.edtCode->text(), "YL0008");
        // Saved with Ctrl+S, as a keeper does: the list moves while Ctrl is down.
        e.edtName->setText("新料一");
        // Ctrl+S saves YL0008 and, with continuous add on, the editor draws YL0009 while the list
        // follows each saved code.
        QTest::keyClick(e.edtName, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(e.edtCode->text(), "YL0009") << "the next automatic code, not the one just saved";
        e.edtName->setText("新料二");
        QTest::keyClick(e.edtName, Qt::Key_S, Qt::ControlModifier);
        // Rejecting after the second save leaves both rows stored; the list is then checked on
        // YL0009.
        e.reject();
        return e.result();
    });
    w.newGood();
    EXPECT_TRUE(p.texts().isEmpty()) << p.texts().join('\n').toStdString();
    EXPECT_EQ(scalarOf(db(), "SELECT F_name FROM t_goods WHERE F_code = 'YL0009'").toString(), "新料二");
    EXPECT_EQ(w.rows->text(w.rows->current(), "F_code"), "YL0009") << "the list stands on the last one saved";
    QList<int> selected;
    for (const QModelIndex &i : w.grid->view()->selectionModel()->selectedRows())
        selected << i.row();
    EXPECT_EQ(selected, QList<int>{w.rows->current()}) << "only the row the list stands on is selected";
}

TEST_P(GoodListTest, categories_read_as_names_in_the_list_and_the_editor_and_are_stored_as_paths)
{
    ScriptedPrompts p;
    // Gives GL01 a two-level category path, so the displayed name can be compared with the stored
    // value.
    ASSERT_TRUE(db().exec("UPDATE t_goods SET F_type = ? WHERE F_code = 'GL01'", {"\\\\钢材\\圆钢"}).ok());
    TFrmGoodGl w;
    w.search();
    ASSERT_TRUE(w.rows->locate("F_code", "GL01"));
    const int col = w.grid->columnIndex("F_type");
    ASSERT_GE(col, 0);
    const QModelIndex cell = w.grid->view()->model()->index(w.rows->current(), col);
    // The grid shows the path's segments joined by " / " without the leading backslashes, while
    // value() still returns the stored path.
    EXPECT_EQ(cell.data(Qt::DisplayRole).toString(), QStringLiteral("钢材 / 圆钢"));
    EXPECT_EQ(w.grid->value(w.rows->current(), col).toString(), QStringLiteral("\\\\钢材\\圆钢"));

    // Saved unchanged, the editor keeps the stored path; a typed category becomes a path.
    for (const auto &[typed, stored] : {std::pair<QString, QString>{QString(), "\\\\钢材\\圆钢"},
                                        {"五金 / 螺栓", "\\\\五金\\螺栓"}}) {
        // The first pass saves without touching the category and must store the path unchanged.
        // The second pass types a name path, which save() turns back into a backslash path.
        p.answerDialog([typed = typed](QDialog &d) {
            auto &e = dynamic_cast<TFrmGoodEdit &>(d);
            EXPECT_EQ(e.cbeType->text(), QStringLiteral("钢材 / 圆钢"));
            if (!typed.isEmpty())
                e.cbeType->setText(typed);
            e.save();
            return e.result();
        });
        w.editGood();
        EXPECT_EQ(scalarOf(db(), "SELECT F_type FROM t_goods WHERE F_code = 'GL01'").toString(), stored);
        // Restores the original path and reloads the list, so each pass starts from the same row.
        ASSERT_TRUE(db().exec("UPDATE t_goods SET F_type = ? WHERE F_code = 'GL01'", {"\\\\钢材\\圆钢"}).ok());
        w.search();
        ASSERT_TRUE(w.rows->locate("F_code", "GL01"));
    }
    // The list window must not have opened any dialog the script did not expect.
    EXPECT_TRUE(p.unexpected.isEmpty()) << p.unexpected.join('\n').toStdString();
}

TEST_P(GoodListTest, ctrl_a_in_a_search_box_selects_its_text_in_every_list_window)
{
    ScriptedPrompts p;
    TFrmGoodGl goods;
    TFrmProductGL products;
    TfrmCltMan partners;
    partners.setKind(PartnerKind::Customer);
    // Pairs each list window with its search box; the partner window is set to customers before it
    // is shown.
    const std::pair<QWidget *, QLineEdit *> windows[] = {
        {&goods, goods.Edit1}, {&products, products.Edit1}, {&partners, partners.Edit1}};
    for (const auto &[window, box] : windows) {
        SCOPED_TRACE(window->windowTitle().toStdString());
        window->show();
        QApplication::setActiveWindow(window);
        box->setFocus();
        box->setText("GL0");
        box->deselect();
        // In a focused search box, Ctrl+A is taken as select-all rather than as the window's
        // new-record shortcut.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(box->selectedText(), QStringLiteral("GL0"));
        EXPECT_TRUE(p.unexpected.isEmpty()) << "no editor: " << p.unexpected.join('\n').toStdString();
        window->hide();
    }
    // In the grid Ctrl+A is still "新增".
    goods.show();
    goods.grid->view()->setFocus();
    QTest::keyClick(goods.grid->view(), Qt::Key_A, Qt::ControlModifier);
    // No answer is queued, so the new-material editor opened by Ctrl+A in the grid is recorded as
    // unexpected under its title.
    EXPECT_EQ(p.unexpected, QStringList({"dialog: 商品信息编辑 - 新增"}));
}

TEST_P(GoodListTest, batch_type_change_needs_a_selection_and_changes_only_the_selected_rows)
{
    ScriptedPrompts p;
    TFrmGoodGl w;
    w.search();
    // Queues an answer for the category dialog that sets the target path and accepts. It is queued
    // again before each changeType call.
    auto answerType = [&] {
        p.answerDialog([](QDialog &d) {
            auto &t = dynamic_cast<TDlgEditGoodType &>(d);
            t.edtType->setText("\\\\五金");
            t.accept();
            return t.result();
        });
    };
    w.grid->view()->selectionModel()->clearSelection();
    // With no rows selected, the confirm question is still asked first; changeType then reports
    // that a selection is needed and changes nothing.
    p.answerMessages({MsgOk});
    answerType();
    w.changeType();
    EXPECT_EQ(p.texts(), (QStringList{"真的要改变当前所选商品的类型吗？", "请选择需要更改类型的货品资料！"}));

    p.clear();
    selectRows(w, {0, 1});
    p.answerMessages({MsgOk});
    answerType();
    w.changeType();
    // Rows 0 and 1 are GL01 and GL02. WJ01 and WJ02 already hold that path, so the count is 2 + 2
    // = 4.
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM t_goods WHERE F_type = '\\\\五金'").toInt(), 4);
    EXPECT_EQ(w.rows->text(0, "F_type"), "\\\\五金");
    // The row set is updated in place and is left with no unsaved edits.
    EXPECT_FALSE(w.rows->hasPendingChanges());
}

TEST_P(GoodListTest, rights_gate_the_buttons_and_keys_and_navigation_follows_the_position)
{
    ScriptedPrompts p;
    // A fresh login context with only the edit right disables the new, delete and settings
    // buttons. The hidden-price flag picks the template name with suffix 1 and drops the price
    // columns.
    loginContext() = LoginContext{};
    loginContext().OperCode = "101";
    loginContext().Edit = true;
    loginContext().PriceHidden = "1";
    TFrmGoodGl w;
    EXPECT_FALSE(w.tbNew->isEnabled());
    EXPECT_TRUE(w.tbEdit->isEnabled());
    EXPECT_FALSE(w.tbDel->isEnabled());
    EXPECT_FALSE(w.tbSet->isEnabled());
    EXPECT_EQ(w.templateName(), "frGoodGl1");
    EXPECT_EQ(w.grid->columnIndex("F_price"), -1) << "no price columns without the price right";

    w.search();
    w.grid->view()->setFocus();
    // The Delete and Ctrl+A keys are gated by the same rights, so neither a question nor an editor
    // appears and all four rows stay.
    QTest::keyClick(w.grid->view(), Qt::Key_Delete);
    QTest::keyClick(w.grid->view(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(p.shown.isEmpty());
    EXPECT_TRUE(p.unexpected.isEmpty()) << "no editor, no question";
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM t_goods").toInt(), 4);

    // Search leaves the list on row 0 of three active rows, so first is disabled and next is
    // enabled.
    EXPECT_FALSE(w.tbFirst->isEnabled());
    EXPECT_TRUE(w.tbNext->isEnabled());
    // End moves to index 2, the last row, where next and last become disabled and prior enabled.
    QTest::keyClick(w.grid->view(), Qt::Key_End);
    EXPECT_EQ(w.rows->current(), 2);
    EXPECT_FALSE(w.tbLast->isEnabled());
    EXPECT_FALSE(w.tbNext->isEnabled());
    EXPECT_TRUE(w.tbPrior->isEnabled());
    QTest::keyClick(w.grid->view(), Qt::Key_PageUp);
    EXPECT_EQ(w.rows->current(), 1);
    QTest::keyClick(w.grid->view(), Qt::Key_Home);
    EXPECT_EQ(w.rows->current(), 0);
}

TARVIK_ENGINE_TESTS(GoodListTest);

namespace {
class MasterScreensTest : public EngineTest {
protected:
    // Registrations are global, so they are cleared after each case to keep later cases from
    // seeing these screens.
    void TearDown() override
    {
        ScreenRegistry::clear();
        EngineTest::TearDown();
    }
};
} // namespace

TEST_P(MasterScreensTest, commands_open_the_list_as_one_child_and_the_settings_as_modal_dialogs)
{
    ScriptedPrompts p;
    // Registers the master commands. Codes 203, 204 and 205 open modal dialogs, whose titles the
    // queued callbacks record before rejecting them.
    master::registerScreens();
    QStringList titles;
    // Queues one answer per settings command, since each of those commands shows one dialog.
    for (int i = 0; i < 3; ++i)
        p.answerDialog([&](QDialog &d) {
            titles << d.windowTitle();
            return int(QDialog::Rejected);
        });
    for (int code : {203, 204, 205})
        EXPECT_TRUE(ScreenRegistry::open(code)) << code;
    EXPECT_EQ(titles, (QStringList{"原材料类型资料", "产成品类型资料", "选项设置"}));

    // The list windows: one child each (207 switches the partner window opened by 206).
    struct ListCommand {
        int code;
        std::function<QWidget *()> find;
        QString title;
    };
    const ListCommand lists[] = {
        {201, [] { return static_cast<QWidget *>(findChildForm<TFrmGoodGl>()); }, "原材料管理"},
        {202, [] { return static_cast<QWidget *>(findChildForm<TFrmProductGL>()); }, "产成品(BOM)管理"},
        {206, [] { return static_cast<QWidget *>(findChildForm<TfrmCltMan>()); }, "客户资料管理"},
        {207, [] { return static_cast<QWidget *>(findChildForm<TfrmCltMan>()); }, "供应商资料管理"},
    };
    QList<QWidget *> opened;
    // Each list command is opened twice; the second open must return the same child form rather
    // than create another.
    for (const ListCommand &c : lists) {
        ASSERT_TRUE(ScreenRegistry::open(c.code)) << c.code;
        QWidget *w = c.find();
        ASSERT_NE(w, nullptr) << c.code;
        EXPECT_EQ(w->windowTitle(), c.title) << c.code;
        ASSERT_TRUE(ScreenRegistry::open(c.code));
        EXPECT_EQ(c.find(), w) << c.code << ": a second open brings the first to the front";
        if (!opened.contains(w))
            opened << w;
    }
    // 207 ran last, so the shared partner window now shows suppliers.
    EXPECT_EQ(findChildForm<TfrmCltMan>()->kind(), PartnerKind::Supplier);
    EXPECT_EQ(opened.size(), 3) << "customers and suppliers share one window";
    EXPECT_TRUE(p.unexpected.isEmpty()) << p.unexpected.join(';').toStdString();
    // Deletes the opened forms so that no list window outlives the case.
    qDeleteAll(opened);
}

// Instantiates the parameterised cases of MasterScreensTest.
TARVIK_ENGINE_TESTS(MasterScreensTest);
