#pragma once
// The search for accounting cards by their codes: codes the cards must have (all of them, or
// any of them), codes they must not have, a range of card dates and a range of the moments the
// codes were given. The cards found go into the in-memory table MemUchcard, one row per card
// with its codes, its declarations and its count of declared goods.

#include "platform/fb/Params.h"

#include <QDate>
#include <QList>
#include <QString>

class QObject;

namespace orv::fb {
class Attachment;
}
namespace orv::data {
class Dataset;
class MemoryDataset;
} // namespace orv::data

namespace orv::accounting {

enum class CodeCriterion { And, Or }; // "И", "ИЛИ"

struct CodeSearchCriteria {
    QList<int> required; // codes the card must have, in the order they were checked
    QList<int> excluded; // codes the card must not have
    CodeCriterion criterion = CodeCriterion::And;
    // A range counts only when both of its dates are given; each takes in its last day whole.
    QDate cardFrom, cardTo;
    QDate codeFrom, codeTo;
    bool hasCardRange() const { return cardFrom.isValid() && cardTo.isValid(); }
    bool hasCodeRange() const { return codeFrom.isValid() && codeTo.isValid(); }
};

struct SearchStatement {
    QString sql;
    orv::fb::Params params;
};

// The statement that lists the cards (U.ID_UCHCARD, D.ID_DOG, O.ID_ORGANIZ, O.NAME_ORGANIZ,
// U.REZIM, U.WEIGTH, U.PLACES, U.INVOICE, U.UCHCARD_DATE, U.SURNAME), every value bound.
SearchStatement BuildCodeSearch(const CodeSearchCriteria& criteria);

// Declares the fields of MemUchcard (names, types, sizes and labels) on a closed dataset.
void DefineMemUchcard(orv::data::MemoryDataset& mem);
// A new in-memory table named "MemUchcard" with those fields, owned by `parent`.
orv::data::MemoryDataset* CreateMemUchcard(QObject* parent);

// A moment as the card's code list shows it: "dd.MM.yyyy", followed by " H:mm:ss" unless it is
// midnight.
QString momentText(const QDateTime& moment);

// Runs the search and fills `mem` (emptied first, opened when closed) with one row per card
// in the order found. Returns the number of cards.
int FillMemUchcard(orv::fb::Attachment& db, const CodeSearchCriteria& criteria,
                   orv::data::MemoryDataset& mem);

} // namespace orv::accounting
