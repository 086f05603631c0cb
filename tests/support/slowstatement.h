#pragma once

#include "data/database.h"

namespace tarvik::test {

// A statement that runs until the test lets it go, to see what the window thread does meanwhile.
// SQLite: SELECT of a function of the connection that waits for release() (or gives up after a
// generous safety time and answers 0, so a window thread that never serves its timers fails the
// test instead of hanging it); it answers 1 when released. PostgreSQL: pg_sleep of a third of a
// second (release() does nothing; the statement answers NULL).
class SlowStatement {
public:
    explicit SlowStatement(Database &db);
    QString sql() const;
    void arm();     // the next statement waits again
    void release(); // lets the waiting statement finish

private:
    Database &m_db;
};

} // namespace tarvik::test
