#pragma once

#include "admin/formkeys.h"

#include <functional>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace tarvik::admin {

// "系统备份及恢复": the backup folder and policy, "备份" of the database open now and "恢复" of a
// backup in its place (DatabaseRestore says how a restore keeps everything safe).
class TFrmDataBack : public AdminDialog {
    Q_OBJECT
public:
    explicit TFrmDataBack(QWidget *parent = nullptr);

    QGroupBox *GroupBox1;
    QLineEdit *edtBackPath;
    QToolButton *SpeedButton1;
    QLabel *Label1;
    QGroupBox *RadioGroup1;
    QButtonGroup *policies;
    QPushButton *BackData;    // 备份
    QPushButton *RecoverData; // 恢复
    QPushButton *Button1;     // 确定
    QPushButton *Button2;     // 关闭

    int policy() const;
    void setPolicy(int policy);

    void SpeedButton1Click();
    void Button1Click();
    void BackDataClick();
    void RecoverDataClick();

    // Ends the program after a restore the user wants to start again with (tests replace it).
    static void setProgramEnder(std::function<void()> ender);
    // Seconds a restore waits for other connections (tests shorten it).
    static void setRestoreWait(int seconds);

private:
    // The folder of the field, created (after asking) when missing; empty when there is none.
    // `failed` follows the folder in the message when it cannot be created.
    QString ensureFolder(const QString &folder, const QString &failed);
    bool closeChildWindows();
    // Opens the database again; false (after saying so and ending the program) when it cannot.
    bool reopenAfterRestore(const QString &target);
};

} // namespace tarvik::admin
