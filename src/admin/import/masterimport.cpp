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

QString text(const QVariantMap &v, const char *field)
{
    return v.value(QString::fromLatin1(field).toLower()).toString();
}

double number(const QVariantMap &v, const char *field)
{
    return v.value(QString::fromLatin1(field).toLower()).toDouble();
}

QDate date(const QVariantMap &v, const char *field)
{
    return v.value(QString::fromLatin1(field).toLower()).toDate();
}

} // namespace

QString importSuccessMessage(const ImportOutcome &outcome)
{
    QString text = QStringLiteral("导入非常成功，请检查资料表核对！\n共导入 %1 条资料。").arg(outcome.written);
    if (!outcome.existing.isEmpty()) {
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
    if (m_kind.categoryFlag.isEmpty())
        return {};
    auto nodes = CategoryStore(m_db).load(m_kind.categoryFlag);
    if (!nodes)
        return nodes.error();
    for (const tNodeData &n : *nodes) {
        m_pathByKey.insert(n.path.toLower(), n.path);
        m_pathsByName[n.name.trimmed()] << n.path;
    }
    return {};
}

QString MasterImport::categoryPath(const QString &typed) const
{
    const QString asPath = categoryPathFromText(typed);
    if (const QString path = m_pathByKey.value(asPath.toLower()); !path.isEmpty())
        return path;
    const QStringList named = m_pathsByName.value(typed.trimmed());
    return named.size() == 1 ? named.first() : QString();
}

Result<qint64> MasterImport::writeRow(const QVariantMap &v)
{
    switch (m_kind.kind) {
    case 1: {
        GoodsRecord g;
        g.code = text(v, "F_code");
        g.name = text(v, "F_name");
        g.pycode = text(v, "F_PYcode");
        g.type = text(v, "F_type");
        g.spec = text(v, "F_spec");
        g.address = text(v, "F_address");
        g.unit = text(v, "F_unit");
        g.hdepot = number(v, "F_Hdepot");
        g.ddepot = number(v, "F_Ddepot");
        g.price1 = number(v, "F_price1");
        g.price2 = number(v, "F_price2");
        g.amount = number(v, "F_amount");
        g.price = number(v, "F_price");
        g.totalPrice = number(v, "F_totalPrice");
        g.memo = text(v, "F_Memo1");
        const char *zf[] = {"F_ZF1", "F_ZF2", "F_ZF3", "F_ZF4", "F_ZF5"};
        const char *sz[] = {"F_SZ1", "F_SZ2", "F_SZ3"};
        const char *rq[] = {"F_RQ1", "F_RQ2", "F_RQ3"};
        for (size_t i = 0; i < 5; ++i)
            g.zf[i] = text(v, zf[i]);
        for (size_t i = 0; i < 3; ++i) {
            g.sz[i] = number(v, sz[i]);
            g.rq[i] = date(v, rq[i]);
        }
        return GoodsStore(m_db).insertNew(g);
    }
    case 2: {
        ProductRecord p;
        p.code = text(v, "F_code");
        p.pyCode = text(v, "F_PYcode");
        p.name = text(v, "F_name");
        p.type = text(v, "F_type");
        p.spec = text(v, "F_spec");
        p.unit = text(v, "F_unit");
        p.amount = number(v, "F_amount");
        p.price = number(v, "F_price");
        p.totalPrice = number(v, "F_totalprice");
        p.price1 = number(v, "F_price1");
        p.price2 = number(v, "F_price2");
        p.deptUp = number(v, "F_deptUp");
        p.deptDown = number(v, "F_deptDown");
        p.memo = text(v, "F_Memo1");
        RowSet noBom;
        ProductStore::openEmptyBom(noBom);
        return ProductStore(m_db).save(ProductEditMode::New, p, noBom);
    }
    default: {
        PartnerRecord c;
        c.code = text(v, "F_Code");
        c.name = text(v, "F_Name");
        c.type = text(v, "F_type");
        c.empName = text(v, "F_empName");
        c.linkMan = text(v, "F_LinkMan");
        c.phone = text(v, "F_Phone");
        c.handPhone = text(v, "F_handPhone");
        c.fax = text(v, "F_fax");
        c.address = text(v, "F_Address");
        c.postcode = text(v, "F_Postcode");
        c.bank = text(v, "F_bank");
        c.account = text(v, "F_account");
        c.rateCode = text(v, "F_ratecode");
        c.homepage = text(v, "F_homepage");
        c.email = text(v, "F_Email");
        c.enrol = text(v, "F_Enrol");
        c.mem = text(v, "F_Mem");
        return PartnerStore(m_db).save(m_kind.kind == 3 ? PartnerKind::Customer : PartnerKind::Supplier,
                                       PartnerEditMode::New, c);
    }
    }
}

Result<ImportOutcome> MasterImport::run(const RowSet &preview, const std::function<void(int, int)> &progress)
{
    m_refusal = {};
    const TableDef *table = findTable(m_kind.table);
    Q_ASSERT(table);
    auto kept = keptCodes();
    if (!kept)
        return kept.error();
    if (auto r = loadCategories(); !r)
        return r.error();

    const QString codeKey = m_kind.codeField.toLower();
    const QString nameKey = m_kind.nameField.toLower();
    const int codeField = preview.fieldIndex(m_kind.codeField);
    const QString codeCaption = codeField >= 0 ? preview.fieldCaption(codeField) : m_kind.codeField;

    ImportOutcome outcome;
    QList<QPair<int, QVariantMap>> rows; // preview row, values
    QHash<QString, int> sheetCodes;      // code without case -> the first preview row with it
    for (int r = 0; r < preview.count(); ++r) {
        RowRefusal refusal;
        auto values = typedRow(preview, r, *table, &refusal);
        if (!values) {
            m_refusal = refusal;
            return values.error();
        }
        const QString code = values->value(codeKey).toString();
        if (code.isEmpty() && values->value(nameKey).toString().isEmpty()) {
            ++outcome.dropped;
            continue;
        }
        if (code.isEmpty())
            return refuse(r, m_kind.codeField,
                          QStringLiteral("没有填写“%1”，请在预览中补上或删除这一行！").arg(codeCaption));
        if (!m_kind.categoryFlag.isEmpty()) {
            const QString typed = values->value(QStringLiteral("f_type")).toString();
            if (!typed.isEmpty()) {
                const QString path = categoryPath(typed);
                if (path.isEmpty())
                    return refuse(r, QStringLiteral("F_type"),
                                  QStringLiteral("类型“%1”不在%2中！请先在“%2设置”中建立它，或在预览中改正。")
                                      .arg(typed, m_kind.kind == 1 ? QStringLiteral("原材料类型")
                                                                   : QStringLiteral("产成品类型")));
                values->insert(QStringLiteral("f_type"), path);
            }
        }
        const QString folded = Database::foldCode(code);
        if (kept->contains(folded)) {
            outcome.existing << code;
            continue;
        }
        if (const auto first = sheetCodes.constFind(folded); first != sheetCodes.cend())
            return refuse(r, m_kind.codeField,
                          QStringLiteral("“%1”为“%2”，与%3相同（编号不区分字母大小写），请改正或删除其中一行！")
                              .arg(codeCaption, code, rowName(*first)));
        sheetCodes.insert(folded, r);
        // An opening amount left empty is what the editors make of it: quantity times price.
        const QString total = QStringLiteral("f_totalprice");
        if (!m_kind.importsPartners() && preview.text(r, total).trimmed().isEmpty())
            values->insert(total, number(*values, "F_amount") * number(*values, "F_price"));
        rows.append({r, *values});
    }

    Transaction tx(m_db);
    if (!tx.ok())
        return tx.error();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (auto id = writeRow(rows[i].second); !id) {
            Error e = refuse(rows[i].first, m_kind.codeField, id.error().message);
            e.detail = id.error().detail;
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
