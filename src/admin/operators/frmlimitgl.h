#pragma once

#include "admin/formkeys.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWidget;

namespace tarvik::admin {

// The edit dialog of one operator (operator page) or one role (role and permission pages).
// New: each save clears the page and the dialog stays for the next one. Edit: the code can
// no longer change and a save closes the dialog.
class TFrmLimitGl : public AdminDialog {
    Q_OBJECT
public:
    enum Mode { OperatorMode, RoleMode };

    // `code` empty: a new operator or role; otherwise the one to edit.
    TFrmLimitGl(Mode mode, const QString &code, QWidget *parent = nullptr);

    // Runs the dialog modally (placement mode 1); `saved` runs after each save. Returns the
    // trimmed code of the last record saved, empty when nothing was saved.
    static QString open(Mode mode, const QString &code, std::function<void()> saved = {});

    Mode mode() const { return m_mode; }
    bool isNew() const { return m_id == 0; }
    QString savedCode() const { return m_savedCode; }
    // False when the record to edit could not be read (the dialog is not worth showing).
    bool loaded() const { return m_loaded; }
    std::function<void()> onSaved;

    QTabWidget *PageControl1;
    QWidget *tsOper;
    QWidget *tsPart;
    QWidget *tsLimits;
    // Operator page.
    QLineEdit *edtCode;
    QLineEdit *edtName;
    QLineEdit *edtPassWord;
    QComboBox *cbbPart;
    QPlainTextEdit *Mem1;
    QCheckBox *CheckBox2; // 新增
    QCheckBox *CheckBox3; // 修改
    QCheckBox *CheckBox4; // 删除
    QCheckBox *CheckBox5; // 审核
    QCheckBox *CheckBox6; // 设置
    QCheckBox *cbKHedit;
    QCheckBox *cbPrice;
    // Role page.
    QLineEdit *edtPartCode;
    QLineEdit *edtPartName;
    QPlainTextEdit *Mem2;
    // Permission page.
    QListWidget *clbPartLimit;
    QPushButton *Button1; // 全选
    QPushButton *Button2; // 清除
    // Always.
    QCheckBox *CheckBox1; // 用户禁用 / 角色禁用
    QPushButton *BitBtn1; // 保存
    QPushButton *BitBtn2; // 退出
    QLabel *hint;

    void save();
    void tickAll(bool on);


private:
    QWidget *buildOperatorPage();
    QWidget *buildRolePage();
    QWidget *buildLimitsPage();
    void fillRoles();
    void fillPermissions();
    void clearOperator();
    void clearRole();
    bool loadOperator(const QString &code);
    bool loadRole(const QString &code);
    void lockCode(QLineEdit *edit);
    bool saveOperator();
    bool saveRole();
    void refused(const QString &message, QWidget *focus);

    Mode m_mode;
    qint64 m_id = 0;
    QString m_editCode;
    QString m_savedCode;
    bool m_loaded = true;
};

} // namespace tarvik::admin
