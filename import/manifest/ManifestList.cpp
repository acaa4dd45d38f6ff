/*
 * Holds the manifest rows in an in-memory dataset and turns them into accounting cards.
 * LoadManifest reads the whole file first, then empties the dataset and appends one row per card
 * line, matching each receiver name against the organisation lookup. applyReceiver and
 * applyContract edit the current row as the user picks. AddUKToDB posts the current row through
 * the card dataset and deletes it on success, so writeAll walks the list by position rather than
 * by cursor. The dataset cursor is state shared by all of these: every write and apply method
 * works on whichever row is current.
 */
#include "import/manifest/ManifestList.h"

#include "import/manifest/ManifestFile.h"

#include "app/AppException.h"
#include "platform/data/MemoryDataset.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"

#include <QFile>
#include <QFileInfo>

namespace orv::manifest {

using orv::data::Dataset;
using orv::data::FieldType;
using orv::data::MemoryDataset;

namespace {

const QString kNumberUK = QStringLiteral("NumberUK");

// Disables a dataset's controls for a scope.
class ControlsOff {
public:
    // Pairs disableControls with enableControls by scope, so an exception thrown while reading or
    // writing still re-enables the list; copying is deleted so the enable happens exactly once.
    explicit ControlsOff(Dataset& d) : m_d(d) { m_d.disableControls(); }
    ~ControlsOff() { m_d.enableControls(); }
    ControlsOff(const ControlsOff&) = delete;
    ControlsOff& operator=(const ControlsOff&) = delete;

private:
    Dataset& m_d;
};

// Maps a null value to an empty string, so callers can test isEmpty without checking for null
// first.
QString text(const QVariant& v) {
    return v.isNull() ? QString() : v.toString();
}

// A value for a text column of the card: the row's own value, else the window's common input.
QVariant cardText(const QVariant& rowValue, const QString& common) {
    // The row's own value wins whenever it is non-empty as text; for example a null NumTSD with a
    // common input of "123" yields "123", and both empty yields null.
    if (!rowValue.isNull() && !rowValue.toString().isEmpty()) return rowValue.toString();
    if (!common.isEmpty()) return common;
    return QVariant();
}

// Rethrows the captured exception only to inspect its type; anything other than a database error
// in the unique-violation category counts as not a duplicate.
bool isUniqueViolation(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const orv::fb::Error& error) {
        return error.category() == orv::fb::ErrorCategory::UniqueViolation;
    } catch (...) {
        return false;
    }
}

QString rightTrimmed(const QString& s) {
    // Strips trailing spaces only, not tabs or leading blanks; "Alpha   " becomes "Alpha".
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

} // namespace

ManifestList::ManifestList(const ManifestContext& env, QObject* parent)
    : QObject(parent), m_env(env), m_rxmd(std::make_unique<MemoryDataset>()) {
    // The field order here is the dataset's column order; RECEIVER_ID and ID_DOG hold keys and are
    // hidden, while RECEIVER and NumBrokerDog hold the names shown for them.
    MemoryDataset& d = *m_rxmd;
    d.setObjectName(QStringLiteral("RxMD"));
    d.addField(kNumberUK, FieldType::Text, 20).setDisplayLabel(QStringLiteral("Номер УК"));
    d.addField(QStringLiteral("PLACES"), FieldType::Integer).setDisplayLabel(QStringLiteral("Кол-во мест"));
    d.addField(QStringLiteral("WEIGHT"), FieldType::Integer).setDisplayLabel(QStringLiteral("Вес"));
    d.addField(QStringLiteral("INVOICE"), FieldType::Text, 26).setDisplayLabel(QStringLiteral("Стоимость"));
    d.addField(QStringLiteral("POLUCHAT"), FieldType::Text, 80)
        .setDisplayLabel(QStringLiteral("Получатель (манифест)"));
    d.addField(QStringLiteral("NumTSD"), FieldType::Integer)
        .setDisplayLabel(QStringLiteral("№ общ. накл-ой (ТСД)"));
    d.addField(QStringLiteral("NumTransSred"), FieldType::Text, 120)
        .setDisplayLabel(QStringLiteral("№ Трасп. средства"));
    d.addField(QStringLiteral("NumTir"), FieldType::Text, 150)
        .setDisplayLabel(QStringLiteral("Номер манифеста (ТИР)"));
    // A contract number takes up to 50 characters in DOGOVOR.
    d.addField(QStringLiteral("NumBrokerDog"), FieldType::Text, 50)
        .setDisplayLabel(QStringLiteral("№ договора брокера"));
    d.addField(QStringLiteral("REZIM"), FieldType::Text, 2).setDisplayLabel(QStringLiteral("Режим"));
    d.addField(QStringLiteral("RECEIVER_ID"), FieldType::Integer).setVisible(false);
    d.addField(QStringLiteral("RECEIVER"), FieldType::Text, 80)
        .setDisplayLabel(QStringLiteral("Получатель в БД"));
    d.addField(QStringLiteral("ID_DOG"), FieldType::Integer).setVisible(false);
    d.addField(QStringLiteral("CURNAME"), FieldType::Text, 3).setDisplayLabel(QStringLiteral("Валюта"));
    d.open();
}

ManifestList::~ManifestList() = default;

// ---- reading ----

bool ManifestList::LoadManifest(const QString& fileName) {
    // Checked before anything else, so a missing file leaves the current rows untouched.
    if (!QFileInfo(fileName).isFile()) {
        if (m_env.showMessage)
            m_env.showMessage(QStringLiteral("Файл с таким именем не существует..."), nullptr);
        return false;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ManifestError(
            QStringLiteral("Не удалось открыть файл %1: %2").arg(fileName, file.errorString()));
    // The file is read completely before the dataset is cleared, so an open or read error throws
    // while the old rows are still in place.
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw ManifestError(QStringLiteral("Ошибка чтения файла %1: %2").arg(fileName, file.errorString()));
    file.close();

    MemoryDataset& d = *m_rxmd;
    // Closing and reopening the dataset drops all of its previous rows.
    d.close();
    d.open();
    ControlsOff off(d);
    try {
        readLines(SplitManifestLines(bytes));
    } catch (...) {
        // The row being read is not finished: it does not stay in the list.
        if (d.isEditing()) d.cancel();
        if (!d.isEmpty()) d.first();
        throw;
    }
    // Leaves the cursor on the first row so the grid starts at the top.
    if (!d.isEmpty()) d.first();
    return true;
}

void ManifestList::readLines(const QStringList& lines) {
    MemoryDataset& d = *m_rxmd;
    for (const QString& line : lines) {
        // Only card lines with a non-empty card number become rows; other lines are skipped
        // silently.
        if (!IsCardLine(line)) continue;
        const ManifestLine l = ParseCardLine(line);
        if (l.cardNumber.isEmpty()) continue;
        // The row is appended before findReceiver and the number conversions run, which is why a
        // failure must be cancelled by the caller.
        d.append();
        const QVariant receiver = findReceiver(l.receiver);
        // RECEIVER_ID is set only when a match is found; an unmatched row keeps a null key and
        // AddUKToDB refuses it until a receiver is picked.
        if (!receiver.isNull()) d.fieldByName(QStringLiteral("RECEIVER_ID")).setValue(receiver);
        d.fieldByName(kNumberUK).setValue(l.cardNumber);
        d.fieldByName(QStringLiteral("PLACES"))
            .setValue(WholeNumber(l.places, QStringLiteral("Кол-во мест")));
        d.fieldByName(QStringLiteral("WEIGHT")).setValue(WholeNumber(l.weight, QStringLiteral("Вес")));
        d.fieldByName(QStringLiteral("INVOICE")).setValue(NormalizeInvoiceAmount(l.amount));
        d.fieldByName(QStringLiteral("CURNAME")).setValue(l.currency);
        d.fieldByName(QStringLiteral("POLUCHAT")).setValue(l.receiver);
        // Every new row starts in the "ИМ" regime; the grid's pick list lets the user change it to
        // "ЭК".
        d.fieldByName(QStringLiteral("REZIM")).setValue(QStringLiteral("ИМ"));
        d.post();
    }
}

QVariant ManifestList::findReceiver(const QString& receiverText) const {
    // The whole name, case-sensitive; blanks at the end of the file's fixed-width field and of
    // a stored name do not count. The lookup list keeps its current row.
    const Dataset* lookup = m_env.qOrganizLookup;
    // With no lookup list, or a closed one, no receiver is matched and every row starts without a
    // key.
    if (!lookup || !lookup->isActive()) return QVariant();
    const QString wanted = rightTrimmed(receiverText);
    if (wanted.isEmpty()) return QVariant();
    // Reads rows by index instead of moving the cursor. The first matching name wins, so a name
    // stored twice resolves to the lower row.
    for (int row = 0; row < lookup->recordCount(); ++row) {
        const orv::data::Record r = lookup->record(row);
        if (rightTrimmed(text(r.value(QStringLiteral("NAME_ORGANIZ")))) == wanted)
            return r.value(QStringLiteral("ID_ORGANIZ"));
    }
    return QVariant();
}

// ---- writing ----

bool ManifestList::AddUKToDB(QStringList& messages, const CardCommonData& common) {
    MemoryDataset& d = *m_rxmd;
    // Returns false without a message and without moving the cursor when there is nothing to
    // write.
    if (!d.isActive() || d.isEmpty()) return false;
    const orv::data::Record row = d.currentRecord();
    QString number = text(row.value(kNumberUK));
    // Each refusal adds one message and advances the cursor, so repeated calls from the current
    // row step through the list.
    if (row.isNull(QStringLiteral("RECEIVER_ID"))) {
        messages << QStringLiteral("УК № %1 не загружена: поле <Получатель> не заполнено").arg(number);
        d.next();
        return false;
    }
    if (text(row.value(QStringLiteral("NumBrokerDog"))).isEmpty()) {
        messages
            << QStringLiteral("УК № %1 не загружена: поле <№ договора брокера> не заполнено").arg(number);
        d.next();
        return false;
    }
    try {
        postCard(common, number);
    } catch (...) {
        // Cancelling the half-filled card keeps the card dataset out of insert mode, so the next
        // row can append cleanly.
        if (m_env.qUchCard && m_env.qUchCard->isEditing()) m_env.qUchCard->cancel();
        messages << QStringLiteral("УК № %1 не загружена: ").arg(number) +
                        orv::app::shownMessage(std::current_exception());
        d.next();
        return false;
    }
    messages << QStringLiteral("УК № %1 загружена успешно...").arg(number);
    // The written row is deleted and the dataset moves to a neighbouring row; writeAll counts on
    // this shift.
    d.deleteRecord();
    ++m_written;
    return true;
}

// number is taken by reference so that a starred retry shows up in the caller's success message.
void ManifestList::postCard(const CardCommonData& common, QString& number) {
    if (!m_env.qUchCard) throw ManifestError(QStringLiteral("Список учетных карточек недоступен"));
    Dataset& card = *m_env.qUchCard;
    const orv::data::Record row = m_rxmd->currentRecord();
    card.append();
    auto set = [&card](const char* field, const QVariant& value) {
        card.fieldByName(QString::fromLatin1(field)).setValue(value);
    };
    set("ID_UCHCARD", number);
    set("ID_DOG", row.value(QStringLiteral("ID_DOG")));
    set("UCHCARD_DATE", common.ukDate);
    set("PLACES", row.value(QStringLiteral("PLACES")));
    set("WEIGTH", row.value(QStringLiteral("WEIGHT")));
    // Amount and currency are joined by one space and cut to 20 characters; "1234.50" with "USD"
    // gives "1234.50 USD".
    const QString invoice = text(row.value(QStringLiteral("INVOICE"))) + QLatin1Char(' ') +
                            text(row.value(QStringLiteral("CURNAME")));
    set("INVOICE", invoice.left(20));
    set("GRUZ_TO", row.value(QStringLiteral("RECEIVER_ID")));
    set("REZIM", row.value(QStringLiteral("REZIM")));
    set("TRANSP_DOC", cardText(row.value(QStringLiteral("NumTSD")), common.numTsd));
    set("TRANSP_SRED", cardText(row.value(QStringLiteral("NumTransSred")), common.numTransSred));
    set("CARNET", cardText(row.value(QStringLiteral("NumTir")), common.numTir));
    // With addStar off, a duplicate card number propagates as an error and AddUKToDB reports it.
    if (!common.addStar) {
        card.post();
        return;
    }
    try {
        card.post();
    } catch (...) {
        // Only a card number that exists already is retried with "*"; any other refusal
        // stands as it is.
        if (!isUniqueViolation(std::current_exception())) throw;
        // Only one star is added; if "N*" also exists, the second post throws and the row is
        // refused.
        number += QLatin1Char('*');
        set("ID_UCHCARD", number);
        card.post();
    }
}

QStringList ManifestList::writeCurrent(const CardCommonData& common) {
    QStringList messages;
    MemoryDataset& d = *m_rxmd;
    if (!d.isActive() || d.isEmpty()) return messages;
    // Stores any pending grid edit first, so the row written carries the values the user just
    // typed.
    d.checkBrowseMode();
    AddUKToDB(messages, common);
    return messages;
}

QStringList ManifestList::writeAll(const CardCommonData& common) {
    QStringList messages;
    MemoryDataset& d = *m_rxmd;
    if (!d.isActive() || d.isEmpty()) return messages;
    d.checkBrowseMode();
    ControlsOff off(d);
    // A written row leaves the list and the next one takes its place; a refused row is
    // passed over. Every row is tried once.
    int pos = 0;
    // The loop ends because each pass either removes a row or advances pos. For rows A, B, C: A is
    // written and deleted, B moves to 0; B is refused, pos becomes 1 and C is tried.
    while (pos < d.recordCount()) {
        d.moveTo(pos);
        if (!AddUKToDB(messages, common)) ++pos;
    }
    if (!d.isEmpty()) d.first();
    return messages;
}

// ---- receiver and contract of the current row ----

void ManifestList::applyReceiver(const QVariant& idOrganiz, const QString& name) {
    MemoryDataset& d = *m_rxmd;
    if (!d.isActive() || d.isEmpty()) return;
    const QVariant old = d.currentRecord().value(QStringLiteral("RECEIVER_ID"));
    const QVariant idDog = d.currentRecord().value(QStringLiteral("ID_DOG"));
    bool keepContract = true;
    // If the row has no contract there is nothing to check. If the receiver is unchanged, the
    // contract stays without a query.
    if (!idDog.isNull() && (old.isNull() || idOrganiz.isNull() || old.toInt() != idOrganiz.toInt())) {
        // The contract stays only when it belongs to the new receiver.
        keepContract = false;
        // Without a database, or when the receiver is cleared, the contract is dropped. For
        // example, contract 7 of organisation 3 stays when the receiver becomes 3 again and is
        // cleared when it becomes 5, unless DOGOVOR says 7 belongs to 5.
        if (m_env.db && !idOrganiz.isNull()) {
            const orv::fb::Value owner =
                m_env.db->scalar(QStringLiteral("SELECT ID_ORGANIZ FROM DOGOVOR WHERE ID_DOG = :ID_DOG"),
                                 {{QStringLiteral("ID_DOG"), idDog.toInt()}});
            keepContract = !owner.isNull() && owner.toInt() == idOrganiz.toInt();
        }
    }
    if (!d.isEditing()) d.edit();
    d.fieldByName(QStringLiteral("RECEIVER_ID")).setValue(idOrganiz);
    // Cut to 80 characters, the width of the RECEIVER field.
    d.fieldByName(QStringLiteral("RECEIVER")).setValue(name.left(80));
    if (!keepContract) {
        d.fieldByName(QStringLiteral("ID_DOG")).clear();
        d.fieldByName(QStringLiteral("NumBrokerDog")).clear();
    }
    // Posting right away keeps the change even when the user never leaves the row.
    d.post();
}

void ManifestList::applyContract(const QVariant& idDog, const QString& number) {
    MemoryDataset& d = *m_rxmd;
    if (!d.isActive() || d.isEmpty()) return;
    if (!d.isEditing()) d.edit();
    d.fieldByName(QStringLiteral("ID_DOG")).setValue(idDog);
    d.fieldByName(QStringLiteral("NumBrokerDog")).setValue(number);
    d.post();
}

QVariant ManifestList::currentReceiver() const {
    // The recNo check covers a cursor that is on no row even though the list is open and
    // non-empty.
    if (!m_rxmd->isActive() || m_rxmd->isEmpty() || m_rxmd->recNo() < 0) return QVariant();
    return m_rxmd->currentRecord().value(QStringLiteral("RECEIVER_ID"));
}

QVariant ManifestList::currentContract() const {
    if (!m_rxmd->isActive() || m_rxmd->isEmpty() || m_rxmd->recNo() < 0) return QVariant();
    return m_rxmd->currentRecord().value(QStringLiteral("ID_DOG"));
}

QString ManifestList::currentReceiverName() const {
    if (!m_rxmd->isActive() || m_rxmd->isEmpty() || m_rxmd->recNo() < 0) return QString();
    return text(m_rxmd->currentRecord().value(QStringLiteral("RECEIVER")));
}

QList<ReceiverEntry> ManifestList::receivers(bool orderedByName) const {
    QList<ReceiverEntry> list;
    // With no database attachment the choosers get empty lists rather than an error.
    if (!m_env.db) return list;
    QString sql = QStringLiteral("SELECT ID_Organiz, Name_Organiz, Adr_Organiz FROM ORGANIZ");
    if (orderedByName) sql += QStringLiteral(" ORDER BY NAME_ORGANIZ");
    const orv::fb::ResultSet rs = m_env.db->query(sql);
    for (int i = 0; i < rs.rowCount(); ++i)
        list << ReceiverEntry{rs.value(i, 0).toInt(), rs.value(i, 1).toString(), rs.value(i, 2).toString()};
    return list;
}

QList<ContractEntry> ManifestList::contractsOf(int idOrganiz, bool inForceOnly) const {
    QList<ContractEntry> list;
    if (!m_env.db) return list;
    const orv::fb::ResultSet rs = m_env.db->query(
        QStringLiteral(
            "SELECT ID_DOG, NUM_DOG, STATE FROM DOGOVOR WHERE ID_ORGANIZ = :ID_ORGANIZ ORDER BY ID_DOG"),
        {{QStringLiteral("ID_ORGANIZ"), idOrganiz}});
    for (int i = 0; i < rs.rowCount(); ++i) {
        if (inForceOnly) {
            // A contract in force ("02") or "01"; closed ("03") and unreadable states are not offered.
            bool ok = false;
            // STATE is read as text and trimmed: "02" gives 2 and is kept, "03" gives 3 and is
            // skipped, and a blank fails ok and is skipped.
            const int state = rs.value(i, 2).toString().trimmed().toInt(&ok);
            if (!ok || (state != 1 && state != 2)) continue;
        }
        list << ContractEntry{rs.value(i, 0).toInt(), rs.value(i, 1).toString()};
    }
    return list;
}

} // namespace orv::manifest
