/*
 * Generates demo raw-material receipt and issue bills by saving them through BillStore, the same
 * way the bill screens do. It first reads the active materials, the suppliers, the code lists and
 * the current stock. Then, for each day in the window except Sundays, it fixes the clock to that
 * day and saves one or two receipts, followed by up to two issues. Issues are sized from a stock
 * map that the receipts raise as they are made. The Restore guard puts the real clock and the
 * operator back on every return, including error returns. fillBillsDemo runs the generator through
 * the installed global data module.
 */
#include "bills/billdemo.h"

#include "bills/billstore.h"
#include "data/rowset.h"
#include "data/session.h"

#include <QRandomGenerator>

#include <cmath>

namespace tarvik::bills {

namespace {

// Returns the first column of every row as text. A failed query yields an empty list rather than
// an error, so a missing code list only leaves the matching bill fields blank through pick.
QStringList column(Database &db, const QString &sql, const QVariantList &params = {})
{
    QStringList out;
    if (auto q = db.exec(sql, params))
        while (q->next())
            out << q->value(0).toString();
    return out;
}

// One row of t_goods, copied once so that bill lines can be filled without querying the goods
// again.
struct Material {
    QString code;
    QString name;
    QString type;
    QString spec;
    QString unit;
    QString address;
    double price = 0;
};

} // namespace

Result<DemoBillStats> addDemoBills(TdmData &dm, const QDate &lastDay, int weeks)
{
    Database &db = dm.db();
    QList<Material> materials;
    {
        // Only goods whose F_flag is false are used. They are read in code order so that the
        // seeded draws below land on the same materials for the same database.
        auto q = db.exec(QStringLiteral("SELECT F_code, F_name, F_type, F_spec, F_unit, F_address, F_price FROM t_goods"
                                        " WHERE F_flag = ? ORDER BY F_code"),
                         {false});
        if (!q)
            return q.error();
        while (q->next())
            materials.append({q->value(0).toString(), q->value(1).toString(), q->value(2).toString(),
                              q->value(3).toString(), q->value(4).toString(), q->value(5).toString(),
                              q->value(6).toDouble()});
    }
    // With no materials no line can be built, so the result is all-zero stats, not an error. The
    // clock and the operator have not been touched yet.
    if (materials.isEmpty())
        return DemoBillStats{};
    const QStringList suppliers =
        column(db, QStringLiteral("SELECT F_Name FROM t_client WHERE F_operFlag = 0 ORDER BY F_Code"));
    auto codes = [&](const char *type) {
        return column(db, QStringLiteral("SELECT F_name FROM t_code WHERE F_type = ? ORDER BY F_ID"),
                      {QString::fromLatin1(type)});
    };
    const QStringList handlers = codes("empname");
    const QStringList depots = codes("depot");
    const QStringList receiptTypes = codes("clrk");
    const QStringList issueTypes = codes("clck");

    // A fixed seed gives the same sequence of draws on every run. Together with the ordered
    // queries, the same database gives the same bills.
    QRandomGenerator rnd(20240304);
    // An empty list gives an empty string, so a header field with no code list to draw from stays
    // blank.
    auto pick = [&](const QStringList &from) { return from.isEmpty() ? QString() : from[int(rnd.bounded(from.size()))]; };
    QHash<QString, double> stock;
    {
        // Stock is read once through a receipt-kind store, with an empty second argument. It is
        // then kept in memory and updated as lines are added, so issues never draw more than the
        // receipts have supplied.
        BillStore any(dm, BillKind::byFlag(1));
        QStringList all;
        for (const auto &m : materials)
            all << m.code;
        auto s = any.stockAmounts(all, QString());
        if (!s)
            return s.error();
        stock = *s;
    }

    // Numbers carry the day they are drawn: the clock is set to each demo day, and afterwards
    // back to the real one; the operator who makes the bills is put back too.
    struct Restore {
        // Captured when the guard is built. The destructor writes it back after clearing the fixed
        // clock.
        LoginContext who = loginContext();
        ~Restore()
        {
            setFixedNow({});
            loginContext() = who;
        }
    } restore;
    // An empty operator name is filled for the duration of the run only; Restore puts the original
    // back.
    if (loginContext().OperName.isEmpty())
        loginContext().OperName = QStringLiteral("系统管理员");

    DemoBillStats stats;
    BillStore receipts(dm, BillKind::byFlag(1));
    BillStore issues(dm, BillKind::byFlag(-1));
    // The window covers 7 × weeks days ending on lastDay. For example, weeks = 3 gives lastDay −
    // 20 through lastDay, which is 21 days, and skipping the three Sundays leaves 18 bill days.
    const QDate first = lastDay.addDays(-7 * weeks + 1);
    for (QDate day = first; day <= lastDay; day = day.addDays(1)) {
        if (day.dayOfWeek() == Qt::Sunday)
            continue;
        // The clock is fixed at 8:30 on the demo day so that drawn numbers and stamps carry that
        // day.
        setFixedNow(QDateTime(day, QTime(8, 30)));
        // A bill is approved only when its day is more than two days before lastDay. The last
        // three days (lastDay − 2 to lastDay) stay unapproved.
        const bool approve = day.daysTo(lastDay) > 2;
        auto header = [&](BillStore &store, const QStringList &types) -> Result<BillHeader> {
            // The number is drawn before anything else. A failure here aborts the whole run with
            // that error.
            auto n = store.drawNumber();
            if (!n)
                return n.error();
            BillHeader h;
            h.code = *n;
            h.makeDate = day;
            h.date = day.toString(QStringLiteral("yyyy-MM-dd"));
            h.empName = pick(handlers);
            h.depot = pick(depots);
            h.clType = pick(types);
            return h;
        };

        // bounded(2) yields 0 or 1, so each day gets one or two receipts.
        for (int b = 0, count = 1 + int(rnd.bounded(2)); b < count; ++b) {
            auto h = header(receipts, receiptTypes);
            if (!h)
                return h.error();
            h->client = pick(suppliers);
            RowSet lines;
            if (auto r = receipts.openNewLines(lines); !r)
                return r.error();
            // Each receipt gets between two and six lines.
            for (int l = 0, n = 2 + int(rnd.bounded(5)); l < n; ++l) {
                const Material &m = materials[int(rnd.bounded(materials.size()))];
                // The quantity is a multiple of 10, from 10 to 200.
                const double qty = 10 * (1 + int(rnd.bounded(20)));
                // The price is 90% to 110% of the list price, rounded to cents. For example, 12.5
                // with a draw of 103 gives 12.875, which becomes round(1287.5) / 100 = 12.88.
                const double price = std::round(m.price * (90 + rnd.bounded(21)) / 100.0 * 100) / 100;
                lines.appendRow({{QStringLiteral("F_GoodCode"), m.code}, {QStringLiteral("F_GoodName"), m.name},
                                 {QStringLiteral("F_type"), m.type}, {QStringLiteral("F_spec"), m.spec},
                                 {QStringLiteral("F_unit"), m.unit}, {QStringLiteral("F_address"), m.address},
                                 {QStringLiteral("F_Amount"), qty}, {QStringLiteral("F_Price"), price},
                                 {QStringLiteral("F_TotalPrice"), qty * price}});
                // Stock rises as soon as the line is built, whether or not the receipt is
                // approved, so an issue on the same day can draw on it.
                stock[m.code] += qty;
                ++stats.lines;
            }
            auto saved = receipts.save(*h, lines);
            if (!saved)
                return saved.error();
            ++stats.receipts;
            if (approve) {
                // The callback returns true to every question, so approval never stops for a
                // confirmation.
                auto a = receipts.approve(saved->code, [](const QString &) { return true; });
                if (!a)
                    return a.error();
                ++stats.approved;
            }
        }

        // Each day gets zero to two issues.
        for (int b = 0, count = int(rnd.bounded(3)); b < count; ++b) {
            auto h = header(issues, issueTypes);
            if (!h)
                return h.error();
            RowSet lines;
            if (auto r = issues.openNewLines(lines); !r)
                return r.error();
            for (int l = 0, n = 1 + int(rnd.bounded(4)); l < n; ++l) {
                const Material &m = materials[int(rnd.bounded(materials.size()))];
                const double have = stock.value(m.code);
                // A material holding less than 2 is skipped, so an issue can end up with fewer
                // lines than drawn.
                if (have < 2)
                    continue;
                // The issue takes 10% to 49% of the held stock, floored, with a minimum of 1. For
                // example, holding 37 with a draw of 25 gives floor(9.25) = 9.
                const double qty = std::max(1.0, std::floor(have * (10 + rnd.bounded(40)) / 100.0));
                // The store's default price for this material and bill is used; when it fails, the
                // material's list price is used instead.
                auto price = issues.defaultPrice(m.code, h->code);
                lines.appendRow({{QStringLiteral("F_GoodCode"), m.code}, {QStringLiteral("F_GoodName"), m.name},
                                 {QStringLiteral("F_type"), m.type}, {QStringLiteral("F_spec"), m.spec},
                                 {QStringLiteral("F_unit"), m.unit}, {QStringLiteral("F_address"), m.address},
                                 {QStringLiteral("F_Amount"), qty}, {QStringLiteral("F_Price"), price.valueOr(m.price)},
                                 {QStringLiteral("F_TotalPrice"), qty * price.valueOr(m.price)}});
                stock[m.code] -= qty;
                ++stats.lines;
            }
            // An issue in which every drawn material was short is neither saved nor counted.
            if (lines.isEmpty())
                continue;
            auto saved = issues.save(*h, lines);
            if (!saved)
                return saved.error();
            ++stats.issues;
            if (approve) {
                auto a = issues.approve(saved->code, [](const QString &) { return true; });
                if (!a)
                    return a.error();
                ++stats.approved;
            }
        }
    }
    return stats;
}

Result<void> fillBillsDemo(Database &db)
{
    // The global data module must sit on this very Database object; the check compares addresses.
    // Otherwise an error is returned instead of writing through another connection.
    if (!dmData || &dmData->db() != &db)
        return makeError(QStringLiteral("演示单据需要数据模块"), QStringLiteral("dmData is not installed on this database"));
    // Uses the default of three weeks, ending today.
    auto r = addDemoBills(*dmData, today());
    if (!r)
        return r.error();
    return {};
}

} // namespace tarvik::bills
