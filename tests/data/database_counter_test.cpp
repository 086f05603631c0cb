#include "data/database.h"
#include "support/testdb.h"

using namespace tarvik;
using namespace tarvik::test;

namespace {

class StatementCountTest : public EngineTest {};

} // namespace

TEST_P(StatementCountTest, counts_the_statements_sent_to_the_engine_and_calls_the_hook_before_each)
{
    Database &d = db();
    d.resetStatementCount();
    QList<qint64> seen;
    d.setStatementHook([&](qint64 number) { seen << number; });
    {
        Transaction tx(d);
        ASSERT_TRUE(tx.ok());
        ASSERT_TRUE(d.insert("INSERT INTO t_code (F_type, F_name) VALUES (?, ?)", {"empname", "张三"}).ok());
        ASSERT_TRUE(d.scalar("SELECT COUNT(*) FROM t_code WHERE F_type = ?", {"empname"}).ok());
        {
            Transaction inner(d); // joins the outer one: nothing is sent
            ASSERT_TRUE(inner.commit().ok());
        }
        ASSERT_TRUE(tx.commit().ok());
    }
    EXPECT_EQ(d.statementCount(), 4) << "BEGIN, INSERT, SELECT, COMMIT";
    EXPECT_EQ(seen, (QList<qint64>{1, 2, 3, 4}));
    {
        Transaction tx(d);
        ASSERT_TRUE(d.exec("DELETE FROM t_code").ok());
    } // rolled back
    EXPECT_EQ(d.statementCount(), 7);
    EXPECT_EQ(scalarOf(d, "SELECT COUNT(*) FROM t_code WHERE F_type = ?", {"empname"}).toInt(), 1);
    d.resetStatementCount();
    d.setStatementHook({});
    EXPECT_EQ(d.statementCount(), 0);
}

TARVIK_ENGINE_TESTS(StatementCountTest);
