// Material requirements of running production and the remaining plan lines of the launch chooser,
// computed without widgets on the connection's own work tables.
#include "data/queryplan.h"
#include "data/rowset.h"
#include "data/session.h"
#include "production/launchstore.h"
#include "production/planstore.h"
#include "production/requirementsquery.h"
#include "support/testdb.h"

using namespace tarvik;
using namespace tarvik::production;
using namespace tarvik::test;

namespace {

class RequirementsTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        setFixedNow(QDateTime(QDate(2024, 6, 3), QTime(9, 0)));
        loginAsSuper();
    }

    void material(const QString &code, double opening, bool stopped = false)
    {
        ASSERT_TRUE(db().exec("INSERT INTO t_goods (F_code, F_name, F_type, F_spec, F_unit, F_amount, F_price, F_flag)"
                              " VALUES (?, ?, '\\\\原料', 'S', 'kg', ?, 1, ?)",
                              {code, code + "名", opening, stopped})
                        .ok());
    }
    void product(const QString &code, const QList<QPair<QString, double>> &bom)
    {
        ASSERT_TRUE(db().exec("INSERT INTO Product (F_code, F_name, F_type, F_unit, F_flag) VALUES (?, ?, '\\\\成品', '台', false)",
                              {code, code + "品"})
                        .ok());
        for (const auto &[m, qty] : bom)
            ASSERT_TRUE(db().exec("INSERT INTO ProductDetail (F_mainCode, F_goodcode, F_goodName, F_type, F_spec, F_unit, F_amount)"
                                  " VALUES (?, ?, ?, '\\\\原料', 'S', 'kg', ?)",
                                  {code, m, m + "名", qty})
                            .ok());
    }
    qint64 launch(const QString &plan, const QString &productCode, double qty, int state)
    {
        Launch l;
        l.planCode = plan;
        l.productCode = productCode;
        l.date = today();
        l.amount = qty;
        auto id = LaunchStore(db()).add(l);
        EXPECT_TRUE(id.ok()) << id.message().toStdString();
        EXPECT_TRUE(LaunchStore(db()).setState(*id, state).ok());
        return *id;
    }
    // A raw-material bill of kind `flag` (unapproved) with one material line; a null plan stores no plan number.
    void bill(int flag, const QVariant &plan, const QString &materialCode, double qty)
    {
        const QString code = QStringLiteral("B%1").arg(++m_bills);
        const int oper = (flag == 1 || flag == 2) ? 1 : -1;
        ASSERT_TRUE(db().exec("INSERT INTO DepotM (F_Code, F_Flag, F_OperFlag, F_OldCode, F_CheckFlag) VALUES (?, ?, ?, ?, ?)",
                              {code, flag, oper, plan, false})
                        .ok());
        ASSERT_TRUE(db().exec("INSERT INTO DepotD (F_Code, F_GoodCode, F_GoodName, F_type, F_spec, F_unit, F_amount, F_flag)"
                              " VALUES (?, ?, ?, '\\\\原料', 'S', 'kg', ?, 0)",
                              {code, materialCode, materialCode + "名", qty})
                        .ok());
    }

    struct Row {
        double need, stock, taken, short_;
    };
    QMap<QString, Row> result(const RequirementFilter &filter = {})
    {
        RequirementsQuery q(db());
        auto r = q.run(filter);
        EXPECT_TRUE(r.ok()) << r.message().toStdString() << r.error().detail.toStdString();
        RowSet rows;
        EXPECT_TRUE(q.openResult(rows).ok());
        QMap<QString, Row> out;
        for (int i = 0; i < rows.count(); ++i)
            out.insert(rows.text(i, "F_code"), {rows.value(i, "F_XQamount").toDouble(), rows.value(i, "F_KCamount").toDouble(),
                                                rows.value(i, "F_LYamount").toDouble(), rows.value(i, "F_amount").toDouble()});
        return out;
    }

    int m_bills = 0;
};

} // namespace

