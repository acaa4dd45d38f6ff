#pragma once
// A generated page: what the preview, the printer, the PDF and the page archive draw. Every
// position and size is in millimetres from the paper's top left corner.

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <vector>

namespace orv::report {

struct PageFont {
    QString family = QStringLiteral("Liberation Sans");
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    friend bool operator==(const PageFont&, const PageFont&) = default;
};

struct PageItem {
    enum class Kind { Text, Line, Rect, Image };
    enum class Wrap { None, Words, Anywhere };

    Kind kind = Kind::Text;
    QRectF rect; // text box, frame, image box; for a line its two ends are
                 // rect.topLeft() and rect.bottomRight()
    QString text;
    PageFont font;
    int alignment = 0; // Qt::Alignment flags
    Wrap wrap = Wrap::None;
    QColor color = Qt::black; // text, line and frame colour
    QColor fill;              // frame fill; invalid = none
    double penWidth = 0.2;    // lines and frames, mm
    QImage image;             // Image items

    friend bool operator==(const PageItem& a, const PageItem& b);
};

struct ReportPage {
    QSizeF size{210, 297}; // paper size, mm
    std::vector<PageItem> items;
    friend bool operator==(const ReportPage&, const ReportPage&) = default;
};

using ReportPages = std::vector<ReportPage>;

} // namespace orv::report
