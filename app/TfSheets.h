#pragma once

#include <QMainWindow>

// The main window of the program.
class TfSheets : public QMainWindow {
    Q_OBJECT
public:
    explicit TfSheets(QWidget* parent = nullptr);
};
