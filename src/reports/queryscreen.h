#pragma once

#include "reports/querydescription.h"

#include <QHash>
#include <QWidget>

#include <array>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QMenu;
class QProgressBar;
class QStatusBar;
class QToolBar;
class QToolButton;

namespace tarvik {
class DataGrid;
class ListNavigator;
class ListWindowKeys;
class PagedResult;
} // namespace tarvik

namespace tarvik::reports {

// The one window of every query and statistics screen, built from its description: the tool
// bar ("查询", an "操作" drop-down when the screen has actions, "首项" … "末项", "打印", "设置",
// "输出"/"导出" when it exports, "退出"), the filter group, the grid with its footer over a paged
// result, a panel beside the grid when the screen has one, and the status bar (the row count
// "记录数/", the maker "Tarvik软件"), with the progress bar of work-table steps. Keys: Ctrl+Q
// "查询", Esc "退出", Page Up/Down "前项"/"后项", Home/End "首项"/"末项", Enter the next control.
// Navigation, printing, design and export wait for the first query.
class QueryScreen : public QWidget {
    Q_OBJECT
public:
    explicit QueryScreen(const QueryDescription &description, QWidget *parent = nullptr);
    ~QueryScreen() override;

    const QueryDescription &description() const { return m_d; }

    // "查询": the query of the filters as they stand; false when it failed (the previous result stays).
    bool runQuery();
    bool hasQueried() const { return m_queried; }

    // The filters as set in the controls.
    FilterValues filterValues() const;
    QWidget *control(const QString &name) const; // the filter control of that name
    // Sets a text, list or chooser box; ticks a date picker at a date (an invalid date unticks it);
    // chooses an option of a radio group (another grouping empties the grid as a click does).
    void setFilterText(const QString &name, const QString &text);
    void setFilterDate(const QString &name, const QDate &date);
    void setFilterChoice(const QString &name, int choice);

    PagedResult *result() const { return m_result; }
    DataGrid *grid() const { return m_grid; }
    QString templateName() const;
    QVariant reportVariable(const QString &name) const;
    // The row's value of a field.
    QVariant rowValue(int row, const QString &field) const;

    void print();
    void design();
    void exportList();
    // A changed tick box of the shown rows: the rows filtered again, the query not run again.
    void applyRowFilter();

    QToolBar *ToolBar1 = nullptr;
    QToolButton *tbQuery = nullptr;
    QToolButton *tbOperate = nullptr; // null without actions
    QToolButton *tbFirst = nullptr;
    QToolButton *tbPrior = nullptr;
    QToolButton *tbNext = nullptr;
    QToolButton *tbLast = nullptr;
    QToolButton *tbPrint = nullptr;
    QToolButton *tbSet = nullptr;
    QToolButton *tbExport = nullptr; // null on a screen without export
    QToolButton *tbExit = nullptr;
    QMenu *popup = nullptr; // the grid's pop-up menu (also the "操作" drop-down)
    QGroupBox *filterBox = nullptr;
    QWidget *sidePanel = nullptr;
    QProgressBar *progress = nullptr;
    QStatusBar *StatusBar = nullptr;
    std::array<QLabel *, 4> panels{};

signals:
    void queried(); // after each query that succeeded

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildFilters();
    QWidget *makeControl(const FilterDef &f);
    void refillList(const FilterDef &f);
    void chooseFor(const FilterDef &f);
    void setResultButtons(bool enabled);
    void groupingChosen();  // another option of a grouping radio group
    void titleChosenKeys(); // the columns named by grouping radio groups get the chosen option
    void showCount();

    const QueryDescription &m_d;
    PagedResult *m_result = nullptr;
    DataGrid *m_grid = nullptr;
    ListNavigator *m_nav = nullptr;
    ListWindowKeys *m_keys = nullptr;
    QHash<QString, QWidget *> m_controls;       // lower-case name -> control (radio: its group box)
    QHash<QString, QButtonGroup *> m_radios;    // lower-case name -> buttons
    QHash<QWidget *, const FilterDef *> m_refillOnEntry;
    bool m_queried = false;
};

} // namespace tarvik::reports