TEST_P(RequirementsTest, the_shortage_is_requirement_less_stock_less_requisitioned_for_executing_launches_only)
{
    material("A", 8);
    product("X", {{"A", 2}});
    launch("JH1", "X", 10, LaunchExecuting);
    bill(-2, "JH1", "A", 3); // unapproved: counts in stock and as requisitioned
    auto r = result();
    ASSERT_TRUE(r.contains("A"));
    EXPECT_DOUBLE_EQ(r["A"].need, 20);
    EXPECT_DOUBLE_EQ(r["A"].stock, 5);
    EXPECT_DOUBLE_EQ(r["A"].taken, 3);
    EXPECT_DOUBLE_EQ(r["A"].short_, 12);
    EXPECT_EQ(r.size(), 1);

    // Launches pending, paused or finished need nothing.
    material("B", 0);
    product("Y", {{"B", 1}});
    for (int state : {LaunchPending, LaunchPaused, LaunchFinished})
        launch(QStringLiteral("JHY%1").arg(state), "Y", 50, state);
    EXPECT_FALSE(result().contains("B"));

    // A requisition under the plan of a finished launch lowers the stock but is no longer requisitioned;
    // requisitions without a plan number, empty or absent alike, are.
    launch("JHDONE", "X", 1, LaunchFinished);
    bill(-2, "JHDONE", "A", 4);
    bill(-2, "", "A", 1);
    bill(-2, QVariant(QMetaType(QMetaType::QString)), "A", 1);
    bill(2, "JH1", "A", 0.5); // a return against the running plan: back in stock, less requisitioned
    r = result();
    EXPECT_DOUBLE_EQ(r["A"].stock, 8 - 3 - 4 - 1 - 1 + 0.5);
    EXPECT_DOUBLE_EQ(r["A"].taken, 3 + 1 + 1 - 0.5);
    EXPECT_DOUBLE_EQ(r["A"].short_, 20 - (-0.5) - 4.5);
}

TEST_P(RequirementsTest, stopped_materials_lose_their_opening_and_covered_materials_are_not_listed)
{
    material("C", 100, true); // stopped: its opening quantity does not count, its receipt does
    material("D", 1000);
    product("Z", {{"C", 5}, {"D", 5}});
    launch("JHZ", "Z", 10, LaunchExecuting);
    bill(1, "", "C", 10);
    auto r = result();
    ASSERT_TRUE(r.contains("C"));
    EXPECT_DOUBLE_EQ(r["C"].stock, 10);
    EXPECT_DOUBLE_EQ(r["C"].short_, 40);
    EXPECT_FALSE(r.contains("D")) << "a shortage of 0 or less is not listed";
    // Exactly covered: shortage 0, not listed.
    bill(1, "", "C", 40);
    EXPECT_FALSE(result().contains("C"));
}

TEST_P(RequirementsTest, filters_are_bound_text_and_the_product_restriction_keeps_every_launchs_amounts)
{
    material("A1", 0);
    material("A%", 0);
    product("X1", {{"A1", 1}, {"A%", 1}});
    product("X2", {{"A1", 2}});
    launch("JH'1", "X1", 10, LaunchExecuting);
    launch("JH2", "X2", 10, LaunchExecuting);
    EXPECT_EQ(result().size(), 2);
    // A percent sign, a quote and a backslash are ordinary text.
    RequirementFilter byCode;
    byCode.code = "A%";
    EXPECT_EQ(result(byCode).keys(), QStringList{"A%"});
    RequirementFilter quoted;
    quoted.name = "'";
    EXPECT_TRUE(result(quoted).isEmpty());
    RequirementFilter slash;
    slash.type = "\\\\原料";
    EXPECT_EQ(result(slash).size(), 2);
    // The materials of X2 only, with A1's requirement from both launches.
    RequirementFilter ofX2;
    ofX2.productCode = "x2";
    auto r = result(ofX2);
    EXPECT_EQ(r.keys(), QStringList{"A1"});
    EXPECT_DOUBLE_EQ(r["A1"].need, 30);

    // The product window's lists: executing launches by plan number part, and the short materials of a product.
    RequirementsQuery q(db());
    ASSERT_TRUE(q.run({}).ok());
    RowSet launches;
    ASSERT_TRUE(q.openExecutingLaunches({}, "'", launches).ok());
    ASSERT_EQ(launches.count(), 1);
    EXPECT_EQ(launches.text(0, "F_JHcode"), QStringLiteral("JH'1"));
    RowSet materials;
    ASSERT_TRUE(q.openProductMaterials("X2", materials).ok());
    EXPECT_EQ(materials.count(), 1);
    ASSERT_TRUE(q.openLaunchesNeeding("A1", launches).ok());
    EXPECT_EQ(launches.count(), 2);
}

