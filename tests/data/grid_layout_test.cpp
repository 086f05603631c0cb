/*
 * Checks how a grid's column layout is read from and written back to cfg_Grid rows, keyed by grid
 * name and field, using a DataGrid over a row set of DepotD lines. SetUp opens that row set before
 * each test, so loading can match layout rows against the row set's fields. addRow seeds layout
 * rows, and stored reads one back to compare after a save. The tests cover ordering, dropped rows,
 * grid names compared without case, falling back to the designed columns, price columns removed
 * before a save, pick lists filled by a statement, and that a new database holds exactly the
 * layouts delivered under :/grids.
 */
#include "data/grid/datagrid.h"
#include "data/grid/gridservices.h"
#include "data/rowset.h"
#include "data/schema.h"
#include "data/session.h"
#include "support/scriptedprompts.h"
#include "support/testdb.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// Each test gets an open row set and a grid bound to it. The tests are parameterized, so each
// TEST_P runs once for every instantiation made at the end of the file.
class GridLayoutTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Opening the row set needs a working base setup, so a skipped engine or a fatal failure
        // ends setup here.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Only the field list of the opened row set matters to these tests. Layout rows naming a
        // field outside DepotD's columns are dropped on load, as F_NoSuchField is below.
        ASSERT_TRUE(lines.open(dm().db(), "SELECT * FROM DepotD WHERE F_Code = ?", {QStringLiteral("none")}).ok());
        grid.setRowSet(&lines);
    }
    void addRow(const QString &gridName, const QString &field, const QString &caption, int order, int width = 80,
                bool visible = true, bool readOnly = false, int align = 0, const QString &format = {},
                const QString &footerValue = {}, int footerType = 0)
    {
        // The values are bound in the order of the column list, not the order of the parameters:
        // width and the two flags come before order.
        auto q = db().exec("INSERT INTO cfg_Grid (F_name, F_fieldname, F_caption, F_width, F_visible, F_readonly, "
                           "F_order, F_alignMent, F_displayFormat, F_footerValue, F_footerType) "
                           "VALUES (?,?,?,?,?,?,?,?,?,?,?)",
                           {gridName, field, caption, width, visible, readOnly, order, align, format, footerValue,
                            footerType});
        ASSERT_TRUE(q.ok()) << q.error().detail.toStdString();
    }
    // Returns one stored layout row as a map keyed by lower-cased column names, so the keys read
    // the same whatever case the engine reports. With no matching row the map is empty, and every
    // lookup gives an invalid value (toInt 0, toString empty).
    QVariantMap stored(const QString &gridName, const QString &field)
    {
        QVariantMap m;
        auto q = db().exec("SELECT F_caption, F_width, F_visible, F_readonly, F_order, F_alignMent, F_displayFormat, "
                           "F_footerValue, F_footerType FROM cfg_Grid WHERE F_name = ? AND F_fieldname = ?",
                           {gridName, field});
        EXPECT_TRUE(q.ok());
        // Only the first matching row is read; indices 0 to 8 follow the nine selected columns.
        if (q && q->next())
            for (int i = 0; i < 9; ++i)
                m.insert(q->record().fieldName(i).toLower(), q->value(i));
        return m;
    }
    // Field names of the grid's columns in their current order, compared as a whole list in the
    // tests.
    QStringList fields() const
    {
        QStringList out;
        for (const auto &c : grid.columns())
            out << c.field;
        return out;
    }
    // Checked through shown and texts() after loading and saving, to require that nothing was put
    // before the user.
    ScriptedPrompts prompts;
    RowSet lines;
    DataGrid grid;
};

} // namespace

