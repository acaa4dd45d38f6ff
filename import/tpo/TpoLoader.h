#pragma once
// The loads of customs receipt orders (ТПО) into the main database as declarations of the kind
// ТПО (GTD.TPO "1"): the goods and rouble payment of one order into the current declaration
// (single load), and, for each chosen order, organisation or private person, contract, a new
// accounting card, the declaration, its goods and its rouble payment (batch load). TpoReader
// reads each order as a declaration value; the declaration store writes it.

#include "import/framework/Declaration.h"
#include "import/framework/GroupedBatch.h"
#include "import/framework/MainData.h"
#include "import/tpo/TpoReader.h"
#include "import/tpo/TpoTables.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

namespace orv {
class SettingsIni;
}
namespace orv::load {
class LoadSession;
class LoadProgress;
class LoadQuestions;
class MessageListSink;
} // namespace orv::load

namespace orv::tpo {

struct TpoContext {
    // The data module: its connection, the customs card's payment orders, and the lists read
    // again afterwards.
    orv::load::MainData dm;
    TpoTables* tables = nullptr;
    orv::SettingsIni* settings = nullptr;
    // The batch's progress window.
    orv::load::LoadProgress* progress = nullptr;
    // Plain messages: the batch's summary, the single load's missing dollar rate.
    orv::load::LoadQuestions* questions = nullptr;
    // The error box of an order the batch could not load.
    std::function<void(const QString&)> showError;
    // Orders loaded without a dollar rate, listed at the end of a batch.
    orv::load::MessageListSink* messageList = nullptr;
    // Today (new cards, contract dates the documents do not give).
    std::function<QDate()> today;
};

class TpoLoader {
public:
    explicit TpoLoader(TpoContext env);

    // The goods and one rouble payment of the order whose number is the serial part of `idGtd`
    // (from its 17th character), from the Paradox tables of Decl\TPO, into that declaration, in
    // one transaction; the payment as the write-off choice says. Errors go on to the caller
    // ("ТПО с номером "<idGtd>" нет в базе ТПО" when the order is missing; the table, record and
    // field of a damaged row that may be the order's). Rows of no order are told as left out.
    void LoadTpoSingle(const QString& idGtd, const orv::load::WriteOffChoice& choice);

    // The orders of `numbers` (TPO_NUMBER values) from the tables the chooser opened: the ТПО-Т
    // set when `tpoT`, else the Paradox tables. Each order all-or-nothing, written in groups
    // committed together (GroupedBatch); an order that fails is taken back and its error shown
    // ("ТПО №<number> не загружен:" and the error on the next line), and the next follows. Ends with the
    // summary "Успешно загружено %d ТПО из %d." and closes the tables. Returns the number loaded.
    int LoadTpoBatch(const QStringList& numbers, bool tpoT, const QString& folder);
    // The size of the batch's groups: by their loading time alone unless set.
    void setGroupLimits(orv::load::GroupedBatch::Limits limits) { m_groupLimits = limits; }

private:
    struct TakenNumbers;
    // Loads the order of `row`; returns its declaration number.
    QString loadOrder(orv::load::LoadSession& session, const TpoReader& reader, TpoForm form, int row,
                      const orv::load::DamagedSet& damage, TakenNumbers& taken, QStringList& warnings,
                      orv::load::GroupedBatch& group);
    QDate today() const;
    // The declaration lists after a single load; the clients and cards after a batch.
    void reopenDeclaration(const QString& idGtd);
    void reopenClientsAndCards();

    TpoContext m_env;
    orv::load::GroupedBatch::Limits m_groupLimits = orv::load::GroupedBatch::byTime();
};

} // namespace orv::tpo
