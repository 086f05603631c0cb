#pragma once

#include "admin/formkeys.h"

class QLabel;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace tarvik::admin {

// "操作员管理": the operators and the roles, each in a list; new, change and (for "000" only)
// delete through TFrmLimitGl.
class TFrmOperGl : public AdminDialog {
    Q_OBJECT
public:
    explicit TFrmOperGl(QWidget *parent = nullptr);

    QTabWidget *PageControl1;
    QTreeWidget *lvOperList;
    QTreeWidget *lvPartList;
    QPushButton *BitBtn1; // 新增
    QPushButton *BitBtn2; // 修改
    QPushButton *BitBtn3; // 删除
    QPushButton *BitBtn4; // 关闭
    QLabel *hint;

    // 1 operators, 2 roles.
    int currentPage() const;
    void fillOperators();
    void fillRoles();

    void Action1(); // 新增
    void Action2(); // 修改
    void Action3(); // 删除

protected:
    // Enter on a row of either list opens it, as a double-click does.
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString selectedCode(QTreeWidget *list, QString *name = nullptr) const;
};

} // namespace tarvik::admin
