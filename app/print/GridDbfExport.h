#pragma once
// The DBF export of a printed grid: the grid's rows copied whole into a new dBASE table in the
// export folder (an existing table of that name is replaced).

#include "app/print/GridColumn.h"
#include "platform/dbf/DbfHeader.h"
#include "platform/report/ReportDataSource.h"

#include <QList>
#include <QString>

namespace orv::print {

class ExportFolderQuestion;

struct DbfExportField {
    QString source;    // field of the rows
    DbfFieldSpec spec; // field of the table
};

class GridDbfExport {
public:
    // The table of a dataset's batch copy ("LineRepo", the first eight characters of the
    // report's name) and the one of the search window's card codes.
    static QString tableNameFor(const QString& reportName) { return reportName.left(8); }
    static inline const QString CardCodesTable = QStringLiteral("UCHCardsCodes");

    // A table structure for the rows: one field per source field, typed by `kinds` (by the
    // values when a kind is missing), names cut to ten characters and made unique.
    static QList<DbfExportField> structureFor(const report::ReportDataSource& rows,
                                              const QList<GridFieldKind>& kinds = {});

    // Writes the table `name`.dbf into `folder`. An empty folder is asked for through
    // `question`; when none is given the export does nothing and returns an empty text.
    // Returns the file written. Throws OutsideTableError when the table cannot be written.
    static QString exportRows(const report::ReportDataSource& rows, const QList<DbfExportField>& structure,
                              QString folder, const QString& name, ExportFolderQuestion* question);
};

} // namespace orv::print
