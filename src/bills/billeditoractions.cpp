// The bill editor's commands: toolbar, grid actions, keys and the callers' entry points.
#include "bills/billeditor.h"

#include "data/grid/datagrid.h"
#include "data/grid/gridservices.h"
#include "data/prompts.h"
#include "data/report/reportservices.h"
#include "data/session.h"
#include "master/clt/dlgcltxz.h"
#include "master/partnerui.h"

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

namespace {

bool insideOf(QObject *o, const QMetaObject &kind)
{
    for (; o; o = o->parent())
        if (o->metaObject()->inherits(&kind))
            return true;
    return false;
}

bool trigger(QAction *a)
{
    if (!a || !a->isEnabled() || !a->isVisible())
        return false;
    a->trigger();
    return true;
}

} // namespace

// ---------------------------------------------------------------- callers

void BillEditor::openBill(const QString &number, const QDate &madeDate)
{
    if (m_entry) {
        // A bill being typed is never dropped to show another.
        ShowMsg(QStringLiteral("正在录入单据，请先保存或取消后再查看其他单据！"), MsgWarning);
        return;
    }
    m_billToShow = number;
    {
        const QSignalBlocker block(m_dtpXzDate);
        m_dtpXzDate->setDate(madeDate.isValid() ? madeDate : today());
    }
    if (m_shown)
        loadDayList();
    else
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
    return m_entry;
}

void BillEditor::appendBillLine(const QVariantMap &fields)
{
    const QScopedValueRollback filling(m_fillingLine, true);
    QVariantMap line = fields;
    line.insert(QStringLiteral("F_Code"), m_currentNumber);
    // The line "新增" started with is used first.
    const int last = m_lines.count() - 1;
    if (last >= 0 && m_lines.isNew(last) && m_lines.text(last, QStringLiteral("F_GoodCode")).trimmed().isEmpty()) {
        for (auto it = line.begin(); it != line.end(); ++it) {
            const int f = m_lines.fieldIndex(it.key());
            if (f >= 0)
                m_lines.setValue(last, f, it.value());
        }
        lookedUp(last);
        return;
    }
    QVariantMap known;
    for (auto it = line.begin(); it != line.end(); ++it)
        if (m_lines.hasField(it.key()))
            known.insert(it.key(), it.value());
    m_lines.appendRow(known);
}

void BillEditor::setOldCode(const QString &text)
{
    setWholeText(m_edtOldCode, text);
}

void BillEditor::setEmpName(const QString &text)
{
    m_cbbEmpName->setEditText(text);
}

// ---------------------------------------------------------------- toolbar

void BillEditor::tbNewClick()
{
    if (m_entry)
        return;
    auto number = m_store.drawNumber();
    if (!number) {
        showError(number.error());
        return;
    }
    setEntry(true);
    m_editMode = false;
    showBlankBill();
    m_currentNumber = *number;
    m_edtCode->setText(*number);
    m_dtpMakeDate->setDate(today());
    if (auto r = m_store.openNewLines(m_lines); !r)
        ShowMsg(kMsgOpenFailed, MsgError, r.error().detail);
    m_dtpMakeDate->setFocus();
    prepareLineGrid();
    actAddExecute();
}

void BillEditor::tbEditClick()
{
    if (m_entry)
        return;
    if (!requireBill()) {
        ShowMsg(QStringLiteral("此表为空，没有记录需要修改！"), MsgError);
        return;
    }
    if (shownApproved()) {
        ShowMsg(kMsgApprovedNoChange, MsgWarning);
        return;
    }
    // The list may be older than the bill: another workstation may have approved or deleted it.
    auto st = m_store.state(m_currentNumber);
    if (!st) {
        showError(st.error());
        return;
    }
    if (*st != BillState::Open) {
        ShowMsg(*st == BillState::Approved ? kMsgApprovedNoChange : kMsgBillGone, MsgWarning);
        reloadOn(m_currentNumber);
        return;
    }
    setEntry(true);
    showCurrentBill();
    m_editMode = true;
    m_dtpMakeDate->setFocus();
    prepareLineGrid();
}

