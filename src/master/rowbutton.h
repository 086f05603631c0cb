#pragma once

#include <QPushButton>

#include <functional>

namespace tarvik {

class DataGrid;

// The choosers' small "选择(F2)" button, drawn over the grid's focused row at two thirds of the
// grid's width. It shows only while a row is current and on screen and `wanted` (when given) agrees;
// F2 is to press it only while it is shown. It follows the rows, the scrolling and the grid's size.
class RowButton : public QPushButton {
    Q_OBJECT
public:
    RowButton(const QString &text, DataGrid *grid);
    void setWanted(std::function<bool()> wanted) { m_wanted = std::move(wanted); }
    bool shown() const;
    // Puts the button over the current row, or hides it.
    void place();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DataGrid *m_grid;
    std::function<bool()> m_wanted;
};

} // namespace tarvik
