/*
 * Writes a demo production chain into the database through the same stores the screens use: plans,
 * their launches, then purchases, requisitions, a return, finished goods receipts and issues,
 * sales and sales returns. ChainWriter holds a fixed-seed random generator, the handler, depot and
 * supplier lists read once at construction, and the DemoChainStats counters. Its plan and bill
 * methods pin the clock to the chosen working day before saving and optionally approving.
 * addProductionChain checks the master data, guards the login context and fixed clock with a scope
 * object, and drives the writer mostly from the oldest day to the newest, stopping at the first
 * error. fillProductionDemo runs it on the installed data module up to today.
 */
#include "production/productiondemo.h"

#include "bills/billlines.h"
#include "bills/billstore.h"
#include "data/rowset.h"
#include "data/session.h"
#include "production/launchstore.h"
#include "production/planstore.h"

#include <QRandomGenerator>

#include <cmath>

namespace tarvik::production {

using namespace tarvik::bills;

namespace {

// Returns the first column of every row as text. A query that fails gives an empty list, the same
// as a query with no rows, so callers cannot tell the two apart.
QStringList column(Database &db, const QString &sql, const QVariantList &params = {})
{
    QStringList out;
    if (auto q = db.exec(sql, params))
        while (q->next())
            out << q->value(0).toString();
    return out;
}

// Writes the chain day by day: numbers are drawn on the day a bill is made, as on a workstation.
class ChainWriter {
public:
    // The fixed seed makes each run draw the same sequence of handlers, depots and bill times.
    // Suppliers use the same query as the customers in addProductionChain but with F_operFlag 0
    // instead of 1.
    ChainWriter(TdmData &dm, const QDate &lastDay) : m_dm(dm), m_db(dm.db()), m_last(lastDay), m_rnd(20240411)
    {
        m_handlers = codes("empname");
        m_depots = codes("depot");
        m_suppliers = column(m_db, QStringLiteral("SELECT F_Name FROM t_client WHERE F_operFlag = 0 AND F_useFlag = ?"
                                                  " ORDER BY F_Code"),
                             {false});
    }

    // Public so the step lambdas in addProductionChain can bump the per-kind counters next to the
    // ones these methods bump.
    DemoChainStats stats;

    // A working day `back` days before the last one (Sundays move to Saturday).
    QDate day(int back) const
    {
        // Only Sunday moves, so two offsets can land on one day. If the last day is a Monday, back
        // 1 is Sunday and becomes Saturday, which is also the day for back 2.
        QDate d = m_last.addDays(-back);
        return d.dayOfWeek() == Qt::Sunday ? d.addDays(-1) : d;
    }

    QStringList codes(const char *type)
    {
        return column(m_db, QStringLiteral("SELECT F_name FROM t_code WHERE F_type = ? ORDER BY F_ID"), {QString::fromLatin1(type)});
    }
    // bounded(size) yields an index in [0, size). An empty list gives an empty string, which
    // bill() later treats as "not set".
    QString pick(const QStringList &from) { return from.isEmpty() ? QString() : from[int(m_rnd.bounded(from.size()))]; }
    QString handler() { return pick(m_handlers); }