void BillEditor::tbDelClick()
{
    if (m_entry || !requireBill())
        return;
    if (shownApproved()) {
        ShowMsg(kMsgApprovedNoChange, MsgWarning);
        return;
    }
    if (ShowMsg(m_kind.deleteBillQuestion(m_currentNumber), MsgQuestion) != MsgOk)
        return;
    if (auto r = m_store.remove(m_currentNumber); !r) {
        showError(r.error());
        reloadOn(m_currentNumber);
        return;
    }
    if (auto r = m_store.openDayList(browseDate(), m_dayList); !r)
        ShowMsg(kMsgOpenFailed, MsgError, r.error().detail);
    showCurrentBill();
}

void BillEditor::tbFirstClick()
{
    if (!requireBill())
        return;
    m_dayList.setCurrent(0);
    m_atBegin = true;
    m_atEnd = false;
    applyState();
    showCurrentBill();
}

void BillEditor::tbLastClick()
{
    if (!requireBill())
        return;
    m_dayList.setCurrent(m_dayList.count() - 1);
    m_atEnd = true;
    m_atBegin = false;
    applyState();
    showCurrentBill();
}

void BillEditor::tbPriorClick()
{
    if (!requireBill())
        return;
    if (!m_atBegin) {
        if (m_dayList.current() == 0)
            m_atBegin = true;
        else
            m_dayList.setCurrent(m_dayList.current() - 1);
    }
    m_atEnd = false;
    applyState();
    showCurrentBill();
}

void BillEditor::tbNextClick()
{
    if (!requireBill())
        return;
    if (!m_atEnd) {
        if (m_dayList.current() == m_dayList.count() - 1)
            m_atEnd = true;
        else
            m_dayList.setCurrent(m_dayList.current() + 1);
    }
    m_atBegin = false;
    applyState();
    showCurrentBill();
}

BillHeader BillEditor::headerFromScreen() const
{
    BillHeader h;
    if (m_editMode && requireBill())
        h.id = m_dayList.value(QStringLiteral("F_ID")).toLongLong();
    h.code = m_edtCode->text();
    h.makeDate = m_dtpMakeDate->date();
    h.date = m_edtDate->text();
    h.auditer = m_edtAuditer->text();
    h.empName = m_cbbEmpName->currentText();
    h.depot = m_cbbDepot->currentText();
    h.mem = m_mem->toPlainText();
    h.oldCode = m_edtOldCode->text();
    if (m_edtSCcode)
        h.scCode = m_edtSCcode->text();
    if (m_cbbCLtype)
        h.clType = m_cbbCLtype->currentText();
    if (m_cbeClient)
        h.client = m_cbeClient->text();
    return h;
}

void BillEditor::tbSaveClick()
{
    if (!m_entry)
        return;
    if (!m_grid->commitEdit())
        return; // the cell being edited refused what was typed: it is corrected first
    if (!checkLinesBeforeSave())
        return;
    BillHeader h = headerFromScreen();
    auto saved = m_store.save(h, m_lines);
    // A number re-drawn because another workstation took it is shown at once.
    m_edtCode->setText(h.code);
    m_currentNumber = h.code;
    if (!saved) {
        showError(saved.error());
        return;
    }
    m_editMode = false;
    if (m_sbTM)
        m_pTM->setVisible(false);
    setEntry(false);
    // The bill just saved is shown: when it was made on another day than the one browsed, the
    // editor turns to that day's list.
    if (const QDate made = QDate::fromString(h.date.trimmed(), QStringLiteral("yyyy-MM-dd"));
        made.isValid() && made != browseDate()) {
        const QSignalBlocker block(m_dtpXzDate);
        m_dtpXzDate->setDate(made);
    }
    if (auto r = m_store.openDayList(browseDate(), m_dayList); !r)
        ShowMsg(kMsgOpenFailed, MsgError, r.error().detail);
    if (!m_dayList.locate(QStringLiteral("F_ID"), saved->id) && !m_dayList.isEmpty())
        m_dayList.setCurrent(m_dayList.count() - 1);
    showCurrentBill();
}

