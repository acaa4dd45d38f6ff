// Writes the NSI reference tables into the folder given on the command line.

#include "import/framework/NsiTables.h"

#include <QCoreApplication>
#include <QTextStream>
#include <exception>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: orv_nsigen <folder>\n";
        return 2;
    }
    try {
        orv::load::nsi::writeNsiTables(args.at(1));
    } catch (const std::exception& e) {
        QTextStream(stderr) << e.what() << '\n';
        return 1;
    }
    return 0;
}
