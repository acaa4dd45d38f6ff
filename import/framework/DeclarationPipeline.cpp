/*
 * Links the store and error reporting to the older-layout batch. StorePhase turns each step the
 * store announces into the phase text an error carries. loadErrorMessage gives an error's recorded
 * message. ReportBatchRefusal fills the load error table for a batch that loads nothing and shows
 * it.
 */
#include "import/framework/DeclarationPipeline.h"

#include "app/DBErrors.h"
#include "app/dm/LoadSession.h"
#include "import/framework/DeclarationStore.h"
#include "import/framework/LoadErrors.h"
#include "import/framework/LoadInterfaces.h"
#include "platform/data/DataError.h"
#include "platform/data/Dataset.h"
#include "platform/data/MemoryDataset.h"
#include "platform/fb/Error.h"

namespace orv::load {

// The lambda holds `phase` by reference, so the LoadPhase must outlive every call of the returned
// function.
std::function<void(DeclarationStore::OlderStep)> StorePhase(LoadPhase& phase) {
    return [&phase](orv::load::DeclarationStore::OlderStep step) {
        using Step = DeclarationStore::OlderStep;
        switch (step) {
        case Step::Client:
            phase.set(QStringLiteral("Фаза: загрузка организации."));
            break;
        case Step::Contract:
            phase.set(QStringLiteral("Фаза: загрузка договора."));
            break;
        case Step::Card:
            phase.set(QStringLiteral("Фаза: создание учетной карточки."));
            break;
        case Step::Header:
            phase.set(QStringLiteral("Фаза: создание заголовка ГТД."));
            break;
        case Step::Payments:
            phase.set(QStringLiteral("Фаза: загрузка графы В."));
            break;
        case Step::Goods:
            phase.set(QStringLiteral("Фаза: загрузка товаров."));
            break;
        }
    };
}

// Delegates to MessageOf, the same text the store uses for errors it wraps.
QString loadErrorMessage(std::exception_ptr error) {
    return MessageOf(error);
}

} // namespace orv::load

namespace orv::load {

int ReportBatchRefusal(ProtocolViewer& protocol, const QString& text, const QStringList& numbers) {
    struct TableGuard {
        // Frees the error table when the function leaves, after the protocol has been shown or
        // when showing it throws.
        ~TableGuard() { FreeLoadErrorTable(); }
    } guard;
    orv::data::MemoryDataset* errors = CreateLoadErrorTable();
    for (const QString& number : numbers)
        AddLoadErrorRow(*errors, UnexpectedErrorCode, number, text, 0);
    // With no numbers, one row with an empty number still carries the text, so the protocol is
    // never empty.
    if (numbers.isEmpty()) AddLoadErrorRow(*errors, UnexpectedErrorCode, QString(), text, 0);
    protocol.showProtocol(*errors);
    return 0;
}

} // namespace orv::load
