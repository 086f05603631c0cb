#include "data/report/report.h"

#include "data/report/templateengine.h"
#include "data/session.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPageRanges>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

#include <QtGui/private/qtextdocument_p.h>

#include <algorithm>
#include <cmath>

namespace tarvik {

namespace {

// Layout is done at 96 dots per inch whatever the screen, so pages break the
// same on every workstation and in tests.
constexpr double kLayoutDpi = 96.0;
constexpr double kFooterStrip = 22.0; // document units kept free for the page footer

QPaintDevice *layoutDevice()
{
    static QImage device = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        img.setDotsPerMeterX(3780);
        img.setDotsPerMeterY(3780);
        return img;
    }();
    return &device;
}

bool hasOwnBorder(const QTextTableCellFormat &f)
{
    for (int p = QTextFormat::TableCellTopBorder; p <= QTextFormat::TableCellRightBorderBrush; ++p)
        if (f.hasProperty(p))
            return true;
    return false;
}

// Collapsed table borders (the kit's lists and bill lines) as the cells' own
// borders. The text layout works out each collapsed edge from the cells on both
// sides of it, looking each neighbour up through the whole document: a long list
// spends most of its layout and painting there, and more per row the longer it
// is. The same lines drawn by the cells themselves cost next to nothing: each cell
// draws its right and bottom edge, the first column its left and the first row its
// top, in the table's border width, style and colour, with the same room around
// the table and the text in the same place. One difference remains: a row of
// several lines whose first line just fits at the foot of a page is split there,
// where the collapsed model moves it whole to the next page. A table whose cells
// set borders of their own is left as it is.
void separateCollapsedBorders(QTextDocument &doc)
{
    QList<QTextTable *> tables;
    for (QTextFrame *f : doc.rootFrame()->childFrames()) {
        if (auto *t = qobject_cast<QTextTable *>(f); t && t->format().borderCollapse())
            tables << t;
    }
    for (QTextTable *t : std::as_const(tables)) {
        const QTextTableFormat tf = t->format();
        const qreal width = tf.border();
        const QTextFrameFormat::BorderStyle style = tf.borderStyle();
        const QBrush brush = tf.borderBrush();
        bool own = false;
        for (int r = 0; r < t->rows() && !own; ++r)
            for (int c = 0; c < t->columns() && !own; ++c)
                own = hasOwnBorder(t->cellAt(r, c).format().toTableCellFormat());
        if (own)
            continue;
        for (int r = 0; r < t->rows(); ++r) {
            for (int c = 0; c < t->columns(); ++c) {
                QTextTableCell cell = t->cellAt(r, c);
                if (cell.row() != r || cell.column() != c)
                    continue; // a spanning cell, done where it starts
                QTextTableCellFormat f = cell.format().toTableCellFormat();
                // A collapsed edge lies half in each cell: the text keeps its place
                // when half the border moves from the bottom and right padding to the top and left.
                auto padding = [&](int property) { return f.hasProperty(property) ? f.doubleProperty(property) : tf.cellPadding(); };
                const qreal half = width / 2;
                f.setTopPadding(padding(QTextFormat::TableCellTopPadding) + half);
                f.setLeftPadding(padding(QTextFormat::TableCellLeftPadding) + half);
                f.setBottomPadding(std::max<qreal>(0, padding(QTextFormat::TableCellBottomPadding) - half));
                f.setRightPadding(std::max<qreal>(0, padding(QTextFormat::TableCellRightPadding) - half));
                f.setRightBorder(width);
                f.setRightBorderStyle(style);
                f.setRightBorderBrush(brush);
                f.setBottomBorder(width);
                f.setBottomBorderStyle(style);
                f.setBottomBorderBrush(brush);
                if (c == 0) {
                    f.setLeftBorder(width);
                    f.setLeftBorderStyle(style);
                    f.setLeftBorderBrush(brush);
                }
                if (r == 0) {
                    f.setTopBorder(width);
                    f.setTopBorderStyle(style);
                    f.setTopBorderBrush(brush);
                }
                cell.setFormat(f);
            }
        }
        QTextTableFormat separate = tf;
        separate.setBorderCollapse(false);
        separate.setBorder(0);
        separate.setCellSpacing(0);
        // The collapsed model keeps the table's border width free around it.
        separate.setTopMargin(tf.topMargin() + width);
        separate.setBottomMargin(tf.bottomMargin() + width);
        separate.setLeftMargin(tf.leftMargin() + width);
        separate.setRightMargin(tf.rightMargin() + width);
        t->setFormat(separate);
    }
}

QFont reportDefaultFont()
{
    QFont f;
    f.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("Noto Serif CJK SC"),
                   QStringLiteral("Noto Sans CJK SC")});
    f.setPointSizeF(10);
    return f;
}

} // namespace

