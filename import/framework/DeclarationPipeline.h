#pragma once
// The batch frame of the older-layout loaders: each declaration in its own transaction with
// its outcome recorded in the error table, the progress and the protocol; and the phase text
// their errors carry, which the batch keeps.

#include "import/framework/Declarants.h"
#include "import/framework/DeclarationStore.h"

#include <QDate>
#include <QString>
#include <QStringList>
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
// The step a declaration's load is in ("Фаза: загрузка товаров."): the batch that loads it
// keeps it, the reader, the store's steps and the loader set it, and an error of the
// declaration's own carries it in front of its message.
class LoadPhase {
public:
    void set(const QString& text) { m_text = text; }
    void clear() { m_text.clear(); }
    const QString& text() const { return m_text; }
    // The reader's hook: an empty text clears the phase.
    std::function<void(const QString&)> setter() {
        return [this](const QString& text) { set(text); };
    }

private:
    QString m_text;
};

// Sets `phase` to each step of the store's older-layout write as it begins: the organisation,
// the contract, the card, the header, box B and the goods each under its own text.
std::function<void(DeclarationStore::OlderStep)> StorePhase(LoadPhase& phase);

// ---- the frame of a batch: progress, questions and protocol ----
struct LoadBatchUi {
    LoadProgress& progress;
    LoadQuestions& questions;
    ProtocolViewer& protocol;
};

// A batch whose tables could not be opened: its protocol shows a row of code 1 with `text` for
// each declaration of `numbers` (the load's list, when it has one), else one row naming none;
// nothing is loaded (0 is returned).
int ReportBatchRefusal(ProtocolViewer& protocol, const QString& text, const QStringList& numbers = {});

// The message of an error as a load records it: a database error translated into Russian.
QString loadErrorMessage(std::exception_ptr error);

} // namespace orv::load
