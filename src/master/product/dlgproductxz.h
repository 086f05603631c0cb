#pragma once

#include "master/chooserframe.h"

class QLineEdit;

namespace tarvik {

// The append targets of the product chooser (the callers' numbering). Line
// targets take LastProductPrice of kind priceKind() outside excludedBill(); a
// target whose priceKind() is 0 (the production plan) takes the product's own
// price. The requisition and return targets fill their header instead
// (fillsHeader()); the item they get carries the looked-up price as "price".
enum ProductChooserTarget {
    ProductTargetReceipt = 1,      // finished goods receipt, kind 3
    ProductTargetIssue = 2,        // finished goods issue, kind 3
    ProductTargetSalesReturn = 31, // sales return, kind 3
    ProductTargetSale = 32,        // sale, kind 3
    ProductTargetPlan = 12,        // production plan: the product's own price
    ProductTargetRequisition = 22, // production requisition header, kind 3
    ProductTargetReturn = 23,      // production return header, kind 3
};
// The price kind of a target: 3, or 0 for the plan.
int productTargetPriceKind(int target);

// "产成品选择": one product code for a filter box (pick mode), or products
// appended to a bill or plan, or the product of a requisition header.
class TDLGproductXZ : public ChooserFrame {
    Q_OBJECT
public:
    explicit TDLGproductXZ(QWidget *parent = nullptr);

    void preparePick(const QString &startValue);
    void prepareAppend(ChooserTarget *target);

    // Pick mode, run modally: the chosen code, or `startValue` when cancelled or the list is empty.
    static QString pick(const QString &startValue = {});
    // Append mode, run modally.
    static void appendTo(ChooserTarget &target);

    QLineEdit *edtCode = nullptr;
    QLineEdit *edtName = nullptr;
    QLineEdit *edtSpec = nullptr;

protected:
    SqlStatement searchStatement() const override;
    QVariantMap lineFor(int row) const override;
    double priceFor(int row) const override;
    QVariantMap itemFor(int row) const override;
};

} // namespace tarvik
