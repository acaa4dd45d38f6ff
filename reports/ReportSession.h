#pragma once
// What the report builders work on, without any window: the main query qReport and the second
// query qReport1 on the main database, the rows they give the layouts (pipeReport,
// pipeReport1), the period of the period chooser, the settings, and the layout bound for
// showing. The report window owns one session per report command; tests drive it directly.

#include "reports/QueryRows.h"

#include "platform/data/MemoryDataset.h"
#include "platform/data/Query.h"
#include "platform/report/Report.h"
#include "platform/report/ReportEngine.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <functional>
#include <memory>

namespace orv {
class SettingsIni;
}
namespace orv::fb {
class Attachment;
}

namespace orv::reports {

// The period as the chooser gives it: its two texts (captions print them as they are) and the
// dates they stand for, which statements take as bound parameters. A text that is empty or no
// date in the short date format gives no date, and a condition on it matches no row.
struct ReportPeriod {
    QString d1, d2;
    QDate begin, end;

    static ReportPeriod fromTexts(const QString& d1, const QString& d2);
    QVariant beginParam() const { return begin.isValid() ? QVariant(begin) : QVariant(); }
    QVariant endParam() const { return end.isValid() ? QVariant(end) : QVariant(); }
};

class ReportSession {
public:
    ReportSession(orv::fb::Attachment& db, orv::SettingsIni& settings);
    ~ReportSession();
    ReportSession(const ReportSession&) = delete;
    ReportSession& operator=(const ReportSession&) = delete;

    // Where builders take the period from: the chooser's GetDates. Unset: an empty period.
    std::function<void(QString& begDate, QString& endDate)> getDates;
    // Today's date (the unpaid invoices' caption); the system date unless a test sets it.
    std::function<QDate()> today;
    // What the print date-and-time stamps show; the moment of generation unless set.
    std::function<QDateTime()> printTime;

    orv::fb::Attachment& db() { return m_db; }
    orv::SettingsIni& settings() { return m_settings; }
    orv::data::Query& qReport() { return *m_qReport; }
    orv::data::Query& qReport1() { return *m_qReport1; }
    // The main pipeline: qReport's rows, or mdSverka's once the reconciliation command pointed
    // dsReport at it.
    const orv::report::ReportDataSource& pipeReport() const {
        return m_reportOnSverka ? *m_sverkaRows
                                : static_cast<const orv::report::ReportDataSource&>(m_pipeReport);
    }
    const orv::report::ReportDataSource& pipeReport1() const { return m_pipeReport1; }

    ReportPeriod period() const;
    QDate currentDate() const { return today ? today() : QDate::currentDate(); }

    // Closes the query, gives it the statement lines (joined by line breaks) and the parameters,
    // and opens it; with `oneState`, every row is read from one committed state (the query's
    // snapshot reads), else in the connection's reading transaction.
    static void fill(orv::data::Query& query, const QStringList& lines,
                     const QList<QPair<QString, QVariant>>& params = {}, bool oneState = false);

    // The printer margins of PrinterSetup on a layout measured in millimetres when
    // PrinterSetup\UsePrinterSetup is on (10 mm where a margin is not stored); otherwise the
    // layout keeps its designed margins.
    void SetupMargins(orv::report::Report& layout) const;

    // Keeps `layout` as the one shown (margins applied first), replacing an earlier one.
    void bind(std::unique_ptr<orv::report::Report> layout);
    orv::report::Report* layout() const { return m_layout.get(); }
    // The bound layout's name ("ppBlankUse"); empty when none is bound.
    QString layoutName() const { return m_layout ? m_layout->name : QString(); }
    // The pages and group footers of the bound layout (nothing when none is bound).
    orv::report::GeneratedReport generate() const;
    // The same pages handed to `pages` as they are laid out; returns the group footers.
    std::vector<orv::report::GroupFooterRecord> generate(orv::report::PageSink& pages) const;

    // Whether the layout's print date and time show (Reports\PrilTime).
    bool printTimeVisible() const;

    // The customs offices' names by code, for the headings of the split payment-order
    // reports: what qReport1 gives for each office code of qReport's rows.
    QHash<QString, QString> officeNames;
    // Runs qReport1 (a statement with one parameter named `param`) for each distinct value of
    // qReport's field `codeField` and keeps the NAME it gives in officeNames.
    void fillOfficeNames(const QString& codeField, const QString& param);

    // The reconciliation's rows in memory (mdSverka), where its payments get their running
    // numbers, and the switch of dsReport to them.
    orv::data::MemoryDataset& mdSverka() { return *m_mdSverka; }
    void pointReportAtSverka() { m_reportOnSverka = true; }
    bool reportOnSverka() const { return m_reportOnSverka; }
    // Makes mdSverka anew with the fields of `source` and a copy of all its rows, in its order.
    void loadSverka(const orv::data::Dataset& source);

    // The folder of the reference tables (Types.db, PTypes.db); empty: the program's NSI.
    QString nsiFolder;

private:
    orv::fb::Attachment& m_db;
    orv::SettingsIni& m_settings;
    std::unique_ptr<orv::data::Query> m_qReport, m_qReport1;
    QueryRows m_pipeReport, m_pipeReport1;
    std::unique_ptr<orv::report::Report> m_layout;
    std::unique_ptr<orv::data::MemoryDataset> m_mdSverka;
    std::unique_ptr<QueryRows> m_sverkaRows;
    bool m_reportOnSverka = false;
};

} // namespace orv::reports
