#pragma once

#include <QColor>
#include <QDate>
#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>

class QChart;
class QChartView;

namespace tarvik::reports {

// Lines of values over days, drawn with Qt Charts: a title, a date axis at the bottom and a value
// axis on the left with their titles, and a legend of the lines. The rest of the program sees
// only this class (and no header of Qt Charts).
class DateLineChart : public QWidget {
    Q_OBJECT
public:
    struct Line {
        QString title;           // the legend's text
        QColor color;
        bool valueMarks = false; // each point's value written beside it
    };

    explicit DateLineChart(const QList<Line> &lines, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setAxisTitles(const QString &left, const QString &bottom);
    // The points of every line: values[i][k] is line i's value on days[k]; drawn in the order of
    // the days, whatever order they come in. Empty: no points.
    void setPoints(const QList<QDate> &days, const QList<QList<double>> &values);

    // What is drawn.
    QString title() const;
    QString leftTitle() const;
    QString bottomTitle() const;
    int lineCount() const;
    QString lineTitle(int line) const;
    QColor lineColor(int line) const;
    bool lineShowsSymbols(int line) const;
    bool lineShowsValues(int line) const;
    bool legendShown() const;
    // A line's points: x the day, y the value.
    QList<QPair<QDate, double>> points(int line) const;

private:
    QChart *m_chart = nullptr;
    QChartView *m_view = nullptr;
};

} // namespace tarvik::reports
