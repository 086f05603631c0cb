/*
 * Runs the operator login at start-up and on re-login, then applies the chosen operator's rights
 * to the main window. The dialog looks up the operator's name whenever the code field loses focus
 * and checks the password through OperatorStore. On success it builds a new LoginContext, stores
 * the code in config.ini, hides the commands the role may not use and reloads the database
 * options. The dialog can only be left through its two buttons. At start-up, cancelling or a
 * fourth wrong password marks the program to end, while a failed re-login leaves the current login
 * as it was.
 */
#include "app/frmoperlogin.h"

#include "admin/operators/operatorstore.h"
#include "admin/options/optionsstore.h"
#include "app/appconfig.h"
#include "app/frmmain.h"
#include "data/commands.h"
#include "data/dmdata.h"
#include "data/prompts.h"
#include "data/session.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QSet>

namespace tarvik::app {

namespace {

QFont songti(int pixels)
{
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(pixels);
    return f;
}

} // namespace

// The title bar has no close button, the size is fixed, and the dialog is parented to the main
// window unless another parent is given.
TfrmOperLogin::TfrmOperLogin(bool relogin, TFrmMain *main, QWidget *parent)
    : QDialog(parent ? parent : static_cast<QWidget *>(main),
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      m_relogin(relogin), m_main(main)
{
    setObjectName(QStringLiteral("frmOperLogin"));
    setWindowTitle(QStringLiteral("登录窗口"));
    setFont(songti(14));
    setFixedSize(372, 301);
    setModal(true);

    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setGeometry(14, 12, 344, 222);

    Label6 = new QLabel(QStringLiteral("请输入正确的操作员编号及密码，系统超级用户编号“000”，系统初始密码为空："), this);
    Label6->setObjectName(QStringLiteral("Label6"));
    Label6->setWordWrap(true);
    Label6->setStyleSheet(QStringLiteral("color: blue;"));
    Label6->setGeometry(30, 24, 312, 48);

    auto row = [this](const QString &caption, int top) {
        auto *l = new QLabel(caption, this);
        l->setGeometry(56, top + 3, 72, 22);
        auto *e = new QLineEdit(this);
        e->setGeometry(132, top, 180, 26);
        l->setBuddy(e);
        return e;
    };
    edtOperCode = row(QStringLiteral("编  号："), 92);
    edtOperCode->setObjectName(QStringLiteral("edtOperCode"));
    edtOperCode->setMaxLength(50);
    edtOperName = row(QStringLiteral("姓  名："), 136);
    edtOperName->setObjectName(QStringLiteral("edtOperName"));
    edtOperName->setReadOnly(true);
    edtOperName->setStyleSheet(QStringLiteral("background-color: #FFFFE1;"));
    // Shown, not typed: Tab and Enter go from the code straight to the password.
    edtOperName->setFocusPolicy(Qt::ClickFocus);
    edtPassWord = row(QStringLiteral("密  码："), 180);
    edtPassWord->setObjectName(QStringLiteral("edtPassWord"));
    edtPassWord->setEchoMode(QLineEdit::Password);

    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(88, 252, 88, 30);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(196, 252, 88, 30);
    // No button is a default, so Enter reaches the event filter instead of pressing OK from any
    // field.
    for (QPushButton *b : {btnOk, btnCancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    // The name field is left out of the tab order, so Tab goes from the code straight to the
    // password.
    setTabOrder(edtOperCode, edtPassWord);
    setTabOrder(edtPassWord, btnOk);
    setTabOrder(btnOk, btnCancel);

    connect(btnOk, &QPushButton::clicked, this, &TfrmOperLogin::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmOperLogin::btnCancelClick);
    // The filter sees the key presses and focus changes of every field and both buttons.
    for (QWidget *w : std::initializer_list<QWidget *>{edtOperCode, edtOperName, edtPassWord, btnOk, btnCancel})
        w->installEventFilter(this);

    // Centred on the primary screen's work area: a 1920 by 1040 area at the origin puts the 372 by
    // 301 dialog at 774, 369.
    if (QScreen *s = QApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
    }

    // The operator of the last successful login is proposed.
    edtOperCode->setText(config().readString(kSectionConfig, kKeyCurOperCode));
    edtOperName->setText(lookUpName(edtOperCode->text().trimmed()));
    // Focus goes to the password only when the proposed code names a known operator.
    if (edtOperName->text().isEmpty())
        edtOperCode->setFocus();
    else
        edtPassWord->setFocus();
}

QString TfrmOperLogin::lookUpName(const QString &code) const
{
    // An empty name stands for an unknown code, a missing data module or a failed query; only the
    // failed query shows a message.
    if (!dmData)
        return {};
    auto name = admin::OperatorStore(dmData->db()).operatorName(code);
    if (!name) {
        showFailure(kMsgOpFailed, name.error());
        return {};
    }
    return *name;
}

void TfrmOperLogin::edtOperCodeExit()
{
    edtOperName->setText(lookUpName(edtOperCode->text()));
}

bool TfrmOperLogin::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // On a button Enter presses it; elsewhere it moves on, and the next control shows
            // its focus mark as after Tab.
            if (auto *button = qobject_cast<QPushButton *>(watched)) {
                button->click();
                return true;
            }
            setAttribute(Qt::WA_KeyboardFocusChange);
            focusNextChild();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && (watched == edtOperCode || watched == edtOperName)) {
        edtOperCodeExit();
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmOperLogin::closeEvent(QCloseEvent *event)
{
    // Alt+F4 and the window manager's close: only the two buttons leave the dialog.
    event->ignore();
}

// Escape calls reject on a dialog, so this empty override keeps Escape from closing it.
void TfrmOperLogin::reject() {}

void TfrmOperLogin::btnCancelClick()
{
    // At start-up, cancelling ends the program; on re-login it only closes the dialog.
    if (!m_relogin)
        m_endsProgram = true;
    done(QDialog::Rejected);
}

void TfrmOperLogin::btnOkClick()
{
    // The name always belongs to the code in the field, however the button was reached.
    edtOperCodeExit();
    const QString code = edtOperCode->text();
    // A code of only spaces counts as empty, but the untrimmed text is what gets checked and
    // stored.
    if (code.trimmed().isEmpty()) {
        ShowMsg(QStringLiteral("请选择用户！"), MsgInfo);
        edtOperCode->setFocus();
        return;
    }
    if (edtOperName->text().trimmed().isEmpty()) {
        ShowMsg(QStringLiteral("此操作员并不存在，请重新选择操作员！"), MsgInfo);
        edtOperCode->setFocus();
        return;
    }
    auto matches = admin::OperatorStore(dmData->db()).checkPassword(code, edtPassWord->text());
    // A failed query shows its error and keeps the dialog open without counting as a wrong
    // password.
    if (!matches) {
        showFailure(kMsgOpFailed, matches.error());
        return;
    }
    if (*matches) {
        loadLoginRecord();
        done(QDialog::Accepted);
        return;
    }
    // The first three wrong passwords each allow a retry; the fourth closes the dialog, and at
    // start-up it also ends the program.
    ++m_failures;
    if (m_failures < 4) {
        ShowMsg(QStringLiteral("用户名或密码不正确，请重新输入！"), MsgInfo);
        edtPassWord->setFocus();
        edtPassWord->selectAll();
        return;
    }
    if (m_relogin) {
        ShowMsg(QStringLiteral("更换操作员失败!"), MsgError);
    } else {
        ShowMsg(QStringLiteral("非法操作员!"), MsgError);
        m_endsProgram = true;
    }
    done(QDialog::Rejected);
}

void TfrmOperLogin::loadLoginRecord()
{
    LoginContext c;
    c.OperCode = edtOperCode->text();
    c.OperName = edtOperName->text();
    // The code is remembered before the record is read, so it is proposed next time even if
    // reading the rights fails.
    config().writeString(kSectionConfig, kKeyCurOperCode, c.OperCode);
    auto record = admin::OperatorStore(dmData->db()).loginRecord(c.OperCode);
    if (!record)
        showFailure(kMsgOpFailed, record.error());
    // With no record row, the role code and the rights stay as a new LoginContext has them.
    if (record && *record) {
        const admin::LoginRecord &r = **record;
        c.PartCode = r.partCode;
        // Only a non-super operator takes rights from the record; a super operator gets every
        // right below.
        if (!c.isSuper()) {
            c.New = r.rights.New;
            c.Edit = r.rights.Edit;
            c.Del = r.rights.Del;
            c.Check = r.rights.Check;
            c.Set = r.rights.Set;
            c.KHedit = r.rights.KHedit;
            c.Price = r.rights.Price;
        }
    }
    if (c.isSuper())
        c.New = c.Edit = c.Del = c.Check = c.Set = c.KHedit = c.Price = true;
    // PriceHidden is "1" exactly when the price right is missing, and empty otherwise.
    c.PriceHidden = c.Price ? QString() : QStringLiteral("1");
    loginContext() = c;

    // Runs after the new context is in place, since SetLimits reads loginContext().
    SetLimits();
    loadDatabaseOptions();
    if (m_main) {
        m_main->setOperatorPanel(c.OperName);
        m_main->updateClock();
    }
}

void TfrmOperLogin::SetLimits()
{
    // Without a main window, no limits are applied.
    if (m_main)
        app::SetLimits(*m_main);
}

void loadDatabaseOptions()
{
    // Fills systemOptions() from the database; a failure is only reported.
    if (auto r = admin::OptionsStore(dmData->db()).loadOptions(systemOptions()); !r)
        showFailure(kMsgOpenFailed, r.error());
}

void SetLimits(TFrmMain &main)
{
    const bool super = loginContext().isSuper();
    // The rule of HasPermission (a PartLimit row for the role and the code), read in one
    // statement: a broken connection gives one message, not one per command.
    QSet<QString> granted;
    // The granted set stays empty for a super operator, and also when the query fails, which then
    // hides every command.
    if (!super) {
        auto codes = admin::OperatorStore(dmData->db()).grantedCommands(loginContext().PartCode);
        if (codes)
            granted = *codes;
        else
            showFailure(kMsgOpenFailed, codes.error());
    }
    std::map<int, bool> menuHasCommand;
    for (const CommandInfo &c : commandCatalogue()) {
        QAction *a = main.commandAction(c.code);
        if (!a)
            continue;
        // Codes are compared as decimal strings, so 305 must appear as "305" in the granted set.
        const bool visible = super || granted.contains(QString::number(c.code));
        a->setVisible(visible);
        a->setEnabled(visible);
        // Grouped by hundreds: 305 marks group 3, the mi300 menu; each group starts false and
        // turns true once any of its commands is visible.
        menuHasCommand[c.code / 100] |= visible;
    }
    // The Excel import submenu is shown to super operators only, whatever the grants.
    if (QMenu *imports = main.menuNamed(QStringLiteral("nImport")))
        imports->menuAction()->setVisible(super);
    // A top menu with no visible command is hidden as a whole.
    for (int group = 1; group <= 5; ++group)
        if (QMenu *m = main.menuNamed(QStringLiteral("mi%1").arg(group * 100)))
            m->menuAction()->setVisible(menuHasCommand[group]);
}

bool ShowLoginDialog(bool relogin, TFrmMain *main)
{
    TfrmOperLogin dlg(relogin, main);
    // True only when both the value execDialog returns and the dialog's own result are Accepted.
    return prompts().execDialog(dlg) == QDialog::Accepted && dlg.result() == QDialog::Accepted;
}

} // namespace tarvik::app
