// Writes the report templates the program makes itself (the reconciliation's "ppSverka.dbf")
// into the TEMPLATE folder given on the command line.

#include "reports/ReportDbfExport.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>
#include <exception>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: orv_templategen <folder>\n";
        return 2;
    }
    try {
        orv::reports::ReportDbfExport::writeSverkaTemplate(
            QDir(args.at(1)).filePath(QStringLiteral("ppSverka.dbf")));
    } catch (const std::exception& e) {
        QTextStream(stderr) << e.what() << '\n';
        return 1;
    }
    return 0;
}
