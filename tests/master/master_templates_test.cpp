// The delivered list templates of the master windows, printed the way the windows print them.
#include "data/report/report.h"
#include "data/report/reportpreview.h"
#include "data/rowset.h"
#include "data/session.h"
#include "master/clt/frmcltman.h"
#include "master/frmgoodgl.h"
#include "master/goodsstore.h"
#include "master/partnerstore.h"
#include "master/product/frmproductgl.h"
#include "master/productstore.h"
#include "support/scriptedprompts.h"
#include "support/testdb.h"
#include "printers.h"


#include <functional>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// Fixture for the print checks: each test starts with two goods, one product whose BOM lists both
// goods, and one customer and one supplier, so every list window has rows of its own to print.
class MasterTemplatesTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // When the base setup has skipped the test, returning here keeps the seeding from running
        // at all.
        if (IsSkipped())
            return;
        setReportFolder({}); // the delivered templates in the program folder
        systemOptions().CompanyName = QStringLiteral("宁波恒达机械制造有限公司");
        for (const auto &[code, name, price] : {std::tuple{"GL01", "角钢", 12.5}, {"GL02", "圆钢", 4.25}}) {
            GoodsRecord g;
            g.code = QString::fromLatin1(code);
            g.name = QString::fromUtf8(name);
            g.spec = QStringLiteral("Q235");
            g.unit = QStringLiteral("米");
            g.price = price;
            // An ASSERT in SetUp ends the setup at the first failed save, and gtest then does not
            // run the test body.
            ASSERT_TRUE(GoodsStore(db()).saveNew(g, false).ok());
        }
        ProductRecord p;
        p.code = QStringLiteral("P01");
        p.name = QStringLiteral("餐桌");
        p.unit = QStringLiteral("张");
        p.price = 380;
        RowSet bom;
        // The BOM set gets its columns here before any row is appended, so the rows below carry
        // the fields the save reads.
        ProductStore::openEmptyBom(bom);
        // Two BOM lines, 4.0 and 2.5 units, both at price 3.0; the detail print checks their
        // material codes and names.
        for (const auto &[code, name, amount] : {std::tuple{"GL01", "角钢", 4.0}, {"GL02", "圆钢", 2.5}})
            bom.appendRow({{"F_goodcode", QString::fromLatin1(code)}, {"F_goodName", QString::fromUtf8(name)},
                           {"F_unit", QStringLiteral("米")}, {"F_amount", amount}, {"F_price", 3.0}});
        ASSERT_TRUE(ProductStore(db()).save(ProductEditMode::New, p, bom).ok());
        // One partner of each kind with names that differ, so each partner print can require its
        // own name and forbid the other kind's name.
        for (const auto &[kind, code, name] : {std::tuple{PartnerKind::Customer, "K01", "宏达家具城"},
                                               {PartnerKind::Supplier, "S01", "华东木业"}}) {
            PartnerRecord r;
            r.code = QString::fromLatin1(code);
            r.name = QString::fromUtf8(name);
            r.linkMan = QStringLiteral("张三");
            ASSERT_TRUE(PartnerStore(db()).save(kind, PartnerEditMode::New, r).ok());
        }
    }
    void TearDown() override
    {
        // Resetting the report folder here leaves the next test on the delivered templates,
        // whatever this test changed.
        setReportFolder({});
        EngineTest::TearDown();
    }
};

// One window print path and the template it must print with; priceRight false logs on without the
// price right before printing.
struct TemplateCase {
    const char *name;
    bool priceRight;
    std::function<void()> print; // opens the window and prints as its "打印" does
    QStringList shown;           // texts the printed pages hold
    QStringList hidden;          // texts they must not hold
};

} // namespace

TEST_P(MasterTemplatesTest, delivered_templates_pass_the_checker_and_print_the_window_data)
{
    // The same goods window prints twice: with the price right it uses frGoodGl and shows 12.50,
    // and without it uses frGoodGl1 and shows neither price. The product window picks frProductGL
    // or frProductGL1 from the flag given to printList, and the partner window picks its template
    // from its kind.
    const TemplateCase cases[] = {
        {"frGoodGl", true, [] { TFrmGoodGl w; w.search(); w.print(); },
         {"原材料资料列表", "GL01", "角钢", "圆钢", "12.50"}, {}},
        {"frGoodGl1", false, [] { TFrmGoodGl w; w.search(); w.print(); },
         {"原材料资料列表", "GL02", "圆钢"}, {"12.50", "4.25"}},
        {"frProductGL", true, [] { TFrmProductGL w; w.printList(false); },
         {"产成品", "P01", "餐桌", "380.00"}, {"角钢"}},
        {"frProductGL1", true, [] { TFrmProductGL w; w.printList(true); },
         {"产成品明细列表", "P01", "餐桌", "GL01", "角钢", "圆钢", "共 1 个产成品"}, {"无 BOM 组成材料"}},
        {"frcltMan", true, [] { TfrmCltMan w; w.setKind(PartnerKind::Customer); w.search(); w.printList(); },
         {"客户资料列表", "K01", "宏达家具城", "张三"}, {"华东木业"}},
        {"frSupMan", true, [] { TfrmCltMan w; w.setKind(PartnerKind::Supplier); w.search(); w.printList(); },
         {"供应商资料列表", "S01", "华东木业"}, {"宏达家具城"}},
    };
    for (const TemplateCase &c : cases) {
        SCOPED_TRACE(c.name);
        loginAsSuper();
        // Set again inside the loop so each case prints under the company name that the last check
        // in the loop requires.
        systemOptions().CompanyName = QStringLiteral("宁波恒达机械制造有限公司");
        if (!c.priceRight) {
            loginContext().OperCode = QStringLiteral("007");
            loginContext().Price = false;
            loginContext().PriceHidden = QStringLiteral("1");
        }
        ScriptedPrompts p;
        QString printedName, pages;
        // The callback gets the dialog that the print opens. It takes the preview's title and the
        // text of every page, then returns 0 as the dialog's result.
        p.answerDialog([&](QDialog &d) {
            auto *preview = qobject_cast<ReportPreview *>(&d);
            EXPECT_NE(preview, nullptr);
            if (!preview)
                return 0;
            printedName = preview->windowTitle();
            // The preview renders through the template checker: a mistake shows instead of pages.
            EXPECT_FALSE(preview->document().hasError())
                << preview->document().error()->message.toStdString();
            // The texts of all pages are joined into one string, so a required text may sit on any
            // page.
            for (int i = 0; i < preview->pageCount(); ++i)
                pages += preview->document().pageText(i);
            return 0;
        });
        c.print();
        // A prompt that nobody expected fails the case, and allAnswersUsed shows that the preview
        // really opened.
        ASSERT_TRUE(p.unexpected.isEmpty()) << p.unexpected.join(';').toStdString();
        ASSERT_TRUE(p.allAnswersUsed()) << "the window printed";
        // The title ends in the template name, which shows which template the window chose for
        // this case.
        EXPECT_EQ(printedName, QStringLiteral("打印预览 - ") + QString::fromLatin1(c.name));

        for (const QString &text : c.shown)
            EXPECT_TRUE(pages.contains(text)) << text.toStdString() << " in\n" << pages.toStdString();
        for (const QString &text : c.hidden)
            EXPECT_FALSE(pages.contains(text)) << text.toStdString();
        // Every template must print the company name that was set before the case ran.
        EXPECT_TRUE(pages.contains(QStringLiteral("宁波恒达机械制造有限公司")));
    }
}

TARVIK_ENGINE_TESTS(MasterTemplatesTest);
