#pragma once

#include "data/database.h"
#include "data/grid/gridcolumn.h"
#include "data/pagedresult.h"
#include "data/sqlstatement.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class QWidget;

namespace tarvik {
class RowSource;
}

namespace tarvik::reports {

class QueryScreen;

// What the user set in a screen's filter controls, by control name (without regard to case):
// text boxes and combo boxes their text, ticked date pickers their date (an unticked picker
// has none), radio groups the index of their choice. The window reads it from its controls,
// `tarvik-admin report` from "--set NAME=VALUE".
class FilterValues {
public:
    void set(const QString &name, const QVariant &value);
    QVariant value(const QString &name) const;
    QString text(const QString &name) const; // trimmed; empty when unset
    bool ticked(const QString &name) const;  // a tick box; false when unset
    QDate date(const QString &name) const;   // invalid when unset (an unticked picker)
    int choice(const QString &name) const;   // 0 when unset
    bool has(const QString &name) const;

private:
    QHash<QString, QVariant> m_values; // lower-case name
};

enum class FilterKind {
    Date,    // a date picker with a tick box, unticked at first (first day of the month / today)
    Text,    // a text box
    List,    // an editable combo box with a code list of t_code
    SubType, // a drop-down list of sub-types ("==全部==" first), refilled by a direction radio group
    Radio,   // a radio group; the value is the index of the choice
    Chooser, // a text box with a button opening a chooser
    Check,   // a tick box; its pieces for the statement "rows" filter the shown rows without a new query
};

enum class ChooserKind { None, Material, Product, Supplier, Customer, MaterialCategory, ProductCategory };

// How a filter's text takes part in a statement. Every value is bound; wildcards typed by
// the user are plain characters.
enum class FilterMatch {
    Prefix,   // LIKE 'text%' without regard to case
    Contains, // LIKE '%text%' without regard to case
    Code,     // an item or partner code's beginning without regard to letter case (the code key)
    Category, // a category path: the category itself and every category below it
};

struct QueryInput;

// One filter control and the pieces it adds to the screen's statements. A piece is empty when
// the control holds nothing (blank text, unticked date, "全部"): then nothing is added.
struct FilterDef {
    using Piece = std::function<SqlStatement(const FilterValues &values, Database &db)>;

