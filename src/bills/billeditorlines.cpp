// The bill editor's lines: entry by code, bar codes, the item chooser, amounts and short stock.
#include "bills/billeditor.h"

#include "data/grid/datagrid.h"
#include "data/prompts.h"
#include "data/schema.h"
#include "master/dlggoodxz.h"

#include <QAbstractItemView>
#include <QDoubleSpinBox>
#include <QScopedValueRollback>
#include <QLineEdit>
#include <QSet>
#include <QTableView>
#include <QToolButton>

#include <cmath>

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

} // namespace

int BillEditor::firstColumn() const
{
    for (int i = 0; i < m_grid->columnCount(); ++i)
        if (m_grid->column(i).visible)
            return i;
    return -1;
}

void BillEditor::fillFromItem(int row, const QVariantMap &item, bool asEntered)
{
    const QScopedValueRollback filling(m_fillingLine, true);
    auto set = [&](const char *field, const QVariant &v) {
        if (m_lines.hasField(QString::fromLatin1(field)))
            m_lines.setValue(row, QString::fromLatin1(field), v);
    };
    // Checked at save, a bar code or custom text the keeper typed after the code stays.
    auto copy = [&](const char *field, const QVariant &v) {
        if (asEntered || m_lines.value(row, QString::fromLatin1(field)).isNull())
            set(field, v);
    };
    const QString code = itemValue(item, QStringLiteral("F_code")).toString();
    set("F_GoodCode", code);
    set("F_GoodName", itemValue(item, QStringLiteral("F_name")));
    set("F_Type", itemValue(item, QStringLiteral("F_type")));
    set("F_Spec", itemValue(item, QStringLiteral("F_spec")));
    set("F_Unit", itemValue(item, QStringLiteral("F_unit")));
    set("F_Code", m_currentNumber);
    if (!m_kind.productStore()) {
        set("F_Address", itemValue(item, QStringLiteral("F_address")));
        copy("F_TMcode", itemValue(item, QStringLiteral("F_PYcode")));
        for (const QString &c : customColumns())
            copy(c.toLatin1().constData(), itemValue(item, c));
    } else if (asEntered && m_lines.value(row, QStringLiteral("F_Amount")).toDouble() == 0) {
        set("F_Amount", 1.0);
    }
    // Checked at save, a price the keeper typed stays; only a line without one gets the default.
    if (!asEntered && !m_lines.value(row, QStringLiteral("F_Price")).isNull())
        return;
    auto price = m_store.defaultPrice(code, m_currentNumber);
    if (!price)
        showError(price.error());
    set("F_Price", price.valueOr(0));
}

QStringList BillEditor::itemTextFields() const
{
    QStringList fields = {QStringLiteral("F_GoodName"), QStringLiteral("F_Type"), QStringLiteral("F_Spec"),
                          QStringLiteral("F_Unit")};
    if (!m_kind.productStore())
        fields << QStringLiteral("F_Address") << QStringLiteral("F_TMcode") << customColumns();
    return fields;
}

void BillEditor::clearItemTexts(int row)
{
    // The texts and the default price were taken for the code the keeper has just overtyped: they
    // belong to another item (the quantity stays).
    QStringList fields = itemTextFields();
    fields << QStringLiteral("F_Price");
    for (const QString &f : fields)
        if (m_lines.hasField(f))
            m_lines.setValue(row, f, QVariant());
}

bool BillEditor::itemChanged(int row) const
{
    // The code and the texts only the master gives (bar code and custom texts may be typed).
    QStringList fields = {QStringLiteral("F_GoodCode"), QStringLiteral("F_GoodName"), QStringLiteral("F_Type"),
                          QStringLiteral("F_Spec"), QStringLiteral("F_Unit")};
    if (!m_kind.productStore())
        fields << QStringLiteral("F_Address");
    return m_lines.changedSinceLoaded(row, fields);
}

