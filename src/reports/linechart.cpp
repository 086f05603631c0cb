/*
 * Wraps one QChart with a date axis and a value axis. The constructor adds one series per Line, in
 * the given order, so series i takes values[i] in setPoints and answers to index i in the getters.
 * setPoints replaces every series' points and resets both axis ranges; the getters read back what
 * the chart holds, turning x from milliseconds back into local dates.
 */
#include "reports/linechart.h"

#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QLegend>
#include <QLineSeries>
#include <QPen>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace tarvik::reports {

namespace {

// A day is drawn at its first moment in local time, as the date axis shows times.
qreal dayX(const QDate &day)
{
    // Milliseconds since the epoch of the local start of the day, the unit the date axis uses.
    return qreal(day.startOfDay().toMSecsSinceEpoch());
}

QDate xDay(qreal x)
{
    // Converts in local time, as dayX does, so a day drawn reads back as the same date.
    return QDateTime::fromMSecsSinceEpoch(qint64(x)).date();
}

} // namespace

DateLineChart::DateLineChart(const QList<Line> &lines, QWidget *parent) : QWidget(parent)
{
    m_chart = new QChart;
    m_chart->legend()->setVisible(true);
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    auto *dates = new QDateTimeAxis;
    // Ticks show dates only, since every point sits at the start of a day.
    dates->setFormat(QStringLiteral("yyyy-MM-dd"));
    auto *values = new QValueAxis;
    values->setLabelFormat(QStringLiteral("%.0f"));
    m_chart->addAxis(dates, Qt::AlignBottom);
    m_chart->addAxis(values, Qt::AlignLeft);
    // Each series is attached to both axes; setPoints and the getters rely on series order
    // matching the order of `lines`.
    for (const Line &l : lines) {
        auto *series = new QLineSeries;
        series->setName(l.title);
        QPen pen(l.color);
        pen.setWidth(2);
        series->setPen(pen);
        series->setPointsVisible(false);
        series->setPointLabelsVisible(l.valueMarks);
        series->setPointLabelsFormat(QStringLiteral("@yPoint"));
        series->setPointLabelsColor(l.color.darker(140));
        series->setPointLabelsClipping(false);
        m_chart->addSeries(series);
        series->attachAxis(dates);
        series->attachAxis(values);
    }
    m_view = new QChartView(m_chart, this);
    m_view->setObjectName(QStringLiteral("chartView"));
    m_view->setRenderHint(QPainter::Antialiasing);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    // Empty points give a fresh chart a range: today one day either side, values 0 to 5.
    setPoints({}, {});
}

void DateLineChart::setTitle(const QString &title)
{
    m_chart->setTitle(title);
}

void DateLineChart::setAxisTitles(const QString &left, const QString &bottom)
{
    // Only one axis per orientation is added, so the first is always the constructor's.
    m_chart->axes(Qt::Vertical).first()->setTitleText(left);
    m_chart->axes(Qt::Horizontal).first()->setTitleText(bottom);
}

void DateLineChart::setPoints(const QList<QDate> &days, const QList<QList<double>> &values)
{
    std::vector<int> order(days.size());
    std::iota(order.begin(), order.end(), 0);
    // Indexes sorted by day, stable so equal days keep input order: days Mar 3, Mar 1, Mar 2 give
    // order 1, 2, 0.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return days[a] < days[b]; });
    const QList<QAbstractSeries *> series = m_chart->series();
    // Both bounds start at 0, so the value axis always includes zero.
    double low = 0, high = 0;
    for (int i = 0; i < series.size(); ++i) {
        QList<QPointF> points;
        for (int k : order) {
            // A missing line or a missing day yields 0, so a short values list draws zeros.
            const double v = values.value(i).value(k);
            points << QPointF(dayX(days[k]), v);
            low = std::min(low, v);
            high = std::max(high, v);
        }
        static_cast<QLineSeries *>(series[i])->replace(points);
    }
    auto *dates = static_cast<QDateTimeAxis *>(m_chart->axes(Qt::Horizontal).first());
    auto *axis = static_cast<QValueAxis *>(m_chart->axes(Qt::Vertical).first());
    // One day or none still gets a span of a few days around it.
    const QDate first = order.empty() ? QDate::currentDate() : days[order.front()];
    const QDate last = order.empty() ? first : days[order.back()];
    // A single day D spans D−1 to D+1; with no days the span is around today.
    dates->setRange(first.addDays(first == last ? -1 : 0).startOfDay(), last.addDays(first == last ? 1 : 0).startOfDay());
    // Ticks follow the number of days, kept within 2 to 6: one day gives 2, ten days give 6.
    dates->setTickCount(std::clamp(int(order.size()), 2, 6));
    // Whole numbers on the axis: a span of at least 5 (nothing drawn: 0 to 5).
    if (high - low < 5)
        high = low + 5;
    // Values 2 and 4 give low 0, high 4, widened to 5; applyNiceNumbers may round the range out
    // further.
    axis->setRange(low, high);
    axis->applyNiceNumbers();
}

QString DateLineChart::title() const
{
    return m_chart->title();
}

QString DateLineChart::leftTitle() const
{
    return m_chart->axes(Qt::Vertical).first()->titleText();
}

QString DateLineChart::bottomTitle() const
{
    return m_chart->axes(Qt::Horizontal).first()->titleText();
}

int DateLineChart::lineCount() const
{
    return int(m_chart->series().size());
}

QString DateLineChart::lineTitle(int line) const
{
    // Each line getter expects 0 ≤ line < lineCount(); at() is not checked here.
    return m_chart->series().at(line)->name();
}

QColor DateLineChart::lineColor(int line) const
{
    return static_cast<QLineSeries *>(m_chart->series().at(line))->pen().color();
}

bool DateLineChart::lineShowsSymbols(int line) const
{
    return static_cast<QLineSeries *>(m_chart->series().at(line))->pointsVisible();
}

bool DateLineChart::lineShowsValues(int line) const
{
    return static_cast<QLineSeries *>(m_chart->series().at(line))->pointLabelsVisible();
}

bool DateLineChart::legendShown() const
{
    return m_chart->legend()->isVisible();
}

QList<QPair<QDate, double>> DateLineChart::points(int line) const
{
    QList<QPair<QDate, double>> out;
    // x goes back through xDay, so the dates come out in the sorted order setPoints drew.
    for (const QPointF &p : static_cast<QLineSeries *>(m_chart->series().at(line))->points())
        out << qMakePair(xDay(p.x()), p.y());
    return out;
}

} // namespace tarvik::reports
