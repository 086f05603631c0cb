/*
 * Reads and writes bills kept as one DepotM header row and its DepotD line rows, with the header's
 * F_Flag naming the bill kind and F_Code holding the bill number that joins the two tables. A save
 * draws or checks the number, writes the lines, totals and header, and for production kinds the
 * product line, all in one transaction, retrying when another save takes the number first.
 * Approval asks its questions outside the transaction, then checks the state again under a row
 * lock and updates plan launches in ProductTC. Lookups find items, products and bar codes without
 * regard to letter case and read stock, default prices and bill-of-materials rows for the lines.
 */
#include "bills/billstore.h"

#include "data/prompts.h"
#include "data/rowset.h"
#include "data/session.h"
#include "data/stockformula.h"
#include "data/valuerules.h"

#include <QSet>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>

namespace tarvik::bills {

namespace {

QString fieldText(const RowSet &set, int row, const char *field)
{
    // Looks the field up by name and converts it to text; a missing or null value gives an empty
    // string.
    return set.value(row, QString::fromLatin1(field)).toString();
}

double fieldNumber(const RowSet &set, int row, const char *field)
{
    return set.value(row, QString::fromLatin1(field)).toDouble();
}

Error saveFailed(const Error &cause)
{
    return saveFailure(cause);
}

// Keys are the field names as the driver reports them, whose letter case can differ between
// engines; that is why readers of these maps compare names case-insensitively.
QVariantMap recordMap(const QSqlQuery &q)
{
    QVariantMap m;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        m.insert(rec.fieldName(i), q.value(i));
    return m;
}

// Advisory lock space of bill number drawing (the second key is the kind).
constexpr int kNumberLockSpace = 0x7A6B;

// Statements with an IN list are cut into chunks well below every engine's parameter limit.
constexpr int kInChunk = 500;

} // namespace

// F_MakeDate and F_date values that isSentinelDate() recognises become an empty date and empty
// text, so the header shows them as blank.
BillHeader BillHeader::fromRow(const RowSet &set, int row)
{
    BillHeader h;
    h.id = set.value(row, QStringLiteral("F_ID")).toLongLong();
    h.code = fieldText(set, row, "F_Code");
    const QVariant make = set.value(row, QStringLiteral("F_MakeDate"));
    h.makeDate = isSentinelDate(make) ? QDate() : toDate(make);
    const QVariant made = set.value(row, QStringLiteral("F_date"));
    h.date = isSentinelDate(made) ? QString() : dateText(made);
    h.maker = fieldText(set, row, "F_Maker");
    h.auditer = fieldText(set, row, "F_Auditer");
    h.empName = fieldText(set, row, "F_EmpName");
    h.depot = fieldText(set, row, "F_depot");
    h.mem = fieldText(set, row, "F_Mem");
    h.oldCode = fieldText(set, row, "F_OldCode");
    h.scCode = fieldText(set, row, "F_SCcode");
    h.clType = fieldText(set, row, "F_CLtype");
    h.client = fieldText(set, row, "F_client");
    h.checked = set.value(row, QStringLiteral("F_CheckFlag")).toBool();
    return h;
}

// Reads the aliased d_amount and d_totalprice columns of the joined day list, because the header's
// own F_amount and F_TotalPrice carry the same names unaliased.
ProductLine ProductLine::fromDayRow(const RowSet &set, int row)
{
    ProductLine p;
    p.code = fieldText(set, row, "F_GoodCode");
    p.name = fieldText(set, row, "F_GoodName");
    p.type = fieldText(set, row, "F_type");
    p.spec = fieldText(set, row, "F_spec");
    p.unit = fieldText(set, row, "F_unit");
    p.price = fieldNumber(set, row, "F_price");
    p.amount = fieldNumber(set, row, "d_amount");
    p.total = fieldNumber(set, row, "d_totalprice");
    return p;
}

// Rounds to two decimals and trims trailing zeros: 2.5 gives "2.50" and then "2.5", 3 gives
// "3.00", then "3.", then "3". A value such as -0.004 rounds to a negative zero, which compares
// equal to 0 and prints as "0", not "-0".
QString formatQuantity(double value)
{
    const double rounded = std::round(value * 100.0) / 100.0;
    if (rounded == 0)
        return QStringLiteral("0");
    QString s = QString::number(rounded, 'f', 2);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

BillStore::BillStore(TdmData &dm, const BillKind &kind) : m_dm(dm), m_kind(kind) {}

// The statements are built once and shared by every call, so callers must not change them.
QString BillStore::dayListSql(bool withProductLine)
{
    // ix_depotm_flag_date_code gives a kind's bills of one day already in number order: neither
    // engine has a cheaper plan to guess instead. The left join keeps the header as the outer side.
    // Production bills are listed with their product line; the join keeps a header that has none.
    static const QString plain = QStringLiteral("SELECT * FROM DepotM WHERE F_Flag = ? AND F_date = ? ORDER BY F_Code");
    static const QString joined = QStringLiteral(
        "SELECT m.*, d.F_GoodCode, d.F_GoodName, d.F_type, d.F_spec, d.F_unit, d.F_price,"
        " d.F_amount AS d_amount, d.F_totalPrice AS d_totalprice, d.F_flag AS d_flag"
        " FROM DepotM m LEFT JOIN DepotD d ON m.F_Code = d.F_Code AND d.F_flag = 1"
        " WHERE m.F_Flag = ? AND m.F_date = ? ORDER BY m.F_Code");
    return withProductLine ? joined : plain;
}

Result<void> BillStore::openDayList(const QDate &day, RowSet &set)
{
    // Binds the kind's flag and the day to the two placeholders, in that order, in both
    // statements.
    return set.open(db(), dayListSql(m_kind.hasProductLine()), {m_kind.flag, day});
}

Result<void> BillStore::openNewLines(RowSet &lines)
{
    // The condition matches no row, so the set gets DepotD's fields with no lines, ready for a new
    // bill.
    return lines.open(db(), QStringLiteral("SELECT * FROM DepotD WHERE 1 = 0"));
}

Result<void> BillStore::openLines(const QString &number, RowSet &lines)
{
    static const QString all = QStringLiteral("SELECT * FROM DepotD WHERE F_Code = ? ORDER BY F_ID");
    static const QString materials =
        QStringLiteral("SELECT * FROM DepotD WHERE F_Code = ? AND COALESCE(F_flag, 0) <> 1 ORDER BY F_ID");
    // A blank number finds no line but still gives the grid its fields.
    const QString key = number.trimmed().isEmpty() ? QStringLiteral("1") : number;
    // Production kinds open only the material lines: the product line (F_flag 1) is edited through
    // ProductLine, and a null flag counts as a material line.
    return lines.open(db(), m_kind.hasProductLine() ? materials : all, {key});
}

QString BillStore::numberSql()
{
    // The numbers of a kind and day are a range of ix_depotm_flag_code: the largest is its last
    // entry ("A" follows every digit). Drawn numbers are upper case; the range keeps their case.
    return QStringLiteral("SELECT MAX(F_Code) FROM DepotM WHERE F_Flag = ? AND F_Code >= ? AND F_Code < ?");
}

Result<QString> BillStore::drawNumber()
{
    // The range [head, head + "A") holds every number that begins with head followed by digits,
    // because digits sort below "A".
    const QString head = m_kind.prefix + today().toString(QStringLiteral("yyyyMMdd"));
    return m_dm.NextSerialNumber(numberSql(), {m_kind.flag, head, head + QStringLiteral("A")}, m_kind.prefix, 3);
}

// Inside a write transaction the row stays locked on PostgreSQL until commit, so an approval on
// another workstation waits for this change or delete (SQLite's BEGIN IMMEDIATE already serialises).
Result<BillState> BillStore::readState(const QString &number, bool lockRow)
{
    // A missing row gives Missing rather than an error; any true F_CheckFlag counts as approved.
    auto q = db().exec(QStringLiteral("SELECT F_CheckFlag FROM DepotM WHERE F_Code = ?") + (lockRow ? db().forUpdate() : QString()),
                       {number});
    if (!q)
        return q.error();
    if (!q->next())
        return BillState::Missing;
    return q->value(0).toBool() ? BillState::Approved : BillState::Open;
}

Result<BillState> BillStore::stateInTx(const QString &number)
{
    return readState(number, true);
}

Result<BillState> BillStore::state(const QString &number)
{
    return readState(number, false);
}

// On success the product holds the master's code and texts; an empty or blank code skips the
// lookup and is treated like an unknown code.
Result<void> BillStore::resolveProduct(ProductLine &product)
{
    const QString code = product.code.trimmed();
    std::optional<QVariantMap> found;
    if (!code.isEmpty()) {
        auto r = findProduct(code);
        if (!r)
            return r.error();
        found = *r;
    }
    if (found) {
        // Field names from recordMap() may differ in case from these, so each is matched
        // case-insensitively; an absent field gives an empty string.
        auto text = [&](const char *f) {
            for (auto it = found->begin(); it != found->end(); ++it)
                if (it.key().compare(QLatin1String(f), Qt::CaseInsensitive) == 0)
                    return it.value().toString();
            return QString();
        };
        product.code = text("F_code");
        product.name = text("F_name");
        product.type = text("F_type");
        product.spec = text("F_spec");
        product.unit = text("F_unit");
    } else {
        // An unknown product is stored as an empty one; the unit price stays.
        product.code.clear();
        product.name.clear();
        product.type.clear();
        product.spec.clear();
        product.unit.clear();
        product.amount = 0;
        product.total = 0;
    }
    return {};
}

Result<BillStore::Saved> BillStore::save(BillHeader &header, RowSet &lines, ProductLine *product)
{
    // A header id of 0 marks a bill never stored; after a successful save it holds the new id, so
    // the next save updates.
    const bool isNew = header.id == 0;
    // The date is checked before anything is changed, so a bad date or empty number leaves the
    // lines as they were.
    const QDate made = QDate::fromString(header.date.trimmed(), QStringLiteral("yyyy-MM-dd"));
    if (!made.isValid())
        return makeError(QStringLiteral("制单日期“%1”不是有效的日期，请按“yyyy-MM-dd”填写！").arg(header.date));
    if (header.code.trimmed().isEmpty())
        return makeError(QStringLiteral("单据编号为空，无法保存！"));

    // Lines without an item are dropped wherever they stand.
    const int codeField = lines.fieldIndex(QStringLiteral("F_GoodCode"));
    // Walking backwards keeps the rows still to be visited at their indices while rows are
    // removed.
    for (int row = lines.count() - 1; row >= 0; --row)
        if (lines.value(row, codeField).toString().trimmed().isEmpty())
            lines.remove(row);

    if (m_kind.hasProductLine()) {
        Q_ASSERT(product);
        // The product's price, quantity and amount are checked against the stored column ranges
        // before any database work.
        if (const QString refused = fieldRefusal({{QStringLiteral("产品单价"), product->price},
                                                  {QStringLiteral("产品数量"), product->amount},
                                                  {QStringLiteral("产品金额"), product->total}});
            !refused.isEmpty())
            return makeError(refused);
        if (auto r = resolveProduct(*product); !r)
            return saveFailed(r.error());
    }

    // A new bill's lines are all new: a stored line here would belong to another bill and be moved.
    if (isNew)
        for (int row = 0; row < lines.count(); ++row)
            if (!lines.isNew(row))
                return makeError(kMsgSaveFailed, QStringLiteral("a new bill holds stored lines"));

    Saved saved;
    // A new bill that loses the race for its number draws the next one and saves again.
    for (int attempt = 0;; ++attempt) {
        Result<void> outcome;
        qint64 newId = 0;
        {
            Transaction tx(db());
            if (!tx.ok())
                return saveFailed(tx.error());
            if (isNew) {
                // New bills of one kind take their numbers one at a time (SQLite's write lock does
                // that already); without it the loser of a race could keep losing.
                if (auto lock = db().lockKey(kNumberLockSpace, m_kind.flag); !lock)
                    return saveFailed(lock.error());
                auto taken = db().scalar(QStringLiteral("SELECT F_ID FROM DepotM WHERE F_Code = ?"), {header.code});
                if (!taken)
                    return saveFailed(taken.error());
                // The typed number is already stored, so a new one is drawn while the lock is held
                // and the header takes it; saved.redraws counts such draws.
                if (!taken->isNull()) {
                    auto next = drawNumber();
                    if (!next)
                        return next.error();
                    header.code = *next;
                    ++saved.redraws;
                }
            } else {
                // An existing bill's header is locked for the rest of the transaction, so an
                // approval elsewhere cannot slip in between this check and the writes.
                auto q = db().exec(QStringLiteral("SELECT F_CheckFlag FROM DepotM WHERE F_ID = ?") + db().forUpdate(),
                                   {header.id});
                if (!q)
                    return saveFailed(q.error());
                if (!q->next())
                    return makeError(kMsgBillGone);
                if (q->value(0).toBool())
                    return makeError(kMsgApprovedNoChange);
            }

            double amount = 0, total = 0;
            const int flagField = lines.fieldIndex(QStringLiteral("F_flag"));
            // Every line takes the header's number, which may just have been redrawn. A null flag
            // or a flag of 1 is set to 0, while 0 is left alone, so no line in the grid can be
            // stored as a product line. The quantity and amount columns are summed for the header.
            for (int row = 0; row < lines.count(); ++row) {
                lines.setValue(row, QStringLiteral("F_Code"), header.code);
                // Material lines are 0 so that "F_flag <> 1" finds them; 1 is the product line alone.
                if (flagField >= 0) {
                    const QVariant flag = lines.value(row, flagField);
                    if (flag.isNull() || flag.toInt() != 0)
                        lines.setValue(row, flagField, 0);
                }
                amount += fieldNumber(lines, row, "F_Amount");
                total += fieldNumber(lines, row, "F_TotalPrice");
            }

            // The totals are only checked after the lines are written; a refusal still ends the
            // pass without a commit.
            outcome = lines.applyUpdates(db(), QStringLiteral("DepotD"));
            // Every line within the stored range can still add up beyond it.
            if (outcome)
                if (const QString refused = fieldRefusal({{QStringLiteral("合计数量"), amount},
                                                          {QStringLiteral("合计金额"), total}});
                    !refused.isEmpty())
                    outcome = makeError(refused);
            // The optional hook runs inside the transaction with the final number, before the
            // header is written.
            if (outcome && m_beforeHeader)
                m_beforeHeader(header.code);
            if (outcome)
                outcome = writeHeader(header, amount, total, isNew, &newId);
            if (outcome && m_kind.hasProductLine())
                outcome = writeProductLine(header, *product, isNew);
            if (outcome)
                outcome = tx.commit();
        }
        if (outcome) {
            // For a new bill the id comes from the insert of writeHeader(); for an existing one it
            // stays the header's own.
            saved.id = isNew ? newId : header.id;
            saved.code = header.code;
            if (isNew)
                header.id = saved.id;
            return saved;
        }
        // Taken by a save that committed in between: the unique number index refused ours.
        if (isNew && attempt < 1000) {
            auto taken = db().scalar(QStringLiteral("SELECT F_ID FROM DepotM WHERE F_Code = ?"), {header.code});
            if (taken && !taken->isNull())
                continue;
        }
        return saveFailed(outcome.error());
    }
}

Result<void> BillStore::writeHeader(BillHeader &header, double amount, double total, bool isNew, qint64 *newId)
{
    // Values are bound by name: cols and names are parallel lists, so entry i of one must match
    // entry i of the other when columns are added.
    QVariantMap p;
    // An invalid make date is written as a null of date type rather than an invalid date.
    p.insert(QStringLiteral("MakeDate"), header.makeDate.isValid() ? QVariant(header.makeDate) : QVariant(QMetaType(QMetaType::QDate)));
    // The maker is always the logged-in operator, whatever the header held; header.maker is set to
    // match once the write succeeds.
    p.insert(QStringLiteral("Maker"), loginContext().OperName);
    p.insert(QStringLiteral("Auditer"), header.auditer);
    p.insert(QStringLiteral("EmpName"), header.empName);
    // The money total goes through db().money(), while the quantity total is written as it was
    // summed.
    p.insert(QStringLiteral("TotalPrice"), db().money(total));
    p.insert(QStringLiteral("Mem"), header.mem);
    p.insert(QStringLiteral("OldCode"), header.oldCode.trimmed());
    p.insert(QStringLiteral("date"), QDate::fromString(header.date.trimmed(), QStringLiteral("yyyy-MM-dd")));
    p.insert(QStringLiteral("depot"), header.depot.trimmed());
    p.insert(QStringLiteral("amount"), amount);

    QStringList cols = {QStringLiteral("F_MakeDate"), QStringLiteral("F_Maker"), QStringLiteral("F_Auditer"),
                        QStringLiteral("F_EmpName"),  QStringLiteral("F_TotalPrice"), QStringLiteral("F_Mem"),
                        QStringLiteral("F_OldCode"),  QStringLiteral("F_date"), QStringLiteral("F_depot"),
                        QStringLiteral("F_amount")};
    QStringList names = {QStringLiteral("MakeDate"), QStringLiteral("Maker"), QStringLiteral("Auditer"),
                         QStringLiteral("EmpName"),  QStringLiteral("TotalPrice"), QStringLiteral("Mem"),
                         QStringLiteral("OldCode"),  QStringLiteral("date"), QStringLiteral("depot"),
                         QStringLiteral("amount")};
    // The sub-code, type and client columns are written only for kinds that keep them, so other
    // kinds leave those columns untouched on update.
    if (m_kind.hasScCode()) {
        cols << QStringLiteral("F_SCcode");
        names << QStringLiteral("SCcode");
        p.insert(QStringLiteral("SCcode"), header.scCode.trimmed());
    }
    if (m_kind.writesType()) {
        cols << QStringLiteral("F_CLtype");
        names << QStringLiteral("CLtype");
        p.insert(QStringLiteral("CLtype"), header.clType.trimmed());
    }
    if (m_kind.writesClient()) {
        cols << QStringLiteral("F_client");
        names << QStringLiteral("client");
        p.insert(QStringLiteral("client"), header.client.trimmed());
    }

    // Number, kind flag and operation flag are set only when the header is inserted; an update
    // never changes which bill or kind a row is.
    if (isNew) {
        cols << QStringLiteral("F_Code") << QStringLiteral("F_Flag") << QStringLiteral("F_OperFlag");
        names << QStringLiteral("Code") << QStringLiteral("Flag") << QStringLiteral("OperFlag");
        p.insert(QStringLiteral("Code"), header.code);
        p.insert(QStringLiteral("Flag"), m_kind.flag);
        p.insert(QStringLiteral("OperFlag"), m_kind.operFlag);
        QStringList marksList;
        // Each column's placeholder is ":" plus its name, for example ":MakeDate" for F_MakeDate.
        for (const auto &n : names)
            marksList << QLatin1Char(':') + n;
        auto id = db().insert(QStringLiteral("INSERT INTO DepotM (%1) VALUES (%2)")
                                  .arg(cols.join(QLatin1Char(',')), marksList.join(QLatin1Char(','))),
                              p);
        if (!id)
            return id.error();
        *newId = *id;
    } else {
        QStringList sets;
        for (int i = 0; i < cols.size(); ++i)
            sets << cols[i] + QStringLiteral(" = :") + names[i];
        p.insert(QStringLiteral("ID"), header.id);
        auto r = db().exec(QStringLiteral("UPDATE DepotM SET %1 WHERE F_ID = :ID").arg(sets.join(QLatin1Char(','))), p);
        if (!r)
            return r.error();
    }
    header.maker = loginContext().OperName;
    return {};
}

// The product line is the DepotD row with F_flag 1; F_CBprice is given the same value as the
// product total.
Result<void> BillStore::writeProductLine(const BillHeader &header, const ProductLine &product, bool isNew)
{
    QVariantMap p;
    p.insert(QStringLiteral("Code"), header.code.trimmed());
    p.insert(QStringLiteral("goodcode"), product.code.trimmed());
    p.insert(QStringLiteral("goodName"), product.name.trimmed());
    p.insert(QStringLiteral("type"), product.type.trimmed());
    p.insert(QStringLiteral("spec"), product.spec.trimmed());
    p.insert(QStringLiteral("unit"), product.unit.trimmed());
    p.insert(QStringLiteral("price"), db().money(product.price));
    p.insert(QStringLiteral("amount"), product.amount);
    p.insert(QStringLiteral("totalprice"), product.total);
    p.insert(QStringLiteral("CBprice"), product.total);
    if (!isNew) {
        auto r = db().exec(QStringLiteral("UPDATE DepotD SET F_GoodCode = :goodcode, F_GoodName = :goodName, F_type = :type,"
                                          " F_spec = :spec, F_unit = :unit, F_price = :price, F_amount = :amount,"
                                          " F_totalPrice = :totalprice, F_CBprice = :CBprice"
                                          " WHERE F_Code = :Code AND F_flag = 1"),
                           p);
        if (!r)
            return r.error();
        // One or more updated rows means the product line existed; with none, the code falls
        // through to the insert below.
        if (r->numRowsAffected() > 0)
            return {};
        // A bill stored without its product line gets one now.
    }
    auto r = db().exec(QStringLiteral("INSERT INTO DepotD (F_Code, F_GoodCode, F_GoodName, F_type, F_spec, F_unit,"
                                      " F_price, F_amount, F_totalPrice, F_CBprice, F_flag)"
                                      " VALUES (:Code, :goodcode, :goodName, :type, :spec, :unit, :price, :amount,"
                                      " :totalprice, :CBprice, 1)"),
                       p);
    if (!r)
        return r.error();
    return {};
}

Result<void> BillStore::remove(const QString &number)
{
    // The state is read with a row lock inside the transaction, so an approval on another
    // workstation cannot land between the check and the deletes.
    Transaction tx(db());
    if (!tx.ok())
        return saveFailed(tx.error());
    auto st = stateInTx(number);
    if (!st)
        return saveFailed(st.error());
    if (*st == BillState::Approved)
        return makeError(kMsgApprovedNoChange);
    // Only an approved bill is refused; for a missing number both deletes match nothing and the
    // commit still succeeds.
    if (auto r = db().exec(QStringLiteral("DELETE FROM DepotM WHERE F_Code = ?"), {number}); !r)
        return saveFailed(r.error());
    if (auto r = db().exec(QStringLiteral("DELETE FROM DepotD WHERE F_Code = ?"), {number}); !r)
        return saveFailed(r.error());
    if (auto r = tx.commit(); !r)
        return saveFailed(r.error());
    return {};
}

QString BillStore::shortageQuestion(const QString &itemCode, double remaining)
{
    // The remaining quantity is shown through formatQuantity(), so -2.5 appears as "-2.5".
    return QStringLiteral("审核记帐以后，将会造成当前货品\"") + itemCode + QStringLiteral("\" 数量为 \"")
        + formatQuantity(remaining) + QStringLiteral("\"，真的要审核记帐吗？");
}

QString BillStore::approvalLinesSql()
{
    // The product line (F_flag 1) is left out: only material and ordinary lines move stock at
    // approval.
    return QStringLiteral("SELECT F_GoodCode, F_amount FROM DepotD WHERE F_Code = ? AND COALESCE(F_flag, 0) <> 1 ORDER BY F_ID");
}

Result<bool> BillStore::approve(const QString &number, const Ask &ask)
{
    // This first read takes no lock, because the questions below can stay open for a long time;
    // the state is read again under a lock before anything is written.
    auto st = state(number);
    if (!st)
        return st.error();
    if (*st == BillState::Missing)
        return makeError(kMsgBillGone);
    if (*st == BillState::Approved)
        return makeError(kMsgAlreadyApproved);
    if (!ask(kMsgApproveQuestion))
        return false;

    if (m_kind.stockTest) {
        auto q = db().exec(approvalLinesSql(), {number});
        if (!q)
            return q.error();
        // Lines keep every row, duplicates included, while codes lists each item once, in
        // first-seen order, for the stock read.
        QList<QPair<QString, double>> lines;
        QStringList codes;
        QSet<QString> seen;
        while (q->next()) {
            const QString code = q->value(0).toString();
            lines.append({code, q->value(1).toDouble()});
            if (!seen.contains(code)) {
                seen.insert(code);
                codes << code;
            }
        }
        auto stock = stockAmounts(codes, number);
        if (!stock)
            return stock.error();
        // Each line is tested on its own against the stock without this bill.
        for (const auto &[code, quantity] : lines) {
            // Two lines of 6 for an item with a stock of 10 leave 4 each and ask nothing, although
            // together they take 12.
            const double remaining = stock->value(code) - quantity;
            // Declining any question stops the approval and returns false with nothing written.
            if (remaining < 0 && !ask(shortageQuestion(code, remaining)))
                return false;
        }
    }

    Transaction tx(db());
    if (!tx.ok())
        return tx.error();
    // Another workstation may have approved or deleted the bill while the questions were open.
    auto now = stateInTx(number);
    if (!now)
        return now.error();
    if (*now == BillState::Missing)
        return makeError(kMsgBillGone);
    if (*now == BillState::Approved)
        return makeError(kMsgAlreadyApproved);
    // The approver written is the logged-in operator.
    if (auto r = db().exec(QStringLiteral("UPDATE DepotM SET F_Auditer = ?, F_CheckFlag = ? WHERE F_Code = ?"),
                           {loginContext().OperName, true, number});
        !r)
        return r.error();
    // The launch updates run in the same transaction as the approval, so a failure there leaves
    // the bill unapproved.
    if (auto r = applyLaunchEffects(number); !r)
        return r.error();
    if (auto r = tx.commit(); !r)
        return r.error();
    return true;
}

Result<void> BillStore::applyLaunchEffects(const QString &number)
{
    const LaunchEffect effect = m_kind.launchEffect;
    if (effect == LaunchEffect::None)
        return {};
    // The column that holds the plan number depends on the kind and is placed into the statement
    // text, not bound as a value.
    auto h = db().scalar(QStringLiteral("SELECT %1 FROM DepotM WHERE F_Code = ?").arg(m_kind.planColumn), {number});
    if (!h)
        return h.error();
    const QString plan = h->toString().trimmed();
    // Without a plan number no launch is meant.
    if (plan.isEmpty())
        return {};

    // The launches of the plan for the bill's products: the product line of a requisition, the
    // lines of the others. Each is set from its own sums, all in one statement.
    const QString launches = QStringLiteral(" F_JHcode = ? AND F_code IN (SELECT F_GoodCode FROM DepotD WHERE F_Code = ?%1)")
                                 .arg(effect == LaunchEffect::MarkExecuting ? QStringLiteral(" AND F_flag = 1") : QString());
    // They are locked first, in key order (two approvals never wait for each other crosswise): a
    // statement after this sees an approval of the same launch that committed while this one waited.
    auto locked = db().exec(QStringLiteral("SELECT F_ID FROM ProductTC WHERE") + launches + QStringLiteral(" ORDER BY F_ID")
                                + db().forUpdate(),
                            {plan, number});
    if (!locked)
        return locked.error();
    // If no launch matches, no update runs at all.
    if (!locked->next())
        return {}; // no launch of that plan for these products: nothing changes
    // The rows were only read to take the locks; finishing the query frees it before the updates
    // run.
    locked->finish();

    auto run = [&](const QString &sql, const QVariantList &params) -> Result<void> {
        auto r = db().exec(sql, params);
        if (!r)
            return r.error();
        return {};
    };
    switch (effect) {
    case LaunchEffect::MarkExecuting:
        return run(QStringLiteral("UPDATE ProductTC SET F_TCflag = 1 WHERE") + launches, {plan, number});
    case LaunchEffect::RecordCompleted:
        // Completed: approved finished goods receipts less issues of the plan and product.
        if (auto r = run(QStringLiteral("UPDATE ProductTC SET F_TCflag = 1, F_WGamount = (SELECT COALESCE(SUM(d.F_amount * m.F_OperFlag), 0)"
                                        " FROM DepotD d JOIN DepotM m ON d.F_Code = m.F_Code WHERE m.F_Flag IN (%1)"
                                        " AND m.F_CheckFlag = ? AND m.F_SCcode = ? AND d.F_GoodCode = ProductTC.F_code) WHERE")
                             .arg(BillKind::flagsSql(BillGroup::Finished))
                             + launches,
                         {true, plan, plan, number});
            !r)
            return r;
        return run(QStringLiteral("UPDATE ProductTC SET F_TCflag = 3 WHERE") + launches
                       + QStringLiteral(" AND F_WGamount >= F_TCamount"),
                   {plan, number});
    case LaunchEffect::CloseWhenSold:
        // Sold: sales less sales returns of the plan and product, approved or not. A launch that has
        // completed nothing yet is not finished by a sale of goods from stock.
        return run(QStringLiteral("UPDATE ProductTC SET F_TCflag = 3 WHERE") + launches
                       + QStringLiteral(" AND F_WGamount > 0 AND F_WGamount <= (SELECT COALESCE(SUM(-d.F_amount * m.F_OperFlag), 0)"
                                        " FROM DepotD d JOIN DepotM m ON d.F_Code = m.F_Code WHERE m.F_Flag IN (%1)"
                                        " AND m.F_SCcode = ? AND d.F_GoodCode = ProductTC.F_code)")
                             .arg(BillKind::flagsSql(BillGroup::Sales)),
                   {plan, number, plan});
    case LaunchEffect::None:
        break;
    }
    return {};
}

Result<void> BillStore::reverse(const QString &number)
{
    // Only a super user may reverse an approval; the bill's current state is not read first.
    if (!loginContext().isSuper())
        return makeError(QStringLiteral("只有系统管理员才能反审核单据！"));
    auto r = db().exec(QStringLiteral("UPDATE DepotM SET F_Auditer = ?, F_CheckFlag = ? WHERE F_Code = ?"),
                       {loginContext().OperName, false, number});
    if (!r)
        return r.error();
    // No changed row means no header has that number.
    if (r->numRowsAffected() == 0)
        return makeError(kMsgBillGone);
    return {};
}

Result<QHash<QString, double>> BillStore::stockAmounts(const QStringList &itemCodes, const QString &excludedBill)
{
    const StockFormula formula(db(), m_kind.store);
    QHash<QString, double> out;
    // The codes are read in chunks of kInChunk; each code starts at 0, so an item with no stock
    // rows is still in the result with 0.
    for (int from = 0; from < itemCodes.size(); from += kInChunk) {
        const QStringList chunk = itemCodes.mid(from, kInChunk);
        QVariantList codes, keys;
        for (const auto &c : chunk) {
            codes << c;
            keys << Database::foldCode(c);
            out.insert(c, 0.0);
        }
        // The opening statement binds false, then the folded codes of the chunk.
        auto opening = db().exec(formula.openingSql(int(chunk.size())), QVariantList{false} + keys);
        if (!opening)
            return opening.error();
        // The opening amount of the item spelt as asked (lines carry the master's spelling).
        while (opening->next())
            if (auto it = out.find(opening->value(0).toString()); it != out.end())
                *it += opening->value(1).toDouble();
        // The movement statement binds the codes as spelt, then the bill to leave out.
        auto moved = db().exec(formula.movementSql(int(chunk.size())), codes + QVariantList{excludedBill});
        if (!moved)
            return moved.error();
        while (moved->next())
            out[moved->value(0).toString()] += moved->value(1).toDouble();
    }
    return out;
}

Result<double> BillStore::defaultPrice(const QString &itemCode, const QString &number)
{
    // Product stores take the last product price; other stores take the last goods price of the
    // kind's price kind. Both are given the bill number.
    if (m_kind.productStore())
        return productPrice(itemCode, number);
    return m_dm.LastGoodPrice(itemCode, number, m_kind.priceKind);
}

Result<double> BillStore::productPrice(const QString &productCode, const QString &number)
{
    return m_dm.LastProductPrice(productCode, number, kProductPriceKind);
}

namespace {

// The fragment ends in "AND " so that a code condition can follow it; its F_flag placeholder is
// bound to false.
const QString kGoodsColumns = QStringLiteral(
    "SELECT F_code, F_name, F_type, F_spec, F_address, F_unit, F_curPrice, F_PYcode, F_ZF1, F_ZF2, F_ZF3, F_ZF4,"
    " F_ZF5, F_SZ1, F_SZ2, F_SZ3, F_RQ1, F_RQ2, F_RQ3 FROM t_goods WHERE F_flag = ? AND ");

Result<std::optional<QVariantMap>> firstRow(Database &db, const QString &sql, const QVariantList &params)
{
    auto q = db.exec(sql, params);
    if (!q)
        return q.error();
    // No row gives an empty optional, not an error.
    if (!q->next())
        return std::optional<QVariantMap>();
    return std::optional<QVariantMap>(recordMap(*q));
}

// Codes and bar codes are found without regard to the case of their letters; the line takes the
// master's spelling. Of two codes that differ only in case (a database from before codes were
// kept unique so) the one spelt as typed comes first.
QString byCode(const Database &db, const QString &column)
{
    // The placeholders are the folded code for codeEquals() and then the code as typed for the
    // ORDER BY, which is the order codeParams() gives them.
    return db.codeEquals(column) + QStringLiteral(" ORDER BY CASE WHEN %1 = ? THEN 0 ELSE 1 END, F_ID LIMIT 1").arg(column);
}

QVariantList codeParams(const QString &code)
{
    return {Database::foldCode(code), code};
}

} // namespace

Result<std::optional<QVariantMap>> BillStore::findItem(const QString &code)
{
    if (m_kind.productStore())
        return findProduct(code);
    // For goods, false for the F_flag test is bound ahead of the two code parameters.
    return firstRow(db(), kGoodsColumns + byCode(db(), QStringLiteral("F_code")), QVariantList{false} + codeParams(code));
}

Result<QHash<QString, QVariantMap>> BillStore::findItems(const QStringList &codes)
{
    // The items of many codes, a chunk of codes to a statement, each found as findItem() finds it.
    const QString head = m_kind.productStore()
                           ? QStringLiteral("SELECT F_ID, F_code, F_name, F_type, F_spec, F_unit FROM Product WHERE ")
                           : kGoodsColumns;
    QHash<QString, QVariantMap> out;
    QStringList distinct;
    // Blank codes are skipped and each trimmed code is kept once; the result is keyed by the
    // trimmed code.
    for (const QString &c : codes)
        if (!c.trimmed().isEmpty() && !distinct.contains(c.trimmed()))
            distinct << c.trimmed();
    for (int from = 0; from < distinct.size(); from += kInChunk) {
        const QStringList chunk = distinct.mid(from, kInChunk);
        QVariantList params;
        if (!m_kind.productStore())
            params << false;
        QStringList marks;
        for (const QString &c : chunk) {
            params << Database::foldCode(c);
            marks << QStringLiteral("?");
        }
        // The codes are matched by folded key, and rows come in F_ID order, so the first row of a
        // key is its oldest.
        auto q = db().exec(head + QStringLiteral("%1 IN (%2) ORDER BY F_ID").arg(db().codeKey(QStringLiteral("F_code")), marks.join(QLatin1Char(','))),
                           params);
        if (!q)
            return q.error();
        QHash<QString, QList<QVariantMap>> byKey;
        while (q->next()) {
            const QVariantMap row = recordMap(*q);
            QString code;
            for (auto it = row.begin(); it != row.end(); ++it)
                if (it.key().compare(QLatin1String("F_code"), Qt::CaseInsensitive) == 0)
                    code = it.value().toString();
            byKey[Database::foldCode(code)].append(row);
        }
        // A code with no item is left out of the result instead of being mapped to an empty row.
        for (const QString &c : chunk) {
            const QList<QVariantMap> rows = byKey.value(Database::foldCode(c));
            if (rows.isEmpty())
                continue;
            // Of two codes that differ only in case, the one spelt as typed.
            QVariantMap chosen = rows.first();
            for (const QVariantMap &row : rows)
                for (auto it = row.begin(); it != row.end(); ++it)
                    if (it.key().compare(QLatin1String("F_code"), Qt::CaseInsensitive) == 0 && it.value().toString() == c)
                        chosen = row;
            out.insert(c, chosen);
        }
    }
    return out;
}

Result<std::optional<QVariantMap>> BillStore::findItemByBarcode(const QString &barcode)
{
    // The bar code is searched in F_PYcode with the same case rules and parameter order as a code.
    return firstRow(db(), kGoodsColumns + byCode(db(), QStringLiteral("F_PYcode")), QVariantList{false} + codeParams(barcode));
}

Result<std::optional<QVariantMap>> BillStore::findProduct(const QString &code)
{
    // Stopped products are found as well.
    return firstRow(db(), QStringLiteral("SELECT F_ID, F_code, F_name, F_type, F_spec, F_unit FROM Product WHERE ")
                              + byCode(db(), QStringLiteral("F_code")),
                    codeParams(code));
}

Result<QList<QVariantMap>> BillStore::bomRows(const QString &productCode)
{
    // The bill-of-materials rows of a product, in F_ID order; the product code is trimmed first,
    // and a product without rows gives an empty list.
    auto q = db().exec(QStringLiteral("SELECT * FROM ProductDetail WHERE F_mainCode = ? ORDER BY F_ID"),
                       {productCode.trimmed()});
    if (!q)
        return q.error();
    QList<QVariantMap> rows;
    while (q->next())
        rows << recordMap(*q);
    return rows;
}

} // namespace tarvik::bills