TEST_P(GridLayoutTest, layout_round_trip_keeps_quotes_and_follows_order)
{
    // Order values with gaps and a repeat; a row naming a field the lines lack; a row without a field.
    addRow("layoutTestGrid", "F_GoodCode", "原料'编码", 0, 90, true, false, 0, "", "合  计", 1);
    // Load order by F_order: F_GoodCode 0, F_NoSuchField 5 and the empty field 6 (both dropped),
    // F_Amount 10, F_Price 10, F_TotalPrice 30. The tie at 10 is expected in insertion order,
    // which gives the four fields checked below.
    addRow("layoutTestGrid", "F_Amount", "数量", 10, 70, true, false, 2, ",0.##;-,0.##", "", 2);
    addRow("layoutTestGrid", "F_Price", "单价\"元\"", 10, 75, false, true, 1, "'￥',0.00", "", 0);
    addRow("layoutTestGrid", "F_NoSuchField", "无", 5, 60);
    addRow("layoutTestGrid", "", "空字段", 6, 60);
    addRow("layoutTestGrid", "F_TotalPrice", "金额", 30, 88, true, true, 2, "￥,0.00", "共'计\"", 2);
    addRow("otherGrid", "F_Mem", "备注", 0);

    // This designed column does not survive the load. A found layout replaces the grid's columns,
    // and otherGrid's F_Mem row is not applied.
    grid.addColumn(GridColumn("F_Mem", "designed"));
    ASSERT_TRUE(LoadGridLayout(&grid, "LAYOUTTESTGRID")) << "grid names are compared without case";
    EXPECT_EQ(fields(), QStringList({"F_GoodCode", "F_Amount", "F_Price", "F_TotalPrice"}));
    // Column 2 is F_Price. Its alignment code 1 loads as Center, and its display format is also
    // used as the footer format even though its footer type is 0.
    const GridColumn &price = grid.column(2);
    EXPECT_EQ(price.title, "单价\"元\"");
    EXPECT_FALSE(price.visible);
    EXPECT_TRUE(price.readOnly);
    EXPECT_EQ(price.alignment, ColumnAlign::Center);
    EXPECT_EQ(price.displayFormat, "'￥',0.00");
    EXPECT_EQ(price.footerFormat, "'￥',0.00") << "one format for cells and footer";
    // Footer type 1 loads as a text footer and 2 as a sum.
    EXPECT_EQ(grid.column(0).footerKind, FooterKind::Text);
    EXPECT_EQ(grid.column(0).footerValue, "合  计");
    EXPECT_EQ(grid.column(1).footerKind, FooterKind::Sum);
    EXPECT_EQ(grid.column(1).width, 70);
    EXPECT_TRUE(prompts.shown.isEmpty());

    // Change things the user can change and save: the rows come back exactly.
    grid.moveColumn(3, 0);
    // After moveColumn(3, 0) the columns are F_TotalPrice, F_GoodCode, F_Amount, F_Price. So index
    // 0 here is F_TotalPrice, 2 is F_Amount and 1 is F_GoodCode, and saving writes these positions
    // 0 to 3 as F_order.
    grid.setColumnTitle(0, "金'额\"");
    grid.setColumnWidth(0, 120);
    grid.setColumnVisible(2, false);
    grid.setColumnFooterValue(1, "合 '计'");
    // The save uses a different case of the grid name. The checks below still expect the rows
    // under the spelling addRow stored.
    ASSERT_TRUE(SaveGridLayout(&grid, "LayoutTestGrid"));
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.texts().join('|').toStdString();

    auto total = stored("layoutTestGrid", "F_TotalPrice");
    EXPECT_EQ(total["f_caption"].toString(), "金'额\"");
    EXPECT_EQ(total["f_width"].toInt(), 120);
    EXPECT_EQ(total["f_order"].toInt(), 0);
    // F_TotalPrice's footer value was not changed in the grid, and it comes back as loaded, both
    // quote kinds included.
    EXPECT_EQ(total["f_footervalue"].toString(), "共'计\"");
    EXPECT_EQ(stored("layoutTestGrid", "F_GoodCode")["f_footervalue"].toString(), "合 '计'");
    EXPECT_EQ(stored("layoutTestGrid", "F_GoodCode")["f_order"].toInt(), 1);
    EXPECT_FALSE(stored("layoutTestGrid", "F_Amount")["f_visible"].toBool());
    EXPECT_EQ(stored("layoutTestGrid", "F_NoSuchField")["f_order"].toInt(), 5) << "rows not in the grid keep their values";
    EXPECT_EQ(stored("otherGrid", "F_Mem")["f_caption"].toString(), "备注");

    // A second grid loading the saved rows must match the first one column by column.
    DataGrid again;
    again.setRowSet(&lines);
    ASSERT_TRUE(LoadGridLayout(&again, "layoutTestGrid"));
    ASSERT_EQ(again.columnCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const GridColumn &a = grid.column(i), &b = again.column(i);
        EXPECT_EQ(a.field, b.field);
        EXPECT_EQ(a.title, b.title);
        EXPECT_EQ(a.width, b.width);
        EXPECT_EQ(a.visible, b.visible);
        EXPECT_EQ(a.readOnly, b.readOnly);
        EXPECT_EQ(a.displayFormat, b.displayFormat);
        EXPECT_EQ(a.footerValue, b.footerValue);
        EXPECT_EQ(a.footerKind, b.footerKind);
    }
    // Column 3 is now F_Price, whose stored alignment code 1 loads as Center.
    EXPECT_EQ(again.column(3).alignment, ColumnAlign::Center);
}

