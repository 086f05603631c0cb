#pragma once

#include <QDoubleSpinBox>

namespace tarvik {

// A number box for quantities and money, without spin buttons. It holds its value to `places`
// decimals (4 for money, 6 for quantities: what is stored) and shows it by a number picture
// (",0.00##", "￥,0.00##;-￥,0.00##", see displayformat.h) while it does not have the focus. With
// the focus it shows the value held in full, so that a value is never cut to the places shown:
// opening a record and confirming it unchanged writes back what was stored. valueChanged() means
// a change: Enter on a box whose text gives the value held signals nothing.
class NumberBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    // What the boxes hold: money to 4 places, quantities to 6 (as stored).
    static constexpr int kMoneyPlaces = 4;
    static constexpr int kQuantityPlaces = 6;

    explicit NumberBox(QWidget *parent = nullptr, int places = 2, const QString &picture = QString());

    // ",0." followed by `minDecimals` "0" and as many "#" as make `maxDecimals` places.
    static QString picture(int minDecimals, int maxDecimals);

    void setPlaces(int places);
    void setDisplayFormat(const QString &picture);
    QString displayFormat() const { return m_picture; }

    QString textFromValue(double value) const override;
    double valueFromText(const QString &text) const override;
    QValidator::State validate(QString &input, int &pos) const override;

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void redraw();

    QString m_picture;
    bool m_editing = false;
};

} // namespace tarvik
