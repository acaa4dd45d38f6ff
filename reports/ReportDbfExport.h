#pragma once
// The DBF export of the report shown: the rows of qReport copied whole into a new dBASE table
// named by the first eight characters of the layout's name, or, for the reconciliation report,
// into a fresh copy of its template named after the brokerage's INN.

#include <QString>

namespace orv::reports {

class ReportSession;

class ReportDbfExport {
public:
    // The table of a layout ("ppPPZPUseDetail" -> "ppPPZPUs").
    static QString tableNameFor(const QString& layoutName) { return layoutName.left(8); }

    // Exports what `session` shows into `folder` (Reports\ExportDBF; empty: the process's current
    // folder). `templateFolder` holds the reconciliation template "ppSverka.dbf". Returns the file
    // written; empty when no layout is bound or its data set is closed. Errors (a missing folder
    // or template, a locked file) are raised.
    static QString run(ReportSession& session, const QString& folder, const QString& templateFolder);

    // The reconciliation file: the template copied (replacing an earlier file) to INN + ".dbf"
    // and qReport's rows appended with ND, KVAL, SUMMA, INN, NOTE and PERIOD 0.
    static QString exportSverka(ReportSession& session, const QString& folder, const QString& templateFolder);
    // Writes the empty reconciliation template that the program ships in TEMPLATE: a dBASE III
    // table in cp866 with the fields the export fills.
    static void writeSverkaTemplate(const QString& path);
    // The copy of qReport: a table created anew with qReport's fields and all its rows.
    static QString exportRows(ReportSession& session, const QString& folder);
};

} // namespace orv::reports
