#pragma once

#include "admin/formkeys.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvik::admin {

// "更改密码": the logged-in operator changes the password. "确定(&O)" closes the dialog
// whatever its check said.
class TfrmModPass : public AdminDialog {
    Q_OBJECT
public:
    explicit TfrmModPass(QWidget *parent = nullptr);

    QLabel *Label1;
    QLineEdit *edtOldPass;
    QLineEdit *edtNewPass;
    QLineEdit *edtAdjustPass;
    QPushButton *BitBtn1; // 确定(&O)
    QPushButton *BitBtn2; // 取消(&C)

    void BitBtn1Click();

};

} // namespace tarvik::admin
