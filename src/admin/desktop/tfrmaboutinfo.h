#pragma once

#include <QDialog>
#include <QLabel>
#include <QUrl>

class QPlainTextEdit;
class QPushButton;

namespace tarvik::admin {

// A label that reads as a link (blue, underlined, the hand cursor over it) and tells its click.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(const QString &text, QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// "关于我们": the product name and version, the vendor's web site and mail links, the contact
// line, the rights notice and a short product note.
class TfrmAboutInfo : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAboutInfo(QWidget *parent = nullptr);

    static void showModal();

    void openWebsite(); // Label7
    void writeMail();   // Label8

    QLabel *Image1 = nullptr;
    QLabel *Label1 = nullptr;
    LinkLabel *Label7 = nullptr;
    LinkLabel *Label8 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label6 = nullptr;
    QPlainTextEdit *Memo2 = nullptr;
    QPushButton *Button1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};

// The address the mail link opens: "mailto:" the vendor with a subject.
QUrl vendorMailUrl();

} // namespace tarvik::admin
