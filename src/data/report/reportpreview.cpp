/*
 * A dialog that previews a rendered report and prints it or exports it to PDF. The constructor
 * renders the report once into a ReportDocument and sets the printer's layout from it. It also
 * connects the QPrintPreviewWidget's paintRequested signal to paintPages, so every updatePreview
 * repaints from that same document. previewChanged drives updateNavigation, which keeps the page
 * spin box, page-count label, navigation actions and status line in step. m_printer is shared by
 * the preview, the print dialog and page setup. Print, page setup and export are enabled only when
 * the document is neither empty nor in error, and each handler checks its action again.
 */
#include "data/report/reportpreview.h"

#include "data/prompts.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QToolBar>
#include <QVBoxLayout>

namespace tarvik {

ReportPreview::ReportPreview(Report &report, QWidget *parent)
    : QDialog(parent), m_report(report), m_doc(std::make_unique<ReportDocument>(report.render(), report.name())),
      m_printer(QPrinter::HighResolution)
{
    setWindowTitle(QStringLiteral("打印预览 - %1").arg(report.name()));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    resize(960, 720);

    m_printer.setDocName(report.name());
    // The printer starts from the document's preferred layout. Page setup later edits this same
    // printer, and the preview and PDF export both read its layout.
    m_printer.setPageLayout(m_doc->preferredLayout());

    auto *tools = new QToolBar(this);
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_print = tools->addAction(QStringLiteral("打印"), this, &ReportPreview::print);
    m_print->setShortcut(QKeySequence::Print);
    m_pageSetup = tools->addAction(QStringLiteral("页面设置"), this, &ReportPreview::pageSetup);
    m_pdf = tools->addAction(QStringLiteral("导出PDF"), this, &ReportPreview::exportPdf);
    tools->addSeparator();
    m_first = tools->addAction(QStringLiteral("首页"), this, [this] { goToPage(1); });
    m_first->setShortcut(Qt::CTRL | Qt::Key_Home);
    m_prev = tools->addAction(QStringLiteral("上一页"), this, [this] { goToPage(currentPage() - 1); });
    m_prev->setShortcut(Qt::Key_PageUp);
    m_page = new QSpinBox(tools);
    m_page->setMinimum(1);
    // With keyboard tracking off, valueChanged fires only when typing ends or on arrow steps.
    // Typing "12" therefore does not jump to page 1 first.
    m_page->setKeyboardTracking(false);
    tools->addWidget(m_page);
    m_pageOf = new QLabel(tools);
    tools->addWidget(m_pageOf);
    m_next = tools->addAction(QStringLiteral("下一页"), this, [this] { goToPage(currentPage() + 1); });
    m_next->setShortcut(Qt::Key_PageDown);
    m_last = tools->addAction(QStringLiteral("末页"), this, [this] { goToPage(pageCount()); });
    m_last->setShortcut(Qt::CTRL | Qt::Key_End);
    tools->addSeparator();
    QAction *zoomOut = tools->addAction(QStringLiteral("缩小"), this, [this] {
        if (m_view)
            m_view->zoomOut();
    });
    zoomOut->setShortcut(QKeySequence::ZoomOut);
    m_zoom = new QComboBox(tools);
    // Data -1 and -2 are picked out by the activated handler as fit-to-width and whole-page modes;
    // every other item's data is a zoom percentage.
    m_zoom->addItem(QStringLiteral("适合宽度"), -1);
    m_zoom->addItem(QStringLiteral("整页"), -2);
    for (int z : {50, 75, 100, 125, 150, 200})
        m_zoom->addItem(QStringLiteral("%1%").arg(z), z);
    tools->addWidget(m_zoom);
    QAction *zoomIn = tools->addAction(QStringLiteral("放大"), this, [this] {
        if (m_view)
            m_view->zoomIn();
    });
    zoomIn->setShortcut(QKeySequence::ZoomIn);
    tools->addSeparator();
    QAction *close = tools->addAction(QStringLiteral("关闭"), this, &QDialog::reject);
    close->setShortcut(Qt::Key_Escape);

    m_stack = new QStackedWidget(this);
    m_view = new QPrintPreviewWidget(&m_printer, m_stack);
    m_emptyLabel = new QLabel(m_stack);
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setText(QStringLiteral("（空报表）"));
    m_stack->addWidget(m_view);
    m_stack->addWidget(m_emptyLabel);
    m_status = new QLabel(this);
    m_status->setContentsMargins(6, 2, 6, 2);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools);
    layout->addWidget(m_stack, 1);
    layout->addWidget(m_status);

