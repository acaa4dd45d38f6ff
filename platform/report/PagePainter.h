#pragma once
// Draws generated pages: on screen, on a printer, into a PDF file.

#include "platform/report/ReportPage.h"

#include <QPageLayout>
#include <QString>
#include <memory>

class QPainter;
class QPrinter;
class QWidget;

namespace orv::report {

class PageSource;

class PagePainter {
public:
    // Draws `page` with its top left corner at the painter's origin, `pxPerMm` device pixels
    // to the millimetre. Does not paint the paper itself.
    static void paint(QPainter& painter, const ReportPage& page, double pxPerMm);
    // Texts shaped for one device, kept from page to page.
    class TextCache;
    static std::shared_ptr<TextCache> newTextCache();
    // The same, shaping each text only once for all the pages painted with `cache`.
    static void paint(QPainter& painter, const ReportPage& page, double pxPerMm, TextCache& cache);

    // Prints every page on `printer` (paper size and orientation per page). False when the
    // printer could not be started.
    static bool print(const ReportPages& pages, QPrinter& printer);
    static bool print(const PageSource& pages, QPrinter& printer);
    // Asks for printer and pages with the print dialog, then prints. False when cancelled.
    // `documentName` names the print job; a print to a file is offered under the report's own
    // `title` (the job name when there is none), and a PDF carries that title.
    static bool printWithDialog(const ReportPages& pages, const QString& documentName, QWidget* parent,
                                const QString& title = {});
    static bool printWithDialog(const PageSource& pages, const QString& documentName, QWidget* parent,
                                const QString& title = {});
    // A report title as a file name: without quotes and characters a file name cannot hold;
    // "Отчет" when nothing is left.
    static QString fileTitle(const QString& title);
    // Writes the pages into a PDF file. False when the file cannot be written.
    static bool writePdf(const ReportPages& pages, const QString& path, const QString& title = {});

    // The printer's or PDF's page layout for paper of `mm` (landscape when wider than high).
    static QPageLayout pageLayout(const QSizeF& mm);
    // Keeps the large buffers a printer or PDF engine takes for each page for the next page.
    static void reusePageBuffers();
};

} // namespace orv::report
