/*
 * Builds and runs the program's main frame: an MDI area that hosts every child window, menus
 * assembled from the command catalogue, and a five-panel status bar whose clock a one-second timer
 * refreshes. The catalogue actions are created once as direct children of the window, each named
 * Action plus its code. The menus then pick them up by that name, and the login code later hides
 * them by the same names. The first showing runs the start-up steps once. Closing asks first,
 * closes the children newest first and saves the window's place in config.ini for the next start.
 */
#include "app/frmmain.h"

#include "app/appconfig.h"
#include "app/frmoperlogin.h"
#include "data/commands.h"
#include "data/dmdata.h"
#include "data/forms.h"
#include "data/prompts.h"
#include "data/session.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QUrl>

namespace tarvik::app {

namespace {

// Zero in the code lists of buildMenus marks a menu separator, not a command.
constexpr int kSeparator = 0;

// Builds the face named in the string at a pixel size; the login dialog's file has the same
// helper.
QFont songti(int pixels)
{
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(pixels);
    return f;
}

} // namespace

TFrmMain::TFrmMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FrmMain"));
    setFont(songti(14));

    m_area = new QMdiArea(this);
    m_area->setObjectName(QStringLiteral("mdiArea"));
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_area->setActivationOrder(QMdiArea::CreationOrder);
    setCentralWidget(m_area);
    // The host is registered here and cleared in the destructor only while it still points at this
    // area.
    setChildHost(m_area);
    setMainWindow(this);

    buildMenus();
    buildStatusBar();

    // Ticks every second, and each tick rewrites the clock panel through updateClock.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TFrmMain::updateClock);
    Timer1->start();

    // Last step: the geometry saved in config.ini, or the whole screen when there is none.
    placeAsLastTime();
}

