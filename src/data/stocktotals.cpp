#include "data/stocktotals.h"

#include "data/schema.h"
#include "data/stocksummary.h"

#include <QRegularExpression>

namespace tarvik {

namespace {

// The advisory lock the PostgreSQL triggers take (space, key), apart from the bill numbers' space.
constexpr int kTotalsLockSpace = 0x7A6C;
constexpr int kTotalsLockKey = 1;

// Our triggers and their functions begin so; the version ends their names.
const QString kPrefix = QStringLiteral("trg_stocktotal_");
const QString kFunctionPrefix = QStringLiteral("fn_stocktotal_");
const QString kVersion = QStringLiteral("_v1");

// The columns of a line the triggers read.
QStringList lineColumns()
{
    QStringList c{QStringLiteral("F_Code"), QStringLiteral("F_GoodCode")};
    for (const QString &t : StockTotals::texts())
        c << StockSummary::lineColumn(t);
    return c << QStringLiteral("F_amount") << QStringLiteral("F_totalPrice") << QStringLiteral("F_flag");
}

const QStringList kBillColumns{QStringLiteral("F_Code"), QStringLiteral("F_Flag"), QStringLiteral("F_OperFlag")};

// The key of a row: store, code and texts.
QStringList keyColumns()
{
    QStringList c{QStringLiteral("F_store"), QStringLiteral("F_GoodCode")};
    for (const QString &t : StockTotals::texts())
        c << StockSummary::lineColumn(t);
    return c;
}

const QStringList kSums{QStringLiteral("F_amount"), QStringLiteral("F_totalPrice"), QStringLiteral("F_count")};

TableDef totalsTable()
{
    TableDef t{StockTotals::table(), {{QStringLiteral("F_store"), ColType::Long}}, {}};
    const TableDef *lines = findTable(QStringLiteral("DepotD"));
    for (const QString &c : keyColumns().mid(1))
        t.columns.push_back(*lines->column(c));
    t.columns.push_back({QStringLiteral("F_amount"), ColType::Double});
    t.columns.push_back({QStringLiteral("F_totalPrice"), ColType::Double});
    t.columns.push_back({QStringLiteral("F_count"), ColType::Long});
    return t;
}

} // namespace

const QString &StockTotals::table()
{
    static const QString name = QStringLiteral("t_stocktotal");
    return name;
}

const QStringList &StockTotals::texts()
{
    static const QStringList t = QStringList{QStringLiteral("F_name"), QStringLiteral("F_type"), QStringLiteral("F_spec"),
                                             QStringLiteral("F_unit")}
        + customColumns();
    return t;
}

QString StockTotals::rounded(const QString &value) const
{
    return m_db.isSqlite() ? QStringLiteral("round(%1, 4)").arg(value)
                           : QStringLiteral("round((%1)::numeric, 4)::double precision").arg(value);
}

// The key of the row a line (alias d) of a bill (alias m) counts in: store, code and texts.
QStringList StockTotals::keyValues() const
{
    QStringList k{QStringLiteral("CASE WHEN m.F_Flag IN (%1) THEN %2 ELSE %3 END")
                      .arg(StockFormula(m_db, StockRaw).billKinds())
                      .arg(int(StockRaw))
                      .arg(int(StockProduct)),
                  QStringLiteral("d.F_GoodCode")};
    for (const QString &t : texts())
        k << StockSummary::lineText(t);
    return k;
}

// Whether the line d of bill m counts in either store.
QString StockTotals::counted() const
{
    return QStringLiteral("((%1) OR (%2))")
        .arg(StockSummary(m_db, StockRaw).countedLines(), StockSummary(m_db, StockProduct).countedLines());
}

// A line's quantity or money as it counts: nothing when null (or of a bill without direction).
QString StockTotals::signedValue(const QString &column) const
{
    return QStringLiteral("COALESCE(%1, 0)").arg(StockSummary::signedLine(column));
}

// The rows a set of lines (alias d) of a set of bills (alias m) add to the totals, summed per key.
QString StockTotals::contribution(const QString &lines, const QString &bills) const
{
    QStringList select, groups;
    const QStringList values = keyValues();
    for (int i = 0; i < values.size(); ++i) {
        select << QStringLiteral("%1 AS %2").arg(values[i], keyColumns()[i]);
        groups << QString::number(i + 1);
    }
    select << QStringLiteral("SUM(%1) AS F_amount").arg(signedValue(QStringLiteral("F_amount")))
           << QStringLiteral("SUM(%1) AS F_totalPrice").arg(signedValue(QStringLiteral("F_totalPrice")))
           << QStringLiteral("COUNT(*) AS F_count");
    return QStringLiteral("SELECT %1 FROM %2 JOIN %3 ON m.F_Code = d.F_Code WHERE %4 GROUP BY %5")
        .arg(select.join(QStringLiteral(", ")), lines, bills, counted(), groups.join(QStringLiteral(", ")));
}

// The row of the totals (alias t) of the key `values`. Nulls match: SQLite's IS finds the row
// through the code's index; PostgreSQL's IS NOT DISTINCT FROM cannot, the code's expression
// index does.
QString StockTotals::matches(const QString &t, const QStringList &values) const
{
    const QStringList columns = keyColumns();
    QStringList m{QStringLiteral("%1.F_store = %2").arg(t, values[0])};
    if (!m_db.isSqlite())
        m << QStringLiteral("COALESCE(%1.F_GoodCode, '') = COALESCE(%2, '')").arg(t, values[1]);
    for (int i = 1; i < columns.size(); ++i)
        m << (m_db.isSqlite() ? QStringLiteral("%1.%2 IS %3") : QStringLiteral("%1.%2 IS NOT DISTINCT FROM %3")).arg(t, columns[i], values[i]);
    return m.join(QStringLiteral(" AND "));
}

// The statements that add (or take away) rows of `from` (none: one row) where `condition` holds, of the key
// `values` and the sums `sums` (quantity, money, count), to the totals: the rows of their keys
// changed, then the rows of keys not yet there made (when adding) or the rows left without lines
// deleted (when taking away).
QStringList StockTotals::change(const QString &from, const QString &condition, const QStringList &values,
                                const QStringList &sums, bool add) const
{
    const QString sign = add ? QStringLiteral("+") : QStringLiteral("-");
    QStringList sets;
    for (int i = 0; i < kSums.size(); ++i) {
        const QString value = QStringLiteral("%1.%2 %3 %4").arg(table(), kSums[i], sign, sums[i]);
        sets << QStringLiteral("%1 = %2").arg(kSums[i], i == 2 ? value : rounded(value));
    }
    // SQLite takes no alias of the table a trigger updates.
    const QString fromClause = from.isEmpty() ? QString() : QStringLiteral(" FROM ") + from;
    QStringList out{QStringLiteral("UPDATE %1 SET %2%3 WHERE %4 AND %5")
                        .arg(table(), sets.join(QStringLiteral(", ")), fromClause, condition, matches(table(), values))};
    if (add) {
        // A row on SQLite: the update just before found no row of the key (an INSERT reading the
        // table it writes would first copy what it reads to a temporary file).
        const QString missing = from.isEmpty() && m_db.isSqlite()
            ? QStringLiteral("changes() = 0")
            : QStringLiteral("NOT EXISTS (SELECT 1 FROM %1 AS t WHERE %2)").arg(table(), matches(QStringLiteral("t"), values));
        out << QStringLiteral("INSERT INTO %1 (%2) SELECT %3, %4, %5, %6%7 WHERE %8 AND %9")
                   .arg(table(), (keyColumns() + kSums).join(QStringLiteral(", ")), values.join(QStringLiteral(", ")),
                        rounded(sums[0]), rounded(sums[1]), sums[2], fromClause, condition, missing);
    } else {
        out << QStringLiteral("DELETE FROM %1 WHERE F_count = 0").arg(table());
    }
    return out;
}

// The change of one line: the trigger's old or new row (`row`), its bill's kind and direction
// looked up by number. No join, table of one row or grouping: each would cost SQLite a temporary
// file per line.
QStringList StockTotals::lineChange(const QString &row, bool add) const
{
    static const QRegularExpression line(QStringLiteral("\\bd\\.")), bill(QStringLiteral("\\bm\\.(F_Flag|F_OperFlag)\\b"));
    const QString billColumn = QStringLiteral("(SELECT \\1 FROM DepotM WHERE F_Code = %1.F_Code)").arg(row);
    // A list of kinds as comparisons: SQLite makes a temporary table for an IN list of constants
    // each time (it more than doubled the cost of a line).
    static const QRegularExpression kinds(QStringLiteral("\\bm\\.F_Flag IN \\(([-0-9, ]+)\\)"));
    auto onRow = [&](QString expression) {
        for (QRegularExpressionMatch k = kinds.match(expression); k.hasMatch(); k = kinds.match(expression)) {
            QStringList each;
            for (const QString &flag : k.captured(1).split(QLatin1Char(','), Qt::SkipEmptyParts))
                each << QStringLiteral("m.F_Flag = ") + flag.trimmed();
            expression.replace(k.capturedStart(), k.capturedLength(), QLatin1Char('(') + each.join(QStringLiteral(" OR ")) + QLatin1Char(')'));
        }
        return expression.replace(line, row + QLatin1Char('.')).replace(bill, billColumn);
    };
    QStringList values;
    for (const QString &v : keyValues())
        values << onRow(v);
    const QStringList sums{onRow(signedValue(QStringLiteral("F_amount"))), onRow(signedValue(QStringLiteral("F_totalPrice"))),
                           QStringLiteral("1")};
    return change({}, onRow(counted()), values, sums, add);
}

// The change of the lines of one bill: the trigger's old or new row (`row`) with its lines summed
// per key (a line written before its bill counts once the bill is written).
QStringList StockTotals::billChange(const QString &row, bool add) const
{
    QStringList bill;
    for (const QString &c : kBillColumns)
        bill << QStringLiteral("%1.%2 AS %2").arg(row, c);
    const QString c = contribution(QStringLiteral("(SELECT * FROM DepotD WHERE F_Code = %1.F_Code) AS d").arg(row),
                                   QStringLiteral("(SELECT %1) AS m").arg(bill.join(QStringLiteral(", "))));
    QStringList values;
    for (const QString &k : keyColumns())
        values << QStringLiteral("c.") + k;
    return change(QStringLiteral("(%1) AS c").arg(c), QStringLiteral("1 = 1"), values,
                  {QStringLiteral("c.F_amount"), QStringLiteral("c.F_totalPrice"), QStringLiteral("c.F_count")}, add);
}

// Whether an update changed any of the columns.
QString StockTotals::changed(const QStringList &columns) const
{
    QStringList c;
    for (const QString &column : columns)
        c << (m_db.isSqlite() ? QStringLiteral("old.%1 IS NOT new.%1") : QStringLiteral("OLD.%1 IS DISTINCT FROM NEW.%1")).arg(column);
    return c.join(QStringLiteral(" OR "));
}

QList<StockTotals::Trigger> StockTotals::triggers() const
{
    const QString oldRow = QStringLiteral("old"), newRow = QStringLiteral("new");
    const QString lineUpdate = QStringLiteral("UPDATE OF ") + lineColumns().join(QStringLiteral(", "));
    const QString billUpdate = QStringLiteral("UPDATE OF ") + kBillColumns.join(QStringLiteral(", "));
    auto name = [](const char *what) { return kPrefix + QString::fromLatin1(what) + kVersion; };
    auto there = [](const char *table, const QString &row) {
        return QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE F_Code = %2.F_Code)").arg(QString::fromLatin1(table), row);
    };
    const QString billThere = there("DepotM", oldRow) + QStringLiteral(" OR ") + there("DepotM", newRow);
    const QString linesThere = there("DepotD", oldRow) + QStringLiteral(" OR ") + there("DepotD", newRow);
    return {
        {name("line_insert"), QStringLiteral("DepotD"), QStringLiteral("INSERT"), {}, lineChange(newRow, true),
         there("DepotM", newRow)},
        {name("line_delete"), QStringLiteral("DepotD"), QStringLiteral("DELETE"), {}, lineChange(oldRow, false),
         there("DepotM", oldRow)},
        {name("line_update"), QStringLiteral("DepotD"), lineUpdate, changed(lineColumns()),
         lineChange(oldRow, false) + lineChange(newRow, true), billThere},
        {name("bill_insert"), QStringLiteral("DepotM"), QStringLiteral("INSERT"), {}, billChange(newRow, true),
         there("DepotD", newRow)},
        {name("bill_delete"), QStringLiteral("DepotM"), QStringLiteral("DELETE"), {}, billChange(oldRow, false),
         there("DepotD", oldRow)},
        {name("bill_update"), QStringLiteral("DepotM"), billUpdate, changed(kBillColumns),
         billChange(oldRow, false) + billChange(newRow, true), linesThere},
    };
}

