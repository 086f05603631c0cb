/*
 * Checks that screen commands 303 and 304 open the raw-material receipt editor (flag 1) and issue
 * editor (flag -1) as child forms. Repeating a command brings back the editor already open, and no
 * prompt is shown.
 */
#include "bills/billeditor.h"
#include "bills/screens.h"

#include "data/forms.h"
#include "support/scriptedprompts.h"
#include "support/testdb.h"

using namespace tarvik;
using namespace tarvik::bills;
using namespace tarvik::test;

namespace {

class BillScreensTest : public EngineTest {
protected:
    void TearDown() override
    {
        // Clearing the registry keeps one test's registered screens from reaching the next.
        ScreenRegistry::clear();
        EngineTest::TearDown();
    }
};

} // namespace

TEST_P(BillScreensTest, commands_303_and_304_open_the_raw_material_editors_as_one_child_each)
{
    ScriptedPrompts prompts;
    registerScreens();

    ASSERT_TRUE(ScreenRegistry::open(303));
    auto *receipt = findChildForm<TfrmInGoodDeptGL>();
    ASSERT_NE(receipt, nullptr);
    EXPECT_EQ(receipt->windowTitle(), QStringLiteral("原材料入库管理"));
    EXPECT_EQ(receipt->kind().flag, 1);
    EXPECT_EQ(findChildForm<TfrmOutGoodDeptGL>(), nullptr);

    ASSERT_TRUE(ScreenRegistry::open(304));
    auto *issue = findChildForm<TfrmOutGoodDeptGL>();
    ASSERT_NE(issue, nullptr);
    EXPECT_EQ(issue->windowTitle(), QStringLiteral("原材料出库管理"));
    EXPECT_EQ(issue->kind().flag, -1);

    ASSERT_TRUE(ScreenRegistry::open(303));
    EXPECT_EQ(findChildForm<TfrmInGoodDeptGL>(), receipt) << "a second command brings the open editor to the front";
    EXPECT_TRUE(prompts.shown.isEmpty());
    // The test deletes both child forms it opened.
    delete receipt;
    delete issue;
}

TARVIK_ENGINE_TESTS(BillScreensTest);