TEST_P(RequirementsTest, each_connection_keeps_its_own_result)
{
    material("A", 0);
    material("B", 0);
    product("X", {{"A", 1}});
    product("Y", {{"B", 1}});
    launch("", "X", 10, LaunchExecuting);
    launch("", "Y", 10, LaunchExecuting);
    auto other = testDb().connectAgain();
    RequirementsQuery mine(db());
    RequirementsQuery theirs(*other);
    RequirementFilter onlyA;
    onlyA.code = "A";
    ASSERT_TRUE(mine.run(onlyA).ok());
    ASSERT_TRUE(theirs.run({}).ok());
    RowSet rows;
    ASSERT_TRUE(mine.openResult(rows).ok());
    ASSERT_EQ(rows.count(), 1);
    EXPECT_EQ(rows.text(0, "F_code"), QStringLiteral("A"));
}

TEST_P(RequirementsTest, a_plan_line_remains_until_launches_reach_its_quantity)
{
    product("P", {});
    PlanStore plans(db());
    PlanHeader h;
    h.code = "JH-100";
    h.makeDate = today();
    RowSet set;
    ASSERT_TRUE(plans.openNewLines(set).ok());
    set.appendRow({{"F_GoodCode", "P"}, {"F_GoodName", "P品"}, {"F_Type", "\\\\成品"}, {"F_Unit", "台"}, {"F_Amount", 100.0}});
    ASSERT_TRUE(plans.save(h, set).ok());
    LaunchStore launches(db());
    ASSERT_EQ(launches.plansWithoutLaunch().valueOr({}), QStringList{"JH-100"});
    launch("JH-100", "P", 30, LaunchPending);
    launch("JH-100", "P", 50, LaunchExecuting);
    // A launch whose texts differ from the plan line's is summed apart and does not reduce it.
    Launch other;
    other.planCode = "JH-100";
    other.productCode = "P";
    other.name = "别名";
    other.amount = 5;
    ASSERT_TRUE(launches.add(other).ok());
    EXPECT_TRUE(launches.plansWithoutLaunch().valueOr({"?"}).isEmpty());
    EXPECT_TRUE(launches.planLaunched("JH-100").valueOr(false));

    auto remaining = [&](const QString &find = {}) {
        EXPECT_TRUE(launches.rebuildRemainingPlanLines().ok());
        RowSet rows;
        EXPECT_TRUE(launches.openRemainingPlanLines(0, find, {}, rows).ok());
        return rows.count() == 1 ? rows.value(0, "F_amount").toDouble() : -rows.count();
    };
    EXPECT_DOUBLE_EQ(remaining(), 20);
    EXPECT_DOUBLE_EQ(remaining("%"), 0) << "a percent sign is looked for as itself";
    launch("JH-100", "P", 20, LaunchPending);
    EXPECT_DOUBLE_EQ(remaining(), 0);

    // The list: new launches are pending and found by the state filter; the content is bound text.
    RowSet list;
    LaunchFilter pending;
    pending.state = LaunchPending;
    ASSERT_TRUE(launches.openList(pending, list).ok());
    EXPECT_EQ(list.count(), 3);
    LaunchFilter byPlan;
    byPlan.text = "-1";
    ASSERT_TRUE(launches.openList(byPlan, list).ok());
    EXPECT_EQ(list.count(), 4);
    byPlan.text = "_";
    ASSERT_TRUE(launches.openList(byPlan, list).ok());
    EXPECT_EQ(list.count(), 0);
}

