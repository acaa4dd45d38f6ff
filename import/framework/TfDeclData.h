#pragma once
// The write-off choice ("Списать платежи"): from which payment order and transfer application
// the payments of a declaration loaded singly are written off, or the customs card, or paid by
// the client. The loaders take the choice as a value (WriteOffChoice).

#include "import/framework/Declaration.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

namespace Ui {
class TfDeclData;
}
namespace orv::data {
class Dataset;
}
namespace orv::dm {
class DocumentPicker;
}

class TfDeclData : public QDialog {
    Q_OBJECT
public:
    // `getGtd` is the data module's current declaration (qGetGTD, field ID_GTD); `ppGrid` and
    // `zpGrid` are the pickers of payment orders and transfer applications (the program's
    // fPPGrid and fZPGrid); a button without its picker does nothing.
    explicit TfDeclData(orv::data::Dataset* getGtd, QWidget* parent = nullptr,
                        orv::dm::DocumentPicker* ppGrid = nullptr, orv::dm::DocumentPicker* zpGrid = nullptr);
    ~TfDeclData() override;

    // Read by the loaders once the window closed with OK.
    QString PPNumber, PPDate, ZPNumber, ZPDate;
    bool PaidByClient = false;
    bool FromCustomsCard = false;
    orv::load::WriteOffChoice choice() const;

    // The messages of "Далее" (tests answer themselves): a plain message, and the customs-card
    // information with OK (true) and Cancel.
    std::function<void(const QString&)> message;
    std::function<bool(const QString&)> confirmCustomsCard;

    Ui::TfDeclData* ui() const { return m_ui.get(); }

    void bSelPPClick();
    void bSelZPClick();
    void bOKClick();

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void customsCardToggled(bool on);
    void showNumber();

    std::unique_ptr<Ui::TfDeclData> m_ui;
    orv::data::Dataset* m_getGtd;
    // Each picker with a guard on its window, should it be freed first.
    orv::dm::DocumentPicker* m_pp;
    QPointer<QObject> m_ppWindow;
    orv::dm::DocumentPicker* m_zp;
    QPointer<QObject> m_zpWindow;
    bool m_ppGuarded;
    bool m_zpGuarded;
};
