#pragma once

#include "data/rowset.h"
#include "production/requirementsquery.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QMenu;
class QToolBar;
class QToolButton;

namespace tarvik {
class DataGrid;
class ListNavigator;
class ListWindowKeys;
} // namespace tarvik

namespace tarvik::bills {
class BillEditor;
}

namespace tarvik::production {

// What the two requirement windows share: the tool bar, an upper and a lower list, the query
// through RequirementsQuery and "补料". A query that fails is told and leaves what was shown.
class RequirementWindow : public QWidget {
    Q_OBJECT
public:
    // "查询": false when it failed (the lists keep the previous result).
    virtual bool query() = 0;
    // "补料": a raw material receipt started with the shortages, the plan number and the handler;
    // the receipt editor (nullptr when nothing was started).
    bills::BillEditor *supplement();
    void exportList();

    RowSet upper;
    RowSet lower;
    DataGrid *upperGrid = nullptr;
    DataGrid *lowerGrid = nullptr;
    QLabel *lblCount = nullptr;
    QToolButton *tbQuery = nullptr, *tbSupplement = nullptr, *tbFirst = nullptr, *tbPrior = nullptr, *tbNext = nullptr,
                *tbLast = nullptr, *tbPrint = nullptr, *tbSet = nullptr, *tbExport = nullptr, *tbExit = nullptr;

protected:
    RequirementWindow(const QString &objectName, const QString &title, QWidget *parent);
    // Lays the window out around the filter bar of the concrete window.
    void build(QLayout *filters);
    void queried(int count);
    // The material-side rows "补料" takes and the plan number it writes.
    virtual const RowSet &materialRows() const = 0;
    virtual QString planNumber() const = 0;
    virtual void printReport(int item, bool design) = 0;

    RequirementsQuery m_query;
    ListNavigator *m_nav = nullptr;
    ListWindowKeys *m_keys = nullptr;

private:
    QMenu *menuFor(bool design);
};

// "物料需求查询统计": the short materials, with the executing launches that need each below.
class TfrmGoodXuQiuList : public RequirementWindow {
    Q_OBJECT
public:
    explicit TfrmGoodXuQiuList(QWidget *parent = nullptr);
    bool query() override;

    QLineEdit *cbeGoodCode = nullptr;
    QLineEdit *edtGoodName = nullptr;
    QLineEdit *cbeType = nullptr;

protected:
    const RowSet &materialRows() const override { return upper; }
    QString planNumber() const override;
    void printReport(int item, bool design) override;

private:
    void showLaunches();
};

// "货品物料需求查询统计": the executing launches, with the short materials of each one's product below.
class TfrmProductXuQiuList : public RequirementWindow {
    Q_OBJECT
public:
    explicit TfrmProductXuQiuList(QWidget *parent = nullptr);
    bool query() override;

    QLineEdit *cbeCode = nullptr;
    QLineEdit *edtName = nullptr;
    QLineEdit *cbeType = nullptr;
    QLineEdit *edtSpec = nullptr;
    QLineEdit *edtSCcode = nullptr;

protected:
    const RowSet &materialRows() const override { return lower; }
    QString planNumber() const override;
    void printReport(int item, bool design) override;

private:
    void showMaterials();
};

} // namespace tarvik::production