TEST_P(GridLayoutTest, grid_without_layout_rows_keeps_its_design_and_saving_changes_nothing)
{
    addRow("goodgl", "F_GoodCode", "编码", 0);
    grid.setColumns({GridColumn("F_GoodCode", "原料编码", 95), GridColumn("F_Amount", "数量", 60)});
    // There are no layout rows under this name, so loading returns false and the designed titles
    // and widths stay.
    EXPECT_FALSE(LoadGridLayout(&grid, "noSuchGrid"));
    ASSERT_EQ(grid.columnCount(), 2);
    EXPECT_EQ(grid.column(0).title, "原料编码");
    EXPECT_EQ(grid.column(0).width, 95);

    // Saving a grid that has no layout rows inserts none and leaves other grids' rows as they
    // were.
    const QVariant before = scalarOf(db(), "SELECT count(*) FROM cfg_Grid");
    EXPECT_TRUE(SaveGridLayout(&grid, "noSuchGrid"));
    EXPECT_EQ(scalarOf(db(), "SELECT count(*) FROM cfg_Grid"), before);
    EXPECT_EQ(stored("goodgl", "F_GoodCode")["f_caption"].toString(), "编码");

    // Rows none of which name a field of the data set count as no layout too.
    addRow("strayGrid", "F_NoSuchField", "无", 0);
    addRow("strayGrid", "F_Other", "也无", 1);
    EXPECT_FALSE(LoadGridLayout(&grid, "strayGrid"));
    ASSERT_EQ(grid.columnCount(), 2);
    EXPECT_EQ(grid.column(1).title, "数量");
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_P(GridLayoutTest, saving_after_price_columns_were_removed_keeps_their_rows)
{
    addRow("pricegridtest", "F_GoodCode", "编码", 0);
    addRow("pricegridtest", "F_Price", "单价", 1, 70);
    addRow("pricegridtest", "F_Amount", "数量", 2);
    addRow("pricegridtest", "F_TotalPrice", "金额", 3, 90);
    addRow("pricegridtest", "F_Mem", "备注", 4);
    // With the login's Price flag off, FormatGridColumns leaves only F_GoodCode, F_Amount and
    // F_Mem, as the next check shows.
    loginContext().OperCode = "001";
    loginContext().Price = false;
    ASSERT_TRUE(LoadGridLayout(&grid, "pricegridtest"));
    FormatGridColumns(&grid, 1, 1);
    EXPECT_EQ(fields(), QStringList({"F_GoodCode", "F_Amount", "F_Mem"}));
    // Column 1 is now F_Amount.
    grid.setColumnWidth(1, 66);
    ASSERT_TRUE(SaveGridLayout(&grid, "pricegridtest"));
    // The save writes each shown column's position: F_Amount gets 1 and F_Mem gets 2. The removed
    // columns' rows keep their old order and width, so F_Price and F_Amount both end with order 1.
    EXPECT_EQ(stored("pricegridtest", "F_Amount")["f_order"].toInt(), 1);
    EXPECT_EQ(stored("pricegridtest", "F_Amount")["f_width"].toInt(), 66);
    EXPECT_EQ(stored("pricegridtest", "F_Mem")["f_order"].toInt(), 2);
    EXPECT_EQ(stored("pricegridtest", "F_Price")["f_order"].toInt(), 1);
    EXPECT_EQ(stored("pricegridtest", "F_TotalPrice")["f_order"].toInt(), 3);
    EXPECT_EQ(stored("pricegridtest", "F_TotalPrice")["f_width"].toInt(), 90);
}

TEST_P(GridLayoutTest, pick_list_from_a_statement)
{
    for (const char *u : {"个", "箱", "kg"})
        ASSERT_TRUE(db().exec("INSERT INTO t_code (F_type, F_name) VALUES ('unit', ?)", {QString::fromUtf8(u)}).ok());
    grid.setColumns({GridColumn("F_unit", "单位"), GridColumn("F_GoodCode", "编码")});
    // The field name is matched without regard to case. ORDER BY F_ID returns the values in
    // insertion order.
    ASSERT_TRUE(SetColumnPickList("SELECT F_name FROM t_code WHERE F_type = ? ORDER BY F_ID", {QStringLiteral("unit")},
                                  &grid, "f_UNIT")
                    .ok());
    EXPECT_EQ(grid.column(0).pickList, QStringList({"个", "箱", "kg"}));
    // Only the named column receives the list.
    EXPECT_TRUE(grid.column(1).pickList.isEmpty());
    // No rows: the list stays as it was.
    ASSERT_TRUE(SetColumnPickList("SELECT F_name FROM t_code WHERE F_type = ?", {QStringLiteral("none")}, &grid, "F_unit").ok());
    EXPECT_EQ(grid.column(0).pickList.size(), 3);
    // A statement that cannot run is reported as a failure.
    EXPECT_FALSE(SetColumnPickList("SELECT nothing FROM nowhere", {}, &grid, "F_unit").ok());
}

TEST_P(GridLayoutTest, init_seeds_every_designed_layout_as_its_file_says)
{
    // The delivered layouts, read straight from their files (all of resources/grids is built in).
    const QFileInfoList files = QDir(QStringLiteral(":/grids")).entryInfoList({QStringLiteral("*.tsv")}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    // Lower-cased names of every column in the schema, used to catch a layout field that matches
    // no table column.
    QSet<QString> schemaColumns;
    for (const TableDef &table : schemaTables())
        for (const ColumnDef &c : table.columns)
            schemaColumns.insert(c.name.toLower());

    for (const QFileInfo &file : files) {
        const QString gridName = file.completeBaseName();
        SCOPED_TRACE(gridName.toStdString());
        QFile f(file.filePath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QStringList fileLines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        ASSERT_EQ(fileLines.takeFirst().trimmed(),
                  QStringLiteral("field\tcaption\twidth\tvisible\treadonly\talign\tformat\tfooterValue\tfooterType"));
        QList<QStringList> expected;
        // A query grid's columns computed by its statement are named on a "# computed:" line.
        QSet<QString> computed;
        for (QString line : fileLines) {
            // Files with CRLF endings would otherwise leave a carriage return on the last cell of
            // every line.
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            if (line.startsWith(QLatin1String("# computed:"))) {
                // Takes the text after the 11-character marker up to any '(' and splits it on
                // spaces. For example, "# computed: F_A F_B (note)" adds f_a and f_b.
                const QString names = line.mid(11).section(QLatin1Char('('), 0, 0);
                for (const QString &name : names.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                    computed.insert(name.toLower());
            } else if (!line.trimmed().isEmpty() && !line.startsWith(QLatin1Char('#'))) {
                // Blank lines and other '#' lines are skipped. Cells are not trimmed, so captions
                // and formats are compared exactly as written; only the field is trimmed below.
                expected << line.split(QLatin1Char('\t'));
            }
        }
        ASSERT_FALSE(expected.isEmpty());

        // The name is matched without case. Ties on F_order fall back to F_ID, so rows come back
        // in the order they were seeded.
        auto q = db().exec("SELECT F_name, F_fieldname, F_caption, F_width, F_visible, F_readonly, F_alignMent, "
                           "F_displayFormat, F_footerValue, F_footerType, F_order FROM cfg_Grid "
                           "WHERE lower(F_name) = lower(?) ORDER BY F_order, F_ID",
                           {gridName});
        ASSERT_TRUE(q.ok());
        QSet<QString> seen;
        int row = 0;
        while (q->next()) {
            ASSERT_LT(row, expected.size()) << "more rows than the file has";
            const QStringList &cell = expected[row];
            const QString field = cell.value(0).trimmed();
            SCOPED_TRACE(field.toStdString());
            EXPECT_EQ(q->value(0).toString(), gridName) << "the grid name as the file spells it";
            EXPECT_EQ(q->value(10).toInt(), row) << "order 0..n-1";
            EXPECT_EQ(q->value(1).toString(), field);
            EXPECT_EQ(q->value(2).toString(), cell.value(1));
            EXPECT_EQ(q->value(3).toInt(), cell.value(2).toInt());
            // Visible and read-only count as true only when the cell text is exactly 1.
            EXPECT_EQ(q->value(4).toBool(), cell.value(3) == QLatin1String("1"));
            EXPECT_EQ(q->value(5).toBool(), cell.value(4) == QLatin1String("1"));
            EXPECT_EQ(q->value(6).toInt(), cell.value(5).toInt());
            EXPECT_EQ(q->value(7).toString(), cell.value(6));
            EXPECT_EQ(q->value(8).toString(), cell.value(7));
            EXPECT_EQ(q->value(9).toInt(), cell.value(8).toInt());
            // A misspelt field would silently drop its column when the layout loads.
            EXPECT_TRUE(schemaColumns.contains(field.toLower()) || computed.contains(field.toLower()))
                << "no column of the schema is called " << field.toStdString();
            EXPECT_FALSE(seen.contains(field.toLower())) << "a field twice in one grid";
            seen.insert(field.toLower());
            EXPECT_GT(cell.value(2).toInt(), 0) << "width";
            EXPECT_TRUE(QList<int>({0, 1, 2}).contains(cell.value(5).toInt())) << "alignment";
            EXPECT_TRUE(QList<int>({0, 1, 2}).contains(cell.value(8).toInt())) << "footer kind";
            ++row;
        }
        EXPECT_EQ(row, expected.size());
    }
    // Grid names are counted without case, so the seeded rows must name exactly as many grids as
    // there are files.
    EXPECT_EQ(scalarOf(db(), "SELECT count(DISTINCT lower(F_name)) FROM cfg_Grid").toInt(), files.size())
        << "a new database holds the delivered layouts and nothing else";
}

// Instantiates the parameterized fixture; TEST_P cases do not run until it is instantiated.
TARVIK_ENGINE_TESTS(GridLayoutTest);
