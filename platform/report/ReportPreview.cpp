/*
 * Shows one report page at a time inside a scroll area. showPage copies the current page from the
 * shared page source into m_shown, and the inner canvas paints that copy. After setPages or
 * gotoPage picks a page, relayout works out the pixels per millimetre from the zoom mode and the
 * viewport, then resizes the canvas to the paper plus its margins. A resize changes the scale only
 * in the fitting modes, because a percentage does not depend on the viewport. The pageChanged and
 * zoomChanged signals are emitted whenever the page or the zoom changes.
 */
#include "platform/report/ReportPreview.h"

#include "platform/report/PagePainter.h"

#include <QMessageBox>
#include <QPainter>
#include <QScrollBar>
#include <cmath>

namespace orv::report {

namespace {
constexpr int kGap = 10; // pixels of grey around the paper
}

class ReportPreview::Canvas : public QWidget {
public:
    explicit Canvas(ReportPreview* owner) : QWidget(owner), m_owner(owner) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Dark));
        const ReportPage* page = m_owner->page();
        if (!page) return;
        const double s = m_owner->m_pxPerMm;
        const QRectF paper(kGap, kGap, page->size.width() * s, page->size.height() * s);
        // The 3-pixel shadow offset is why relayout adds 4 pixels beyond the grey gaps.
        p.fillRect(paper.translated(3, 3), Qt::black);
        p.fillRect(paper, Qt::white);
        p.translate(paper.topLeft());
        PagePainter::paint(p, *page, s);
    }

private:
    ReportPreview* m_owner;
};

ReportPreview::ReportPreview(QWidget* parent)
    : QScrollArea(parent), m_canvas(new Canvas(this)), m_pages(std::make_shared<PageVector>()) {
    setWidget(m_canvas);
    setWidgetResizable(false);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setBackgroundRole(QPalette::Dark);
    relayout();
}

void ReportPreview::setPages(ReportPages pages) {
    setPages(std::make_shared<PageVector>(std::move(pages)));
}

void ReportPreview::setPages(std::shared_ptr<const PageSource> pages) {
    // A null source is replaced with an empty vector, so m_pages is never null and pageCount() is
    // always safe to call.
    m_pages = pages ? std::move(pages) : std::make_shared<PageVector>();
    m_page = 0;
    // showPage must run before relayout, because relayout takes the paper size from the page being
    // shown.
    showPage(pageCount() > 0 ? 1 : 0);
    relayout();
    emit pageChanged(m_page);
}

// Reads page `page` (1-based; 0 for none) from the pages for the canvas. A page that cannot be
// read back (its temporary file gone or cut) is shown empty and the user is told why.
void ReportPreview::showPage(int page) {
    try {
        // The page source is 0-based, while m_page is 1-based.
        m_shown = page >= 1 ? m_pages->page(page - 1) : ReportPage();
    } catch (const std::exception& e) {
        m_shown = ReportPage();
        QMessageBox::warning(
            this, QStringLiteral("Просмотр отчёта"),
            QStringLiteral("Страница %1 не показана: %2").arg(page).arg(QString::fromUtf8(e.what())));
    }
    // m_page is set even after a failed read, so navigation can still move on from an unreadable
    // page.
    m_page = page;
}

const ReportPage* ReportPreview::page() const {
    // With no page, the canvas paints only grey and relayout falls back to A4.
    return m_page >= 1 ? &m_shown : nullptr;
}

double ReportPreview::realPxPerMm() const {
    return logicalDpiX() / 25.4;
}

int ReportPreview::zoomPercent() const {
    // At 96 dpi the real scale is about 3.78 px/mm, so a scale of 2.613 px/mm shows as 69 %.
    return int(std::lround(m_pxPerMm / realPxPerMm() * 100.0));
}

void ReportPreview::setZoomMode(ZoomMode mode) {
    m_mode = mode;
    relayout();
    emit zoomChanged(zoomPercent());
}

void ReportPreview::setZoomPercent(int percent) {
    m_percent = std::clamp(percent, 10, 999);
    // Any explicit percentage leaves the fitting modes.
    m_mode = ZoomMode::Percentage;
    relayout();
    emit zoomChanged(zoomPercent());
}

void ReportPreview::firstPage() {
    gotoPage(1);
}
void ReportPreview::priorPage() {
    gotoPage(m_page - 1);
}
void ReportPreview::nextPage() {
    gotoPage(m_page + 1);
}
void ReportPreview::lastPage() {
    gotoPage(pageCount());
}

void ReportPreview::gotoPage(int page) {
    // With no pages there is nothing to go to, and a target equal to the current page emits no
    // signal.
    if (pageCount() == 0) return;
    const int target = std::clamp(page, 1, pageCount());
    if (target == m_page) return;
    showPage(target);
    relayout();
    verticalScrollBar()->setValue(0);
    emit pageChanged(m_page);
}

void ReportPreview::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // A percentage zoom ignores the viewport, so only the fitting modes recompute on resize.
    if (m_mode != ZoomMode::Percentage) {
        const int before = zoomPercent();
        relayout();
        if (zoomPercent() != before) emit zoomChanged(zoomPercent());
    }
}

void ReportPreview::relayout() {
    const QSizeF paper = page() ? page()->size : QSizeF(210, 297);
    const QSize view = viewport()->size();
    // Both sides of the viewport lose the gaps and the shadow room; the floor of 1 keeps the scale
    // positive in a tiny viewport. For example, a 600x800 viewport leaves 576x776, and on A4
    // WholePage takes min(576/210, 776/297) = 2.613 px/mm.
    const double availW = std::max(1, view.width() - 2 * kGap - 4);
    const double availH = std::max(1, view.height() - 2 * kGap - 4);
    switch (m_mode) {
    case ZoomMode::WholePage:
        m_pxPerMm = std::min(availW / paper.width(), availH / paper.height());
        break;
    case ZoomMode::PageWidth:
        m_pxPerMm = availW / paper.width();
        break;
    case ZoomMode::Percentage:
        m_pxPerMm = realPxPerMm() * m_percent / 100.0;
        break;
    }
    m_canvas->resize(int(std::ceil(paper.width() * m_pxPerMm)) + 2 * kGap + 4,
                     int(std::ceil(paper.height() * m_pxPerMm)) + 2 * kGap + 4);
    m_canvas->update();
}

} // namespace orv::report
