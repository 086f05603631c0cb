#pragma once

#include "data/sqlstatement.h"

#include <QWidget>

#include <array>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class QToolBar;
class QToolButton;
class QTreeWidget;

namespace tarvik {

class DataGrid;
class ListNavigator;
class ListWindowKeys;
class RowSet;

// "原材料管理": the raw material list with its category tree and search bar.
class TFrmGoodGl : public QWidget {
    Q_OBJECT
public:
    explicit TFrmGoodGl(QWidget *parent = nullptr);
    ~TFrmGoodGl() override;

    // Runs the search of the bar and the selected category (nothing without a selected node).
    bool search();
    // Re-runs the last search and moves to `code` when given.
    void refresh(const QString &code = {});

    void newGood();
    void editGood();
    void deleteGood();
    void changeType();
    void moveFirst();
    void movePrior();
    void moveNext();
    void moveLast();
    void print();
    void design();
    void exportList();

    QString templateName() const;
    void updateButtons();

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
    QPushButton *sbFind = nullptr;
    QCheckBox *cbStopped = nullptr;
    QToolButton *sbTree = nullptr;
    QTreeWidget *tvTree = nullptr;
    DataGrid *grid = nullptr;
    RowSet *rows = nullptr;
    QMenu *popup = nullptr;
    QAction *nChangeType = nullptr;
    QStatusBar *statusBar = nullptr;
    std::array<QLabel *, 4> panels{};

private:
    void openEditor(bool isNew);

    ListNavigator *m_nav = nullptr;
    ListWindowKeys *m_keys = nullptr;
    bool m_searched = false;
};

} // namespace tarvik
