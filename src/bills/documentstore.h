#pragma once

#include "data/result.h"

#include <QDate>
#include <QString>

#include <functional>

namespace tarvik {
class RowSet;
}

namespace tarvik::bills {

// A stored document as the database holds it now (a day list may be older).
enum class DocumentState { Missing, Open, Approved };

// Messages of the document windows. Refusals are warnings; database failures carry the driver's text and are errors.
inline const QString kMsgApprovedNoChange = QStringLiteral("此单据已经审核，不能再修改！");
inline const QString kMsgAlreadyApproved = QStringLiteral("此单据已经审核！");
inline const QString kMsgBillGone = QStringLiteral("此单据已被删除，请刷新后再操作！");
inline const QString kMsgApproveQuestion = QStringLiteral("审核记帐以后，单据不能再修改，真的要审核记帐吗？");
inline const QString kMsgReverseQuestion = QStringLiteral("此单据已经经过审核，真的要反审核此单吗？");
inline const QString kMsgNothingToChange = QStringLiteral("此表为空，没有记录需要修改！");
inline const QString kMsgFinishEntryFirst = QStringLiteral("正在录入单据，请先保存或取消后再查看其他单据！");

// The message box kind for a failure of a store: refusals are warnings, database failures errors.
int messageKindOf(const Error &error);

// What a document window needs of its store: a stock bill editor (BillStore) and the production
// plan editor (PlanStore) alike. A document is a header row and its lines, listed by day and
// known by its number. Saving is each document's own (the headers differ): the window stores
// what it shows through DocumentView::saveDocument, with its own store.
class DocumentStore {
public:
    using Ask = std::function<bool(const QString &question)>; // true for OK

    virtual ~DocumentStore() = default;

    // The documents listed on one day, in number order; the list's current row is the one shown.
    virtual Result<void> openDayList(const QDate &day, RowSet &list) = 0;
    // The lines of one document, in entry order (a blank number finds none but gives the fields).
    virtual Result<void> openLines(const QString &number, RowSet &lines) = 0;
    // The empty line set of a document not stored yet.
    virtual Result<void> openNewLines(RowSet &lines) = 0;
    // The number a new document starts with; empty when the user types it.
    virtual Result<QString> newNumber() = 0;
    virtual Result<DocumentState> state(const QString &number) = 0;
    // Deletes header and lines at once; refused for an approved document.
    virtual Result<void> remove(const QString &number) = 0;
    // Approval with the store's questions; false when one was cancelled (then nothing is written).
    virtual Result<bool> approve(const QString &number, const Ask &ask) = 0;
    // Reversal (the window has asked); records the operator even on an unapproved document.
    virtual Result<void> reverse(const QString &number) = 0;
    virtual QString deleteQuestion(const QString &number) const = 0;

    // Columns of the day list.
    virtual QString numberField() const { return QStringLiteral("F_Code"); }
    virtual QString idField() const { return QStringLiteral("F_ID"); }
    virtual QString approvedField() const { return QStringLiteral("F_CheckFlag"); }
    // After a delete the list stands on its first document (stock bills) or its last (plans).
    virtual bool showsLastAfterDelete() const { return false; }
};

} // namespace tarvik::bills