void TFrmMain::placeAsLastTime()
{
    // The first time the window fills the screen; after that it opens where it was left.
    const QStringList parts = config().readString(kSectionConfig, kKeyMainWindowPlace).split(QLatin1Char(','));
    // Stays a null, and so invalid, rectangle unless all four comma-separated parts parse as
    // integers; "10,20,800,x" fails at the fourth part and leaves it null.
    QRect place;
    if (parts.size() == 4) {
        int v[4];
        bool ok = true;
        // The loop stops at the first part that fails to parse, so ok afterwards means every part
        // parsed.
        for (int i = 0; i < 4 && ok; ++i)
            v[i] = parts[i].trimmed().toInt(&ok);
        if (ok)
            place = QRect(v[0], v[1], v[2], v[3]);
    }
    // The screen that holds the centre of the saved rectangle; a place saved on a monitor that is
    // no longer attached gives none.
    const QScreen *screen = place.isValid() ? QGuiApplication::screenAt(place.center()) : nullptr;
    // A missing screen, or a saved rectangle below 400 by 300 (300 wide, for example), falls back
    // to the full work area.
    if (!screen || place.width() < 400 || place.height() < 300) {
        // The whole work area, also where no window manager acts on the maximised state (a bare X
        // server, some remote desktops): there the window would stay at its normal size.
        const QScreen *primary = QGuiApplication::primaryScreen();
        if (primary)
            setGeometry(primary->availableGeometry());
        else
            SetFormPlacement(this, 2);
        // The maximised flag is set in either fallback case, on top of the geometry.
        setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    // Clipped to that screen's work area, so a window saved partly off-screen opens inside it;
    // only then is the stored maximised state applied.
    setGeometry(place.intersected(screen->availableGeometry()));
    if (config().readBool(kSectionConfig, kKeyMainWindowMaximized, false))
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TFrmMain::rememberPlace()
{
    const bool maximized = isMaximized();
    // While maximised, the normal geometry is saved, so the next start has a size to return to;
    // the maximised state is kept in its own key.
    const QRect r = maximized ? normalGeometry() : geometry();
    // An invalid rectangle is never written, so the stored place is only ever replaced by a usable
    // one.
    if (!r.isValid())
        return;
    // Written in the same x,y,w,h format that placeAsLastTime parses.
    config().writeString(kSectionConfig, kKeyMainWindowPlace,
                         QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()));
    config().writeBool(kSectionConfig, kKeyMainWindowMaximized, maximized);
}

TFrmMain::~TFrmMain()
{
    // Clears the shared host only while it is still this area, so a host registered since then
    // stays.
    if (childHost() == m_area)
        setChildHost(nullptr);
}

void TFrmMain::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    // One action per catalogue entry, parented to the window itself so that commandAction finds it
    // among the direct children; the menus below only add these existing actions.
    for (const CommandInfo &c : commandCatalogue()) {
        auto *a = new QAction(c.caption, this);
        a->setObjectName(QStringLiteral("Action%1").arg(c.code));
        const int code = c.code;
        connect(a, &QAction::triggered, this, [this, code] {
            // This window handles compaction and the choice of a network database itself; every
            // other code goes to the screen registry.
            if (code == 108)
                compactDatabase();
            else if (code == 109)
                chooseNetworkDatabase();
            else
                openCommand(code);
        });
    }

    // Menus without a parent menu go on the menu bar. The object names set here are the ones that
    // menuNamed and SetLimits look up.
    auto addMenu = [&](QMenu *parentMenu, const QString &name, const QString &caption) {
        QMenu *m = parentMenu ? parentMenu->addMenu(caption) : bar->addMenu(caption);
        m->setObjectName(name);
        m->menuAction()->setObjectName(name + QStringLiteral("Item"));
        return m;
    };
    auto addCommands = [&](QMenu *m, std::initializer_list<int> codes) {
        for (int code : codes) {
            if (code == kSeparator)
                m->addSeparator();
            else
                m->addAction(commandAction(code));
        }
    };
    auto addItem = [&](QMenu *m, const QString &name, const QString &caption, void (TFrmMain::*slot)()) {
        QAction *a = m->addAction(caption);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };

    // Each top menu's name carries the hundreds of its command codes (mi100 holds 101 to 112,
    // counting nImport), and SetLimits relies on this to hide a menu that has no permitted
    // command.
    QMenu *mi100 = addMenu(nullptr, QStringLiteral("mi100"), QStringLiteral("系统管理"));
    addCommands(mi100, {101, 102, 103, 110, kSeparator, 104, 105, 108, 109});
    QMenu *nImport = addMenu(mi100, QStringLiteral("nImport"), QStringLiteral("Excel 导入数据"));
    addCommands(nImport, {106, 107, 111, 112});
    mi100->addSeparator();
    addItem(mi100, QStringLiteral("N43"), QStringLiteral("重新登录"), &TFrmMain::relogin);
    QAction *exitItem = mi100->addAction(QStringLiteral("退出系统"));
    exitItem->setObjectName(QStringLiteral("N5"));
    // Exit goes through close, and so through closeEvent with its question.
    connect(exitItem, &QAction::triggered, this, &QWidget::close);

    addCommands(addMenu(nullptr, QStringLiteral("mi200"), QStringLiteral("基本资料")),
                {201, 202, 206, 207, 203, 204, kSeparator, 205});
    addCommands(addMenu(nullptr, QStringLiteral("mi300"), QStringLiteral("业务管理")),
                {301, 302, kSeparator, 303, 304, 305, 306, 307, 308, 309, 310});
    addCommands(addMenu(nullptr, QStringLiteral("mi500"), QStringLiteral("查询统计")),
                {501, 502, 509, 503, 508, kSeparator, 504, 510, 505, 506, 507});
    addCommands(addMenu(nullptr, QStringLiteral("mi400"), QStringLiteral("报表中心")),
                {401, 402, 403, 404, 405, 406, 411, 412, kSeparator, 407, 408, 409, 410});

    // Kept in a member because updateWindowMenu appends the list of open windows to it each time
    // it opens.
    m_windowMenu = addMenu(nullptr, QStringLiteral("vWindows"), QStringLiteral("窗体"));
    QAction *vw1 = m_windowMenu->addAction(QStringLiteral("重叠"));
    vw1->setObjectName(QStringLiteral("vw1"));
    connect(vw1, &QAction::triggered, m_area, &QMdiArea::cascadeSubWindows);
    addItem(m_windowMenu, QStringLiteral("vw2"), QStringLiteral("横向重排"), &TFrmMain::tileHorizontally);
    addItem(m_windowMenu, QStringLiteral("vw3"), QStringLiteral("纵向重排"), &TFrmMain::tileVertically);
    m_windowMenu->addSeparator();
    QAction *vw4 = m_windowMenu->addAction(QStringLiteral("切换"));
    vw4->setObjectName(QStringLiteral("vw4"));
    connect(vw4, &QAction::triggered, m_area, &QMdiArea::activateNextSubWindow);
    QAction *vw5 = m_windowMenu->addAction(QStringLiteral("关闭"));
    vw5->setObjectName(QStringLiteral("vw5"));
    connect(vw5, &QAction::triggered, m_area, &QMdiArea::closeActiveSubWindow);
    QAction *vw6 = m_windowMenu->addAction(QStringLiteral("全部关闭"));
    vw6->setObjectName(QStringLiteral("vw6"));
    connect(vw6, &QAction::triggered, this, [this] { closeAllChildren(); });
    connect(m_windowMenu, &QMenu::aboutToShow, this, &TFrmMain::updateWindowMenu);

    QMenu *nFz = addMenu(nullptr, QStringLiteral("nFz"), QStringLiteral("辅助"));
    addItem(nFz, QStringLiteral("N24"), QStringLiteral("计算器"), &TFrmMain::startCalculator);
    addItem(nFz, QStringLiteral("N25"), QStringLiteral("笔记本"), &TFrmMain::startTextEditor);
    nFz->addSeparator();
    addItem(nFz, QStringLiteral("N8"), QStringLiteral("帮助文件"), &TFrmMain::openHelp);
    addItem(nFz, QStringLiteral("N7"), QStringLiteral("关于我们"), &TFrmMain::showAbout);
    addItem(nFz, QStringLiteral("N27"), QStringLiteral("访问我们的网站"), &TFrmMain::openWebsite);

    // An action placed straight on the bar, not inside a menu; itemNamed finds it among the bar's
    // own actions.
    QAction *n41 = bar->addAction(QStringLiteral("导航图"));
    n41->setObjectName(QStringLiteral("N41"));
    connect(n41, &QAction::triggered, this, &TFrmMain::showDesktop);
}

