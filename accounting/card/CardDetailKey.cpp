/*
 * Ties a goods or document row to the card currently selected by copying its ID_UCHCARD.
 */
#include "accounting/card/CardDetailKey.h"

#include "platform/data/Dataset.h"

#include <stdexcept>

namespace orv::card {

void assignCurrentCard(orv::data::Dataset& detail, const orv::data::Dataset* cards) {
    // A missing list, an inactive one or a negative recNo throws before any field is touched, so
    // the row stays as it was.
    if (!cards || !cards->isActive() || cards->recNo() < 0)
        throw std::runtime_error(QStringLiteral("Не выбрана учетная карточка.").toStdString());
    const QString number = QStringLiteral("ID_UCHCARD");
    detail.fieldByName(number).setValue(cards->currentRecord().value(number));
}

} // namespace orv::card