bool BillEditor::checkLinesBeforeSave()
{
    // A line never goes to the database with another item's texts or without a quantity: a new or
    // changed line is looked up again (a code typed and left with Tab or a click never was), and the
    // first line that names no item, or has no quantity, is named and the save refused. Stored
    // lines left as they were keep their copies, even of an item deleted since.
    for (int row = 0; row < m_lines.count(); ++row) {
        const QString code = m_lines.text(row, QStringLiteral("F_GoodCode")).trimmed();
        if (code.isEmpty())
            continue; // dropped by the save
        if (itemChanged(row)) {
            auto item = m_store.findItem(code);
            if (!item) {
                showError(item.error());
                return false;
            }
            if (!*item) {
                clearItemTexts(row);
                ShowMsg(QStringLiteral("第%1行的编码“%2”不存在，不能保存！请更正编码或删除此行。").arg(row + 1).arg(code),
                        MsgInfo);
                m_grid->setCurrentRow(row);
                m_grid->focusField(QStringLiteral("F_GoodCode"));
                return false;
            }
            fillFromItem(row, **item, false);
        }
        if (m_lines.value(row, QStringLiteral("F_Amount")).toDouble() == 0) {
            ShowMsg(QStringLiteral("对不起，货品数量不能为零！第%1行“%2”的数量为零，请填写数量或删除此行。")
                        .arg(row + 1)
                        .arg(code),
                    MsgInfo);
            m_grid->setCurrentRow(row);
            m_grid->focusField(QStringLiteral("F_Amount"));
            return false;
        }
    }
    return true;
}

void BillEditor::onEnterInGrid(int row, int column, bool *handled)
{
    if (!m_entry || row < 0 || row >= m_lines.count())
        return;
    const QString code = m_lines.text(row, QStringLiteral("F_GoodCode")).trimmed();
    if (code.isEmpty())
        return;
    const QString field = m_grid->column(column).field;
    if (sameField(field, "F_GoodCode")) {
        auto item = m_store.findItem(code);
        if (!item) {
            showError(item.error());
            *handled = true;
            return;
        }
        // Found or not, the line was entered: it stays as typed.
        lookedUp(row);
        if (!*item) {
            ShowMsg(m_kind.missingItemMessage.arg(code), MsgInfo);
            // The line stays as typed; the raw editors go back to the first column.
            if (!m_kind.productStore() && firstColumn() >= 0)
                m_grid->setCurrentColumn(firstColumn());
            *handled = true;
            return;
        }
        fillFromItem(row, **item);
    }
    if (column == firstColumn()) {
        const int qty = m_grid->columnIndex(QStringLiteral("F_Amount"));
        if (qty >= 0) {
            m_grid->setCurrentColumn(qty);
            *handled = true;
        }
        return;
    }
    if (sameField(field, "F_Amount")) {
        if (m_lines.value(row, QStringLiteral("F_Amount")).toDouble() != 0)
            actAddExecute();
        else
            ShowMsg(QStringLiteral("对不起，货品数量不能为零！"), MsgInfo);
        *handled = true;
    }
}

void BillEditor::onLineValueChanged(int row, int field)
{
    const QString name = m_lines.fieldName(field);
    if (sameField(name, "F_Amount") || sameField(name, "F_Price")) {
        if (m_settingTotal)
            return;
        m_settingTotal = true;
        const double total = m_lines.value(row, QStringLiteral("F_Amount")).toDouble()
            * m_lines.value(row, QStringLiteral("F_Price")).toDouble();
        m_lines.setValue(row, QStringLiteral("F_TotalPrice"), total);
        m_settingTotal = false;
        return;
    }
    if (sameField(name, "F_GoodCode") && !m_fillingLine)
        clearItemTexts(row);
    if (sameField(name, "F_GoodCode") && m_kind.marksShortStock()) {
        const QString code = m_lines.text(row, QStringLiteral("F_GoodCode"));
        if (!code.trimmed().isEmpty() && !m_stock.contains(code))
            readStockFor({code});
    }
}

// ---------------------------------------------------------------- short stock

void BillEditor::refreshStock()
{
    m_stock.clear();
    m_stockReads = 0;
    if (!m_kind.marksShortStock())
        return;
    QStringList codes;
    QSet<QString> seen;
    for (int row = 0; row < m_lines.count(); ++row) {
        const QString code = m_lines.text(row, QStringLiteral("F_GoodCode"));
        if (!code.trimmed().isEmpty() && !seen.contains(code)) {
            seen.insert(code);
            codes << code;
        }
    }
    readStockFor(codes);
}

