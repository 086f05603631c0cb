/*
 * Builds the picture-button desktop: a tab widget with teal tabs on the left and one scrollable
 * page per entry of the static tab table, each page made of button sections laid out by a wrapping
 * flow layout. Buttons reach the main window's actions by the object name Action<code>.
 * Command-bound buttons copy the action's text, visibility and enabled state as it changes, while
 * click-handler buttons look the action up only when clicked. Tab visibility follows the main
 * window's top-level menus, matched to tabs by index, and is refreshed by open and by each show
 * the program asks for. An extra icon-only query button sits at the foot of the tab strip.
 */
#include "admin/desktop/tfrmbtnimage.h"

#include "admin/desktop/desktoppictures.h"
#include "data/forms.h"

#include <QAction>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <vector>

namespace tarvik::admin {

namespace {

// Base colour of the tab strip: lighter for idle tabs, darker for the current tab's text and for
// section headings.
const QColor kTabTeal(22, 124, 128);

// Font of the named family at a pixel size, optionally bold; used for tabs, buttons and headings.
QFont songti(int pixels, bool bold = false)
{
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// Buttons placed left to right and wrapped like words; hidden buttons take no place.
class ButtonFlow : public QLayout {
public:
    explicit ButtonFlow(QWidget *parent) : QLayout(parent) { setSpacing(10); }
    // Deletes only the layout items; the buttons they wrap stay owned by their parent widget.
    ~ButtonFlow() override
    {
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }
    void addItem(QLayoutItem *item) override { m_items << item; }
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override
    {
        // Out-of-range indexes give null, which ends the destructor's loop.
        return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    // Height needed at a given width, measured by a dry run of place; the zero height is never
    // read.
    int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        place(rect, true);
    }
    // The hint equals minimumSize, which is the widest and tallest single visible item plus
    // margins; the real height comes from heightForWidth.
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override
    {
        QSize size;
        for (QLayoutItem *item : m_items)
            if (!item->isEmpty())
                size = size.expandedTo(item->minimumSize());
        const QMargins m = contentsMargins();
        return size + QSize(m.left() + m.right(), m.top() + m.bottom());
    }

private:
    // Lays the items out in `rect` (or only measures); returns the height used.
    int place(const QRect &rect, bool apply) const
    {
        const QRect area = rect.marginsRemoved(contentsMargins());
        int x = area.x(), y = area.y(), line = 0;
        for (QLayoutItem *item : m_items) {
            if (item->isEmpty())
                continue;
            const QSize hint = item->sizeHint();
            // A new line starts only when the item would pass the right edge and the line already
            // holds an item, so an item wider than the area still gets a line of its own instead
            // of leaving an empty one. For example, in a 300-pixel area with 140-pixel buttons and
            // spacing 10, x goes 0, then 150, then 300; 300+140 passes 300, so the third button
            // wraps to x 0 and y 84+10=94.
            if (x + hint.width() > area.right() + 1 && line > 0) {
                x = area.x();
                y += line + spacing();
                line = 0;
            }
            if (apply)
                item->setGeometry(QRect(QPoint(x, y), hint));
            x += hint.width() + spacing();
            line = std::max(line, hint.height());
        }
        const QMargins m = contentsMargins();
        // The height used is the last line's bottom relative to rect's top, plus the bottom
        // margin; in the example above that is 94+84=178 with zero margins.
        return y + line - rect.y() + m.bottom();
    }

    QList<QLayoutItem *> m_items;
};

// Tabs on the left that keep their text level, 140 pixels wide, teal with rounded corners.
class DesktopTabBar : public QTabBar {
public:
    explicit DesktopTabBar(QWidget *parent) : QTabBar(parent)
    {
        setFont(songti(16));
        setIconSize(QSize(32, 32));
        setDrawBase(false);
    }

protected:
    // Every tab is 140 x 56 whatever its text, which sets the strip width that placeFoot centres
    // on.
    QSize tabSizeHint(int) const override { return QSize(140, 56); }
    // Paints the whole bar itself instead of leaving it to the style, so tabs on the west side
    // keep their text level. The bar is filled teal, then each visible tab is drawn as an inset
    // rounded rectangle with its icon 8 pixels in and its text 46 pixels in.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), kTabTeal);
        for (int i = 0; i < count(); ++i) {
            if (!isTabVisible(i))
                continue;
            const QRect r = tabRect(i).adjusted(4, 3, -2, -3);
            const bool current = i == currentIndex();
            QPainterPath shape;
            shape.addRoundedRect(QRectF(r), 9, 9);
            // The current tab takes the page's background colour, so it reads as joined to its
            // page.
            p.fillPath(shape, current ? QColor(240, 250, 249) : kTabTeal.lighter(118));
            p.drawPixmap(QRect(r.left() + 8, r.center().y() - 16, 32, 32), tabIcon(i).pixmap(32, 32));
            p.setPen(current ? kTabTeal.darker(140) : QColor(Qt::white));
            p.drawText(r.adjusted(46, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, tabText(i));
        }
    }
};

class DesktopTabs : public QTabWidget {
public:
    explicit DesktopTabs(QWidget *parent) : QTabWidget(parent)
    {
        setTabBar(new DesktopTabBar(this));
        setTabPosition(QTabWidget::West);
        setDocumentMode(true);
    }
    // A button of its own at the foot of the tab strip, outside every tab.
    void setFootButton(QWidget *button)
    {
        m_foot = button;
        placeFoot();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QTabWidget::resizeEvent(event);
        // Re-placed on each resize, since the foot position depends on the widget's height.
        placeFoot();
    }

private:
    void placeFoot()
    {
        if (!m_foot)
            return;
        // Centred in the 140-pixel strip and 12 pixels above the bottom, so a 76-pixel-wide button
        // lands at x 32; raise keeps it on top of its siblings, the tab bar among them.
        m_foot->move((140 - m_foot->width()) / 2, height() - m_foot->height() - 12);
        m_foot->raise();
    }
    QWidget *m_foot = nullptr;
};

// One group of buttons on a page, with its heading or a line above it; it hides itself while
// every button in it is hidden.
class ButtonSection : public QWidget {
public:
    using QWidget::QWidget;
    // Uses isHidden, the explicit hidden flag, rather than isVisible, so the result is right even
    // before the window is first shown; findChildren also reaches the buttons inside the holder
    // widget.
    void refresh()
    {
        bool any = false;
        for (QToolButton *b : findChildren<QToolButton *>())
            any = any || !b->isHidden();
        setHidden(!any);
    }
};

// With Click, the button keeps its own caption and, when clicked, runs its command if that command
// is visible; with Command, the button mirrors the command.
enum class Binding { Click, Command };

struct ButtonDef {
    const char *name;
    const char *caption; // the button's own (click handler); a bound button shows its command's
    // Code of the main window action named Action<code>.
    int command;
    Picture picture;
};

struct SectionDef {
    const char *heading; // "" for none
    Binding binding;
    // Icon-only buttons of 76 x 72 instead of 140 x 84 with the caption under the icon.
    bool textless;
    std::vector<ButtonDef> buttons;
};

struct TabDef {
    const char *name;
    const char *caption;
    const char *menu; // the main window's top-level menu of the same caption
    Picture picture;
    std::vector<SectionDef> sections;
};

// Built once on the first call; the order of the entries is the order of the tabs, which
// followMenus relies on to match each tab with its menu by index.
const std::vector<TabDef> &tabs()
{
    static const std::vector<TabDef> defs = {
        {"ti300", "业务管理", "mi300", Picture::Plan,
         {{"", Binding::Click, false,
           {{"sb301", "生产计划", 301, Picture::Plan},
            {"sb302", "产品投产", 302, Picture::Launch},
            {"sb303", "原材料入库", 303, Picture::RawIn},
            {"sb304", "原材料出库", 304, Picture::RawOut},
            {"sb305", "生产领料", 305, Picture::Requisition},
            {"sb306", "生产退料", 306, Picture::Return},
            {"sb307", "成品入库", 307, Picture::ProductIn},
            {"sb308", "成品出库", 308, Picture::ProductOut},
            {"sb309", "产品销售", 309, Picture::Sale},
            {"sb310", "销售退货", 310, Picture::SalesReturn}}},
          {"", Binding::Command, false,
           {{"yw501", "生产计划查询", 501, Picture::Query},
            {"yw504", "产品出入查询", 503, Picture::Query},
            {"yw505", "产品销售查询", 508, Picture::Query},
            {"yw502", "材料出入查询", 502, Picture::Query},
            {"yw503", "材料领用查询", 509, Picture::Query}}},
          {"", Binding::Command, false,
           {{"BitBtn11", "物料需求清单", 504, Picture::Requirements},
            {"BitBtn12", "货品物料清单", 510, Picture::Bom},
            {"BitBtn13", "当前原材料库存", 506, Picture::Stock},
            {"BitBtn14", "当前产成品库存", 507, Picture::ProductStock}}}}},
        {"ti400", "查询统计", "mi500", Picture::Query,
         {{"", Binding::Command, true,
           {{"SpeedButton2", "", 503, Picture::ProductIn},
            {"SpeedButton3", "", 510, Picture::Bom},
            {"SpeedButton4", "", 505, Picture::Launch},
            {"SpeedButton5", "", 501, Picture::Plan},
            {"SpeedButton6", "", 502, Picture::RawIn},
            {"SpeedButton7", "", 509, Picture::Requisition},
            {"SpeedButton8", "", 504, Picture::Requirements},
            {"SpeedButton9", "", 506, Picture::Stock},
            {"SpeedButton10", "", 507, Picture::ProductStock},
            {"SpeedButton11", "", 508, Picture::Sale}}},
          {"", Binding::Command, false,
           {{"bb201", "原材料管理", 201, Picture::Materials},
            {"bb202", "产成品管理", 202, Picture::Products},
            {"bb205", "选项...", 205, Picture::Options}}}}},
        {"ti500", "报表中心", "mi400", Picture::Summary,
         {{"领料生产统计", Binding::Command, false,
           {{"bb601", "原材料出入库汇总", 401, Picture::Summary},
            {"bb603", "原材料出入库明细", 402, Picture::Detail},
            {"BitBtn1", "材料生产领用汇总", 403, Picture::Summary},
            {"BitBtn2", "材料生产领用明细", 404, Picture::Detail},
            {"BitBtn3", "产成品出入库汇总", 405, Picture::Summary},
            {"BitBtn4", "产成品出入库明细", 406, Picture::Detail}}},
          {"库存对帐统计", Binding::Command, false,
           {{"BitBtn5", "原材料库存对帐", 407, Picture::Ledger},
            {"BitBtn6", "产成品库存对帐", 408, Picture::Ledger}}},
          {"企业经营分析", Binding::Command, false,
           {{"BitBtn7", "日旬月材料流通分析", 409, Picture::Analysis},
            {"BitBtn8", "日旬月生产能力分析", 410, Picture::Analysis},
            {"BitBtn9", "客户销售汇总统计", 411, Picture::CustomerChart},
            {"BitBtn10", "客户销售明细统计", 412, Picture::CustomerChart}}}}},
        {"ti200", "基本资料", "mi200", Picture::Materials,
         {{"", Binding::Click, false,
           {{"sb201", "原材料管理", 201, Picture::Materials},
            {"sb202", "产成品管理", 202, Picture::Products},
            {"sb203", "原材料类型", 203, Picture::Categories},
            {"sb204", "产成品类型", 204, Picture::Categories},
            {"sb205", "选项...", 205, Picture::Options},
            {"sb206", "客户档案管理", 206, Picture::Customers},
            {"sb207", "供应厂商管理", 207, Picture::Suppliers}}}}},
        {"ti100", "系统管理", "mi100", Picture::Company,
         {{"", Binding::Click, false,
           {{"sb101", "公司信息资料", 101, Picture::Company},
            {"sb102", "更改用户密码", 102, Picture::Password},
            {"sb103", "角色权限管理", 103, Picture::Roles},
            {"sb104", "数据备份恢复", 104, Picture::Backup},
            {"sb105", "系统数据清理", 105, Picture::Clearing},
            {"sb106", "导入材料信息", 106, Picture::Import},
            {"sb107", "导入货品资料", 107, Picture::Import},
            {"sb111", "导入客户资料", 111, Picture::Import},
            {"sb112", "导入供货厂商", 112, Picture::Import}}}}},
    };
    return defs;
}

QToolButton *pictureButton(QWidget *parent, const ButtonDef &def, bool textless)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(def.name));
    b->setIcon(desktopPicture(def.picture));
    b->setIconSize(QSize(48, 48));
    b->setAutoRaise(true);
    b->setFont(songti(14));
    b->setCursor(Qt::PointingHandCursor);
    // Fixed sizes make each button's size hint exact, so ButtonFlow packs the buttons in a regular
    // grid.
    if (textless) {
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setFixedSize(76, 72);
    } else {
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setText(QString::fromUtf8(def.caption));
        b->setFixedSize(140, 84);
    }
    return b;
}

// A button that shows and runs a command of the main window: caption, visibility and enabled
// state follow the command as it changes.
void bindToCommand(QToolButton *button, int code, bool textless)
{
    QAction *command = mainWindowCommand(code);
    // With no such action the button is hidden for good, and the section's refresh counts it as
    // hidden.
    if (!command) {
        button->setHidden(true);
        return;
    }
    // Copies the action's state to the button, then refreshes the nearest enclosing ButtonSection,
    // so a section disappears once all its commands are hidden and comes back when one shows.
    auto follow = [button, command, textless] {
        if (!textless)
            button->setText(command->text());
        button->setToolTip(command->text());
        button->setHidden(!command->isVisible());
        button->setEnabled(command->isEnabled());
        for (QWidget *w = button->parentWidget(); w; w = w->parentWidget())
            if (auto *section = dynamic_cast<ButtonSection *>(w)) {
                section->refresh();
                break;
            }
    };
    follow();
    // Connected with the button as context, so the copying stops when the button is destroyed; a
    // click goes straight to the action's trigger.
    QObject::connect(command, &QAction::changed, button, follow);
    QObject::connect(button, &QToolButton::clicked, command, &QAction::trigger);
}

// A button with a click handler: its own caption, always there; it runs its command only if the
// command is visible when it is clicked.
void runWhenVisible(QToolButton *button, int code)
{
    button->setToolTip(button->text());
    // The action is looked up at click time, so it need not exist when the page is built; a
    // missing or hidden action makes the click do nothing.
    QObject::connect(button, &QToolButton::clicked, button, [code] {
        QAction *command = mainWindowCommand(code);
        if (command && command->isVisible())
            command->trigger();
    });
}

QWidget *buildPage(QWidget *parent, const TabDef &tab)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(QString::fromLatin1(tab.name));
    // The page tracks the viewport's width, so ButtonFlow wraps to it and the scroll bar appears
    // only for extra height.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget(scroll);
    page->setObjectName(QString::fromLatin1(tab.name) + QStringLiteral("Page"));
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, QColor(240, 250, 249));
    page->setPalette(pal);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(18, 10, 18, 10);
    column->setSpacing(6);
    bool first = true;
    for (const SectionDef &section : tab.sections) {
        auto *group = new ButtonSection(page);
        auto *groupLayout = new QVBoxLayout(group);
        groupLayout->setContentsMargins(0, 0, 0, 0);
        // A section with a heading shows it in bold dark teal; one without a heading gets a sunken
        // rule instead, except the first section on the page, which gets nothing.
        if (*section.heading) {
            auto *heading = new QLabel(QString::fromUtf8(section.heading), group);
            heading->setFont(songti(16, true));
            QPalette hp = heading->palette();
            hp.setColor(QPalette::WindowText, kTabTeal.darker(130));
            heading->setPalette(hp);
            groupLayout->addWidget(heading);
        } else if (!first) {
            auto *line = new QFrame(group);
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Sunken);
            groupLayout->addWidget(line);
        }
        first = false;
        auto *holder = new QWidget(group);
        auto *flow = new ButtonFlow(holder);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const ButtonDef &def : section.buttons) {
            QToolButton *b = pictureButton(holder, def, section.textless);
            flow->addWidget(b);
            if (section.binding == Binding::Command)
                bindToCommand(b, def.command, section.textless);
            else
                runWhenVisible(b, def.command);
        }
        groupLayout->addWidget(holder);
        // Checked once all the buttons are bound, so a section whose commands are all missing or
        // hidden starts hidden.
        group->refresh();
        column->addWidget(group);
    }
    // The stretch keeps the sections at the top of the page.
    column->addStretch(1);
    scroll->setWidget(page);
    return scroll;
}

} // namespace