QStringList StockTotals::triggerNames()
{
    static const QStringList names = [] {
        QStringList n;
        for (const char *what : {"line_insert", "line_delete", "line_update", "bill_insert", "bill_delete", "bill_update"})
            n << kPrefix + QString::fromLatin1(what) + kVersion;
        return n;
    }();
    return names;
}

QStringList StockTotals::triggerSql(const Trigger &t) const
{
    const QString when = t.when.isEmpty() ? QString() : QStringLiteral(" WHEN (%1)").arg(t.when);
    if (m_db.isSqlite())
        return {QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON %3 FOR EACH ROW%4 BEGIN %5; END")
                    .arg(t.name, t.event, t.table, when, t.body.join(QStringLiteral("; ")))};
    const QString function = kFunctionPrefix + t.name.mid(kPrefix.size());
    return {QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $body$ BEGIN IF %2 THEN "
                           "PERFORM pg_advisory_xact_lock(%3, %4); %5; END IF; RETURN NULL; END $body$")
                .arg(function, t.counts)
                .arg(kTotalsLockSpace)
                .arg(kTotalsLockKey)
                .arg(t.body.join(QStringLiteral("; "))),
            QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON %3 FOR EACH ROW%4 EXECUTE FUNCTION %5()")
                .arg(t.name, t.event, t.table, when, function)};
}

