/*
 * Shows the about box as a fixed-size modal dialog: the logo on the left, a grid of product, web
 * site, mail, contact and rights lines on the right, a read-only product note below and an OK
 * button at the foot. The two link labels emit clicked, and the dialog turns that into a browser
 * or mail program launch through prompts().openUrl, with a warning when the launch fails.
 * showModal is the entry point: it builds the dialog on the stack, places it and runs it.
 */
#include "admin/desktop/tfrmaboutinfo.h"

#include "admin/desktop/desktoppictures.h"
#include "data/forms.h"
#include "data/prompts.h"
#include "data/session.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace tarvik::admin {

LinkLabel::LinkLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Qt::blue);
    setPalette(p);
    // The hand while the mouse is over the label, the normal cursor again when it leaves.
    setCursor(Qt::PointingHandCursor);
}

// Emits clicked only for a left-button release inside the label, so pressing on the link and
// dragging off it cancels the click.
void LinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

// Builds the mailto address with the subject passed through QUrlQuery, which encodes the product
// name and the Chinese words for the URL.
QUrl vendorMailUrl()
{
    QUrl url(QStringLiteral("mailto:") + kVendorMail);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), kProductName + QStringLiteral(" 用户咨询"));
    url.setQuery(query);
    return url;
}

// A null parent falls back to the main window, so the box still gets a parent.
TfrmAboutInfo::TfrmAboutInfo(QWidget *parent) : QDialog(parent ? parent : mainWindow())
{
    setObjectName(QStringLiteral("frmAboutInfo"));
    setWindowTitle(QStringLiteral("关于我们"));
    // A single border with the system menu only: no resizing, no help button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(472, 378);

    auto *l = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The logo is drawn at 72 logical pixels for this dialog's device pixel ratio, so it stays
    // sharp on high-resolution screens.
    Image1->setPixmap(desktopPixmap(Picture::Logo, 72, devicePixelRatioF()));
    Image1->setAlignment(Qt::AlignTop);
    top->addWidget(Image1);
    top->addSpacing(12);

    auto *info = new QGridLayout;
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    Label1->setFont(bold);
    info->addWidget(Label1, 0, 0, 1, 2);
    info->addWidget(new QLabel(QStringLiteral("Tarvik网站："), this), 1, 0);
    Label7 = new LinkLabel(kVendorSite, this);
    Label7->setObjectName(QStringLiteral("Label7"));
    info->addWidget(Label7, 1, 1);
    info->addWidget(new QLabel(QStringLiteral("联系信箱："), this), 2, 0);
    Label8 = new LinkLabel(kVendorMail, this);
    Label8->setObjectName(QStringLiteral("Label8"));
    info->addWidget(Label8, 2, 1);
    Label5 = new QLabel(QStringLiteral("联系电话：请见Tarvik网站“联系我们”页"), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    info->addWidget(Label5, 3, 0, 1, 2);
    Label6 = new QLabel(QStringLiteral("版权所有 © %1，保留所有权利。").arg(kCompanyName), this);
    Label6->setObjectName(QStringLiteral("Label6"));
    info->addWidget(Label6, 4, 0, 1, 2);
    // Column 1 takes the spare width, so the link labels keep their left edge beside their
    // captions.
    info->setColumnStretch(1, 1);
    top->addLayout(info, 1);
    l->addLayout(top);

    Memo2 = new QPlainTextEdit(this);
    Memo2->setObjectName(QStringLiteral("Memo2"));
    Memo2->setReadOnly(true);
    Memo2->setPlainText(QStringLiteral(
        "%1是为中小型生产企业编写的生产与库存管理软件：原材料、产成品及其物料清单、客户和供应厂商等基本资料，"
        "原材料和产成品的出入库、生产领料退料、产品销售等八种单据，生产计划、投产、物料需求和生产进度，"
        "以及各种查询统计和报表。单机使用时数据保存在程序目录的数据文件中，多台电脑同时使用时可连接PostgreSQL数据库服务器。")
                            .arg(kProductName));
    // The note gets the stretch and takes all the height that the fixed size leaves over.
    l->addWidget(Memo2, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("确定"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    bottom->addWidget(Button1);
    l->addLayout(bottom);

    connect(Label7, &LinkLabel::clicked, this, &TfrmAboutInfo::openWebsite);
    connect(Label8, &LinkLabel::clicked, this, &TfrmAboutInfo::writeMail);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
}

// Label1 gets the product name and version at each show rather than in the constructor.
void TfrmAboutInfo::showEvent(QShowEvent *event)
{
    Label1->setText(kProductName + kVersion);
    QDialog::showEvent(event);
}

void TfrmAboutInfo::openWebsite()
{
    // A failed launch, for example with no browser set up, ends in a warning that repeats the
    // address.
    if (!prompts().openUrl(QUrl(kVendorSite)))
        ShowMsg(QStringLiteral("无法打开网址 %1，请检查系统是否安装了网页浏览器。").arg(kVendorSite), MsgWarning);
}

void TfrmAboutInfo::writeMail()
{
    if (!prompts().openUrl(vendorMailUrl()))
        ShowMsg(QStringLiteral("无法打开邮件程序，请直接写信到 %1。").arg(kVendorMail), MsgWarning);
}

// The dialog lives on the stack, so it is destroyed when showModal returns; SetFormPlacement
// positions it before it runs.
void TfrmAboutInfo::showModal()
{
    TfrmAboutInfo dlg;
    SetFormPlacement(&dlg, 1);
    prompts().execDialog(dlg);
}

} // namespace tarvik::admin
