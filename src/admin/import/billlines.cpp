/*
 * Turns each row of an import preview into a bill line and returns the lines only when every row
 * has passed. Each row is typed against the DepotD table definition. A row with neither code nor
 * name is counted and skipped. The material is looked up in t_goods by its folded code, once per
 * code. The price comes from the row, from the row's amount over its quantity, or from dmData's
 * last price of the target's kind. The first failing row ends the import, and `refusal`, when
 * given, receives that row and field.
 */
#include "admin/import/billlines.h"

#include "data/dmdata.h"
#include "data/rowset.h"
#include "data/schema.h"
#include "master/choosertarget.h"

#include <QHash>
#include <QSqlRecord>

namespace tarvik::admin {

namespace {

// One t_goods lookup per folded code, kept so later rows with the same code need no query; `found`
// stays false when the query returned no row.
struct Material {
    QVariantMap fields; // lower-case column names
    bool found = false;
};

} // namespace

Result<ImportedLines> billLinesFromPreview(Database &db, const RowSet &preview, const ChooserTarget &target,
                                           RowRefusal *refusal)
{
    const TableDef *table = findTable(QStringLiteral("DepotD"));
    Q_ASSERT(table);
    // Row and field go to `refusal` before the message is built, so the caller can point at the
    // cell while the error carries only the text.
    auto refuse = [&](int row, const QString &field, const QString &message) {
        if (refusal)
            *refusal = {row, field};
        return makeError(rowName(row) + QStringLiteral("：") + message);
    };
    auto caption = [&](const char *field) {
        const int f = preview.fieldIndex(QString::fromLatin1(field));
        return f >= 0 ? preview.fieldCaption(f) : QString::fromLatin1(field);
    };

    // Keyed by Database::foldCode, so codes typed "ab01" and "AB01" share one entry and one query.
    QHash<QString, Material> materials; // code without case -> the material
    QStringList customs;
    for (const QString &c : customColumns())
        customs << c;
    // Selects the fixed columns plus every custom column, matching F_code through db.codeEquals;
    // when several materials match, ORDER BY F_ID LIMIT 1 takes the one with the lowest F_ID.
    const QString lookup = QStringLiteral("SELECT F_code, F_name, F_type, F_spec, F_address, F_unit, F_PYcode, F_flag, %1"
                                          " FROM t_goods WHERE %2 ORDER BY F_ID LIMIT 1")
                               .arg(customs.join(QStringLiteral(", ")), db.codeEquals(QStringLiteral("F_code")));
    QString excluded = target.excludedBill();
    if (excluded.isNull())
        excluded = QLatin1String(""); // a null text would bind as NULL and match no bill at all

    // Column types are worked out once for the whole preview; an error from typedRow ends the
    // import as it stands.
    const TypedFields fields = typedFields(preview, *table);
    ImportedLines out;
    for (int r = 0; r < preview.count(); ++r) {
        auto values = typedRow(preview, r, fields, refusal);
        if (!values)
            return values.error();
        const QString code = values->value(QStringLiteral("f_goodcode")).toString();
        // A row empty in both code and name counts as blank and is dropped, not refused; a name
        // without a code is refused just below.
        if (code.isEmpty() && values->value(QStringLiteral("f_goodname")).toString().isEmpty()) {
            ++out.dropped;
            continue;
        }
        if (code.isEmpty())
            return refuse(r, QStringLiteral("F_GoodCode"),
                          QStringLiteral("没有填写“%1”，请在预览中补上或删除这一行！").arg(caption("F_GoodCode")));

        const QString folded = Database::foldCode(code);
        auto found = materials.find(folded);
        if (found == materials.end()) {
            Material m;
            auto q = db.exec(lookup, {folded});
            if (!q)
                return q.error();
            if (q->next()) {
                m.found = true;
                const QSqlRecord rec = q->record();
                for (int i = 0; i < rec.count(); ++i)
                    m.fields.insert(rec.fieldName(i).toLower(), q->value(i));
            }
            found = materials.insert(folded, m);
        }
        if (!found->found)
            return refuse(r, QStringLiteral("F_GoodCode"),
                          QStringLiteral("“%1”为“%2”的原材料不存在！请先在原材料管理中建立它，或在预览中改正。")
                              .arg(caption("F_GoodCode"), code));
        const QVariantMap &item = found->fields;
        // The code as t_goods spells it, which the line stores instead of the typed spelling, so a
        // row typed "ab01" gets the master's "AB01".
        const QString masterCode = item.value(QStringLiteral("f_code")).toString();
        // A stopped material (F_flag true) is accepted only when the target bill takes stopped
        // items.
        if (item.value(QStringLiteral("f_flag")).toBool() && !target.takesStoppedItems())
            return refuse(r, QStringLiteral("F_GoodCode"),
                          QStringLiteral("原材料“%1”已停用，不能用在这种单据上！").arg(masterCode));

        const double amount = values->value(QStringLiteral("f_amount")).toDouble();
        // Zero is refused here, which also keeps the division by `amount` below from dividing by
        // zero.
        if (amount == 0)
            return refuse(r, QStringLiteral("F_amount"),
                          QStringLiteral("“%1”不能为零，请填写数量或删除这一行！").arg(caption("F_amount")));
        double price = values->value(QStringLiteral("f_price")).toDouble();
        // The choice rests on the raw cell text, not the typed value, because an empty cell and a
        // typed 0 both read as 0.0. For example, quantity 4, price empty and amount 10 give
        // roundMoney(10 / 4) = 2.5, while an explicit price of 0 stays 0.
        if (preview.text(r, QStringLiteral("F_price")).trimmed().isEmpty()) {
            if (!preview.text(r, QStringLiteral("F_totalPrice")).trimmed().isEmpty()) {
                price = roundMoney(values->value(QStringLiteral("f_totalprice")).toDouble() / amount);
            } else {
                // The last price of this material for the target's price kind, leaving out the
                // bill being edited; a failed query ends the import.
                auto last = dmData->LastGoodPrice(masterCode, excluded, target.priceKind());
                if (!last)
                    return last.error();
                price = *last;
            }
        }

        // Line keys are the mixed-case column names the chooser uses, while `item` is read with
        // the lower-case names stored at the lookup.
        QVariantMap line;
        line.insert(target.ownerColumn(), target.ownerValue());
        line.insert(QStringLiteral("F_goodcode"), masterCode);
        line.insert(QStringLiteral("F_goodName"), item.value(QStringLiteral("f_name")));
        for (const char *f : {"F_type", "F_spec", "F_address", "F_unit"})
            line.insert(QString::fromLatin1(f), item.value(QString::fromLatin1(f).toLower()));
        for (const QString &f : customColumns())
            line.insert(f, item.value(f.toLower()));
        line.insert(QStringLiteral("F_TMcode"), item.value(QStringLiteral("f_pycode")));
        line.insert(QStringLiteral("F_amount"), amount);
        line.insert(QStringLiteral("F_price"), price);
        // Quantity times price, not rounded here: 3 × 2.5 gives 7.5, and a price rounded from an
        // amount may give back a slightly different amount.
        line.insert(QStringLiteral("F_totalPrice"), amount * price);
        out.lines << line;
    }
    return out;
}

} // namespace tarvik::admin
