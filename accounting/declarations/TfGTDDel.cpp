/*
 * Sets up the batch-deletion dialog: three radio buttons in a group whose ids are
 * GTDDeleteCondition values, plus two date boxes and a number-prefix box. args() reads the checked
 * condition and the boxes afresh on every call. bOKClick calls it twice: first to count the
 * matching declarations per organisation with GTDDeleteCounts, then, once the user confirms, to
 * delete them with DeleteGTDs and reopen qGetGTD. Both database steps run under runGuarded, so a
 * failure leaves the dialog open.
 */
#include "accounting/declarations/TfGTDDel.h"

#include "ui_TfGTDDel.h"

#include "app/AppException.h"
#include "app/AppMessages.h"
#include "platform/data/Dataset.h"
#include "platform/data/NullableDateEdit.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>

namespace orv::accounting {

TfGTDDel::TfGTDDel(const DeclarationContext& context, QWidget* owner)
    : QDialog(owner), m_context(context), m_ui(std::make_unique<Ui::TfGTDDel>()) {
    m_ui->setupUi(this);
    m_group = new QButtonGroup(this);
    // The ids are the enum values, so args() turns checkedId straight back into a condition.
    m_group->addButton(m_ui->rbOrganiz, int(GTDDeleteCondition::Organiz));
    m_group->addButton(m_ui->rbPeriod, int(GTDDeleteCondition::Period));
    m_group->addButton(m_ui->rbNumber, int(GTDDeleteCondition::NumberPrefix));
    // Both dates start at today, so the period boxes are never empty at first.
    m_ui->deBegDat->setDate(QDate::currentDate());
    m_ui->deEndDat->setDate(QDate::currentDate());
    // The window names whose declarations the first condition means.
    const QString org = organizName();
    // The label is set once here, whereas args() reads the organisation's ID_ORGANIZ when OK is
    // pressed.
    m_ui->lOrganiz->setText(org.isEmpty() ? QStringLiteral("(организация не выбрана)") : org);
    QFont bold = m_ui->lOrganiz->font();
    bold.setBold(true);
    m_ui->lOrganiz->setFont(bold);
    // Typing into a condition's box chooses that condition.
    for (orv::data::NullableDateEdit* e : {m_ui->deBegDat, m_ui->deEndDat}) {
        connect(e, &QLineEdit::textEdited, m_ui->rbPeriod, [this] { m_ui->rbPeriod->setChecked(true); });
        connect(e, &orv::data::NullableDateEdit::nullableDateChanged, m_ui->rbPeriod,
                [this] { m_ui->rbPeriod->setChecked(true); });
    }
    connect(m_ui->edNumber, &QLineEdit::textEdited, m_ui->rbNumber,
            [this] { m_ui->rbNumber->setChecked(true); });
    connect(m_ui->bOK, &QPushButton::clicked, this, [this] { bOKClick(); });
    connect(m_ui->bCancel, &QPushButton::clicked, this, [this] { reject(); });
}

TfGTDDel::~TfGTDDel() = default;

QString TfGTDDel::confirmationText() {
    // The "\n" splits the question into two lines.
    return QStringLiteral("Вы уверены, что хотите удалить все ГТД, соответствующие \nвыбранному условию?");
}

QString TfGTDDel::confirmationText(const QList<QPair<QString, int>>& counts) {
    int total = 0;
    for (const auto& c : counts)
        total += c.second;
    // An empty name stands for declarations without an accounting card.
    const auto whose = [](const QString& name) {
        return name.isEmpty() ? QStringLiteral("без учетной карточки") : QStringLiteral("«%1»").arg(name);
    };
    QString text = confirmationText() + QStringLiteral("\n\nБудет удалено ГТД: %1").arg(total);
    // {("A", 3)} gives "…Будет удалено ГТД: 3 (организация «A»)." With 12 organisations, ten lines
    // are listed, then "и других организаций: 2". The total still counts the declarations of all
    // twelve.
    if (counts.size() == 1)
        return text + QStringLiteral(" (организация %1).").arg(whose(counts.first().first));
    text += QStringLiteral(", из них:");
    const int shown = 10;
    for (int i = 0; i < counts.size() && i < shown; ++i)
        text += QStringLiteral("\n  %1: %2").arg(whose(counts.at(i).first)).arg(counts.at(i).second);
    if (counts.size() > shown)
        text += QStringLiteral("\n  и других организаций: %1").arg(counts.size() - shown);
    return text;
}

QString TfGTDDel::organizName() const {
    const orv::data::Dataset* org = m_context.records.lists.qOrganiz;
    // With no organisation list, or no current row, the result is empty and the label shows
    // "(организация не выбрана)".
    if (!org || !org->isActive() || org->recNo() < 0) return {};
    return org->currentRecord().value(QStringLiteral("NAME_ORGANIZ")).toString();
}

GTDDeleteArgs TfGTDDel::args() const {
    GTDDeleteArgs a;
    // checkedId is -1 when no button is checked; std::max turns that into the condition with value
    // 0.
    a.condition = GTDDeleteCondition(std::max(0, m_group->checkedId()));
    // With no current organisation, idOrganiz keeps its default value.
    if (const orv::data::Dataset* org = m_context.records.lists.qOrganiz;
        org && org->isActive() && org->recNo() >= 0)
        a.idOrganiz = org->currentRecord().value(QStringLiteral("ID_ORGANIZ"));
    // Every field is filled whatever the condition; the condition alone decides which of them
    // count.
    a.from = m_ui->deBegDat->date();
    a.to = m_ui->deEndDat->date();
    a.prefix = m_ui->edNumber->text();
    return a;
}

void TfGTDDel::bOKClick() {
    // The dates are checked only for the period condition, so bad text in unused boxes does not
    // block the other conditions.
    if (m_ui->rbPeriod->isChecked() &&
        !orv::app::checkDateInputs(
            {{m_ui->deBegDat, QStringLiteral("Период с")}, {m_ui->deEndDat, QStringLiteral("Период по")}},
            this))
        return;
    QList<QPair<QString, int>> counts;
    // When runGuarded fails, the error has been reported and the dialog stays open.
    if (!orv::app::runGuarded(orv::app::ErrorSender::of(this),
                              [&] { counts = GTDDeleteCounts(*m_context.records.db, args()); }))
        return;
    // When nothing matches, the dialog stays open so that the condition can be changed.
    if (counts.isEmpty()) {
        orv::app::showPlainMessage(QStringLiteral("Нет ГТД, соответствующих выбранному условию."), this);
        return;
    }
    // Declining the question closes the dialog as if Cancel were pressed, and nothing is deleted.
    if (!WarnOkCancel(m_context, this, confirmationText(counts))) {
        QDialog::reject();
        return;
    }
    // args() is rebuilt from the boxes; if either the deletion or the reopen fails, done is false
    // and the dialog stays open.
    const bool done = orv::app::runGuarded(orv::app::ErrorSender::of(this), [this] {
        DeleteGTDs(*m_context.records.db, args());
        if (orv::data::Dataset* list = m_context.records.lists.qGetGTD) list->reopen();
    });
    if (done) QDialog::accept();
}

} // namespace orv::accounting