TEST_P(RequirementsTest, bill_lines_are_read_by_material_and_the_completed_plans_once)
{
    // The statement reads the lines of the needed materials only, each line's bill by its number, and
    // joins the plan numbers of completed launches gathered once. Probing (kind, number) per line, or
    // searching the launches per requisition line, made it take half a minute on a million lines.
    // An index that could drive the join from the bills' side must not turn it round.
    material("A", 1);
    product("X", {{"A", 2}});
    launch("JH1", "X", 10, LaunchExecuting);
    launch("JH0", "X", 1, LaunchFinished);
    for (int flag : {1, -1, 2, -2})
        bill(flag, "JH0", "A", 1);
    const SqlStatement s = RequirementsQuery(db()).statement({});
    auto check = [&](const char *when) {
        auto plan = queryPlan(db(), s.sql, s.params);
        ASSERT_TRUE(plan.ok()) << plan.error().detail.toStdString();
        const std::string where = std::string(when) + ":\n" + plan->join('\n').toStdString();
        const QString text = plan->join('\n');
        if (isPg()) {
            // A subplan run per line is shown without "hashed".
            for (const QString &line : *plan)
                EXPECT_FALSE(line.contains("SubPlan") && !line.contains("hashed")) << where;
            return;
        }
        EXPECT_TRUE(planUsesIndex(*plan, "d", "ix_depotd_goodcode")) << where;
        EXPECT_TRUE(planUsesIndex(*plan, "m", "ux_depotm_code")) << where;
        EXPECT_FALSE(planScans(*plan, "d") || planScans(*plan, "m") || planScans(*plan, "c")) << where;
        EXPECT_LT(text.indexOf("SEARCH d USING INDEX ix_depotd_goodcode"), text.indexOf("SEARCH m USING INDEX ux_depotm_code"))
            << where;
        EXPECT_FALSE(text.contains("CORRELATED")) << where;
    };
    check("with the schema's indexes");
    Transaction tx(db());
    ASSERT_TRUE(tx.ok());
    ASSERT_TRUE(db().exec("CREATE INDEX ix_depotd_wide ON DepotD (F_Code, F_GoodCode, F_amount)").ok());
    ASSERT_TRUE(db().exec("CREATE INDEX ix_depotm_flag_plan ON DepotM (F_Flag, F_OldCode, F_Code)").ok());
    check("beside wider indexes on DepotD and DepotM");
    tx.rollback();

    // By bill (SQLite): the bills of the kinds outside, each one's lines through the bill number,
    // never through the item index (a probe per needed material and bill).
    if (isPg())
        return;
    const SqlStatement byBill = RequirementsQuery(db()).statement({}, RequirementsQuery::LineRoute::ByBill);
    auto plan = queryPlan(db(), byBill.sql, byBill.params);
    ASSERT_TRUE(plan.ok()) << plan.error().detail.toStdString();
    const std::string where = plan->join('\n').toStdString();
    EXPECT_TRUE(planUsesIndex(*plan, "m", "ix_depotm_flag_code") || planUsesIndex(*plan, "m", "ix_depotm_flag_date_code")) << where;
    EXPECT_TRUE(planUsesIndex(*plan, "d", "ix_depotd_code")) << where;
    EXPECT_FALSE(planUsesIndex(*plan, "d", "ix_depotd_goodcode")) << where;
    EXPECT_FALSE(planScans(*plan, "d") || planScans(*plan, "m")) << where;
}

TEST_P(RequirementsTest, lines_read_by_material_or_by_bill_give_the_same_result_and_their_share_decides)
{
    using Route = RequirementsQuery::LineRoute;
    material("A", 8);
    material("B", 1);
    material("Z", 0);
    product("X", {{"A", 2}, {"B", 3}});
    launch("JH1", "X", 10, LaunchExecuting);
    launch("JH0", "X", 1, LaunchFinished);
    bill(-2, "JH1", "A", 3);
    bill(1, "", "A", 2);
    bill(2, "JH0", "B", 1);
    bill(-1, QVariant(QMetaType(QMetaType::QString)), "B", 4);
    bill(-2, "JH0", "A", 1);
    RequirementsQuery q(db());
    auto rows = [&](const RequirementFilter &f, Route route) {
        EXPECT_TRUE(q.run(f, route).ok());
        RowSet set;
        EXPECT_TRUE(q.openResult(set).ok());
        QStringList out;
        for (int i = 0; i < set.count(); ++i) {
            QStringList fields;
            for (int c = 0; c < set.fieldCount(); ++c)
                fields << set.value(i, c).toString();
            out << fields.join('|');
        }
        return out;
    };
    RequirementFilter onlyA;
    onlyA.code = "a";
    for (const RequirementFilter &f : {RequirementFilter{}, onlyA}) {
        const QStringList byMaterial = rows(f, Route::ByMaterial);
        EXPECT_FALSE(byMaterial.isEmpty());
        EXPECT_EQ(rows(f, Route::ByBill), byMaterial);
    }
    EXPECT_EQ(rows({}, Route::ByBill).size(), 2);

    // The needed materials hold every line: by bill (SQLite). When other materials' lines outnumber
    // theirs ten to one: by material. PostgreSQL plans by its statistics.
    EXPECT_EQ(q.lineRoute({}).value(), isPg() ? Route::ByMaterial : Route::ByBill);
    for (int i = 0; i < 60; ++i)
        bill(1, "", "Z", 1);
    EXPECT_EQ(q.lineRoute({}).value(), Route::ByMaterial);
}

TARVIK_ENGINE_TESTS(RequirementsTest);
