#include "platform/report/PagePainter.h"

#include "platform/report/PageFonts.h"

#include <QFile>
#include <QRegularExpression>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>

namespace orv::report {

namespace {
constexpr double U = PageFonts::UnitsPerMm;

QRectF units(const QRectF& mm) { return QRectF(mm.x() * U, mm.y() * U, mm.width() * U, mm.height() * U); }

QPageLayout layoutFor(const QSizeF& mm) {
    const bool landscape = mm.width() > mm.height();
    const QSizeF portrait = landscape ? mm.transposed() : mm;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}
} // namespace

void PagePainter::paint(QPainter& p, const ReportPage& page, double pxPerMm) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.scale(pxPerMm / U, pxPerMm / U);
    for (const PageItem& it : page.items) {
        switch (it.kind) {
        case PageItem::Kind::Text:
            if (it.text.isEmpty()) break;
            p.setFont(PageFonts::toQFont(it.font));
            p.setPen(it.color);
            p.drawText(units(it.rect), PageFonts::textFlags(it.alignment, it.wrap), it.text);
            break;
        case PageItem::Kind::Line: {
            QPen pen(it.color, std::max(it.penWidth, 0.0) * U);
            pen.setCapStyle(Qt::FlatCap);
            p.setPen(pen);
            p.drawLine(QPointF(it.rect.left() * U, it.rect.top() * U), QPointF(it.rect.right() * U, it.rect.bottom() * U));
            break;
        }
        case PageItem::Kind::Rect:
            if (it.penWidth > 0 && it.color.alpha() > 0) {
                QPen pen(it.color, it.penWidth * U);
                pen.setJoinStyle(Qt::MiterJoin);
                p.setPen(pen);
            } else {
                p.setPen(Qt::NoPen);
            }
            p.setBrush(it.fill.isValid() ? QBrush(it.fill) : QBrush(Qt::NoBrush));
            p.drawRect(units(it.rect));
            p.setBrush(Qt::NoBrush);
            break;
        case PageItem::Kind::Image:
            if (!it.image.isNull()) p.drawImage(units(it.rect), it.image);
            break;
        }
    }
    p.restore();
}

bool PagePainter::print(const ReportPages& pages, QPrinter& printer) {
    printer.setFullPage(true);
    const int from = printer.fromPage() > 0 ? printer.fromPage() : 1;
    const int to = printer.toPage() > 0 ? std::min<int>(printer.toPage(), int(pages.size())) : int(pages.size());
    if (from > to) return true; // nothing asked for
    printer.setPageLayout(layoutFor(pages[size_t(from - 1)].size));
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    bool first = true;
    for (int i = from; i <= to; ++i) {
        const ReportPage& page = pages[size_t(i - 1)];
        if (!first) {
            printer.setPageLayout(layoutFor(page.size));
            printer.newPage();
        }
        first = false;
        paint(painter, page, printer.resolution() / 25.4);
    }
    return painter.end();
}

bool PagePainter::printWithDialog(const ReportPages& pages, const QString& documentName, QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    // The print dialog offers the document's name as the file name of a print to a file: no
    // quotes or characters a file name cannot hold.
    QString name = documentName;
    name.remove(QRegularExpression(QStringLiteral("[\"<>:/\\\\|?*]")));
    name = name.trimmed();
    printer.setDocName(name.isEmpty() ? QStringLiteral("Отчет") : name);
    if (!pages.empty()) printer.setPageLayout(layoutFor(pages.front().size));
    QPrintDialog dialog(&printer, parent);
    dialog.setMinMax(1, std::max<int>(1, int(pages.size())));
    if (dialog.exec() != QDialog::Accepted) return false;
    return print(pages, printer);
}

bool PagePainter::writePdf(const ReportPages& pages, const QString& path, const QString& title) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QPdfWriter writer(&file);
    writer.setResolution(1200);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("ORV"));
    if (!pages.empty()) writer.setPageLayout(layoutFor(pages.front().size));
    QPainter painter;
    if (!painter.begin(&writer)) return false;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            writer.setPageLayout(layoutFor(pages[i].size));
            writer.newPage();
        }
        paint(painter, pages[i], writer.resolution() / 25.4);
    }
    const bool ok = painter.end();
    file.close();
    return ok && file.error() == QFileDevice::NoError;
}

} // namespace orv::report
