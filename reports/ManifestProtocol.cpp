/*
 * Lays out and prints the manifest protocol of one accounting card. PrepareManifestProtocol puts
 * the card's row into qReport and builds a fixed-position layout over pipeReport, with a barcode
 * in the page header and a ruled form and labels in the detail, then binds it to the session. At
 * each page start, manifestReceiver looks up the contract and its organisation to fill the four
 * receiver labels. printManifestProtocol runs this builder in a TfReports window and shows it.
 */
#include "reports/ManifestProtocol.h"

#include "reports/LayoutKit.h"
#include "reports/ReportSession.h"
#include "reports/TfReports.h"

#include "platform/fb/Attachment.h"

#include <QCoreApplication>

namespace orv::reports {

using orv::report::Report;
using orv::report::ReportBand;
using orv::report::ReportComponent;

namespace {

// A zero-height or zero-width rectangle from (x, y) gives a horizontal or vertical line of
// `length`.
ReportComponent& line(ReportBand& band, const QString& name, double x, double y, double length,
                      bool vertical) {
    ReportComponent& l = band.add(ReportComponent::Kind::Line, name,
                                  vertical ? QRectF(x, y, 0, length) : QRectF(x, y, length, 0));
    l.vertical = vertical;
    l.penWidth = 0.26;
    return l;
}

ReportComponent& text(ReportBand& band, ReportComponent::Kind kind, const QString& name, double x, double y,
                      double width) {
    ReportComponent& c = band.add(kind, name, QRectF(x, y, width, 5.3));
    c.font.family = QStringLiteral("Arial");
    c.font.pointSize = 10;
    return c;
}

} // namespace

ManifestReceiver manifestReceiver(orv::fb::Attachment& db, const QString& idDog) {
    ManifestReceiver r;
    QVariant idOrganiz;
    // A blank or all-space idDog skips both queries and leaves all four texts empty; otherwise the
    // trimmed id is converted with toInt.
    if (!idDog.trimmed().isEmpty()) {
        const auto rows =
            db.query(QStringLiteral("SELECT SOTRUDNIK, ID_ORGANIZ FROM DOGOVOR WHERE ID_DOG = :ID"),
                     {{"ID", idDog.trimmed().toInt()}});
        // Without a contract row the employee stays empty and idOrganiz stays null, so the
        // organisation is not looked up.
        if (!rows.isEmpty()) {
            r.employee = rows.value(0, 0).toVariant().toString();
            idOrganiz = rows.value(0, 1).toVariant();
        }
    }
    if (!idOrganiz.isNull()) {
        const auto rows = db.query(
            QStringLiteral(
                "SELECT NAME_ORGANIZ, ADR_ORGANIZ, PHONE_ORGANIZ FROM ORGANIZ WHERE ID_ORGANIZ = :ID"),
            {{"ID", idOrganiz.toInt()}});
        if (!rows.isEmpty()) {
            r.receiver = rows.value(0, 0).toVariant().toString();
            r.address = rows.value(0, 1).toVariant().toString();
            r.phone = rows.value(0, 2).toVariant().toString();
        }
    }
    return r;
}

void PrepareManifestProtocol(ReportSession& s, const QString& idUchCard) {
    ReportSession::fill(s.qReport(),
                        {QStringLiteral("SELECT ID_UCHCARD, ID_DOG FROM UCHCARD WHERE ID_UCHCARD = :ID")},
                        {{QStringLiteral("ID"), idUchCard}});
    auto r = std::make_unique<Report>();
    r->name = QStringLiteral("ppReportManifest");
    r->documentName = QStringLiteral("Протокол манифеста");
    r->dataSource = &s.pipeReport();

    // Header: the card's number as a barcode at the right.
    ReportBand& header = r->pageHeader();
    header.height = 18.785;
    ReportComponent& code = header.add(ReportComponent::Kind::Barcode, QStringLiteral("ppDBBarCode1"),
                                       QRectF(161.925, 0, 28.575, 18.521));
    // The header prints before the card's row is reached: it reads the card the page starts with.
    const orv::report::ReportDataSource* rows = r->dataSource;
    // A row number below 0 (before the first record) is read as row 0.
    code.textHook = [rows](const QString&, const orv::report::PrintContext& ctx) {
        return rows->value(ctx.row() < 0 ? 0 : ctx.row(), QStringLiteral("ID_UCHCARD")).variant().toString();
    };
    code.barWidth = 0.254;
    code.alignment = Qt::AlignRight | Qt::AlignVCenter;

    // The ruled form with five numbered rows below 50.8 mm.
    ReportBand& detail = r->detail();
    detail.height = 258.234;
    int n = 0;
    // Eight horizontal rules: the top one, one at 29.104, then six from 50.8 in steps of 41.275 mm
    // that bound the five rows.
    for (double y : {2.117, 29.104, 50.8, 92.075, 133.35, 174.625, 215.9, 257.176})
        line(detail, QStringLiteral("ppLine%1").arg(++n), 12.7, y, 174.625, false);
    line(detail, QStringLiteral("ppLineLeft"), 12.7, 2.381, 254.794, true);
    line(detail, QStringLiteral("ppLineRight"), 187.325, 2.381, 254.794, true);
    // Starts at 50.8 and runs 206.375 mm down to the last rule at 257.175, setting off the row
    // numbers at the left.
    line(detail, QStringLiteral("ppLineNumbers"), 25.4, 50.8, 206.375, true);
    n = 0;
    // Each 9 mm number is centred in its row: 50.8 + 41.275 / 2 − 4.5 ≈ 66.94 for row 1.
    for (double y : {66.94, 108.744, 150.284, 190.5, 232.04}) {
        ReportComponent& number = detail.add(
            ReportComponent::Kind::Label, QStringLiteral("ppLabelRow%1").arg(n + 1), QRectF(17.727, y, 7, 9));
        // n + 1 in the name and ++n in the text both give the row's number, 1 to 5.
        number.text = QString::number(++n);
        number.font.family = QStringLiteral("Courier New");
        number.font.pointSize = 20;
        number.font.bold = true;
    }
    text(detail, ReportComponent::Kind::Field, QStringLiteral("ppDBTextCard"), 17.727, 4.498, 29).field =
        QStringLiteral("ID_UCHCARD");
    ReportComponent& date =
        text(detail, ReportComponent::Kind::SystemVar, QStringLiteral("ppSystemVariable1"), 47.89, 4.233, 40);
    date.systemVar = ReportComponent::SystemVarKind::PrintDateTime;
    date.displayFormat = QStringLiteral("dd.mm.yyyy");
    for (const auto& [name, x, y] :
         {std::tuple{"ppLabelReceiver", 17.727, 10.319}, std::tuple{"ppLabelPhone", 17.727, 16.669},
          std::tuple{"ppLabelAddr", 17.727, 22.754}, std::tuple{"ppLabelSotrudnik", 18.256, 36.248}})
        text(detail, ReportComponent::Kind::Label, QString::fromLatin1(name), x, y, 165);

    // ppReportManifestStartPage: the labels of the card's contract and client.
    orv::fb::Attachment& db = s.db();
    // The contract id is read once here, from the first row of qReport; with no row it is empty,
    // and the labels stay empty.
    const QString idDog =
        s.qReport().isEmpty() ? QString() : s.qReport().record(0).value(QStringLiteral("ID_DOG")).toString();
    // db is captured by reference and must outlive printing; each page start queries the database
    // again.
    r->onPageStart = [&db, idDog](Report& report, int) {
        const ManifestReceiver m = manifestReceiver(db, idDog);
        // These four names match labels added above, so each lookup finds its component.
        report.component(QStringLiteral("ppLabelReceiver"))->text = m.receiver;
        report.component(QStringLiteral("ppLabelSotrudnik"))->text = m.employee;
        report.component(QStringLiteral("ppLabelAddr"))->text = m.address;
        report.component(QStringLiteral("ppLabelPhone"))->text = m.phone;
    };
    s.bind(std::move(r));
}

void printManifestProtocol(orv::fb::Attachment& db, orv::SettingsIni& settings, QWidget* owner,
                           const QString& idUchCard, const std::function<void(TfReports&)>& show) {
    auto window = std::make_unique<TfReports>(db, settings, owner);
    window->runBuilder([&idUchCard](ReportSession& s) { PrepareManifestProtocol(s, idUchCard); });
    if (show) {
        show(*window);
    } else {
        QCoreApplication::processEvents();
        window->exec();
    }
}

} // namespace orv::reports
