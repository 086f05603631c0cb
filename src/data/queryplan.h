#pragma once

#include "data/database.h"

#include <QStringList>

namespace tarvik {

// The plan the engine chooses for a statement with these values, one line per step: SQLite's
// EXPLAIN QUERY PLAN details ("SEARCH d USING COVERING INDEX ix_depotd_goodcode (F_GoodCode=?)"),
// PostgreSQL's EXPLAIN lines ("Index Only Scan using ix_depotd_goodcode on depotd d"). On
// PostgreSQL `generic` asks for the plan a statement prepared once and run many times may switch
// to, which does not know the values; otherwise the plan made for these values.
Result<QStringList> queryPlan(Database &db, const QString &sql, const QVariantList &params, bool generic = false);

// Whether a plan reads a whole table (SQLite "SCAN t", PostgreSQL "Seq Scan on t"); `table` is the
// name or alias as the plan shows it, without regard to case.
bool planScans(const QStringList &plan, const QString &table);
// Whether a plan looks rows of `table` up through `index` (name or alias, without regard to case).
bool planUsesIndex(const QStringList &plan, const QString &table, const QString &index);

} // namespace tarvik
