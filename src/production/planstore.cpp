/*
 * Implements PlanStore over two tables: jhDepotM holds one header row per plan and jhDepotD holds
 * its lines, linked by the plan number. Reads (day list, lines, state) are single queries on the
 * shared Database. Every write that changes a plan's rows opens a Transaction. Inside it, a state
 * read with the row lock runs before anything is changed. Save first tidies the lines in memory,
 * then checks the number and the approval flag inside its transaction. It writes the lines before
 * the header and hands the stored id and number back into the caller's PlanHeader.
 */
#include "production/planstore.h"

#include "data/dmdata.h"
#include "data/rowset.h"
#include "data/session.h"

namespace tarvik::production {

using bills::DocumentState;

namespace {

const QString kMsgNoNumber = QStringLiteral("计划单号不能为空！");
const QString kMsgDuplicate = QStringLiteral("计划单号不能重复，请检查！");

} // namespace

// Reads one day-list row into a header. A sentinel make date becomes an invalid QDate, so the
// editor shows no date rather than the sentinel.
PlanHeader PlanHeader::fromRow(const RowSet &set, int row)
{
    auto text = [&](const char *field) { return set.value(row, QString::fromLatin1(field)).toString(); };
    PlanHeader h;
    h.id = set.value(row, QStringLiteral("F_ID")).toLongLong();
    h.code = text("F_code");
    const QVariant made = set.value(row, QStringLiteral("F_makeDate"));
    h.makeDate = isSentinelDate(made) ? QDate() : toDate(made);
    h.empName = text("F_empName");
    h.oldCode = text("F_oldcode");
    h.depot = text("F_depot");
    h.client = text("F_client");
    h.memo = text("F_Memo1");
    h.maker = text("F_maker");
    h.auditer = text("F_Auditer");
    h.checked = set.value(row, QStringLiteral("F_CheckFlag")).toBool();
    return h;
}

PlanStore::PlanStore(Database &db) : m_db(db) {}

QString PlanStore::dayListSql()
{
    // Only rows with F_Flag = 1 are listed. Save inserts every new plan with F_Flag 1, so it
    // appears in the list of its make date, ordered by number.
    return QStringLiteral("SELECT * FROM jhDepotM WHERE F_Flag = 1 AND F_makeDate = ? ORDER BY F_code");
}

Result<void> PlanStore::openDayList(const QDate &day, RowSet &list)
{
    return list.open(m_db, dayListSql(), {day});
}

Result<void> PlanStore::openLines(const QString &number, RowSet &lines)
{
    // A number of only spaces counts as blank, so "  " opens the empty line set, just like a new
    // plan.
    if (number.trimmed().isEmpty())
        return openNewLines(lines);
    return lines.open(m_db, QStringLiteral("SELECT * FROM jhDepotD WHERE F_Code = ? ORDER BY F_ID"), {number});
}

Result<void> PlanStore::openNewLines(RowSet &lines)
{
    // The fields of the lines, no row: a new plan's lines live on the screen until the save.
    return lines.open(m_db, QStringLiteral("SELECT * FROM jhDepotD WHERE 1 = 0"));
}

Result<DocumentState> PlanStore::readState(const QString &number, bool lock)
{
    // With lock set, the database's row-lock clause is appended, so the flag row stays held until
    // the surrounding Transaction ends. remove and approve use it this way.
    auto q = m_db.exec(QStringLiteral("SELECT F_CheckFlag FROM jhDepotM WHERE F_code = ?") + (lock ? m_db.forUpdate() : QString()),
                       {number});
    if (!q)
        return q.error();
    // No row means the plan is gone; otherwise the flag alone picks Approved or Open.
    if (!q->next())
        return DocumentState::Missing;
    return q->value(0).toBool() ? DocumentState::Approved : DocumentState::Open;
}

Result<DocumentState> PlanStore::state(const QString &number)
{
    return readState(number, false);
}

QString PlanStore::deleteQuestion(const QString &number) const
{
    return QStringLiteral("真的要删除当前生产计划单 ") + number + QStringLiteral("吗？");
}

Result<void> PlanStore::remove(const QString &number)
{
    Transaction tx(m_db);
    if (!tx.ok())
        return saveFailure(tx.error());
    // A plan that is already missing is not refused here. Both deletes then match no row and the
    // commit still returns success.
    auto st = readState(number, true);
    if (!st)
        return saveFailure(st.error());
    if (*st == DocumentState::Approved)
        return makeError(bills::kMsgApprovedNoChange);
    // Launches recorded against the plan stay: they are the production's own records.
    if (auto r = m_db.exec(QStringLiteral("DELETE FROM jhDepotM WHERE F_code = ?"), {number}); !r)
        return saveFailure(r.error());
    if (auto r = m_db.exec(QStringLiteral("DELETE FROM jhDepotD WHERE F_Code = ?"), {number}); !r)
        return saveFailure(r.error());
    if (auto r = tx.commit(); !r)
        return saveFailure(r.error());
    return {};
}

Result<bool> PlanStore::approve(const QString &number, const Ask &ask)
{
    // This first, unlocked check lets the refusal appear before the user is asked anything.
    auto st = state(number);
    if (!st)
        return st.error();
    if (*st == DocumentState::Missing)
        return makeError(bills::kMsgBillGone);
    if (*st == DocumentState::Approved)
        return makeError(bills::kMsgAlreadyApproved);
    // A declined question is not an error: the Result holds false.
    if (!ask(bills::kMsgApproveQuestion))
        return false;
    Transaction tx(m_db);
    if (!tx.ok())
        return tx.error();
    // Another workstation may have approved or deleted the plan while the question was open.
    auto now = readState(number, true);
    if (!now)
        return now.error();
    if (*now != DocumentState::Open)
        return makeError(*now == DocumentState::Missing ? bills::kMsgBillGone : bills::kMsgAlreadyApproved);
    if (auto r = m_db.exec(QStringLiteral("UPDATE jhDepotM SET F_Auditer = ?, F_CheckFlag = ? WHERE F_code = ?"),
                           {loginContext().OperName, true, number});
        !r)
        return r.error();
    if (auto r = tx.commit(); !r)
        return r.error();
    return true;
}

Result<void> PlanStore::reverse(const QString &number)
{
    // Reversal needs the super flag and runs as a single update, with no transaction or state
    // read. F_Auditer takes the reverser's name while the flag is cleared. An already-open plan
    // still matches a row, so it succeeds.
    if (!loginContext().isSuper())
        return makeError(QStringLiteral("只有系统管理员才能反审核单据！"));
    auto r = m_db.exec(QStringLiteral("UPDATE jhDepotM SET F_Auditer = ?, F_CheckFlag = ? WHERE F_code = ?"),
                       {loginContext().OperName, false, number});
    if (!r)
        return r.error();
    // Zero affected rows means no plan has this number.
    if (r->numRowsAffected() == 0)
        return makeError(bills::kMsgBillGone);
    return {};
}

Result<bool> PlanStore::fillLineFromProduct(RowSet &lines, int row)
{
    const QString code = lines.text(row, QStringLiteral("F_GoodCode")).trimmed();
    auto q = m_db.exec(QStringLiteral("SELECT F_code, F_name, F_type, F_spec, F_unit FROM Product WHERE ")
                           + m_db.codeEquals(QStringLiteral("F_code"))
                           + QStringLiteral(" ORDER BY CASE WHEN F_code = ? THEN 0 ELSE 1 END, F_ID LIMIT 1"),
                       {Database::foldCode(code), code});
    if (!q)
        return q.error();
    if (code.isEmpty() || !q->next())
        return false;
    const char *fields[] = {"F_GoodCode", "F_GoodName", "F_Type", "F_Spec", "F_Unit"};
    // Each field is assigned only where it differs, so a line that already matches the master gets
    // no write.
    for (int i = 0; i < 5; ++i)
        if (lines.value(row, QString::fromLatin1(fields[i])) != q->value(i))
            lines.setValue(row, QString::fromLatin1(fields[i]), q->value(i));
    // A blank or zero quantity becomes 1; a typed quantity such as 3 is kept.
    if (lines.value(row, QStringLiteral("F_Amount")).toDouble() == 0)
        lines.setValue(row, QStringLiteral("F_Amount"), 1.0);
    return true;
}

Result<void> PlanStore::checkLines(RowSet &lines)
{
    for (int row = 0; row < lines.count(); ++row) {
        const QString code = lines.text(row, QStringLiteral("F_GoodCode")).trimmed();
        // Lines whose code is unchanged since loading are trusted and not looked up again.
        if (code.isEmpty() || !lines.changedSinceLoaded(row, {QStringLiteral("F_GoodCode")}))
            continue;
        auto found = fillLineFromProduct(lines, row);
        if (!found)
            return found.error();
        if (!*found)
            return makeError(QStringLiteral("第 %1 行的货号“%2”在产成品资料中不存在，请检查输入！").arg(row + 1).arg(code));
    }
    return {};
}

Result<PlanStore::Saved> PlanStore::save(PlanHeader &header, RowSet &lines)
{
    const QString code = header.code.trimmed();
    if (code.isEmpty())
        return makeError(kMsgNoNumber);
    const bool isNew = header.id == 0;
    // Rows are removed from the last to the first, so removing one does not shift a row still to
    // be visited. For example, with rows 1 and 3 blank, row 3 goes first, then row 1.
    for (int row = lines.count() - 1; row >= 0; --row)
        if (lines.text(row, QStringLiteral("F_GoodCode")).trimmed().isEmpty())
            lines.remove(row);
    for (int row = 0; row < lines.count(); ++row) {
        if (lines.text(row, QStringLiteral("F_Code")) != code)
            lines.setValue(row, QStringLiteral("F_Code"), code);
        // The amount is quantity × price, whatever was typed into it.
        const double total = lines.value(row, QStringLiteral("F_Amount")).toDouble() * lines.value(row, QStringLiteral("F_Price")).toDouble();
        if (lines.value(row, QStringLiteral("F_TotalPrice")).toDouble() != total)
            lines.setValue(row, QStringLiteral("F_TotalPrice"), total);
    }

    Transaction tx(m_db);
    if (!tx.ok())
        return saveFailure(tx.error());
    auto other = m_db.scalar(QStringLiteral("SELECT F_ID FROM jhDepotM WHERE F_code = ?"), {code});
    if (!other)
        return saveFailure(other.error());
    // For a new plan any existing row with this code refuses the save. For a stored plan only a
    // row with a different F_ID does, so keeping its own number passes.
    if (!other->isNull() && (isNew || other->toLongLong() != header.id))
        return makeError(kMsgDuplicate);
    if (!isNew) {
        // The stored plan's row is locked by id, so an approval from another workstation cannot
        // slip in before the commit.
        auto st = m_db.exec(QStringLiteral("SELECT F_CheckFlag FROM jhDepotM WHERE F_ID = ?") + m_db.forUpdate(), {header.id});
        if (!st)
            return saveFailure(st.error());
        if (!st->next())
            return makeError(bills::kMsgBillGone);
        if (st->value(0).toBool())
            return makeError(bills::kMsgApprovedNoChange);
    }
    // The lines are written before the header, inside the same transaction, so a header failure
    // returns before the commit.
    if (auto r = lines.applyUpdates(m_db, QStringLiteral("jhDepotD")); !r)
        return saveFailure(r.error());

    QVariantMap p;
    // An invalid make date is stored as a typed null date rather than a sentinel.
    p.insert(QStringLiteral("makeDate"), header.makeDate.isValid() ? QVariant(header.makeDate) : QVariant(QMetaType(QMetaType::QDate)));
    p.insert(QStringLiteral("empName"), header.empName);
    p.insert(QStringLiteral("oldCode"), header.oldCode.trimmed());
    p.insert(QStringLiteral("depot"), header.depot.trimmed());
    p.insert(QStringLiteral("memo"), header.memo);
    // The maker is always the operator who saves, replacing the earlier maker, and F_date is
    // today.
    p.insert(QStringLiteral("maker"), loginContext().OperName);
    p.insert(QStringLiteral("auditer"), header.auditer.trimmed());
    p.insert(QStringLiteral("date"), today());
    p.insert(QStringLiteral("client"), header.client.trimmed());
    qint64 id = header.id;
    if (isNew) {
        p.insert(QStringLiteral("code"), code);
        auto r = m_db.insert(QStringLiteral("INSERT INTO jhDepotM (F_code, F_makeDate, F_empName, F_oldcode, F_depot, F_Memo1,"
                                            " F_maker, F_Auditer, F_date, F_Flag, F_client) VALUES (:code, :makeDate,"
                                            " :empName, :oldCode, :depot, :memo, :maker, :auditer, :date, 1, :client)"),
                             p);
        // A failed insert is checked again by number, which tells a duplicate saved in the
        // meantime apart from any other database error.
        if (!r) {
            // Taken by a save that committed in between: the unique index refused ours.
            auto taken = m_db.scalar(QStringLiteral("SELECT F_ID FROM jhDepotM WHERE F_code = ?"), {code});
            if (taken && !taken->isNull())
                return makeError(kMsgDuplicate);
            return saveFailure(r.error());
        }
        id = *r;
    } else {
        p.insert(QStringLiteral("id"), header.id);
        auto r = m_db.exec(QStringLiteral("UPDATE jhDepotM SET F_makeDate = :makeDate, F_empName = :empName,"
                                          " F_oldcode = :oldCode, F_depot = :depot, F_Memo1 = :memo, F_maker = :maker,"
                                          " F_Auditer = :auditer, F_date = :date, F_client = :client WHERE F_ID = :id"),
                           p);
        if (!r)
            return saveFailure(r.error());
    }
    if (auto r = tx.commit(); !r)
        return saveFailure(r.error());
    // The header is updated only after the commit, so on failure it keeps the values the user
    // typed.
    header.code = code;
    header.id = id;
    header.maker = loginContext().OperName;
    return Saved{id, code};
}

} // namespace tarvik::production
