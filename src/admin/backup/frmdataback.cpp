/*
 * Manages backup and restore: a backup folder field with a folder picker, a radio group of
 * automatic backup policies, and buttons to save settings, back up the open database or restore
 * one. Saving writes the folder into the database options and the policy into both the in-memory
 * options and the configuration file. Backup copies the database to a dated file in the folder and
 * may compact it afterwards. Restore asks for an access code, proves the chosen file with
 * DatabaseRestore, closes child windows, installs the file and reopens the database. A replaceable
 * ender stops the program when reopening fails or the user asks to restart.
 */
#include "admin/backup/frmdataback.h"

#include "admin/backup/databaserestore.h"
#include "admin/backup/dlgselectpath.h"
#include "admin/options/optionsstore.h"
#include "data/dmdata.h"
#include "data/forms.h"
#include "data/prompts.h"
#include "data/session.h"
#include "data/settings.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik::admin {

namespace {

// Function-local static, so tests can replace the ender before any dialog exists. The default
// leaves the event loop with exit code 0.
std::function<void()> &programEnder()
{
    static std::function<void()> ender = [] { QCoreApplication::exit(0); };
    return ender;
}

int &restoreWait()
{
    // -1 means DatabaseRestore keeps its own wait; only values of 0 or more are passed on.
    static int seconds = -1;
    return seconds;
}

// The wait cursor while a long step runs.
struct WaitCursor {
    // RAII: every return path, early error returns included, restores the cursor.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

void TFrmDataBack::setProgramEnder(std::function<void()> ender)
{
    // An empty function falls back to the default exit, so calling programEnder() never meets an
    // empty std::function.
    programEnder() = ender ? std::move(ender) : [] { QCoreApplication::exit(0); };
}

void TFrmDataBack::setRestoreWait(int seconds)
{
    restoreWait() = seconds;
}

TFrmDataBack::TFrmDataBack(QWidget *parent)
    : AdminDialog(parent)
{
    setObjectName(QStringLiteral("FrmDataBack"));
    setWindowTitle(QStringLiteral("系统备份及恢复"));

    GroupBox1 = new QGroupBox(QStringLiteral("备份路径"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    edtBackPath = new QLineEdit(GroupBox1);
    edtBackPath->setObjectName(QStringLiteral("edtBackPath"));
    edtBackPath->setMaxLength(255);
    SpeedButton1 = new QToolButton(GroupBox1);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("…"));
    SpeedButton1->setToolTip(QStringLiteral("选择文件路径"));
    connect(SpeedButton1, &QToolButton::clicked, this, &TFrmDataBack::SpeedButton1Click);
    Label1 = new QLabel(QStringLiteral("注意：路径指的是数据库所在机器上的目录"), GroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setStyleSheet(QStringLiteral("color: #C00000;"));
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(edtBackPath, 1);
    pathRow->addWidget(SpeedButton1);
    auto *pathLayout = new QVBoxLayout(GroupBox1);
    pathLayout->addLayout(pathRow);
    pathLayout->addWidget(Label1);

    RadioGroup1 = new QGroupBox(QStringLiteral("自动备份"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    policies = new QButtonGroup(this);
    auto *radioLayout = new QVBoxLayout(RadioGroup1);
    const QStringList items{QStringLiteral("不备份"), QStringLiteral("每次系统启动备份"), QStringLiteral("每周星期一备份"),
                            QStringLiteral("每月一号备份")};
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], RadioGroup1);
        // Button ids equal the item indexes 0 to 3, so checkedId gives the policy number directly.
        policies->addButton(b, i);
        radioLayout->addWidget(b);
    }

    BackData = new QPushButton(QStringLiteral("备份"), this);
    BackData->setObjectName(QStringLiteral("BackData"));
    RecoverData = new QPushButton(QStringLiteral("恢复"), this);
    RecoverData->setObjectName(QStringLiteral("RecoverData"));
    Button1 = new QPushButton(QStringLiteral("确定"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("关闭"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    // None is auto-default, so pressing Enter in the path field does not click a button.
    for (QPushButton *b : {BackData, RecoverData, Button1, Button2})
        b->setAutoDefault(false);
    connect(BackData, &QPushButton::clicked, this, &TFrmDataBack::BackDataClick);
    connect(RecoverData, &QPushButton::clicked, this, &TFrmDataBack::RecoverDataClick);
    connect(Button1, &QPushButton::clicked, this, &TFrmDataBack::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    auto *side = new QVBoxLayout;
    side->addWidget(BackData);
    side->addWidget(RecoverData);
    side->addStretch(1);
    auto *middle = new QHBoxLayout;
    middle->addWidget(RadioGroup1, 1);
    middle->addLayout(side);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addLayout(middle);
    layout->addLayout(buttons);
    setFixedSize(430, 330);

    // The folder is read from the options stored in the database. A read failure is shown, and the
    // dialog still opens with an empty field.
    auto folder = OptionsStore(dmData->db()).backupFolder();
    if (folder)
        edtBackPath->setText(*folder);
    else
        showFailure(kMsgOpFailed, folder.error());
    // A policy with no matching button leaves every button unchecked.
    setPolicy(systemOptions().BackupPolicy);
}

int TFrmDataBack::policy() const
{
    // -1 when no button is checked.
    return policies->checkedId();
}

void TFrmDataBack::setPolicy(int policy)
{
    // A policy without a button leaves the current check state as it is.
    if (QAbstractButton *b = policies->button(policy))
        b->setChecked(true);
}

void TFrmDataBack::SpeedButton1Click()
{
    const QString current = edtBackPath->text().trimmed();
    const QString chosen = TDlgSelectPath::choose(current).trimmed();
    // Only a real change rewrites the field, so Cancel leaves the text the user typed as it was.
    if (chosen != current)
        edtBackPath->setText(QDir::toNativeSeparators(chosen));
}

QString TFrmDataBack::ensureFolder(const QString &folder, const QString &failed)
{
    // An existing directory passes straight through; otherwise the user is asked before anything
    // is created.
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    if (ShowMsg(QStringLiteral("当前目录") + folder + QStringLiteral(" 不存在，是否创建！"), MsgQuestion) != MsgOk) {
        edtBackPath->setFocus();
        // An empty return is the failure signal that callers test.
        return {};
    }
    // An empty path is reported as a creation failure. mkpath also creates any missing parent
    // folders.
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        ShowMsg(QStringLiteral("目录") + folder + failed, MsgError);
        return {};
    }
    return folder;
}

void TFrmDataBack::Button1Click()
{
    const QString folder = ensureFolder(edtBackPath->text().trimmed(), QStringLiteral("创建失败,请检测路径是否合法!"));
    if (folder.isEmpty())
        return;
    // With no button checked, policy() is -1, and 0 is stored instead.
    const int p = std::max(0, policy());
    // The folder is saved first; if that fails, neither the in-memory policy nor the configuration
    // file is touched.
    if (auto r = OptionsStore(dmData->db()).setBackupFolder(folder); !r) {
        showFailure(kMsgSaveFailed, r.error());
        return;
    }
    systemOptions().BackupPolicy = p;
    // The policy is also written to the configuration file. A write failure is only a warning,
    // because this session already uses the in-memory value.
    if (!config().writeInteger(kSectionConfig, kKeyBackupPolicy, p))
        ShowMsg(QStringLiteral("无法写入配置文件“%1”，自动备份设置在下次启动时不会保留！").arg(config().fileName()),
                MsgWarning);
    ShowMsg(QStringLiteral("当前软件设置更改成功！"), MsgInfo);
    accept();
}

bool TFrmDataBack::closeChildWindows()
{
    QMdiArea *area = childHost();
    if (!area)
        return true;
    // Windows are closed newest first, in reverse creation order.
    const QList<QMdiSubWindow *> subs = area->subWindowList(QMdiArea::CreationOrder);
    for (auto it = subs.crbegin(); it != subs.crend(); ++it)
        (*it)->close();
    // A window that refuses its close event stays listed, so false means something is still open.
    return area->subWindowList().isEmpty();
}

void TFrmDataBack::BackDataClick()
{
    const QString folder = ensureFolder(edtBackPath->text().trimmed(), QStringLiteral(" 创建失败,请检测路径是否合法!"));
    if (folder.isEmpty())
        return;
    // The name is built from the folder and today's date, so a second backup on the same day
    // targets the same file; the user is asked before it is overwritten.
    const QString target = TdmData::BackupFileName(folder, today());
    if (QFileInfo::exists(target)
        && ShowMsg(QStringLiteral("备份文件 \"") + QDir::toNativeSeparators(target) + QStringLiteral("\" 已经存在，\n")
                       + QStringLiteral("真的要复盖当前备份吗？"),
                   MsgQuestion)
            != MsgOk)
        return;
    {
        WaitCursor wait;
        // Reported as made only once the copy exists and passed its check.
        if (auto made = dmData->db().backupTo(target); !made) {
            const Error &e = made.error();
            // When the error's message is the same text as the title, only its detail is shown, so
            // the title is not repeated.
            ShowMsg(QStringLiteral("数据备份失败！"), MsgError,
                    e.message == QLatin1String("数据备份失败！") ? e.detail : e.message + QLatin1Char('\n') + e.detail);
            return;
        }
    }
    if (ShowMsg(QStringLiteral("是否需要压缩当前数据库！"), MsgQuestion) == MsgOk) {
        // Windows hold rows and statements of their own: they go before the file is rewritten.
        WaitCursor wait;
        // Compaction is skipped while any window stays open. Either failure gives one error, but
        // the backup has already succeeded, so the success message still follows.
        if (!closeChildWindows() || !dmData->CompactDatabase())
            ShowMsg(QStringLiteral("压缩数据库失败！"), MsgError);
    }
    ShowMsg(QStringLiteral("数据备份成功！"), MsgInfo);
}

void TFrmDataBack::RecoverDataClick()
{
    const auto code = prompts().text(QStringLiteral("密码提示"), QStringLiteral("请输入恢复密码"), QString(), true);
    // An empty result means the prompt was cancelled.
    if (!code)
        return;
    if (*code != kRestoreAccessCode) {
        ShowMsg(QStringLiteral("对不起,恢复密码错误，你没有恢复数据的权限！"), MsgError);
        return;
    }
    // The button is disabled and the title changed for the whole restore; the scope guard resets
    // both on every return path.
    RecoverData->setEnabled(false);
    setWindowTitle(QStringLiteral("正在恢复数据...."));
    const auto finished = qScopeGuard([this] {
        RecoverData->setEnabled(true);
        setWindowTitle(QStringLiteral("数据备份及恢复"));
    });

    const QString file = prompts().openFile(QStringLiteral("选择备份文件"), edtBackPath->text().trimmed(),
                                            filtersFromPairs(QStringLiteral("备份文件 (*.back)|*.back|所有文件 (*.*)|*")));
    if (file.isEmpty())
        return;
    const QString target = dmData->databaseTarget();
    // A target that is not a connection URI is treated as a SQLite file; the two kinds are
    // installed differently below.
    const bool sqlite = !ConnectionSpec::isUri(target);
    DatabaseRestore restore(target);
    // The restore gets the backup folder as the place for its dated copy. install returns that
    // copy's path, which the success message shows.
    restore.setDatedCopyFolder(edtBackPath->text().trimmed());
    if (restoreWait() >= 0)
        restore.setWaitSeconds(restoreWait());
    Result<void> proved;
    {
        WaitCursor wait;
        // The file is checked before anything is changed.
        proved = restore.prove(file);
    }
    if (!proved) {
        // Nothing was changed: the database open stays as it was.
        ShowMsg(proved.error().message, MsgError, proved.error().detail);
        return;
    }
    if (ShowMsg(QStringLiteral("此操作将使上次备份以来的所有数据丢失，是否继续？"), MsgQuestion) != MsgOk)
        return;
    // Windows hold rows and statements of the database being replaced.
    if (!closeChildWindows()) {
        ShowMsg(QStringLiteral("请先关闭其它窗口（保存或放弃其中的修改），再恢复数据！"), MsgWarning);
        return;
    }

    // Starts as an error, so no path can mistake an unset result for success.
    Result<QString> installed = makeError(QString());
    {
        WaitCursor wait;
        // For SQLite this program's connection is dropped and the returned old database is
        // destroyed at once, before install runs without a connection.
        if (sqlite) {
            // The exclusive lock is granted only once this program's own connection is closed too.
            dmData->replaceDatabase(nullptr).reset();
            installed = restore.install(nullptr);
        } else {
            // On a server the install runs through the open connection.
            installed = restore.install(&dmData->db());
        }
    }
    // The database is open again before any message: a message box runs the event loop, and
    // nothing of the program may meet it without a database.
    if (!installed) {
        // For SQLite the database was closed above, so it is reopened before any message box. If
        // reopening fails, the program is already being ended.
        if (sqlite && !reopenAfterRestore(target))
            return;
        const Error &e = installed.error();
        // The database-in-use case first gets its own warning, and then the general failure with
        // its details.
        if (e.message == kMsgDatabaseInUse)
            ShowMsg(kMsgDatabaseInUse, MsgWarning, e.detail);
        ShowMsg(QStringLiteral("恢复失败！"), MsgError,
                QStringLiteral("原来的数据库没有改变。\n") + (e.message == QLatin1String("恢复失败！") ? QString() : e.message + QLatin1Char('\n'))
                    + e.detail);
        return;
    }
    // The restored database is opened afresh (on PostgreSQL too: no statement of the old
    // session is kept), and the options it holds are read again.
    if (!reopenAfterRestore(target))
        return;
    // The database is already reopened here, so restarting is optional; the message also gives the
    // path of the copy saved before the restore.
    if (ShowMsg(QStringLiteral("数据恢复成功,重新启动当前程序吗？"), MsgQuestion,
                QStringLiteral("恢复前的数据库已保存为：%1").arg(QDir::toNativeSeparators(*installed)))
        == MsgOk)
        programEnder()();
}

bool TFrmDataBack::reopenAfterRestore(const QString &target)
{
    // Opens a new connection to the same target. On failure the error is shown and the ender runs;
    // by default it leaves the event loop.
    auto opened = Database::open(target);
    if (!opened) {
        ShowMsg(QStringLiteral("恢复失败,数据文件已破坏，请联系技术人员处理..."), MsgError,
                opened.error().message + QLatin1Char('\n') + opened.error().detail);
        // Without a database nothing can go on.
        programEnder()();
        return false;
    }
    // The new database takes the place of the current one, and whatever replaceDatabase returns is
    // destroyed at once.
    dmData->replaceDatabase(std::move(opened).value()).reset();
    dmData->StartFileCheck();
    // Options are read again from the restored database. Display formats are rebuilt only when
    // loading succeeds, and a load failure is not reported.
    if (auto r = OptionsStore(dmData->db()).loadOptions(systemOptions()); r)
        dmData->BuildDisplayFormats();
    return true;
}

} // namespace tarvik::admin
