/*
 * Lets the user choose a folder: a combo box lists mounted volumes as drives, a tree over a
 * QFileSystemModel shows the chosen drive's folders, and a label holds the path that currentFolder
 * returns. Picking a drive re-roots the tree, and moving in the tree rewrites the label. The model
 * loads folders in the background, so setCurrentFolder records the wanted path and every
 * directoryLoaded signal tries again to select it until the user moves elsewhere. choose runs the
 * dialog modally and returns the label with forward slashes.
 */
#include "admin/backup/dlgselectpath.h"

#include "data/forms.h"
#include "data/prompts.h"

#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

namespace tarvik::admin {

namespace {

// The mounted volumes a folder can be on (the root first), as "drives".
QStringList driveRoots()
{
    QStringList roots;
    // Invalid and not-ready volumes, pseudo file systems and mounts under system trees are
    // skipped, and each root is kept once.
    for (const QStorageInfo &v : QStorageInfo::mountedVolumes()) {
        if (!v.isValid() || !v.isReady())
            continue;
        const QString root = v.rootPath();
        const QByteArray type = v.fileSystemType();
        // Kernel and memory file systems hold no backups.
        if (type == "proc" || type == "sysfs" || type == "devtmpfs" || type == "cgroup2" || type == "devpts"
            || type == "securityfs" || type == "debugfs" || type == "tracefs" || type == "mqueue" || type == "overlay"
            || root.startsWith(QLatin1String("/proc")) || root.startsWith(QLatin1String("/sys"))
            || root.startsWith(QLatin1String("/dev")) || root.startsWith(QLatin1String("/run")))
            continue;
        if (!roots.contains(root))
            roots << root;
    }
    // Adds any root reported by QDir::drives that the volume list did not already give.
    for (const QFileInfo &d : QDir::drives())
        if (!roots.contains(d.absoluteFilePath()))
            roots << d.absoluteFilePath();
    // On Unix-style paths "/" sorts before every other root, which puts the root first.
    std::sort(roots.begin(), roots.end());
    return roots;
}

// The drive a folder is on: the longest root it starts with.
QString driveOf(const QString &folder, const QStringList &roots)
{
    QString best;
    // Cleaned and made absolute so the test below compares path text; for example "/home/u/../u/x"
    // becomes "/home/u/x".
    const QString f = QDir::cleanPath(QDir(folder).absolutePath());
    for (const QString &r : roots) {
        const QString root = QDir::cleanPath(r);
        // A "/" must follow the root, so "/media/disk" does not claim "/media/disk2". "/" contains
        // every path.
        const bool inside = root == QLatin1String("/") || f == root || f.startsWith(root + QLatin1Char('/'));
        // The longest matching root wins: for "/mnt/data/b" with the roots "/" and "/mnt/data",
        // "/mnt/data" is chosen.
        if (inside && root.size() > best.size())
            best = r;
    }
    // With no match the first root is used; the result is empty only when there are no roots at
    // all.
    return best.isEmpty() && !roots.isEmpty() ? roots.first() : best;
}

} // namespace

TDlgSelectPath::TDlgSelectPath(const QString &folder, QWidget *parent)
    : AdminDialog(parent)
{
    setObjectName(QStringLiteral("DlgSelectPath"));
    setWindowTitle(QStringLiteral("选择文件路径"));

    DriveComboBox1 = new QComboBox(this);
    DriveComboBox1->setObjectName(QStringLiteral("DriveComboBox1"));
    m_model = new QFileSystemModel(this);
    // Only directories are listed, without "." and "..". Drives are added so the top level lists
    // the roots.
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    // An empty root path makes the model cover the whole file system; the tree's root index
    // narrows what is shown.
    m_model->setRootPath(QString());
    DirectoryListBox1 = new QTreeView(this);
    DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
    DirectoryListBox1->setModel(m_model);
    DirectoryListBox1->setHeaderHidden(true);
    // Only the name column stays visible; every other model column is hidden.
    for (int c = 1; c < m_model->columnCount(); ++c)
        DirectoryListBox1->hideColumn(c);
    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setWordWrap(true);
    btnOk = new QPushButton(QStringLiteral("确定[&O]"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("取消[&C]"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    const QStringList roots = driveRoots();
    for (const QString &r : roots)
        DriveComboBox1->addItem(QDir::toNativeSeparators(r), r);
    // activated is emitted only for the user's own choices, so setting the index in the
    // constructor does not call showDrive a second time.
    connect(DriveComboBox1, &QComboBox::activated, this, [this](int i) { showDrive(DriveComboBox1->itemData(i).toString()); });
    connect(DirectoryListBox1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (!current.isValid())
                    return;
                const QString path = m_model->filePath(current);
                // A folder the user moves to is no longer waited for.
                if (path != m_wanted)
                    m_wanted.clear();
                Label3->setText(QDir::toNativeSeparators(path));
            });
    connect(m_model, &QFileSystemModel::directoryLoaded, this, [this] {
        if (m_wanted.isEmpty())
            return;
        // index() is invalid until the model has loaded the wanted folder's parents, so selecting
        // is retried on every load.
        const QModelIndex index = m_model->index(m_wanted);
        if (index.isValid()) {
            DirectoryListBox1->setCurrentIndex(index);
            DirectoryListBox1->scrollTo(index, QAbstractItemView::PositionAtCenter);
        }
    });

    auto *driveRow = new QHBoxLayout;
    driveRow->addWidget(new QLabel(QStringLiteral("驱动器:"), this));
    driveRow->addWidget(DriveComboBox1, 1);
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(new QLabel(QStringLiteral("路径名："), this));
    pathRow->addWidget(Label3, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(driveRow);
    layout->addWidget(DirectoryListBox1, 1);
    layout->addLayout(pathRow);
    layout->addLayout(buttons);
    resize(420, 400);

    // A folder that is not an existing directory is ignored; the home directory then decides which
    // drive is shown.
    const QString start = QFileInfo(folder.trimmed()).isDir() ? folder.trimmed() : QString();
    const QString drive = driveOf(start.isEmpty() ? QDir::homePath() : start, roots);
    // findData gives -1 when the drive is not listed; max keeps the first item selected in that
    // case.
    DriveComboBox1->setCurrentIndex(std::max(0, DriveComboBox1->findData(drive)));
    showDrive(drive);
    // With no start folder the label shows the drive root, so OK without a move returns that root.
    if (!start.isEmpty())
        setCurrentFolder(start);
    else
        Label3->setText(QDir::toNativeSeparators(drive));
    // The arrow keys walk the folders; Enter goes on to 确定.
    DirectoryListBox1->setFocus();
}

void TDlgSelectPath::showDrive(const QString &root)
{
    // Re-roots the tree at the drive and clears the selection, so a folder of the previous drive
    // is no longer current. The label is reset to the root.
    DirectoryListBox1->setRootIndex(m_model->index(root));
    DirectoryListBox1->setCurrentIndex(QModelIndex());
    Label3->setText(QDir::toNativeSeparators(root));
}

QString TDlgSelectPath::currentFolder() const
{
    // The label is the answer. The tree handler, showDrive and setCurrentFolder all write it.
    return Label3->text().trimmed();
}

void TDlgSelectPath::setCurrentFolder(const QString &folder)
{
    // Kept cleaned and absolute so the currentChanged handler can compare it with the model's
    // filePath. Selecting it there keeps it, and any other folder clears it.
    m_wanted = QDir::cleanPath(QDir(folder).absolutePath());
    const QModelIndex index = m_model->index(m_wanted);
    if (index.isValid()) {
        DirectoryListBox1->setCurrentIndex(index);
        DirectoryListBox1->scrollTo(index, QAbstractItemView::PositionAtCenter);
    }
    // The label gets the folder as passed in, even while the model cannot find it yet.
    Label3->setText(QDir::toNativeSeparators(folder));
}

QString TDlgSelectPath::choose(const QString &folder)
{
    TDlgSelectPath dlg(folder);
    SetFormPlacement(&dlg, 1);
    // Cancel returns the folder unchanged, so a caller can compare to see whether anything was
    // chosen.
    if (prompts().execDialog(dlg) != QDialog::Accepted)
        return folder;
    // Undoes the native separators the label was given.
    return QDir::fromNativeSeparators(dlg.currentFolder());
}

} // namespace tarvik::admin