void BillEditor::readStockFor(const QStringList &codes)
{
    if (codes.isEmpty())
        return;
    // The grid asks for colours at every paint; it is answered from here, read once per item.
    auto stock = m_store.stockAmounts(codes, m_currentNumber);
    if (!stock) {
        showError(stock.error());
        return;
    }
    m_stockReads += int(codes.size());
    for (auto it = stock->begin(); it != stock->end(); ++it)
        m_stock.insert(it.key(), it.value());
    if (m_grid)
        m_grid->view()->viewport()->update();
}

bool BillEditor::isShort(int row) const
{
    const QString code = m_lines.text(row, QStringLiteral("F_GoodCode"));
    auto it = m_stock.constFind(code);
    if (code.trimmed().isEmpty() || it == m_stock.constEnd())
        return false;
    return it.value() - m_lines.value(row, QStringLiteral("F_Amount")).toDouble() < 0;
}

// ---------------------------------------------------------------- bar codes

void BillEditor::onBarcodeToggled(bool down)
{
    m_pTM->setVisible(down && m_entry);
    if (down && m_entry)
        m_edtTM->setFocus();
}

void BillEditor::onBarcodeEnter()
{
    if (!m_entry)
        return;
    const QString code = m_edtTM->text().trimmed();
    if (code.isEmpty()) {
        ShowMsg(QStringLiteral("请输入条码！"), MsgInfo);
        m_edtTM->setFocus();
        return;
    }
    // The line being typed is dropped: what the cell editor holds, and the current line when it is new and
    // still without an item, or its code was typed but never entered (the keeper left the cell with Tab or a click).
    m_grid->cancelEdit();
    const int current = m_lines.current();
    if (current >= 0 && m_lines.isNew(current)
        && (current == m_typingRow || m_lines.text(current, QStringLiteral("F_GoodCode")).trimmed().isEmpty()))
        m_lines.remove(current);
    auto item = m_store.findItemByBarcode(code);
    if (!item) {
        showError(item.error());
        return;
    }
    if (!*item) {
        ShowMsg(QStringLiteral("条码\"") + code + QStringLiteral("\"不存在，请检查输入？"), MsgInfo);
        m_edtTM->setFocus();
        return;
    }
    const int row = m_lines.append();
    fillFromItem(row, **item);
    lookedUp(row);
    m_lines.setValue(row, QStringLiteral("F_Amount"), m_rceAmount->value());
    m_grid->setCurrentRow(row);
    m_edtTM->clear();
    m_edtTM->setFocus();
}

// ---------------------------------------------------------------- choosers

void BillEditor::onEditButton(int row, const QString &field)
{
    Q_UNUSED(row);
    if (!m_entry)
        return;
    if (sameField(field, "F_GoodCode") || sameField(field, "F_GoodName"))
        openItemChooser();
}

void BillEditor::openItemChooser()
{
    m_grid->commitEdit();
    if (!m_kind.productStore())
        TDlgGoodXz::appendTo(*this);
}

QStringList BillEditor::itemCodes() const
{
    QStringList codes;
    for (int row = 0; row < m_lines.count(); ++row)
        codes << m_lines.text(row, QStringLiteral("F_GoodCode"));
    return codes;
}

bool BillEditor::appendLine(const QVariantMap &line)
{
    if (!m_entry)
        return false;
    const QScopedValueRollback filling(m_fillingLine, true);
    // A chosen item takes the empty line the cursor stands on before a new one is added.
    int row = m_lines.current();
    if (row < 0 || !m_lines.isNew(row) || !m_lines.text(row, QStringLiteral("F_GoodCode")).trimmed().isEmpty())
        row = m_lines.append();
    for (auto it = line.begin(); it != line.end(); ++it) {
        const int f = m_lines.fieldIndex(it.key());
        if (f >= 0)
            m_lines.setValue(row, f, it.value());
    }
    m_lines.setValue(row, QStringLiteral("F_Code"), m_currentNumber);
    lookedUp(row);
    m_grid->setCurrentRow(row);
    return true;
}

void BillEditor::lookedUp(int row)
{
    if (row == m_typingRow)
        m_typingRow = -1;
}

} // namespace tarvik::bills
