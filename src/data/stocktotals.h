#pragma once

#include "data/database.h"
#include "data/sqlstatement.h"

#include <QStringList>

namespace tarvik {

// Kept stock totals: the counted lines of both stores summed per store (StockKind), code as the
// lines carry it and the texts a row of the current stock is told apart by, in one table
// (t_stocktotal) that triggers on DepotD and DepotM keep equal to the grouped statement over the
// lines, whatever writes them. Its columns are named as the lines' (F_GoodCode, F_GoodName,
// F_type, ...), so a condition on the lines (alias d) applies to it unchanged; F_count is the
// number of lines of the row (a row goes when its last line goes). The statements are made of
// the pieces of StockSummary: which lines count, their sign and their texts.
//
// The running sums are rounded to 4 decimals at every change (quantities and money are stored so):
// they stay exact where a fresh SUM of doubles leaves traces such as 1e-13 after an addition and
// its subtraction.
//
// On PostgreSQL a trigger whose row can change the totals (a line of a bill that is there, a bill
// with lines) first takes one transaction-level advisory lock: the transactions that change the
// totals take turns from their first such change to their end, so no two workstations add to one
// row at once (no lost update, no duplicate row for a new key) and two bills touching the same
// items in different orders cannot deadlock on the rows. A new bill's lines, written before its
// header, take it only with the header, at the end of the save. What this leaves open: a line and
// its bill written at once by two transactions, neither seeing the other's row (the program writes
// a bill and its lines in one transaction; two saves racing for one number leave one rolled back).
//
// A changed definition of a trigger takes a new name (the version at its end): `upgrade` finds
// what to build by name alone and drops the triggers of ours it no longer names. A database
// without them (made by an earlier version and not yet upgraded) is read the old way.
class StockTotals {
public:
    explicit StockTotals(const Database &db) : m_db(db) {}

    static const QString &table();
    // The master's columns of the texts a row is told apart by, besides the code.
    static const QStringList &texts();
    // The names of the triggers of this version.
    static QStringList triggerNames();

    // The table, its indexes and the triggers (on PostgreSQL with their functions), for a new
    // database or in `upgrade`.
    QStringList createSql() const;
    // The rows the table holds, from the lines in one grouped statement: store, code, texts,
    // F_amount, F_totalPrice, F_count.
    QString groupedSql() const;

    // Whether the database keeps the totals: every trigger of this version is there.
    static Result<bool> kept(Database &db);
    // In the caller's transaction: on a database without the triggers of this version, drops our
    // older ones, makes the table and the triggers and fills the table from the lines. Returns
    // what was done, one line each (nothing when the database keeps them already).
    static Result<QStringList> upgrade(Database &db);
    // For bulk loads: drops the triggers (the table stays, no longer kept) ...
    static Result<void> suspend(Database &db);
    // ... and makes them again, the table filled from the lines.
    static Result<void> resume(Database &db);

    // The rows of one store as (F_code, texts..., F_amount, F_totalPrice), `texts` being some of
    // texts(), with `condition` on the totals as on the lines (alias d) appended to the WHERE.
    SqlStatement rows(int store, const QStringList &texts, const SqlStatement &condition) const;

private:
    struct Trigger {
        QString name;
        QString table;
        QString event; // "INSERT", "DELETE", "UPDATE OF ..."
        QString when;  // empty: always
        QStringList body;
        QString counts; // whether the row can change the totals (its bill, or lines, are there)
    };
    QList<Trigger> triggers() const;
    QStringList keyValues() const;
    QString counted() const;
    QString signedValue(const QString &column) const;
    QString contribution(const QString &lines, const QString &bills) const;
    QString matches(const QString &t, const QStringList &values) const;
    QStringList change(const QString &from, const QString &condition, const QStringList &values, const QStringList &sums,
                       bool add) const;
    QStringList lineChange(const QString &row, bool add) const;
    QStringList billChange(const QString &row, bool add) const;
    QString rounded(const QString &value) const;
    QString changed(const QStringList &columns) const;
    QStringList triggerSql(const Trigger &t) const;
    static Result<void> dropOurs(Database &db, QStringList *done);
    const Database &m_db;
};

} // namespace tarvik
