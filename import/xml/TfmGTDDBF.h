#pragma once
// The customs-number editor of a converted ULMEX table set: the user types the office code
// G071, the registration date G072 and the serial number G073 into the header rows of
// DBRHEAD; on saving a header row they are copied into every other row of that declaration
// (same GUID) in DBRTOVAR and the other tables of the folder. Works on the DBF files directly.

#include <QDialog>
#include <QString>
#include <memory>

namespace Ui {
class TfmGTDDBF;
}
namespace orv {
class SettingsIni;
}
namespace orv::data {
class TableModel;
}
namespace orv::xmlimport {
class DbfDataset;
}

class TfmGTDDBF : public QDialog {
    Q_OBJECT
public:
    explicit TfmGTDDBF(orv::SettingsIni& settings, QWidget* parent = nullptr);
    ~TfmGTDDBF() override;

    QString DBFPath;     // folder of the converted set; set by the caller before showing
    QString CurrentGUID; // GUID of the header row under the cursor
    bool Modified = false;

    orv::xmlimport::DbfDataset& tGTD() const { return *m_tGTD; }
    orv::xmlimport::DbfDataset& tGoods() const { return *m_tGoods; }
    orv::data::TableModel& gtdModel() const { return *m_gtdModel; }
    orv::data::TableModel& goodsModel() const { return *m_goodsModel; }
    QString LG011() const;
    QString LG022() const;
    QString LG082() const;

    // Opens the tables (run on show).
    void FormShow();
    void dsGTDDataChange();
    // The copy of the header's numbers (run as the edited header row is posted).
    void dsGTDUpdateData();
    // Posts a header row still in edit; false when that failed (the error was reported).
    bool FormClose();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool tGoodsFilterRecord(const QString& guid) const;
    void copyIntoOtherTables();

    std::unique_ptr<Ui::TfmGTDDBF> ui;
    orv::SettingsIni& m_settings;
    orv::xmlimport::DbfDataset* m_tGTD;
    orv::xmlimport::DbfDataset* m_tGoods;
    orv::data::TableModel* m_gtdModel;
    orv::data::TableModel* m_goodsModel;
    bool m_shown = false;
};
