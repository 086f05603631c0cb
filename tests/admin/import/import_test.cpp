/*
 * Tests the master-data import from a sheet to written rows, once for each database engine the
 * fixture is instantiated with. Each case builds a SheetData with sheetOf or reads a sample
 * workbook. It fits the kind's stored column mapping to the sheet's headings with matchHeadings,
 * turns the sheet into a preview RowSet with buildPreview, and hands that preview to
 * MasterImport::run. The fixture keeps the preview and the last refusal between these steps, so
 * previewOf must come before runImport, and one preview can be run under several kinds. Results
 * are checked by querying the tables directly.
 */
#include "admin/import/importkind.h"
#include "admin/import/importmapping.h"
#include "admin/import/masterimport.h"
#include "admin/import/workbook.h"
#include "data/rowset.h"
#include "data/seed.h"
#include "data/session.h"
#include "master/categorytree.h"
#include "support/testdb.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlRecord>

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::admin;
using namespace tarvik::test;

namespace {

// A sheet of the given headings and rows, as a reader gives it.
SheetData sheetOf(const QStringList &headings, const QList<QStringList> &rows)
{
    // The sheet name is fixed; only the headings, rows and row numbers matter to the tests that
    // use this helper.
    SheetData s;
    s.name = QStringLiteral("Sheet1");
    s.headings = headings;
    s.rows = rows;
    // Numbers start at 2 because sheet row 1 holds the headings, so the given rows stand for sheet
    // rows 2, 3, 4 and on.
    for (int i = 0; i < rows.size(); ++i)
        s.rowNumbers << i + 2;
    return s;
}

// Fixture for the TEST_P cases below, which the TARVIK_ENGINE_TESTS line at the end instantiates
// for the engines under test.
class ImportTest : public EngineTest {
protected:
    // The preview of a sheet under the kind's delivered mapping, fitted to the sheet.
    void previewOf(int kind, const SheetData &sheet)
    {
        // The kind must be one that ImportKind::byKind knows, because its result is dereferenced
        // directly.
        auto mapping = loadMapping(dm().db(), ImportKind::byKind(kind)->table);
        ASSERT_TRUE(mapping.ok());
        // matchHeadings edits the mapping in place: a row whose heading the sheet lacks loses its
        // field, as the preview test checks.
        matchHeadings(*mapping, sheet.headings);
        // Fills m_preview, which runImport reads next.
        buildPreview(sheet, *mapping, m_preview);
    }
    // Runs the import of the current preview as the given kind and returns what run reports.
    Result<ImportOutcome> runImport(int kind)
    {
        MasterImport import(dm().db(), *ImportKind::byKind(kind));
        // Only the preview is read, not the sheet, so one preview can be imported under two kinds,
        // as the customer and supplier case does.
        auto r = import.run(m_preview);
        // Copied before the MasterImport goes out of scope so tests can check the refused row and
        // field. The row is a zero-based preview index while the message counts from 1, so index 2
        // is reported as 第3行.
        m_refusal = import.refusal();
        return r;
    }
    // Adds one node to the category tree chosen by flag and fails the test if the store refuses
    // it.
    void addCategory(const QString &flag, const QString &code, const QString &name, const QString &path)
    {
        // The first member gets the code's length, 3 for 001 and 6 for 001001.
        ASSERT_TRUE(CategoryStore(db()).insert({int(code.size()), code, name, path}, flag).ok());
    }
    // Takes the first column of the query's first row as an int; used for counts.
    int count(const QString &sql) { return scalarOf(db(), sql).toInt(); }

