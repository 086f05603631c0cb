#pragma once

#include <QDoubleSpinBox>

namespace tarvik {

// A number box for quantities and money, without spin buttons. It holds its value to `places`
// decimals (4 for money, 6 for quantities: what is stored) and shows it by a number picture
// (",0.00##", "￥,0.00##;-￥,0.00##", see displayformat.h) while it does not have the focus. With
// the focus it shows the value held in full, so that a value is never cut to the places shown:
// opening a record and confirming it unchanged writes back what was stored. valueChanged() means
// a change: Enter on a box whose text gives the value held signals nothing.
// What may be typed is a finite number within the stored range (valuerules.h): anything else is
// refused when the box is left or Enter is pressed, with a message naming the box by its label, and
// the box goes back to the value it held before. A value set by the program (a total) is not cut to the range: the
// editor's save refuses it through firstRefusal().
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

    // The name messages give the box: set, or the text of the label whose buddy it is.
    void setCaption(const QString &caption) { m_caption = caption; }
    QString caption() const;

    // The first of the boxes whose value cannot be stored, with the message naming it.
    static NumberBox *firstRefusal(const QList<NumberBox *> &boxes, QString *message);

    QString textFromValue(double value) const override;
    double valueFromText(const QString &text) const override;
    QValidator::State validate(QString &input, int &pos) const override;

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void redraw();
    // The message for a complete number typed beyond the stored range (empty when there is none).
    QString typedRefusal() const;
    void restore();

    QString m_picture;
    QString m_caption;
    double m_valueAtFocusIn = 0;
    bool m_editing = false;
};

} // namespace tarvik
