/*
 * A company-information dialog, plus two free functions that turn the home-page and e-mail fields
 * into addresses. The constructor lays out three tabs of line edits and a plain-text memo, then
 * loads the stored values through OptionsStore::company. The reload, clear and save buttons call
 * loadFields, clearFields and saveFields. A successful save also copies the stored company name
 * into systemOptions. Double clicks on the home-page or e-mail field reach eventFilter, which
 * opens the address through prompts() once HomePageUrl or IsValidEmail accepts it.
 */
#include "admin/options/frmuserinfo.h"

#include "admin/formkeys.h"
#include "admin/options/optionsstore.h"
#include "data/dmdata.h"
#include "data/forms.h"
#include "data/prompts.h"
#include "data/session.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tarvik::admin {

bool IsValidEmail(const QString &text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-'
            || u == '.' || u == '_' || u == '@';
        if (!allowed)
            return false;
    }
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    if (at < 0 || text.contains(QLatin1String("..")))
        return false;
    const QString after = text.mid(at + 1);
    // at == 0 means nothing stands before the "@". The part after it must have at least four
    // characters.
    if (at == 0 || after.size() <= 3)
        return false;
    const qsizetype dot = after.indexOf(QLatin1Char('.'));
    // Position counted from 1 below the length minus 2.
    return dot >= 0 && dot + 1 < after.size() - 2;
}

QUrl HomePageUrl(const QString &text)
{
    // Blank or all-whitespace text gives an empty URL, and openHomepage then does nothing.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    if (t.contains(QLatin1String("http:"), Qt::CaseInsensitive) || scheme.match(t).hasMatch())
        return QUrl(t);
    return QUrl(QStringLiteral("http://") + t);
}

