#pragma once

#include "data/pagedresult.h"
#include "reports/querydescription.h"

#include <functional>

namespace tarvik::reports {

// Runs a screen's description without widgets: the window and `tarvik-admin report` both run
// a query through this. A direct query opens its statement; a screen of work-table steps first
// rebuilds the connection's own work tables in a transaction that writes only them (it never
// takes the write lock, so other workstations save meanwhile), opens its result inside it and
// commits: a failing step or result rolls everything back and leaves the previous result.
class QueryRunner {
public:
    QueryRunner(const QueryDescription &description, Database &db) : m_description(description), m_db(db) {}

    // The statement shown for these values (with the filter of the shown rows).
    PagedQuery resultQuery(const FilterValues &values) const;
    // The filter of the shown rows alone ("显示零库存"): what a changed tick box applies.
    SqlStatement rowFilter(const FilterValues &values) const;
    // The work-table statements for these values, step by step (none for a direct query).
    QList<QList<SqlStatement>> stepStatements(const FilterValues &values) const;

    using Progress = std::function<void(int done, int total)>;
    Result<void> run(const FilterValues &values, PagedResult &into, const Progress &progress = {}) const;

private:
    const QueryDescription &m_description;
    Database &m_db;
};

} // namespace tarvik::reports
