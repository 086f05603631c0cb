#pragma once

#include "master/partnerstore.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QStatusBar;
class QTableWidget;
class QToolBar;
class QToolButton;

namespace tarvik {

class DataGrid;
class ListNavigator;
class ListWindowKeys;
class RowSet;

// The left list of the partner windows: "全部" and the salesmen or partner types.
class PartnerSideList : public QWidget {
    Q_OBJECT
public:
    explicit PartnerSideList(QWidget *parent = nullptr);

    // Clears and refills the list for the kind and the chosen list type, selects "全部".
    void fill(PartnerKind kind);
    PartnerListFilter filter() const;
    PartnerListType listType() const;

    QTableWidget *vleList = nullptr;
    QComboBox *cbbListType = nullptr;

signals:
    void chosen(); // a row was clicked (also after a refill)

private:
    PartnerKind m_kind = PartnerKind::Customer;
};

// "客户资料管理" / "供应商资料管理": one window for both kinds; opening it for the
// other kind switches the open window.
class TfrmCltMan : public QWidget {
    Q_OBJECT
public:
    explicit TfrmCltMan(QWidget *parent = nullptr);
    ~TfrmCltMan() override;

    // The commands "客户档案管理" and "供应厂商管理": the window set to the kind and searched.
    static TfrmCltMan *open(PartnerKind kind);

    PartnerKind kind() const { return m_kind; }
    void setKind(PartnerKind kind);
    QString layoutName() const;
    RowSet *partners() const { return m_partners; }

    QToolBar *ToolBar1 = nullptr;
    QToolButton *tbNew = nullptr;
    QToolButton *tbEdit = nullptr;
    QToolButton *tbDel = nullptr;
    QToolButton *tbFirst = nullptr;
    QToolButton *tbPrior = nullptr;
    QToolButton *tbNext = nullptr;
    QToolButton *tbLast = nullptr;
    QToolButton *tbPrint = nullptr;
    QToolButton *tbSet = nullptr;
    QToolButton *tbExport = nullptr;
    QToolButton *tbExit = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QToolButton *sbFind = nullptr;
    QCheckBox *cbStopped = nullptr; // 包含已停用
    PartnerSideList *sideList = nullptr;
    DataGrid *grid = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *lblCount = nullptr;
    QMenu *popup = nullptr;

public slots:
    void search();
    void newPartner();
    void editPartner();
    void deletePartner();
    void printList();
    void designList();

private:
    void buildDesignedColumns();
    void updateButtons();
    void refreshTo(const QString &code);

    PartnerKind m_kind = PartnerKind::Customer;
    bool m_kindSet = false;
    RowSet *m_partners;
    ListNavigator *m_nav = nullptr;
    ListWindowKeys *m_keys = nullptr;
};

} // namespace tarvik
