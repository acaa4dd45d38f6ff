#pragma once
// The database work behind the blank windows and the batch deletion of declarations, each in
// one transaction on the main database: receiving or writing off a numbered range of blanks,
// moving blanks between the free stock and a declaration, and deleting every declaration that
// meets one condition. Any error rolls the whole operation back and is raised (orv::fb::Error).

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <cstdint>

namespace orv::fb {
class Attachment;
}

namespace orv::accounting {

// One blank: its number and its kind (BLANKS.NUM_BLANK, BLANKS.ID_BLANK).
struct BlankKey {
    QString number;
    int kind = 0;
    bool operator==(const BlankKey&) const = default;
};

// ADD_DROP_BLANKS for the range of the kind (ID_BLANK; null when none is chosen, which the
// procedure refuses): an invalid `dropDate` receives the range into stock, a valid one writes
// it off on that date. The numbers are passed as the user typed them, trimmed.
void AddDropBlanks(orv::fb::Attachment& db, const QVariant& kind, const QString& firstNumber,
                   const QString& lastNumber, const QDate& dropDate);

// Frees the `release` blanks (ID_GTD := NULL), then gives the `assign` blanks to the
// declaration `idGtd`, in that order and in one transaction.
void MoveBlanks(orv::fb::Attachment& db, const QString& idGtd, const QList<BlankKey>& release,
                const QList<BlankKey>& assign);

// The conditions of the batch deletion, numbered as the dialog's radio group.
enum class GTDDeleteCondition {
    Organiz = 0,      // every declaration of the organisation's contracts
    Period = 1,       // GTD_DATE between two dates
    NumberPrefix = 2, // ID_GTD starting with a text (an empty text matches every declaration)
};

struct GTDDeleteArgs {
    GTDDeleteCondition condition = GTDDeleteCondition::Organiz;
    QVariant idOrganiz; // Organiz
    QDate from, to;     // Period (an empty date matches nothing)
    QString prefix;     // NumberPrefix
};

// The statement of a condition (parameters ID_Organiz, BegDat/EndDat or ID_GTD).
QString GTDDeleteStatement(GTDDeleteCondition condition);

// Whose declarations the condition covers: the organisations' names with how many of each, the
// most first (an empty name for declarations that belong to no organisation's card).
QList<QPair<QString, int>> GTDDeleteCounts(orv::fb::Attachment& db, const GTDDeleteArgs& args);

// Deletes the declarations that meet the condition; returns how many went. Their goods,
// payments and blanks are the database's business (its cascades and triggers).
std::int64_t DeleteGTDs(orv::fb::Attachment& db, const GTDDeleteArgs& args);

} // namespace orv::accounting
