// The day, ten-day and month analyses: the signed quantity and money of a pair of bill kinds
// (receipts +, issues -) totalled per day, ten-day period or month, shown in the grid and drawn
// as two lines beside it.
//
// One grouped statement writes the final rows of the connection's own tempNLfx: the lines are
// totalled per business date first (a few hundred rows a year), and only those day totals are
// put into their periods. A period's first day comes from a CASE over bound first and last days
// of the periods the bills' dates fall in (read just before), not from date functions, which the
// two engines do not share.
#include "reports/screendescriptions.h"

#include "data/pagedresult.h"
#include "reports/linechart.h"
#include "reports/periods.h"
#include "reports/queryscreen.h"

#include <QSqlQuery>

#include <algorithm>

namespace tarvik::reports {

namespace {

const QString kPeriodRadio = QStringLiteral("RadioGroup1");

struct Analysis {
    const char *className;
    const char *caption;
    int command;
    const char *gridName;
    const char *templateBase;
    const char *dateCaption;
    int kind; // receipts; issues are -kind
    const char *chartTitle;
    const char *leftTitle;
};

// The dates of the bills of the pair of kinds within the ticked dates: their periods are those
// the CASE knows.
SqlStatement billDays(const QueryInput &in, int kind)
{
    SqlStatement s{QStringLiteral("SELECT DISTINCT F_MakeDate FROM DepotM WHERE (+F_flag = ? OR +F_flag = ?)"), {kind, -kind}};
    if (const QDate from = in.values.date(QStringLiteral("dtpFromDate")); from.isValid())
        s.add(QStringLiteral(" AND F_MakeDate >= ?"), {from});
    if (const QDate to = in.values.date(QStringLiteral("dtpToDate")); to.isValid())
        s.add(QStringLiteral(" AND F_MakeDate <= ?"), {to});
    return s;
}

QList<SqlStatement> analysisSteps(const QueryInput &in, int kind)
{
    const SqlStatement clear{QStringLiteral("DELETE FROM tempNLfx")};
    const Period period = Period(std::clamp(in.values.choice(kPeriodRadio), 0, 2));
    // Per business date: the lines' quantity and money signed by their bill (receipts +, issues -).
    SqlStatement perDay{QStringLiteral("SELECT m.F_MakeDate AS F_day, SUM(d.F_amount * m.F_OperFlag) AS F_amount, "
                                       "SUM(d.F_totalPrice * m.F_OperFlag) AS F_totalprice "
                                       "FROM DepotM m JOIN DepotD d ON d.F_code = m.F_code "
                                       "WHERE (+m.F_flag = ? OR +m.F_flag = ?)"),
                        {kind, -kind}};
    perDay.add(in.pieces());
    perDay.add(QStringLiteral(" GROUP BY m.F_MakeDate"));

    SqlStatement fill{QStringLiteral("INSERT INTO tempNLfx (F_MakeDate, F_tempDate, F_amount, F_totalprice, F_flag) ")};
    if (period == Period::Day) {
        fill.add(QStringLiteral("SELECT x.F_day, x.F_day, x.F_amount, x.F_totalprice, 1 FROM ("));
        fill.add(perDay);
        fill.add(QStringLiteral(") x"));
        return {clear, fill};
    }
    const SqlStatement days = billDays(in, kind);
    QList<QDate> dates;
    auto read = in.db.exec(days.sql, days.params);
    if (!read)
        return {clear, days}; // the run ends on the same failure, keeping the previous result
    while (read->next())
        dates << toDate(read->value(0));
    // A day of none of the periods read (a bill saved on a new day since, or one without a business
    // date) gives a row without a day, which the result leaves out. Leaving it out here would be
    // pushed down into the lines and test every line against every period (five times the time
    // on a million lines).
    fill.add(QStringLiteral("SELECT p.F_period, p.F_period, SUM(p.F_amount), SUM(p.F_totalprice), 1 FROM (SELECT "));
    fill.add(periodExpression(QStringLiteral("x.F_day"), period, dates));
    fill.add(QStringLiteral(" AS F_period, x.F_amount, x.F_totalprice FROM ("));
    fill.add(perDay);
    fill.add(QStringLiteral(") x) p GROUP BY p.F_period"));
    return {clear, fill};
}

// The chart's two lines follow the rows of the result, in the order of their days.
void drawResult(QueryScreen &screen)
{
    auto *chart = qobject_cast<DateLineChart *>(screen.sidePanel);
    if (!chart)
        return;
    QList<QDate> days;
    QList<QList<double>> values(2);
    PagedResult *rows = screen.result();
    if (rows->isOpen()) {
        const int day = rows->fieldIndex(QStringLiteral("F_tempDate"));
        const int amount = rows->fieldIndex(QStringLiteral("F_amount"));
        const int money = rows->fieldIndex(QStringLiteral("F_totalprice"));
        for (auto c = rows->cursor(); c->next();) {
            days << toDate(c->value(day));
            values[0] << c->value(amount).toDouble();
            values[1] << c->value(money).toDouble();
        }
    }
    chart->setPoints(days, values);
}

QueryDescription analysis(const Analysis &a, QList<FilterDef> filters)
{
    QueryDescription d;
    d.className = QString::fromLatin1(a.className);
    d.caption = QString::fromUtf8(a.caption);
    d.command = a.command;
    d.gridName = QString::fromLatin1(a.gridName);
    d.templateBase = QString::fromLatin1(a.templateBase);
    d.priceSuffix = false;
    d.dateCaption = QString::fromUtf8(a.dateCaption);
    d.sortGroup = 1;
    d.formatMode = 1;
    d.priceMode = 0;
    const int kind = a.kind;
    filters.prepend(dateFilter(QStringLiteral("dtpToDate"), QStringLiteral("至"), QStringLiteral("m.F_MakeDate"), false));
    filters.prepend(dateFilter(QStringLiteral("dtpFromDate"), QStringLiteral("自"), QStringLiteral("m.F_MakeDate"), true));
    filters << radioFilter(QStringLiteral("RadioGroup2"), QStringLiteral("出入方向"),
                           {QStringLiteral("全部"), QStringLiteral("入库"), QStringLiteral("出库")},
                           {SqlStatement{}, SqlStatement{QStringLiteral(" AND +m.F_Flag = ?"), {kind}},
                            SqlStatement{QStringLiteral(" AND +m.F_Flag = ?"), {-kind}}})
            << radioFilter(kPeriodRadio, QStringLiteral("统计方式"),
                           {QStringLiteral("日"), QStringLiteral("旬"), QStringLiteral("月")}, {});
    d.filters = filters;
    d.stepCount = 2;
    d.steps = [kind](const QueryInput &in) { return analysisSteps(in, kind); };
    d.result = [](const QueryInput &) {
        PagedQuery q;
        q.statement.add(QStringLiteral("SELECT * FROM tempNLfx WHERE F_tempDate IS NOT NULL"));
        q.order = {{QStringLiteral("F_tempDate"), false, OrderTerm::As::Value}};
        q.key = QStringLiteral("F_tempDate");
        q.sums = {QStringLiteral("F_amount"), QStringLiteral("F_totalprice")};
        return q;
    };
    const QString chartTitle = QString::fromUtf8(a.chartTitle), leftTitle = QString::fromUtf8(a.leftTitle);
    d.sidePanel = [chartTitle](QueryScreen &screen) -> QWidget * {
        auto *chart = new DateLineChart({{QStringLiteral("生产数量"), Qt::red, true},
                                         {QStringLiteral("生产金额"), Qt::yellow, false}},
                                        &screen);
        chart->setObjectName(QStringLiteral("DBChart1"));
        chart->setTitle(chartTitle);
        return chart;
    };
    d.resultShown = [leftTitle](QueryScreen &screen) {
        if (auto *chart = qobject_cast<DateLineChart *>(screen.sidePanel))
            chart->setAxisTitles(leftTitle, QStringLiteral("日    期"));
        drawResult(screen);
    };
    return d;
}

FilterDef text(const char *name, const char *caption, const char *column, FilterMatch match)
{
    return textFilter(QString::fromLatin1(name), QString::fromUtf8(caption), QString::fromLatin1(column), match);
}
FilterDef chooser(const char *name, const char *caption, const char *column, FilterMatch match, ChooserKind kind)
{
    return chooserFilter(QString::fromLatin1(name), QString::fromUtf8(caption), QString::fromLatin1(column), match, kind);
}
FilterDef empName()
{
    return listFilter(QStringLiteral("cbbempName"), QStringLiteral("经 手 人："), QStringLiteral("m.F_empName"),
                      FilterMatch::Prefix, QStringLiteral("empname"), true);
}

} // namespace

const QueryDescription &shengChanNLfx()
{
    static const QueryDescription described = analysis(
        {"TfrmShengChanNLfx", "日旬月产成品生产能力分析", 410, "shengchanNLfx", "frShengChanNLfx", "生产日期：", 3,
         "产成品生产数量及金额对照柱状图", "货品数量及金额"},
        {text("edtOldcode", "原始单号：", "m.F_OLDcode", FilterMatch::Contains),
         text("edtSCcode", "生产单号：", "m.F_SCcode", FilterMatch::Contains), empName(),
         chooser("cbeCode", "货    号：", "d.F_goodCode", FilterMatch::Code, ChooserKind::Product),
         text("edtName", "品    名：", "d.F_goodName", FilterMatch::Contains),
         chooser("cbeType", "类    型：", "d.F_type", FilterMatch::Category, ChooserKind::ProductCategory)});
    return described;
}

const QueryDescription &goodLiuTongLLfx()
{
    static const QueryDescription described = analysis(
        {"TfrmGoodLiuTongLLfx", "日旬月原材料流通分析", 409, "GoodLiuTongLLfx", "frGoodLiuTongLLfx", "发生日期：", 1,
         "原材料数量及金额对照柱状图", "材料数量及金额"},
        {text("edtOldcode", "原始单号：", "m.F_OLDcode", FilterMatch::Contains), empName(),
         chooser("cbeGoodCode", "原料编码：", "d.F_goodCode", FilterMatch::Code, ChooserKind::Material),
         text("edtGoodName", "原料名称：", "d.F_goodName", FilterMatch::Contains),
         chooser("cbeType", "类    型：", "d.F_type", FilterMatch::Category, ChooserKind::MaterialCategory)});
    return described;
}

} // namespace tarvik::reports
