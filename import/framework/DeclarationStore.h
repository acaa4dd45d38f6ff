#pragma once
// The one place a load writes a declaration into the main database: its client organisation,
// contract, accounting card, header, goods, box-B payment rows, control sums and customs value
// adjustments. A reader gives the declaration as a value (Declaration.h); `write` stores it
// whole, the single steps serve the loaders' special paths. Each table is written with one
// column list, whatever the declaration holds (a value it does not have is bound as null), so
// that a batch runs the same few statements for every declaration and prepares each once.

#include "import/framework/Declaration.h"
#include "platform/core/Decimal.h"
#include "platform/fb/Value.h"

#include <QDate>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

namespace orv::load {

class GroupedBatch;
class LoadQuestions;
class LoadSession;

// "Декларация <number> уже существует, заменить?" asked through the load's questions, with the
// "yes to all" and "no to all" answers remembered for the rest of a command.
class ReplaceQuestion {
public:
    explicit ReplaceQuestion(LoadQuestions* questions) : m_questions(questions) {}
    bool ask(const QString& number);
    // Forgets the "to all" answers (a new command).
    void reset();

private:
    LoadQuestions* m_questions;
    bool m_yesToAll = false;
    bool m_noToAll = false;
};

// What the store needs of the command it writes for.
struct StoreContext {
    ReplaceQuestion* replace = nullptr; // null: a stored number is never replaced
    GroupedBatch* group = nullptr;      // a batch's group: the clients it found
    QDate today;                        // the date of new accounting cards
    QString license;                    // the brokerage's licence, for drawn contract numbers
    QStringList* messages = nullptr;    // the store's own lines (a client's changed name, ...)
    // The debug log, which takes the text of a box-B failure named by its code (none: no log).
    std::function<void(const QString&)> debugLog;
    // Whether the declaration's number is stored, when the caller asked just before (a batch asks
    // for several numbers in one statement); none: the store asks.
    std::optional<bool> stored;
};

// A declaration number as the database compares it: blanks at its end do not count.
QString comparedForm(const QString& idGtd);

// Which of `numbers` (each in the form the database compares) are stored, asked ten in a
// statement. A number whose statement the database refused is in neither set.
struct StoredNumbers {
    QSet<QString> asked;
    QSet<QString> stored;
};
StoredNumbers storedNumbers(LoadSession& session, const QStringList& numbers);

// The declaration numbers of a batch that are stored, asked of the database ten in a statement
// when the first is wanted (in the batch's first transaction). A number the batch holds more
// than once, or one a statement could not be asked about, gets no answer here: its own
// declaration asks when it comes, as an earlier one of the batch may have written it.
class StoredAhead {
public:
    explicit StoredAhead(const QStringList& numbers);
    std::optional<bool> stored(LoadSession& session, const QString& idGtd);

private:
    void ask(LoadSession& session);
    QStringList m_numbers; // asked about: the batch's numbers held once, as the database compares
    bool m_asked = false;
    QHash<QString, bool> m_answers;
};

// Where a declaration was written.
struct StoredDeclaration {
    int idOrganiz = 0;
    int idDog = 0;
    QString idUchCard;
};

// An organisation as the INN look-up finds it.
struct OrganizationRow {
    int id = 0;
    QString name;
    QString address;
};
// The look-ups of one declaration in one round trip: the client of the INN, that client's
// contract of the number, and whether the declaration is already stored.
struct ClientLookup {
    std::optional<OrganizationRow> organization;
    std::optional<int> contract;
    bool contractDateMissing = false; // the contract found has no date
    bool declarationExists = false;
};
// The clients a batch's group found by INN with their contract of a number, which the group's
// declarations left as they were: a later declaration of the same client and contract in the
// group takes them from here and asks the database only whether its number is stored. An entry
// is dropped when a declaration changes its client or contract; the group forgets them all when
// it is committed or taken back (GroupedBatch).
class ClientMemo {
public:
    const ClientLookup* find(const QString& inn, const QString& contractNumber) const;
    void keep(const QString& inn, const QString& contractNumber, const ClientLookup& found);
    void forget(const QString& inn, const QString& contractNumber);
    void clear() { m_found.clear(); }

private:
    QHash<std::pair<QString, QString>, ClientLookup> m_found;
};

// The card a stored declaration stands on, with the card's contract.
struct DeclarationCard {
    QString idUchCard;
    std::optional<int> idDog;
};

// A goods row as a customs value adjustment (КТС) finds it: its values, and the payments the
// adjustment keeps (T_TAMPROC and the own-method flags; a null one is not in the map).
struct KtsGoodsBefore {
    orv::fb::Value statCost, custCost, netto;
    AmountRow kept;
    QString tnved; // T_TNVED, the goods code
};

// A goods row as the adjustment leaves it: its values and its fee, duty, excise, VAT and the
// code-23 charge (T_DOP3) with their flags; the other payments of the row are emptied.
struct KtsGoods {
    qint64 number = 0;
    orv::fb::Value statCost, custCost, netto;
    AmountRow payments;
};

class DeclarationStore {
public:
    explicit DeclarationStore(LoadSession& session) : m_session(session) {}

