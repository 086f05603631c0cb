/*
 * Builds the SQL for the raw-material table t_goods and performs its writes. GoodsRecord::fromRow
 * turns one RowSet row into a record. searchStatement and chooserStatement turn search forms into
 * parameterised SqlStatements. saveNew, saveChange and insertImported first check values with
 * valueRefusal, and the first two also check codes with checkCode, before writing. saveChange also
 * carries the new texts and code into bill-of-materials lines and raw-material bill lines inside
 * the same transaction, while insertImported relies on the caller to hold one.
 */
#include "master/goodsstore.h"

#include "data/billkind.h"
#include "data/dmdata.h"
#include "data/rowset.h"
#include "data/session.h"
#include "data/valuerules.h"
#include "master/categorytree.h"

namespace tarvik {

const QStringList &goodsQueryTypes()
{
    static const QStringList items{
        QStringLiteral("拼音编码"), QStringLiteral("编    码"), QStringLiteral("名    称"), QStringLiteral("规    格"),
        QStringLiteral("产    地"), QStringLiteral("备    注"), QStringLiteral("字符项一"), QStringLiteral("字符项二"),
        QStringLiteral("字符项三"), QStringLiteral("字符项四"), QStringLiteral("字符项五"),
    };
    return items;
}

namespace {

QString textAt(const RowSet &rows, int row, const char *field)
{
    return rows.text(row, QString::fromLatin1(field));
}

double numberAt(const RowSet &rows, int row, const char *field)
{
    return rows.value(row, QString::fromLatin1(field)).toDouble();
}

// An invalid date is written as kNoDate rather than as a null; fromRow turns that sentinel back
// into an invalid QDate.
QVariant dateParam(const QDate &d)
{
    return d.isValid() ? d : kNoDate;
}

} // namespace

GoodsRecord GoodsRecord::fromRow(const RowSet &rows, int row)
{
    GoodsRecord g;
    g.id = rows.value(row, QStringLiteral("F_ID"));
    g.code = textAt(rows, row, "F_code");
    g.name = textAt(rows, row, "F_name");
    g.pycode = textAt(rows, row, "F_PYcode");
    g.type = textAt(rows, row, "F_type");
    g.spec = textAt(rows, row, "F_spec");
    g.address = textAt(rows, row, "F_address");
    g.unit = textAt(rows, row, "F_unit");
    g.hdepot = numberAt(rows, row, "F_Hdepot");
    g.ddepot = numberAt(rows, row, "F_Ddepot");
    g.price1 = numberAt(rows, row, "F_price1");
    g.price2 = numberAt(rows, row, "F_price2");
    g.amount = numberAt(rows, row, "F_amount");
    g.price = numberAt(rows, row, "F_price");
    g.totalPrice = numberAt(rows, row, "F_totalPrice");
    g.memo = textAt(rows, row, "F_Memo1");
    // A null F_flag reads as false, which means not stopped.
    g.stopped = rows.value(row, QStringLiteral("F_flag")).toBool();
    for (int i = 0; i < 5; ++i)
        g.zf[i] = rows.text(row, QStringLiteral("F_ZF%1").arg(i + 1));
    for (int i = 0; i < 3; ++i)
        g.sz[i] = rows.value(row, QStringLiteral("F_SZ%1").arg(i + 1)).toDouble();
    for (int i = 0; i < 3; ++i) {
        const QVariant v = rows.value(row, QStringLiteral("F_RQ%1").arg(i + 1));
        g.rq[i] = isSentinelDate(v) ? QDate() : toDate(v);
    }
    return g;
}

SqlStatement GoodsStore::searchStatement(const GoodsSearch &search) const
{
    SqlStatement s;
    // "(1=1)" lets each later condition be appended as " AND ..." whether or not an earlier one
    // was added.
    s.add(QStringLiteral("SELECT * FROM t_goods WHERE (1=1)"));
    const QString text = search.text.trimmed();
    // Text that is blank after trimming adds no text condition; the category and stopped filters
    // still apply.
    if (!text.isEmpty()) {
        using M = Database::Match;
        auto like = [&](const QString &column, M match) {
            s.add(QStringLiteral(" AND ") + m_db.likeClause(column), {Database::likePattern(text, match)});
        };
        switch (search.type) {
        case GoodsByPYcode: like(QStringLiteral("F_PYcode"), M::Contains); break;
        // A code search is a prefix match through bounds from codePrefixBounds; every other type
        // is a contains match through LIKE.
        case GoodsByCode:
            s.add(QStringLiteral(" AND ") + m_db.codePrefixClause(QStringLiteral("F_code")), Database::codePrefixBounds(text));
            break;
        case GoodsByName: like(QStringLiteral("F_name"), M::Contains); break;
        case GoodsBySpec: like(QStringLiteral("F_spec"), M::Contains); break;
        case GoodsByAddress: like(QStringLiteral("F_address"), M::Contains); break;
        case GoodsByMemo: like(QStringLiteral("F_Memo1"), M::Contains); break;
        default:
            // The five custom text types map to F_ZF1..F_ZF5 by offset, so GoodsByZF1 + 2 gives
            // F_ZF3. Any other type adds no condition.
            if (search.type >= GoodsByZF1 && search.type < GoodsByZF1 + 5)
                like(QStringLiteral("F_ZF%1").arg(search.type - GoodsByZF1 + 1), M::Contains);
            break;
        }
    }
    if (SqlStatement category = categoryFilter(m_db, QStringLiteral("F_type"), search.categoryPath); !category.isEmpty())
        s.add(QStringLiteral(" AND ")).add(category);
    // Leaving stopped rows out keeps rows whose F_flag is false or null.
    if (!search.includeStopped)
        s.add(QStringLiteral(" AND (F_flag = false OR F_flag IS NULL)"));
    // In code order without case: the caseless index gives it, or sorts fewer rows than a scan
    // of the table in index order would read.
    s.add(QStringLiteral(" ORDER BY ") + m_db.codeKey(QStringLiteral("F_code")));
    return s;
}

SqlStatement GoodsStore::chooserStatement(const GoodsChooserSearch &search) const
{
    using M = Database::Match;
    SqlStatement s;
    // Only rows passing kNotOnTarget through the tempCodeJoin on g.F_code are listed, under the
    // same column names fromRow reads.
    s.add(QStringLiteral("SELECT F_ID, g.F_code, F_name, F_PYcode, F_type, F_spec, F_unit, F_address, F_price1, F_price2,"
                         " F_amount, F_price, F_totalPrice, F_Memo1, F_Hdepot, F_Ddepot, F_flag,"
                         " F_ZF1, F_ZF2, F_ZF3, F_ZF4, F_ZF5, F_SZ1, F_SZ2, F_SZ3, F_RQ1, F_RQ2, F_RQ3"
                         " FROM t_goods g")
          + tempCodeJoin(QStringLiteral("g.F_code")) + QStringLiteral(" WHERE ") + kNotOnTarget);
    // Unlike the name and spec, the code is not trimmed before use.
    if (!search.code.isEmpty())
        s.add(QStringLiteral(" AND ") + m_db.codePrefixClause(QStringLiteral("g.F_code")), Database::codePrefixBounds(search.code));
    if (const QString name = search.name.trimmed(); !name.isEmpty())
        s.add(QStringLiteral(" AND ") + m_db.likeClause(QStringLiteral("F_name")), {Database::likePattern(name, M::Contains)});
    if (const QString spec = search.spec.trimmed(); !spec.isEmpty())
        s.add(QStringLiteral(" AND ") + m_db.likeClause(QStringLiteral("F_spec")), {Database::likePattern(spec, M::Contains)});
    if (SqlStatement category = categoryFilter(m_db, QStringLiteral("F_type"), search.categoryPath); !category.isEmpty())
        s.add(QStringLiteral(" AND ")).add(category);
    // The strict comparison also leaves out rows whose F_flag is null.
    if (search.activeOnly)
        s.add(QStringLiteral(" AND g.F_flag = false"));
    s.add(QStringLiteral(" ORDER BY ") + m_db.codeKey(QStringLiteral("g.F_code")));
    return s;
}

SqlStatement GoodsStore::chooserPickStatement()
{
    // Plain F_code order with no parameters, over every row that is not stopped.
    return {QStringLiteral("SELECT * FROM t_goods WHERE (F_flag = false OR F_flag IS NULL) ORDER BY F_code"), {}};
}

// Adds one to the last four digits and keeps the prefix. "RM0123" gives "RM0124", and "RM9999"
// gives (9999 + 1) % 10000 = 0, so "RM0000". A code shorter than four characters, or with a
// non-digit among its last four, restarts at "0001".
QString GoodsStore::codeAfter(const QString &lastCode)
{
    if (lastCode.size() < 4)
        return QStringLiteral("0001");
    const QString tail = lastCode.right(4);
    for (QChar c : tail)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QStringLiteral("0001");
    const int next = (tail.toInt() + 1) % 10000;
    return lastCode.left(lastCode.size() - 4) + QStringLiteral("%1").arg(next, 4, 10, QLatin1Char('0'));
}

Result<QString> GoodsStore::nextCode()
{
    // Takes the most recently inserted row by F_ID, not the highest code. A null result reads as
    // an empty string and so yields "0001".
    auto last = m_db.scalar(QStringLiteral("SELECT F_code FROM t_goods ORDER BY F_ID DESC LIMIT 1"));
    if (!last)
        return last.error();
    return codeAfter(last->toString());
}

// Returns an empty string when the code is acceptable, a message string when it is refused, and an
// error only when the database fails.
Result<QString> GoodsStore::checkCode(const GoodsRecord &record, bool isNew, bool autoCode)
{
    const QString code = record.code.trimmed();
    if (code.isEmpty())
        return kMsgGoodsCodeEmpty;
    // Automatic codes need four trailing digits so that codeAfter can continue from them.
    if (autoCode) {
        for (QChar c : code.right(4))
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return kMsgGoodsAutoCodeDigits;
    }
    // Codes are one without regard to the case of their letters.
    auto id = m_db.scalar(QStringLiteral("SELECT F_ID FROM t_goods WHERE %1 ORDER BY F_ID LIMIT 1").arg(m_db.codeEquals(QStringLiteral("F_code"))),
                          {Database::foldCode(code)});
    if (!id)
        return id.error();
    // Any other row with the same folded code refuses the record. When changing a record, finding
    // its own row is allowed.
    if (!id->isNull() && (isNew || id->toLongLong() != record.id.toLongLong()))
        return kMsgGoodsCodeDuplicate;
    return QString();
}

namespace {

QVariantList recordParams(const GoodsRecord &g)
{
    // The order must match kColumns one for one: 16 fixed values, then 5 texts, 3 numbers and 3
    // dates, 27 in all. The memo is stored untrimmed, unlike the other texts.
    QVariantList p{g.code.trimmed(), g.name.trimmed(), g.pycode.trimmed(), g.spec.trimmed(), g.type.trimmed(),
                   g.address.trimmed(), g.hdepot, g.ddepot, g.price1, g.price2, g.amount, g.unit.trimmed(),
                   g.price, g.totalPrice, g.memo, g.stopped};
    for (const QString &z : g.zf)
        p << z;
    for (double s : g.sz)
        p << s;
    for (const QDate &d : g.rq)
        p << dateParam(d);
    return p;
}

const QString kColumns = QStringLiteral("F_code, F_name, F_PYcode, F_spec, F_type, F_address, F_Hdepot, F_Ddepot,"
                                        " F_price1, F_price2, F_amount, F_unit, F_price, F_totalPrice, F_Memo1, F_flag,"
                                        " F_ZF1, F_ZF2, F_ZF3, F_ZF4, F_ZF5, F_SZ1, F_SZ2, F_SZ3, F_RQ1, F_RQ2, F_RQ3");

const QString &insertSql()
{
    static const QString sql = [] {
        QStringList marks;
        // Commas plus one gives one "?" for each of the 27 columns.
        for (qsizetype i = 0; i < kColumns.count(QLatin1Char(',')) + 1; ++i)
            marks << QStringLiteral("?");
        return QStringLiteral("INSERT INTO t_goods (%1) VALUES (%2)").arg(kColumns, marks.join(QLatin1Char(',')));
    }();
    return sql;
}

Error saveError(const Error &e)
{
    return saveFailure(e);
}

} // namespace

// Returns an empty string when every value can be stored. Otherwise fieldRefusal builds the
// message from caption/value pairs. The custom fields take their captions from CustomCaptions,
// indexes 0–4 for the texts and 5–7 for the numbers. Dates are not checked.
QString GoodsStore::valueRefusal(const GoodsRecord &g)
{
    // Nearly every record can be stored: found without building the list of captions below.
    const double numbers[] = {g.hdepot, g.ddepot, g.price1, g.price2, g.amount, g.price, g.totalPrice, g.sz[0], g.sz[1], g.sz[2]};
    const QString *texts[] = {&g.code, &g.name, &g.pycode, &g.type, &g.spec, &g.address, &g.unit, &g.memo,
                              &g.zf[0], &g.zf[1], &g.zf[2], &g.zf[3], &g.zf[4]};
    if (std::all_of(std::begin(numbers), std::end(numbers), isStorableNumber)
        && std::all_of(std::begin(texts), std::end(texts), [](const QString *t) { return isStorableText(*t); }))
        return QString();
    QList<QPair<QString, QVariant>> fields = {
        {QStringLiteral("原料编码"), g.code},       {QStringLiteral("原料名称"), g.name},
        {QStringLiteral("条码"), g.pycode},         {QStringLiteral("类型"), g.type},
        {QStringLiteral("规格"), g.spec},           {QStringLiteral("产地"), g.address},
        {QStringLiteral("单位"), g.unit},           {QStringLiteral("最高库存"), g.hdepot},
        {QStringLiteral("最低库存"), g.ddepot},     {QStringLiteral("参考单价A"), g.price1},
        {QStringLiteral("参考单价B"), g.price2},    {QStringLiteral("期初数量"), g.amount},
        {QStringLiteral("单价"), g.price},          {QStringLiteral("金额"), g.totalPrice},
        {QStringLiteral("备注"), g.memo}};
    const auto &captions = systemOptions().CustomCaptions;
    for (int i = 0; i < 5; ++i)
        fields.append({captions[size_t(i)], g.zf[size_t(i)]});
    for (int i = 0; i < 3; ++i)
        fields.append({captions[size_t(5 + i)], g.sz[size_t(i)]});
    return fieldRefusal(fields);
}

// A refusal message from checkCode becomes an error carrying that message, and database failures
// go through saveFailure.
Result<qint64> GoodsStore::insertChecked(const GoodsRecord &record, bool autoCode)
{
    // Checked again inside the caller's transaction: another workstation may have taken the code meanwhile.
    auto check = checkCode(record, true, autoCode);
    if (!check)
        return saveError(check.error());
    if (!check->isEmpty())
        return makeError(*check);
    auto id = m_db.insert(insertSql(), recordParams(record));
    if (!id)
        return saveError(id.error());
    return *id;
}

Result<qint64> GoodsStore::saveNew(const GoodsRecord &record, bool autoCode)
{
    if (const QString refused = valueRefusal(record); !refused.isEmpty())
        return makeError(refused);
    // The value check runs before the transaction opens. Any return before commit leaves the
    // transaction uncommitted.
    Transaction tx(m_db);
    if (!tx.ok())
        return saveError(tx.error());
    auto id = insertChecked(record, autoCode);
    if (!id)
        return id;
    // SysInfo.F_b2 remembers whether automatic codes were used. The in-memory option is set only
    // after commit, so it matches what is stored.
    if (auto r = m_db.exec(QStringLiteral("UPDATE SysInfo SET F_b2 = ?"), {autoCode}); !r)
        return saveError(r.error());
    if (auto r = tx.commit(); !r)
        return saveError(r.error());
    systemOptions().AutoItemCode = autoCode;
    return *id;
}

// No code check is done here: only values are checked before each row is inserted.
Result<void> GoodsStore::insertImported(const GoodsRecord &record)
{
    Q_ASSERT(m_db.inTransaction());
    if (const QString refused = valueRefusal(record); !refused.isEmpty())
        return makeError(refused);
    // Through the connection's prepared statements (scalar() keeps them): one statement for all
    // the rows, and no key asked back.
    if (auto r = m_db.scalar(insertSql(), recordParams(record)); !r)
        return saveError(r.error());
    return {};
}

Result<void> GoodsStore::saveChange(const GoodsRecord &record, const QString &oldCodeText)
{
    // Dependent rows still hold the old code, so they are found by it. Their texts are updated
    // before their code is renamed; reversing the order would make the old-code WHERE clauses
    // match nothing.
    const QString oldCode = oldCodeText.trimmed();
    const QString newCode = record.code.trimmed();
    if (const QString refused = valueRefusal(record); !refused.isEmpty())
        return makeError(refused);
    Transaction tx(m_db);
    if (!tx.ok())
        return saveError(tx.error());
    auto check = checkCode(record, false, false);
    if (!check)
        return saveError(check.error());
    if (!check->isEmpty())
        return makeError(*check);

    QStringList sets;
    for (const QString &c : kColumns.split(QLatin1Char(',')))
        sets << c.trimmed() + QStringLiteral(" = ?");
    QVariantList params = recordParams(record);
    params << record.id;
    if (auto r = m_db.exec(QStringLiteral("UPDATE t_goods SET %1 WHERE F_ID = ?").arg(sets.join(QLatin1Char(','))), params);
        !r)
        return saveError(r.error());

    const QString name = record.name.trimmed(), type = record.type.trimmed(), spec = record.spec.trimmed(),
                  address = record.address.trimmed(), unit = record.unit.trimmed();
    // Bills of materials keep a copy of the texts and the unit price (their line value follows the price).
    if (auto r = m_db.exec(QStringLiteral("UPDATE ProductDetail SET F_goodName = ?, F_type = ?, F_spec = ?, F_address = ?,"
                                          " F_unit = ?, F_price = ?, F_totalprice = COALESCE(F_amount, 0) * ?"
                                          " WHERE F_goodcode = ?"),
                           {name, type, spec, address, unit, record.price, record.price, oldCode});
        !r)
        return saveError(r.error());
    // Material lines of the raw-material bills only: the product line of production bills holds a product code.
    const QString rawLines = QStringLiteral(" WHERE F_GoodCode = ? AND COALESCE(F_flag, 0) <> 1 AND F_Code IN"
                                            " (SELECT F_Code FROM DepotM WHERE F_Flag IN (%1))")
                                 .arg(BillKind::flagsSql(StockRaw));
    if (auto r = m_db.exec(QStringLiteral("UPDATE DepotD SET F_GoodName = ?, F_type = ?, F_spec = ?, F_address = ?, F_unit = ?")
                               + rawLines,
                           {name, type, spec, address, unit, oldCode});
        !r)
        return saveError(r.error());
    if (newCode != oldCode) {
        if (auto r = m_db.exec(QStringLiteral("UPDATE ProductDetail SET F_goodcode = ? WHERE F_goodcode = ?"), {newCode, oldCode});
            !r)
            return saveError(r.error());
        if (auto r = m_db.exec(QStringLiteral("UPDATE DepotD SET F_GoodCode = ?") + rawLines, {newCode, oldCode}); !r)
            return saveError(r.error());
    }
    if (auto r = tx.commit(); !r)
        return saveError(r.error());
    return {};
}

// Each id is updated on its own, outside any transaction. Failed updates and ids that match no row
// are not counted, so three ids with one row deleted meanwhile return 2.
int GoodsStore::changeCategory(const QList<QVariant> &ids, const QString &path)
{
    int changed = 0;
    for (const QVariant &id : ids) {
        auto r = m_db.exec(QStringLiteral("UPDATE t_goods SET F_type = ? WHERE F_ID = ?"), {path, id});
        if (r && r->numRowsAffected() > 0)
            ++changed;
    }
    return changed;
}

} // namespace tarvik
