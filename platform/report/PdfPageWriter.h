#pragma once
// A PDF file written page by page: each page is drawn into the file as it comes and then let
// go, so that a long report goes to PDF without holding its pages. The pages are drawn and
// compressed on a thread of the writer's own while the caller lays out the next ones; no more
// than a few pages wait for it.

#include "platform/report/PagePainter.h"
#include "platform/report/ReportEngine.h"

#include <QDateTime>
#include <QFile>
#include <QString>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

class QPdfWriter;
class QThread;

namespace orv::report {

class PdfPageWriter : public PageSink {
public:
    explicit PdfPageWriter(const QString& path, const QString& title = {});
    ~PdfPageWriter() override;
    PdfPageWriter(const PdfPageWriter&) = delete;
    PdfPageWriter& operator=(const PdfPageWriter&) = delete;

    void addPage(ReportPage&& page) override;
    void add(const ReportPage& page) { addPage(ReportPage(page)); }
    int pageCount() const { return m_pages; }
    // Ends the file. False when it could not be opened or written.
    bool finish();

    // Lays `report` out straight into a PDF file at `path`. False when the file cannot be written.
    static bool write(Report& report, const QString& path, const QString& title = {},
                      const QDateTime& printTime = QDateTime::currentDateTime());

private:
    static constexpr std::size_t MaxWaiting = 4;
    void drawPages(); // the drawing thread
    void stop();

    QFile m_file;
    std::unique_ptr<QPdfWriter> m_writer;
    std::unique_ptr<QThread> m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<ReportPage> m_waiting;
    bool m_closing = false; // no more pages will come
    bool m_failed = false;  // the file could not be opened or the painter not started
    bool m_written = false; // the drawing thread ended the file
    bool m_finished = false;
    int m_pages = 0;
};

} // namespace orv::report