void TFrmMain::buildStatusBar()
{
    QStatusBar *sb = statusBar();
    sb->setObjectName(QStringLiteral("StatusBar1"));
    sb->setFont(songti(13));
    sb->setSizeGripEnabled(true);
    // Widths of the first four panels; the fifth takes the remaining space.
    const int widths[] = {100, 100, 100, 140};
    // Panels 0 and 2 hold captions, panel 1 the operator, panel 3 the clock, and panel 4 the title
    // and support line.
    for (int i = 0; i < 5; ++i) {
        auto *l = new QLabel(this);
        l->setObjectName(QStringLiteral("Panel%1").arg(i));
        l->setFont(songti(13));
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        if (i < 4) {
            // The designed widths, unless the font on this desktop needs more for the clock.
            const int needed = l->fontMetrics().horizontalAdvance(QStringLiteral(" 0000-00-00 00:00:00")) + 12;
            l->setFixedWidth(i == 3 ? std::max(widths[i], needed) : widths[i]);
            sb->addWidget(l);
        } else {
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            sb->addWidget(l, 1);
        }
        m_panels[size_t(i)] = l;
    }
    m_panels[0]->setText(QStringLiteral(" 当前用户"));
    m_panels[2]->setText(QStringLiteral(" 当前日期时间"));
    m_panels[4]->setText(kAppTitle + QStringLiteral("    技术支持：") + kCompanyName + QLatin1Char(' '));
    // Fills the clock at once instead of leaving it blank until the first timer tick.
    updateClock();
}

QAction *TFrmMain::commandAction(int code) const
{
    // Direct children only: the catalogue actions are children of the window, while the items that
    // addItem creates are children of their menus.
    return findChild<QAction *>(QStringLiteral("Action%1").arg(code), Qt::FindDirectChildrenOnly);
}

QMenu *TFrmMain::menuNamed(const QString &objectName) const
{
    // Searches every descendant of the bar, so nested menus such as nImport are found too; returns
    // nullptr for an unknown name.
    return menuBar()->findChild<QMenu *>(objectName);
}

QAction *TFrmMain::itemNamed(const QString &objectName) const
{
    // Bar-level actions (each menu's own entry, and N41) are searched before the items inside
    // every menu, nested menus included; the first match wins.
    for (QAction *a : menuBar()->actions())
        if (a->objectName() == objectName)
            return a;
    for (QMenu *m : menuBar()->findChildren<QMenu *>())
        for (QAction *a : m->actions())
            if (a->objectName() == objectName)
                return a;
    return nullptr;
}

void TFrmMain::setOperatorPanel(const QString &name)
{
    // The leading space matches the captions of the other panels.
    m_panels[1]->setText(QLatin1Char(' ') + name);
}

