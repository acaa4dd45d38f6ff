#include "platform/report/PdfPageWriter.h"

#include <QPainter>
#include <QPdfWriter>
#include <QThread>

#include <dlfcn.h>
#include <zlib.h>

namespace {
// True on a writer's drawing thread.
thread_local bool t_pdfThread = false;
} // namespace

// Qt's PDF engine compresses every page stream at zlib's default level, which took about a
// third of the drawing thread's time on a long report. On the writer's own thread the streams
// are compressed at zlib's fastest level instead (files about 40 % larger, the same pages);
// every other caller gets zlib's own function unchanged.
extern "C" int deflateInit_(z_streamp strm, int level, const char* version, int streamSize) {
    using Init = int (*)(z_streamp, int, const char*, int);
    static const Init next = reinterpret_cast<Init>(dlsym(RTLD_NEXT, "deflateInit_"));
    if (!next) return Z_VERSION_ERROR;
    return next(strm, t_pdfThread ? Z_BEST_SPEED : level, version, streamSize);
}

namespace orv::report {

PdfPageWriter::PdfPageWriter(const QString& path, const QString& title) : m_file(path) {
    if (!m_file.open(QIODevice::WriteOnly)) {
        m_failed = true;
        return;
    }
    m_writer = std::make_unique<QPdfWriter>(&m_file);
    m_writer->setResolution(1200);
    m_writer->setTitle(title);
    m_writer->setCreator(QStringLiteral("ORV"));
    PagePainter::reusePageBuffers();
    m_thread.reset(QThread::create([this] { drawPages(); }));
    m_thread->start();
}

PdfPageWriter::~PdfPageWriter() {
    stop();
}

void PdfPageWriter::addPage(ReportPage&& page) {
    std::unique_lock lock(m_mutex);
    if (m_failed || m_closing) return;
    m_changed.wait(lock, [this] { return m_waiting.size() < MaxWaiting || m_failed; });
    if (m_failed) return;
    m_waiting.push_back(std::move(page));
    ++m_pages;
    m_changed.notify_all();
}

bool PdfPageWriter::finish() {
    if (!m_finished) {
        m_finished = true;
        stop();
        if (m_file.isOpen()) m_file.close();
        if (m_file.error() != QFileDevice::NoError) m_failed = true;
    }
    return m_written && !m_failed;
}

void PdfPageWriter::stop() {
    if (!m_thread) return;
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_changed.notify_all();
    m_thread->wait();
    m_thread.reset();
}

// Draws the pages as they come; a file without pages still gets its one blank page, as a
// printer would give. The painter begins and ends on this thread, with the fonts it made.
void PdfPageWriter::drawPages() {
    t_pdfThread = true;
    auto texts = PagePainter::newTextCache();
    QPainter painter;
    bool started = false;
    const double pxPerMm = m_writer->resolution() / 25.4;
    for (;;) {
        ReportPage page;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_waiting.empty() || m_closing; });
            if (m_waiting.empty()) break; // closing, nothing left
            page = std::move(m_waiting.front());
            m_waiting.pop_front();
        }
        m_changed.notify_all();
        m_writer->setPageLayout(PagePainter::pageLayout(page.size));
        if (!started) {
            if (!painter.begin(m_writer.get())) {
                std::lock_guard lock(m_mutex);
                m_failed = true;
                m_waiting.clear();
                m_changed.notify_all();
                return;
            }
            started = true;
        } else {
            m_writer->newPage();
        }
        PagePainter::paint(painter, page, pxPerMm, *texts);
    }
    if (!started && !painter.begin(m_writer.get())) {
        std::lock_guard lock(m_mutex);
        m_failed = true;
        return;
    }
    const bool ended = painter.end();
    std::lock_guard lock(m_mutex);
    m_written = ended;
    if (!ended) m_failed = true;
}

bool PdfPageWriter::write(Report& report, const QString& path, const QString& title,
                          const QDateTime& printTime) {
    PdfPageWriter pdf(path, title);
    ReportEngine::generate(report, pdf, printTime);
    return pdf.finish();
}

} // namespace orv::report
