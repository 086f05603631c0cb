// The bill editor's commands: toolbar, grid actions, keys and the callers' entry points.
#include "bills/billeditor.h"

#include "bills/billheaderpanel.h"

#include "data/grid/datagrid.h"
#include "data/grid/gridservices.h"
#include "data/listwindow.h"
#include "data/prompts.h"
#include "data/report/reportservices.h"
#include "data/session.h"
#include "master/clt/dlgcltxz.h"
#include "master/numberbox.h"
#include "master/partnerui.h"
#include "master/product/dlgproductxz.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>

namespace tarvik::bills {

// ---------------------------------------------------------------- callers

void BillEditor::openBill(const QString &number, const QDate &madeDate)
{
    // Before the first show the day list is loaded on the caller's bill and day, not on today's.
    m_controller.openOn(number, madeDate);
    firstShow();
}

bool BillEditor::startNewBill()
{
    if (!m_shown)
        show();
    QAction *n = m_actions.value(QStringLiteral("tbNew"));
    if (!n->isEnabled())
        return false;
    tbNewClick();
    return inEntry();
}

void BillEditor::appendBillLine(const QVariantMap &fields)
{
    // The line "新增" started with is used first.
    const int last = lines().count() - 1;
    const bool emptyNew = last >= 0 && lines().isNew(last) && lines().text(last, QStringLiteral("F_GoodCode")).trimmed().isEmpty();
    m_billLines.appendLine(fields, emptyNew ? last : -1);
}

void BillEditor::setOldCode(const QString &text)
{
    BillHeaderPanel::setWholeText(m_header->edtOldCode, text);
}

void BillEditor::setEmpName(const QString &text)
{
    m_header->cbbEmpName->setEditText(text);
}

// ---------------------------------------------------------------- toolbar

void BillEditor::tbNewClick()
{
    m_controller.startNew();
}

void BillEditor::tbEditClick()
{
    m_controller.startChange();
}

void BillEditor::tbDelClick()
{
    m_controller.remove();
}

void BillEditor::tbFirstClick()
{
    m_navigator->moveFirst();
}

void BillEditor::tbLastClick()
{
    m_navigator->moveLast();
}

void BillEditor::tbPriorClick()
{
    m_navigator->movePrior();
}

void BillEditor::tbNextClick()
{
    m_navigator->moveNext();
}

void BillEditor::tbSaveClick()
{
    m_controller.save();
}

void BillEditor::tbCancelClick()
{
    m_controller.cancel();
}

void BillEditor::tbCheckClick()
{
    m_controller.approve();
}

void BillEditor::tbFcheckClick()
{
    m_controller.reverse();
}

bool BillEditor::productAcceptedForSave()
{
    ProductionHeaderPanel *p = productPanel();
    if (!p)
        return true;
    // A product code the master lacks is not dropped unseen: the user decides whether the bill
    // is stored without a product.
    const QString code = p->cbeGoodCode->text().trimmed();
    if (code.isEmpty())
        return true;
    auto found = m_store.findProduct(code);
    if (!found) {
        showError(found.error());
        return false;
    }
    if (*found)
        return true;
    if (ShowMsg(QStringLiteral("货号“%1”在产成品资料中不存在，保存后此单据将没有产品（产品数量为0）。真的要保存吗？").arg(code),
                MsgQuestion)
        == MsgOk)
        return true;
    p->cbeGoodCode->setFocus();
    p->cbeGoodCode->selectAll();
    return false;
}

bool BillEditor::readyToSave()
{
    if (!m_grid->commitEdit())
        return false; // the cell being edited refused what was typed: it is corrected first
    if (auto problem = m_billLines.checkBeforeSave()) {
        ShowMsg(problem->message, problem->kind, problem->detail);
        if (problem->row >= 0) {
            m_grid->setCurrentRow(problem->row);
            m_grid->focusField(problem->field);
        }
        return false;
    }
    return productAcceptedForSave();
}

Result<SavedDocument> BillEditor::saveDocument(qint64 id)
{
    BillHeader h = m_header->header();
    h.id = id;
    h.date = m_edtDate->text();
    h.auditer = m_edtAuditer->text();
    ProductLine product;
    if (ProductionHeaderPanel *p = productPanel())
        product = p->product();
    auto saved = m_store.save(h, lines(), m_kind.hasProductLine() ? &product : nullptr);
    // A number re-drawn because another workstation took it is shown at once.
    m_header->setNumber(h.code);
    m_controller.setCurrentNumber(h.code);
    if (!saved)
        return saved.error();
    // The bill is listed on its making day.
    return SavedDocument{saved->id, saved->code, QDate::fromString(h.date.trimmed(), QStringLiteral("yyyy-MM-dd"))};
}

void BillEditor::printBill(int variant)
{
    if (inEntry() || !m_controller.hasDocument())
        return;
    if (!loginContext().seesPrices())
        variant = 2;
    // What is printed is the bill as stored: it is read again first (another workstation may have
    // changed it since the day list was loaded), and the screen shows what goes on paper.
    const QString number = currentNumber();
    m_controller.reloadOn(number);
    if (!m_controller.hasDocument() || currentNumber() != number) {
        ShowMsg(kMsgBillGone, MsgWarning);
        return;
    }
    // An unapproved bill has no auditor on paper, though a reversal records who reversed it.
    RowSet header;
    header.setFields(dayList().fieldNames());
    header.appendRow(dayList().rowMap(dayList().current()));
    if (!dayList().value(QStringLiteral("F_CheckFlag")).toBool())
        header.setValue(0, QStringLiteral("F_Auditer"), QString());
    PrintBillReport(m_kind.templateName(variant), header, lines());
}

void BillEditor::designBill(int variant)
{
    if (inEntry())
        return;
    const LoginContext &who = loginContext();
    if (!who.Set && !who.isSuper())
        return;
    if (!who.seesPrices())
        variant = 2;
    DesignBillReport(m_kind.templateName(variant), dayList(), lines());
}

void BillEditor::tbExitClick()
{
    if (inEntry())
        return;
    close();
}

void BillEditor::cbeClientButtonClick()
{
    QLineEdit *client = m_header->cbeClient;
    if (!inEntry() || !client)
        return;
    const auto kind = m_kind.clientChooserFlag == 1 ? PartnerKind::Customer : PartnerKind::Supplier;
    BillHeaderPanel::setWholeText(client, TDlgCltXz::choose(kind, client->text()));
}

// ---------------------------------------------------------------- the product of a production bill

void BillEditor::cbeGoodCodeButtonClick()
{
    if (!inEntry() || !productPanel())
        return;
    TDLGproductXZ::appendTo(m_productTarget);
}

bool BillEditor::ProductTarget::fillHeader(const QVariantMap &item)
{
    if (!m_editor.inEntry())
        return false;
    m_editor.productChosen(item, item.value(QStringLiteral("price")).toDouble());
    return true;
}

void BillEditor::productChosen(const QVariantMap &item, double price)
{
    ProductionHeaderPanel *p = productPanel();
    p->fillProduct(item, price);
    if (p->edtGoodName->text().trimmed().isEmpty())
        return;
    // The product's bill of materials: the requisition's lines are replaced by it, the return's kept.
    if (auto r = m_billLines.linesFromBom(p->cbeGoodCode->text().trimmed(), p->rceAmount->value(), m_kind.bomReplacesLines);
        !r)
        showError(r.error());
}

void BillEditor::onProductCodeEntered()
{
    ProductionHeaderPanel *p = productPanel();
    if (!inEntry() || !p)
        return;
    const QString code = p->cbeGoodCode->text().trimmed();
    if (code.isEmpty()) {
        p->clearProductTexts();
        return;
    }
    auto found = m_store.findProduct(code);
    if (!found) {
        showError(found.error());
        return;
    }
    if (!*found) {
        // The texts belonged to another product; the save asks whether to store the bill without one.
        p->clearProductTexts();
        ShowMsg(QStringLiteral("该货品编号 \"%1\" 不存在，请检查输入？").arg(code), MsgInfo);
        return;
    }
    // The price of the product as the master spells its code (lines carry that spelling).
    QString masterCode = code;
    for (auto it = (*found)->begin(); it != (*found)->end(); ++it)
        if (it.key().compare(QLatin1String("F_code"), Qt::CaseInsensitive) == 0)
            masterCode = it.value().toString();
    auto price = m_store.productPrice(masterCode, currentNumber());
    if (!price)
        showError(price.error());
    productChosen(**found, price.valueOr(0));
}

void BillEditor::onProductQuantityOrPrice()
{
    ProductionHeaderPanel *p = productPanel();
    if (!inEntry() || !p || !m_kind.bomReplacesLines)
        return;
    // The requisition's material lines follow the product quantity: they are made again from the
    // bill of materials (lines changed by hand too); a product without one leaves them.
    if (auto r = m_billLines.linesFromBom(p->cbeGoodCode->text().trimmed(), p->rceAmount->value(), true); !r)
        showError(r.error());
}

// ---------------------------------------------------------------- grid actions

// The line commands work in entry state only: outside it the lines shown are the bill as stored.

void BillEditor::actAddExecute()
{
    if (!inEntry())
        return;
    if (!m_grid->commitEdit())
        return;
    const int row = m_billLines.lineToTypeInto();
    m_grid->setCurrentRow(row);
    const int first = firstColumn();
    if (first >= 0)
        m_grid->setCurrentColumn(first);
}

void BillEditor::actDelExecute()
{
    if (!inEntry() || lines().isEmpty() || lines().current() < 0)
        return;
    m_grid->commitEdit();
    const QString name = lines().text(lines().current(), QStringLiteral("F_GoodName"));
    if (ShowMsg(m_kind.deleteLineQuestion.arg(name), MsgQuestion) != MsgOk)
        return;
    lines().remove(lines().current());
}

void BillEditor::actDispExecute()
{
    if (inEntry())
        ChooseGridColumns(m_grid);
}

void BillEditor::actSaveExecute()
{
    if (inEntry())
        AskSaveGridLayout(m_grid, m_kind.gridName);
}

// ---------------------------------------------------------------- keys

bool BillEditor::eventFilter(QObject *watched, QEvent *event)
{
    // A header code box reads its list again each time it takes the focus.
    if (event->type() == QEvent::FocusIn) {
        if (auto *box = qobject_cast<QComboBox *>(watched); box && m_header->isAncestorOf(box))
            refillCodeList(box);
    }
    return false;
}

void BillEditor::buildKeys()
{
    makeDocumentKeys(this, m_actions, [this] { return inEntry(); })->bindEnter(m_edtTM, [this] { onBarcodeEnter(); });
}

} // namespace tarvik::bills
