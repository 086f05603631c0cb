#pragma once

#include "master/chooserframe.h"
#include "master/choosertarget.h"
#include "master/partnerstore.h"

class QLineEdit;
class QPushButton;

namespace tarvik {

class PartnerSideList;

// "供应商资料选择" / "客户资料选择": a bill, plan or query field gets the name of
// an active partner of one kind.
class TDlgCltXz : public ChooserFrame {
    Q_OBJECT
public:
    TDlgCltXz(PartnerKind kind, const QString &current, QWidget *parent = nullptr);

    // Runs the chooser modally: the chosen partner's name, or `current` when
    // cancelled or when the list is empty.
    static QString choose(PartnerKind kind, const QString &current);

    PartnerKind kind() const { return m_kind; }
    QString chosenName() const { return m_name; }
    // "新增单位": the editor in new mode for the chooser's kind; the list is searched again after each save.
    void newPartner();

    QLineEdit *edtCode = nullptr;
    QLineEdit *edtName = nullptr;
    QLineEdit *edtphone = nullptr;
    PartnerSideList *sideList = nullptr;
    QPushButton *btnNewPartner = nullptr;

protected:
    SqlStatement searchStatement() const override;
    QString counterText(int count) const override;
    QVariantMap lineFor(int row) const override;
    double priceFor(int row) const override;

private:
    // Choosing closes the dialog with the row's name, by every way the frame offers
    // (double click, "确定", "选择(F2)", F2).
    class NameTarget : public ChooserTarget {
    public:
        explicit NameTarget(TDlgCltXz &dialog) : m_dialog(dialog) {}
        QStringList itemCodes() const override { return {}; }
        QString ownerColumn() const override { return {}; }
        QString ownerValue() const override { return {}; }
        int priceKind() const override { return 0; }
        QString excludedBill() const override { return {}; }
        bool appendLine(const QVariantMap &) override { return false; }
        bool fillsHeader() const override { return true; }
        bool fillHeader(const QVariantMap &item) override;

    private:
        TDlgCltXz &m_dialog;
    };

    PartnerKind m_kind;
    QString m_name;
    NameTarget m_target;
};

} // namespace tarvik
