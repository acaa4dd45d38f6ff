#include "app/TfDateChos.h"

#include "app/LogProtocol.h"
#include "ui_TfDateChos.h"

#include <QPushButton>

TfDateChos::TfDateChos(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui(std::make_unique<Ui::TfDateChos>()) {
    ui->setupUi(this);
    ui->btnCreate->setDefault(true);
    connect(ui->btnCreate, &QPushButton::clicked, this, &QDialog::accept);
    for (QPushButton* b : {ui->btnQ1, ui->btnQ2, ui->btnQ3, ui->btnQ4}) {
        connect(b, &QPushButton::clicked, this, [this, b] { SetQuarter(b->property("tag").toInt()); });
    }
    ui->BegDateEd->setFocus();
}

TfDateChos::~TfDateChos() = default;

orv::data::NullableDateEdit* TfDateChos::BegDateEd() const { return ui->BegDateEd; }
orv::data::NullableDateEdit* TfDateChos::EndDateEd() const { return ui->EndDateEd; }

void TfDateChos::GetDates(QString& BegDate, QString& EndDate) const {
    const QDate b = ui->BegDateEd->nullableDate();
    const QDate e = ui->EndDateEd->nullableDate();
    BegDate = b.isValid() ? b.toString(orv::app::shortDateFormat()) : QString();
    EndDate = e.isValid() ? e.toString(orv::app::shortDateFormat()) : QString();
}

void TfDateChos::SetQuarter(int quarter) {
    if (quarter < 1 || quarter > 4) return;
    const int year = QDate::currentDate().year();
    const QDate first(year, (quarter - 1) * 3 + 1, 1);
    ui->BegDateEd->setNullableDate(first);
    ui->EndDateEd->setNullableDate(first.addMonths(3).addDays(-1));
}
