/*
 * Decides whether a currency has a rate on a date, asking the user through ServiceQuestions and
 * opening the rate window through the given callback when the user asks for it. getLastKursDate
 * finds the latest rate up to the date. An exact match passes silently. An earlier rate may be
 * copied onto the date in one transaction. A refusal, or a currency the lookup does not find, ends
 * with false.
 */
#include "shell/service/RateCheck.h"

#include "accounting/rates/KursRoutines.h"
#include "app/LogProtocol.h"
#include "platform/fb/Attachment.h"
#include "shell/service/ServiceQuestions.h"

namespace orv::service {

namespace {

const QString kGoToRates = QStringLiteral("Перейти к вводу курсов валют ?");

// Shows the rate window only when the user confirms and a callback is given. With an empty
// callback, confirming does nothing.
void offerRateWindow(ServiceQuestions& questions, const std::function<void()>& showKursWindow,
                     const QString& text) {
    if (questions.confirmation(text) && showKursWindow) showKursWindow();
}

} // namespace

bool CheckKursOnDate(orv::fb::Attachment& db, ServiceQuestions& questions,
                     const std::function<void()>& showKursWindow, const QString& valCode,
                     const QDate& onDate) {
    QDate lastDate;
    if (!orv::rates::getLastKursDate(db, valCode, lastDate, onDate)) {
        offerRateWindow(questions, showKursWindow,
                        QStringLiteral("В справочнике нет валюты с кодом") + QLatin1Char(' ') + valCode +
                            QLatin1Char(' ') + kGoToRates);
        return false;
    }
    // Example: when asked for a date whose own rate exists, lastDate equals onDate and nothing is
    // asked or written.
    if (lastDate == onDate) return true;

    const QString name = orv::rates::getValName(db, valCode);
    const QString question = QStringLiteral("Курс для ") + name + QStringLiteral(" на дату ") +
                             onDate.toString(QStringLiteral("dd.MM.yyyy")) +
                             QStringLiteral(" не найден, использовать курс на дату ") +
                             lastDate.toString(orv::app::shortDateFormat()) + QStringLiteral(" ?");
    if (!questions.warning(question)) {
        offerRateWindow(questions, showKursWindow, kGoToRates);
        return false;
    }
    // The earlier rate becomes the rate of the date, read and written in one transaction.
    orv::fb::TransactionGuard tx(db);
    orv::Decimal kurs;
    int edinic = 0;
    orv::rates::getKurs(db, valCode, kurs, edinic, lastDate, &tx.transaction());
    orv::rates::setKurs(db, valCode, edinic, kurs, onDate, &tx.transaction());
    tx.commit();
    return true;
}

} // namespace orv::service
