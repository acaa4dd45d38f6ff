#pragma once
// The row list of the manifest windows (RxMD): a manifest file read into one row per card
// line, the receiver and contract of each row as the user picks them, and the writing of rows
// as accounting cards into UCHCARD through the data module's card list. A written row leaves
// the list; a row that cannot be written stays, and a message line says why. Both manifest
// windows work through this class; it runs headless.

#include "import/manifest/ManifestContext.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

namespace orv::data {
class MemoryDataset;
}

namespace orv::manifest {

// An organisation offered as a receiver.
struct ReceiverEntry {
    int id = 0;
    QString name;
    QString address;
};

// A contract offered for a receiver.
struct ContractEntry {
    int id = 0;
    QString number;
};

// The window's inputs common to every card written.
struct CardCommonData {
    QDate ukDate;         // "Дата УК"
    bool addStar = true;  // "Добавлять * к № УК если такая УК уже есть "
    QString numTsd;       // "Номер общей накладной (№ ТСД)"
    QString numTransSred; // "Номер транспортного средства"
    QString numTir;       // "Номер манифеста (№ ТИР)"

    // The inputs as both manifest windows' forms hold them (the same editor names in each).
    template <class Form> static CardCommonData of(const Form& ui) {
        CardCommonData c;
        c.ukDate = ui.DateEditUKDate->date();
        c.addStar = ui.CheckBox1->isChecked();
        c.numTsd = ui.edNumTSD->text();
        c.numTransSred = ui.edNumTransSred->text();
        c.numTir = ui.edNumTir->text();
        return c;
    }
};

class ManifestList : public QObject {
    Q_OBJECT
public:
    explicit ManifestList(const ManifestContext& env, QObject* parent = nullptr);
    ~ManifestList() override;

    // The row list, open from creation.
    orv::data::MemoryDataset* RxMD() const { return m_rxmd.get(); }
    const ManifestContext& environment() const { return m_env; }

    // Reads the file into the list, replacing its rows. A missing file shows "Файл с таким
    // именем не существует..." and changes nothing (false). A conversion error of places or
    // weight stops the reading with ManifestError; the rows read before stay, the row being read
    // is dropped. The list's controls are disabled while it reads.
    bool LoadManifest(const QString& fileName);

    // Writes the current row as a card; messages get one line. True when the card was written
    // (the row then left the list). Nothing happens on a closed or empty list.
    bool AddUKToDB(QStringList& messages, const CardCommonData& common);
    // "Занести текущую УК в БД": a pending edit stored, the current row written; the messages.
    // Nothing (and no lines) on an empty list.
    QStringList writeCurrent(const CardCommonData& common);
    // "Занести все УК в БД": every row tried once from the first, the controls disabled.
    QStringList writeAll(const CardCommonData& common);
    // Cards written since the list was made.
    int writtenCount() const { return m_written; }

    // The current row takes the receiver (key and shown name). A contract of another
    // organisation does not stay with the row.
    void applyReceiver(const QVariant& idOrganiz, const QString& name);
    // The current row takes the contract (key and number).
    void applyContract(const QVariant& idDog, const QString& number);
    // The current row's receiver key and contract key (null when none or no row).
    QVariant currentReceiver() const;
    QVariant currentContract() const;
    QString currentReceiverName() const;

    // The organisations of ORGANIZ, ordered by name as the database sorts them (first window)
    // or as they come (second window, which sorts them itself).
    QList<ReceiverEntry> receivers(bool orderedByName) const;
    // The contracts of an organisation: only those in force (STATE reads as 1 or 2) or all.
    QList<ContractEntry> contractsOf(int idOrganiz, bool inForceOnly) const;

private:
    void readLines(const QStringList& lines);
    QVariant findReceiver(const QString& receiverText) const;
    void postCard(const CardCommonData& common, QString& number);

    ManifestContext m_env;
    std::unique_ptr<orv::data::MemoryDataset> m_rxmd;
    int m_written = 0;
};

} // namespace orv::manifest
