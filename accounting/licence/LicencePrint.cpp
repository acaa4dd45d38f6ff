/*
 * Turns a licence record into a flat, ordered list of print lines and then into a report.
 * LicencePrintLines walks the record section by section through the Lines builder. The builder
 * appends heading lines and caption/value lines, and puts a pending row number on the first line
 * after numberNext. LicencePrintData copies those lines into an in-memory data source with the
 * columns HEADING, NUMBER, CAPTION and VALUE. LicencePrintLayout builds a title band and one
 * detail band whose four components read those columns; it keeps the address of the data source it
 * is given, so that source must outlive the report.
 */
#include "accounting/licence/LicencePrint.h"

#include "platform/core/Decimal.h"
#include "platform/report/MemoryDataSource.h"
#include "platform/report/Report.h"

namespace orv::accounting::licence {

namespace {

// Collects print lines while holding a reference to the record, so it must not outlive that
// record; field reads top-level values and rowField reads one list row, both formatted through
// valueOf.
class Lines {
public:
    explicit Lines(const LicenceRecord& record) : m_record(record) {}

    // A heading line fills only the heading and value columns and passes no number, so a number
    // set by numberNext stays pending for the next caption line.
    void heading(const QString& text, const QString& value = QString()) {
        m_lines.append({text, QString(), QString(), value});
    }
    // Each caption line takes the pending number and clears it: after numberNext(2), the first
    // line of the second row prints "2" and the row's later lines print nothing.
    void line(const QString& caption, const QString& value) {
        m_lines.append({QString(), takeNumber(), caption, value});
    }
    void field(const QString& caption, const char* name) {
        line(caption, valueOf(m_record.value(QString::fromLatin1(name)), name));
    }
    void rowField(const LicenceRow& row, const QString& caption, const char* name) {
        line(caption, valueOf(row.value(QString::fromLatin1(name)), name));
    }
    // The next line carries the row's number.
    void numberNext(int n) { m_number = QString::number(n); }
    QList<LicencePrintLine> take() { return m_lines; }

