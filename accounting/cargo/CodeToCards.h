#pragma once
// Batch coding of accounting cards: one code of the catalogue, with the moment it was given,
// attached to every card of a typed list of card numbers. Each attachment is written and
// committed on its own, so a run that stops halfway keeps what it already wrote.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace orv::fb {
class Attachment;
}

namespace orv::accounting {

struct ChosenCode {
    int id = 0;
    QString name;
};

// The lines of a memo as the user typed them: no line for an empty text, a final line break
// ends the last line rather than starting an empty one.
QStringList memoLines(const QString& text);

// Attaches `code` at `moment` to the card of each number in order and appends the lines of the
// result to `result` as it goes: "УК №<n> отсутствует в базе" for a number with no card (an empty line
// included), "Код №<code> занесен в УК №<n>" for each card coded, or the database's message when the insert
// failed (the run goes on). With no code the result is "Не выбран код УК...", with no number "Не введены
// номера УК...", and nothing is written. An error of the card test or of the key's generator ends the run and
// is raised; the lines of the numbers before it stay in `result`.
void AttachCodeToCards(orv::fb::Attachment& db, const std::optional<ChosenCode>& code,
                       const QDateTime& moment, const QStringList& cardNumbers, QStringList& result);

} // namespace orv::accounting
