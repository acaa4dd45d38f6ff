#pragma once
// The manifest window ("Загрузка манифеста"): a manifest file read into the row list, the
// receiving organisation and the broker's contract picked row by row in two choosers with a
// type-ahead search (missing ones created through the record dialogs), and the rows written as
// accounting cards. The work on the rows is ManifestList's; this window gathers the choices.

#include "import/manifest/ManifestList.h"

#include <QDialog>
#include <QStringList>
#include <memory>

class QComboBox;
namespace Ui {
class TfmManifest;
}

namespace orv::manifest {

// The first item of `items`, in list order, that begins with `prefix` (case-sensitive); -1
// when none.
int FindItemByPrefix(const QString& prefix, const QStringList& items);

class ManifestGridModel;

} // namespace orv::manifest

class TfmManifest : public QDialog {
    Q_OBJECT
public:
    explicit TfmManifest(const orv::manifest::ManifestContext& env, QWidget* parent = nullptr);
    ~TfmManifest() override;

    // ---- commands ----
    void Button4Click(); // "Подгрузить манифест"
    void LoadManifest(const QString& fileName);
    void btnAddCurrUKClick();        // "Занести текущую УК в БД"
    void btnAddAllUKClick();         // "Занести все УК в БД"
    void ButtonPrintManifestClick(); // "Распечатать протокол"
    void ButtonCreateOrganizClick(); // "Создать получателя"
    void ButtonCreateDogovorClick(); // "Создать договор"
    void DBGridEh1TitleBtnClick(const QString& field);
    void nChooseOrgClick();  // Ctrl+O
    void nChooseDogClick();  // Ctrl+D
    void nChooseListClick(); // Ctrl+M

    // ---- choosers ----
    void FillComboBoxReceivers();
    void AddComboBoxReceivers(int key, const QString& name, const QString& label);
    void FillComboBoxDogovors();
    void ComboBoxReceiversChange(); // applies the receiver chosen
    void ComboBoxDogovorsChange();  // applies the contract chosen
    // The type-ahead search of a chooser with one typed character.
    void IncrementalSearch(QChar ch, QComboBox* chooser);

    // ---- the row list's events ----
    void RxMDAfterOpen(); // the choosers' enabled state
    void RxMDAfterScroll();

    orv::manifest::CardCommonData commonData() const;
    orv::manifest::ManifestList& list() { return *m_list; }
    Ui::TfmManifest* ui() const { return m_ui.get(); }
    orv::manifest::ManifestGridModel* gridModel() const { return m_model; }

    // The type-ahead text of the choosers (at most 32 characters).
    QString SearchText;
    // The label text of each receiver item, parallel to the chooser's items.
    QStringList ReceiverLabels;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void trace(const QString& line) const;
    void focusGridColumn(const QString& field);
    bool chooserKey(QComboBox* chooser, QKeyEvent* key);
    template <typename F> void run(QObject* sender, F&& f);

    std::unique_ptr<Ui::TfmManifest> m_ui;
    orv::manifest::ManifestContext m_env;
    std::unique_ptr<orv::manifest::ManifestList> m_list;
    orv::manifest::ManifestGridModel* m_model = nullptr;
};

namespace orv::manifest {
// The window with the application's main window as owner, modal; freed when it closes.
void ShowManifest(const ManifestContext& env, QWidget* owner = nullptr);
} // namespace orv::manifest
