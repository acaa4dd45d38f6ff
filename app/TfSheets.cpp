#include "app/TfSheets.h"

TfSheets::TfSheets(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Ливорт"));
    resize(1024, 700);
}