void TFrmMain::updateClock()
{
    m_panels[3]->setText(QLatin1Char(' ') + now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

void TFrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Only the first showing runs the start-up steps; a window shown again after being hidden does
    // not repeat them.
    if (!m_shown)
        runShowSteps();
}

void TFrmMain::runShowSteps()
{
    // Guarded by m_shown, so a direct call and the later showEvent together run the steps only
    // once.
    if (m_shown)
        return;
    m_shown = true;
    setWindowTitle(kProductName + kVersion);
    if (ScreenRegistry::has(kScreenDesktop))
        ScreenRegistry::open(kScreenDesktop);
    setOperatorPanel(loginContext().OperName);
    updateClock();
    // The config.ini options are loaded before the backup check reads
    // systemOptions().BackupPolicy.
    loadConfigOptions();
    // Without a data module, the backup and the display formats are skipped; the other steps still
    // run.
    if (dmData) {
        if (TdmData::BackupDue(systemOptions().BackupPolicy, today()))
            dmData->AutoBackup();
        dmData->BuildDisplayFormats();
    }
}

void TFrmMain::closeEvent(QCloseEvent *event)
{
    // When the exit is asked about, the question comes first and then the children close; a No, or
    // a child that stays open, cancels the close and leaves the timer running.
    if (!m_noQuestion) {
        if (ShowMsg(QStringLiteral("真的要退出“") + kProductName + QStringLiteral("”软件吗？"), MsgQuestion) != MsgOk) {
            event->ignore();
            return;
        }
        // Each child window may still hold unsaved work and ask about it; one that stays keeps the program open.
        if (!closeAllChildren()) {
            event->ignore();
            return;
        }
    }
    Timer1->stop();
    // The place is saved only after a real showing and an exit that was asked about, so
    // closeWithoutAsking after a failed start-up login leaves the stored place untouched.
    if (m_shown && !m_noQuestion)
        rememberPlace();
    event->accept();
}

void TFrmMain::closeWithoutAsking()
{
    // Setting the flag before close makes closeEvent skip both the question and the closing of the
    // children.
    m_noQuestion = true;
    close();
}

void TFrmMain::notAvailable()
{
    ShowMsg(kMsgNotAvailable, MsgInfo);
}

void TFrmMain::openCommand(int code)
{
    // ScreenRegistry::open returning false means no opener exists for the code, which brings up
    // the not-available message.
    if (!ScreenRegistry::open(code))
        notAvailable();
}

void TFrmMain::showDesktop()
{
    if (!ScreenRegistry::open(kScreenDesktop))
        notAvailable();
}

void TFrmMain::showAbout()
{
    if (!ScreenRegistry::open(kScreenAbout))
        notAvailable();
}

bool TFrmMain::closeAllChildren()
{
    // Closed newest first, in reverse creation order, and any child may refuse; the result is true
    // only when no sub-window remains in the area afterwards.
    const QList<QMdiSubWindow *> subs = m_area->subWindowList(QMdiArea::CreationOrder);
    for (auto it = subs.crbegin(); it != subs.crend(); ++it)
        (*it)->close();
    return m_area->subWindowList().isEmpty();
}

void TFrmMain::compactDatabase()
{
    // Does nothing without a data module, and nothing if any window refuses to close.
    if (!dmData)
        return;
    // Windows hold rows and statements of their own: they go before the file is rewritten.
    if (!closeAllChildren())
        return;
    if (dmData->CompactDatabase())
        ShowMsg(QStringLiteral("压缩数据库成功！"), MsgInfo);
    else
        ShowMsg(QStringLiteral("压缩数据库失败！"), MsgError);
}

void TFrmMain::chooseNetworkDatabase()
{
    // Starts in the program folder and offers database files or all files.
    const QString file = prompts().openFile(
        QStringLiteral("连接网络数据库"), programFolder(),
        {QStringLiteral("Tarvik 数据库文件 (*.db)"), QStringLiteral("所有文件 (*)")});
    // An empty name means the dialog was cancelled.
    if (file.isEmpty())
        return;
    // The running connection stays; the chosen database is opened at the next start.
    if (!config().writeString(kSectionConfig, kKeyDataSource, QDir::toNativeSeparators(file)))
        ShowMsg(QStringLiteral("无法写入配置文件“%1”，所选数据库未能记住！").arg(config().fileName()), MsgError);
}

void TFrmMain::relogin()
{
    // Relogin mode: cancelling or failing keeps the program running and the current login
    // unchanged.
    ShowLoginDialog(true, this);
}

void TFrmMain::tile(Qt::Orientation orientation)
{
    // Hidden and minimised windows keep their place; the rest share the viewport in creation
    // order, each getting an equal slice and the last one the remainder.
    QList<QMdiSubWindow *> subs;
    for (QMdiSubWindow *s : m_area->subWindowList(QMdiArea::CreationOrder))
        if (s->isVisible() && !s->isMinimized())
            subs << s;
    if (subs.isEmpty())
        return;
    const QRect area = m_area->viewport()->rect();
    const int n = int(subs.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow *s = subs[i];
        // A maximised window is returned to normal first, so that it takes its slice.
        if (s->isMaximized())
            s->showNormal();
        if (orientation == Qt::Horizontal) {
            // For example, a 700-pixel-high viewport and three windows give slices of 233 at y 0,
            // 233 and 466, and the last window is 234 high to absorb the rounding.
            const int h = area.height() / n;
            s->setGeometry(0, i * h, area.width(), i == n - 1 ? area.height() - i * h : h);
        } else {
            const int w = area.width() / n;
            s->setGeometry(i * w, 0, i == n - 1 ? area.width() - i * w : w, area.height());
        }
    }
}

void TFrmMain::tileHorizontally()
{
    tile(Qt::Horizontal);
}

void TFrmMain::tileVertically()
{
    tile(Qt::Vertical);
}

void TFrmMain::updateWindowMenu()
{
    // Drops the entries of the previous opening, separator included; deleteLater leaves their
    // deletion to the event loop.
    for (QAction *a : std::as_const(m_windowListActions)) {
        m_windowMenu->removeAction(a);
        a->deleteLater();
    }
    m_windowListActions.clear();
    const QList<QMdiSubWindow *> subs = m_area->subWindowList(QMdiArea::CreationOrder);
    // With no window open, the menu ends at the arrangement commands, without a trailing
    // separator.
    if (subs.isEmpty())
        return;
    m_windowListActions << m_windowMenu->addSeparator();
    int n = 0;
    for (QMdiSubWindow *s : subs) {
        // The inner widget's title, falling back to the frame's own title.
        const QString title = s->widget() ? s->widget()->windowTitle() : s->windowTitle();
        // Numbered from 1 with an ampersand, so the digit becomes the item's keyboard accelerator:
        // the third window reads "&3 title".
        QAction *a = m_windowMenu->addAction(QStringLiteral("&%1 %2").arg(++n).arg(title));
        a->setCheckable(true);
        a->setChecked(s == m_area->activeSubWindow());
        // Choosing an entry restores a minimised window before activating it.
        connect(a, &QAction::triggered, this, [this, s] {
            if (s->isMinimized())
                s->showNormal();
            m_area->setActiveSubWindow(s);
        });
        m_windowListActions << a;
    }
}

void TFrmMain::startFirstOf(const QStringList &programs, const QString &missingMessage)
{
    // Tries the programs in order and stops at the first one that starts; the message appears only
    // when none of them starts.
    for (const QString &p : programs)
        if (prompts().startProgram(p, {}))
            return;
    ShowMsg(missingMessage, MsgInfo);
}

void TFrmMain::startCalculator()
{
    startFirstOf({QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"), QStringLiteral("mate-calc"),
                  QStringLiteral("galculator"), QStringLiteral("qalculate-gtk"), QStringLiteral("xcalc")},
                 QStringLiteral("没有找到计算器程序，请先在系统中安装一个计算器（例如 gnome-calculator 或 kcalc）。"));
}

void TFrmMain::startTextEditor()
{
    startFirstOf({QStringLiteral("gnome-text-editor"), QStringLiteral("gedit"), QStringLiteral("kate"),
                  QStringLiteral("kwrite"), QStringLiteral("mousepad"), QStringLiteral("pluma"), QStringLiteral("xed"),
                  QStringLiteral("featherpad"), QStringLiteral("leafpad")},
                 QStringLiteral("没有找到文本编辑器程序，请先在系统中安装一个文本编辑器（例如 gedit 或 kate）。"));
}

void TFrmMain::openHelp()
{
    // help.html sits next to the program; a missing file is reported separately from a failure to
    // open it.
    const QString file = QDir(programFolder()).filePath(QStringLiteral("help.html"));
    if (!QFileInfo::exists(file)) {
        ShowMsg(QStringLiteral("帮助文件“%1”不存在！").arg(QDir::toNativeSeparators(file)), MsgWarning);
        return;
    }
    if (!prompts().openUrl(QUrl::fromLocalFile(file)))
        ShowMsg(QStringLiteral("无法打开帮助文件“%1”，请检查系统是否安装了网页浏览器。").arg(QDir::toNativeSeparators(file)),
                MsgWarning);
}

void TFrmMain::openWebsite()
{
    if (!prompts().openUrl(QUrl(kVendorSite)))
        ShowMsg(QStringLiteral("无法打开网址 %1，请检查系统是否安装了网页浏览器。").arg(kVendorSite), MsgWarning);
}

} // namespace tarvik::app
