/*
 * A modal period chooser with two nullable date fields and four quarter buttons that fill both
 * fields for the current year. Its create button refuses to accept while either field holds text
 * that is not a date. Callers read the period afterwards as short-format text through GetDates.
 */
#include "app/TfDateChos.h"

#include "app/AppMessages.h"
#include "app/LogProtocol.h"
#include "platform/data/NullableDateEdit.h"
#include "ui_TfDateChos.h"

#include <QPushButton>

#include <utility>

TfDateChos::TfDateChos(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui(std::make_unique<Ui::TfDateChos>()) {
    ui->setupUi(this);
    ui->btnCreate->setDefault(true);
    // Enter runs this same check, since the create button is the default.
    connect(ui->btnCreate, &QPushButton::clicked, this, [this] {
        // A text that is no date stops here, with the field named, instead of counting as empty.
        const std::pair<orv::data::NullableDateEdit*, QString> fields[] = {
            {ui->BegDateEd, ui->Label1->text()}, {ui->EndDateEd, ui->Label2->text()}};
        // The start field is checked before the end field; the first bad one takes the focus with
        // its text selected, and the dialog stays open.
        for (const auto& [edit, title] : fields) {
            if (!edit->hasInvalidText()) continue;
            edit->setFocus();
            edit->selectAll();
            orv::app::showPlainMessage(
                QStringLiteral(
                    "\"%1\" не является допустимой датой. Поле \"%2\": введите дату как ДД.ММ.ГГГГ")
                    .arg(edit->text().trimmed(), title),
                this);
            return;
        }
        accept();
    });
    for (QPushButton* b : {ui->btnQ1, ui->btnQ2, ui->btnQ3, ui->btnQ4}) {
        // Each button's "tag" property picks the quarter; a missing or out-of-range tag reads as a
        // number SetQuarter ignores.
        connect(b, &QPushButton::clicked, this, [this, b] { SetQuarter(b->property("tag").toInt()); });
    }
    ui->BegDateEd->setFocus();
}

TfDateChos::~TfDateChos() = default;

orv::data::NullableDateEdit* TfDateChos::BegDateEd() const {
    return ui->BegDateEd;
}
orv::data::NullableDateEdit* TfDateChos::EndDateEd() const {
    return ui->EndDateEd;
}

void TfDateChos::GetDates(QString& BegDate, QString& EndDate) const {
    const QDate b = ui->BegDateEd->nullableDate();
    const QDate e = ui->EndDateEd->nullableDate();
    // A date that is not valid gives an empty string instead of formatted text.
    BegDate = b.isValid() ? b.toString(orv::app::shortDateFormat()) : QString();
    EndDate = e.isValid() ? e.toString(orv::app::shortDateFormat()) : QString();
}

void TfDateChos::SetQuarter(int quarter) {
    if (quarter < 1 || quarter > 4) return;
    const int year = QDate::currentDate().year();
    // Example: quarter 3 starts on 1 July, since (3-1)*3+1 = 7, and ends the day before 1 October,
    // on 30 September.
    const QDate first(year, (quarter - 1) * 3 + 1, 1);
    ui->BegDateEd->setNullableDate(first);
    ui->EndDateEd->setNullableDate(first.addMonths(3).addDays(-1));
}