QStringList StockTotals::createSql() const
{
    QStringList out{createTableSql(totalsTable(), m_db.engine())};
    out << QStringLiteral("CREATE INDEX IF NOT EXISTS ix_stocktotal_code ON %1 (%2, F_store)")
               .arg(table(), m_db.isSqlite() ? QStringLiteral("F_GoodCode") : QStringLiteral("(COALESCE(F_GoodCode, ''))"));
    // The rows left without lines, found at once.
    out << QStringLiteral("CREATE INDEX IF NOT EXISTS ix_stocktotal_empty ON %1 (F_count) WHERE F_count = 0").arg(table());
    for (const Trigger &t : triggers())
        out << triggerSql(t);
    return out;
}

QString StockTotals::groupedSql() const
{
    return QStringLiteral("SELECT %1, %2 AS F_amount, %3 AS F_totalPrice, F_count FROM (%4) AS c")
        .arg(keyColumns().join(QStringLiteral(", ")), rounded(QStringLiteral("F_amount")), rounded(QStringLiteral("F_totalPrice")),
             contribution(QStringLiteral("DepotD AS d"), QStringLiteral("DepotM AS m")));
}

Result<bool> StockTotals::kept(Database &db)
{
    const QStringList names = triggerNames();
    QStringList marks;
    QVariantList params;
    for (const QString &n : names) {
        marks << QStringLiteral("?");
        params << n;
    }
    const QString sql = db.isSqlite()
        ? QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND lower(name) IN (%1)")
        : QStringLiteral("SELECT count(*) FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid JOIN pg_namespace n ON "
                         "n.oid = c.relnamespace WHERE n.nspname = current_schema() AND t.tgname IN (%1)");
    auto n = db.scalar(sql.arg(marks.join(QLatin1Char(','))), params);
    if (!n)
        return n.error();
    return n->toInt() == names.size();
}

