#pragma once
// Pages to show or print, read one at a time. `PageStore` keeps the pages of a long report out
// of memory: each page, as the layout hands it over, is packed into a temporary file, and only
// its place in the file stays in memory; a page is read back when it is shown or printed.

#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPage.h"

#include <QByteArray>
#include <QTemporaryFile>

#include <memory>
#include <vector>

namespace orv::report {

class PageSource {
public:
    virtual ~PageSource() = default;
    virtual int pageCount() const = 0;
    // The page `index` (0-based, below pageCount()).
    virtual ReportPage page(int index) const = 0;
};

// Pages held in memory as they are.
class PageVector : public PageSource {
public:
    explicit PageVector(ReportPages pages = {}) : m_pages(std::move(pages)) {}
    int pageCount() const override { return int(m_pages.size()); }
    ReportPage page(int index) const override { return m_pages[std::size_t(index)]; }

private:
    ReportPages m_pages;
};

class PageStore : public PageSource, public PageSink {
public:
    PageStore();
    PageStore(const PageStore&) = delete;
    PageStore& operator=(const PageStore&) = delete;

    void addPage(ReportPage&& page) override;
    // The page count is written into the pages as they are read back, so the layout needs
    // only one pass.
    bool fillsPageCount() const override { return true; }

    int pageCount() const override { return int(m_places.size()); }
    // Throws std::runtime_error when the temporary file cannot be read back.
    ReportPage page(int index) const override;

private:
    struct Place {
        qint64 offset = 0;
        qint64 size = 0;
    };
    mutable QTemporaryFile m_file;
    bool m_onDisk = false;
    qint64 m_end = 0;
    std::vector<Place> m_places;
    std::vector<QByteArray> m_packed; // where no temporary file could be made
    mutable int m_lastIndex = -1;
    mutable ReportPage m_last;
};

} // namespace orv::report
