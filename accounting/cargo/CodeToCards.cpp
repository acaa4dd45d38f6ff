/*
 * Attaches one chosen catalogue code to each card number in a typed list. memoLines turns the memo
 * text into card numbers. For each number, AttachCodeToCards counts the card's rows in UCHCARD,
 * draws a key from the GEN_ID_UCHCARDCODES generator and inserts one UCHCARD_CODES row. Every
 * outcome is reported as one line appended to the caller's `result` list instead of a return
 * value.
 */
#include "accounting/cargo/CodeToCards.h"

#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"

namespace orv::accounting {

// Example: "12\r\n34\n" splits into "12\r", "34" and "", and then gives "12" and "34". Only one
// trailing empty line is dropped, so "12\n\n" still yields an empty second number, which the card
// test reports as missing.
QStringList memoLines(const QString& text) {
    if (text.isEmpty()) return {};
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.last().isEmpty()) lines.removeLast();
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    return lines;
}

void AttachCodeToCards(orv::fb::Attachment& db, const std::optional<ChosenCode>& code,
                       const QDateTime& moment, const QStringList& cardNumbers, QStringList& result) {
    if (!code) {
        result << QStringLiteral("Не выбран код УК...");
        return;
    }
    if (cardNumbers.isEmpty()) {
        result << QStringLiteral("Не введены номера УК...");
        return;
    }
    // The card is looked up by the typed text bound as a parameter, so the database does the
    // comparison against ID_UCHCARD.
    for (const QString& card : cardNumbers) {
        const int count = db.scalar(QStringLiteral("SELECT COUNT(*) FROM UCHCARD WHERE ID_UCHCARD = :P0"),
                                    {{QStringLiteral("P0"), card}})
                              .toInt();
        if (count < 1) {
            result << QStringLiteral("УК №") + card + QStringLiteral(" отсутствует в базе");
            continue;
        }
        // The sequence the card editor's GENERATE_ID("UCHCARD_CODES") draws on as well.
        const int key =
            db.scalar(QStringLiteral("SELECT GEN_ID(GEN_ID_UCHCARDCODES, 1) AS VAL FROM RDB$DATABASE"))
                .toInt();
        // The key is drawn before this transaction opens, and Firebird generators are outside
        // transaction control, so a key drawn for an insert that then fails is not given back.
        orv::fb::TransactionGuard tx(db);
        try {
            db.exec(
                tx,
                QStringLiteral(
                    "INSERT INTO UCHCARD_CODES (ID, ID_UCHCARD, ID_CODE, DATA) VALUES (:P0, :P1, :P2, :P3)"),
                {{QStringLiteral("P0"), key},
                 {QStringLiteral("P1"), card},
                 {QStringLiteral("P2"), code->id},
                 {QStringLiteral("P3"), moment}});
            tx.commit();
        } catch (const orv::fb::Error& e) {
            tx.rollback();
            result << e.message();
            continue;
        }
        result << QStringLiteral("Код №") + code->name + QStringLiteral(" занесен в УК №") + card;
    }
}

} // namespace orv::accounting
