#pragma once
// One component of a report band: labels, data fields, memos, regions, lines, frames, system
// variables, row numbers, sums, sub-reports, barcodes and pictures. Positions and sizes are in
// millimetres from the top left corner of the band (or of the region that holds it).

#include "platform/core/Decimal.h"
#include "platform/report/ReportPage.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace orv::report {

class Report;
class PrintContext;

// Replaces the text of a component just before it prints (the layouts' text events).
using TextHook = std::function<QString(const QString& text, const PrintContext& context)>;

class ReportComponent {
public:
    enum class Kind {
        Label,     // fixed text
        Field,     // one field of the current row in a display format
        Memo,      // text or field, wrapped, growing its band when `stretch` is on
        Region,    // holds children; hiding it hides them
        Line,      // horizontal at the top edge of its box, or vertical at its left edge
        Frame,     // rectangle
        SystemVar, // print date and time, page number, page count
        RowNumber, // 1, 2, 3 ... running, or starting again in each group
        Sum,       // sum of a field over the group or over the report
        SubReport, // a child report printed inside the band
        Barcode,   // Code 128 of a field or text
        Picture,
    };
    enum class SystemVarKind { PrintDateTime, PageNumber, PageCount };

    ReportComponent(Kind kind, QString name, QRectF rect);
    ~ReportComponent();
    ReportComponent(const ReportComponent&) = delete;
    ReportComponent& operator=(const ReportComponent&) = delete;

    Kind kind() const { return m_kind; }
    const QString& name() const { return m_name; }

    QRectF rect;
    bool visible = true;
    int tag = 0;
    QString text;          // label caption, memo text, barcode text without a field
    QString field;         // data field (Field, Memo, Sum, Barcode)
    QString displayFormat; // "0.00", "#,0.00;-#,0.00", "dd/mm/yyyy" ...
    TextHook textHook;
    PageFont font;
    int alignment = Qt::AlignLeft | Qt::AlignTop;
    PageItem::Wrap wrap = PageItem::Wrap::None;
    bool stretch = false;         // Memo, Region: grows to hold its text or children
    bool anchorBottom = false;    // keeps its distance to the band's bottom when the band grows
    bool stretchWithBand = false; // Line (vertical), Frame: reaches the band's bottom
    bool vertical = false;        // Line
    double penWidth = 0.2;        // Line, Frame; mm
    QColor color = Qt::black;
    QColor fill; // Frame
    SystemVarKind systemVar = SystemVarKind::PrintDateTime;
    int resetGroup = -1;     // RowNumber, Sum: group whose break starts it again; -1 never
    double barWidth = 0.254; // Barcode: width of the narrowest bar, mm
    QImage picture;

    // Region children.
    ReportComponent& add(std::unique_ptr<ReportComponent> child);
    const std::vector<std::unique_ptr<ReportComponent>>& children() const { return m_children; }

    // Sub-report: the child layout and, for a detail list, the pair of key fields (the child's
    // rows whose `detailKey` equals the master row's `masterKey`). Empty keys: all child rows.
    void setSubReport(std::unique_ptr<Report> child, QString masterKey = {}, QString detailKey = {});
    Report* subReport() const { return m_subReport.get(); }
    const QString& masterKey() const { return m_masterKey; }
    const QString& detailKey() const { return m_detailKey; }

private:
    Kind m_kind;
    QString m_name;
    std::vector<std::unique_ptr<ReportComponent>> m_children;
    std::unique_ptr<Report> m_subReport;
    QString m_masterKey, m_detailKey;
};

} // namespace orv::report
