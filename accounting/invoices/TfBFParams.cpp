/*
 * Collects the parameters for issuing an invoice and keeps them in its controls, so the issuing
 * code and the report window can read them after it closes. The constructor wires derived texts to
 * their source edits and writes the power of attorney's number and date to the settings as the
 * user changes them. The first show runs prepare, which loads the settings and the database texts
 * once. setNeedAct opens and fills the act panel, done checks the act's date and fills blank edits
 * before closing, and the other methods only read the controls.
 */
#include "accounting/invoices/TfBFParams.h"

#include "ui_TfBFParams.h"

#include "accounting/invoices/TfBeznal.h"
#include "app/AppMessages.h"
#include "app/helpers/StringHelpers.h"
#include "platform/data/NullableDateEdit.h"
#include "platform/settings/SettingsIni.h"

namespace orv::accounting::invoices {

namespace {
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");
} // namespace

TfBFParams::TfBFParams(orv::fb::Attachment& db, orv::SettingsIni& settings, const BFParamsInput& input,
                       QWidget* owner)
    : QDialog(owner), m_ui(std::make_unique<Ui::TfBFParams>()), m_db(db), m_settings(settings),
      m_input(input) {
    m_ui->setupUi(this);
    for (QLineEdit* e : {m_ui->MaskEdit1, m_ui->MaskEdit2, m_ui->MaskEdit3})
        e->setInputMask(QStringLiteral("00"));
    m_ui->pnAct->setVisible(false);
    connect(m_ui->bOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->bCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->cbNeedAct, &QCheckBox::toggled, this, [this](bool on) { setNeedAct(on); });
    // Each source edit rewrites its genitive edit on every change, so a hand correction of Edit7
    // or Edit9 lasts only until the source is edited again.
    connect(m_ui->Edit6, &QLineEdit::textChanged, this,
            [this](const QString& t) { m_ui->Edit7->setText(orv::FirstWordGenitive(t)); });
    connect(m_ui->Edit8, &QLineEdit::textChanged, this,
            [this](const QString& t) { m_ui->Edit9->setText(orv::FirstWordGenitive(t)); });
    // Both connections store Edit10's text, so editing the work month also writes the current
    // number; textEdited fires only for typing, so the setText calls in setNeedAct do not write
    // back.
    auto writeDoverNum = [this] { m_settings.writeString(orv::cfg::BF::DoverNum, m_ui->Edit10->text()); };
    connect(m_ui->Edit10, &QLineEdit::textEdited, this, writeDoverNum);
    connect(m_ui->eWorkMonth, &QLineEdit::textEdited, this, writeDoverNum);
    connect(m_ui->doverDate, &orv::data::NullableDateEdit::nullableDateChanged, this, [this](const QDate& d) {
        if (d.isValid() && (m_ui->pnAct->isVisible() || m_ui->cbNeedAct->isChecked()))
            m_settings.writeString(orv::cfg::BF::DoverDate, d.toString(kDateFormat));
    });
    // rbIn's toggle also fires when rbIn loses the check, so choosing rbFor refills the month as
    // well.
    connect(m_ui->rbIn, &QRadioButton::toggled, this, [this](bool) { fillWorkMonth(); });
}

TfBFParams::~TfBFParams() = default;

void TfBFParams::showEvent(QShowEvent* event) {
    // prepare runs before the base show, so the window is filled when it appears; its flag keeps
    // later shows from overwriting what the user typed.
    prepare();
    QDialog::showEvent(event);
}

void TfBFParams::prepare() {
    if (m_prepared) return;
    m_prepared = true;
    m_ui->MaskEdit1->setText(m_settings.readString(orv::cfg::BF::NDSTam));
    m_ui->MaskEdit2->setText(m_settings.readString(orv::cfg::BF::NDSStorg));
    m_ui->MaskEdit3->setText(m_settings.readString(orv::cfg::BF::NDSComiss));
    m_ui->MaskEdit4->setInputMask(PercentMask());
    m_ui->MaskEdit4->setText(m_settings.readString(orv::cfg::BF::UseMoney));
    m_ui->CheckBox1->setChecked(m_settings.readBool(orv::cfg::BF::FullBF));

    m_ui->Edit3->setText(ContractAndRateText(m_db, m_input.idDog, m_input.invoice));
    const QString gtd = InvoiceGtdList(m_db, m_input.invoice);
    if (!gtd.isEmpty()) m_ui->Edit2->setText(gtd);
    m_ui->Edit4->setText(BrokerShipper(m_db));
    m_ui->Edit5->setText(NameAndAddress(m_input.organizName, m_input.organizAddress));
    adjustSize();
}

void TfBFParams::setNeedAct(bool on) {
    if (m_ui->cbNeedAct->isChecked() != on) {
        m_ui->cbNeedAct->setChecked(on); // comes back here through the toggle
        return;
    }
    // This second pass arrives through the toggle with the box already in step, so the panel work
    // runs once per change.
    m_ui->pnAct->setVisible(on);
    if (on) {
        m_ui->Edit6->setText(m_input.organizAdrAdd);
        m_ui->Edit8->setText(m_settings.readString(orv::cfg::BF::Manager));
        m_ui->Edit10->setText(m_settings.readString(orv::cfg::BF::DoverNum));
        // A missing setting gives today's date, and a stored text that does not parse as
        // dd.MM.yyyy also falls back to today.
        const QString stored =
            m_settings.readString(orv::cfg::BF::DoverDate, QDate::currentDate().toString(kDateFormat));
        const QDate d = QDate::fromString(stored, kDateFormat);
        // Blocked so that loading the date does not run the handler that writes it back to the
        // settings.
        const QSignalBlocker block(m_ui->doverDate);
        m_ui->doverDate->setDate(d.isValid() ? d : QDate::currentDate());
        fillWorkMonth();
    }
    adjustSize();
}

void TfBFParams::setMonthIn(bool in) {
    if (in)
        m_ui->rbIn->setChecked(true);
    else
        m_ui->rbFor->setChecked(true);
    fillWorkMonth();
}

void TfBFParams::fillWorkMonth() {
    const QDate d = m_input.invoice.dateBf;
    const QString month =
        m_ui->rbIn->isChecked() ? orv::MonthNamePrepositional(d) : orv::MonthNameNominative(d);
    // The month name's case follows the preposition: prepositional after rbIn, nominative
    // otherwise, with the year after a space.
    m_ui->eWorkMonth->setText(month + QLatin1Char(' ') + d.toString(QStringLiteral("yyyy")));
}

// Returning without QDialog::done keeps the window open when the act's date fails the check; the
// check runs only on accept with the act switched on.
void TfBFParams::done(int result) {
    // The act's power of attorney carries a date the clerk can read.
    if (result == QDialog::Accepted && m_ui->cbNeedAct->isChecked() &&
        !orv::app::checkDateInputs({{m_ui->doverDate, m_ui->ldoverDate->text()}}, this))
        return;
    // Blank edits take their zero texts.
    for (QLineEdit* e : {m_ui->MaskEdit1, m_ui->MaskEdit2, m_ui->MaskEdit3})
        if (e->text().trimmed().isEmpty()) e->setText(QStringLiteral("00"));
    // The mask's comma stays in the text of an empty edit, so it is removed before the blank test;
    // blanks are filled on cancel as well as on accept.
    if (m_ui->MaskEdit4->text().remove(QLatin1Char(',')).trimmed().isEmpty())
        m_ui->MaskEdit4->setText(PercentMaskText());
    QDialog::done(result);
}

// Read after done, so a VAT edit left blank arrives as "00" and an empty percent arrives as the
// mask text.
IssueParams TfBFParams::issueParams() const {
    IssueParams p;
    p.tamNds = VatFromText(m_ui->MaskEdit1->text());
    p.storgNds = VatFromText(m_ui->MaskEdit2->text());
    p.comissNds = VatFromText(m_ui->MaskEdit3->text());
    p.fullBf = m_ui->CheckBox1->isChecked();
    p.useProcent = PercentFromText(m_ui->MaskEdit4->text());
    return p;
}

QString TfBFParams::paymentDocument() const {
    return m_ui->Edit1->text();
}
QString TfBFParams::contractAndRate() const {
    return m_ui->Edit3->text();
}
QString TfBFParams::gtdList() const {
    return m_ui->Edit2->text();
}
QString TfBFParams::shipper() const {
    return m_ui->Edit4->text();
}
QString TfBFParams::consignee() const {
    return m_ui->Edit5->text();
}
bool TfBFParams::needAct() const {
    return m_ui->cbNeedAct->isChecked();
}

ActFields TfBFParams::actFields() const {
    ActFields a;
    a.customer = m_ui->Edit6->text();
    a.customerGen = m_ui->Edit7->text();
    a.executor = m_ui->Edit8->text();
    a.executorGen = m_ui->Edit9->text();
    a.doverNum = m_ui->Edit10->text();
    a.doverDate = m_ui->doverDate->date();
    a.workMonth = m_ui->eWorkMonth->text();
    return a;
}

} // namespace orv::accounting::invoices
