#pragma once

#include "admin/formkeys.h"

#include <array>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace tarvik::admin {

// "软件当前设置": decimals, automatic item codes, bar-code input, the captions and visibility
// of the eleven custom columns and the rows per printed page. "确定" saves them and they take
// effect at once in the running program.
class TfrmSysInfoGl : public AdminDialog {
    Q_OBJECT
public:
    explicit TfrmSysInfoGl(QWidget *parent = nullptr);

    QTabWidget *PageControl1;
    QSpinBox *rceAmount;
    QSpinBox *rcePrice;
    QSpinBox *rceTotal;
    QCheckBox *CheckBox2; // 自动生成货品编码
    QCheckBox *cbTM;      // 启用条码输入
    // cbZF1..cbZF5, cbSZ1..cbSZ3, cbRQ1..cbRQ3 and their edits, in caption order.
    std::array<QCheckBox *, 11> customBoxes{};
    std::array<QLineEdit *, 11> customEdits{};
    QSpinBox *rsPrintNum;
    QPushButton *btnOk;    // 确定
    QPushButton *btnClose; // 关闭

    void loadFields();
    bool saveFields(); // "确定": false when the save failed (the dialog stays open)

};

} // namespace tarvik::admin
