#pragma once

#include <QDateEdit>
#include <QStringList>

namespace tarvik {

// The date field of every screen: "yyyy-MM-dd", a calendar to drop down, 1900-01-01 to
// 3001-12-31.
//
// Digits are typed the way people write dates. With the whole date (or the year) selected,
// "2026-03-15", "2026/3/15" and "20260315" replace the date; "3-15" keeps the year. With
// the month or the day selected, the digits replace that part and what follows it. The
// field checks each part as it is completed and the date as a whole when the typing ends
// (the last digit of the day, Enter, Tab, leaving the field, any other key): an impossible
// date ("2026-02-30", month 13) is refused with a message and the field keeps its date.
// Backspace takes back the last typed character; Esc drops what was typed. Arrow keys,
// Page Up/Down and the calendar work as in any date field.
class DateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget *parent = nullptr);
    explicit DateEdit(const QDate &date, QWidget *parent = nullptr);

    // True while digits are being typed and not yet taken as the date.
    bool isTyping() const { return m_typing; }
    // Ends the typing: takes what was typed as the date, or refuses it with a message
    // (the field keeps its date). True when there was nothing to refuse.
    bool finishTyping();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    QValidator::State validate(QString &input, int &pos) const override;

private:
    enum Part { Year = 0, Month = 1, Day = 2 };

    Part partUnderCursor() const;
    void startTyping(Part from);
    void typeDigit(QChar digit);
    void typeSeparator();
    void completePart(); // the part being typed is whole: checked, then the typing goes on or ends
    void backspace();
    void cancelTyping();
    bool partDone(int part) const;
    bool partCompletes(int part) const;
    bool checkPart(int part);
    int valueOf(int part) const; // typed, or the date's own
    QString typedText() const;
    void showTyped();
    void showDate(const QDate &date, Part select);
    void finishQuietly(); // a date that cannot be taken is dropped without a message
    bool refuse(const QString &message);

    bool m_typing = false;
    bool m_finishing = false;
    bool m_quiet = false;
    QDate m_before;                 // the date when the typing began
    Part m_from = Year;             // the first part being typed
    Part m_part = Year;             // the part being typed now
    QStringList m_parts{{}, {}, {}}; // typed digits of year, month, day
    bool m_done[3] = {false, false, false};
};

} // namespace tarvik
