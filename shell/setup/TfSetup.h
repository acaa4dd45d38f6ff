#pragma once
// TfSetup, "Параметры": the modal dialog in which the user edits the program's settings. It is
// filled from the settings store when made and writes its pages back on OK; its reference-table
// page edits small tables of the main database at once; the Internet page is filled (with the
// machine's dial-up entries) once, when it is first shown, and only then written back. Leaving a
// changed Мирдекс or ULMEX folder drops the connection to that outside database.

#include "shell/setup/SetupContext.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TfSetup;
}
class QButtonGroup;
class QLineEdit;
namespace orv::data {
class Dataset;
class Query;
class TableModel;
} // namespace orv::data

namespace orv::setup {

class TfSetup : public QDialog {
    Q_OBJECT
public:
    TfSetup(const SetupContext& context, QWidget* owner = nullptr);
    ~TfSetup() override;

    Ui::TfSetup* ui() const { return m_ui.get(); }
    orv::data::Query* tSprav() const { return m_tSprav.get(); }
    // The dataset the reference grid and its navigator work on (tSprav or the card codes).
    orv::data::Dataset* spravDataset() const { return m_navDataset; }
    // Whether the Internet page was shown (its controls were filled from the store).
    bool internetFilled() const { return m_internetFilled; }
    // The line of the main page that says which database the program works with: its path (a
    // local file) or server and path, with the user and role for a server.
    static QString databaseText(orv::fb::Attachment* db);

    // ---- handlers ----
    void pcSetupChange();
    void bOKClick();
    void combTablesChange(int index);
    void cbUseProxyClick();
    void cbUsePrintSetupClick();
    void CheckBoxTitlePlusClick();
    void cb392Click();
    // Leaving a folder edit after changing it.
    void DisconnectBase(QLineEdit* edit);
    // The folder dialog of a folder edit closed with OK.
    void AfterDialogsOK(QLineEdit* edit);

public slots:
    // FormClose: an unposted edit of the reference table is cancelled.
    void done(int result) override;

private:
    void FormCreate();
    void fillInternet();
    void writeSettings();
    void addFolderButton(QLineEdit* edit);
    void browseFolder(QLineEdit* edit);
    void closeConnectionOf(QLineEdit* edit);
    void setProxyEnabled(bool on);
    void showError(const QString& text);
    void navigate(int button);
    int helpContextOfPage() const;

    std::unique_ptr<Ui::TfSetup> m_ui;
    SetupContext m_context;
    orv::SettingsIni& m_settings;
    std::unique_ptr<orv::data::Query> m_tSprav;
    std::unique_ptr<orv::data::TableModel> m_spravModel;
    orv::data::Dataset* m_navDataset = nullptr;
    QButtonGroup* m_zagolovok = nullptr;
    QButtonGroup* m_manifest = nullptr;
    bool m_internetFilled = false;
    bool m_animationDone = false;
};

// Shows the dialog modally over `owner`; true when it was closed with OK.
bool ShowSetupDialog(const SetupContext& context, QWidget* owner);

} // namespace orv::setup
