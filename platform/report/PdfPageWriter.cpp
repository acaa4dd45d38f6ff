#include "platform/report/PdfPageWriter.h"

#include "platform/report/PagePainter.h"

#include <QPdfWriter>

namespace orv::report {

PdfPageWriter::PdfPageWriter(const QString& path, const QString& title)
    : m_file(path), m_title(title), m_texts(PagePainter::newTextCache()) {
    if (!m_file.open(QIODevice::WriteOnly)) {
        m_failed = true;
        return;
    }
    m_writer = std::make_unique<QPdfWriter>(&m_file);
    m_writer->setResolution(1200);
    m_writer->setTitle(title);
    m_writer->setCreator(QStringLiteral("ORV"));
}

PdfPageWriter::~PdfPageWriter() {
    if (m_painter.isActive()) m_painter.end();
}

void PdfPageWriter::add(const ReportPage& page) {
    if (m_failed || m_finished) return;
    m_writer->setPageLayout(PagePainter::pageLayout(page.size));
    if (m_pages == 0) {
        PagePainter::reusePageBuffers();
        if (!m_painter.begin(m_writer.get())) {
            m_failed = true;
            return;
        }
    } else {
        m_writer->newPage();
    }
    ++m_pages;
    PagePainter::paint(m_painter, page, m_writer->resolution() / 25.4, *m_texts);
}

bool PdfPageWriter::finish() {
    if (m_finished) return !m_failed;
    m_finished = true;
    if (m_failed) return false;
    // A file without pages still gets its one blank page, as a printer would give.
    if (m_pages == 0 && !m_painter.begin(m_writer.get())) {
        m_failed = true;
        return false;
    }
    const bool ok = m_painter.end();
    m_file.close();
    m_failed = !ok || m_file.error() != QFileDevice::NoError;
    return !m_failed;
}

bool PdfPageWriter::write(Report& report, const QString& path, const QString& title, const QDateTime& printTime) {
    PdfPageWriter pdf(path, title);
    ReportEngine::generate(report, pdf, printTime);
    return pdf.finish();
}

} // namespace orv::report