    Result<QString> plan(int back, const QString &client, const QList<QPair<QString, double>> &lines, bool approve)
    {
        // 08:10 places the plan before any bill of the same day, because bill() draws its hour
        // from 9 to 16.
        setFixedNow(QDateTime(day(back), QTime(8, 10)));
        PlanStore store(m_db);
        PlanHeader h;
        // The code carries only the day's eight digits and a fixed suffix, so the chain gives each
        // plan its own day.
        h.code = QStringLiteral("SCJH") + day(back).toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("01");
        h.makeDate = day(back);
        h.empName = handler();
        h.depot = pick(m_depots);
        h.client = client;
        // The suffix counts plans written so far plus one, e.g. the third plan gets "-3". The date
        // part is taken two working days before the plan's day.
        h.oldCode = QStringLiteral("DD") + day(back + 2).toString(QStringLiteral("MMdd")) + QStringLiteral("-%1").arg(stats.plans + 1);
        h.memo = QStringLiteral("客户订单，按期交货");
        RowSet set;
        if (auto r = store.openNewLines(set); !r)
            return r.error();
        for (const auto &[code, qty] : lines) {
            auto q = m_db.exec(QStringLiteral("SELECT F_code, F_name, F_type, F_spec, F_unit, F_price FROM Product WHERE F_code = ?"),
                               {code});
            if (!q)
                return q.error();
            // A product code missing from the master is skipped without error, and the plan is
            // saved without that line.
            if (!q->next())
                continue;
            const double price = q->value(5).toDouble();
            // The line total is quantity times master price, e.g. 60 at 12.5 gives 750.
            set.appendRow({{QStringLiteral("F_GoodCode"), q->value(0)}, {QStringLiteral("F_GoodName"), q->value(1)},
                           {QStringLiteral("F_Type"), q->value(2)},     {QStringLiteral("F_Spec"), q->value(3)},
                           {QStringLiteral("F_Unit"), q->value(4)},     {QStringLiteral("F_Amount"), qty},
                           {QStringLiteral("F_Price"), price},          {QStringLiteral("F_TotalPrice"), qty * price}});
        }
        auto saved = store.save(h, set);
        if (!saved)
            return saved.error();
        // Counted only after the save succeeds. The approval callback answers yes to every
        // question, and plan approvals do not count toward stats.approved.
        ++stats.plans;
        if (approve) {
            auto a = store.approve(saved->code, [](const QString &) { return true; });
            if (!a)
                return a.error();
        }
        return saved->code;
    }

    // Sets no clock of its own, so the launch is stored under whatever fixed time the last plan or
    // bill set.
    Result<qint64> launch(int back, const QString &plan, const QString &product, double amount, int state = LaunchPending)
    {
        LaunchStore store(m_db);
        Launch l;
        l.planCode = plan;
        l.productCode = product;
        l.date = day(back);
        l.amount = amount;
        l.memo = state == LaunchPaused ? QStringLiteral("等客户确认颜色") : QString();
        auto id = store.add(l);
        if (!id)
            return id.error();
        // A new launch starts pending. Other states are set afterwards, and if that fails the
        // launch stays added but is not counted.
        if (state != LaunchPending)
            if (auto r = store.setState(*id, state); !r)
                return r.error();
        ++stats.launches;
        return *id;
    }

    // A bill of `flag` made `back` days before the last day. `fill` puts its lines (through BillLines,
    // as the editor does); production bills carry `product`.
    Result<QString> bill(int flag, int back, BillHeader h, const std::function<Result<void>(BillLines &)> &fill,
                         ProductLine *product, bool approve)
    {
        // The hour is 9 to 16 and the minute 0 to 59, both drawn from the seeded generator.
        setFixedNow(QDateTime(day(back), QTime(9 + int(m_rnd.bounded(8)), int(m_rnd.bounded(60)))));
        BillStore store(m_dm, BillKind::byFlag(flag));
        auto number = store.drawNumber();
        if (!number)
            return number.error();
        // Any code the caller put in the header is replaced by the drawn number.
        h.code = *number;
        h.makeDate = day(back);
        h.date = day(back).toString(QStringLiteral("yyyy-MM-dd"));
        // A handler or depot the caller filled in is kept. Only blank ones are drawn.
        if (h.empName.isEmpty())
            h.empName = handler();
        if (h.depot.isEmpty())
            h.depot = pick(m_depots);
        RowSet set;
        if (auto r = store.openNewLines(set); !r)
            return r.error();
        BillLines lines(store, set);
        // The number is set on the lines before fill runs, so the filled lines already belong to
        // this bill.
        lines.setNumber(h.code);
        if (auto r = fill(lines); !r)
            return r.error();
        // product is null for every bill except requisitions and returns made by productionBill.
        auto saved = store.save(h, set, product);
        if (!saved)
            return saved.error();
        if (approve) {
            auto a = store.approve(saved->code, [](const QString &) { return true; });
            if (!a)
                return a.error();
            // Counts approvals of bills of every kind, including the purchases made by
            // purchaseFor.
            ++stats.approved;
        }
        return saved->code;
    }

