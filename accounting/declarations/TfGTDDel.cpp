#include "accounting/declarations/TfGTDDel.h"

#include "ui_TfGTDDel.h"

#include "app/AppException.h"
#include "app/AppMessages.h"
#include "platform/data/NullableDateEdit.h"
#include "platform/data/Dataset.h"

#include <QButtonGroup>

namespace orv::accounting {

TfGTDDel::TfGTDDel(const DeclarationContext& context, QWidget* owner)
    : QDialog(owner), m_context(context), m_ui(std::make_unique<Ui::TfGTDDel>()) {
    m_ui->setupUi(this);
    m_group = new QButtonGroup(this);
    m_group->addButton(m_ui->rbOrganiz, int(GTDDeleteCondition::Organiz));
    m_group->addButton(m_ui->rbPeriod, int(GTDDeleteCondition::Period));
    m_group->addButton(m_ui->rbNumber, int(GTDDeleteCondition::NumberPrefix));
    m_ui->deBegDat->setDate(QDate::currentDate());
    m_ui->deEndDat->setDate(QDate::currentDate());
    connect(m_ui->bOK, &QPushButton::clicked, this, [this] { bOKClick(); });
    connect(m_ui->bCancel, &QPushButton::clicked, this, [this] { reject(); });
}

TfGTDDel::~TfGTDDel() = default;

QString TfGTDDel::confirmationText() {
    return QStringLiteral("Вы уверены, что хотите удалить все ГТД, соответствующие \nвыбранному условию?");
}

GTDDeleteArgs TfGTDDel::args() const {
    GTDDeleteArgs a;
    a.condition = GTDDeleteCondition(std::max(0, m_group->checkedId()));
    if (const orv::data::Dataset* org = m_context.records.lists.qOrganiz; org && org->isActive() && org->recNo() >= 0)
        a.idOrganiz = org->currentRecord().value(QStringLiteral("ID_ORGANIZ"));
    a.from = m_ui->deBegDat->date();
    a.to = m_ui->deEndDat->date();
    a.prefix = m_ui->edNumber->text();
    return a;
}

void TfGTDDel::bOKClick() {
    if (m_ui->rbPeriod->isChecked() &&
        !orv::app::checkDateInputs({{m_ui->deBegDat, QStringLiteral("Период с")}, {m_ui->deEndDat, QStringLiteral("Период по")}}, this))
        return;
    if (!WarnOkCancel(m_context, this, confirmationText())) {
        QDialog::reject();
        return;
    }
    const bool done = orv::app::runGuarded(orv::app::ErrorSender::of(this), [this] {
        DeleteGTDs(*m_context.records.db, args());
        if (orv::data::Dataset* list = m_context.records.lists.qGetGTD) list->reopen();
    });
    if (done) QDialog::accept();
}

} // namespace orv::accounting
