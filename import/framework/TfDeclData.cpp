/*
 * Runs the modal write-off choice for one declaration. The dialog shows the current declaration
 * number, lets the user fill the payment-order and transfer-application fields through their
 * pickers or tick paid-by-client or customs card, and on OK checks the input and closes with
 * accept. The public fields are written by the pick buttons and by OK, and choice() packs them for
 * the loaders. Messages go through the replaceable message and confirmCustomsCard functions.
 */
#include "import/framework/TfDeclData.h"

#include "app/AppException.h"
#include "app/dm/DocumentPicker.h"
#include "platform/data/Dataset.h"

#include "ui_TfDeclData.h"

#include <QMessageBox>
#include <QPushButton>

// Each picker is cast to QObject so that a QPointer can watch it. The guard flag is true only when
// the cast succeeded, so the click handlers can tell a destroyed picker window from a picker that
// was never a QObject.
TfDeclData::TfDeclData(orv::data::Dataset* getGtd, QWidget* parent, orv::dm::DocumentPicker* ppGrid,
                       orv::dm::DocumentPicker* zpGrid)
    : QDialog(parent), m_ui(std::make_unique<Ui::TfDeclData>()), m_getGtd(getGtd), m_pp(ppGrid),
      m_ppWindow(dynamic_cast<QObject*>(ppGrid)), m_zp(zpGrid), m_zpWindow(dynamic_cast<QObject*>(zpGrid)),
      m_ppGuarded(m_ppWindow), m_zpGuarded(m_zpWindow) {
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    connect(m_ui->bSelPP, &QToolButton::clicked, this,
            orv::app::guarded(m_ui->bSelPP, [this] { bSelPPClick(); }));
    connect(m_ui->bSelZP, &QToolButton::clicked, this,
            orv::app::guarded(m_ui->bSelZP, [this] { bSelZPClick(); }));
    connect(m_ui->bOK, &QPushButton::clicked, this, orv::app::guarded(m_ui->bOK, [this] { bOKClick(); }));
    connect(m_ui->CheckBoxTK, &QCheckBox::toggled, this, [this](bool on) { customsCardToggled(on); });
    if (m_getGtd) {
        connect(m_getGtd, &orv::data::Dataset::activeRowChanged, this, [this] { showNumber(); });
        connect(m_getGtd, &orv::data::Dataset::dataSetChanged, this, [this] { showNumber(); });
    }
    showNumber();
    m_ui->bOK->setFocus();

    // The default boxes are set after the connections, and replacing either function after
    // construction takes effect on the next OK.
    message = [this](const QString& text) {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Ливорт"), text, QMessageBox::Ok, this);
        box.exec();
    };
    confirmCustomsCard = [this](const QString& text) {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Информация"), text,
                        QMessageBox::Ok | QMessageBox::Cancel, this);
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("Отмена"));
        return box.exec() == QMessageBox::Ok;
    };
}

TfDeclData::~TfDeclData() = default;

// Brace initialisation is positional, so this order must match the member order of WriteOffChoice.
orv::load::WriteOffChoice TfDeclData::choice() const {
    return {PPNumber, PPDate, ZPNumber, ZPDate, PaidByClient, FromCustomsCard};
}

void TfDeclData::showNumber() {
    QString number;
    // The number stays blank when there is no dataset, it is closed or empty, or it has no current
    // row (recNo below 0).
    if (m_getGtd && m_getGtd->isActive() && !m_getGtd->isEmpty() && m_getGtd->recNo() >= 0)
        number = m_getGtd->fieldByName(QStringLiteral("ID_GTD")).asString();
    m_ui->DBText1->setText(number);
}

bool TfDeclData::event(QEvent* e) {
    // Every activation of the window clears the paid-by-client box, so it must be ticked again
    // after switching away and back.
    if (e->type() == QEvent::WindowActivate) m_ui->CheckBox1->setChecked(false);
    return QDialog::event(e);
}

void TfDeclData::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    m_ui->bOK->setFocus();
}

void TfDeclData::bSelPPClick() {
    // Nothing happens without a picker, or when its window was a QObject that has since been
    // destroyed.
    if (!m_pp || (m_ppGuarded && !m_ppWindow)) return;
    m_pp->focusList();
    m_pp->pick(PPNumber, PPDate, 255);
    // Edit1 shows whatever PPNumber holds after the pick, and PPDate is kept only in its field.
    m_ui->Edit1->setText(PPNumber);
}

void TfDeclData::bSelZPClick() {
    if (!m_zp || (m_zpGuarded && !m_zpWindow)) return;
    m_zp->focusList();
    m_zp->pick(ZPNumber, ZPDate, 255);
    m_ui->Edit2->setText(ZPNumber);
}

void TfDeclData::customsCardToggled(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{m_ui->Edit1, m_ui->bSelPP, m_ui->Edit2, m_ui->bSelZP,
                                                      m_ui->CheckBox1})
        w->setEnabled(!on);
}

void TfDeclData::bOKClick() {
    PaidByClient = m_ui->CheckBox1->isChecked();
    FromCustomsCard = m_ui->CheckBoxTK->isChecked();
    // Only the payment-order edit is required, and only when neither paid-by-client nor the
    // customs card is ticked. Both flags are stored even when OK is refused.
    if (!PaidByClient && !FromCustomsCard && m_ui->Edit1->text().isEmpty()) {
        if (message) message(QStringLiteral("Укажите номера платежного поручения !"));
        return;
    }
    if (FromCustomsCard) {
        const QString text = QStringLiteral("При списании с Таможенной Карты") + QLatin1Char('\n') +
                             QStringLiteral("будут сгенерированы виртуальные платежные поручения");
        // Without a confirmation function, or on Cancel, the dialog stays open.
        if (!confirmCustomsCard || !confirmCustomsCard(text)) return;
    }
    accept();
}