    // ---- a whole declaration ----
    // Client (found by its INN and refreshed when the value says so, or added), contract (found,
    // given its missing date when the value says so, or added; a number drawn when the value has
    // none), accounting card (a new one, or by the replace rule when the number is stored and the
    // question says to replace it), declarant (by the header's rule), header (with the control
    // sums when the value has them; a taken number is LoadError "ГТД с таким номером уже
    // существует"), box-B payments and goods; a failure to work out the sums is noted in the
    // message list.
    StoredDeclaration write(const Declaration& d, const StoreContext& ctx);
    // The body of a stored declaration: box-B payments, goods and the control sums, which are
    // kept when the declaration already carries some unless `stored` says to replace them; a
    // failure to work them out or to write them is noted in the message list.
    void writeBody(const Declaration& d, const StoreContext& ctx, StoredSums stored = StoredSums::Keep);
    // Applies a customs value adjustment: false when its sheet was applied before. Each goods row
    // takes the values the adjustment gives, keeps its fee and own-method flags and adds the
    // adjustment's amounts; its other payments are emptied. LoadError when a goods row is not
    // stored.
    bool applyKts(const QString& idGtd, const KtsAdjustment& kts);

    // Whether the declaration `idGtd` is stored.
    bool declarationStored(const QString& idGtd);

    // ---- organisation ----
    // The client of an INN, the same rule for every loader: a null or empty INN never matches;
    // when several organisations share the INN, the one with the lowest key is the client.
    std::optional<OrganizationRow> findOrganizationByInn(const QVariant& inn);
    // The client of the INN by that rule, its contract of `contractNumber` as findContract finds
    // it (none when the number is empty or no client matched) with whether that contract has no
    // date, and whether `idGtd` is stored.
    ClientLookup lookUpClient(const QVariant& inn, const QString& contractNumber, const QString& idGtd);
    // A new organisation through V_ORGANIZ with a key of "ORGANIZATION"; OKPO only when given.
    int insertOrganization(const QString& name, const QVariant& address, const QVariant& inn,
                           const std::optional<QString>& okpo = std::nullopt);
    void setOrganizationName(int idOrganiz, const QString& name);
    void setOrganizationAddress(int idOrganiz, const QString& address);

    // ---- contract ----
    // A number from GENERATE_ID_DOGOVOR for the brokerage's licence.
    QString generateContractNumber(const QString& license);
    // The organisation's contract of that number; of several, the one with the lowest key.
    std::optional<int> findContract(int idOrganiz, const QString& number);
    // A new contract in force ("02") with a key of "DOGOVOR"; an invalid date is stored empty.
    int insertContract(int idOrganiz, const QString& number, const QDate& date);

    // ---- accounting card ----
    // Always a new card, numbered as GENERATE_ID_UCHCARD(ID_DOG, today, null) numbers it (in a
    // load transaction the running number is drawn in the insert itself, the procedure asked only
    // when that number was given to a card by hand); the card's date is today, bound as a date.
    QString addCard(int idDog, const QDate& today);
    // Nothing when the declaration is not stored or stands on no card.
    std::optional<DeclarationCard> cardOfDeclaration(const QString& idGtd);
    // The card a replacing declaration of contract `idDog` stands on: the replaced one's when it
    // is of that contract, otherwise a new card.
    QString cardForReplacement(const std::optional<DeclarationCard>& former, int idDog, const QDate& today);
    // Deletes the declaration being replaced (LoadError "Ошибка при удалении декларации." when
    // it cannot be), then its former card when the new declaration does not stand on it and
    // nothing is left on it.
    void deleteReplacedDeclaration(const QString& idGtd, const std::optional<DeclarationCard>& former,
                                   const QString& newCard);
    // Removes a card nothing stands on: no declaration, goods, documents, warehouse operations,
    // transport stages, services, codes or commission items. True when it was removed.
    bool removeEmptyCard(const QString& idUchCard);

    // ---- declaration ----
    // The act of a stored declaration: its number, and its date when given.
    void setAct(const QString& idGtd, const QString& number, const std::optional<QDate>& date);

    // Inserts the declaration's row; the engine's error goes on (a taken number is a unique
    // violation).
    void writeHeader(const DeclarationHeader& header);
    void writeGoods(const QString& idGtd, const DeclarationGoods& goods);
    // Writes the rouble row always and the currency row only when it is drawn on a transfer
    // application (ZP_NUMBER), each with a new key: a currency row without an application is
    // dropped with its amounts, whoever pays. Returns whether the currency row was written.
    bool writePayments(const QString& idGtd, const BoxBPayments& payments);
    // Sets GBSUM and G47SUM (rounded to two decimals) while both are still 0: the sums a
    // declaration already carries are kept, unless `stored` says to replace them. Throws
    // LoadError "декларация не найдена" when there is no such declaration.
    void writeControlSums(const QString& idGtd, const ControlSums& sums,
                          StoredSums stored = StoredSums::Keep);

