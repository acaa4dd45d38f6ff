#pragma once
// The second manifest window ("Загрузка манифеста (c 12.2013)"): the same row list, reading,
// card writing and protocol as the first window, on the base form that remembers its layout.
// Its receiver and contract choosers are lookup combos over two lists in memory: the receivers
// (a first entry standing for no organisation, then every organisation by name, ignoring
// case) and every contract of the current row's receiver, closed ones included. An
// organisation or contract created from the window becomes the current row's at once.

#include "app/TfmCore.h"
#include "import/manifest/ManifestList.h"

#include <memory>

class QComboBox;
namespace Ui {
class TfmManifest2;
}
namespace orv::data {
class MemoryDataset;
}
namespace orv::manifest {
class ManifestGridModel;
}

class TfmManifest2 : public TfmCore {
    Q_OBJECT
public:
    explicit TfmManifest2(const orv::manifest::ManifestContext& env, QWidget* parent = nullptr);
    ~TfmManifest2() override;

    // ---- commands ----
    void Button4Click();
    void LoadManifest(const QString& fileName);
    void btnAddCurrUKClick();
    void btnAddAllUKClick();
    void ButtonPrintManifestClick();
    void ButtonCreateOrganizClick();
    void ButtonCreateDogovorClick();
    void DBGridEh1TitleBtnClick(const QString& field);

    // ---- the two lists ----
    void FillReceivers();
    void AddNoReceiverEntry();
    void FillDogovors();
    void AddNoContractEntry();

    // ---- events ----
    void RxMDAfterOpen();
    void RxMDAfterScroll();
    void cbReceiversChange();     // the receiver chosen becomes the row's
    void cbDogovorsChange();      // the contract chosen becomes the row's
    void dsReceiversDataChange(); // the label follows the receiver list's current entry

    orv::manifest::CardCommonData commonData() const;
    orv::manifest::ManifestList& list() { return *m_list; }
    orv::data::MemoryDataset* mdReceivers() const { return m_receivers.get(); }
    orv::data::MemoryDataset* mdDogovors() const { return m_dogovors.get(); }
    Ui::TfmManifest2* ui() const { return m_ui.get(); }
    orv::manifest::ManifestGridModel* gridModel() const { return m_model; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildReceivers();
    void showReceivers();
    void showDogovors();
    void focusGridColumn(const QString& field);
    template <typename F> void run(QObject* sender, F&& f);

    std::unique_ptr<Ui::TfmManifest2> m_ui;
    orv::manifest::ManifestContext m_env;
    std::unique_ptr<orv::manifest::ManifestList> m_list;
    std::unique_ptr<orv::data::MemoryDataset> m_receivers;
    std::unique_ptr<orv::data::MemoryDataset> m_dogovors;
    QList<orv::manifest::ReceiverEntry> m_receiverEntries;
    orv::manifest::ManifestGridModel* m_model = nullptr;
    bool m_filling = false;
};

namespace orv::manifest {
// The second window with the application's main window as owner, modal; freed when it closes.
void ShowManifest2(const ManifestContext& env, QWidget* owner = nullptr);
} // namespace orv::manifest
