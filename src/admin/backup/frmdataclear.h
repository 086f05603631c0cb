#pragma once

#include "admin/formkeys.h"

#include <vector>

class QCheckBox;
class QPushButton;

namespace tarvik::admin {

// "数据清理": empties the ticked groups of tables in one transaction.
class TFrmDataClear : public AdminDialog {
    Q_OBJECT
public:
    explicit TFrmDataClear(QWidget *parent = nullptr);

    // The thirteen boxes in the order of clearGroups().
    std::vector<QCheckBox *> boxes;
    QCheckBox *box(const QString &name) const;
    QPushButton *Button1; // 确定
    QPushButton *Button2; // 关闭
    QPushButton *Button3; // 全选
    QPushButton *Button4; // 不选

    void Button1Click();
    void tickAll(bool on);
};

} // namespace tarvik::admin
