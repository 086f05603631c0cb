#pragma once

#include "admin/formkeys.h"
#include <QUrl>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace tarvik::admin {

// The company's e-mail check: only ASCII letters, digits, "-", ".", "_" and "@"; an "@" and no
// ".." anywhere; something before the first "@" and more than three characters after it, whose
// first "." stands at a position (from 1) below their length minus 2, so at least three
// characters follow it.
bool IsValidEmail(const QString &text);
// The address a double click on the home page opens: as typed when it names its scheme
// ("http://", "https://", ...), otherwise with "http://" in front. Empty text: no address.
QUrl HomePageUrl(const QString &text);

// "公司信息": the company's particulars in the one SysInfo row.
class TFrmUserInfo : public AdminDialog {
    Q_OBJECT
public:
    explicit TFrmUserInfo(QWidget *parent = nullptr);

    QTabWidget *PageControl1;
    QLineEdit *edtCode;      // 公司名称
    QLineEdit *edtName;      // 联系地址
    QLineEdit *edtManager;   // 负 责 人
    QLineEdit *edtPhone;     // 联系电话
    QLineEdit *edtMovePhone; // 手    机
    QLineEdit *edtHomepage;  // 主    页
    QLineEdit *edtEmail;     // 电子邮箱
    QLineEdit *edtEnroler;   // 注册法人
    QPlainTextEdit *Mem;     // 公司简介
    QPushButton *BitBtn1;    // 重填
    QPushButton *BitBtn3;    // 修改
    QPushButton *BitBtn2;    // 保存
    QPushButton *BitBtn4;    // 关闭

    void loadFields();  // on show and "修改"
    void clearFields(); // "重填"
    void saveFields();  // "保存"
    void openHomepage();
    void openEmail();

    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace tarvik::admin