    QString name;    // control name ("cbeGoodCode")
    QString caption; // the label before it ("原料编码：")
    FilterKind kind = FilterKind::Text;
    bool dateFrom = true; // Date: the lower bound (else the upper)
    ChooserKind chooser = ChooserKind::None;
    QString listType;        // List: t_code.F_type of the list
    bool listOnEntry = false; // List: refilled on each entry of the box (else once when the screen opens)
    QStringList options;     // Radio: the captions; SubType: the designed items
    QString dependsOn;       // SubType: the direction radio group
    QStringList dependentLists; // SubType: t_code.F_type of the list per choice of that group ("" unchanged)
    bool lineGroup = false;  // its piece goes into the line sub-query (QueryDescription::lineGroup)
    // Radio: the grid column whose title names the chosen option (a grouping key's column).
    // Choosing another option closes the shown result until the next query.
    QString titlesColumn;
    QHash<QString, Piece> pieces; // by statement ("" the screen's own statement)
};

// Filter definitions. `column` is written into the statement as given ("m.F_client").
FilterDef dateFilter(const QString &name, const QString &caption, const QString &column, bool from);
FilterDef textFilter(const QString &name, const QString &caption, const QString &column, FilterMatch match);
FilterDef listFilter(const QString &name, const QString &caption, const QString &column, FilterMatch match,
                     const QString &listType, bool onEntry);
FilterDef chooserFilter(const QString &name, const QString &caption, const QString &column, FilterMatch match,
                        ChooserKind chooser);
// A radio group whose choice i adds pieces[i] (an empty statement adds nothing).
FilterDef radioFilter(const QString &name, const QString &caption, const QStringList &options,
                      const QList<SqlStatement> &pieces);
// A radio group choosing how the statements group their rows (the statements read its choice):
// it adds no piece, titles `column` with the chosen option, and choosing another option empties
// the grid until "查询" is pressed again.
FilterDef groupingFilter(const QString &name, const QString &caption, const QStringList &options, const QString &column);
// "全部" / "已审核" / "未审核" on F_CheckFlag.
FilterDef approvalFilter(const QString &column = QStringLiteral("F_CheckFlag"));
// The sub-type list ("单据类型："): a prefix of `column`; "==全部==" (and nothing chosen) adds nothing.
FilterDef subTypeFilter(const QString &name, const QString &column, const QStringList &designed,
                        const QString &directionRadio, const QStringList &listPerChoice);
// A tick box that keeps only some of the shown rows: `whenTicked` (or, when `ticked` is false,
// while it is not ticked) the condition on the result's columns applies ("显示零库存": rows with
// F_amount <> 0 unless ticked). Changing it filters the rows shown, without running the query again.
FilterDef rowCheckFilter(const QString &name, const QString &caption, bool ticked, const SqlStatement &condition);
// The same control adding another piece to another statement (the progress query's two statements).
FilterDef &alsoIn(FilterDef &filter, const QString &statement, const QString &column, FilterMatch match);

// The statements of a run see the filters through this.
struct QueryInput {
    const struct QueryDescription &description;
    const FilterValues &values;
    Database &db;
    // The pieces of every filter for one statement, in the filters' order (" AND ..."), with
    // the line sub-query of the screen's own statement at its end when any of its boxes is filled.
    SqlStatement pieces(const QString &statement = {}) const;
};

// How a row is drawn.
using RowStyle = std::function<CellStyle(const RowSource &rows, int row)>;
// Red text on the button face when F_amount taken to the nearest whole number (halves to the
// even one) is below zero: -2.5 is red, -0.5 is not.
RowStyle negativeRows(const QString &field = QStringLiteral("F_amount"));
// Rows with an even row number (the second, fourth, ...) on RGB 255, 227, 200.
RowStyle bandedRows();

// A command of the "操作" drop-down and the grid's pop-up menu.
struct QueryAction {
    QString caption;
    std::function<void(QueryScreen &screen)> run;
};

// One query or statistics screen, told as data: the frame (QueryScreen, QueryRunner,
// tarvik-admin report) does the rest. Screens of work-table steps give `steps`; the others
// only `result`.
struct QueryDescription {
    QString className;   // "TfrmGoodDeptCX"
    QString caption;     // window title
    int command = 0;     // the main window's command (also the right that shows it)
    QString gridName;    // layout in cfg_Grid and designed columns
    QString exportName;  // default file name of the export; empty: the screen has no export
    QString exportCaption = QStringLiteral("导出"); // "输出" on the movement queries
    QString templateBase;     // "frGoodDeptCX"
    bool priceSuffix = true;  // the template name gets PriceHidden ("1" without the price right)
    QString memoPrefix;       // the word before "日期：" in memoDate (empty: "统计")
    QString dateCaption = QStringLiteral("日    期：");     // the label before "自" … "至"
    QString dateFromName = QStringLiteral("dtpFromDate"); // the pickers memoDate tells of
    QString dateToName = QStringLiteral("dtpToDate");
    std::optional<int> sortGroup; // title-click sorting: 0 group A, 1 group B; none: no sorting
    RowStyle rowStyle;
    bool setRightOnly = false; // "设置" shown only to operator 000 and holders of the Set right
    int formatMode = 1;        // FormatGridColumns
    int priceMode = 1;
    bool customCaptions = false; // ApplyCustomFieldCaptions
    QStringList checkFields;     // yes/no fields shown as ticks
    // Texts shown (and exported and printed) for the values of a field ("单据类型").
    QHash<QString, QMap<int, QString>> valueTexts;
    QList<FilterDef> filters;
    // The line sub-query: pieces of the `lineGroup` filters go into
    // lineGroupHead + pieces + ")" (" AND F_code IN (SELECT F_code FROM DepotD WHERE 1=1").
    QString lineGroupHead;
    bool lineGroupAlways = false; // also when none of its boxes is filled
    // Work-table steps (statements that write only the connection's own work tables), run in
    // order with progress; each returns the statements of one step.
    std::function<QList<SqlStatement>(const QueryInput &)> steps;
    int stepCount = 0;
    // The statement shown.
    std::function<PagedQuery(const QueryInput &)> result;
    // Double click on a row.
    std::function<void(QueryScreen &, int row)> openRow;
    QList<QueryAction> actions; // an "操作" drop-down when not empty
    // Report variables the screen adds to memoDate and sCurKHname ("memoCaption").
    std::function<QVariant(const QueryScreen &, const QString &name)> variable;
    // A panel beside the grid (a chart), made when the screen is built and told of each result.
    std::function<QWidget *(QueryScreen &)> sidePanel;
    std::function<void(QueryScreen &)> resultShown;

    const FilterDef *filter(const QString &name) const;
};

// The statement of a direct query: `select` (ending in its WHERE conditions) followed by the
// filters' pieces, shown in `order`.
std::function<PagedQuery(const QueryInput &)> directQuery(const QString &select, const QList<OrderTerm> &order,
                                                           const QString &key, const QStringList &sums);

// Every screen of the frame, in the order of the main window's menus; by class name (without
// regard to case) or by the caption.
const QList<const QueryDescription *> &queryScreens();
const QueryDescription *findQueryScreen(const QString &name);

} // namespace tarvik::reports