void BillEditor::tbCancelClick()
{
    if (!m_entry)
        return;
    m_grid->cancelEdit();
    m_edtCode->clear();
    m_lines.cancelUpdates();
    m_editMode = false;
    setEntry(false);
    showCurrentBill();
}

void BillEditor::reloadOn(const QString &number)
{
    if (auto r = m_store.openDayList(browseDate(), m_dayList); !r)
        ShowMsg(kMsgOpenFailed, MsgError, r.error().detail);
    if (!m_dayList.isEmpty() && !m_dayList.locate(QStringLiteral("F_Code"), number))
        m_dayList.setCurrent(0);
    showCurrentBill();
}

void BillEditor::tbCheckClick()
{
    if (m_entry || !requireBill())
        return;
    if (shownApproved()) {
        ShowMsg(kMsgAlreadyApproved, MsgWarning);
        return;
    }
    m_grid->commitEdit();
    const QString number = m_currentNumber;
    auto r = m_store.approve(number, [](const QString &question) { return ShowMsg(question, MsgQuestion) == MsgOk; });
    if (!r) {
        showError(r.error());
        if (messageKindOf(r.error()) == MsgWarning)
            reloadOn(number); // approved or deleted elsewhere: show it as it is now
        return;
    }
    if (*r)
        reloadOn(number);
}

void BillEditor::tbFcheckClick()
{
    if (m_entry || !requireBill() || !loginContext().isSuper())
        return;
    if (ShowMsg(kMsgReverseQuestion, MsgQuestion) != MsgOk)
        return;
    const QString number = m_currentNumber;
    if (auto r = m_store.reverse(number); !r) {
        showError(r.error());
        return;
    }
    reloadOn(number);
}

void BillEditor::printBill(int variant)
{
    if (m_entry || !requireBill())
        return;
    if (!loginContext().seesPrices())
        variant = 2;
    // What is printed is the bill as stored: it is read again first (another workstation may have
    // changed it since the day list was loaded), and the screen shows what goes on paper.
    const QString number = m_currentNumber;
    reloadOn(number);
    if (!requireBill() || m_currentNumber != number) {
        ShowMsg(kMsgBillGone, MsgWarning);
        return;
    }
    // An unapproved bill has no auditor on paper, though a reversal records who reversed it.
    RowSet header;
    header.setFields(m_dayList.fieldNames());
    header.appendRow(m_dayList.rowMap(m_dayList.current()));
    if (!m_dayList.value(QStringLiteral("F_CheckFlag")).toBool())
        header.setValue(0, QStringLiteral("F_Auditer"), QString());
    PrintBillReport(m_kind.templateName(variant), header, m_lines);
}

void BillEditor::designBill(int variant)
{
    if (m_entry)
        return;
    const LoginContext &who = loginContext();
    if (!who.Set && !who.isSuper())
        return;
    if (!who.seesPrices())
        variant = 2;
    DesignBillReport(m_kind.templateName(variant), m_dayList, m_lines);
}

void BillEditor::tbExitClick()
{
    if (m_entry)
        return;
    close();
}

void BillEditor::cbeClientButtonClick()
{
    if (!m_entry || !m_cbeClient)
        return;
    const auto kind = m_kind.clientChooserFlag == 1 ? PartnerKind::Customer : PartnerKind::Supplier;
    setWholeText(m_cbeClient, TDlgCltXz::choose(kind, m_cbeClient->text()));
}

// ---------------------------------------------------------------- grid actions

// The line commands work in entry state only: outside it the lines shown are the bill as stored.

void BillEditor::actAddExecute()
{
    if (!m_entry)
        return;
    if (!m_grid->commitEdit())
        return;
    // A last line still without a code is the line to type into: no second blank line below it.
    int row = m_lines.count() - 1;
    if (row < 0 || !m_lines.text(row, QStringLiteral("F_GoodCode")).trimmed().isEmpty()) {
        row = m_lines.append();
        m_lines.setValue(row, QStringLiteral("F_Code"), m_currentNumber);
        m_typingRow = row;
    }
    m_grid->setCurrentRow(row);
    const int first = firstColumn();
    if (first >= 0)
        m_grid->setCurrentColumn(first);
}

