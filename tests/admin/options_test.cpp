/*
 * Tests the company-information and software-options windows. The e-mail check and home-page URL
 * builder are tested as plain functions. TFrmUserInfo is tested for refill, reload, trimmed save
 * and link opening. TfrmSysInfoGl is tested for writing SystemOptions, the KeyValue table and
 * config.ini, and for updating an already open DataGrid. fingerprint(db()) is compared before and
 * after to show that a closed dialog wrote nothing.
 */
#include "admin/options/frmsysinfogl.h"
#include "admin/options/frmuserinfo.h"
#include "admin/options/optionsstore.h"
#include "admin/admintest.h"
#include "data/grid/datagrid.h"
#include "data/grid/gridservices.h"
#include "data/rowset.h"
#include "data/session.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

using namespace tarvik;
using namespace tarvik::admin;
using namespace tarvik::test;

// The cases mark the rules: something before the at sign, a full stop after it, no two full stops
// in a row, no blank, ASCII only. There must also be at least three characters after the first
// full stop past the at sign. For example, "mail.tarvik.cn" leaves "tarvik.cn" after it and
// passes, while "tarvik.cn" leaves "cn" and fails.
TEST(EmailCheck, follows_the_rules_of_the_company_dialog)
{
    const std::pair<const char *, bool> cases[] = {
        {"sales@tarvik.com", true},
        {"sales@tarvik.cn", false},      // two letters after the only full stop
        {"sales@mail.tarvik.cn", true},  // two full stops: the first has three or more after it
        {"sales@ab.c.d", true},          // three characters ("c.d") after the first full stop
        {"s@abc.de.fg", true},
        {"@tarvik.com", false},          // nothing before the at sign
        {"sales@t.co", false},           // "t.co": four characters, the full stop at 2, not below 2
        {"sales@tcom", false},           // no full stop after the at sign
        {"sales@tarvik..com", false},    // two full stops in a row
        {"sales.tarvik.com", false},     // no at sign
        {"sa les@tarvik.com", false},    // a blank
        {"销售@tarvik.com", false},      // outside ASCII
        {"a_b-c.d@x-y.org", true},
        {"a@b@cde.com", true},           // a second at sign is an allowed character
    };
    for (const auto &[text, valid] : cases)
        EXPECT_EQ(IsValidEmail(QString::fromUtf8(text)), valid) << text;
}

// Input is trimmed first; a blank input gives an empty URL.
TEST(HomePage, gets_http_in_front_unless_it_names_its_scheme)
{
    EXPECT_EQ(HomePageUrl(" www.tarvik.com ").toString(), "http://www.tarvik.com");
    EXPECT_EQ(HomePageUrl("http://www.tarvik.com/a").toString(), "http://www.tarvik.com/a");
    EXPECT_EQ(HomePageUrl("https://tarvik.com").toString(), "https://tarvik.com");
    EXPECT_TRUE(HomePageUrl("  ").isEmpty());
}

namespace {

// The fixture as it stands, named so that the options tests get their own parameterised suite.
class OptionsTest : public AdminTest {};

} // namespace

TEST_P(OptionsTest, company_dialog_refills_saves_trimmed_values_and_opens_its_links)
{
    TFrmUserInfo dlg;
    // The dialog starts filled with the company name stored by the fixture.
    EXPECT_EQ(dlg.edtCode->text(), "我的公司");
    const QString before = fingerprint(db());
    dlg.BitBtn1->click(); // 重填
    EXPECT_TRUE(dlg.edtCode->text().isEmpty());
    dlg.BitBtn4->click(); // 关闭
    EXPECT_EQ(fingerprint(db()), before) << "重填 then 关闭 changes nothing";

    TFrmUserInfo again;
    again.BitBtn1->click();
    again.BitBtn3->click(); // 修改 loads the stored values again
    EXPECT_EQ(again.edtCode->text(), "我的公司");
    // The name holds blanks to be trimmed and a quote the SQL must carry through.
    again.edtCode->setText("  泰维克'机械 ");
    // An address that fails IsValidEmail is still saved, as the success message shows; it only
    // stops openEmail later.
    again.edtEmail->setText("sales@tarvik.cn");
    again.edtHomepage->setText("www.tarvik.com");
    again.Mem->setPlainText("做齿轮 100%");
    again.BitBtn2->click();
    EXPECT_EQ(m_prompts.texts(), QStringList{"当前更改成功！"});
    EXPECT_EQ(scalarOf(db(), "SELECT F_Code FROM SysInfo").toString(), "泰维克'机械");
    EXPECT_EQ(scalarOf(db(), "SELECT F_Mem FROM SysInfo").toString(), "做齿轮 100%");
    EXPECT_EQ(systemOptions().CompanyName, "泰维克'机械");

    again.openEmail(); // a two-letter ending: nothing opens
    again.edtEmail->setText("sales@tarvik.com");
    again.openEmail();
    again.openHomepage();
    // Only the two later calls open anything; the mail link carries a "?subject" suffix.
    EXPECT_EQ(m_prompts.openedUrls,
              (QList<QUrl>{QUrl("mailto:sales@tarvik.com?subject"), QUrl("http://www.tarvik.com")}));
}