// Finds the action among all descendants of the main window by object name; for example, code 503
// gives Action503. Returns null when there is no main window or no such action.
QAction *mainWindowCommand(int code)
{
    QWidget *main = mainWindow();
    return main ? main->findChild<QAction *>(QStringLiteral("Action%1").arg(code)) : nullptr;
}

TFrmBtnImage::TFrmBtnImage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmBtnImage"));
    setWindowTitle(QStringLiteral("桌面"));
    setWindowIcon(desktopPicture(Picture::Logo));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new DesktopTabs(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(m_pages);
    // Pages are added in table order, which keeps page index i paired with tabs()[i].
    for (const TabDef &tab : tabs())
        m_pages->addTab(buildPage(m_pages, tab), desktopPicture(tab.picture), QString::fromUtf8(tab.caption));
    m_pages->setCurrentIndex(0);

    // The product query, outside the tabs: at the foot of the tab strip.
    QToolButton *outside = pictureButton(m_pages, {"SpeedButton1", "", 503, Picture::Query}, true);
    // The foot button has no ButtonSection ancestor, so its follow step only mirrors the action.
    bindToCommand(outside, 503, true);
    static_cast<DesktopTabs *>(m_pages)->setFootButton(outside);
    resize(860, 600);
}

TFrmBtnImage *TFrmBtnImage::open()
{
    // Tab visibility is synced with the main window's menus on every open.
    TFrmBtnImage *desktop = ShowChildForm<TFrmBtnImage>();
    desktop->followMenus();
    return desktop;
}

QToolButton *TFrmBtnImage::button(const QString &objectName) const
{
    return findChild<QToolButton *>(objectName);
}

void TFrmBtnImage::followMenus()
{
    QWidget *main = mainWindow();
    // Bounded by both counts, so a tab with no table entry is left as it is. A tab shows only when
    // a menu with its object name exists and that menu's action is visible, and every tab hides
    // when there is no main window.
    for (int i = 0; i < m_pages->count() && i < int(tabs().size()); ++i) {
        QMenu *menu = main ? main->findChild<QMenu *>(QString::fromLatin1(tabs()[size_t(i)].menu)) : nullptr;
        m_pages->setTabVisible(i, menu && menu->menuAction()->isVisible());
    }
}

void TFrmBtnImage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Shows the program asks for resync the tabs; spontaneous shows from the window system, such
    // as a restore from minimized, do not.
    if (!event->spontaneous())
        followMenus();
}

void TFrmBtnImage::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the desktop; other keys go on to QWidget.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tarvik::admin
