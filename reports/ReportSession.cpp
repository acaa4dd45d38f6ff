/*
 * Implements the report session. It builds two read-only queries on the database with row sources
 * over them, and reads the period through the getDates hook. It also fills queries with statement
 * lines and parameters, applies the printer margins, and binds and generates a layout. It rebuilds
 * the in-memory reconciliation table and swaps the pipeline over to it. fillOfficeNames uses
 * qReport1 as a lookup driven by qReport's rows, so qReport must already be open and qReport1
 * prepared with its statement.
 */
#include "reports/ReportSession.h"

#include "app/LogProtocol.h"
#include "platform/settings/SettingsIni.h"

#include <QSet>

namespace orv::reports {

namespace {
// The short date format is tried first, then dd.MM.yyyy; a blank text, or one neither format
// reads, gives an invalid QDate.
QDate parseDate(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return {};
    QDate d = QDate::fromString(t, orv::app::shortDateFormat());
    if (!d.isValid()) d = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
    return d;
}
} // namespace

ReportPeriod ReportPeriod::fromTexts(const QString& d1, const QString& d2) {
    ReportPeriod p;
    p.d1 = d1;
    p.d2 = d2;
    p.begin = parseDate(d1);
    p.end = parseDate(d2);
    return p;
}

// Members initialise in declaration order, so both queries and mdSverka exist before the row
// sources take their pointers.
ReportSession::ReportSession(orv::fb::Attachment& db, orv::SettingsIni& settings)
    : m_db(db), m_settings(settings), m_qReport(std::make_unique<orv::data::Query>()),
      m_qReport1(std::make_unique<orv::data::Query>()), m_pipeReport(m_qReport.get()),
      m_pipeReport1(m_qReport1.get()), m_mdSverka(std::make_unique<orv::data::MemoryDataset>()),
      m_sverkaRows(std::make_unique<QueryRows>(m_mdSverka.get())) {
    m_mdSverka->setObjectName(QStringLiteral("mdSverka"));
    m_qReport->setObjectName(QStringLiteral("qReport"));
    m_qReport1->setObjectName(QStringLiteral("qReport1"));
    m_qReport->setAttachment(&m_db);
    m_qReport1->setAttachment(&m_db);
    m_qReport->setReadOnly(true);
    m_qReport1->setReadOnly(true);
}

ReportSession::~ReportSession() {
    // The layout is released first, then the memory table and queries are closed, before the
    // members themselves are destroyed.
    m_layout.reset();
    m_mdSverka->close();
    m_qReport1->close();
    m_qReport->close();
}

ReportPeriod ReportSession::period() const {
    QString d1, d2;
    // With getDates unset, both texts stay empty, and the period's parameters become null.
    if (getDates) getDates(d1, d2);
    return ReportPeriod::fromTexts(d1, d2);
}

void ReportSession::fill(orv::data::Query& query, const QStringList& lines,
                         const QList<QPair<QString, QVariant>>& params, bool oneState) {
    // Closed first because the SQL and parameters are replaced on a closed query before it opens
    // again.
    query.close();
    query.setSnapshotReads(oneState);
    query.setSql(lines.join(QLatin1Char('\n')));
    for (const auto& p : params)
        query.setParam(p.first, p.second);
    query.open();
}

void ReportSession::SetupMargins(orv::report::Report& layout) const {
    if (!m_settings.readBool(orv::cfg::PrinterSetup::UsePrinterSetup)) return;
    auto margin = [this](const orv::SettingDef& value) { return double(m_settings.readInteger(value)); };
    layout.margins =
        QMarginsF(margin(orv::cfg::PrinterSetup::MarginLeft), margin(orv::cfg::PrinterSetup::MarginTop),
                  margin(orv::cfg::PrinterSetup::MarginRight), margin(orv::cfg::PrinterSetup::MarginBottom));
}

void ReportSession::bind(std::unique_ptr<orv::report::Report> layout) {
    // A null layout just unbinds; margins are applied only to a real one.
    if (layout) SetupMargins(*layout);
    m_layout = std::move(layout);
}

orv::report::GeneratedReport ReportSession::generate() const {
    if (!m_layout) return {};
    return orv::report::ReportEngine::generate(*m_layout,
                                               printTime ? printTime() : QDateTime::currentDateTime());
}

std::vector<orv::report::GroupFooterRecord> ReportSession::generate(orv::report::PageSink& pages) const {
    if (!m_layout) return {};
    return orv::report::ReportEngine::generate(*m_layout, pages,
                                               printTime ? printTime() : QDateTime::currentDateTime());
}

bool ReportSession::printTimeVisible() const {
    return m_settings.readBool(orv::cfg::Reports::PrilTime);
}

void ReportSession::loadSverka(const orv::data::Dataset& source) {
    auto md = std::make_unique<orv::data::MemoryDataset>();
    md->setObjectName(QStringLiteral("mdSverka"));
    for (const orv::data::Field* f : source.fields())
        md->addField(f->name(), f->type(), f->size(), f->scale());
    md->open();
    md->disableControls();
    for (int r = 0; r < source.recordCount(); ++r) {
        md->append();
        for (int i = 0; i < source.fieldCount(); ++i)
            md->setFieldValue(i, source.value(r, i));
        md->post();
    }
    md->first();
    md->enableControls();
    // The pipeline follows the new table.
    *m_sverkaRows = QueryRows(md.get());
    m_mdSverka = std::move(md);
}

void ReportSession::fillOfficeNames(const QString& codeField, const QString& param) {
    // Cleared first, so a missing codeField leaves the map empty.
    officeNames.clear();
    orv::data::Query& q = *m_qReport;
    const int index = q.fieldIndex(codeField);
    if (index < 0) return;
    QSet<QString> seen;
    for (int r = 0; r < q.recordCount(); ++r) {
        const QVariant code = q.value(r, index);
        // Null codes share the empty-string key and are looked up once with a null parameter;
        // repeated codes are skipped through seen.
        const QString key = code.isNull() ? QString() : code.toString();
        if (seen.contains(key)) continue;
        seen.insert(key);
        m_qReport1->close();
        m_qReport1->setParam(param, code.isNull() ? QVariant() : QVariant(key));
        m_qReport1->open();
        // Only the first row's NAME is kept; a code with no row gets no entry.
        if (!m_qReport1->isEmpty())
            officeNames.insert(key, m_qReport1->record(0).value(QStringLiteral("NAME")).toString());
    }
}

} // namespace orv::reports
