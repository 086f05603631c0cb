#pragma once

#include "admin/formkeys.h"

class QComboBox;
class QFileSystemModel;
class QLabel;
class QPushButton;
class QTreeView;

namespace tarvik::admin {

// "选择文件路径": a drive (mounted volume) and a folder on it.
class TDlgSelectPath : public AdminDialog {
    Q_OBJECT
public:
    explicit TDlgSelectPath(const QString &folder, QWidget *parent = nullptr);

    // Runs the dialog on `folder`; the folder chosen (trimmed) on OK, `folder` on Cancel.
    static QString choose(const QString &folder);

    QString currentFolder() const;
    void setCurrentFolder(const QString &folder);

    QComboBox *DriveComboBox1;
    QTreeView *DirectoryListBox1;
    QLabel *Label3;
    QPushButton *btnOk;
    QPushButton *btnCancel;

private:
    void showDrive(const QString &root);

    QFileSystemModel *m_model;
    // The folder to show as current: the model reads folders in the background, so the list
    // is scrolled to it again as the folders above it arrive.
    QString m_wanted;
};

} // namespace tarvik::admin
