#pragma once
// The user of a loader in tests: answers the replace question from a script, keeps what was
// shown, and writes the customs-card documents the data module would make for a payment row.

#include "import/framework/LoadInterfaces.h"
#include "platform/core/Decimal.h"
#include "platform/fb/Attachment.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <gtest/gtest.h>
#include <utility>

namespace orv::test {

// Answers the replace question from a script (a question past its end fails the test) and keeps
// the messages and lists shown.
class ScriptedLoadUi : public orv::load::LoadQuestions, public orv::load::MessageListSink {
public:
    std::deque<Answer> answers;
    QStringList questions;
    QStringList shownMessages;
    QList<QStringList> shownLists;

    Answer askReplace(const QString& question) override {
        questions << question;
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << question.toStdString();
            return Answer::No;
        }
        const auto a = answers.front();
        answers.pop_front();
        return a;
    }
    void inform(const QString& text) override { shownMessages << text; }
    void showMessages(const QStringList& lines) override { shownLists << lines; }
};

// A customs-card document as the data module writes it, in the load transaction: a PP (or, for
// `currency`, a ZP) row of its own numbered "ТК-000000<n>" from `counter`, dated `date`, for the
// sum of `amounts` at the customs office of `idGtd`. Gives its number and date.
inline std::pair<QString, QDate> writeCardDocument(orv::fb::Attachment& db, orv::fb::Transaction& tx,
                                                   bool currency, const QString& idGtd,
                                                   const QList<orv::Decimal>& amounts, int& counter,
                                                   const QDate& date) {
    orv::Decimal sum;
    for (const auto& a : amounts)
        sum += a;
    const QString kind = currency ? QStringLiteral("ZP") : QStringLiteral("PP");
    const QString number = QStringLiteral("ТК-000000") + QString::number(++counter);
    const QString sql = QStringLiteral("INSERT INTO %1 (%1_NUMBER, %1_DATE, SUMMA, KOD_TAM, PRIM) "
                                       "VALUES (:N, :D, :S, :K, 'Списано с Таможенной Карты')")
                            .arg(kind);
    db.exec(tx, sql,
            {{QStringLiteral("N"), number},
             {QStringLiteral("D"), date},
             {QStringLiteral("S"), sum},
             {QStringLiteral("K"), idGtd.left(5)}});
    return {number, date};
}

} // namespace orv::test
