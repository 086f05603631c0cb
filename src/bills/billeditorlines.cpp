// The bill editor's line grid: entry by code and Enter, bar codes, the item choosers. What a line
// holds is BillLines' business; this side moves the cursor and tells the user.
#include "bills/billeditor.h"

#include "data/grid/datagrid.h"
#include "data/prompts.h"
#include "master/dlggoodxz.h"
#include "master/product/dlgproductxz.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QToolButton>

namespace tarvik::bills {

namespace {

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

void BillEditor::onEnterInGrid(int row, int column, bool *handled)
{
    if (!inEntry() || row < 0 || row >= lines().count())
        return;
    const QString code = lines().text(row, QStringLiteral("F_GoodCode")).trimmed();
    if (code.isEmpty())
        return;
    const QString field = m_grid->column(column).field;
    if (sameField(field, "F_GoodCode")) {
        auto found = m_billLines.enterCode(row);
        if (!found) {
            showError(found.error());
            *handled = true;
            return;
        }
        if (!*found) {
            ShowMsg(m_kind.missingItemMessage.arg(code), MsgInfo);
            // The line stays as typed; the raw editors go back to the first column, the product
            // editors keep the cursor in the code column.
            if (!m_kind.productStore() && firstColumn() >= 0)
                m_grid->setCurrentColumn(firstColumn());
            *handled = true;
            return;
        }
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
        if (lines().value(row, QStringLiteral("F_Amount")).toDouble() != 0)
            actAddExecute();
        else
            ShowMsg(QStringLiteral("对不起，货品数量不能为零！"), MsgInfo);
        *handled = true;
    }
}

// ---------------------------------------------------------------- bar codes

void BillEditor::onBarcodeToggled(bool down)
{
    m_pTM->setVisible(down && inEntry());
    if (down && inEntry())
        m_edtTM->setFocus();
}

void BillEditor::onBarcodeEnter()
{
    if (!inEntry())
        return;
    const QString code = m_edtTM->text().trimmed();
    if (code.isEmpty()) {
        ShowMsg(QStringLiteral("请输入条码！"), MsgInfo);
        m_edtTM->setFocus();
        return;
    }
    // What the cell editor holds is dropped with the line being typed.
    m_grid->cancelEdit();
    auto row = m_billLines.appendByBarcode(code, m_rceAmount->value(), lines().current());
    if (!row) {
        showError(row.error());
        return;
    }
    if (*row < 0) {
        ShowMsg(QStringLiteral("条码\"") + code + QStringLiteral("\"不存在，请检查输入？"), MsgInfo);
        m_edtTM->setFocus();
        return;
    }
    m_grid->setCurrentRow(*row);
    m_edtTM->clear();
    m_edtTM->setFocus();
}

// ---------------------------------------------------------------- choosers

void BillEditor::onEditButton(int row, const QString &field)
{
    Q_UNUSED(row);
    if (!inEntry())
        return;
    if (sameField(field, "F_GoodCode") || sameField(field, "F_GoodName"))
        openItemChooser();
}

void BillEditor::openItemChooser()
{
    m_grid->commitEdit();
    // Materials for the raw-material store's bills, products for the product store's.
    if (m_kind.productStore())
        TDLGproductXZ::appendTo(*this);
    else
        TDlgGoodXz::appendTo(*this);
}

QStringList BillEditor::itemCodes() const
{
    QStringList codes;
    const RowSet &set = m_controller.lines();
    for (int row = 0; row < set.count(); ++row)
        codes << set.text(row, QStringLiteral("F_GoodCode"));
    return codes;
}

bool BillEditor::appendLine(const QVariantMap &line)
{
    if (!inEntry())
        return false;
    // A chosen item takes the empty line the cursor stands on before a new one is added.
    const int row = m_billLines.appendLine(line, lines().current());
    m_grid->setCurrentRow(row);
    return true;
}

} // namespace tarvik::bills
