#pragma once
// A PDF file written page by page: each page is drawn into the file as it comes and then let
// go, so that a long report goes to PDF without holding its pages.

#include "platform/report/PagePainter.h"
#include "platform/report/ReportEngine.h"

#include <QDateTime>
#include <QFile>
#include <QPainter>
#include <QString>
#include <memory>

class QPdfWriter;

namespace orv::report {

class PdfPageWriter : public PageSink {
public:
    explicit PdfPageWriter(const QString& path, const QString& title = {});
    ~PdfPageWriter() override;
    PdfPageWriter(const PdfPageWriter&) = delete;
    PdfPageWriter& operator=(const PdfPageWriter&) = delete;

    void addPage(ReportPage&& page) override { add(page); }
    void add(const ReportPage& page);
    int pageCount() const { return m_pages; }
    // Ends the file. False when it could not be opened or written.
    bool finish();

    // Lays `report` out straight into a PDF file at `path`. False when the file cannot be written.
    static bool write(Report& report, const QString& path, const QString& title = {},
                      const QDateTime& printTime = QDateTime::currentDateTime());

private:
    QFile m_file;
    QString m_title;
    std::unique_ptr<QPdfWriter> m_writer;
    std::shared_ptr<PagePainter::TextCache> m_texts;
    QPainter m_painter;
    bool m_failed = false;
    bool m_finished = false;
    int m_pages = 0;
};

} // namespace orv::report
