#include "app/startup.h"

#include "app/appconfig.h"
#include "app/frmmain.h"
#include "app/frmoperlogin.h"
#include "app/frmsplash.h"
#include "data/prompts.h"
#include "data/session.h"
#include "data/widgets/inputguard.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLibraryInfo>
#include <QPainter>
#include <QThread>

#include <utility>

namespace tarvik::app {

namespace {

// The program's icon (title bars, child windows, task bar), drawn rather than shipped.
QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x1F, 0x5F, 0xA8));
        p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size / 6.0, size / 6.0);
        QFont f(QStringLiteral("Noto Sans CJK SC"));
        f.setBold(true);
        f.setPixelSize(int(size * 0.62));
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("T"));
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace

Startup::Startup() = default;

Startup::~Startup()
{
    // Child windows may still use the data module while they close.
    m_main.reset();
    if (dmData == m_dm.get())
        dmData = nullptr;
    m_dm.reset();
    if (m_speaksChinese)
        QLocale::setDefault(m_localeBefore);
    for (const auto &t : m_translators)
        QCoreApplication::removeTranslator(t.get());
}

void Startup::speakChinese()
{
    if (m_speaksChinese)
        return;
    m_speaksChinese = true;
    m_localeBefore = QLocale();
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto t = std::make_unique<QTranslator>();
    if (t->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), folder) && QCoreApplication::installTranslator(t.get()))
        m_translators.push_back(std::move(t));
}

void Startup::showSplash()
{
    m_splash = std::make_unique<TfrmSplash>();
    m_splashTexts << m_splash->history();
    m_splash->show();
    m_splash->repaintNow();
}

void Startup::closeSplash()
{
    m_splash.reset();
}

void Startup::splashStatus(const QString &text)
{
    if (m_splash)
        m_splash->setStatus(text);
    m_splashTexts << text;
}

void Startup::warnIfNetworkFileSystem(const Database &db)
{
    if (db.isSqlite() && Database::isNetworkFileSystem(db.spec().path))
        ShowMsg(kMsgNetworkFileSystem.arg(QDir::toNativeSeparators(db.spec().path)), MsgWarning);
}

std::unique_ptr<Database> Startup::connectDatabase()
{
    if (!m_splash)
        showSplash();
    QString target = config().readString(kSectionConfig, kKeyDataSource).trimmed();
    if (target.isEmpty())
        target = defaultDatabasePath();
    for (;;) {
        if (m_splash)
            m_splash->repaintNow();
        splashStatus(QStringLiteral("正在连接数据库 ....."));
        auto db = Database::open(target);
        if (db) {
            splashStatus(QStringLiteral("连接成功，正在登录 ..."));
            return std::move(db).value();
        }
        closeSplash();
        // A database file that cannot be opened needs no message: the user points to the right
        // file. A server that cannot be reached is another matter (down, a wrong password, no
        // tables yet): say why, with the server's own words, before offering a file instead.
        if (ConnectionSpec::isUri(target))
            ShowMsg(QStringLiteral("无法连接数据库服务器“%1”，请检查网络和数据库设置。\n"
                                   "可以选择一个数据库文件继续，或取消退出程序。")
                        .arg(ConnectionSpec::parse(target).display()),
                    MsgError, db.error().message + QLatin1Char('\n') + db.error().detail);
        const QString chosen = prompts().openFile(QString(), programFolder(), {});
        if (chosen.isEmpty())
            return nullptr;
        target = QDir::toNativeSeparators(chosen);
        if (!config().writeString(kSectionConfig, kKeyDataSource, target))
            ShowMsg(QStringLiteral("无法写入配置文件“%1”，下次启动时需要重新选择数据库。").arg(config().fileName()),
                    MsgWarning);
        showSplash();
    }
}

bool Startup::start()
{
    speakChinese();
    QApplication::setApplicationName(kAppTitle);
    QApplication::setWindowIcon(programIcon());
    InputGuard::install();
    showSplash();

    auto db = connectDatabase();
    if (!db) {
        closeSplash();
        return false;
    }
    m_dm = std::make_unique<TdmData>(std::move(db));
    dmData = m_dm.get();
    // The file's own check runs beside the start-up (a large file takes seconds); writes wait for
    // it. A damaged file is told at once, or once the splash is gone so the box cannot open behind it.
    m_dm->StartFileCheck([this](const QString &message, const QString &detail) {
        if (m_splash)
            m_damaged = {message, detail};
        else
            ShowMsg(message, MsgError, detail);
    });
    registerLayerScreens();

    splashStatus(QStringLiteral("连接成功，正在登录 ....."));
    m_main = std::make_unique<TFrmMain>();
    splashStatus(QStringLiteral("连接成功，正在登录 ..."));
    QThread::msleep(20);
    splashStatus(QStringLiteral("连接成功，正在登录 ....."));
    closeSplash();
    // After the splash is gone, so the warning cannot open behind it.
    warnIfNetworkFileSystem(m_dm->db());
    if (!m_damaged.first.isEmpty()) {
        const auto damaged = std::exchange(m_damaged, {});
        ShowMsg(damaged.first, MsgError, damaged.second);
    }

    if (!ShowLoginDialog(false, m_main.get())) {
        m_main->closeWithoutAsking();
        m_main.reset();
        return false;
    }
    m_main->show();
    return true;
}

} // namespace tarvik::app