    // Lines of items by code and quantity, filled from the master at the default price.
    static std::function<Result<void>(BillLines &)> items(const QList<QPair<QString, double>> &codes)
    {
        // codes is captured by value, so the returned function stays valid after the caller's list
        // is gone.
        return [codes](BillLines &lines) -> Result<void> {
            RowSet &set = lines.rows();
            for (const auto &[code, qty] : codes) {
                const int row = set.append();
                set.setValue(row, QStringLiteral("F_GoodCode"), code);
                // enterCode reports whether the code was found. A missing item becomes an error
                // naming the code, not a skipped line.
                auto found = lines.enterCode(row);
                if (!found)
                    return found.error();
                if (!*found)
                    return makeError(QStringLiteral("演示货品“%1”不存在").arg(code));
                set.setValue(row, QStringLiteral("F_Amount"), qty);
            }
            return {};
        };
    }

    // The product line of a production bill, and its material lines from the bill of materials.
    Result<QString> productionBill(int flag, int back, const QString &plan, const QString &productCode, double qty,
                                   bool approve, double share = 1.0)
    {
        BillStore store(m_dm, BillKind::byFlag(flag));
        auto found = store.findProduct(productCode);
        if (!found)
            return found.error();
        if (!*found)
            return makeError(QStringLiteral("演示产品“%1”不存在").arg(productCode));
        ProductLine product;
        product.code = productCode;
        product.amount = qty;
        // A failed price lookup falls back to 0, giving a product total of 0.
        product.price = store.productPrice(productCode, QString()).valueOr(0);
        product.total = product.price * qty;
        // A requisition first buys its shortfall one offset earlier (back + 1), so the purchase is
        // dated before the requisition and its stock is there when the requisition is saved.
        if (flag == -2)
            if (auto r = purchaseFor(back + 1, productCode, qty); !r)
                return r.error();
        BillHeader h;
        h.oldCode = plan;
        h.mem = flag == -2 ? QStringLiteral("按BOM领料") : QStringLiteral("生产余料退回");
        return bill(
            flag, back, h,
            [&](BillLines &lines) -> Result<void> {
                auto made = lines.linesFromBom(productCode, qty, true);
                if (!made)
                    return made.error();
                // A return brings back part of a few materials only.
                if (share < 1.0) {
                    RowSet &set = lines.rows();
                    for (int row = set.count() - 1; row >= 0; --row) {
                        if (row >= 3)
                            set.remove(row);
                        else
                            set.setValue(row, QStringLiteral("F_Amount"),
                                         std::ceil(set.value(row, QStringLiteral("F_Amount")).toDouble() * share));
                    }
                }
                return {};
            },
            &product, approve);
    }