    // ---- customs value adjustments ----
    // Whether the adjustment of that mark (its sheet number) was applied to the declaration.
    bool ktsApplied(const QString& idGtd, const QString& mark);
    // The goods row, or nothing when the declaration has no such goods.
    std::optional<KtsGoodsBefore> ktsGoods(const QString& idGtd, qint64 number);
    void writeKtsGoods(const QString& idGtd, const KtsGoods& goods);
    // Records the adjustment as applied, so that it is never applied twice.
    void markKtsApplied(const QString& idGtd, const QString& mark);

    // ---- the older Мирдекс layout (its automatic load and its ДКД load and update) ----
    // The steps of writeOlderLayout, told as each begins (the loaders' errors name the step).
    enum class OlderStep { Client, Contract, Card, Header, Payments, Goods };
    // A declaration as those loads write it: the client by the value's match rule (by INN, by
    // name, or always a new organisation); the contract of the value's number found or added,
    // or without a number the client's first contract in force, else one drawn for the licence;
    // always a new card; the declarant by the header's rule (the readers of these layouts give it
    // as read); then as `write`: the header with the sums when the value has them, but a taken
    // number failing with the engine's error, box-B payments and goods, a failure to work out the
    // sums noted.
    StoredDeclaration writeOlderLayout(const Declaration& d, const StoreContext& ctx,
                                       const std::function<void(OlderStep)>& step = {});
    // writeOlderLayout in two halves, so that a load reads a declaration's body only once its
    // header is in (a taken number found before anything of the body is read or written off):
    // the client, contract, card and header of `d` (its client, contract, header and sums)...
    StoredDeclaration writeOlderHead(const Declaration& d, const StoreContext& ctx,
                                     const std::function<void(OlderStep)>& step = {});
    // ... then its box-B payments and goods.
    void writeOlderRows(const Declaration& d, const StoreContext& ctx,
                        const std::function<void(OlderStep)>& step = {});
    // The organisation of that name; of several, the one with the lowest key.
    std::optional<int> findOrganizationByName(const QString& name);
    // The organisation's first contract in force ("02"), by key.
    std::optional<int> contractInForce(int idOrganiz);
    // Deletes a goods row, so that the ДКД update writes it anew.
    void deleteGoods(const QString& idGtd, qint64 number);
    // ---- the older ULMEX layout ----
    // (contractInForce above: a value whose contract has no number and `takeInForce` is
    // written under the client's contract in force before a number is drawn.)
    // An adjustment that refills its goods (`refill`): each goods row is emptied but for its
    // own-method flags and takes the values and amounts given, the flags given set. No sheet is
    // checked or recorded. LoadError "Не найден товар для корректировки" when a goods row is not
    // stored.
    void refillKts(const QString& idGtd, const KtsAdjustment& kts);
    // ---- the kind of a stored declaration (a receipt order loaded onto it) ----
    // Sets GTD.TPO to `kind`; a null kind leaves the declaration as it is.
    void setDeclarationKind(const QString& idGtd, const QString& kind);

private:
    int client(const Declaration& d, const ClientLookup& found, const StoreContext& ctx);
    int contract(const Declaration& d, const ClientLookup& found, int idOrganiz, const StoreContext& ctx);
    QString card(const Declaration& d, const ClientLookup& found, int idDog, const StoreContext& ctx);
    void sumsNotWritten(const Declaration& d, const QString& why, const StoreContext& ctx);
    // The goods row an adjustment changes: LoadError "ГТД №<idGtd> (или товары по ней) не
    // найдена в БД Ливорта..." when the declaration has no such goods.
    KtsGoodsBefore LocateKtsGoods(const QString& idGtd, qint64 number);

    // ---- the goods of a declaration, failures named by the goods (Мирдекс) ----
    // Each goods row of `d`; a row that cannot be written fails naming its source (the coded
    // load errors as they are); with `goodsFailureNamed` as
    // "Ошибка загрузки товара №<number>(<message>)", the message after the row's source when
    // the reader gave it.
    void writeGoodsOf(const Declaration& d);

    // ---- the steps both whole writes share ----
    // The declarant completed from the declarants' directory when the header's rule says so.
    void completeDeclarant(DeclarationHeader& header);
    // How a header whose number is taken fails: LoadError "ГТД с таким номером уже существует",
    // or the engine's error as it is.
    enum class TakenNumber { LoadError, EngineError };
    // A new declaration's row on the card `idUchCard`, with the control sums when the value has
    // them; its rows follow by writeRows.
    void writeNew(const Declaration& d, DeclarationHeader header, const QString& idUchCard,
                  TakenNumber taken);
    // The box-B payments and the goods of `d` (`step` told as each begins), then a failure to
    // work out the sums noted in the message list.
    void writeRows(const Declaration& d, const StoreContext& ctx, const std::function<void(OlderStep)>& step);

    // ---- box B ----
    enum class PaymentRow { Rouble, Currency };
    // One payment row, its key drawn as it is inserted: who pays, the paying document (a payment
    // order for the rouble row, a transfer application for the currency row) and the amounts.
    void writePaymentRow(PaymentRow row, const QString& idGtd, int whoPaid, const PaymentDocument& document,
                         const AmountRow& amounts);

    LoadSession& m_session;
};

} // namespace orv::load
