#include "platform/report/PageStore.h"

#include "platform/report/PageArchive.h"

#include <QDir>

#include <stdexcept>

namespace orv::report {

PageStore::PageStore() : m_file(QDir::tempPath() + QStringLiteral("/orv-pages-XXXXXX")) {
    m_onDisk = m_file.open();
}

// Packs the page (the page archive's form of one page, compressed) and appends it to the
// file; where the file cannot take it, the packed pages stay in memory from then on.
void PageStore::addPage(ReportPage&& page) {
    const QByteArray packed = qCompress(PageArchive::savePage(page), 1);
    page = ReportPage();
    Place place{m_end, packed.size()};
    if (m_onDisk && (!m_file.seek(place.offset) || m_file.write(packed) != packed.size())) {
        m_onDisk = false;
        // The pages written so far come back into memory.
        m_packed.reserve(m_places.size() + 1);
        for (const Place& p : m_places) {
            m_file.seek(p.offset);
            m_packed.push_back(m_file.read(p.size));
        }
    }
    if (!m_onDisk)
        m_packed.push_back(packed);
    else
        m_end += packed.size();
    m_places.push_back(place);
}

ReportPage PageStore::page(int index) const {
    if (index < 0 || index >= pageCount()) throw std::out_of_range("no such page");
    if (index == m_lastIndex) return m_last;
    const Place& place = m_places[std::size_t(index)];
    QByteArray packed;
    if (m_onDisk) {
        if (!m_file.seek(place.offset))
            throw std::runtime_error("Страницы отчёта не удаётся прочитать из временного файла");
        packed = m_file.read(place.size);
        if (packed.size() != place.size)
            throw std::runtime_error("Страницы отчёта не удаётся прочитать из временного файла");
    } else {
        packed = m_packed[std::size_t(index)];
    }
    ReportPage page = PageArchive::loadPage(qUncompress(packed));
    ReportEngine::fillPageCount(page, pageCount());
    m_last = page;
    m_lastIndex = index;
    return page;
}

} // namespace orv::report
