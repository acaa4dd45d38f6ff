#pragma once

#include "app/ErrorWithHelp.h"

#include <QList>
#include <QString>
#include <QTextBrowser>
#include <exception>

namespace orv::app {

// The program's help file (HTML), set at start-up.
void setHelpFile(const QString& path);
QString helpFile();

// Help context numbers of the main window.
namespace HelpContext {
constexpr int PageControl = 17;
constexpr int MenuSystem = 22;
constexpr int MenuReports = 23;
constexpr int MenuSettings = 24;
constexpr int MenuHelp = 43;
constexpr int Organizations = 50;
constexpr int Contracts = 51;
constexpr int AccountingCards = 52;
constexpr int Declarations = 53;
constexpr int Commission = 54;
constexpr int StorageServices = 55;
constexpr int Customs = 56;
constexpr int VirtualAccounts = 57;
} // namespace HelpContext

// The anchor of a help context in its page ("ctx50").
QString helpAnchor(int context);
// The page of the help folder (the help file's folder) that explains a context: the help file
// itself for 0 and for a context the help does not know.
QString helpPage(int context);
// Every help context the program's windows and messages use.
QList<int> helpContexts();

// The help context of an error (0: none).
int helpContextOf(std::exception_ptr error);

// The error box of a message with a help topic: "OK" and "Справка", which opens the help at the
// context. Where messages go elsewhere (a sink, as in tests) only the text goes there.
void showMessageWithHelp(const QString& text, int context, QWidget* parent = nullptr);

// A window showing the help file; one instance serves every request.
class HelpViewer : public QTextBrowser {
    Q_OBJECT
public:
    explicit HelpViewer(QWidget* parent = nullptr);

    // Opens the help file at the context's section (the contents for context 0).
    void showContext(int context);

    static HelpViewer* instance();
};

// Shows the help at a context; false when the help file is missing.
bool showHelpContext(int context);

} // namespace orv::app