// Drops every trigger (and on PostgreSQL trigger function) of ours, whatever its version.
Result<void> StockTotals::dropOurs(Database &db, QStringList *done)
{
    auto q = db.exec(db.isSqlite()
                         ? QStringLiteral("SELECT name, tbl_name FROM sqlite_master WHERE type = 'trigger' AND name LIKE ?")
                         : QStringLiteral("SELECT t.tgname, c.relname FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
                                          "JOIN pg_namespace n ON n.oid = c.relnamespace "
                                          "WHERE n.nspname = current_schema() AND t.tgname LIKE ?"),
                     {kPrefix + QLatin1Char('%')});
    if (!q)
        return q.error();
    QList<QPair<QString, QString>> present;
    while (q->next())
        present.append({q->value(0).toString(), q->value(1).toString()});
    for (const auto &[trigger, table] : present) {
        const QString sql = db.isSqlite() ? QStringLiteral("DROP TRIGGER %1").arg(trigger)
                                          : QStringLiteral("DROP TRIGGER %1 ON %2").arg(trigger, table);
        if (auto r = db.exec(sql); !r)
            return r.error();
        if (done)
            *done << QStringLiteral("删除触发器 %1 (%2)").arg(trigger, findTable(table) ? findTable(table)->name : table);
    }
    if (!db.isSqlite()) {
        auto f = db.exec(QStringLiteral("SELECT p.proname FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                                        "WHERE n.nspname = current_schema() AND p.proname LIKE ?"),
                         {kFunctionPrefix + QLatin1Char('%')});
        if (!f)
            return f.error();
        QStringList functions;
        while (f->next())
            functions << f->value(0).toString();
        for (const QString &function : functions)
            if (auto r = db.exec(QStringLiteral("DROP FUNCTION %1()").arg(function)); !r)
                return r.error();
    }
    return {};
}

Result<QStringList> StockTotals::upgrade(Database &db)
{
    auto kept = StockTotals::kept(db);
    if (!kept)
        return kept.error();
    if (*kept)
        return QStringList();
    QStringList done;
    if (auto r = dropOurs(db, &done); !r)
        return r.error();
    auto exists = db.scalar(db.isSqlite() ? QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND lower(name) = ?")
                                          : QStringLiteral("SELECT count(*) FROM information_schema.tables "
                                                           "WHERE table_schema = current_schema() AND table_name = ?"),
                            {table().toLower()});
    if (!exists)
        return exists.error();
    const StockTotals totals(db);
    const QStringList create = totals.createSql();
    // The triggers first: on PostgreSQL they keep other workstations from writing lines until the
    // table is filled and committed.
    for (int i = exists->toInt() > 0 ? 1 : 0; i < create.size(); ++i) // the table first
        if (auto r = db.exec(create[i]); !r)
            return r.error();
    if (exists->toInt() == 0)
        done << QStringLiteral("新建库存合计表 %1").arg(table());
    for (const QString &name : triggerNames())
        done << QStringLiteral("新建触发器 %1").arg(name);
    if (auto r = db.exec(QStringLiteral("DELETE FROM ") + table()); !r)
        return r.error();
    if (auto r = db.exec(QStringLiteral("INSERT INTO %1 (%2) %3")
                             .arg(table(), (keyColumns() + kSums).join(QStringLiteral(", ")), totals.groupedSql()));
        !r)
        return r.error();
    auto rows = db.scalar(QStringLiteral("SELECT count(*) FROM ") + table());
    if (!rows)
        return rows.error();
    done << QStringLiteral("重算库存合计 %1（%2 行）").arg(table()).arg(rows->toLongLong());
    return done;
}

Result<void> StockTotals::suspend(Database &db)
{
    return dropOurs(db, nullptr);
}

Result<void> StockTotals::resume(Database &db)
{
    auto r = upgrade(db);
    if (!r)
        return r.error();
    return {};
}

SqlStatement StockTotals::rows(int store, const QStringList &texts, const SqlStatement &condition) const
{
    SqlStatement s(QStringLiteral("SELECT d.F_GoodCode AS F_code"));
    for (const QString &t : texts)
        s.add(QStringLiteral(", d.%1 AS %2").arg(StockSummary::lineColumn(t), t));
    s.add(QStringLiteral(", d.F_amount AS F_amount, d.F_totalPrice AS F_totalPrice FROM %1 d WHERE d.F_store = ?").arg(table()),
          {store});
    return s.add(condition);
}

} // namespace tarvik
