#pragma once
// The steps every loader follows for one declaration: organisation, contract, accounting card,
// declaration header, the payment rows of box B with who pays them, and the batch frame that
// runs each declaration in its own transaction and records the outcome. The loaders say which
// fields of their source feed each step.

#include "import/framework/Declarants.h"
#include "import/framework/TfDeclData.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace orv::data {
class Dataset;
class Query;
} // namespace orv::data

namespace orv::load {

class LoadSession;
class LoadProgress;
class LoadQuestions;
class ProtocolViewer;

// ---- the phase text of the older-layout loaders ----
void SetPhase(const QString& text);
void ClearPhase();
QString Phase();

// ---- organisation ----
struct OrganizationRow {
    int id = 0;
    QString name;
    QString address;
};
// The client of an INN, the same rule for every loader: a null or empty INN never matches;
// when several organisations share the INN, the one with the lowest key is the client.
std::optional<OrganizationRow> FindOrganizationByInn(LoadSession& session, const QVariant& inn);
// The look-ups of one declaration in one round trip: the client of the INN by the rule of
// FindOrganizationByInn, that client's contract of `contractNumber` as FindContract finds it
// (none when the number is empty or no client matched) and whether the declaration `idGtd`
// is already stored.
struct ClientLookup {
    std::optional<OrganizationRow> organization;
    std::optional<int> contract;
    bool declarationExists = false;
};
ClientLookup LookUpClient(LoadSession& session, const QVariant& inn, const QString& contractNumber, const QString& idGtd);
// A new organisation through V_ORGANIZ with a key of "ORGANIZATION"; OKPO only when given.
int InsertOrganization(LoadSession& session, const QString& name, const QString& address, const QVariant& inn,
                       const std::optional<QString>& okpo = std::nullopt);

// ---- contract ----
// A number from GENERATE_ID_DOGOVOR for the brokerage's licence.
QString GenerateContractNumber(LoadSession& session, const QString& license);
// The organisation's contract of that number; of several, the one with the lowest key.
std::optional<int> FindContract(LoadSession& session, int idOrganiz, const QString& number);
// A new contract in force ("02") with a key of "DOGOVOR"; an invalid date is stored empty.
int InsertContract(LoadSession& session, int idOrganiz, const QString& number, const QDate& date);

// ---- accounting card ----
// Always a new card: GENERATE_ID_UCHCARD(ID_DOG, today, null) gives its number; the card's
// date is today, bound as a date.
QString AddUchCard(LoadSession& session, int idDog, const QDate& today);

// ---- replacing a stored declaration ----
// The card a stored declaration stands on, with the card's contract.
struct DeclarationCard {
    QString idUchCard;
    std::optional<int> idDog;
};
// Nothing when the declaration is not stored or stands on no card.
std::optional<DeclarationCard> CardOfDeclaration(LoadSession& session, const QString& idGtd);
// The card a replacing declaration of contract `idDog` stands on: the replaced one's when it is
// of that contract, otherwise a new card (AddUchCard).
QString CardForReplacement(LoadSession& session, const std::optional<DeclarationCard>& former, int idDog,
                           const QDate& today);
// Deletes the declaration being replaced (LoadError "Ошибка при удалении декларации." when it
// cannot be), then its former card when the new declaration does not stand on it and nothing
// is left on it.
void DeleteReplacedDeclaration(LoadSession& session, const QString& idGtd,
                               const std::optional<DeclarationCard>& former, const QString& newCard);
// Removes a card nothing stands on: no declaration, goods, documents, warehouse operations,
// transport stages, services, codes or commission items. True when it was removed.
bool RemoveEmptyCard(LoadSession& session, const QString& idUchCard);

// ---- declaration header ----
struct GTDHeader {
    QString idGtd;
    QString idUchCard;
    QDate date;
    QString type;          // direction G011 followed by the type code
    Declarant declarant;   // attorney number and date are written only when present
};
void InsertGTDHeader(LoadSession& session, const GTDHeader& header);

// ---- payment rows of the declaration ----
// The new rows appended to the data module's rouble and currency payments.
class DeclarationPayments {
public:
    DeclarationPayments(orv::data::Dataset& payRub, orv::data::Dataset& payVal) : m_rub(payRub), m_val(payVal) {}
    // Appends one row to each with ID_GTD and new keys (ID_RPAY from "PAY_RUBLE", ID_VPAY from
    // "PAY_VALUTE").
    void append(LoadSession& session, const QString& idGtd);
    // Who pays: in a batch, or when the client pays, both rows are the client's (WHOPAID 1);
    // otherwise the broker's (0) with the chosen order and application, or with the orders
    // `cardOrders` makes for the customs card when that was chosen and the loader honours it.
    struct CardOrders {
        QString ppNumber, zpNumber;
        QDate ppDate, zpDate;
    };
    void setWhoPays(bool batch, const WriteOffChoice& choice, bool honourCustomsCard = false,
                    const std::function<CardOrders()>& cardOrders = {});
    // Posts the rouble row; the currency row only when it has a ZP_NUMBER, else it is cancelled.
    // Returns whether the currency row was posted.
    bool post();
    // Cancels both rows that are still being added.
    void cancel();

    orv::data::Dataset& rub() const { return m_rub; }
    orv::data::Dataset& val() const { return m_val; }

private:
    orv::data::Dataset& m_rub;
    orv::data::Dataset& m_val;
};

// ---- a batch of declarations with progress and the error table ----
// The frame of the older-layout batches: each declaration in its own load transaction; success
// adds a row 1000 (or 1001) and a loaded step; a failure rolls back and adds a row: an
// EGTDexception with its own fields, any other error code 1 with the phase text in front of
// its message (a database error translated first).
class DeclarationBatch {
public:
    DeclarationBatch(LoadSession& session, orv::data::Dataset& errors, LoadProgress* progress = nullptr)
        : m_session(session), m_errors(errors), m_progress(progress) {}
    // Returns whether the declaration was loaded.
    bool load(const QString& gtdNumber, const std::function<void()>& body, int successCode = 1000);
    int loaded() const { return m_loaded; }
    int failed() const { return m_failed; }
    // "Успешно загружено %d ГТД из %d.\n\rЗатрачено %d секунд."
    static QString summary(int loaded, int total, qint64 elapsedSeconds);

private:
    LoadSession& m_session;
    orv::data::Dataset& m_errors;
    LoadProgress* m_progress;
    int m_loaded = 0;
    int m_failed = 0;
};

// A whole batch with progress, in the calling order of the older-layout loaders: caption,
// Start with the total, the progress shown, a new error table; `run` loads the declarations
// through the DeclarationBatch it is given; then Stop, the summary message, the progress
// hidden, the protocol over the error table, which is freed (also when `run` fails). Returns
// the number loaded.
struct LoadBatchUi {
    LoadProgress& progress;
    LoadQuestions& questions;
    ProtocolViewer& protocol;
};
int RunLoadBatch(LoadSession& session, LoadBatchUi ui, const QString& caption, int total,
                 const std::function<void(DeclarationBatch& batch)>& run);

// A batch whose tables could not be opened: its protocol shows one row of code 1 with `text`
// and no declaration, and nothing is loaded (0 is returned).
int ReportBatchRefusal(ProtocolViewer& protocol, const QString& text);

// The message of an error as a load records it: a database error translated into Russian.
QString loadErrorMessage(std::exception_ptr error);

} // namespace orv::load
