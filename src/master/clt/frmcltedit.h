#pragma once

#include "master/partnerstore.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace tarvik {

class EditorKeys;
class RowSet;

// "客户资料" / "供应商资料": one partner, new or changed. In change mode it
// reads the list's current row and can move through the list's rows.
class TfrmCltEdit : public QDialog {
    Q_OBJECT
public:
    TfrmCltEdit(PartnerKind kind, PartnerEditMode mode, RowSet *list = nullptr, QWidget *parent = nullptr);

    PartnerKind kind() const { return m_kind; }
    PartnerEditMode mode() const { return m_mode; }
    // Opened from the chooser: no "连续新增", no navigator, closes after a save.
    void setFromChooser(bool fromChooser);
    bool fromChooser() const { return m_fromChooser; }
    // Called after each successful save with the saved code (the list or chooser re-runs its statement).
    void setRefresh(std::function<void(const QString &code)> refresh) { m_refresh = std::move(refresh); }

    PartnerRecord record() const;
    void showRecord(const PartnerRecord &record);
    void clearFields();

    QLineEdit *edtcode = nullptr;
    QLineEdit *edtName = nullptr;
    QComboBox *cbbType = nullptr;
    QComboBox *cbbEmpName = nullptr;
    QLineEdit *edtLinkman = nullptr;
    QLineEdit *edtAddress = nullptr;
    QLineEdit *edtPostcode = nullptr;
    QLineEdit *edthandphone = nullptr;
    QLineEdit *edtFax = nullptr;
    QLineEdit *edtphone = nullptr;
    QLineEdit *edtbank = nullptr;
    QLineEdit *edtAccount = nullptr;
    QLineEdit *edtRateCode = nullptr;
    QLineEdit *edthomePage = nullptr;
    QLineEdit *edtEmail = nullptr;
    QLineEdit *edtEnrol = nullptr;
    QPlainTextEdit *Mem = nullptr;
    QCheckBox *cbUseFlag = nullptr;
    QCheckBox *cbContinue = nullptr; // 连续新增
    QWidget *navigator = nullptr;
    QToolButton *sbFirst = nullptr;
    QToolButton *sbPrior = nullptr;
    QToolButton *sbNext = nullptr;
    QToolButton *sbLast = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

public slots:
    // "确定": true when the partner was stored.
    bool save();
    void moveFirst();
    void movePrior();
    void moveNext();
    void moveLast();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateModeWidgets();
    void loadCurrent();
    void moveTo(int row);

    PartnerKind m_kind;
    PartnerEditMode m_mode;
    RowSet *m_list;
    bool m_fromChooser = false;
    qint64 m_id = 0;
    std::function<void(const QString &)> m_refresh;
    EditorKeys *m_keys = nullptr;
};

} // namespace tarvik