    // Null values print as empty text and QDate values as day/month/year; anything else, including
    // float fields held as decimal text, prints through toString.
    static QString valueOf(const QVariant& v, const char*) {
        if (v.isNull()) return QString();
        if (v.typeId() == QMetaType::QDate) return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
        return v.toString();
    }

private:
    QString takeNumber() { return std::exchange(m_number, QString()); }
    const LicenceRecord& m_record;
    QList<LicencePrintLine> m_lines;
    QString m_number;
};

// Formats a money amount. A missing value prints as 0.00 and text that is no decimal prints
// unchanged. A parsed decimal with fewer than two places is rescaled to two, while more places are
// kept rather than cut.
QString money(const QVariant& v) {
    if (v.isNull()) return QStringLiteral("0.00");
    const auto d = orv::Decimal::tryParse(v.toString());
    if (!d) return v.toString();
    return (d->scale() < 2 ? d->rescaled(2) : *d).toString();
}

} // namespace

// The counter n is reset before each list section, so numbering restarts in each; an empty list
// leaves its heading with no lines under it.
QList<LicencePrintLine> LicencePrintLines(const LicenceRecord& r) {
    Lines p(r);
    // The first heading carries the broker's name in its value column instead of a separate line.
    p.heading(QStringLiteral("Таможенный брокер"), r.text(QStringLiteral("NAIMTB")));
    p.field(QStringLiteral("Юридический адрес:"), "URADR");
    p.field(QStringLiteral("Фактический адрес:"), "FADR");
    p.field(QStringLiteral("ИНН:"), "INN");
    p.field(QStringLiteral("ОКПО:"), "OKPO");
    p.field(QStringLiteral("Дата подачи заявления о выдаче лицензии:"), "DATEZ");
    p.field(QStringLiteral("Дополнительные сведения:"), "DOP");

    p.heading(QStringLiteral("Зарегистрированные филиалы:"));
    int n = 0;
    for (const LicenceRow& row : r.list(QStringLiteral("FILIALS"))) {
        p.numberNext(++n);
        p.rowField(row, QStringLiteral("Юридический адрес:"), "URADR");
        p.rowField(row, QStringLiteral("Фактический адрес:"), "FADR");
    }

    p.heading(QStringLiteral("Счета брокера:"));
    n = 0;
    for (const LicenceRow& row : r.list(QStringLiteral("SCHETS"))) {
        p.numberNext(++n);
        p.rowField(row, QStringLiteral("Вид счета:"), "VIDSCH");
        p.rowField(row, QStringLiteral("Номер счета:"), "SCHET");
        p.rowField(row, QStringLiteral("Валюта:"), "KODVAL");
        p.rowField(row, QStringLiteral("Наименование банка:"), "NAMEBANK");
        p.rowField(row, QStringLiteral("ОКПО банка:"), "OKPOBANK");
        p.rowField(row, QStringLiteral("Дата закрытия счета:"), "ENDSCHET");
    }

    p.heading(QStringLiteral("Договор страхования:"));
    p.field(QStringLiteral("Страховая компания:"), "STRAH");
    p.field(QStringLiteral("ИНН страховой компании:"), "INNSTRAH");
    p.field(QStringLiteral("Номер договора страхования:"), "NSTRAH");
    p.field(QStringLiteral("Дата окончания действия договора:"), "DESTRAH");
    p.line(QStringLiteral("Сумма возмещения по договору:"), money(r.value(QStringLiteral("SSTRAH"))));
    p.field(QStringLiteral("Условия по договору:"), "USTRAH");

    p.heading(QStringLiteral("Обеспечение обязательств:"));
    p.line(QStringLiteral("Сумма обеспечения:"), money(r.value(QStringLiteral("SUMMA"))));
    p.field(QStringLiteral("Валюта:"), "KODVAL");
    p.field(QStringLiteral("Вид обеспечения:"), "KODB");
    // The kind is compared exactly, so an empty kind or any other text prints only the amount,
    // currency and kind lines.
    const QString kind = r.text(QStringLiteral("KODB"));
    if (kind == QStringLiteral("ДТ")) {
        p.field(QStringLiteral("ИНН плательщика:"), "INNPL");
        p.field(QStringLiteral("Дата платежа:"), "DATEPL");
    } else if (kind == QStringLiteral("ГБ")) {
        p.field(QStringLiteral("Наименование банка:"), "BANKGB");
        p.field(QStringLiteral("ОКПО банка:"), "OKPOGB");
        p.field(QStringLiteral("Номер гарантии:"), "NOMGB");
        p.field(QStringLiteral("Дата гарантии:"), "DATEGB");
        p.field(QStringLiteral("Дата окончания действия гарантии:"), "DATEEGB");
    } else if (kind == QStringLiteral("ЗТ")) {
        p.field(QStringLiteral("Предмет залога:"), "ZALOG");
        p.field(QStringLiteral("Номер договора:"), "NZALOG");
        p.field(QStringLiteral("Дата договора:"), "DZALOG");
        p.field(QStringLiteral("Дата окончания действия договора:"), "DEZALOG");
    }

    p.heading(QStringLiteral("Специалисты по таможенному оформлению:"));
    n = 0;
    for (const LicenceRow& row : r.list(QStringLiteral("SPECS"))) {
        p.numberNext(++n);
        p.rowField(row, QStringLiteral("ФИО:"), "FIO");
        p.rowField(row, QStringLiteral("Год рождения:"), "YEAR");
        p.rowField(row, QStringLiteral("Дата внесения в учетную карточку:"), "DATEC");
        // The contract text is joined with its end date when there is one: "Временно" with a set
        // DATEDOG gives "Временно до " followed by the date. With no contract text but a date, the
        // line begins with " до ".
        QString contract = Lines::valueOf(row.value(QStringLiteral("DOGTR")), "DOGTR");
        const QString until = Lines::valueOf(row.value(QStringLiteral("DATEDOG")), "DATEDOG");
        if (!until.isEmpty()) contract += QStringLiteral(" до ") + until;
        p.line(QStringLiteral("Трудовой договор:"), contract);
        p.rowField(row, QStringLiteral("Категория специалиста:"), "KATEG");
        p.rowField(row, QStringLiteral("Идентификационный номер аттестата:"), "NATT");
        p.rowField(row, QStringLiteral("Серия и номер бланка:"), "BLANK");
        p.rowField(row, QStringLiteral("Дата окончания действия аттестата:"), "DATEEATT");
        p.rowField(row, QStringLiteral("Дата исключения из учетной карточки:"), "DATEISKL");
    }

    p.heading(QStringLiteral("Финансово-хозяйственная деятельность:"));
    p.line(QStringLiteral("Инд. финансовый рейтинг:"), money(r.value(QStringLiteral("IFR"))));
    p.line(QStringLiteral("Уставной капитал:"), money(r.value(QStringLiteral("USTKAP"))));
    p.line(QStringLiteral("Основные фонды:"), money(r.value(QStringLiteral("FONDS"))));
    p.line(QStringLiteral("Размер чистых активов:"), money(r.value(QStringLiteral("ACTIVES"))));
    // The amount always has text, at least 0.00; " по состоянию на " with the date is added only
    // when DATEPLAT is set.
    QString plat = money(r.value(QStringLiteral("PLAT")));
    const QString asOf = Lines::valueOf(r.value(QStringLiteral("DATEPLAT")), "DATEPLAT");
    if (!asOf.isEmpty()) plat += QStringLiteral(" по состоянию на ") + asOf;
    p.line(QStringLiteral("Среднемесячная сумма платежей:"), plat);
    return p.take();
}

// Each print line becomes one row, its four values in the order the constructor names the columns;
// the layout binds its components to these same names.
std::unique_ptr<orv::report::MemoryDataSource> LicencePrintData(const LicenceRecord& record) {
    auto data = std::make_unique<orv::report::MemoryDataSource>(
        QStringList{QStringLiteral("HEADING"), QStringLiteral("NUMBER"), QStringLiteral("CAPTION"),
                    QStringLiteral("VALUE")});
    for (const LicencePrintLine& l : LicencePrintLines(record))
        data->addRow({l.heading, l.number, l.caption, l.value});
    return data;
}

// The report stores the address of data, so the caller keeps data alive for as long as the report
// is used.
std::unique_ptr<orv::report::Report> LicencePrintLayout(const orv::report::MemoryDataSource& data) {
    using orv::report::ReportComponent;
    auto report = std::make_unique<orv::report::Report>();
    report->name = QStringLiteral("ppReport1");
    report->documentName = QStringLiteral("Сведения о таможенном брокере");
    report->margins = QMarginsF(15, 10, 10, 10);
    report->dataSource = &data;
    // Read after the margins are set; the value column's width is derived from it.
    const double width = report->printableWidth();

    // The title label spans the full width; its band is 10 high, leaving 2 units under the 8-high
    // label.
    ReportComponent& title =
        report->title().add(ReportComponent::Kind::Label, QStringLiteral("lbTitle"), QRectF(0, 0, width, 8));
    title.text = QStringLiteral("Сведения о таможенном брокере");
    title.font.pointSize = 12;
    title.font.bold = true;
    title.alignment = Qt::AlignHCenter | Qt::AlignTop;
    report->title().height = 10;

    orv::report::ReportBand& detail = report->detail();
    detail.height = 5;
    // Every detail component starts 0.5 down and is 4.5 high in a band of 5; heading, caption and
    // value are marked to stretch.
    ReportComponent& heading =
        detail.add(ReportComponent::Kind::Memo, QStringLiteral("dbHeading"), QRectF(0, 0.5, 80, 4.5));
    heading.field = QStringLiteral("HEADING");
    heading.font.bold = true;
    heading.stretch = true;
    // The number column (0 to 7) and the caption column (9 to 80) lie under the heading's span of
    // 0 to 80. This works because a heading line leaves number and caption empty, and a caption
    // line leaves heading empty.
    ReportComponent& number =
        detail.add(ReportComponent::Kind::Field, QStringLiteral("dbNumber"), QRectF(0, 0.5, 7, 4.5));
    number.field = QStringLiteral("NUMBER");
    number.alignment = Qt::AlignRight | Qt::AlignTop;
    ReportComponent& caption =
        detail.add(ReportComponent::Kind::Memo, QStringLiteral("dbCaption"), QRectF(9, 0.5, 71, 4.5));
    caption.field = QStringLiteral("CAPTION");
    caption.stretch = true;
    // The value column runs from 82 to the right edge: with a printable width of 185 it is 103
    // wide.
    ReportComponent& value =
        detail.add(ReportComponent::Kind::Memo, QStringLiteral("dbValue"), QRectF(82, 0.5, width - 82, 4.5));
    value.field = QStringLiteral("VALUE");
    value.stretch = true;
    return report;
}

} // namespace orv::accounting::licence
