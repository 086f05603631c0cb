#pragma once

#include <QObject>

class QLineEdit;
class QPlainTextEdit;
class QTextDocument;
class QWidget;

namespace tarvik {

// Keeps control characters out of every text box of the program, present and future. Installed
// once on the application, it takes each QLineEdit, QPlainTextEdit and QTextEdit as it is first
// polished (editors, search boxes, drop-downs, grid cell editors alike). Whatever reaches a box,
// typed, pasted or dropped, loses its control characters at once (NUL above all, which PostgreSQL
// cannot take and SQLite would keep); a one-line box turns a line break or tab into a space, a
// multi-line box keeps them. They are removed rather than refused: a pasted text is rarely meant
// to carry them, and nothing is lost that a field could show. A removal is told in a message that
// names the field. The boxes of number and date editors have their own validators and are left
// alone. The data layer refuses a NUL that still reaches a statement.
class InputGuard : public QObject {
    Q_OBJECT
public:
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit InputGuard(QObject *parent) : QObject(parent) {}
    void attach(QWidget *box);
    void cleanLine(QLineEdit *edit);
    void cleanDocument(QWidget *box, QTextDocument *document);
    void tell(QWidget *box);
};

// The caption a message gives a box: the label it is the buddy of ("原料名称"), a grid cell's
// column title, or its accessible name; empty when it has none.
QString fieldCaptionOf(QWidget *box);

} // namespace tarvik