// ------------------------------------------------------------------ page set-up

ReportPageSetup parsePageSetup(const QString &html)
{
    ReportPageSetup s;
    QPageSize size(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins(10, 10, 10, 10);

    static const QRegularExpression metaTag(QStringLiteral("<meta\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression nameAttr(QStringLiteral("\\bname\\s*=\\s*\"([^\"]*)\""),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression contentAttr(QStringLiteral("\\bcontent\\s*=\\s*\"([^\"]*)\""),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression sizeText(QStringLiteral("^\\s*(\\d+(?:\\.\\d+)?)\\s*[x×*]\\s*(\\d+(?:\\.\\d+)?)\\s*(mm)?\\s*$"),
                                             QRegularExpression::CaseInsensitiveOption);

    bool landscapeFromSize = false;
    auto it = metaTag.globalMatch(html);
    while (it.hasNext()) {
        const QString tag = it.next().captured(0);
        const QString name = nameAttr.match(tag).captured(1).trimmed().toLower();
        const QString content = contentAttr.match(tag).captured(1).trimmed();
        if (name == QLatin1String("paper")) {
            const QString c = content.toUpper();
            static const QList<std::pair<QString, QPageSize::PageSizeId>> named{
                {QStringLiteral("A3"), QPageSize::A3},       {QStringLiteral("A4"), QPageSize::A4},
                {QStringLiteral("A5"), QPageSize::A5},       {QStringLiteral("B5"), QPageSize::B5},
                {QStringLiteral("LETTER"), QPageSize::Letter}, {QStringLiteral("LEGAL"), QPageSize::Legal}};
            bool found = false;
            for (const auto &[n, id] : named) {
                if (c == n) {
                    size = QPageSize(id);
                    found = true;
                }
            }
            const auto m = sizeText.match(content);
            if (!found && m.hasMatch()) {
                double w = m.captured(1).toDouble();
                double h = m.captured(2).toDouble();
                if (w >= 20 && h >= 20 && w <= 2000 && h <= 2000) {
                    // Paper sizes are kept upright; a wide form prints landscape.
                    landscapeFromSize = w > h;
                    if (landscapeFromSize)
                        std::swap(w, h);
                    size = QPageSize(QSizeF(w, h), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
                }
            }
        } else if (name == QLatin1String("orientation")) {
            const QString c = content.toLower();
            if (c == QLatin1String("landscape") || c == QStringLiteral("横向"))
                orientation = QPageLayout::Landscape;
            else if (c == QLatin1String("auto") || c == QStringLiteral("自动"))
                s.autoOrientation = true;
            else
                orientation = QPageLayout::Portrait;
        } else if (name == QLatin1String("margins")) {
            QList<double> v;
            for (const QString &part : content.split(QRegularExpression(QStringLiteral("[\\s,;]+")), Qt::SkipEmptyParts)) {
                bool ok = false;
                const double d = QString(part).remove(QStringLiteral("mm")).toDouble(&ok);
                if (ok && d >= 0 && d <= 100)
                    v << d;
            }
            if (v.size() == 1)
                margins = QMarginsF(v[0], v[0], v[0], v[0]);
            else if (v.size() == 2)
                margins = QMarginsF(v[1], v[0], v[1], v[0]);
            else if (v.size() == 4)
                margins = QMarginsF(v[3], v[0], v[1], v[2]); // top right bottom left, as in CSS
        } else if (name == QLatin1String("page-footer")) {
            s.footer = content;
        }
    }
    if (landscapeFromSize)
        orientation = QPageLayout::Landscape;
    s.layout = QPageLayout(size, orientation, margins, QPageLayout::Millimeter);
    return s;
}

// ------------------------------------------------------------------ ReportDocument

QSizeF reportDocumentPageSize(const QPageLayout &layout, bool withFooter)
{
    const QRectF paint = layout.paintRect(QPageLayout::Point);
    QSizeF size(paint.width() * kLayoutDpi / 72.0, paint.height() * kLayoutDpi / 72.0);
    if (withFooter)
        size.rheight() -= kFooterStrip;
    // The text layout places page N at N times the page height rounded to 1/64 of a
    // unit, its own fixed-point grid; painting page N at N times the unrounded height
    // drifted by up to N/128 units: a few hundred pages on, a page lost the top line
    // of its heading and showed the top of the next page at its foot. On the grid,
    // both agree on every page and the layout is the same as before.
    size.setHeight(std::round(size.height() * 64) / 64);
    return size;
}

QString reportErrorHtml(const report::TemplateError &error, const QString &templateName)
{
    const QString file = error.partial.isEmpty() ? templateName : error.partial;
    return QStringLiteral("<html><body>"
                          "<p style=\"font-size:16pt; font-weight:bold; color:#b00000;\">报表模板有错误，无法打印</p>"
                          "<p>模板文件：%1</p>"
                          "<p style=\"font-size:12pt; color:#b00000;\">%2</p>"
                          "<p>请用“设置”打开报表设计窗口修改模板。可用的字段和变量列在设计窗口右侧，"
                          "模板的写法见 Qr 文件夹中的 README.md。</p>"
                          "</body></html>")
        .arg(report::escapeHtml(QDir::toNativeSeparators(reportTemplatePath(file))), report::escapeHtml(error.message));
}

ReportDocument::ReportDocument(const Report::Output &output, const QString &templateName)
    : m_doc(std::make_unique<QTextDocument>())
{
    m_doc->documentLayout()->setPaintDevice(layoutDevice());
    m_doc->setPageSize(QSizeF(0, 0)); // a null page size: no layout while the text is read and prepared
    m_doc->setUndoRedoEnabled(false);
    m_doc->setDefaultFont(reportDefaultFont());
    m_doc->setDocumentMargin(0);
    m_empty = output.empty;
    m_error = output.error;
    QString html;
    if (m_error) {
        html = reportErrorHtml(*m_error, templateName);
        m_setup = parsePageSetup(QString());
    } else if (!m_empty) {
        html = output.html;
        m_setup = parsePageSetup(html);
        if (m_setup.autoOrientation) {
            const QSizeF portrait = reportDocumentPageSize(
                QPageLayout(m_setup.layout.pageSize(), QPageLayout::Portrait, m_setup.layout.margins(), QPageLayout::Millimeter),
                false);
            m_setup.layout.setOrientation(output.contentWidth > portrait.width() ? QPageLayout::Landscape
                                                                                  : QPageLayout::Portrait);
        }
    } else {
        m_setup = parsePageSetup(QString());
    }
    // Pictures in templates (<img src="logo.png">) are found beside the templates.
    m_doc->setBaseUrl(QUrl::fromLocalFile(reportFolder() + QLatin1Char('/')));
    m_doc->setHtml(html);
    separateCollapsedBorders(*m_doc);
    // Laid out once, now: the text read, the paint device and the page size known.
    layoutFor(m_setup.layout);
}

ReportDocument::~ReportDocument() = default;

QPageLayout ReportDocument::preferredLayout() const
{
    return m_setup.layout;
}

void ReportDocument::layoutFor(const QPageLayout &layout)
{
    m_layout = layout;
    // Setting a page size lays the whole document out again, even the same
    // size: a long list takes seconds, so only a new paper size does that.
    // Devices hand a page layout back converted between units, a hair off the
    // one they were given: sizes within a hundredth of a unit are the same.
    const QSizeF size = reportDocumentPageSize(layout, !m_setup.footer.isEmpty());
    const QSizeF now = m_doc->pageSize();
    if (std::abs(now.width() - size.width()) > 0.01 || std::abs(now.height() - size.height()) > 0.01) {
        m_doc->setPageSize(size);
        m_pagesAlone = drawsPagesAlone();
    }
}

int ReportDocument::pageCount() const
{
    return m_empty ? 0 : m_doc->pageCount();
}

QString ReportDocument::pageText(int page) const
{
    if (m_empty)
        return {};
    const double h = m_doc->pageSize().height();
    QAbstractTextDocumentLayout *layout = m_doc->documentLayout();
    QString text;
    for (QTextBlock b = m_doc->begin(); b.isValid(); b = b.next()) {
        const QRectF r = layout->blockBoundingRect(b);
        if (int(std::floor((r.top() + 0.5) / h)) == page && !b.text().isEmpty())
            text += b.text() + QLatin1Char('\n');
    }
    return text;
}

bool ReportDocument::drawsPagesAlone()
{
    // Only while no table with collapsed borders runs over a page (the kit's tables are
    // drawn by their cells, see separateCollapsedBorders): their lines at the foot of a
    // page are chosen by comparing rows across the page boundary below, which drawing
    // page by page does not see.
    const double h = m_doc->pageSize().height();
    QAbstractTextDocumentLayout *layout = m_doc->documentLayout();
    QList<QTextFrame *> frames = m_doc->rootFrame()->childFrames();
    while (!frames.isEmpty()) {
        QTextFrame *f = frames.takeLast();
        frames << f->childFrames();
        auto *t = qobject_cast<QTextTable *>(f);
        if (t && t->format().borderCollapse()) {
            const QRectF r = layout->frameBoundingRect(t);
            if (std::floor(r.top() / h) != std::floor(r.bottom() / h))
                return false;
        }
    }
    return true;
}

void ReportDocument::drawPage(QPainter &p, int page)
{
    const QSizeF size = m_doc->pageSize();
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.clip = QRectF(0, page * size.height(), size.width(), size.height());
    ctx.palette.setColor(QPalette::Text, Qt::black);
    // Each time the text layout draws, it goes through every page of a table that
    // repeats its heading rows, to find the headings inside the clip: drawing page N
    // of a long list cost as much as N pages (35 ms a page at 650 pages), printing
    // grew with the square of the pages. Page N >= 2 is therefore drawn while the
    // layout takes its pages to be N pages high, for the drawing only (the text stays
    // where it was laid out: the layout is not told). The top of page N is then the
    // only page boundary the drawing meets within a page of its clip: a heading
    // repeated there, a row split there and the lines that stop or start there come
    // out as before, and the layout goes through the table's pages N at a time, about
    // (pages / N) of them: a long list costs about the same per page whatever its length.
    // The one difference is at the foot of page N: a row that runs on to the next page
    // draws its column lines and background down to the bottom of the page, through the
    // table's bottom margin (about a unit), where they stopped at the margin.
    QSizeF &layoutSize = QTextDocumentPrivate::get(m_doc.get())->pageSize;
    const QSizeF saved = layoutSize;
    if (page >= 2 && m_pagesAlone)
        layoutSize.setHeight(page * size.height());
    m_doc->documentLayout()->draw(&p, ctx);
    layoutSize = saved;
}

void ReportDocument::paintPage(QPainter &p, int page, double scale)
{
    const QSizeF size = m_doc->pageSize();
    p.save();
    p.scale(scale, scale);
    p.save();
    p.setClipRect(QRectF(QPointF(0, 0), size));
    p.translate(0, -page * size.height());
    drawPage(p, page);
    p.restore();
    if (!m_setup.footer.isEmpty()) {
        QString footer = m_setup.footer;
        footer.replace(QLatin1String("{page}"), QString::number(page + 1));
        footer.replace(QLatin1String("{pages}"), QString::number(pageCount()));
        QFont f = reportDefaultFont();
        f.setPointSizeF(9);
        p.setFont(QFont(f, layoutDevice()));
        p.setPen(Qt::black);
        p.drawText(QRectF(0, size.height(), size.width(), kFooterStrip), Qt::AlignHCenter | Qt::AlignBottom, footer);
    }
    p.restore();
}

bool ReportDocument::paint(QPagedPaintDevice *device)
{
    layoutFor(device->pageLayout());
    QList<int> all;
    for (int i = 0; i < pageCount(); ++i)
        all << i;
    return paint(device, all);
}

bool ReportDocument::paint(QPagedPaintDevice *device, const QList<int> &pages)
{
    layoutFor(device->pageLayout());
    QPainter p(device);
    if (!p.isActive())
        return false;
    const double scale = device->logicalDpiY() / kLayoutDpi;
    const int count = pageCount();
    bool first = true;
    for (int page : pages) {
        if (page < 0 || page >= count)
            continue;
        if (!first)
            device->newPage();
        first = false;
        paintPage(p, page, scale);
    }
    return true;
}

QList<int> reportPrintPages(const QPrinter &printer, int pageCount, int currentPage)
{
    QList<int> pages;
    const QPageRanges ranges = printer.pageRanges();
    for (int page = 1; page <= pageCount; ++page) {
        bool wanted = true;
        switch (printer.printRange()) {
        case QPrinter::PageRange:
            wanted = ranges.isEmpty() || ranges.contains(page); // no range given means every page
            break;
        case QPrinter::CurrentPage:
            wanted = page == std::clamp(currentPage, 1, pageCount);
            break;
        case QPrinter::AllPages:
        case QPrinter::Selection: // a report has nothing to select; the dialog does not offer it
            break;
        }
        if (wanted)
            pages << page - 1;
    }
    if (printer.pageOrder() == QPrinter::LastPageFirst)
        std::reverse(pages.begin(), pages.end());
    return pages;
}

Result<void> ReportDocument::exportPdf(const QString &file)
{
    const QString message = QStringLiteral("无法写入 PDF 文件“%1”，请检查文件夹是否存在并且可以写入。")
                                .arg(QDir::toNativeSeparators(file));
    const QString part = file + QStringLiteral(".part");
    bool painted = false;
    {
        QPdfWriter writer(part);
        writer.setResolution(300);
        writer.setTitle(QFileInfo(file).completeBaseName());
        writer.setCreator(kProductName);
        writer.setPageLayout(m_layout);
        painted = paint(&writer);
    }
    if (!painted) {
        QFile::remove(part);
        return makeError(message, QStringLiteral("cannot open %1").arg(part));
    }
    if (QFileInfo(part).size() <= 0) {
        QFile::remove(part);
        return makeError(message, QStringLiteral("nothing written"));
    }
    if (QFileInfo::exists(file) && !QFile::remove(file)) {
        QFile::remove(part);
        return makeError(message, QStringLiteral("cannot replace %1").arg(file));
    }
    if (!QFile::rename(part, file)) {
        QFile::remove(part);
        return makeError(message, QStringLiteral("cannot rename %1").arg(part));
    }
    return {};
}

QImage ReportDocument::pageImage(int page, int dpi)
{
    const QRect full = m_layout.fullRectPixels(dpi);
    const QRect paint = m_layout.paintRectPixels(dpi);
    QImage img(full.size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    img.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    img.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    if (page < 0 || page >= pageCount())
        return img;
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.translate(paint.topLeft());
    paintPage(p, page, dpi / kLayoutDpi);
    return img;
}

} // namespace tarvik
