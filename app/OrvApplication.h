#pragma once

#include <QApplication>

// The program's application object: an exception that escapes an event handler without a
// guard still reaches the application's exception handler instead of ending the process.
class OrvApplication : public QApplication {
    Q_OBJECT
public:
    OrvApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