    // These connections are made before the first updatePreview at the end of the constructor, so
    // the first paint already reaches paintPages.
    connect(m_view, &QPrintPreviewWidget::paintRequested, this, &ReportPreview::paintPages);
    connect(m_view, &QPrintPreviewWidget::previewChanged, this, &ReportPreview::updateNavigation);
    connect(m_page, qOverload<int>(&QSpinBox::valueChanged), this, [this](int p) {
        // updateNavigation blocks signals when it sets the value, so this handler reacts only to
        // user edits. The comparison avoids re-setting the page the view already shows.
        if (m_view && p != m_view->currentPage())
            m_view->setCurrentPage(p);
    });
    // activated fires only on a user's choice, not on setCurrentIndex. For that reason the
    // constructor applies the initial 100% by calling setZoomPercent itself.
    connect(m_zoom, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        const int z = m_zoom->itemData(index).toInt();
        if (z == -1)
            m_view->fitToWidth();
        else if (z == -2)
            m_view->setZoomMode(QPrintPreviewWidget::FitInView);
        else
            setZoomPercent(z);
    });

    // An empty document swaps the preview for the placeholder label, and the status names the
    // template path looked up. updateNavigation rewrites the status only for printable documents,
    // so this message and the error message below both stay.
    if (m_doc->isEmpty()) {
        m_stack->setCurrentWidget(m_emptyLabel);
        m_status->setText(QStringLiteral("报表为空：没有模板文件 %1")
                              .arg(QDir::toNativeSeparators(reportTemplatePath(report.name()))));
    } else if (m_doc->hasError()) {
        m_status->setText(QStringLiteral("<span style=\"color:#b00000\">模板有错误：%1</span>")
                              .arg(m_doc->error()->message.toHtmlEscaped()));
    }
    // A document with a template error is still previewed, but print, PDF export and page setup
    // are disabled.
    const bool printable = !m_doc->isEmpty() && !m_doc->hasError();
    m_print->setEnabled(printable);
    m_pdf->setEnabled(printable);
    m_pageSetup->setEnabled(printable);
    setZoomPercent(100);
    m_zoom->setCurrentIndex(m_zoom->findData(100));
    m_view->updatePreview();
    updateNavigation();
}

ReportPreview::~ReportPreview() = default;

int ReportPreview::pageCount() const
{
    return m_doc->pageCount();
}

int ReportPreview::currentPage() const
{
    return m_view ? m_view->currentPage() : 0;
}

QString ReportPreview::statusText() const
{
    return m_status->text();
}

void ReportPreview::paintPages(QPrinter *printer)
{
    if (m_doc->isEmpty())
        return;
    m_doc->paint(printer);
}

void ReportPreview::updateNavigation()
{
    const int pages = pageCount();
    const int cur = currentPage();
    m_page->blockSignals(true);
    m_page->setMaximum(std::max(pages, 1));
    // cur can be 0 with no pages, so it is clamped into 1..max(pages,1). With 0 pages the spin box
    // shows 1 of 1 and is disabled. All four page actions are also disabled, since 0 > 1 and 0 < 0
    // are both false.
    m_page->setValue(std::clamp(cur, 1, std::max(pages, 1)));
    m_page->blockSignals(false);
    m_page->setEnabled(pages > 1);
    m_pageOf->setText(QStringLiteral(" / %1 页 ").arg(pages));
    m_first->setEnabled(cur > 1);
    m_prev->setEnabled(cur > 1);
    m_next->setEnabled(cur < pages);
    m_last->setEnabled(cur < pages);
    if (!m_doc->isEmpty() && !m_doc->hasError())
        m_status->setText(QStringLiteral("共 %1 页").arg(pages));
}