    RowSet m_preview;
    RowRefusal m_refusal;
};

TEST_P(ImportTest, a_new_database_holds_the_mapping_of_each_table_and_the_samples_carry_its_headings)
{
    // Kinds 3 and 4 both write t_client, as the customer and supplier case shows.
    for (int kind : {1, 2, 3, 4, 10, 11, 12, 13}) {
        SCOPED_TRACE(kind);
        const ImportKind &k = *ImportKind::byKind(kind);
        auto mapping = loadMapping(db(), k.table);
        ASSERT_TRUE(mapping.ok());
        ASSERT_FALSE(mapping->isEmpty());
        QStringList headings;
        // Only mapping rows with a default heading count. Custom columns, whose field is empty,
        // are left out of the expected headings.
        for (const MappingRow &m : *mapping)
            if (!m.field.isEmpty())
                headings << m.field;
        // Compared without case because the mapping row and the kind may spell the column name
        // differently.
        EXPECT_EQ(mapping->first().sField.toLower(), k.codeField.toLower()) << "the code comes first";

        // The sample in the program folder is a workbook with those headings and two rows.
        const QString sample = QDir(sampleFolder()).filePath(k.sampleFile);
        ASSERT_TRUE(QFileInfo::exists(sample)) << sample.toStdString();
        EXPECT_TRUE(sample.endsWith(QLatin1String(".xlsx")));
        auto book = openWorkbook(sample);
        ASSERT_TRUE(book.ok()) << book.message().toStdString();
        auto sheet = (*book)->readSheet(0);
        ASSERT_TRUE(sheet.ok());
        // Order matters: the sample's headings must follow the mapped rows in mapping order.
        EXPECT_EQ(sheet->headings, headings);
        EXPECT_EQ(sheet->rows.size(), 2);
    }
    // Custom columns are offered under the captions the user gave them, not mapped by default.
    systemOptions().CustomCaptions[0] = QStringLiteral("颜色");
    auto goods = loadMapping(db(), QStringLiteral("t_goods"));
    ASSERT_TRUE(goods.ok());
    auto zf1 = std::find_if(goods->begin(), goods->end(), [](const MappingRow &m) { return m.sField == "F_ZF1"; });
    ASSERT_NE(zf1, goods->end());
    EXPECT_EQ(zf1->fieldName, QStringLiteral("颜色"));
    EXPECT_TRUE(zf1->field.isEmpty());

    // A database made before the mapping was delivered gets it from tarvik-admin upgrade, once.
    ASSERT_TRUE(db().exec(QStringLiteral("DELETE FROM cfg_import WHERE F_tablename = 'depotD'")).ok());
    auto added = addMissingImportMappings(db());
    ASSERT_TRUE(added.ok());
    EXPECT_EQ(added->size(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cfg_import WHERE F_tablename = 'depotD'")), 9);
    // A second run reports nothing, because each table now has its rows.
    auto again = addMissingImportMappings(db());
    ASSERT_TRUE(again.ok());
    EXPECT_TRUE(again->isEmpty());
}

TEST_P(ImportTest, the_preview_takes_mapped_cells_only_and_drops_rows_without_any)
{
    // The second heading has blanks inside it, and 仓库 has no mapping row at all.
    const SheetData sheet = sheetOf({QStringLiteral("原料编码"), QStringLiteral("原 料 名 称"), QStringLiteral("单位"),
                                     QStringLiteral("仓库")},
                                    {{QStringLiteral("A1"), QStringLiteral("圆钢"), QStringLiteral("公斤"), QStringLiteral("一号")},
                                     {QString(), QString(), QStringLiteral("个")},      // only some cells
                                     {QString(), QStringLiteral(" "), QString(), QStringLiteral("二号")}}); // nothing mapped
    auto mapping = loadMapping(db(), QStringLiteral("t_goods"));
    ASSERT_TRUE(mapping.ok());
    // Before F_name is cleared, every heading except 仓库 finds its row.
    matchHeadings(*mapping, sheet.headings);
    QStringList mapped;
    for (const MappingRow &m : *mapping)
        if (!m.field.isEmpty())
            mapped << m.sField + QLatin1Char('=') + m.field;
    // Headings compare without blanks; those the sheet lacks are cleared; the sheet's spelling is kept.
    EXPECT_EQ(mapped, QStringList({QStringLiteral("F_code=原料编码"), QStringLiteral("F_name=原 料 名 称"),
                                   QStringLiteral("F_unit=单位")}));

    // A mapping row left empty leaves its column empty in every row.
    for (MappingRow &m : *mapping)
        if (m.sField == QLatin1String("F_name"))
            m.field.clear();
    // F_name is cleared first, so the third row has only a blank name, which is no longer mapped,
    // and 仓库, which never was. It is dropped. The second row keeps only its unit.
    buildPreview(sheet, *mapping, m_preview);
    ASSERT_EQ(m_preview.count(), 2);
    // Every mapping row becomes a preview column, mapped or not.
    EXPECT_EQ(m_preview.fieldCount(), mapping->size());
    EXPECT_EQ(m_preview.text(0, QStringLiteral("F_code")), QStringLiteral("A1"));
    EXPECT_TRUE(m_preview.value(0, QStringLiteral("F_name")).isNull());
    EXPECT_EQ(m_preview.text(1, QStringLiteral("F_unit")), QStringLiteral("个"));
    EXPECT_TRUE(m_preview.value(1, QStringLiteral("F_code")).isNull());
    // A column the sheet lacks still carries the caption from its mapping row.
    EXPECT_EQ(m_preview.fieldCaption(m_preview.fieldIndex(QStringLiteral("F_amount"))), QStringLiteral("期初数量"));
}

TEST_P(ImportTest, materials_are_written_through_the_store_with_their_categories_numbers_and_dates)
{
    // A path is two backslashes, the root name, then one backslash before each lower level; 001001
    // sits under 001.
    addCategory(kGoodTypeFlag, QStringLiteral("001"), QStringLiteral("钢材"), QStringLiteral("\\\\钢材"));
    addCategory(kGoodTypeFlag, QStringLiteral("001001"), QStringLiteral("圆钢"), QStringLiteral("\\\\钢材\\圆钢"));
    addCategory(kGoodTypeFlag, QStringLiteral("002"), QStringLiteral("五金件"), QStringLiteral("\\\\五金件"));
    // An existing material whose code differs from the sheet's yl0009 only in case.
    ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO t_goods (F_code, F_name, F_flag) VALUES ('YL0009', '旧料', false)")).ok());
    const SheetData sheet = sheetOf(
        {QStringLiteral("原料编码"), QStringLiteral("原料名称"), QStringLiteral("类型"), QStringLiteral("期初数量"),
         QStringLiteral("单价"), QStringLiteral("金额"), QStringLiteral("字符项一"), QStringLiteral("日期项一"),
         QStringLiteral("备注")},
        {{QStringLiteral(" YL0001 "), QStringLiteral("圆钢"), QStringLiteral("钢材 / 圆钢"), QStringLiteral("1,200"),
          QStringLiteral("4.6"), QString(), QStringLiteral("红"), QStringLiteral("2024/3/5"), QStringLiteral("第一行\n第二行")},
         {QStringLiteral("YL0002"), QStringLiteral("螺栓"), QStringLiteral("五金件"), QString(), QString(),
          QStringLiteral("12.5"), QString(), QStringLiteral("20240306"), QString()},
         {QStringLiteral("yl0009"), QStringLiteral("已有的"), QString(), QString(), QString(), QString(), QString(), QString(),
          QString()},
         {QStringLiteral("YL0003"), QStringLiteral("无类型\t材料"), QStringLiteral("\\\\钢材\\圆钢"), QStringLiteral("2"),
          QStringLiteral("3"), QString(), QString(), QString(), QString()},
         {QString(), QString(), QString(), QStringLiteral("5")}});
    // Captions index 0 and 8 so that the sheet's 字符项一 and 日期项一 columns find mapping rows.
    systemOptions().CustomCaptions[0] = QStringLiteral("字符项一");
    systemOptions().CustomCaptions[8] = QStringLiteral("日期项一");
    previewOf(1, sheet);
    auto done = runImport(1);
    ASSERT_TRUE(done.ok()) << done.message().toStdString();
    // YL0001, YL0002 and YL0003 are written. yl0009 is reported as existing, and the last row,
    // which holds only a quantity, is dropped.
    EXPECT_EQ(done->written, 3);
    EXPECT_EQ(done->existing, QStringList{QStringLiteral("yl0009")}) << "a code already kept, without case";
    EXPECT_EQ(done->dropped, 1) << "a row with neither code nor name";
    EXPECT_NE(importSuccessMessage(*done).indexOf(QStringLiteral("yl0009")), -1);

    // Looks up one column by the exact stored code. The sheet wrote YL0001 with blanks around it,
    // so finding it also shows the code was trimmed.
    auto row = [&](const char *code, const char *column) {
        return scalarOf(db(), QStringLiteral("SELECT %1 FROM t_goods WHERE F_code = ?").arg(QString::fromLatin1(column)),
                        {QString::fromLatin1(code)});
    };
    // 钢材 / 圆钢, with blanks around the slash, resolves to the child node's full path.
    EXPECT_EQ(row("YL0001", "F_type").toString(), QStringLiteral("\\\\钢材\\圆钢"));
    // 1,200 is read with its thousands separator; then 1200 x 4.6 = 5520 for the amount below.
    EXPECT_DOUBLE_EQ(row("YL0001", "F_amount").toDouble(), 1200);
    EXPECT_DOUBLE_EQ(row("YL0001", "F_totalPrice").toDouble(), 5520) << "an empty amount is quantity x price";
    EXPECT_EQ(row("YL0001", "F_ZF1").toString(), QStringLiteral("红"));
    // Both 2024/3/5 and the eight-digit 20240306 are read as dates.
    EXPECT_EQ(toDate(row("YL0001", "F_RQ1")), QDate(2024, 3, 5));
    EXPECT_EQ(row("YL0001", "F_Memo1").toString(), QStringLiteral("第一行\n第二行")) << "remarks keep their lines";
    EXPECT_FALSE(row("YL0001", "F_flag").toBool());
    // YL0002's type is the root name alone; YL0003's was already a full path.
    EXPECT_EQ(row("YL0002", "F_type").toString(), QStringLiteral("\\\\五金件")) << "a category found by its name";
    EXPECT_DOUBLE_EQ(row("YL0002", "F_totalPrice").toDouble(), 12.5);
    EXPECT_EQ(toDate(row("YL0002", "F_RQ1")), QDate(2024, 3, 6));
    EXPECT_EQ(row("YL0003", "F_name").toString(), QStringLiteral("无类型 材料")) << "a one-line text loses its tab";
    EXPECT_EQ(row("YL0009", "F_name").toString(), QStringLiteral("旧料")) << "the kept material is left as it was";
    EXPECT_FALSE(scalarOf(db(), QStringLiteral("SELECT F_b2 FROM SysInfo")).toBool()) << "the option stays";
}

TEST_P(ImportTest, a_refused_row_names_row_column_and_reason_and_nothing_is_written)
{
    addCategory(kGoodTypeFlag, QStringLiteral("001"), QStringLiteral("钢材"), QStringLiteral("\\\\钢材"));
    const QStringList headings = {QStringLiteral("原料编码"), QStringLiteral("原料名称"), QStringLiteral("类型"),
                                  QStringLiteral("期初数量"), QStringLiteral("日期项一")};
    // Two valid rows come before the bad one and one comes after it. The refusal must name the
    // third row, and none of the rows, even the valid ones before it, may be written.
    const QStringList good1 = {QStringLiteral("A1"), QStringLiteral("甲"), QStringLiteral("钢材"), QStringLiteral("1"), QString()};
    const QStringList good2 = {QStringLiteral("A2"), QStringLiteral("乙"), QString(), QStringLiteral("2"), QString()};
    systemOptions().CustomCaptions[8] = QStringLiteral("日期项一");
    struct Case {
        const char *what;
        QStringList bad;
        const char *field;
        QString message;
    } cases[] = {
        {"a word in a number column", {QStringLiteral("A3"), QStringLiteral("丙"), QString(), QStringLiteral("十二"), QString()},
         "F_amount", QStringLiteral("第3行：“期初数量”的值“十二”不是有效的数字，只能填写 -99,999,999,999.9999 到 99,999,999,999.9999 之间的数！")},
        {"a number out of range", {QStringLiteral("A3"), QStringLiteral("丙"), QString(), QStringLiteral("1e12"), QString()},
         "F_amount", QStringLiteral("第3行：“期初数量”的值“1e12”超出范围，只能填写 -99,999,999,999.9999 到 99,999,999,999.9999 之间的数！")},
        {"an impossible date", {QStringLiteral("A3"), QStringLiteral("丙"), QString(), QString(), QStringLiteral("2024-02-30")},
         "F_RQ1", QStringLiteral("第3行：“日期项一”的值“2024-02-30”不是有效的日期，请写成 yyyy-MM-dd 的样子！")},
        {"a name without a code", {QString(), QStringLiteral("丙"), QString(), QString(), QString()}, "F_code",
         QStringLiteral("第3行：没有填写“原料编码”，请在预览中补上或删除这一行！")},
        {"a code repeated without case", {QStringLiteral("a1"), QStringLiteral("丙"), QString(), QString(), QString()}, "F_code",
         QStringLiteral("第3行：“原料编码”为“a1”，与第1行相同（编号不区分字母大小写），请改正或删除其中一行！")},
        {"a category the tree lacks", {QStringLiteral("A3"), QStringLiteral("丙"), QStringLiteral("钢材/圆钢"), QString(), QString()},
         "F_type", QStringLiteral("第3行：类型“钢材/圆钢”不在原材料类型中！请先在“原材料类型设置”中建立它，或在预览中改正。")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The fourth row, A4 丁, has only a code and a name.
        previewOf(1, sheetOf(headings, {good1, good2, c.bad, {QStringLiteral("A4"), QStringLiteral("丁")}}));
        auto done = runImport(1);
        ASSERT_FALSE(done.ok());
        EXPECT_EQ(done.message(), c.message);
        // Zero-based index of the bad row, whose message says 第3行.
        EXPECT_EQ(m_refusal.row, 2);
        EXPECT_EQ(m_refusal.field, QString::fromLatin1(c.field));
        // Checked for every case: t_goods stays empty even though two valid rows come first.
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM t_goods")), 0);
    }
}

TEST_P(ImportTest, a_row_the_database_refuses_in_the_middle_of_the_write_takes_every_row_back)
{
    // The engine refuses one code, as a constraint of the installation might.
    if (isPg()) {
        // PostgreSQL needs a trigger function. The else branch writes the same refusal as a
        // trigger with RAISE(ABORT).
        ASSERT_TRUE(db().exec(QStringLiteral(
                                  "CREATE FUNCTION refuse_bad() RETURNS trigger AS $$ BEGIN "
                                  "IF NEW.F_code = 'BAD' THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ "
                                  "LANGUAGE plpgsql"))
                        .ok());
        ASSERT_TRUE(db().exec(QStringLiteral("CREATE TRIGGER refuse_bad BEFORE INSERT ON t_goods FOR EACH ROW "
                                             "EXECUTE FUNCTION refuse_bad()"))
                        .ok());
    } else {
        ASSERT_TRUE(db().exec(QStringLiteral("CREATE TRIGGER refuse_bad BEFORE INSERT ON t_goods WHEN NEW.F_code = 'BAD' "
                                             "BEGIN SELECT RAISE(ABORT, 'refused'); END"))
                        .ok());
    }
    // BAD is the third of four rows, so two rows are inserted before the engine refuses one.
    previewOf(1, sheetOf({QStringLiteral("原料编码"), QStringLiteral("原料名称")},
                         {{QStringLiteral("A1"), QStringLiteral("甲")},
                          {QStringLiteral("A2"), QStringLiteral("乙")},
                          {QStringLiteral("BAD"), QStringLiteral("丙")},
                          {QStringLiteral("A4"), QStringLiteral("丁")}}));
    auto done = runImport(1);
    ASSERT_FALSE(done.ok());
    EXPECT_TRUE(done.message().startsWith(QStringLiteral("第3行："))) << done.message().toStdString();
    // The engine's own text travels in the error detail, while the message names the preview row.
    EXPECT_NE(done.error().detail.indexOf(QStringLiteral("refused")), -1) << done.error().detail.toStdString();
    EXPECT_EQ(m_refusal.row, 2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM t_goods")), 0) << "the rows before it are taken back";
    // No transaction is left open after the failure.
    EXPECT_FALSE(dm().db().inTransaction());
}

TEST_P(ImportTest, customers_and_suppliers_from_the_same_sheet_differ_only_in_their_kind)
{
    const SheetData sheet = sheetOf({QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("联系人"),
                                     QStringLiteral("电话"), QStringLiteral("银行帐号"), QStringLiteral("备注")},
                                    {{QStringLiteral("W01"), QStringLiteral("华联五金"), QStringLiteral("周海涛"),
                                      QStringLiteral("0574-87261538"), QStringLiteral("6222020200112233"), QStringLiteral("月结")},
                                     {QStringLiteral("W02"), QStringLiteral("东润进出口"), QString(), QString(), QString(),
                                      QString()}});
    // One preview serves both imports below.
    previewOf(3, sheet);
    auto customers = runImport(3);
    ASSERT_TRUE(customers.ok()) << customers.message().toStdString();
    auto suppliers = runImport(4); // the same preview, as suppliers: codes are unique within a kind only
    ASSERT_TRUE(suppliers.ok()) << suppliers.message().toStdString();
    EXPECT_EQ(customers->written, 2);
    EXPECT_EQ(suppliers->written, 2);

    // Reads every row with one F_operFlag and drops F_ID and F_operFlag so the two kinds compare
    // on all other columns. Names are lowercased because engines may report column names in
    // different case.
    auto rowsOf = [&](int flag) {
        auto q = db().exec(QStringLiteral("SELECT * FROM t_client WHERE F_operFlag = ? ORDER BY F_Code"), {flag});
        EXPECT_TRUE(q.ok());
        QList<QVariantMap> rows;
        while (q->next()) {
            QVariantMap row;
            const QSqlRecord rec = q->record();
            for (int i = 0; i < rec.count(); ++i) {
                const QString name = rec.fieldName(i).toLower();
                if (name != QLatin1String("f_id") && name != QLatin1String("f_operflag"))
                    row.insert(name, q->value(i).toString());
            }
            rows << row;
        }
        return rows;
    };
    const QList<QVariantMap> c = rowsOf(1);
    ASSERT_EQ(c.size(), 2);
    // The rows for flags 1 and 0 must match column for column.
    EXPECT_EQ(c, rowsOf(0));
    EXPECT_EQ(c[0].value(QStringLiteral("f_phone")).toString(), QStringLiteral("0574-87261538"));
    EXPECT_EQ(c[0].value(QStringLiteral("f_account")).toString(), QStringLiteral("6222020200112233"));

    // Imported again, every code is kept already: nothing is written, and it says so.
    auto again = runImport(3);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->written, 0);
    // Both codes are reported, matching the two rows of the sheet.
    EXPECT_EQ(again->existing.size(), 2);
}

TEST_P(ImportTest, products_are_written_through_their_store_with_an_empty_bill_of_materials)
{
    addCategory(kProductTypeFlag, QStringLiteral("001"), QStringLiteral("电风扇"), QStringLiteral("\\\\电风扇"));
    addCategory(kProductTypeFlag, QStringLiteral("001001"), QStringLiteral("台扇"), QStringLiteral("\\\\电风扇\\台扇"));
    // 电风扇/台扇 resolves in the product tree built above.
    previewOf(2, sheetOf({QStringLiteral("货号"), QStringLiteral("品名"), QStringLiteral("类型"), QStringLiteral("期初库存"),
                          QStringLiteral("单价")},
                         {{QStringLiteral("CP1"), QStringLiteral("台扇"), QStringLiteral("电风扇/台扇"), QStringLiteral("10"),
                           QStringLiteral("128")}}));
    auto done = runImport(2);
    ASSERT_TRUE(done.ok()) << done.message().toStdString();
    EXPECT_EQ(scalarOf(db(), QStringLiteral("SELECT F_type FROM Product WHERE F_code = 'CP1'")).toString(),
              QStringLiteral("\\\\电风扇\\台扇"));
    // No amount column is given, so the total is 10 x 128 = 1280.
    EXPECT_DOUBLE_EQ(scalarOf(db(), QStringLiteral("SELECT F_totalprice FROM Product WHERE F_code = 'CP1'")).toDouble(), 1280);
    // The product gets no bill-of-materials rows.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ProductDetail")), 0);
}

TARVIK_ENGINE_TESTS(ImportTest);

} // namespace
