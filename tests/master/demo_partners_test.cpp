/*
 * Checks the partners demo seeding. fillPartnersDemo refuses to run before the goods demo's
 * materials exist, and writes nothing when it refuses. After fillGoodsDemo, it adds 12 products.
 * Each product has a bill of materials whose lines all name existing goods, and each sits in a
 * producttype category. It also adds at least five active partners and one stopped partner of each
 * kind. A second run is refused and leaves the product count at 12.
 */
#include "master/demo.h"
#include "master/demo_partners.h"

#include "support/testdb.h"

using namespace tarvik;
using namespace tarvik::test;

namespace {
class PartnersDemoTest : public EngineTest {};
} // namespace

TEST_P(PartnersDemoTest, products_get_boms_over_existing_materials_and_partners_of_both_kinds)
{
    EXPECT_FALSE(master::fillPartnersDemo(db()).ok()) << "needs the demo materials first";
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM Product").toInt(), 0) << "a refused demo writes nothing";

    ASSERT_TRUE(master::fillGoodsDemo(db()).ok());
    ASSERT_TRUE(master::fillPartnersDemo(db()).ok());
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM Product").toInt(), 12);
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM Product p WHERE NOT EXISTS"
                             " (SELECT 1 FROM ProductDetail d WHERE d.F_mainCode = p.F_code)").toInt(),
              0)
        << "every product has a bill of materials";
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM ProductDetail d WHERE NOT EXISTS"
                             " (SELECT 1 FROM t_goods g WHERE g.F_code = d.F_goodcode)").toInt(),
              0);
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM Product p WHERE NOT EXISTS"
                             " (SELECT 1 FROM t_treecode t WHERE t.F_flag = 'producttype' AND t.F_likecode = p.F_type)").toInt(),
              0)
        << "every product sits in a category of the tree";
    // At least one product is stored with F_flag set.
    EXPECT_GE(scalarOf(db(), "SELECT COUNT(*) FROM Product WHERE F_flag = true").toInt(), 1);
    // Kinds 0 and 1 are the two partner kinds as stored in F_operFlag; F_useFlag true marks a
    // stopped partner.
    for (int kind : {0, 1}) {
        EXPECT_GE(scalarOf(db(), "SELECT COUNT(*) FROM t_client WHERE F_operFlag = ? AND F_useFlag = false", {kind}).toInt(), 5);
        EXPECT_GE(scalarOf(db(), "SELECT COUNT(*) FROM t_client WHERE F_operFlag = ? AND F_useFlag = true", {kind}).toInt(), 1);
    }

    EXPECT_FALSE(master::fillPartnersDemo(db()).ok());
    EXPECT_EQ(scalarOf(db(), "SELECT COUNT(*) FROM Product").toInt(), 12);
}

TARVIK_ENGINE_TESTS(PartnersDemoTest);