void ReportPreview::goToPage(int page)
{
    if (pageCount() == 0)
        return;
    // Out-of-range requests snap to the ends: "previous" on page 1 asks for page 0 and stays on 1.
    m_view->setCurrentPage(std::clamp(page, 1, pageCount()));
    updateNavigation();
}

void ReportPreview::setZoomPercent(int percent)
{
    m_view->setZoomMode(QPrintPreviewWidget::CustomZoom);
    m_view->setZoomFactor(percent / 100.0);
}

void ReportPreview::print()
{
    if (!m_print->isEnabled())
        return;
    // Each print starts from all pages, not from the range of the previous one.
    m_printer.setPrintRange(QPrinter::AllPages);
    m_printer.setPageRanges({});
    QPrintDialog dialog(&m_printer, this);
    dialog.setWindowTitle(QStringLiteral("打印"));
    // The lower bound of 1 keeps the dialog's range valid even when pageCount is 0.
    dialog.setMinMax(1, std::max(pageCount(), 1));
    // A spoiled page of a bill is reprinted alone: a page range or the page on screen.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    if (prompts().execDialog(dialog) != QDialog::Accepted)
        return;
    // The pages come from the printer's chosen range together with the page count and current
    // page. An empty list is not printed at all; the user gets a warning that states the page
    // count.
    const QList<int> pages = reportPrintPages(m_printer, pageCount(), currentPage());
    if (pages.isEmpty()) {
        ShowMsg(QStringLiteral("所选的页码范围内没有可打印的页（本报表共 %1 页）。").arg(pageCount()), MsgWarning);
        return;
    }
    // A failed paint is reported as an error, and the preview is repainted in either case.
    if (!m_doc->paint(&m_printer, pages))
        ShowMsg(QStringLiteral("无法打印，请检查打印机是否已连接并且可以使用。"), MsgError);
    m_view->updatePreview();
}

void ReportPreview::pageSetup()
{
    if (!m_pageSetup->isEnabled())
        return;
    QPageSetupDialog dialog(&m_printer, this);
    dialog.setWindowTitle(QStringLiteral("页面设置"));
    if (prompts().execDialog(dialog) != QDialog::Accepted)
        return;
    // The printer's layout may have changed, so the preview repaints and navigation is refreshed
    // from the new state.
    m_view->updatePreview();
    updateNavigation();
}

void ReportPreview::exportPdf()
{
    if (!m_pdf->isEnabled())
        return;
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const auto choice = prompts().saveFile(QStringLiteral("导出 PDF 文件"), dir, m_report.name() + QStringLiteral(".pdf"),
                                           {QStringLiteral("PDF 文件 (*.pdf)")}, 1);
    if (!choice)
        return;
    QString file = choice->file;
    // The extension is added when the user left it off. The check ignores case, so a name ending
    // in ".PDF" is kept as typed.
    if (!file.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        file += QStringLiteral(".pdf");
    // The document is laid out again for the printer's current page layout, including any
    // page-setup change, before it is written.
    m_doc->layoutFor(m_printer.pageLayout());
    if (auto r = m_doc->exportPdf(file); !r) {
        ShowMsg(r.message(), MsgError, r.error().detail);
        return;
    }
    // This success message replaces the page count in the status until the next updateNavigation.
    m_status->setText(QStringLiteral("已导出 PDF 文件：%1").arg(QDir::toNativeSeparators(file)));
}

} // namespace tarvik