TFrmUserInfo::TFrmUserInfo(QWidget *parent)
    : AdminDialog(parent)
{
    setObjectName(QStringLiteral("FrmUserInfo"));
    setWindowTitle(QStringLiteral("公司信息"));

    // Makes a named line edit with a length limit on the given tab page.
    auto box = [this](QWidget *page, const char *name, int maxLength) {
        auto *e = new QLineEdit(page);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(maxLength);
        return e;
    };
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto *main = new QWidget(PageControl1);
    edtCode = box(main, "edtCode", 50);
    edtName = box(main, "edtName", 255);
    edtManager = box(main, "edtManager", 50);
    edtPhone = box(main, "edtPhone", 50);
    edtMovePhone = box(main, "edtMovePhone", 50);
    edtHomepage = box(main, "edtHomepage", 255);
    edtEmail = box(main, "edtEmail", 255);
    for (QLineEdit *link : {edtHomepage, edtEmail}) {
        link->setCursor(Qt::PointingHandCursor);
        // The dialog filters these two fields so that their double clicks reach eventFilter.
        link->installEventFilter(this);
        link->setToolTip(QStringLiteral("双击打开"));
    }
    auto *mainForm = new QFormLayout(main);
    mainForm->addRow(QStringLiteral("公司名称："), edtCode);
    mainForm->addRow(QStringLiteral("联系地址："), edtName);
    mainForm->addRow(QStringLiteral("负 责 人："), edtManager);
    mainForm->addRow(QStringLiteral("联系电话："), edtPhone);
    mainForm->addRow(QStringLiteral("手    机："), edtMovePhone);
    mainForm->addRow(QStringLiteral("主    页："), edtHomepage);
    mainForm->addRow(QStringLiteral("电子邮箱："), edtEmail);

    auto *other = new QWidget(PageControl1);
    edtEnroler = box(other, "edtEnroler", 50);
    Mem = new QPlainTextEdit(other);
    Mem->setObjectName(QStringLiteral("Mem"));
    // Tab moves focus to the next control instead of inserting a tab character into the memo.
    Mem->setTabChangesFocus(true);
    auto *otherForm = new QFormLayout(other);
    otherForm->addRow(QStringLiteral("注册法人："), edtEnroler);
    otherForm->addRow(QStringLiteral("公司简介："), Mem);

    PageControl1->addTab(main, QStringLiteral(" 主要资料 "));
    PageControl1->addTab(other, QStringLiteral(" 其他资料 "));
    // The third tab is an empty page.
    PageControl1->addTab(new QWidget(PageControl1), QStringLiteral("其他设置"));

    BitBtn1 = new QPushButton(QStringLiteral("重填"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn3 = new QPushButton(QStringLiteral("修改"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn2 = new QPushButton(QStringLiteral("保存"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn4 = new QPushButton(QStringLiteral("关闭"), this);
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    for (QPushButton *b : {BitBtn1, BitBtn3, BitBtn2, BitBtn4})
        b->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmUserInfo::clearFields);
    connect(BitBtn3, &QPushButton::clicked, this, &TFrmUserInfo::loadFields);
    connect(BitBtn2, &QPushButton::clicked, this, &TFrmUserInfo::saveFields);
    connect(BitBtn4, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {BitBtn1, BitBtn3, BitBtn2, BitBtn4})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);
    setFixedSize(440, 360);

    loadFields();
    edtCode->setFocus();
}

void TFrmUserInfo::loadFields()
{
    // On failure a message is shown and the fields keep their contents. With no SysInfo row,
    // company() returns a default-constructed CompanyInfo, which is what the fields are then set
    // from.
    auto info = OptionsStore(dmData->db()).company();
    if (!info) {
        showFailure(kMsgOpenFailed, info.error());
        return;
    }
    edtCode->setText(info->code);
    edtName->setText(info->name);
    edtManager->setText(info->manager);
    edtPhone->setText(info->phone);
    edtMovePhone->setText(info->handPhone);
    edtHomepage->setText(info->homepage);
    edtEmail->setText(info->email);
    edtEnroler->setText(info->enroler);
    Mem->setPlainText(info->mem);
}

void TFrmUserInfo::clearFields()
{
    for (QLineEdit *e : {edtCode, edtName, edtManager, edtPhone, edtMovePhone, edtHomepage, edtEmail, edtEnroler})
        e->clear();
    Mem->clear();
}

void TFrmUserInfo::saveFields()
{
    // The values are given in CompanyInfo's member order, the same order company() fills it.
    const CompanyInfo info{edtCode->text(),     edtName->text(),     edtManager->text(),
                           edtPhone->text(),    edtMovePhone->text(), edtHomepage->text(),
                           edtEmail->text(),    edtEnroler->text(),   Mem->toPlainText()};
    auto saved = OptionsStore(dmData->db()).saveCompany(info);
    if (!saved) {
        showFailure(kMsgSaveFailed, saved.error());
        return;
    }
    // saved holds F_Code as read back after the commit, that is, the trimmed name.
    systemOptions().CompanyName = *saved;
    ShowMsg(QStringLiteral("当前更改成功！"), MsgInfo);
}

void TFrmUserInfo::openHomepage()
{
    const QUrl url = HomePageUrl(edtHomepage->text());
    if (url.isEmpty())
        return;
    if (!prompts().openUrl(url))
        ShowMsg(QStringLiteral("无法打开网址 %1，请检查系统是否安装了网页浏览器。").arg(url.toString()), MsgWarning);
}

void TFrmUserInfo::openEmail()
{
    const QString address = edtEmail->text().trimmed();
    // An address that fails the check is ignored without any message.
    if (!IsValidEmail(address))
        return;
    const QUrl url(QStringLiteral("mailto:") + address + QStringLiteral("?subject"));
    if (!prompts().openUrl(url))
        ShowMsg(QStringLiteral("无法打开邮件程序，请检查系统是否安装了电子邮件程序。"), MsgWarning);
}

bool TFrmUserInfo::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == edtHomepage)
            openHomepage();
        else if (watched == edtEmail)
            openEmail();
    }
    // The event is not consumed here. The base class's result is returned, so the field itself can
    // still handle the double click.
    return QDialog::eventFilter(watched, event);
}

} // namespace tarvik::admin