void BillEditor::actDelExecute()
{
    if (!m_entry || m_lines.isEmpty() || m_lines.current() < 0)
        return;
    m_grid->commitEdit();
    const QString name = m_lines.text(m_lines.current(), QStringLiteral("F_GoodName"));
    if (ShowMsg(m_kind.deleteLineQuestion.arg(name), MsgQuestion) != MsgOk)
        return;
    m_lines.remove(m_lines.current());
}

void BillEditor::actDispExecute()
{
    if (m_entry)
        ChooseGridColumns(m_grid);
}

void BillEditor::actSaveExecute()
{
    if (m_entry)
        AskSaveGridLayout(m_grid, m_kind.gridName);
}

// ---------------------------------------------------------------- keys

bool BillEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        if (auto *box = qobject_cast<QComboBox *>(watched);
            box && (box == m_cbbEmpName || box == m_cbbDepot || box == m_cbbCLtype))
            refillCodeList(box);
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || !(w == this || isAncestorOf(w)) || !isVisible())
        return false;
    return handleKey(static_cast<QKeyEvent *>(event), watched);
}

bool BillEditor::handleKey(QKeyEvent *key, QObject *watched)
{
    // While a bill is typed, a text box keeps its editing keys (Ctrl+A selects its text). Browsing,
    // nothing is typed: Ctrl+A is "新增" wherever the focus is, the browse date box included (a whole
    // date is typed over its selected part without Ctrl+A).
    if (m_entry && textBoxKeepsKey(watched, key))
        return false;
    const auto mods = key->modifiers() & ~Qt::KeypadModifier;
    const int k = key->key();
    if (mods == Qt::ControlModifier) {
        if (k == Qt::Key_A)
            return trigger(m_actions.value(QStringLiteral("tbNew")));
        if (k == Qt::Key_E)
            return trigger(m_actions.value(QStringLiteral("tbEdit")));
        if (k == Qt::Key_S) {
            trigger(m_actions.value(QStringLiteral("tbSave")));
            return true;
        }
        return false;
    }
    if (mods != Qt::NoModifier)
        return false;
    switch (k) {
    case Qt::Key_F9:
        actAddExecute();
        return true;
    case Qt::Key_F10:
        actDelExecute();
        return true;
    case Qt::Key_F11:
        actDispExecute();
        return true;
    case Qt::Key_F12:
        actSaveExecute();
        return true;
    case Qt::Key_Escape:
        // An open drop-down or a cell being edited takes its own Esc first.
        if (auto *combo = qobject_cast<QComboBox *>(watched); combo && combo->view()->isVisible())
            return false;
        if (m_grid->isEditing())
            return false;
        if (!trigger(m_actions.value(QStringLiteral("tbCancel"))))
            trigger(m_actions.value(QStringLiteral("tbExit")));
        return true;
    case Qt::Key_Delete:
        // Only in browse state: in entry the key edits the field it is typed in.
        return trigger(m_actions.value(QStringLiteral("tbDel")));
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (watched == m_edtTM) {
            onBarcodeEnter();
            return true;
        }
        if (insideOf(watched, QPlainTextEdit::staticMetaObject) || insideOf(watched, QTextEdit::staticMetaObject)
            || insideOf(watched, DataGrid::staticMetaObject))
            return false;
        if (auto *combo = qobject_cast<QComboBox *>(watched); combo && combo->view()->isVisible())
            return false;
        // A focused button is pressed, as Space would ("增行" from the memo's Tab leads into the lines).
        if (auto *button = qobject_cast<QAbstractButton *>(watched)) {
            if (button->isEnabled())
                button->click();
            return true;
        }
        focusNextControl(static_cast<QWidget *>(watched));
        return true;
    default:
        return false;
    }
}

} // namespace tarvik::bills