    // A purchase of the materials a requisition of `qty` products would leave short.
    Result<void> purchaseFor(int back, const QString &productCode, double qty)
    {
        // A requisition-kind store is used only to read the bill of materials and the stock.
        BillStore issues(m_dm, BillKind::byFlag(-2));
        auto bom = issues.bomRows(productCode);
        if (!bom)
            return bom.error();
        QStringList materials;
        QHash<QString, double> need;
        for (const QVariantMap &row : *bom) {
            QString code;
            double per = 0;
            // Column names are matched without regard to case. A row lacking a code column adds
            // its quantity under an empty code.
            for (auto it = row.begin(); it != row.end(); ++it) {
                if (it.key().compare(QLatin1String("F_goodCode"), Qt::CaseInsensitive) == 0)
                    code = it.value().toString();
                else if (it.key().compare(QLatin1String("F_amount"), Qt::CaseInsensitive) == 0)
                    per = it.value().toDouble();
            }
            // materials keeps the first-seen order, and repeated BOM rows for one material add up,
            // e.g. 2 per product for 60 products gives 120.
            if (!need.contains(code))
                materials << code;
            need[code] += per * qty;
        }
        auto stock = issues.stockAmounts(materials, QString());
        if (!stock)
            return stock.error();
        QList<QPair<QString, double>> buy;
        for (const QString &code : materials) {
            // A material absent from the stock result counts as 0 in stock.
            const double shortfall = need.value(code) - stock->value(code);
            if (shortfall > 0)
                buy.append({code, std::ceil(shortfall * 1.2 / 10.0) * 10.0});
        }
        // With nothing short, no bill is written and purchases stays unchanged.
        if (buy.isEmpty())
            return {};
        BillHeader h;
        h.client = pick(m_suppliers);
        h.clType = QStringLiteral("采购入库");
        h.mem = QStringLiteral("生产备料");
        // Flag 1 with approval, so the bought stock is booked before the requisition that follows.
        auto r = bill(1, back, h, items(buy), nullptr, true);
        if (!r)
            return r.error();
        ++stats.purchases;
        return {};
    }

private:
    TdmData &m_dm;
    Database &m_db;
    QDate m_last;
    QRandomGenerator m_rnd;
    QStringList m_handlers;
    QStringList m_depots;
    QStringList m_suppliers;
};

} // namespace

Result<DemoChainStats> addProductionChain(TdmData &dm, const QDate &lastDay)
{
    Database &db = dm.db();
    // Active products that have a bill of materials, and active customers.
    const QStringList products = column(db, QStringLiteral("SELECT F_code FROM Product WHERE F_flag = ? AND F_code IN"
                                                           " (SELECT F_mainCode FROM ProductDetail) ORDER BY F_code"),
                                        {false});
    const QStringList customers = column(db, QStringLiteral("SELECT F_Name FROM t_client WHERE F_operFlag = 1 AND F_useFlag = ?"
                                                            " ORDER BY F_Code"),
                                         {false});
    // The chain below indexes products 0 to 5 and customers 0 to 3, so fewer would read past the
    // lists.
    if (products.size() < 6 || customers.size() < 4)
        return makeError(QStringLiteral("生产演示数据需要至少六个有BOM的产成品和四个客户，请先写入基本资料演示数据。"));

    // Copies the login context on entry. The destructor clears the fixed clock and puts the
    // context back on every return path, including the early error returns.
    struct Restore {
        LoginContext who = loginContext();
        ~Restore()
        {
            setFixedNow({});
            loginContext() = who;
        }
    } restore;
    // Fills in an operator name only when none is logged in, so the written bills carry an
    // operator.
    if (loginContext().OperName.isEmpty())
        loginContext().OperName = QStringLiteral("系统管理员");

    ChainWriter w(dm, lastDay);
    const QString &p0 = products[0], &p1 = products[1], &p2 = products[2], &p3 = products[3], &p4 = products[4],
                  &p5 = products[5];
    // Wraps an Error as this function's result type for the early returns.
    auto fail = [](const Error &e) { return Result<DemoChainStats>(e); };

    // Plans: three approved, the newest still open.
    auto planA = w.plan(20, customers[0], {{p0, 60}, {p1, 40}}, true);
    if (!planA)
        return fail(planA.error());
    auto planB = w.plan(14, customers[1], {{p2, 50}}, true);
    if (!planB)
        return fail(planB.error());
    auto planC = w.plan(7, customers[2], {{p3, 30}}, true);
    if (!planC)
        return fail(planC.error());
    auto planD = w.plan(2, customers[3], {{p4, 80}}, false);
    if (!planD)
        return fail(planD.error());

    // Launches: A and B go into production; C waits (待定); half of D is launched and paused.
    for (const auto &[back, plan, product, qty, state] :
         std::initializer_list<std::tuple<int, QString, QString, double, int>>{{19, *planA, p0, 60, LaunchPending},
                                                                              {19, *planA, p1, 40, LaunchPending},
                                                                              {13, *planB, p2, 50, LaunchPending},
                                                                              {6, *planC, p3, 30, LaunchPending},
                                                                              {1, *planD, p4, 40, LaunchPaused}})
        if (auto r = w.launch(back, plan, product, qty, state); !r)
            return fail(r.error());

    // The counter moves only when the step's bill was saved (and approved where asked).
    auto step = [&](Result<QString> r, int *counter) -> Result<void> {
        if (!r)
            return r.error();
        ++*counter;
        return {};
    };
    auto finished = [&](int flag, int back, const QString &plan, const QList<QPair<QString, double>> &lines, bool approve,
                        const QString &type) {
        BillHeader h;
        // Finished goods bills link to their plan through scCode, and type sets the bill's
        // category.
        h.scCode = plan;
        h.clType = type;
        return w.bill(flag, back, h, ChainWriter::items(lines), nullptr, approve);
    };
    auto sale = [&](int flag, int back, const QString &plan, const QString &client,
                    const QList<QPair<QString, double>> &lines, bool approve) {
        BillHeader h;
        h.scCode = plan;
        h.client = client;
        // The old code is the prefix plus the sale day's month and day, so two sales on one day
        // share it.
        h.oldCode = QStringLiteral("XS") + w.day(back).toString(QStringLiteral("MMdd"));
        return w.bill(flag, back, h, ChainWriter::items(lines), nullptr, approve);
    };

    // Run in order, and every lambda captures by reference, which holds because they all run
    // before this function returns. The flag-9 sale carries no plan number, so it is tied to no
    // plan.
    const std::function<Result<void>()> chain[] = {
        // Requisitions by the bills of materials (approval puts the launches under way), and a return.
        [&] { return step(w.productionBill(-2, 18, *planA, p0, 60, true), &w.stats.requisitions); },
        [&] { return step(w.productionBill(-2, 18, *planA, p1, 40, true), &w.stats.requisitions); },
        [&] { return step(w.productionBill(-2, 12, *planB, p2, 50, true), &w.stats.requisitions); },
        [&] { return step(w.productionBill(2, 11, *planB, p2, 50, true, 0.05), &w.stats.returns); },
        // Finished goods: A's first lot, a sale from it, the rest of A, B's first lot and a sample issue.
        [&] { return step(finished(3, 10, *planA, {{p0, 40}, {p1, 25}}, true, QStringLiteral("生产入库")), &w.stats.receipts); },
        [&] { return step(sale(-5, 9, QString(), customers[3], {{p5, 10}}, true), &w.stats.sales); },
        [&] { return step(sale(-5, 8, *planA, customers[0], {{p0, 35}}, true), &w.stats.sales); },
        [&] { return step(finished(3, 6, *planA, {{p0, 20}}, true, QStringLiteral("生产入库")), &w.stats.receipts); },
        [&] { return step(finished(3, 5, *planB, {{p2, 30}}, true, QStringLiteral("生产入库")), &w.stats.receipts); },
        [&] { return step(finished(-3, 4, *planB, {{p2, 2}}, true, QStringLiteral("样品出库")), &w.stats.issues); },
        [&] { return step(sale(-5, 3, *planA, customers[0], {{p0, 25}}, true), &w.stats.sales); },
        [&] { return step(sale(-5, 3, *planA, customers[1], {{p1, 20}}, true), &w.stats.sales); },
        [&] { return step(sale(5, 2, *planA, customers[1], {{p1, 1}}, true), &w.stats.salesReturns); },
        // The newest, not approved yet: a sales return, B's second lot and extra material for B.
        [&] { return step(sale(5, 2, *planA, customers[0], {{p0, 2}}, false), &w.stats.salesReturns); },
        [&] { return step(finished(3, 1, *planB, {{p2, 20}}, false, QStringLiteral("生产入库")), &w.stats.receipts); },
        [&] { return step(w.productionBill(-2, 1, *planB, p2, 5, false), &w.stats.requisitions); },
    };
    // The first failing step ends the chain. Plans, launches and bills already written stay in the
    // database, since nothing here wraps them in a transaction.
    for (const auto &s : chain)
        if (auto r = s(); !r)
            return fail(r.error());
    // A large order just put into production: its materials are short, so the requirement lists
    // and "补料" have something to show.
    auto planE = w.plan(0, customers[2], {{p5, 2000}}, false);
    if (!planE)
        return fail(planE.error());
    // Added and then switched straight to executing with 2000 pieces, so its bill of materials
    // needs far more than the stock holds.
    if (auto r = w.launch(0, *planE, p5, 2000, LaunchExecuting); !r)
        return fail(r.error());
    // The counters collected by the writer and the step lambdas.
    return w.stats;
}

Result<void> fillProductionDemo(Database &db)
{
    // The installed data module must exist and work on this very Database object, which is checked
    // by address.
    if (!dmData || &dmData->db() != &db)
        return makeError(QStringLiteral("生产演示数据需要数据模块"), QStringLiteral("dmData is not installed on this database"));
    // Uses today as the last day, so offset 0 is today unless today is Sunday, in which case it is
    // Saturday.
    auto r = addProductionChain(*dmData, today());
    if (!r)
        return r.error();
    return {};
}

} // namespace tarvik::production
