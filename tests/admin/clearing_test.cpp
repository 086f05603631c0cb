/*
 * Tests the data-clearing window and the groups it clears. SetUp adds one more receipt, OLD-7,
 * with one line, to the sample data, giving 9 bills in DepotM and 17 lines in DepotD. Each test
 * ticks boxes by object name, presses Button1 with the confirmation answered, and counts what is
 * left. The counts below follow from those totals.
 */
#include "admin/backup/dataclearing.h"
#include "admin/backup/frmdataclear.h"
#include "admin/admintest.h"

#include <QCheckBox>
#include <QPushButton>

using namespace tarvik;
using namespace tarvik::admin;
using namespace tarvik::test;

namespace {

const QString kQuestion = QStringLiteral("数据清理，将删除所有列表框所选中的所有数据表的数据，\n"
                                         "建议您在清理之前，备份当前数据，真的要清除当前数据吗？");

class ClearingTest : public AdminTest {
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        fillSample(db());
        // A line of a raw-material receipt whose number does not carry the kind's prefix.
        ASSERT_TRUE(db().exec("INSERT INTO DepotM (F_Code, F_Flag, F_OperFlag) VALUES ('OLD-7', 1, 1)").ok());
        ASSERT_TRUE(db().exec("INSERT INTO DepotD (F_Code, F_GoodCode, F_amount) VALUES ('OLD-7', 'YL1', 1)").ok());
    }
    int count(const QString &sql) { return scalarOf(db(), sql).toInt(); }
    // Ticks the named boxes and presses 确定, answering the question with `answer`.
    void clear(const QStringList &boxes, int answer = MsgOk)
    {
        TFrmDataClear window;
        for (const QString &b : boxes)
            window.box(b)->setChecked(true);
        m_prompts.answerMessages({answer});
        window.Button1->click();
    }
};

} // namespace

TEST_P(ClearingTest, one_group_goes_and_the_others_stay)
{
    // Removes the three bills of flags 1 and -1, CJD, CCD and OLD-7: 9 - 3 = 6 headers, and 17 - 5
    // = 12 lines.
    clear({"CheckBox3"}); // 材料出入库
    EXPECT_EQ(m_prompts.texts(), (QStringList{kQuestion, "数据清理成功！"}));
    EXPECT_EQ(count("SELECT count(*) FROM DepotM WHERE F_Flag IN (1, -1)"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM DepotD WHERE F_Code IN ('CJD20240506001', 'CCD20240506001', 'OLD-7')"), 0)
        << "lines go with their headers by kind, whatever their number";
    EXPECT_EQ(count("SELECT count(*) FROM DepotM"), 6);
    EXPECT_EQ(count("SELECT count(*) FROM DepotD"), 12);
    EXPECT_EQ(count("SELECT count(*) FROM DepotM WHERE F_Code IN ('LTD20240506001', 'LCD20240506001')"), 2);
    EXPECT_EQ(count("SELECT count(*) FROM t_goods"), 1) << "master data and its opening stock stay";
}

TEST_P(ClearingTest, customers_and_suppliers_are_cleared_apart)
{
    clear({"CheckBox12"}); // 供应厂商
    // The supplier group removes only rows with F_operFlag 0; the customer group then removes the
    // remaining one.
    EXPECT_EQ(count("SELECT count(*) FROM t_client WHERE F_operFlag = 0"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM t_client WHERE F_operFlag = 1"), 1);
    clear({"CheckBox11"}); // 客户资料
    EXPECT_EQ(count("SELECT count(*) FROM t_client"), 0);
}

TEST_P(ClearingTest, master_data_goes_without_the_bills_that_name_it)
{
    TFrmDataClear window;
    window.Button3->click(); // 全选
    // Every bill group unticked, so all 17 bill lines, the plan line and the launch stay while the
    // materials and products they name go.
    for (const char *bills : {"CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4", "CheckBox5", "CheckBox06"})
        window.box(bills)->setChecked(false);
    m_prompts.answerMessages({MsgOk});
    window.Button1->click();
    for (const char *table : {"t_goods", "Product", "ProductDetail", "t_treecode", "t_code", "t_client"})
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1").arg(table)), 0) << table;
    EXPECT_EQ(count("SELECT count(*) FROM DepotD"), 17);
    EXPECT_EQ(count("SELECT count(*) FROM jhDepotD"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM ProductTC"), 1);
}

TEST_P(ClearingTest, nothing_ticked_or_cancelled_changes_nothing)
{
    const QString before = fingerprint(db());
    // With nothing ticked, the question is still asked and success reported, yet the fingerprint
    // below shows that nothing changed.
    clear({});
    EXPECT_EQ(m_prompts.texts(), (QStringList{kQuestion, "数据清理成功！"}));
    clear({"CheckBox3"}, MsgCancel);
    {
        TFrmDataClear window;
        window.Button3->click();
        // Unticks every box that 全选 ticked.
        window.Button4->click(); // 不选
        for (QCheckBox *b : window.boxes)
            EXPECT_FALSE(b->isChecked());
    }
    EXPECT_EQ(fingerprint(db()), before);
    // Thirteen groups, matching the count that the clearing child process announces.
    EXPECT_EQ(clearGroups().size(), 13u);
}

TEST_P(ClearingTest, a_failing_statement_leaves_everything)
{
    // The code lists refuse to go: their statement fails after the bills' statements ran.
    if (isPg()) {
        ASSERT_TRUE(db().exec("CREATE FUNCTION keep_codes() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'kept'; END $$"
                              " LANGUAGE plpgsql")
                        .ok());
        ASSERT_TRUE(db().exec("CREATE TRIGGER t_code_keep BEFORE DELETE ON t_code FOR EACH ROW EXECUTE FUNCTION keep_codes()").ok());
    } else {
        ASSERT_TRUE(db().exec("CREATE TRIGGER t_code_keep BEFORE DELETE ON t_code BEGIN SELECT RAISE(ABORT, 'kept'); END").ok());
    }
    // The bill groups run before the code lists. Every count staying at its starting value (9
    // bills, 1 plan, 2 partners) shows the whole clearing was undone together.
    clear({"CheckBox1", "CheckBox3", "CheckBox6", "CheckBox10", "CheckBox11"});
    ASSERT_EQ(m_prompts.shown.size(), 2);
    EXPECT_EQ(m_prompts.shown[1].text, "操作失败，请检查连接...");
    EXPECT_EQ(m_prompts.shown[1].kind, MsgError);
    EXPECT_EQ(count("SELECT count(*) FROM jhDepotM"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM DepotM"), 9);
    EXPECT_EQ(count("SELECT count(*) FROM t_goods"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM t_client"), 2);
    EXPECT_EQ(count("SELECT count(*) FROM t_code"), 1);
}

TARVIK_ENGINE_TESTS(ClearingTest);
