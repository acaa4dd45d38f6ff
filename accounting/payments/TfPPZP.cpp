/*
 * One dialog edits either a payment order or a transfer application, chosen by Kind at
 * construction. The constructor picks the list for that kind, sets the kind's captions and binds
 * the editors to the kind's number and date columns plus the shared SUMMA, KOD_TAM and PRIM
 * columns. The caller must then call the Prepare method that matches the kind. Each checks the
 * kind first and opens an add or an edit on the bound list. An add also presets the customs office
 * from the office list's current row.
 */
#include "accounting/payments/TfPPZP.h"

#include "ui_TfPPZP.h"

#include "app/dm/TDM.h"
#include "platform/data/Dataset.h"
#include "platform/data/FieldBinder.h"

#include <stdexcept>

namespace orv::accounting {

namespace {

// Returns qPP for Kind::PP and qZP otherwise. The base class is built on this list, so the dataset
// the dialog edits is fixed by the kind and cannot change later.
orv::data::Dataset* listOf(const PaymentContext& env, TfPPZP::Kind kind) {
    return kind == TfPPZP::Kind::PP ? env.context.lists.qPP : env.context.lists.qZP;
}

} // namespace

TfPPZP::TfPPZP(const PaymentContext& env, Kind kind, QWidget* owner)
    : RecordDialog(env.context, listOf(env, kind), QString(), QString(), owner), m_env(env), m_kind(kind),
      m_ui(std::make_unique<Ui::TfPPZP>()) {
    m_ui->setupUi(this);
    setHelpContext(56);
    const bool pp = kind == Kind::PP;
    m_ui->lNumber->setText(pp ? QStringLiteral("Номер П/П:") : QStringLiteral("Номер З/П:"));
    m_ui->lDate->setText(pp ? QStringLiteral("Дата П/П:") : QStringLiteral("Дата З/П:"));
    m_ui->lSumma->setText(pp ? QStringLiteral("Сумма на П/П:") : QStringLiteral("Сумма на З/П:"));
    m_ui->lKodTam->setText(pp ? QStringLiteral("Код таможни для списания платежей с данного П/П:")
                              : QStringLiteral("Код таможни для списания платежей с данного З/П:"));
    orv::data::FieldBinder* b = binder();
    // The same editor serves both kinds; only the column name differs, for example PP_NUMBER for a
    // payment order and ZP_NUMBER for a transfer application.
    b->bind(m_ui->edNumber, pp ? QStringLiteral("PP_NUMBER") : QStringLiteral("ZP_NUMBER"));
    m_ui->edNumber->setMaxLength(10);
    b->bind(m_ui->deDate, pp ? QStringLiteral("PP_DATE") : QStringLiteral("ZP_DATE"));
    b->bind(m_ui->edSUMMA, QStringLiteral("SUMMA"));
    // The office combo is bound only when the data module and its tKodTam list exist. Otherwise
    // the combo stays unbound and KOD_TAM is not edited here. The combo both stores and shows the
    // KOD column.
    if (orv::data::Dataset* offices = m_env.dm ? m_env.dm->tKodTam : nullptr)
        b->bindLookup(m_ui->cbKOD_TAM, QStringLiteral("KOD_TAM"), offices, QStringLiteral("KOD"),
                      QStringLiteral("KOD"));
    b->bind(m_ui->mPRIM, QStringLiteral("PRIM"), 250);
    requireInput(m_ui->edNumber);
    requireInput(m_ui->deDate);
    // An order without a sum has nothing left on it, and the list shows only orders with a
    // balance: it would be saved out of sight.
    requireInput(m_ui->edSUMMA);
    connectButtons(m_ui->bOK, m_ui->bCancel);
}

TfPPZP::~TfPPZP() = default;

void TfPPZP::requireKind(Kind kind) const {
    // A Prepare method called on a dialog made for the other kind throws before any add or edit
    // starts, because the bound list and columns belong to the other kind.
    if (kind != m_kind) throw std::logic_error("TfPPZP: prepared for the other kind of document");
}

void TfPPZP::presetKodTam() {
    orv::data::Dataset* offices = m_env.dm ? m_env.dm->tKodTam : nullptr;
    // Returns without writing when there is no office list, or it is closed, empty or has no
    // current row. KOD_TAM is then left as the add made it.
    if (!offices || !offices->isActive() || offices->isEmpty() || offices->recNo() < 0) return;
    // Copies the first column of the current office row into KOD_TAM.
    dataset()->fieldByName(QStringLiteral("KOD_TAM")).setValue(offices->currentRecord().value(0));
}

void TfPPZP::PrepareAddPP() {
    requireKind(Kind::PP);
    beginAdd(QStringLiteral("Создание платежного поручения"));
    // Runs after beginAdd, so the office code is written into the row the add opened.
    presetKodTam();
}

void TfPPZP::PrepareEditPP() {
    requireKind(Kind::PP);
    // An edit keeps the stored office; only an add presets it.
    beginEdit(QStringLiteral("Изменение данных о П/П"));
}

void TfPPZP::PrepareAddZP() {
    requireKind(Kind::ZP);
    beginAdd(QStringLiteral("Создание заявления на перевод"));
    presetKodTam();
}

void TfPPZP::PrepareEditZP() {
    requireKind(Kind::ZP);
    beginEdit(QStringLiteral("Редактирование З/П"));
}

} // namespace orv::accounting
