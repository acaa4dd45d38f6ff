#pragma once

#include <QTextBrowser>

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
}

// The anchor of a help context in the help file ("ctx50").
QString helpAnchor(int context);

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