TEST_P(OptionsTest, options_are_stored_and_take_effect_in_open_grids_at_once)
{
    // An open window's grid, formatted and captioned as a screen does it.
    SystemOptions &o = systemOptions();
    ASSERT_TRUE(OptionsStore(db()).loadOptions(o).ok());
    o.CustomVisible[0] = true;
    o.CustomCaptions[0] = "颜色";
    dm().BuildDisplayFormats();
    RowSet rows;
    // With these fields, column 1 is the amount, 2 the price, 3 the total, and 4 and 5 are the
    // first two custom columns.
    rows.setFields({"F_code", "F_amount", "F_price", "F_totalPrice", "F_ZF1", "F_ZF2"});
    DataGrid grid;
    grid.setRowSet(&rows);
    for (const QString &f : rows.fieldNames())
        grid.addColumn(GridColumn(f, f));
    FormatGridColumns(&grid, 1, 1);
    ApplyCustomFieldCaptions(&grid);
    // The amount column's display format before the dialog changes it.
    ASSERT_EQ(grid.column(1).displayFormat, "0.##");
    ASSERT_TRUE(grid.column(4).visible);

    TfrmSysInfoGl dlg;
    EXPECT_TRUE(dlg.customBoxes[0]->isChecked());
    EXPECT_TRUE(dlg.customEdits[0]->isEnabled());
    EXPECT_FALSE(dlg.customEdits[1]->isEnabled()) << "a caption is typed only for a column that is shown";
    // Zero decimals gives "0." for the amount and ",0." for the price, which also gets a thousands
    // separator. Four total decimals give ",0.00##": two fixed places and two optional ones.
    dlg.rceAmount->setValue(0);
    dlg.rcePrice->setValue(0);
    dlg.rceTotal->setValue(4);
    dlg.customBoxes[0]->setChecked(false); // hidden, caption kept
    dlg.customBoxes[1]->setChecked(true);
    dlg.customEdits[1]->setText("产地'二");
    // The two boxes ticked here are expected to turn on AutoItemCode and BarcodeInput.
    dlg.CheckBox2->setChecked(true);
    dlg.cbTM->setChecked(true);
    dlg.rsPrintNum->setValue(12);
    dlg.btnOk->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(m_prompts.texts(), QStringList{"当前软件设置更改成功！"});

    EXPECT_EQ(o.AmountFormat, "0.");
    EXPECT_EQ(o.PriceFormat, ",0.");
    EXPECT_EQ(o.TotalFormat, ",0.00##");
    EXPECT_TRUE(o.AutoItemCode);
    EXPECT_TRUE(o.BarcodeInput);
    EXPECT_EQ(o.PrintRows, 12);
    // The open grid follows at once.
    EXPECT_EQ(grid.column(1).displayFormat, "0.");
    EXPECT_EQ(grid.column(2).displayFormat, ",0.");
    EXPECT_EQ(grid.column(3).displayFormat, ",0.00##");
    EXPECT_EQ(grid.column(3).footerFormat, ",0.00##");
    EXPECT_FALSE(grid.column(4).visible);
    EXPECT_EQ(grid.column(4).title, "颜色");
    EXPECT_TRUE(grid.column(5).visible);
    EXPECT_EQ(grid.column(5).title, "产地'二");

    // Stored: the database and config.ini, read back as a new login would.
    EXPECT_EQ(scalarOf(db(), "SELECT F_Value FROM KeyValue ORDER BY F_ID LIMIT 1").toString(), "颜色");
    EXPECT_FALSE(scalarOf(db(), "SELECT F_Flag FROM KeyValue ORDER BY F_ID LIMIT 1").toBool());
    SystemOptions fresh;
    ASSERT_TRUE(OptionsStore(db()).loadOptions(fresh).ok());
    EXPECT_EQ(fresh.AmountDecimals, 0);
    EXPECT_EQ(fresh.TotalDecimals, 4);
    EXPECT_TRUE(fresh.AutoItemCode);
    EXPECT_EQ(fresh.CustomCaptions[1], "产地'二");
    EXPECT_TRUE(fresh.CustomVisible[1]);
    // Entry 12 was not touched by the dialog and keeps the caption it was loaded with.
    EXPECT_EQ(fresh.CustomCaptions[11], "备用项") << "entry 12 stays as loaded";
    EXPECT_EQ(config().readInteger(kSectionConfig, kKeyPrintRows, 0), 12);
    EXPECT_TRUE(config().readBool(kSectionConfig, kKeyBarcode, false));
}

TEST_P(OptionsTest, captions_are_kept_when_the_custom_column_table_lacks_rows)
{
    // Keeps only the rows whose F_ID is at most the smallest plus 2; for example, with a smallest
    // F_ID of 1, rows 1 to 3 stay. Saving must then write the missing rows, bringing the table
    // back to 12.
    ASSERT_TRUE(db().exec("DELETE FROM KeyValue WHERE F_ID > (SELECT min(F_ID) + 2 FROM KeyValue)").ok());
    ASSERT_TRUE(OptionsStore(db()).loadOptions(systemOptions()).ok());
    TfrmSysInfoGl dlg;
    dlg.customBoxes[10]->setChecked(true);
    dlg.customEdits[10]->setText("到期日");
    dlg.btnOk->click();
    EXPECT_EQ(scalarOf(db(), "SELECT count(*) FROM KeyValue").toInt(), 12);
    SystemOptions fresh;
    ASSERT_TRUE(OptionsStore(db()).loadOptions(fresh).ok());
    EXPECT_EQ(fresh.CustomCaptions[10], "到期日");
    EXPECT_TRUE(fresh.CustomVisible[10]);
}

// Close must leave the database, the options in memory and config.ini as they were; the changed
// spin box value 7 is dropped, and no PrintRows key is written.
TEST_P(OptionsTest, closing_the_options_dialog_changes_nothing)
{
    const QString before = fingerprint(db());
    const SystemOptions o = systemOptions();
    TfrmSysInfoGl dlg;
    dlg.rceAmount->setValue(7);
    dlg.btnClose->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(fingerprint(db()), before);
    EXPECT_EQ(systemOptions().AmountDecimals, o.AmountDecimals);
    EXPECT_FALSE(config().hasKey(kSectionConfig, kKeyPrintRows));
}

TARVIK_ENGINE_TESTS(OptionsTest);
