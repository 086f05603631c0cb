/*
 * Database access for products and their bills of materials. ProductStore builds one WHERE clause
 * from a ProductFilter and shares it between the list search and the query that loads the BOM
 * lines of every listed product. It also opens row sets for a single product's lines, for picking
 * and for the chooser, and writes products. save checks the header fields and the code's
 * uniqueness, drops empty lines and stamps the rest with the product code, then in one transaction
 * writes the lines, the Product row and, in change mode, the copies of the product's texts held in
 * ProductTC and DepotD. remove deletes a product and its lines in one transaction.
 */
#include "master/productstore.h"

#include "data/billkind.h"
#include "data/dmdata.h"
#include "data/rowset.h"
#include "data/schema.h"
#include "data/valuerules.h"
#include "master/categorytree.h"

namespace tarvik {

namespace {

// One product's BOM lines in material-code order; the single parameter is the product code.
const QString kBomSql = QStringLiteral("SELECT * FROM ProductDetail WHERE F_mainCode = ? ORDER BY F_goodcode");

// The BOM line fields a copy carries over: material, quantity, price, value, remarks, custom fields.
QStringList copiedLineFields()
{
    // F_ID and F_mainCode are not in the list, so a copied line is a new row that belongs to no
    // product until save stamps it.
    QStringList f = {QStringLiteral("F_goodcode"), QStringLiteral("F_goodName"), QStringLiteral("F_type"),
                     QStringLiteral("F_spec"),     QStringLiteral("F_address"),  QStringLiteral("F_unit"),
                     QStringLiteral("F_amount"),   QStringLiteral("F_price"),    QStringLiteral("F_totalprice"),
                     QStringLiteral("F_Memo1")};
    f << customColumns();
    return f;
}

// The clause comes from the database and its pattern is appended in the same call, so each
// placeholder and its parameter stay in order.
void addLike(QString &sql, QVariantList &params, const Database &db, const QString &column, const QString &text,
             Database::Match match)
{
    sql += QStringLiteral(" AND ") + db.likeClause(column);
    params << Database::likePattern(text, match);
}

// codePrefixBounds may give more than one value, so they are added as a list to match the
// placeholders of codePrefixClause.
void addCodePrefix(QString &sql, QVariantList &params, const Database &db, const QString &column, const QString &prefix)
{
    sql += QStringLiteral(" AND ") + db.codePrefixClause(column);
    params += Database::codePrefixBounds(prefix);
}

// An empty category statement (no path) adds nothing, which lists every category.
void addCategory(QString &sql, QVariantList &params, Database &db, const QString &path)
{
    const SqlStatement c = categoryFilter(db, QStringLiteral("F_type"), path);
    if (c.isEmpty())
        return;
    sql += QStringLiteral(" AND ") + c.sql;
    params += c.params;
}

} // namespace

// Columns that are null or missing come out as empty text, 0 or false.
ProductRecord ProductRecord::fromRow(const RowSet &set, int row)
{
    ProductRecord r;
    r.id = set.value(row, QStringLiteral("F_ID")).toLongLong();
    r.code = set.text(row, QStringLiteral("F_code"));
    r.pyCode = set.text(row, QStringLiteral("F_PYcode"));
    r.name = set.text(row, QStringLiteral("F_name"));
    r.type = set.text(row, QStringLiteral("F_type"));
    r.spec = set.text(row, QStringLiteral("F_spec"));
    r.unit = set.text(row, QStringLiteral("F_unit"));
    r.amount = set.value(row, QStringLiteral("F_amount")).toDouble();
    r.price = set.value(row, QStringLiteral("F_price")).toDouble();
    r.totalPrice = set.value(row, QStringLiteral("F_totalprice")).toDouble();
    r.price1 = set.value(row, QStringLiteral("F_price1")).toDouble();
    r.price2 = set.value(row, QStringLiteral("F_price2")).toDouble();
    r.deptUp = set.value(row, QStringLiteral("F_deptUp")).toDouble();
    r.deptDown = set.value(row, QStringLiteral("F_deptDown")).toDouble();
    r.memo = set.text(row, QStringLiteral("F_Memo1"));
    r.flag = set.value(row, QStringLiteral("F_flag")).toBool();
    return r;
}

QString ProductStore::bomSql()
{
    return kBomSql;
}

// The (1=1) start lets every filter append " AND ...", and parameters are appended in clause
// order. For example, a name query for "bolt" with no category and stopped products excluded gives
// " WHERE (1=1) AND <like on F_name> AND F_flag = false" with one parameter. A queryType outside
// the four cases adds no text filter.
QString ProductStore::whereOf(const ProductFilter &f, QVariantList &params)
{
    QString sql = QStringLiteral(" WHERE (1=1)");
    // An empty content box filters nothing (a LIKE '%' would drop rows whose column is null).
    const QString text = f.text.trimmed();
    if (!text.isEmpty()) {
        switch (ProductQueryType(f.queryType)) {
        case ProductQueryType::PYcode: addLike(sql, params, m_db, QStringLiteral("F_PYcode"), text, Database::Match::Prefix); break;
        case ProductQueryType::Code: addCodePrefix(sql, params, m_db, QStringLiteral("F_code"), text); break;
        case ProductQueryType::Name: addLike(sql, params, m_db, QStringLiteral("F_name"), text, Database::Match::Contains); break;
        case ProductQueryType::Spec: addLike(sql, params, m_db, QStringLiteral("F_spec"), text, Database::Match::Contains); break;
        }
    }
    addCategory(sql, params, m_db, f.categoryPath);
    if (!f.includeStopped)
        sql += QStringLiteral(" AND F_flag = false");
    return sql;
}

// Products are listed in F_ID order.
Result<void> ProductStore::search(RowSet &products, const ProductFilter &f)
{
    QVariantList params;
    const QString where = whereOf(f, params);
    return products.open(m_db, QStringLiteral("SELECT * FROM Product") + where + QStringLiteral(" ORDER BY F_ID"), params);
}

// The same WHERE clause sits inside the subquery, so its parameters fit unchanged and the lines
// belong to exactly the products the search lists, ordered by product and then by material.
Result<void> ProductStore::bomLinesOf(RowSet &lines, const ProductFilter &f)
{
    QVariantList params;
    const QString where = whereOf(f, params);
    return lines.open(m_db,
                      QStringLiteral("SELECT * FROM ProductDetail WHERE F_mainCode IN (SELECT F_code FROM Product")
                          + where + QStringLiteral(") ORDER BY F_mainCode, F_goodcode"),
                      params);
}

// Returns how many products changed; an id that matches no row counts nothing.
int ProductStore::changeCategory(const QList<QVariant> &ids, const QString &path)
{
    int changed = 0;
    for (const QVariant &id : ids) {
        // A row that cannot be written is passed over; the others still change.
        auto r = m_db.exec(QStringLiteral("UPDATE Product SET F_type = ? WHERE F_ID = ?"), {path, id});
        if (r && r->numRowsAffected() > 0)
            ++changed;
    }
    return changed;
}

Result<void> ProductStore::openBom(RowSet &lines, const QString &productCode)
{
    return lines.open(m_db, kBomSql, {productCode});
}

// Gives the set the ProductDetail columns from the schema and no rows, so a grid on it keeps its
// columns.
void ProductStore::openEmptyBom(RowSet &lines)
{
    QStringList fields;
    for (const auto &c : findTable(QStringLiteral("ProductDetail"))->columns)
        fields << c.name;
    lines.setFields(fields);
}

// Lines with a blank material name are skipped, and only fields the source set has are copied; the
// first copied line becomes current.
void ProductStore::copyBomLines(const RowSet &from, RowSet &to)
{
    const QStringList fields = copiedLineFields();
    for (int row = 0; row < from.count(); ++row) {
        if (from.text(row, QStringLiteral("F_goodName")).trimmed().isEmpty())
            continue;
        QVariantMap values;
        for (const QString &field : fields)
            if (from.hasField(field))
                values.insert(field, from.value(row, field));
        to.appendRow(values);
    }
    if (!to.isEmpty())
        to.setCurrent(0);
}

// Null or missing values count as 0, so amount 2.5 with price 4 gives 10, and a line without a
// price gives 0.
void ProductStore::recomputeLineTotal(RowSet &lines, int row)
{
    const QVariant amount = lines.value(row, QStringLiteral("F_amount"));
    const QVariant price = lines.value(row, QStringLiteral("F_price"));
    lines.setValue(row, QStringLiteral("F_totalprice"), amount.toDouble() * price.toDouble());
}

// Three outcomes: an error when the query fails, a refusal text, or an empty string when the code
// may be used. The lowest F_ID with an equal code decides: in change mode the product's own id
// passes, while in new or copy mode any match refuses.
Result<QString> ProductStore::refusal(ProductEditMode mode, const ProductRecord &record)
{
    const QString code = record.code.trimmed();
    if (code.isEmpty())
        return QStringLiteral("当前产品编号不能为空！");
    // Codes are one without regard to the case of their letters.
    auto id = m_db.scalar(QStringLiteral("SELECT F_ID FROM Product WHERE %1 ORDER BY F_ID LIMIT 1").arg(m_db.codeEquals(QStringLiteral("F_code"))),
                          {Database::foldCode(code)});
    if (!id)
        return id.error();
    if (!id->isNull() && !(mode == ProductEditMode::Change && id->toLongLong() == record.id))
        return QStringLiteral("产品编号重复，请重新输入！");
    return QString();
}

// The field checks and the code check run before anything is written. Afterwards the lines are
// prepared in memory, and only then does the transaction start.
Result<qint64> ProductStore::save(ProductEditMode mode, const ProductRecord &in, RowSet &lines)
{
    if (const QString refused = fieldRefusal({{QStringLiteral("产品编号"), in.code},
                                              {QStringLiteral("拼音编码"), in.pyCode},
                                              {QStringLiteral("产品名称"), in.name},
                                              {QStringLiteral("产品类型"), in.type},
                                              {QStringLiteral("规格"), in.spec},
                                              {QStringLiteral("单位"), in.unit},
                                              {QStringLiteral("期初数量"), in.amount},
                                              {QStringLiteral("单价"), in.price},
                                              {QStringLiteral("金额"), in.totalPrice},
                                              {QStringLiteral("参考价一"), in.price1},
                                              {QStringLiteral("参考价二"), in.price2},
                                              {QStringLiteral("库存上限"), in.deptUp},
                                              {QStringLiteral("库存下限"), in.deptDown},
                                              {QStringLiteral("备注信息"), in.memo}});
        !refused.isEmpty())
        return makeError(refused);
    auto refused = refusal(mode, in);
    if (!refused)
        return saveFailure(refused.error());
    if (!refused->isEmpty())
        return makeError(*refused);

    const QString code = in.code.trimmed();
    // A line without a material code is no line; every other line belongs to this product.
    for (int row = lines.count() - 1; row >= 0; --row) {
        if (lines.text(row, QStringLiteral("F_goodcode")).trimmed().isEmpty())
            lines.remove(row);
        else
            lines.setValue(row, QStringLiteral("F_mainCode"), code);
    }

    // The order matches the column list of the INSERT and the SET list of the UPDATE; the UPDATE
    // appends F_ID as its last parameter.
    const QVariantList header = {in.pyCode.trimmed(), code, in.name.trimmed(), in.type.trimmed(), in.spec.trimmed(),
                                 in.amount, in.unit.trimmed(), in.price, in.totalPrice, in.price1, in.price2,
                                 in.deptUp, in.deptDown, in.memo, in.flag};

    // Lines are written before the product row, and every failure returns before commit, so
    // nothing is committed unless every write succeeded.
    Transaction tx(m_db);
    if (!tx.ok())
        return saveFailure(tx.error());
    if (auto r = lines.applyUpdates(m_db, QStringLiteral("ProductDetail")); !r)
        return saveFailure(r.error());

    // Change mode returns the product's own id; new and copy return the id the insert produced.
    qint64 id = in.id;
    if (mode == ProductEditMode::Change) {
        QVariantList params = header;
        params << in.id;
        auto r = m_db.exec(QStringLiteral("UPDATE Product SET F_PYcode = ?, F_code = ?, F_name = ?, F_type = ?, "
                                          "F_spec = ?, F_amount = ?, F_unit = ?, F_price = ?, F_totalprice = ?, "
                                          "F_price1 = ?, F_price2 = ?, F_deptUp = ?, F_deptDown = ?, F_Memo1 = ?, "
                                          "F_flag = ? WHERE F_ID = ?"),
                           params);
        if (!r)
            return saveFailure(r.error());

        // Launches and product bill lines carry copies of the product's texts; plan lines keep theirs.
        const QVariantList copy = {in.name.trimmed(), in.type.trimmed(), in.spec.trimmed(), in.unit.trimmed(), code};
        auto tc = m_db.exec(QStringLiteral("UPDATE ProductTC SET F_name = ?, F_type = ?, F_spec = ?, F_unit = ? "
                                           "WHERE F_code = ?"),
                            copy);
        if (!tc)
            return saveFailure(tc.error());
        // DepotD lines change when they have F_flag 1 and sit in a production-group bill, or when
        // they sit in any StockProduct bill.
        auto bills = m_db.exec(
            QStringLiteral("UPDATE DepotD SET F_GoodName = ?, F_type = ?, F_spec = ?, F_unit = ? "
                           "WHERE F_GoodCode = ? AND ("
                           "(F_flag = 1 AND F_Code IN (SELECT F_Code FROM DepotM WHERE F_Flag IN (%1))) "
                           "OR F_Code IN (SELECT F_Code FROM DepotM WHERE F_Flag IN (%2)))")
                .arg(BillKind::flagsSql(BillGroup::Production), BillKind::flagsSql(StockProduct)),
            copy);
        if (!bills)
            return saveFailure(bills.error());
    } else {
        auto r = m_db.insert(QStringLiteral("INSERT INTO Product (F_PYcode, F_code, F_name, F_type, F_spec, F_amount, "
                                            "F_unit, F_price, F_totalprice, F_price1, F_price2, F_deptUp, F_deptDown, "
                                            "F_Memo1, F_flag) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                             header);
        if (!r)
            return saveFailure(r.error());
        id = *r;
    }
    if (auto c = tx.commit(); !c)
        return saveFailure(c.error());
    return id;
}

// The product and its lines go together or not at all; every failure gives the same user message
// with the database detail.
Result<void> ProductStore::remove(const QString &code)
{
    const QString failed = QStringLiteral("操作失败，请检查连接...");
    Transaction tx(m_db);
    if (!tx.ok())
        return Error{failed, tx.error().detail};
    // The product row is matched by exact code, while the lines are matched by plain equality on
    // F_mainCode.
    if (auto r = m_db.exec(QStringLiteral("DELETE FROM Product WHERE ") + m_db.exactCodeClause(QStringLiteral("F_code")),
                           Database::exactCodeParams(code));
        !r)
        return Error{failed, r.error().detail};
    if (auto r = m_db.exec(QStringLiteral("DELETE FROM ProductDetail WHERE F_mainCode = ?"), {code}); !r)
        return Error{failed, r.error().detail};
    if (auto c = tx.commit(); !c)
        return Error{failed, c.error().detail};
    return {};
}

// Products that are not stopped, in code order, with no parameters.
SqlStatement ProductStore::pickStatement()
{
    return {QStringLiteral("SELECT * FROM Product WHERE F_flag = false ORDER BY F_code"), {}};
}

Result<void> ProductStore::pickList(RowSet &products)
{
    const SqlStatement s = pickStatement();
    return products.open(m_db, s.sql, s.params);
}

// Each filter is added only when given: a code prefix (not trimmed), a name that contains the
// text, a spec that starts with it (whereOf uses contains), and a category. Rows are ordered by
// the database's code key.
SqlStatement ProductStore::chooserStatement(const ProductChooserFilter &f) const
{
    QString sql = QStringLiteral("SELECT p.* FROM Product p") + tempCodeJoin(QStringLiteral("p.F_code"))
                + QStringLiteral(" WHERE ") + kNotOnTarget;
    QVariantList params;
    if (!f.code.isEmpty())
        addCodePrefix(sql, params, m_db, QStringLiteral("p.F_code"), f.code);
    if (!f.name.trimmed().isEmpty())
        addLike(sql, params, m_db, QStringLiteral("F_name"), f.name.trimmed(), Database::Match::Contains);
    if (!f.spec.trimmed().isEmpty())
        addLike(sql, params, m_db, QStringLiteral("F_spec"), f.spec.trimmed(), Database::Match::Prefix);
    addCategory(sql, params, m_db, f.categoryPath);
    sql += QStringLiteral(" ORDER BY ") + m_db.codeKey(QStringLiteral("p.F_code"));
    return {sql, params};
}

Result<void> ProductStore::chooserSearch(RowSet &products, const ProductChooserFilter &f)
{
    const SqlStatement s = chooserStatement(f);
    return products.open(m_db, s.sql, s.params);
}

} // namespace tarvik
