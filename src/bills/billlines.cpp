#include "bills/billlines.h"

#include "data/prompts.h"
#include "data/rowset.h"
#include "data/schema.h"

#include <QScopedValueRollback>
#include <QSet>

namespace tarvik::bills {

namespace {

QVariant itemValue(const QVariantMap &item, const QString &field)
{
    for (auto it = item.begin(); it != item.end(); ++it)
        if (it.key().compare(field, Qt::CaseInsensitive) == 0)
            return it.value();
    return {};
}

bool sameField(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

const QString kCode = QStringLiteral("F_GoodCode");
const QString kAmount = QStringLiteral("F_Amount");
const QString kPrice = QStringLiteral("F_Price");

} // namespace

BillLines::BillLines(BillStore &store, RowSet &lines, QObject *parent) : QObject(parent), m_store(store), m_lines(lines)
{
    connect(&m_lines, &RowSet::valueChanged, this, &BillLines::onValueChanged);
    connect(&m_lines, &RowSet::reset, this, [this] {
        m_typingRow = -1;
        refreshStock();
    });
    connect(&m_lines, &RowSet::rowRemoved, this, [this](int row) {
        if (row == m_typingRow)
            m_typingRow = -1;
        else if (row < m_typingRow)
            --m_typingRow;
    });
    connect(&m_lines, &RowSet::rowInserted, this, [this](int row) {
        if (m_typingRow >= row)
            ++m_typingRow;
    });
}

void BillLines::setNumber(const QString &number)
{
    m_number = number;
}

void BillLines::report(const Error &error) const
{
    ShowMsg(error.message, messageKindOf(error), error.detail);
}

// ---------------------------------------------------------------- filling from items

void BillLines::fillFromItem(int row, const QVariantMap &item, bool asEntered)
{
    const QScopedValueRollback filling(m_filling, true);
    auto set = [&](const QString &field, const QVariant &v) {
        if (m_lines.hasField(field))
            m_lines.setValue(row, field, v);
    };
    // Checked at save, a bar code or custom text the keeper typed after the code stays.
    auto copy = [&](const QString &field, const QVariant &v) {
        if (asEntered || m_lines.value(row, field).isNull())
            set(field, v);
    };
    const QString code = itemValue(item, QStringLiteral("F_code")).toString();
    set(kCode, code);
    if (kind().marksShortStock() && !code.trimmed().isEmpty() && !m_stock.contains(code))
        readStockFor({code});
    set(QStringLiteral("F_GoodName"), itemValue(item, QStringLiteral("F_name")));
    set(QStringLiteral("F_Type"), itemValue(item, QStringLiteral("F_type")));
    set(QStringLiteral("F_Spec"), itemValue(item, QStringLiteral("F_spec")));
    set(QStringLiteral("F_Unit"), itemValue(item, QStringLiteral("F_unit")));
    set(QStringLiteral("F_Code"), m_number);
    if (!kind().productStore()) {
        set(QStringLiteral("F_Address"), itemValue(item, QStringLiteral("F_address")));
        copy(QStringLiteral("F_TMcode"), itemValue(item, QStringLiteral("F_PYcode")));
        for (const QString &c : customColumns())
            copy(c, itemValue(item, c));
    } else if (asEntered && m_lines.value(row, kAmount).toDouble() == 0) {
        set(kAmount, 1.0);
    }
    // Checked at save, a price the keeper typed stays; only a line without one gets the default.
    if (!asEntered && !m_lines.value(row, kPrice).isNull())
        return;
    auto price = m_store.defaultPrice(code, m_number);
    if (!price)
        report(price.error());
    set(kPrice, price.valueOr(0));
}

QStringList BillLines::itemTextFields() const
{
    QStringList fields = {QStringLiteral("F_GoodName"), QStringLiteral("F_Type"), QStringLiteral("F_Spec"),
                          QStringLiteral("F_Unit")};
    if (!kind().productStore())
        fields << QStringLiteral("F_Address") << QStringLiteral("F_TMcode") << customColumns();
    return fields;
}

void BillLines::clearItemTexts(int row)
{
    // The texts and the default price were taken for the code the keeper has just overtyped: they
    // belong to another item (the quantity stays).
    QStringList fields = itemTextFields();
    fields << kPrice;
    for (const QString &f : fields)
        if (m_lines.hasField(f))
            m_lines.setValue(row, f, QVariant());
}

bool BillLines::itemChanged(int row) const
{
    // The code and the texts only the master gives (bar code and custom texts may be typed).
    QStringList fields = {kCode, QStringLiteral("F_GoodName"), QStringLiteral("F_Type"), QStringLiteral("F_Spec"),
                          QStringLiteral("F_Unit")};
    if (!kind().productStore())
        fields << QStringLiteral("F_Address");
    return m_lines.changedSinceLoaded(row, fields);
}

// ---------------------------------------------------------------- typing

int BillLines::appendEmpty()
{
    const int row = m_lines.append();
    m_lines.setValue(row, QStringLiteral("F_Code"), m_number);
    m_typingRow = row;
    return row;
}

int BillLines::lineToTypeInto()
{
    // No second blank line below one still to be typed.
    const int last = m_lines.count() - 1;
    if (last >= 0 && m_lines.text(last, kCode).trimmed().isEmpty())
        return last;
    return appendEmpty();
}

void BillLines::lookedUp(int row)
{
    if (row == m_typingRow)
        m_typingRow = -1;
}

Result<bool> BillLines::enterCode(int row)
{
    const QString code = m_lines.text(row, kCode).trimmed();
    auto item = m_store.findItem(code);
    if (!item)
        return item.error();
    // Found or not, the line was entered: it stays as typed.
    lookedUp(row);
    if (!*item)
        return false;
    fillFromItem(row, **item);
    return true;
}

Result<int> BillLines::appendByBarcode(const QString &barcode, double quantity, int current)
{
    // The line being typed is dropped: the current line when it is new and still without an item,
    // or its code was typed but never entered (the keeper left the cell with Tab or a click).
    if (current >= 0 && current < m_lines.count() && m_lines.isNew(current)
        && (current == m_typingRow || m_lines.text(current, kCode).trimmed().isEmpty()))
        m_lines.remove(current);
    auto item = m_store.findItemByBarcode(barcode);
    if (!item)
        return item.error();
    if (!*item)
        return -1;
    const int row = m_lines.append();
    fillFromItem(row, **item);
    lookedUp(row);
    m_lines.setValue(row, kAmount, quantity);
    return row;
}

int BillLines::appendLine(const QVariantMap &line, int preferRow)
{
    const QScopedValueRollback filling(m_filling, true);
    int row = preferRow;
    if (row < 0 || row >= m_lines.count() || !m_lines.isNew(row) || !m_lines.text(row, kCode).trimmed().isEmpty())
        row = m_lines.append();
    for (auto it = line.begin(); it != line.end(); ++it) {
        const int f = m_lines.fieldIndex(it.key());
        if (f >= 0)
            m_lines.setValue(row, f, it.value());
    }
    m_lines.setValue(row, QStringLiteral("F_Code"), m_number);
    lookedUp(row);
    if (kind().marksShortStock()) {
        const QString code = m_lines.text(row, kCode);
        if (!code.trimmed().isEmpty() && !m_stock.contains(code))
            readStockFor({code});
    }
    return row;
}

// ---------------------------------------------------------------- bill of materials

Result<int> BillLines::linesFromBom(const QString &productCode, double quantity, bool replace)
{
    if (productCode.trimmed().isEmpty())
        return 0;
    auto rows = m_store.bomRows(productCode);
    if (!rows)
        return rows.error();
    if (rows->isEmpty())
        return 0; // a product without a bill of materials leaves the lines as they are
    const QScopedValueRollback filling(m_filling, true);
    // Replacing, every line goes; appending, only the blank new lines the save would drop.
    for (int row = m_lines.count() - 1; row >= 0; --row)
        if (replace || (m_lines.isNew(row) && m_lines.text(row, kCode).trimmed().isEmpty()))
            m_lines.remove(row);
    QStringList codes;
    for (const QVariantMap &bom : *rows) {
        const int row = m_lines.append();
        auto set = [&](const QString &field, const QVariant &v) {
            if (m_lines.hasField(field))
                m_lines.setValue(row, field, v);
        };
        const QString code = itemValue(bom, QStringLiteral("F_goodCode")).toString();
        set(QStringLiteral("F_Code"), m_number);
        set(kCode, code);
        set(QStringLiteral("F_GoodName"), itemValue(bom, QStringLiteral("F_goodName")));
        set(QStringLiteral("F_Type"), itemValue(bom, QStringLiteral("F_type")));
        set(QStringLiteral("F_Spec"), itemValue(bom, QStringLiteral("F_spec")));
        set(QStringLiteral("F_Address"), itemValue(bom, QStringLiteral("F_address")));
        set(QStringLiteral("F_Unit"), itemValue(bom, QStringLiteral("F_unit")));
        set(kPrice, itemValue(bom, QStringLiteral("F_price")).toDouble());
        set(kAmount, quantity * itemValue(bom, QStringLiteral("F_amount")).toDouble());
        codes << code;
    }
    if (kind().marksShortStock()) {
        QStringList unread;
        for (const QString &c : codes)
            if (!c.trimmed().isEmpty() && !m_stock.contains(c) && !unread.contains(c))
                unread << c;
        readStockFor(unread);
    }
    return int(rows->size());
}

// ---------------------------------------------------------------- totals and checks

BillLines::Totals BillLines::totals() const
{
    Totals t;
    for (int row = 0; row < m_lines.count(); ++row) {
        t.amount += m_lines.value(row, kAmount).toDouble();
        t.money += m_lines.value(row, QStringLiteral("F_TotalPrice")).toDouble();
    }
    return t;
}

std::optional<BillLines::Problem> BillLines::checkBeforeSave()
{
    // A line never goes to the database with another item's texts or without a quantity: a new or
    // changed line is looked up again, and the first line that names no item, or has no quantity,
    // is named. Stored lines left as they were keep their copies, even of an item deleted since.
    // The items of all new and changed lines are read at once.
    QStringList wanted;
    for (int row = 0; row < m_lines.count(); ++row)
        if (const QString code = m_lines.text(row, kCode).trimmed(); !code.isEmpty() && itemChanged(row))
            wanted << code;
    auto items = m_store.findItems(wanted);
    if (!items)
        return Problem{-1, kCode, items.message(), messageKindOf(items.error()), items.error().detail};
    for (int row = 0; row < m_lines.count(); ++row) {
        const QString code = m_lines.text(row, kCode).trimmed();
        if (code.isEmpty())
            continue; // dropped by the save
        if (itemChanged(row)) {
            const auto item = items->constFind(code);
            if (item == items->constEnd()) {
                clearItemTexts(row);
                return Problem{row, kCode,
                               QStringLiteral("第%1行的编码“%2”不存在，不能保存！请更正编码或删除此行。").arg(row + 1).arg(code),
                               MsgInfo, {}};
            }
            fillFromItem(row, item.value(), false);
        }
        if (m_lines.value(row, kAmount).toDouble() == 0)
            return Problem{row, kAmount,
                           QStringLiteral("对不起，货品数量不能为零！第%1行“%2”的数量为零，请填写数量或删除此行。")
                               .arg(row + 1)
                               .arg(code),
                           MsgInfo, {}};
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- amounts and short stock

void BillLines::onValueChanged(int row, int field)
{
    const QString name = m_lines.fieldName(field);
    if (sameField(name, "F_Amount") || sameField(name, "F_Price")) {
        if (m_settingTotal)
            return;
        const QScopedValueRollback setting(m_settingTotal, true);
        // The amount is quantity × price, recomputed whenever either changes: it is never typed.
        m_lines.setValue(row, QStringLiteral("F_TotalPrice"),
                         m_lines.value(row, kAmount).toDouble() * m_lines.value(row, kPrice).toDouble());
        return;
    }
    if (!sameField(name, "F_GoodCode"))
        return;
    if (!m_filling)
        clearItemTexts(row);
    if (kind().marksShortStock() && !m_filling) {
        const QString code = m_lines.text(row, kCode);
        if (!code.trimmed().isEmpty() && !m_stock.contains(code))
            readStockFor({code});
    }
}

void BillLines::refreshStock()
{
    m_stock.clear();
    m_stockReads = 0;
    if (!kind().marksShortStock())
        return;
    QStringList codes;
    QSet<QString> seen;
    for (int row = 0; row < m_lines.count(); ++row) {
        const QString code = m_lines.text(row, kCode);
        if (!code.trimmed().isEmpty() && !seen.contains(code)) {
            seen.insert(code);
            codes << code;
        }
    }
    readStockFor(codes);
}

void BillLines::readStockFor(const QStringList &codes)
{
    if (codes.isEmpty())
        return;
    // The grid asks for colours at every paint; it is answered from here, read once per item.
    auto stock = m_store.stockAmounts(codes, m_number);
    if (!stock) {
        report(stock.error());
        return;
    }
    m_stockReads += int(codes.size());
    for (auto it = stock->begin(); it != stock->end(); ++it)
        m_stock.insert(it.key(), it.value());
    emit stockRead();
}

bool BillLines::isShort(int row) const
{
    const QString code = m_lines.text(row, kCode);
    auto it = m_stock.constFind(code);
    if (code.trimmed().isEmpty() || it == m_stock.constEnd())
        return false;
    return it.value() - m_lines.value(row, kAmount).toDouble() < 0;
}

} // namespace tarvik::bills
