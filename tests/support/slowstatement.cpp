/*
 * Gives tests a statement whose end they control. On SQLite the constructor registers
 * tarvik_test_gate on the connection, and that function blocks on a flag shared by the whole
 * process. On PostgreSQL, sql() uses pg_sleep instead. arm clears the flag and release sets it.
 */
#include "support/slowstatement.h"

#include <QSqlDriver>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace tarvik::test {

namespace {

// One flag for all instances and connections, because the registered callback gets no user data
// (nullptr is passed).
std::atomic<bool> gateOpen{false};

void waitForGate(sqlite3_context *context, int, sqlite3_value **)
{
    using namespace std::chrono;
    const auto giveUp = steady_clock::now() + seconds(20);
    while (!gateOpen.load() && steady_clock::now() < giveUp)
        std::this_thread::sleep_for(milliseconds(1));
    sqlite3_result_int(context, gateOpen.load() ? 1 : 0);
}

} // namespace

SlowStatement::SlowStatement(Database &db) : m_db(db)
{
    arm();
    if (!db.isSqlite())
        return;
    const QVariant handle = db.handle().driver()->handle();
    auto *sqlite = *static_cast<sqlite3 *const *>(handle.data());
    sqlite3_create_function_v2(sqlite, "tarvik_test_gate", 0, SQLITE_UTF8, nullptr, waitForGate, nullptr, nullptr,
                               nullptr);
}

QString SlowStatement::sql() const
{
    return m_db.isSqlite() ? QStringLiteral("SELECT tarvik_test_gate()") : QStringLiteral("SELECT pg_sleep(0.3)");
}

void SlowStatement::arm()
{
    gateOpen = false;
}

void SlowStatement::release()
{
    gateOpen = true;
}

} // namespace tarvik::test
