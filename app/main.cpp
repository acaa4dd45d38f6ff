#include "app/TfSheets.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ливорт"));
    TfSheets sheets;
    sheets.show();
    return app.exec();
}
