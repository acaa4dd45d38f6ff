/*
 * Runs the dialog for typing one currency rate: its date, a code entered directly or picked by
 * name from VALUTA, the rate and its units. bAddClick checks the date box, then parseRate and
 * checkKursRecord, and stores through setKurs. If setKurs finds a rate already stored for that
 * code and day, it calls replaceStoredMeanwhile, which asks the user. Messages go through
 * showError and questions through askYesNo. The rate box is emptied after each store, so more
 * rates can be added until Close.
 */
#include "accounting/rates/TfKurs.h"

#include "ui_TfKurs.h"

#include "accounting/rates/KursRoutines.h"
#include "accounting/rates/RatesWindowSupport.h"
#include "app/AppException.h"
#include "app/DBErrors.h"
#include "app/ErrorLog.h"
#include "app/LogProtocol.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"

#include <QKeyEvent>
#include <QMessageBox>

namespace orv::rates {

TfKurs::TfKurs(orv::fb::Attachment& db, const QString& currentCode, QWidget* owner)
    : QDialog(owner), m_ui(std::make_unique<Ui::TfKurs>()), m_db(db) {
    m_ui->setupUi(this);
    installHelp(this, RatesHelpContext);
    showError = [this](const QString& text) {
        QMessageBox::critical(this, windowTitle(), text, QMessageBox::Ok);
    };
    // No is the default button, so pressing Enter does not replace a stored rate.
    askYesNo = [this](const QString& text) {
        return QMessageBox::question(this, windowTitle(), text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    };

    // The columns the fields store, so that a validation error puts the focus on its field.
    m_ui->deDate->setProperty("dataField", QStringLiteral("DATE_KURS"));
    m_ui->edCode->setProperty("dataField", QStringLiteral("ID_VAL"));
    m_ui->edKurs->setProperty("dataField", QStringLiteral("KURS"));
    m_ui->edUnits->setProperty("dataField", QStringLiteral("EDINIC"));
    m_ui->deDate->setNullableDate(QDate::currentDate());
    fillCurrencies();
    bool ok = false;
    currentCode.trimmed().toInt(&ok);
    // A code that does not read as a whole number, such as "" or "USD", is replaced by "840".
    m_ui->edCode->setText(ok ? currentCode.trimmed() : QStringLiteral("840"));
    selectNameOfCode();
    m_ui->edUnits->setText(QStringLiteral("1"));

    connect(m_ui->cbName, &QComboBox::activated, this,
            [this](int index) { m_ui->edCode->setText(m_ui->cbName->itemData(index).toString()); });
    connect(m_ui->edCode, &QLineEdit::editingFinished, this, [this] { selectNameOfCode(); });
    connect(m_ui->bAdd, &QPushButton::clicked, this, orv::app::guarded(m_ui->bAdd, [this] { bAddClick(); }));
    connect(m_ui->bClose, &QPushButton::clicked, this, [this] { bCloseClick(); });
}

TfKurs::~TfKurs() = default;

void TfKurs::fillCurrencies() {
    const orv::fb::ResultSet rs =
        m_db.query(QStringLiteral("SELECT ID_VAL, NAME_VAL FROM VALUTA ORDER BY NAME_VAL"));
    for (int i = 0; i < rs.rowCount(); ++i)
        m_ui->cbName->addItem(rs.value(i, 1).toString(), rs.value(i, 0).toString().trimmed());
}

void TfKurs::selectNameOfCode() {
    const int index = m_ui->cbName->findData(m_ui->edCode->text().trimmed());
    // findData gives -1 for a code that VALUTA lacks, and that index leaves the name box with no
    // selection.
    m_ui->cbName->setCurrentIndex(index);
}

void TfKurs::keyPressEvent(QKeyEvent* event) {
    // Enter moves on to the next field.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !qobject_cast<QPushButton*>(focusWidget())) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Logs the message, shows it, and puts the focus on the field; it always returns false.
bool TfKurs::fail(QWidget* field, const QString& message) {
    orv::app::logShownError(QStringLiteral("TfKurs"), message);
    if (showError) showError(message);
    field->setFocus();
    return false;
}

void TfKurs::bAddClick() {
    // A typed text that is no date fails even when the box still keeps an earlier date.
    const QDate date = m_ui->deDate->nullableDate();
    if (m_ui->deDate->hasInvalidText() || !date.isValid()) {
        fail(m_ui->deDate, QStringLiteral("Неверный формат даты"));
        return;
    }
    // The rate goes through the check that rate files and the rate server pass too, field by
    // field in the order of the form.
    const QString code = m_ui->edCode->text().trimmed();
    const std::optional<orv::Decimal> kurs = parseRate(m_ui->edKurs->text());
    bool ok = false;
    const qint64 typedUnits = m_ui->edUnits->text().trimmed().toLongLong(&ok);
    // Units that are not a whole number become nothing, and checkKursRecord reports that as a
    // Units fault.
    const std::optional<qint64> units = ok ? std::optional<qint64>(typedUnits) : std::nullopt;
    // The fields are checked in form order, and only the first faulty field is reported.
    switch (checkKursRecord(code, kurs, units).field) {
    case KursRecordFault::Field::Code:
        fail(m_ui->edCode, QStringLiteral("Неверный код валюты"));
        return;
    case KursRecordFault::Field::Kurs:
        fail(m_ui->edKurs, wrongRateText());
        return;
    case KursRecordFault::Field::Units:
        fail(m_ui->edUnits, QStringLiteral("Неверное количество единиц"));
        return;
    case KursRecordFault::Field::None:
        break;
    }
    // parseRate gives nothing for a text that is no rate: the check has refused it above.
    if (!kurs) return;

    orv::app::LogProtocol(QStringLiteral("Kurs::Занесение курса валюты: ") + code);
    bool written = false;
    try {
        // setKurs gets a callback for the case where this code and day already hold a rate; the
        // callback's answer decides whether anything is written.
        written = setKurs(m_db, code, int(*units), *kurs, date, nullptr,
                          [&](const orv::Decimal& stored, int storedUnits) {
                              return replaceStoredMeanwhile(code, date, *kurs, stored, storedUnits);
                          });
    } catch (const orv::fb::Error& e) {
        orv::app::LogProtocol(QStringLiteral("Kurs::setKurs EXCEPTION"));
        orv::app::LogProtocol(QStringLiteral("Kurs::После ModalResult := mrNone;"));
        orv::app::FocusErrorColumn(this, e);
        orv::app::LogProtocol(QStringLiteral("Kurs::Перед Raise ") + e.message());
        // The database error is logged and the focus put on its column before the error is
        // rethrown to the caller.
        throw;
    }
    // written stays false when setKurs stored nothing, for example after a No to the replace
    // question.
    if (!written) {
        // The stored rate stays; what was typed stays in the box.
        orv::app::LogProtocol(QStringLiteral("Kurs::Курс, занесенный с другого места, оставлен"));
        m_ui->edKurs->setFocus();
        return;
    }
    // Only the rate box is emptied; date, code and units stay for the next rate.
    m_ui->edKurs->clear();
    orv::app::LogProtocol(QStringLiteral("Kurs::После setKurs"));
}

bool TfKurs::replaceStoredMeanwhile(const QString& code, const QDate& date, const orv::Decimal& typed,
                                    const orv::Decimal& stored, int storedUnits) {
    const auto text = [](const orv::Decimal& d) { return d.toPlainString(QLatin1Char(',')); };
    // The first arg fills %1 to %4, and the next two fill %5 and %6. This gives, for example, "...
    // 92,5 за 1 ед.\nЗаменить его на 93,1?".
    const QString question =
        QStringLiteral("Курс валюты %1 (%2) на %3 уже занесён с другого рабочего места: %4 за %5 ед.\n"
                       "Заменить его на %6?")
            .arg(getValName(m_db, code), code, date.toString(QStringLiteral("dd.MM.yyyy")), text(stored))
            .arg(storedUnits)
            .arg(text(typed));
    // Without askYesNo the answer is no, so the stored rate stays.
    return askYesNo && askYesNo(question);
}

void TfKurs::bCloseClick() {
    // The rate box is emptied before the dialog closes, so the next show does not start with the
    // old rate.
    m_ui->edKurs->clear();
    reject();
}

} // namespace orv::rates
