/*
 * Dialog for one warehouse operation of the current card. The constructor binds the card number,
 * the date and the three areas. PrepareAdd starts a row of the current card with the picker at the
 * present second, and PrepareEdit shows the stored time. takeKey joins the date box and the picker
 * into OPERDATETIME before the post.
 */
#include "accounting/card/TfUCSklad.h"

#include "ui_TfUCSklad.h"

#include "accounting/card/CardDetailKey.h"
#include "accounting/card/CardRules.h"
#include "platform/data/Dataset.h"
#include "platform/data/FieldBinder.h"

namespace orv::card {

namespace {
const QString kMoment = QStringLiteral("OPERDATETIME");
}

TfUCSklad::TfUCSklad(const orv::accounting::RecordContext& context, orv::data::Dataset* operations,
                     orv::data::Dataset* cards, QWidget* owner)
    : RecordDialog(context, operations, QString(), QString(), owner), m_ui(std::make_unique<Ui::TfUCSklad>()),
      m_cards(cards) {
    m_ui->setupUi(this);
    orv::data::FieldBinder* b = binder();
    b->bind(m_ui->edID_UCHCARD, QStringLiteral("ID_UCHCARD"));
    b->bind(m_ui->deOPERDATETIME, kMoment);
    b->bind(m_ui->edSVX_SQ, QStringLiteral("SVX_SQ"));
    b->bind(m_ui->edTSK_SQ, QStringLiteral("TSK_SQ"));
    b->bind(m_ui->edSSK_SQ, QStringLiteral("SSK_SQ"));
    connectButtons(m_ui->bOK, m_ui->bCancel);
}

TfUCSklad::~TfUCSklad() = default;

void TfUCSklad::PrepareAdd() {
    beginAdd(QStringLiteral("Добавление операции по складу"));
    assignCurrentCard(*dataset(), m_cards);
    const QTime now = QTime::currentTime();
    // Milliseconds are dropped, so a new moment is whole seconds.
    m_ui->teTime->setTime(QTime(now.hour(), now.minute(), now.second()));
}

void TfUCSklad::PrepareEdit() {
    beginEdit(QStringLiteral("Редактирование операции по складу"));
    // An operation stored at midnight has no time of its own: the picker shows midnight.
    m_ui->teTime->setTime(operationTime(dataset()->fieldByName(kMoment).value()));
}

void TfUCSklad::takeKey() {
    // The base key step is not called. The moment is rebuilt from the bound date and the picker's
    // time, and a null field gives an invalid date.
    orv::data::Field& moment = dataset()->fieldByName(kMoment);
    const QDate date = moment.isNull() ? QDate() : moment.asDateTime().date();
    moment.setValue(operationMoment(date, m_ui->teTime->time()));
}

} // namespace orv::card
