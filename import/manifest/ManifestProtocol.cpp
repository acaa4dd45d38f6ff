/*
 * Lays out the manifest protocol report and fills it one page per row. ProtocolRows copies the
 * list's rows into a report data source. BuildManifestProtocol places fixed components on the page
 * and attaches hooks that look up each page's contract data and barcode text by row when the page
 * prints. GenerateManifestProtocol chains the two and runs the engine while both objects are still
 * alive.
 */
#include "import/manifest/ManifestProtocol.h"

#include "platform/data/Dataset.h"
#include "platform/fb/Attachment.h"
#include "platform/report/MemoryDataSource.h"
#include "platform/report/PrintContext.h"
#include "platform/report/Report.h"
#include "platform/report/ReportEngine.h"

#include <QHash>
#include <memory>

namespace orv::manifest {

using orv::report::ReportComponent;
using K = orv::report::ReportComponent::Kind;

ProtocolPageData ReadProtocolPageData(orv::fb::Attachment& db, const QVariant& idDog) {
    ProtocolPageData data;
    // A row without a contract gets all three texts empty and costs no query.
    if (idDog.isNull()) return data;
    const orv::fb::ResultSet dog =
        db.query(QStringLiteral("SELECT SOTRUDNIK, ID_ORGANIZ FROM DOGOVOR WHERE ID_DOG = :ID_DOG"),
                 {{QStringLiteral("ID_DOG"), idDog.toInt()}});
    // Without a contract there is no organisation to show (never the brokerage's own row).
    if (dog.isEmpty()) return data;
    // The employee is filled before the organisation lookup, so a contract with no organisation,
    // or with one that is not found, still shows its employee.
    data.sotrudnik = dog.value(0, 0).toString();
    if (dog.value(0, 1).isNull()) return data;
    const orv::fb::ResultSet org = db.query(
        QStringLiteral(
            "SELECT NAME_ORGANIZ, ADR_ORGANIZ, PHONE_ORGANIZ FROM ORGANIZ WHERE ID_ORGANIZ = :ID_ORGANIZ"),
        {{QStringLiteral("ID_ORGANIZ"), dog.value(0, 1).toInt()}});
    if (org.isEmpty()) return data;
    data.address = org.value(0, 1).toString();
    data.phone = org.value(0, 2).toString();
    return data;
}

std::unique_ptr<orv::report::MemoryDataSource> ProtocolRows(const orv::data::Dataset& list) {
    auto rows = std::make_unique<orv::report::MemoryDataSource>(
        QStringList{QStringLiteral("NumberUK"), QStringLiteral("POLUCHAT"), QStringLiteral("ID_DOG")});
    // A closed list yields a source with the three columns and no rows, so the protocol has no
    // detail pages.
    if (!list.isActive()) return rows;
    // Copies the rows in record order, so row i of the source is the i-th row of the list at the
    // time of the call, not a later state.
    for (int i = 0; i < list.recordCount(); ++i) {
        const orv::data::Record r = list.record(i);
        rows->addRow({r.value(QStringLiteral("NumberUK")), r.value(QStringLiteral("POLUCHAT")),
                      r.value(QStringLiteral("ID_DOG"))});
    }
    return rows;
}

namespace {

orv::report::PageFont arial10() {
    orv::report::PageFont f;
    f.family = QStringLiteral("Arial");
    f.pointSize = 10;
    return f;
}

ReportComponent& text(orv::report::ReportBand& band, K kind, const QString& name, double left, double top,
                      double width = 100, double height = 4.763) {
    ReportComponent& c = band.add(kind, name, QRectF(left, top, width, height));
    c.font = arial10();
    return c;
}

void line(orv::report::ReportBand& band, const QString& name, double left, double top, double right,
          double bottom) {
    // A line is vertical only when its x-coordinates are equal. A horizontal line uses top alone
    // and ignores bottom; either kind is drawn as a rectangle 0.3 thick.
    const bool vertical = left == right;
    ReportComponent& c =
        band.add(K::Line, name,
                 vertical ? QRectF(left, top, 0.3, bottom - top) : QRectF(left, top, right - left, 0.3));
    c.vertical = vertical;
    c.penWidth = 0.26;
}

} // namespace

std::unique_ptr<orv::report::Report> BuildManifestProtocol(const orv::report::MemoryDataSource& rows,
                                                           orv::fb::Attachment& db) {
    auto report = std::make_unique<orv::report::Report>();
    orv::report::Report& r = *report;
    r.name = QStringLiteral("ppReportManifest");
    r.documentName = QStringLiteral("Протокол манифеста");
    r.paperSize = QSizeF(210, 297);
    r.margins = QMarginsF(6.35, 6.35, 6.35, 6.35);
    r.dataSource = &rows;

    // Header: the card number as two barcodes.
    orv::report::ReportBand& header = r.pageHeader();
    header.height = 17.992;
    ReportComponent& code1 =
        header.add(K::Barcode, QStringLiteral("ppBarCode1"), QRectF(12.7, 0, 28.575, 18.256));
    code1.barWidth = 0.254;
    ReportComponent& code2 =
        header.add(K::Barcode, QStringLiteral("ppDBBarCode"), QRectF(161.925, 0, 28.575, 17.992));
    code2.barWidth = 0.254;

    // Detail: one page per row.
    orv::report::ReportBand& detail = r.detail();
    detail.height = 258.234;
    text(detail, K::Field, QStringLiteral("ppDBText3"), 17.727, 4.763, 28).field = QStringLiteral("NumberUK");
    ReportComponent& date =
        text(detail, K::SystemVar, QStringLiteral("ppSystemVariable2"), 46.831, 4.498, 40);
    date.systemVar = ReportComponent::SystemVarKind::PrintDateTime;
    date.displayFormat = QStringLiteral("dd.mm.yyyy");
    text(detail, K::Field, QStringLiteral("ppDBText1"), 17.727, 10.848, 160).field =
        QStringLiteral("POLUCHAT");
    text(detail, K::Label, QStringLiteral("ppLabelPhone"), 17.727, 16.933, 160);
    text(detail, K::Label, QStringLiteral("ppLabelAddr"), 17.727, 23.019, 160);
    text(detail, K::Label, QStringLiteral("ppLabelSotrudnik"), 18.785, 37.835, 160);

    // The ruled sheet: the frame's edges, the section lines and the number column.
    line(detail, QStringLiteral("ppLineLeft"), 12.7, 2.117, 12.7, 257.176);
    line(detail, QStringLiteral("ppLineRight"), 187.325, 2.117, 187.325, 257.176);
    // Eight horizontal rules, named ppLineH1 to ppLineH8 since n is incremented before use. The
    // last five gaps between them, starting at 50.8, form the five sections.
    const double rules[] = {2.117, 29.104, 50.8, 92.075, 133.35, 174.625, 215.9, 257.176};
    int n = 0;
    for (double y : rules)
        line(detail, QStringLiteral("ppLineH%1").arg(++n), 12.7, y, 187.325, y);
    line(detail, QStringLiteral("ppLineNumbers"), 25.4, 50.8, 25.4, 257.176);
    // Each top falls inside one section; for example, 66.94 lies between the rules at 50.8 and
    // 92.075.
    const double digitTops[] = {66.94, 108.744, 150.284, 190.5, 232.04};
    for (int i = 0; i < 5; ++i) {
        ReportComponent& digit = detail.add(K::Label, QStringLiteral("ppLabelSection%1").arg(i + 1),
                                            QRectF(17.727, digitTops[i], 7, 8));
        digit.text = QString::number(i + 1);
        digit.font.family = QStringLiteral("Courier New");
        digit.font.pointSize = 20;
        digit.font.bold = true;
    }

    // Each page shows the row printed on it: its barcodes at the page's start, its contract's
    // data in the detail (read once per row).
    const orv::report::MemoryDataSource* source = &rows;
    orv::fb::Attachment* database = &db;
    // The cache is shared by pointer among the three text hooks, so the two queries for a row run
    // once even though phone, address and employee each ask for it.
    auto cache = std::make_shared<QHash<int, ProtocolPageData>>();
    auto pageData = [source, database, cache](int row) -> ProtocolPageData {
        // A row number outside the source returns empty texts instead of reading past the data.
        if (row < 0 || row >= source->rowCount()) return {};
        auto it = cache->find(row);
        if (it == cache->end())
            it = cache->insert(
                row, ReadProtocolPageData(*database, source->value(row, QStringLiteral("ID_DOG")).variant()));
        return *it;
    };
    r.component(QStringLiteral("ppLabelSotrudnik"))->textHook =
        [pageData](const QString&, const orv::report::PrintContext& c) {
            return pageData(c.row()).sotrudnik;
        };
    r.component(QStringLiteral("ppLabelAddr"))->textHook =
        [pageData](const QString&, const orv::report::PrintContext& c) { return pageData(c.row()).address; };
    r.component(QStringLiteral("ppLabelPhone"))->textHook =
        [pageData](const QString&, const orv::report::PrintContext& c) { return pageData(c.row()).phone; };
    r.onPageStart = [source](orv::report::Report& rep, int pageNumber) {
        // Page numbers start at 1 and each row has its own page, so page 1 shows row 0.
        const int row = pageNumber - 1;
        QString number;
        if (row >= 0 && row < source->rowCount())
            number = source->value(row, QStringLiteral("NumberUK")).variant().toString();
        rep.component(QStringLiteral("ppBarCode1"))->text =
            number.isEmpty() ? QString() : number + QStringLiteral("\r\n");
        rep.component(QStringLiteral("ppDBBarCode"))->text = number;
    };
    return report;
}

orv::report::ReportPages GenerateManifestProtocol(const orv::data::Dataset& list, orv::fb::Attachment& db,
                                                  const QDateTime& printTime) {
    // The rows and the layout stay alive until generate returns, which the hooks' raw pointers
    // need; only the pages are returned.
    const std::unique_ptr<orv::report::MemoryDataSource> rows = ProtocolRows(list);
    const std::unique_ptr<orv::report::Report> report = BuildManifestProtocol(*rows, db);
    return orv::report::ReportEngine::generate(*report, printTime).pages;
}

} // namespace orv::manifest
