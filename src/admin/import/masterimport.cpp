/*
 * Imports master-data rows (materials, products, customers, suppliers) from a preview into their
 * tables inside one transaction. run types every row through typedValues and checks its code,
 * category and duplicates against codes read once by keptCodes and categories loaded by
 * loadCategories. It collects the rows that pass, then hands each to writeRow, which builds the
 * record for its kind and saves it through that kind's store. refuse stores the row and field for
 * refusal(), and every failed check leaves run through it. importSuccessMessage turns the outcome
 * into the closing message.
 */
#include "admin/import/masterimport.h"

#include "data/rowset.h"
#include "data/schema.h"
#include "master/categorytree.h"
#include "master/goodsstore.h"
#include "master/partnerstore.h"
#include "master/productstore.h"

#include <QSet>

namespace tarvik::admin {

namespace {

// The values of a typed row by their column names in lower case, the names wrapped without a copy.
template <qsizetype N>
QVariant valueOf(const TypedValues &v, const char16_t (&key)[N])
{
    // fromRawData wraps the literal without copying it, and N - 1 drops the terminating zero, so
    // u"f_code" gives a six-character key. String literals live for the whole program, so the
    // wrapper stays valid.
    return v.value(QString::fromRawData(reinterpret_cast<const QChar *>(key), N - 1));
}

template <qsizetype N>
QString text(const TypedValues &v, const char16_t (&key)[N])
{
    return valueOf(v, key).toString();
}

template <qsizetype N>
double number(const TypedValues &v, const char16_t (&key)[N])
{
    return valueOf(v, key).toDouble();
}

} // namespace

QString importSuccessMessage(const ImportOutcome &outcome)
{
    QString text = QStringLiteral("导入非常成功，请检查资料表核对！\n共导入 %1 条资料。").arg(outcome.written);
    if (!outcome.existing.isEmpty()) {
        // At most ten existing codes are listed. With 12, the first 10 are shown plus an ellipsis,
        // while the count still says 12.
        QStringList shown = outcome.existing.mid(0, 10);
        if (outcome.existing.size() > 10)
            shown << QStringLiteral("……");
        text += QStringLiteral("\n以下 %1 行的编号已经存在，没有导入：%2")
                    .arg(outcome.existing.size())
                    .arg(shown.join(QStringLiteral("、")));
    }
    if (outcome.dropped > 0)
        text += QStringLiteral("\n另有 %1 行既没有编号也没有名称，没有导入。").arg(outcome.dropped);
    return text;
}

Error MasterImport::refuse(int row, const QString &field, const QString &message)
{
    m_refusal = {row, field};
    return makeError(rowName(row) + QStringLiteral("：") + message);
}

Result<QSet<QString>> MasterImport::keptCodes()
{
    // Customers and suppliers share t_client and are told apart by F_operFlag; other kinds read
    // every code of their own table. Codes are trimmed and folded, so the later contains()
    // compares the same way.
    const QString sql = m_kind.importsPartners()
        ? QStringLiteral("SELECT F_Code FROM t_client WHERE F_operFlag = ?")
        : QStringLiteral("SELECT F_code FROM %1").arg(m_kind.table);
    const QVariantList params = m_kind.importsPartners() ? QVariantList{m_kind.partnerFlag()} : QVariantList{};
    auto q = m_db.exec(sql, params);
    if (!q)
        return q.error();
    QSet<QString> codes;
    while (q->next())
        codes.insert(Database::foldCode(q->value(0).toString().trimmed()));
    return codes;
}

Result<void> MasterImport::loadCategories()
{
    // Kinds without a category flag load nothing and leave both maps empty, so the category check
    // in run is skipped for them.
    if (m_kind.categoryFlag.isEmpty())
        return {};
    auto nodes = CategoryStore(m_db).load(m_kind.categoryFlag);
    if (!nodes)
        return nodes.error();
    for (const tNodeData &n : *nodes) {
        // m_pathByKey lets a typed path match without case. m_pathsByName gathers every path per
        // trimmed name, so a name shared by two categories can be told from a unique one.
        m_pathByKey.insert(n.path.toLower(), n.path);
        m_pathsByName[n.name.trimmed()] << n.path;
    }
    return {};
}

QString MasterImport::categoryPath(const QString &typed) const
{
    // The text is first tried as a path. Failing that, a bare name counts only when exactly one
    // category carries it; an ambiguous or unknown name gives empty, and run then refuses the row.
    const QString asPath = categoryPathFromText(typed);
    if (const QString path = m_pathByKey.value(asPath.toLower()); !path.isEmpty())
        return path;
    const QStringList named = m_pathsByName.value(typed.trimmed());
    return named.size() == 1 ? named.first() : QString();
}

namespace {

// A material's columns, in the order goodsRecord() reads them.
const char16_t *const kGoodsKeys[] = {u"f_code",  u"f_name",   u"f_pycode", u"f_type",  u"f_spec",  u"f_address",
                                      u"f_unit",  u"f_hdepot", u"f_ddepot", u"f_price1", u"f_price2", u"f_amount",
                                      u"f_price", u"f_totalprice", u"f_memo1", u"f_zf1", u"f_zf2",   u"f_zf3",
                                      u"f_zf4",   u"f_zf5",    u"f_sz1",    u"f_sz2",   u"f_sz3",   u"f_rq1",
                                      u"f_rq2",   u"f_rq3"};

} // namespace

QList<int> MasterImport::goodsPlaces(TypedFields &fields)
{
    QList<int> places;
    // slot() gives each material column a place, adding one when the preview lacks it. goodsRecord
    // can then read every key by place, in kGoodsKeys order.
    for (const char16_t *key : kGoodsKeys)
        places << fields.slot(QString::fromUtf16(key));
    return places;
}

GoodsRecord MasterImport::goodsRecord(const TypedValues &v, const QList<int> &places)
{
    // Each lambda consumes the next place, so the order of reads below must match kGoodsKeys
    // exactly; moving one read shifts every later field. A place the preview had no column for
    // yields a null variant, read as empty text, 0 or a null date.
    int i = 0;
    auto text = [&] { return v.at(places[i++]).toString(); };
    auto number = [&] { return v.at(places[i++]).toDouble(); };
    auto date = [&] { return v.at(places[i++]).toDate(); };
    GoodsRecord g;
    g.code = text();
    g.name = text();
    g.pycode = text();
    g.type = text();
    g.spec = text();
    g.address = text();
    g.unit = text();
    g.hdepot = number();
    g.ddepot = number();
    g.price1 = number();
    g.price2 = number();
    g.amount = number();
    g.price = number();
    g.totalPrice = number();
    g.memo = text();
    for (QString &z : g.zf)
        z = text();
    for (double &n : g.sz)
        n = number();
    for (QDate &d : g.rq)
        d = date();
    return g;
}

Result<void> MasterImport::writeRow(const TypedValues &v)
{
    switch (m_kind.kind) {
    case 1:
        // Materials use the places found once in run; m_goodsPlaces is filled only there, and only
        // for kind 1.
        return GoodsStore(m_db).insertImported(goodsRecord(v, m_goodsPlaces));
    case 2: {
        ProductRecord p;
        // Products and partners look up each value by name on every row. A column the preview
        // lacks gives empty text or 0.
        p.code = text(v, u"f_code");
        p.pyCode = text(v, u"f_pycode");
        p.name = text(v, u"f_name");
        p.type = text(v, u"f_type");
        p.spec = text(v, u"f_spec");
        p.unit = text(v, u"f_unit");
        p.amount = number(v, u"f_amount");
        p.price = number(v, u"f_price");
        p.totalPrice = number(v, u"f_totalprice");
        p.price1 = number(v, u"f_price1");
        p.price2 = number(v, u"f_price2");
        p.deptUp = number(v, u"f_deptup");
        p.deptDown = number(v, u"f_deptdown");
        p.memo = text(v, u"f_memo1");
        // A new product is saved with the empty bill of materials the store opens.
        RowSet noBom;
        ProductStore::openEmptyBom(noBom);
        if (auto r = ProductStore(m_db).save(ProductEditMode::New, p, noBom); !r)
            return r.error();
        return {};
    }
    default: {
        PartnerRecord c;
        c.code = text(v, u"f_code");
        c.name = text(v, u"f_name");
        c.type = text(v, u"f_type");
        c.empName = text(v, u"f_empname");
        c.linkMan = text(v, u"f_linkman");
        c.phone = text(v, u"f_phone");
        c.handPhone = text(v, u"f_handphone");
        c.fax = text(v, u"f_fax");
        c.address = text(v, u"f_address");
        c.postcode = text(v, u"f_postcode");
        c.bank = text(v, u"f_bank");
        c.account = text(v, u"f_account");
        c.rateCode = text(v, u"f_ratecode");
        c.homepage = text(v, u"f_homepage");
        c.email = text(v, u"f_email");
        c.enrol = text(v, u"f_enrol");
        c.mem = text(v, u"f_mem");
        // Kind 3 saves customers; any other kind reaching this branch saves suppliers.
        if (auto r = PartnerStore(m_db).save(m_kind.kind == 3 ? PartnerKind::Customer : PartnerKind::Supplier,
                                             PartnerEditMode::New, c);
            !r)
            return r.error();
        return {};
    }
    }
}

Result<ImportOutcome> MasterImport::run(const RowSet &preview, const std::function<void(int, int)> &progress)
{
    // The refusal is cleared first, so a successful run reports none.
    m_refusal = {};
    const TableDef *table = findTable(m_kind.table);
    Q_ASSERT(table);
    // The codes kept are read once, inside the transaction that writes the rows and with the table
    // locked against other writers: no code can be taken meanwhile, so the rows found free here
    // are not looked up again one by one.
    Transaction tx(m_db);
    if (!tx.ok())
        return tx.error();
    // No other workstation writes the table until the import ends; reading it goes on. (SQLite's
    // write transaction already holds the file's one write lock.)
    if (!m_db.isSqlite())
        if (auto r = m_db.exec(QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(m_kind.table)); !r)
            return r.error();
    auto kept = keptCodes();
    if (!kept)
        return kept.error();
    if (auto r = loadCategories(); !r)
        return r.error();

    // The keys are lowered to match the lowercase keys of the typed values.
    const QString codeKey = m_kind.codeField.toLower();
    const QString nameKey = m_kind.nameField.toLower();
    const int codeField = preview.fieldIndex(m_kind.codeField);
    // Refusals name the code column by its preview caption; when the preview has no code field,
    // the raw field name is used.
    const QString codeCaption = codeField >= 0 ? preview.fieldCaption(codeField) : m_kind.codeField;

    const int totalField = preview.fieldIndex(QStringLiteral("F_totalPrice"));
    TypedFields fields = typedFields(preview, *table);
    // Places for the values the import sets itself, and the material's columns found once.
    const int typePlace = fields.slot(QStringLiteral("f_type"));
    const int totalPlace = fields.slot(QStringLiteral("f_totalprice"));
    m_goodsPlaces = m_kind.kind == 1 ? goodsPlaces(fields) : QList<int>();
    ImportOutcome outcome;
    QList<QPair<int, TypedValues>> rows; // preview row, values
    QHash<QString, int> sheetCodes;      // code without case -> the first preview row with it
    sheetCodes.reserve(preview.count());
    rows.reserve(preview.count());
    for (int r = 0; r < preview.count(); ++r) {
        RowRefusal refusal;
        auto values = typedValues(preview, r, fields, &refusal);
        if (!values) {
            m_refusal = refusal;
            return values.error();
        }
        const QString code = values->value(codeKey).toString();
        // A row with neither code nor name is counted as dropped, not refused; a name without a
        // code refuses the whole import.
        if (code.isEmpty() && values->value(nameKey).toString().isEmpty()) {
            ++outcome.dropped;
            continue;
        }
        if (code.isEmpty())
            return refuse(r, m_kind.codeField,
                          QStringLiteral("没有填写“%1”，请在预览中补上或删除这一行！").arg(codeCaption));
        if (!m_kind.categoryFlag.isEmpty()) {
            const QString typed = values->at(typePlace).toString();
            if (!typed.isEmpty()) {
                const QString path = categoryPath(typed);
                if (path.isEmpty())
                    return refuse(r, QStringLiteral("F_type"),
                                  QStringLiteral("类型“%1”不在%2中！请先在“%2设置”中建立它，或在预览中改正。")
                                      .arg(typed, m_kind.kind == 1 ? QStringLiteral("原材料类型")
                                                                   : QStringLiteral("产成品类型")));
                // The typed category is replaced by its stored path, so a unique leaf name is
                // written as its full path.
                values->set(typePlace, path);
            }
        }
        // The kept-code check comes after the category check, so a row with an unknown category is
        // refused even when its code already exists.
        const QString folded = Database::foldCode(code);
        // Existing codes are gathered as the sheet spells them and are skipped, not refused.
        if (kept->contains(folded)) {
            outcome.existing << code;
            continue;
        }
        // Only rows whose code is not yet kept enter sheetCodes, so two rows repeating a kept code
        // are both skipped rather than refused. The message names the first row that had the code.
        if (const auto first = sheetCodes.constFind(folded); first != sheetCodes.cend())
            return refuse(r, m_kind.codeField,
                          QStringLiteral("“%1”为“%2”，与%3相同（编号不区分字母大小写），请改正或删除其中一行！")
                              .arg(codeCaption, code, rowName(*first)));
        sheetCodes.insert(folded, r);
        // An opening amount left empty is what the editors make of it: quantity times price.
        if (!m_kind.importsPartners() && preview.value(r, totalField).toString().trimmed().isEmpty())
            values->set(totalPlace, number(*values, u"f_amount") * number(*values, u"f_price"));
        // The values still point at fields, which lives until run returns, so writeRow can read
        // them below.
        rows.append({r, std::move(*values)});
    }

    // Writing starts only once every row has passed the checks. A store failure is reported
    // against that row's code column with the store's message and detail, and the transaction is
    // not committed.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (auto written = writeRow(rows[i].second); !written) {
            Error e = refuse(rows[i].first, m_kind.codeField, written.message());
            e.detail = written.error().detail;
            return e;
        }
        if (progress)
            progress(int(i + 1), int(rows.size()));
    }
    if (auto r = tx.commit(); !r)
        return r.error();
    outcome.written = int(rows.size());
    return outcome;
}

} // namespace tarvik::admin
