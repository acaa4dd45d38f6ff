#pragma once
// The report viewer: one page at a time, zoomed to the whole page, the page width, or a
// percentage of the real size (100 % = the paper's size on the screen).

#include "platform/report/PageStore.h"
#include "platform/report/ReportPage.h"

#include <QScrollArea>

#include <memory>

namespace orv::report {

class ReportPreview : public QScrollArea {
    Q_OBJECT
public:
    enum class ZoomMode { WholePage, PageWidth, Percentage };

    explicit ReportPreview(QWidget* parent = nullptr);

    void setPages(ReportPages pages);
    // Pages read one at a time from `pages` (a long report's PageStore): only the page shown
    // is held.
    void setPages(std::shared_ptr<const PageSource> pages);
    const PageSource& pages() const { return *m_pages; }
    int pageCount() const { return m_pages->pageCount(); }
    // 1-based; 0 when there are no pages.
    int currentPage() const { return m_page; }

    ZoomMode zoomMode() const { return m_mode; }
    // The zoom shown, in percent of the real size.
    int zoomPercent() const;
    // Device pixels per millimetre at the current zoom.
    double pixelsPerMm() const { return m_pxPerMm; }

public slots:
    void setZoomMode(ZoomMode mode);
    // Zooms to `percent` (clamped to 10..999) and leaves the fitting modes.
    void setZoomPercent(int percent);
    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();
    // Goes to `page`, clamped to the pages there are.
    void gotoPage(int page);

signals:
    void pageChanged(int page);
    void zoomChanged(int percent);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    double realPxPerMm() const;
    void relayout();
    const ReportPage* page() const;

    class Canvas;
    void showPage(int page);

    Canvas* m_canvas;
    std::shared_ptr<const PageSource> m_pages;
    ReportPage m_shown; // the current page, read from m_pages
    int m_page = 0;
    ZoomMode m_mode = ZoomMode::WholePage;
    int m_percent = 100;
    double m_pxPerMm = 1;
};

} // namespace orv::report
